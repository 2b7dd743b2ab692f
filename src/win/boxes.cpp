/*
 * Draws the program's own message boxes and the report details window as Form subclasses run
 * modally. MessageForm measures its text, buttons and caption in the constructor, then sizes
 * itself and centres on the owner's monitor. build then places an optional icon, the text and a
 * centred row of buttons, and a button click ends the modal loop with that button's id.
 * showPlainMessage, showErrorBox and askConfirmation differ only in icon, buttons and the ids
 * Escape and the close box give. DetailsForm is resizable, shows the report text and saves it as
 * JSON or plain text.
 */
#include "win/boxes.h"

#include <commdlg.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "common/error.h"
#include "common/report.h"
#include "disk/atomic_file.h"
#include "win/control_ids.h"
#include "win/form.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

constexpr int kTextId = box_id::Text;
constexpr int kIconId = box_id::Icon;
constexpr int kDetailsId = box_id::Details;
// The id askConfirmation gets from its close box. It is neither IDYES nor IDNO, so it maps to
// Answer::Closed.
constexpr int kClosed = 0;

// Margins and sizes of a Windows message box, in pixels at 96 dpi.
constexpr int kMargin = 12;
constexpr int kSpacing = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// Besides its text, a caption bar holds the close box and some room.
constexpr int kCaptionAllowance = 90;
// The widest line a box shows whole, in average characters: the questions'
// lines were written to be read whole, but a message that is one long
// sentence is broken between words, so the box stays readable.
constexpr int kLongestLine = 120;

struct BoxButton {
  int id;
  std::wstring text;
};

// Falls back to 6 when the metrics give no positive width, so the line limit never becomes zero.
int averageCharWidth(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 6;
}

// DT_CALCRECT only measures. The rectangle starts maxWidth wide, which a DT_WORDBREAK call uses as
// its wrapping width, and the size of the resulting box is returned.
SIZE textExtent(HFONT font, const std::wstring& text, UINT format, int maxWidth = 0) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, maxWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {r.right - r.left, r.bottom - r.top};
}

HFONT captionFont() {
  // Created once, on first use, from the system caption font, and kept for the life of the
  // process.
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return CreateFontIndirectW(&metrics.lfCaptionFont);
  }();
  return font;
}

RECT workArea(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  // MONITOR_DEFAULTTOPRIMARY gives the primary monitor when the owner is on none, as with a null
  // owner.
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

class MessageForm : public Form {
 public:
  MessageForm(HWND owner, std::wstring caption, std::wstring text, LPCWSTR icon, std::vector<BoxButton> buttons,
              int defaultId, int escapeId, int closeId, const ReportView* details)
      : text_(std::move(text)),
        icon_(icon),
        buttons_(std::move(buttons)),
        defaultId_(defaultId),
        escapeId_(escapeId),
        closeId_(closeId),
        details_(details) {
    const RECT area = workArea(owner);
    // The text may take at most the narrower of two widths: the work area less margins, icon and
    // 100 more, or 120 average characters of the message font.
    const int widest = std::min(unscale(area.right - area.left) - 2 * kMargin - kIconSize - 100,
                                unscale(averageCharWidth(messageFont()) * kLongestLine));
    const UINT format = DT_NOPREFIX | DT_EXPANDTABS;
    SIZE extent = textExtent(messageFont(), text_, format);
    // Only text whose unwrapped width exceeds that limit is measured again with word breaks at
    // that width. Shorter text keeps its own line breaks.
    wrap_ = unscale(extent.cx) > widest;
    if (wrap_) extent = textExtent(messageFont(), text_, format | DT_WORDBREAK, px(widest));
    textWidth_ = unscale(extent.cx) + 1;
    textHeight_ = unscale(extent.cy);
    textLeft_ = kMargin + (icon_ ? kIconSize + kSpacing : 0);

    int row = 0;
    for (const BoxButton& b : buttons_) {
      // Each button is at least 75 wide, or its text width plus 24 if that is more.
      const int w = std::max(kButtonWidth, unscale(textExtent(messageFont(), b.text, DT_SINGLELINE).cx) + 24);
      widths_.push_back(w);
      row += w;
    }
    row += kButtonGap * static_cast<int>(buttons_.size() - 1);
    caption_ = std::move(caption);
    const int captionWidth = unscale(textExtent(captionFont(), caption_, DT_SINGLELINE).cx) + kCaptionAllowance;
    // The box takes the widest of three widths: the text with icon and margins, the button row
    // with margins, and the caption with its allowance.
    width_ = std::max({textLeft_ + textWidth_ + kMargin, row + 2 * kMargin, captionWidth});
    const int content = std::max(textHeight_, icon_ ? kIconSize : 0);
    // The text and the icon share a band as tall as the taller of them; the buttons sit 14 below
    // it (kSpacing plus 2).
    buttonsTop_ = kMargin + content + kSpacing + 2;
    height_ = buttonsTop_ + kButtonHeight + kMargin;
    rowWidth_ = row;

    const int left = unscale((area.left + area.right) / 2) - width_ / 2;
    const int top = unscale((area.top + area.bottom) / 2) - height_ / 2;
    create(dialogOwner(owner), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, caption_,
           width_, height_, left, top);
  }

 protected:
  void build() override {
    background_.paint(width_, height_, {});
    if (icon_) {
      HWND icon = addControl(L"STATIC", L"", SS_ICON, 0, {kMargin, kMargin, kIconSize, kIconSize}, kIconId,
                             messageFont());
      SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon_)), 0);
    }
    const int content = std::max(textHeight_, icon_ ? kIconSize : 0);
    // A text shorter than the icon is centred vertically beside it.
    const int textTop = kMargin + (content - textHeight_) / 2;
    // SS_LEFTNOWORDWRAP keeps unwrapped text on its measured lines; SS_LEFT wraps it as it was
    // measured.
    addControl(L"STATIC", text_, SS_NOPREFIX | (wrap_ ? SS_LEFT : SS_LEFTNOWORDWRAP), 0,
               {textLeft_, textTop, textWidth_, textHeight_}, kTextId, messageFont(), {colour::black, false});
    int x = (width_ - rowWidth_) / 2;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      HWND button = addControl(L"BUTTON", buttons_[i].text,
                               WS_TABSTOP | (buttons_[i].id == defaultId_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                               {x, buttonsTop_, widths_[i], kButtonHeight}, buttons_[i].id, messageFont());
      if (buttons_[i].id == defaultId_) defaultButton_ = button;
      x += widths_[i] + kButtonGap;
    }
    SendMessageW(hwnd(), DM_SETDEFID, static_cast<WPARAM>(defaultId_), 0);
  }

  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message == WM_INITDIALOG) {
      SetFocus(defaultButton_);
      // Returning FALSE keeps the dialog manager from moving the focus set just above.
      result = FALSE;
      return true;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      const int id = LOWORD(wParam);
      // The details button leaves the box open and only opens the details window over it.
      if (id == kDetailsId) {
        if (details_ != nullptr) showDetails(hwnd(), *details_);
      } else if (id == IDCANCEL && GetDlgItem(hwnd(), IDCANCEL) == nullptr) {
        // Escape.
        if (escapeId_ != 0) endModal(escapeId_);
      } else {
        // Any other button closes the box with its own id, which the callers read from runModal.
        endModal(id);
      }
      result = 0;
      return true;
    }
    return Form::onMessage(message, wParam, lParam, result);
  }

  // The close box gives closeId_: IDOK in the plain boxes, kClosed in the confirmation.
  void onClose() override { endModal(closeId_); }

 private:
  std::wstring caption_;
  std::wstring text_;
  LPCWSTR icon_;
  std::vector<BoxButton> buttons_;
  int defaultId_, escapeId_, closeId_;
  const ReportView* details_;
  HWND defaultButton_ = nullptr;
  bool wrap_ = false;
  int textLeft_ = 0, textWidth_ = 0, textHeight_ = 0;
  std::vector<int> widths_;
  int rowWidth_ = 0, width_ = 0, height_ = 0, buttonsTop_ = 0;
};

constexpr int kReportTextId = box_id::ReportText;
constexpr int kSaveId = box_id::Guardar;
constexpr int kCloseId = box_id::Cerrar;

class DetailsForm : public Form {
 public:
  DetailsForm(HWND owner, const ReportView& view) : view_(view) {
    const RECT area = workArea(owner);
    const int left = unscale((area.left + area.right) / 2) - kWidth / 2;
    const int top = unscale((area.top + area.bottom) / 2) - kHeight / 2;
    create(dialogOwner(owner), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX, 0,
           L"Detalles del proceso", kWidth, kHeight, left, top);
  }

 protected:
  void build() override {
    background_.paint(kWidth, kHeight, {});
    // Controls start at a placeholder size; layout gives them their real places from the client
    // area.
    text_ = addControl(L"EDIT", boxLines(view_.report->detailsText()),
                       ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                       {0, 0, 10, 10}, kReportTextId, messageFont());
    save_ = addControl(L"BUTTON", L"Guardar…", WS_TABSTOP | BS_PUSHBUTTON, 0, {0, 0, 10, 10}, kSaveId, messageFont());
    close_ = addControl(L"BUTTON", L"Cerrar", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, {0, 0, 10, 10}, kCloseId,
                        messageFont());
    SendMessageW(hwnd(), DM_SETDEFID, kCloseId, 0);
    layout();
  }

  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    switch (message) {
      case WM_INITDIALOG:
        SetFocus(close_);
        result = FALSE;
        return true;
      case WM_SIZE: {
        RECT r;
        GetClientRect(hwnd(), &r);
        // On every resize the background is repainted at the new client size and the controls are
        // placed again.
        background_.paint(unscale(r.right), unscale(r.bottom), {});
        layout();
        result = 0;
        return true;
      }
      case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {px(360), px(200)};
        result = 0;
        return true;
      }
      case WM_CTLCOLORSTATIC:
        // The read-only text reads as a page, not as a grey panel.
        if (reinterpret_cast<HWND>(lParam) == text_) {
          // A read-only edit asks for its colours through WM_CTLCOLORSTATIC, so this branch gives
          // it the window colours and brush. Other statics fall through to Form.
          SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
          SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
          result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
          return true;
        }
        break;
      case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
          const int id = LOWORD(wParam);
          if (id == kSaveId) save();
          else if (id == kCloseId || id == IDCANCEL) endModal(IDOK);
          result = 0;
          return true;
        }
        break;
      default:
        break;
    }
    return Form::onMessage(message, wParam, lParam, result);
  }

  void onClose() override { endModal(IDOK); }

 private:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 400;

  void layout() {
    RECT r;
    GetClientRect(hwnd(), &r);
    const int m = px(kMargin), bw = px(kButtonWidth), bh = px(kButtonHeight), gap = px(kButtonGap);
    const int buttonsTop = r.bottom - m - bh;
    // The text fills the client area above the buttons. Cerrar sits at the right edge, with
    // Guardar one gap to its left.
    MoveWindow(text_, m, m, r.right - 2 * m, buttonsTop - 2 * m + px(4), TRUE);
    MoveWindow(close_, r.right - m - bw, buttonsTop, bw, bh, TRUE);
    MoveWindow(save_, r.right - m - 2 * bw - gap, buttonsTop, bw, bh, TRUE);
  }

  void save() {
    std::wstring name = view_.run == "export" ? L"informe_exportacion.json" : L"informe_importacion.json";
    // The name buffer holds up to 32768 characters and starts with the default name, which the
    // dialog offers.
    std::wstring buffer(32768, L'\0');
    std::copy(name.begin(), name.end(), buffer.begin());
    const std::wstring folder = view_.folder.native();
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hwnd();
    // Each filter is a description and a pattern separated by nulls; the literal's own terminator
    // ends the list with a second null.
    ofn.lpstrFilter = L"Informe JSON (*.json)\0*.json\0Texto (*.txt)\0*.txt\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = L"Guardar el informe";
    ofn.lpstrDefExt = L"json";
    ofn.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancel, or a failure of the dialog, saves nothing and shows no message.
    if (!GetSaveFileNameW(&ofn)) return;
    // The format follows the name: text for ".txt", JSON otherwise.
    const std::filesystem::path file(buffer.c_str());
    try {
      const std::wstring ext = file.extension().native();
      // The comparison ignores case, so "INFORME.TXT" is saved as text; any other extension gets
      // JSON.
      const bool text = _wcsicmp(ext.c_str(), L".txt") == 0;
      const std::string contents = text ? view_.report->detailsText() : view_.report->toJson(view_.run);
      try {
        replaceFileAtomically(file, contents);
      } catch (const Error&) {
        // An Error keeps its own message; any other failure of the write gets one naming the file.
        throw;
      } catch (const std::exception&) {
        throw Error("No se ha podido guardar el informe en «" + pathUtf8(file) + "».");
      }
    } catch (const std::exception& e) {
      // Failures are shown over the details window, which stays open.
      showErrorBox(hwnd(), e.what());
    }
  }

  const ReportView& view_;
  HWND text_ = nullptr, save_ = nullptr, close_ = nullptr;
};

}  // namespace

void showPlainMessage(HWND owner, const std::string& text, const ReportView& details) {
  std::vector<BoxButton> buttons{{IDOK, L"Aceptar"}};
  // The details button is offered only for a report with something to tell; otherwise the box has
  // only Aceptar.
  const bool offer = details.report != nullptr && details.report->hasSomethingToTell();
  if (offer) buttons.push_back({kDetailsId, L"Mostrar detalles"});
  // Enter, Escape and the close box all give IDOK.
  MessageForm box(owner, kAppTitle, boxLines(text), nullptr, buttons, IDOK, IDOK, IDOK, offer ? &details : nullptr);
  box.runModal();
}

void showErrorBox(HWND owner, const std::string& text) {
  MessageForm box(owner, kAppTitle, boxLines(text), IDI_ERROR, {{IDOK, L"Aceptar"}}, IDOK, IDOK, IDOK, nullptr);
  box.runModal();
}

Interaction::Answer askConfirmation(HWND owner, const std::string& text) {
  // Escape answers No; only the close box gives kClosed, which is reported as Closed.
  MessageForm box(owner, L"Confirmación", boxLines(text), IDI_QUESTION, {{IDYES, L"&Si"}, {IDNO, L"&No"}}, IDYES,
                  IDNO, kClosed, nullptr);
  switch (box.runModal()) {
    case IDYES: return Interaction::Answer::Si;
    case IDNO: return Interaction::Answer::No;
    default: return Interaction::Answer::Closed;
  }
}

void showDetails(HWND owner, const ReportView& details) {
  if (details.report == nullptr) return;
  DetailsForm form(owner, details);
  form.runModal();
}

}  // namespace tvi::win
