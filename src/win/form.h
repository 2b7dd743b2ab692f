#pragma once
// The frame every window of the program is built on: a dialog created from
// a template in memory, so that the dialog manager gives it the keyboard
// of a Windows dialog (Tab between controls, Alt with the underlined
// letter, Enter on the focused or the default button), with its controls
// placed in pixels as the layout tables give them.
//
// Also here: the one message loop the program runs (F1 goes to the help of
// the form that has the keyboard), the modal loop of a form shown over
// another, and the busy cursor, which every form shows while a run works.
// Every form is a BoxView: the boxes a presenter asks for stand over it.
// A form of its own (not inside another window) carries the program's icon
// and is kept inside the screen's work area.

#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/box_view.h"
#include "win/look.h"

namespace tvi::win {

// Left, top, width and height in pixels at 96 dpi.
struct Place {
  int left, top, width, height;
};

struct ControlLook {
  COLORREF text = colour::black;
  bool transparent = false;       // shows the form's background through it
  COLORREF field = colour::white;  // the background of an edit field or a list
};

class Form : public virtual BoxView {
 public:
  Form();
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND hwnd() const { return hwnd_; }

  // Shows the form over the window it was created for and returns when it
  // closes (endModal); the owner takes no input meanwhile.
  int runModal();
  void endModal(int result);

  // Pressing F1 while the form has the keyboard; `focus` is the control
  // that has it.
  virtual void helpKey(HWND focus) { (void)focus; }

  // The help context of `focus`: its own, or the nearest one of the windows
  // it lies in up to the form; 1, the form's topic, when none has one.
  int helpContextOf(HWND focus) const;

  // BoxView, over this form.
  void showMessage(const std::string& text) override;
  void showError(const std::string& text) override;
  Interaction::Answer confirm(const std::string& text) override;
  void setBusy(bool busy) override;
  bool showHelpFile(const std::filesystem::path& helpFile, int context) override;
  bool openDocument(const std::filesystem::path& page) override;

 protected:
  // Creates the window, hidden, with a client area of `width` x `height`
  // (pixels at 96 dpi) at `left`, `top` (screen or parent coordinates, as
  // the style makes them); then build() places the controls.
  void create(HWND parent, DWORD style, DWORD exStyle, const std::wstring& caption, int width, int height,
              int left, int top);
  virtual void build() = 0;
  // A message to the form. Return true when handled, with its result in
  // `result`.
  virtual bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The close box (and Alt+F4).
  virtual void onClose() { endModal(IDCANCEL); }
  // The form is on screen, shown by runModal().
  virtual void onShown() {}
  // create() takes the size of the whole window, frame included, rather
  // than of its client area.
  bool outerSize_ = false;

  HWND addControl(const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                  const Place& place, int id, HFONT font, const ControlLook& look = {});
  // Labels show the form's background through them.
  HWND addLabel(int id, const Place& place, const std::wstring& text, HFONT font, COLORREF textColour,
                bool wordWrap);
  HWND addButton(int id, const Place& place, const std::wstring& text, HFONT font, const HICON glyph,
                 int helpContext, bool isDefault);
  HWND addCombo(int id, const Place& place, HFONT font, COLORREF field, int helpContext);

  Background background_;

 private:
  static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HBRUSH fieldBrush(COLORREF colour);

  HWND hwnd_ = nullptr;
  bool modal_ = false;
  int result_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0, left_ = 0, top_ = 0;
  std::map<HWND, ControlLook> looks_;
  std::map<COLORREF, HBRUSH> brushes_;
};

// A form the person may resize: its plain background follows the size and
// layout() places the controls anew; never smaller than minimumSize().
class ResizableForm : public Form {
 protected:
  virtual void layout() = 0;
  // Pixels at 96 dpi.
  virtual SIZE minimumSize() const { return {360, 200}; }
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

// One message of the program's loops: F1 to the help of its form, the
// dialog keys to the form that has the keyboard, everything else as usual.
void dispatchMessage(MSG& message);

// The busy cursor over every form of the program while a run works.
void setBusyCursor(bool busy);

// Makes `window` take no input while it lives, and gives it back.
class DisabledWhile {
 public:
  explicit DisabledWhile(HWND window);
  ~DisabledWhile();
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  HWND window_;
  bool wasEnabled_;
};

// The text a window or control shows.
std::wstring windowText(HWND window);

// The system's dialog for choosing a file to open or to save, over
// `owner`, starting in `folder` (empty: where the system starts) with
// `proposed` as the name; empty when cancelled. The working folder stays.
struct FileDialog {
  const wchar_t* title;
  const wchar_t* filter;  // description and pattern pairs, "\0" between
  const wchar_t* defaultExtension;
  bool save;
};
std::optional<std::filesystem::path> askFile(HWND owner, const FileDialog& dialog,
                                             const std::filesystem::path& folder,
                                             const std::wstring& proposed = {});

// The window a dialog of `window` is shown over: its top-level window
// (Velmaran's, in host mode), so the dialog stays above it.
HWND dialogOwner(HWND window);

}  // namespace tvi::win
