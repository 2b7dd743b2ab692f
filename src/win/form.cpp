/*
 * Wraps each program window in a Form whose dialog comes from an in-memory template with no
 * controls; dialogProc finds the Form through DWLP_USER, sizes and places the window on
 * WM_INITDIALOG, calls build to add controls, and hands every message to onMessage. A shared list
 * of live forms lets dispatchMessage route F1 to the right form's helpKey and pass keys through
 * IsDialogMessageW, so Tab, Enter and Escape work only for messages pumped by runModal or
 * dispatchMessage. One busy counter drives the wait cursor for all forms at once. Control colours
 * are kept per window handle in looks_ and answered from the WM_CTLCOLOR messages.
 */
#include "win/form.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "app/screen_fit.h"
#include "win/boxes.h"
#include "win/help.h"

namespace tvi::win {

namespace {

// A function-local static, so the list exists before any Form constructor runs, whatever the order
// of static initialisation.
std::vector<Form*>& liveForms() {
  static std::vector<Form*> forms;
  return forms;
}

// How many setBusyCursor(true) calls are still open; the wait cursor shows while it is above zero.
int g_busy = 0;

// The form `window` belongs to: the form itself or one of its controls.
Form* formOf(HWND window) {
  // Walks from the window up through its parents, so a control's message is matched to the form
  // holding it: for the edit inside a combo, the edit, then the combo, then the form are tried.
  for (HWND w = window; w != nullptr; w = GetAncestor(w, GA_PARENT)) {
    for (Form* form : liveForms())
      if (form->hwnd() == w) return form;
    // A top-level window's GA_PARENT is the desktop, where no form can be, so the walk stops
    // there.
    if (w == GetDesktopWindow()) break;
  }
  return nullptr;
}

// Writes the string into the template as UTF-16 units followed by a terminating zero, as
// DLGTEMPLATE strings are laid out.
void appendString(std::vector<WORD>& data, const std::wstring& text) {
  for (wchar_t c : text) data.push_back(static_cast<WORD>(c));
  data.push_back(0);
}

// Messages whose result a dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool returnsDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
    case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Registered at construction, before create, so formOf finds the form as soon as its window
// exists.
Form::Form() { liveForms().push_back(this); }

Form::~Form() {
  auto& forms = liveForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    // Clearing DWLP_USER first makes dialogProc ignore messages sent during DestroyWindow, while
    // this object is being torn down.
    SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
  // The brushes made by fieldBrush are freed only after DestroyWindow has taken the form's
  // controls with it.
  for (auto& [c, brush] : brushes_) DeleteObject(brush);
}

void Form::create(HWND parent, DWORD style, DWORD exStyle, const std::wstring& caption, int width, int height,
                  int left, int top) {
  // Only stored here: dialogProc reads them during WM_INITDIALOG, which CreateDialogIndirectParamW
  // sends before it returns.
  clientWidth_ = width;
  clientHeight_ = height;
  left_ = left;
  top_ = top;
  // The template: no controls, the form's font; its size in dialog units
  // does not matter, the window is sized in pixels once created.
  std::vector<WORD> data(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(data.data());
  head->style = style | DS_SETFONT;
  head->dwExtendedStyle = exStyle;
  data.push_back(0);  // no menu
  data.push_back(0);  // the dialog class
  appendString(data, caption);
  // With DS_SETFONT the point size and then the face name must follow the caption.
  data.push_back(8);
  appendString(data, L"MS Sans Serif");
  // this goes as the init parameter, which dialogProc receives as WM_INITDIALOG's lParam; runModal
  // is what shows the window.
  CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(data.data()), parent,
                             &Form::dialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Form::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Form* form = nullptr;
  if (message == WM_INITDIALOG) {
    form = reinterpret_cast<Form*>(lParam);
    form->hwnd_ = hwnd;
    // Messages that arrive before WM_INITDIALOG find DWLP_USER at zero and get FALSE, the dialog
    // manager's default handling.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    RECT frame{0, 0, px(form->clientWidth_), px(form->clientHeight_)};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    // Without outerSize_ the stored size is the client area and the frame is added around it; with
    // it, the size is the window's own.
    if (!form->outerSize_) AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const bool child = (style & WS_CHILD) != 0;
    // A child's left and top are used as given, a top-level form's go through px as its width and
    // height do; only a top-level form is then kept inside the work area and given the program's
    // icons.
    ScreenRect place{child ? form->left_ : px(form->left_), child ? form->top_ : px(form->top_), 0, 0};
    place.right = place.left + frame.right - frame.left;
    place.bottom = place.top + frame.bottom - frame.top;
    if (!child) {
      place = keepInside(place, workArea(hwnd));
      SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(programIcon(false)));
      SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(programIcon(true)));
    }
    SetWindowPos(hwnd, nullptr, place.left, place.top, place.width(), place.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // build runs after sizing, so controls can read the final client area, as ChooserForm::build
    // does.
    form->build();
  } else {
    form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  if (form == nullptr) return FALSE;
  LRESULT result = 0;
  if (!form->onMessage(message, wParam, lParam, result)) return FALSE;
  // The messages listed in returnsDirectly give their result as the procedure's value; any other
  // handled message's result goes in DWLP_MSGRESULT, and TRUE tells the dialog manager it was
  // handled.
  if (returnsDirectly(message)) return static_cast<INT_PTR>(result);
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

bool Form::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      result = TRUE;  // the dialog manager puts the keyboard on the first control
      return true;
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT: {
      RECT area;
      GetClientRect(hwnd_, &area);
      background_.draw(reinterpret_cast<HDC>(wParam), area);
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const auto found = looks_.find(reinterpret_cast<HWND>(lParam));
      // A control with no recorded look gets black text on the background.
      const ControlLook look = found != looks_.end() ? found->second : ControlLook{colour::black, true};
      SetTextColor(dc, look.text);
      SetBkMode(dc, TRANSPARENT);
      // A transparent look takes the brush background_ gives for that control and DC, so the
      // painted panel shows through; otherwise the button face colour.
      result = reinterpret_cast<LRESULT>(look.transparent ? background_.brushFor(dc, reinterpret_cast<HWND>(lParam))
                                                          : GetSysColorBrush(COLOR_BTNFACE));
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      auto control = reinterpret_cast<HWND>(lParam);
      auto found = looks_.find(control);
      // The edit field of a combo box belongs to the combo.
      if (found == looks_.end()) found = looks_.find(GetParent(control));
      // Fields with no look keep the system's colours.
      if (found == looks_.end()) return false;
      SetTextColor(dc, found->second.text);
      SetBkColor(dc, found->second.field);
      result = reinterpret_cast<LRESULT>(fieldBrush(found->second.field));
      return true;
    }
    case WM_SETCURSOR:
      // While any busy call is open, the wait cursor wins over each control's own cursor.
      if (g_busy > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
      }
      return false;
    case WM_CLOSE:
      // The window is not destroyed here; what closing means is left to onClose.
      onClose();
      result = 0;
      return true;
    default:
      return false;
  }
}

bool ResizableForm::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SIZE: {
      RECT r;
      GetClientRect(hwnd(), &r);
      // The background is repainted for the new size before layout moves the controls, and the
      // whole area is invalidated afterwards.
      background_.paint(unscale(r.right), unscale(r.bottom), {});
      layout();
      InvalidateRect(hwnd(), nullptr, TRUE);
      result = 0;
      return true;
    }
    case WM_GETMINMAXINFO: {
      const SIZE least = minimumSize();
      // minimumSize is in the same units as the controls' places, so it goes through px as they
      // do.
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {px(least.cx), px(least.cy)};
      result = 0;
      return true;
    }
    default:
      return Form::onMessage(message, wParam, lParam, result);
  }
}

HBRUSH Form::fieldBrush(COLORREF colour) {
  // operator[] inserts a null handle for a new colour, so each colour gets one brush, made on
  // first use and kept until the destructor.
  auto& brush = brushes_[colour];
  if (brush == nullptr) brush = CreateSolidBrush(colour);
  return brush;
}

HWND Form::addControl(const wchar_t* windowClass, const std::wstring& text, DWORD style, DWORD exStyle,
                      const Place& place, int id, HFONT font, const ControlLook& look) {
  // WS_CHILD and WS_VISIBLE are always added; a child window's id travels in the menu argument.
  HWND control = CreateWindowExW(exStyle, windowClass, text.c_str(), style | WS_CHILD | WS_VISIBLE, px(place.left),
                                 px(place.top), px(place.width), px(place.height), hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  // FALSE: no redraw now; the control is drawn when the form is shown.
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Keyed by handle, so the WM_CTLCOLOR handlers in onMessage find the look from the message's
  // lParam.
  looks_[control] = look;
  return control;
}

HWND Form::addLabel(int id, const Place& place, const std::wstring& text, HFONT font, COLORREF textColour,
                    bool wordWrap) {
  // SS_NOPREFIX keeps an ampersand in a caption as text instead of an underline.
  const DWORD style = SS_NOPREFIX | (wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
  return addControl(L"STATIC", text, style, 0, place, id, font, {textColour, true});
}

HWND Form::addButton(int id, const Place& place, const std::wstring& text, HFONT font, const HICON glyph,
                     int helpContext, bool isDefault) {
  HWND button = addControl(L"BUTTON", text, WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0, place,
                           id, font, {colour::black, true});
  // A push button with an image and a caption shows both, the glyph on the
  // left, as the OK and close kinds do.
  if (glyph != nullptr) SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph));
  // This is the context helpContextOf finds when the button has the focus at F1.
  SetWindowContextHelpId(button, static_cast<DWORD>(helpContext));
  return button;
}

HWND Form::addCombo(int id, const Place& place, HFONT font, COLORREF field, int helpContext) {
  // The height given is the closed combo's; the list drops below it.
  HWND combo = addControl(L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0,
                          {place.left, place.top, place.width, place.height + 150}, id, font,
                          {colour::black, false, field});
  // The closed combo as high as its place: the field holds the rest.
  SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), px(place.height) - 6);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (GetComboBoxInfo(combo, &info)) {
    // The combo's edit field and drop-down list are separate windows, so each gets a copy of the
    // combo's look for its own WM_CTLCOLOR messages.
    looks_[info.hwndItem] = looks_[combo];
    looks_[info.hwndList] = looks_[combo];
  }
  SetWindowContextHelpId(combo, static_cast<DWORD>(helpContext));
  return combo;
}

int Form::runModal() {
  // A form whose window was never created reports IDCANCEL without showing anything.
  if (hwnd_ == nullptr) return IDCANCEL;
  modal_ = true;
  // The keyboard goes back where it was when the form closes.
  const HWND previousFocus = GetFocus();
  {
    // DisabledWhile keeps the owner disabled only for this block, and re-enables it only if it was
    // enabled before, so a nested modal form leaves an already disabled owner disabled.
    DisabledWhile ownerDisabled(GetWindow(hwnd_, GW_OWNER));
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    // onShown runs once the window is visible and before the loop handles any message.
    onShown();
    MSG message;
    // The loop also ends if the window is destroyed meanwhile; the result is then whatever result_
    // already holds.
    while (modal_ && IsWindow(hwnd_)) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        // The program is ending: the outer loop must see it too.
        PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      // A GetMessageW error ends the loop too, rather than repeating it.
      if (got < 0) break;
      dispatchMessage(message);
    }
    modal_ = false;
    // The owner takes the keyboard back before this form goes.
  }
  if (IsWindow(hwnd_)) ShowWindow(hwnd_, SW_HIDE);
  // Focus is given back only to a window still alive and visible.
  if (previousFocus != nullptr && IsWindow(previousFocus) && IsWindowVisible(previousFocus)) SetFocus(previousFocus);
  return result_;
}

void Form::endModal(int result) {
  // No window call here: runModal's loop sees modal_ false once the message being handled returns.
  result_ = result;
  modal_ = false;
}

void dispatchMessage(MSG& message) {
  Form* form = formOf(message.hwnd);
  if (form != nullptr && message.message == WM_KEYDOWN && message.wParam == VK_F1 &&
      (message.lParam & (1 << 30)) == 0) {
    form->helpKey(GetFocus());
    return;
  }
  // IsDialogMessageW gives the form its dialog keys (Tab, Enter, Escape, arrows); messages it
  // takes are not translated or dispatched again.
  if (form != nullptr && IsDialogMessageW(form->hwnd(), &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void setBusyCursor(bool busy) {
  if (busy) {
    // Calls nest: only the false call that brings the count back to zero restores the arrow, and
    // false calls beyond that are ignored.
    ++g_busy;
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else if (g_busy > 0) {
    if (--g_busy == 0) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
}

DisabledWhile::DisabledWhile(HWND window)
    : window_(window), wasEnabled_(window != nullptr && IsWindowEnabled(window)) {
  if (wasEnabled_) EnableWindow(window_, FALSE);
}

DisabledWhile::~DisabledWhile() {
  if (wasEnabled_ && IsWindow(window_)) EnableWindow(window_, TRUE);
}

int Form::helpContextOf(HWND focus) const {
  int context = 0;
  // From the focused window up its parents to the form, the first nonzero help id wins: in the
  // chooser, the edit inside ComboBoxPlantilla has 0, the combo 0, the form 1, so F1 there gives
  // 1.
  for (HWND w = focus; w != nullptr && context == 0; w = (w == hwnd_ ? nullptr : GetParent(w)))
    context = static_cast<int>(GetWindowContextHelpId(w));
  // Zero everywhere falls back to context 1.
  return context != 0 ? context : 1;
}

void Form::showMessage(const std::string& text) { showPlainMessage(hwnd_, text); }

void Form::showError(const std::string& text) { showErrorBox(hwnd_, text); }

Interaction::Answer Form::confirm(const std::string& text) { return askConfirmation(hwnd_, text); }

void Form::setBusy(bool busy) { setBusyCursor(busy); }

bool Form::showHelpFile(const std::filesystem::path& helpFile, int context) {
  return showHelpViewer(hwnd_, helpFile, context);
}

bool Form::openDocument(const std::filesystem::path& page) { return openInBrowser(hwnd_, page); }

std::wstring windowText(HWND window) {
  const int n = GetWindowTextLengthW(window);
  // One extra character for the terminating null GetWindowTextW writes, cut off again after, so an
  // empty window gives an empty string.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::optional<std::filesystem::path> askFile(HWND owner, const FileDialog& dialog,
                                             const std::filesystem::path& folder, const std::wstring& proposed) {
  // Room for the longest path Windows can hand back.
  std::wstring buffer(32768, L'\0');
  // The proposed name becomes the dialog's starting file name, followed by the buffer's zeros.
  std::copy(proposed.begin(), proposed.end(), buffer.begin());
  const std::wstring start = folder.native();
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = dialogOwner(owner);
  ofn.lpstrFilter = dialog.filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  // An empty folder leaves the starting folder to the dialog.
  ofn.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
  ofn.lpstrTitle = dialog.title;
  ofn.lpstrDefExt = dialog.defaultExtension;
  // To open, a name that does not exist is handed to the run, which says so.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING |
              (dialog.save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : 0);
  // The dialog takes input from its owner itself, and gives it back before
  // it goes, so the owner is active again when it closes.
  const BOOL chosen = dialog.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  // Cancel and dialog errors both come back as no path.
  if (!chosen) return std::nullopt;
  return std::filesystem::path(buffer.c_str());
}

// Dialogs are owned by the top-level window even when a control or child form is passed; a null
// window stays null.
HWND dialogOwner(HWND window) { return window ? GetAncestor(window, GA_ROOT) : nullptr; }

}  // namespace tvi::win
