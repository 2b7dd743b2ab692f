#pragma once
// The chooser "Plantillas Horarias" as a window drives it: which handler of
// the model runs on which of the dialog's events, when the dialog closes,
// and what a handler's failure shows. The model (template/chooser.h)
// computes what the dialog shows and hands back; the window draws it
// through ChooserView.
//
// The activation runs FormActivate; every change of either combo (each
// keystroke, each item chosen) ComboBoxPlantillaChange; "Continuar" runs
// BitBtnContinuarClick then FormClose and closes; the close box runs
// FormClose and closes, so that it hands back the current choice just as
// "Continuar" does. Escape does nothing: the choice is made with
// "Continuar" or the close box. A handler that fails leaves the dialog open
// and usable: what it set before the failure is shown, then its message in
// the error box, always in Spanish.

#include <filesystem>
#include <string>

#include "app/box_view.h"

namespace tvi {

class ChooserModel;

class ChooserView : public virtual BoxView {
 public:
  // Everything the model shows: the captions, the language box (shown or
  // hidden) and its text, the codes and the code typed, and the results.
  virtual void showAll() = 0;
  // What follows the code and the language: description, shift, hours.
  virtual void showResults() = 0;
  // The dialog closes.
  virtual void endDialog() = 0;
};

class ChooserPresenter {
 public:
  // `file` is the ITACA file the model reads, named by a failure's message;
  // the help is looked for in `exeFolder`.
  ChooserPresenter(ChooserModel& model, std::filesystem::path file, std::filesystem::path exeFolder);

  const ChooserModel& model() const { return model_; }
  // Where the keyboard starts: the language when it is shown, else the code.
  bool focusOnLanguage() const;

  void shown(ChooserView& view);
  // Either combo changed; `code` and `language` are what both show now.
  void textsChanged(const std::string& code, const std::string& language, ChooserView& view);
  void continuar(const std::string& code, const std::string& language, ChooserView& view);
  void closeBox(const std::string& code, const std::string& language, ChooserView& view);
  void helpKey(int context, ChooserView& view);

 private:
  void takeTexts(const std::string& code, const std::string& language);
  void close(ChooserView& view);
  // Runs a handler of the model: the text of its failure, or nothing.
  template <class Handler>
  std::string failureOf(Handler handler) const;
  static void report(const std::string& failure, ChooserView& view);

  ChooserModel& model_;
  std::filesystem::path file_;
  std::filesystem::path exeFolder_;
  bool closed_ = false;
};

}  // namespace tvi
