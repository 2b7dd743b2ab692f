#pragma once
// The chooser "Plantillas Horarias": a view over ChooserModel, which
// computes everything it shows and hands back.
//
// The model's handlers run on the dialog's events: FormActivate when it is
// first shown, ComboBoxPlantillaChange on every change of either combo
// (each keystroke, and each item chosen), BitBtnContinuarClick on
// "Continuar", FormClose whenever it closes, so that the close box hands
// back the current choice just as "Continuar" does. Escape does nothing
// here: the choice is made with "Continuar" or the close box.

#include <windows.h>

#include <functional>
#include <string>

#include "win/control_ids.h"
#include "win/form.h"

namespace tvi {
class ChooserModel;
}

namespace tvi::win {

class ChooserForm : public Form {
 public:
  // `help` opens the help at a context, over a window.
  ChooserForm(HWND owner, ChooserModel& model, std::function<void(HWND, int)> help);

  void helpKey(HWND focus) override;

 protected:
  void build() override;
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void onClose() override;
  void onShown() override;

 private:
  void FormActivate();
  void ComboBoxPlantillaChange();
  void BitBtnContinuarClick();
  void FormClose();

  // The panel over the client area of that size, in pixels.
  void paintBackground(int clientWidth, int clientHeight);
  void takeTexts();
  void showAll();
  void showResults();
  void reportFailure();

  ChooserModel& model_;
  std::function<void(HWND, int)> help_;
  bool closed_ = false;
  std::string failure_;  // a handler's failure, for the error box

  HWND Label9 = nullptr;
  HWND ComboBoxValCast = nullptr;
  HWND LabelPlantillas = nullptr;
  HWND ComboBoxPlantilla = nullptr;
  HWND ListBox1 = nullptr;
  HWND LabelNombre = nullptr;
  HWND LabelTurno = nullptr;
  HWND BitBtnContinuar = nullptr;
};

}  // namespace tvi::win
