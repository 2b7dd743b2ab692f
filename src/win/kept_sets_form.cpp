/*
 * A resizable dialog listing the rows KeptSetsPresenter gives, owner-drawn, with Restaurar and
 * Cerrar buttons. The constructor composes the heading and calls create(), which runs build():
 * controls are made at placeholder places, layout() sizes them from the client area, and
 * showSets() fills the list. Selection and restoring are asked of the presenter, and selected_
 * holds the row it allowed, which the button and the double click act on.
 */
#include "win/kept_sets_form.h"

#include <algorithm>

#include "import/kept_sets.h"
#include "win/control_ids.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

namespace id = kept_sets_id;

// At 96 dpi: as wide as a set's row reads whole, when the screen holds it.
constexpr int kWidth = 780;
constexpr int kHeight = 280;
constexpr int kMargin = 12;
constexpr int kHeadingHeight = 30;  // two lines: the folder's path may be long
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

}  // namespace

// heading_ is built in the initializer list because create() in the body already runs build(),
// which shows it.
KeptSetsForm::KeptSetsForm(HWND owner, KeptSetsPresenter& presenter, const std::filesystem::path& tablesFolder)
    : presenter_(presenter),
      heading_(wide("Copias guardadas en «" + pathUtf8(keptSetsFolder(tablesFolder)) +
                    "», la más reciente primero. Una copia dañada no se puede restaurar.")) {
  const ScreenRect area = workArea(owner);
  // The width fits the work area less a margin each side: a 1024-pixel work area at 96 dpi allows
  // 1000, so 780 stays and the left edge is 512 − 390 = 122.
  const int width = std::min(kWidth, unscale(area.width()) - 2 * kMargin);
  create(dialogOwner(owner), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
         L"Copias de las tablas anteriores", width, kHeight, unscale((area.left + area.right) / 2) - width / 2,
         unscale((area.top + area.bottom) / 2) - kHeight / 2);
}

void KeptSetsForm::build() {
  RECT client;
  GetClientRect(hwnd(), &client);
  // No panels: a plain background of the system's face colour, the client area's size in 96-dpi
  // pixels.
  background_.paint(unscale(client.right), unscale(client.bottom), {});
  // The 10 x 10 places are placeholders; layout() sets the real ones.
  headingLabel_ = addLabel(id::Heading, {0, 0, 10, 10}, heading_, messageFont(), colour::black, true);
  // Drawn here: a damaged set reads greyed.
  list_ = addControl(L"LISTBOX", L"",
                     LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL |
                         WS_HSCROLL | WS_TABSTOP,
                     WS_EX_CLIENTEDGE, {0, 0, 10, 10}, id::List, messageFont(), {colour::black, false, colour::white});
  restore_ = addControl(L"BUTTON", L"Restaurar…", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {0, 0, 10, 10}, id::Restaurar,
                        messageFont());
  close_ = addControl(L"BUTTON", L"Cerrar", WS_TABSTOP | BS_PUSHBUTTON, 0, {0, 0, 10, 10}, id::Cerrar, messageFont());
  SendMessageW(hwnd(), DM_SETDEFID, id::Restaurar, 0);
  layout();
  showSets();
}

void KeptSetsForm::layout() {
  RECT r;
  GetClientRect(hwnd(), &r);
  const int m = px(kMargin), bw = px(kButtonWidth), bh = px(kButtonHeight), gap = px(kButtonGap);
  const int heading = px(kHeadingHeight), buttonsTop = r.bottom - m - bh;
  MoveWindow(headingLabel_, m, m, r.right - 2 * m, heading, TRUE);
  // The list's top, m + heading + 4, plus its height, buttonsTop − 2m − heading − 4, ends one
  // margin above the buttons.
  MoveWindow(list_, m, m + heading + px(4), r.right - 2 * m, buttonsTop - 2 * m - heading - px(4), TRUE);
  MoveWindow(close_, r.right - m - bw, buttonsTop, bw, bh, TRUE);
  MoveWindow(restore_, r.right - m - 2 * bw - gap, buttonsTop, bw, bh, TRUE);
}

void KeptSetsForm::showSets() {
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  int widest = 0;
  // Rows are measured with the font the list draws in, so the widest sets the sideways scroll
  // range; the 8 extra pixels cover drawRow's 2-pixel indent.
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

// Keeps selected_, the list's selection and Restaurar's enabled state together; -1 clears the
// selection and disables the button.
void KeptSetsForm::select(int row) {
  selected_ = row;
  SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  EnableWindow(restore_, row >= 0);
}

int KeptSetsForm::rowUnderPointer() const {
  const DWORD at = GetMessagePos();
  // The casts to short keep positions left of or above the primary screen negative.
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  ScreenToClient(list_, &point);
  const LRESULT found = SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
  // A nonzero high word means the point lies outside the list's client area.
  return HIWORD(found) != 0 ? -1 : static_cast<int>(LOWORD(found));
}

void KeptSetsForm::drawRow(const DRAWITEMSTRUCT& item) const {
  // The list sends -1 when it is empty but has the focus; nothing is drawn.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const auto& rows = presenter_.rows();
  // Rows past the presenter's count draw empty and greyed instead of being read out of range.
  const bool restorable = item.itemID < rows.size() && rows[item.itemID].restorable;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(item.hDC, TRANSPARENT);
  // A damaged row stays grey even on the highlight.
  SetTextColor(item.hDC, GetSysColor(!restorable ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const std::wstring text = item.itemID < rows.size() ? wide(rows[item.itemID].text) : std::wstring();
  RECT r = item.rcItem;
  r.left += px(2);
  // DT_NOPREFIX shows '&' as itself instead of underlining the next letter.
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

bool KeptSetsForm::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      SetFocus(list_);
      // FALSE tells the dialog manager that focus was set here, so it does not move it.
      result = FALSE;
      return true;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      TEXTMETRICW metrics{};
      HDC dc = GetDC(hwnd());
      HGDIOBJ old = SelectObject(dc, messageFont());
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, old);
      ReleaseDC(hwnd(), dc);
      // Every row of the fixed owner-drawn list is the message font's height plus 4 pixels.
      item->itemHeight = static_cast<UINT>(metrics.tmHeight + px(4));
      result = TRUE;
      return true;
    }
    case WM_DRAWITEM:
      drawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      result = TRUE;
      return true;
    case WM_COMMAND: {
      const int control = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (control == id::List && code == LBN_SELCHANGE) {
        const int requested = static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
        // The presenter, given the row asked for and the one selected before, may answer with
        // another row; the list is set to its answer.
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
  return ResizableForm::onMessage(message, wParam, lParam, result);
}

}  // namespace tvi::win
