#include "win/kept_sets_form.h"

#include <algorithm>

#include "import/kept_sets.h"
#include "win/control_ids.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

namespace id = kept_sets_id;

constexpr int kWidth = 620;
constexpr int kHeight = 260;
constexpr int kMargin = 12;

}  // namespace

KeptSetsForm::KeptSetsForm(HWND owner, KeptSetsPresenter& presenter, const std::filesystem::path& tablesFolder)
    : presenter_(presenter),
      heading_(wide("Copias guardadas en «" + pathUtf8(keptSetsFolder(tablesFolder)) +
                    "», la más reciente primero:")) {
  const ScreenRect area = workArea(owner);
  create(dialogOwner(owner), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME,
         L"Copias de las tablas anteriores", kWidth, kHeight, unscale((area.left + area.right) / 2) - kWidth / 2,
         unscale((area.top + area.bottom) / 2) - kHeight / 2);
}

void KeptSetsForm::build() {
  background_.paint(kWidth, kHeight, {});
  addLabel(id::Heading, {kMargin, kMargin, kWidth - 2 * kMargin, 16}, heading_, messageFont(), colour::black, false);
  list_ = addControl(L"LISTBOX", L"", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                     WS_EX_CLIENTEDGE, {kMargin, kMargin + 20, kWidth - 2 * kMargin, kHeight - 2 * kMargin - 20 - 35},
                     id::List, messageFont(), {colour::black, false, colour::white});
  restore_ = addControl(L"BUTTON", L"Restaurar…", WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                        {kWidth - kMargin - 2 * 75 - 6, kHeight - kMargin - 23, 75, 23}, id::Restaurar, messageFont());
  addControl(L"BUTTON", L"Cerrar", WS_TABSTOP | BS_PUSHBUTTON, 0, {kWidth - kMargin - 75, kHeight - kMargin - 23, 75, 23},
             id::Cerrar, messageFont());
  SendMessageW(hwnd(), DM_SETDEFID, id::Restaurar, 0);
  showSets();
}

void KeptSetsForm::showSets() {
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  int widest = 0;
  HDC dc = GetDC(list_);
  HGDIOBJ old = SelectObject(dc, messageFont());
  for (const KeptSetsPresenter::Row& row : presenter_.rows()) {
    const std::wstring text = wide(row.text);
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    widest = std::max(widest, static_cast<int>(extent.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(list_, dc);
  // A long row scrolls sideways rather than being cut.
  SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + px(8)), 0);
  select(presenter_.firstSelectable());
}

void KeptSetsForm::select(int row) {
  selected_ = row;
  SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  EnableWindow(restore_, row >= 0);
}

int KeptSetsForm::rowUnderPointer() const {
  const DWORD at = GetMessagePos();
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  ScreenToClient(list_, &point);
  const LRESULT found = SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  return HIWORD(found) != 0 ? -1 : static_cast<int>(LOWORD(found));
}

bool KeptSetsForm::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(list_);
      result = FALSE;
      return true;
    case WM_COMMAND: {
      const int control = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (control == id::List && code == LBN_SELCHANGE) {
        const int requested = static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
        select(presenter_.selectable(requested, selected_));
      } else if (control == id::List && code == LBN_DBLCLK) {
        // Only on the row clicked: a damaged one passed the selection on.
        if (rowUnderPointer() == selected_) presenter_.restore(selected_, *this);
      } else if (control == id::Restaurar && code == BN_CLICKED) {
        presenter_.restore(selected_, *this);
      } else if ((control == id::Cerrar || control == IDCANCEL) && code == BN_CLICKED) {
        endModal(IDCANCEL);
      } else {
        break;
      }
      result = 0;
      return true;
    }
    default:
      break;
  }
  return Form::onMessage(message, wParam, lParam, result);
}

}  // namespace tvi::win
