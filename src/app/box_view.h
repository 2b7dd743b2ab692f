#pragma once
// What every window of the program shows over itself when a presenter asks:
// the plain and error boxes, a question, the busy cursor and the help.
// Each presenter's view builds on it (a virtual base, so that a window
// shows its boxes once for every view it is); the windows draw it
// (src/win), the tests record it. Texts are UTF-8, lines broken by "\r\n".

#include <filesystem>
#include <string>

#include "app/interaction.h"

namespace tvi {

class BoxView {
 public:
  virtual ~BoxView() = default;

  // A plain box with the application title and "Aceptar".
  virtual void showMessage(const std::string& text) = 0;
  // The error box: the error icon and "Aceptar".
  virtual void showError(const std::string& text) = 0;
  // "Confirmación" with "&Si" (default) and "&No" (Escape).
  virtual Interaction::Answer confirm(const std::string& text) = 0;
  // The busy cursor on or off, over every window of the program; the
  // presenters balance the two.
  virtual void setBusy(bool busy) = 0;

  // The HTML Help viewer on `helpFile`, at `context` (0: its contents);
  // false when there is no viewer to show it.
  virtual bool showHelpFile(const std::filesystem::path& helpFile, int context) = 0;
  // A page in the program the system opens it with; false when none does.
  virtual bool openDocument(const std::filesystem::path& page) = 0;
};

// Shows the busy cursor for its lifetime; taken back on every path.
class BusyView {
 public:
  explicit BusyView(BoxView& view) : view_(view) { view_.setBusy(true); }
  ~BusyView() { view_.setBusy(false); }
  BusyView(const BusyView&) = delete;
  BusyView& operator=(const BusyView&) = delete;

 private:
  BoxView& view_;
};

// The help in the program's folder: ITACA.chm at `context`, else the guide
// guia.html, else a message saying what is missing and where.
void openHelp(BoxView& view, const std::filesystem::path& exeFolder, int context);

}  // namespace tvi
