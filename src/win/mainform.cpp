#include "win/mainform.h"

#include "app/screen_fit.h"
#include "tables/catalogue.h"
#include "win/boxes.h"
#include "win/chooser_form.h"
#include "win/control_ids.h"
#include "win/kept_sets_form.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

namespace id = mainform_id;

constexpr int kClientWidth = 632;
constexpr int kClientHeight = 266;
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW;

TMForm* g_hosted = nullptr;

}  // namespace

void fitLayoutsToScreen() {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const std::vector<WindowLayout> windows = {
      {kClientWidth, kClientHeight, frame.right - frame.left, frame.bottom - frame.top},
      {ChooserForm::kOuterWidth, ChooserForm::kOuterHeight, 0, 0},
  };
  setLayoutDpi(layoutDpi(screenDpi(), workArea(nullptr), windows));
}

TMForm::TMForm(const std::vector<std::string>& params, std::filesystem::path exeFolder)
    : presenter_(*this, std::move(exeFolder), resolveTablesFolder()) {
  opened_ = presenter_.FormCreate(params);
  if (opened_ && presenter_.state().hostMode()) {
    g_hosted = this;
    watch_ = SetTimer(nullptr, 0, kHostWatchMilliseconds, &TMForm::hostWatch);
  }
}

TMForm::~TMForm() {
  if (watch_ != 0) KillTimer(nullptr, watch_);
  if (g_hosted == this) g_hosted = nullptr;
}

bool TMForm::createWindow(std::uintptr_t host, HostPanel panel) {
  panel_ = panel;
  const std::wstring caption = L"Exportar e importar datos entre Velmaran e ITACA";
  if (host != 0) {
    // Inside Velmaran's window: no frame, no caption, at its top left.
    create(reinterpret_cast<HWND>(host), WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, caption, kClientWidth,
           kClientHeight, 0, 0);
  } else {
    create(nullptr, kStyle, kExStyle, caption, kClientWidth, kClientHeight, 194, 167);
    if (HMENU menu = GetSystemMenu(hwnd(), FALSE)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, id::KeptSetsCommand, L"Copias de las tablas anteriores…");
    }
  }
  if (hwnd() == nullptr) return false;
  SetWindowContextHelpId(hwnd(), 1);
  return true;
}

void TMForm::build() {
  const Panel Draw3D1{{0, 168, 633, 265}, colour::stripTop, colour::stripMiddle, colour::stripBottom};
  const auto direction = [](const RECT& place) {
    return Panel{place, colour::directionTop, colour::white, colour::directionBottom};
  };
  const bool left = panel_ != HostPanel::Importar;
  const bool right = panel_ != HostPanel::Exportar;
  // The panel of the mode word fills the window; the bottom strip, with
  // "&Salir" and the help, stays in front of it.
  std::vector<Panel> panels;
  if (left && right) panels = {direction({0, 0, 315, 169}), direction({316, 0, 633, 169})};
  else panels = {direction({0, 0, kClientWidth, kClientHeight})};
  panels.push_back(Draw3D1);
  background_.paint(kClientWidth, kClientHeight, panels);

  // Draw3D3's controls, at its place or at the top left when it fills the
  // window.
  const int rightX = left ? 316 : 0;
  if (left) {
    addLabel(id::Label3, {24, 24, 265, 57}, L"Transformar datos desde ITACA hacia Velmaran ", arialFont(16),
             colour::black, true);
    addLabel(id::Label9, {6, 73, 113, 13}, L"Recoger Textos en:", boldFormFont(), colour::red, false);
  }
  ComboBoxValCast = addCombo(id::ComboBoxValCast, {168, 68, 133, 21}, boldFormFont(), colour::white, 1);
  SendMessageW(ComboBoxValCast, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"VALENCIÁ"));
  SendMessageW(ComboBoxValCast, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"CASTELLANO"));
  SetWindowTextW(ComboBoxValCast, L"VALENCIÁ");
  // The language goes with the left direction; hidden with it, it still
  // carries the language the runs read.
  if (!left) ShowWindow(ComboBoxValCast, SW_HIDE);
  if (left)
    addButton(id::BExportar, {96, 120, 89, 25}, L"Aceptar", formFont(), glyphIcon(Glyph::Ok), 3, true);
  if (right) {
    addLabel(id::Label4, {rightX + 8, 24, 305, 57}, L"Transformar datos desde Velmaran hacia ITACA", arialFont(16),
             colour::black, true);
    addButton(id::BImportar, {rightX + 96, 120, 89, 25}, L"Aceptar", formFont(), glyphIcon(Glyph::Ok), 3, !left);
  }
  addLabel(id::Label1, {8, 240, 223, 13}, L"TransVelmaranITACA para LX40 V-1.0", boldFormFont(), colour::red,
           false);
  addButton(id::Button1, {48, 208, 75, 25}, L"F1 Ayuda", formFont(), nullptr, 1, false);
  addButton(id::BClose, {256, 200, 89, 25}, L"&Salir", formFont(), glyphIcon(Glyph::Close), 3, false);
  // Enter on a control that is no button presses the OK-kind button.
  SendMessageW(hwnd(), DM_SETDEFID, left ? id::BExportar : id::BImportar, 0);
}

void TMForm::show() {
  ShowWindow(hwnd(), SW_SHOW);
  if (!presenter_.state().hostMode()) SetForegroundWindow(hwnd());
  SetFocus(ComboBoxValCast && IsWindowVisible(ComboBoxValCast) ? ComboBoxValCast
                                                               : GetNextDlgTabItem(hwnd(), nullptr, FALSE));
}

bool TMForm::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      // No control takes the keyboard while the window is hidden: that
      // would make it the active window unseen, and showing it would then
      // leave its caption drawn inactive. show() places the keyboard.
      result = FALSE;
      return true;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case id::BExportar: presenter_.BExportarClick(language()); break;
          case id::BImportar: presenter_.BImportarClick(language()); break;
          case id::BClose: presenter_.BCloseClick(); break;
          case id::Button1: presenter_.Button1Click(); break;
          default: break;  // Escape does not close the main window
        }
        result = 0;
        return true;
      }
      break;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == id::KeptSetsCommand) {
        presenter_.keptSetsClick();
        result = 0;
        return true;
      }
      break;
    case WM_DESTROY:
      // Velmaran's window going away takes this one along: the program
      // ends, leaving its outcome as closing always does.
      presenter_.windowDestroyed();
      PostQuitMessage(0);
      result = 0;
      return true;
    default:
      break;
  }
  return Form::onMessage(message, wParam, lParam, result);
}

void TMForm::onClose() { presenter_.BCloseClick(); }

void TMForm::closeWindow() {
  // A window already gone, with Velmaran's, has no destruction to come.
  if (IsWindow(hwnd())) DestroyWindow(hwnd());
  else PostQuitMessage(0);
}

void CALLBACK TMForm::hostWatch(HWND, UINT, UINT_PTR, DWORD) {
  if (g_hosted != nullptr) g_hosted->presenter_.hostWatch();
}

bool TMForm::windowExists(std::uintptr_t handle) { return IsWindow(reinterpret_cast<HWND>(handle)) != FALSE; }

std::uintptr_t TMForm::windowHandle() { return reinterpret_cast<std::uintptr_t>(hwnd()); }

std::string TMForm::language() const { return narrow(windowText(ComboBoxValCast)); }

void TMForm::showLanguage(const std::string& text) { SetWindowTextW(ComboBoxValCast, wide(text).c_str()); }

std::optional<std::filesystem::path> TMForm::openXmlFile(const std::filesystem::path& folder) {
  return askFile(hwnd(), {L"Archivo XML", L"*.xml\0*.xml\0", L"xml", false}, folder);
}

void TMForm::showChooser(ChooserPresenter& chooser) {
  ChooserForm dialog(hwnd(), chooser);
  dialog.runModal();
}

void TMForm::showFinished(const std::string& text, RunDetails& details) { showPlainMessage(hwnd(), text, &details); }

void TMForm::showKeptSets(KeptSetsPresenter& sets) {
  KeptSetsForm dialog(hwnd(), sets, presenter_.state().tablesFolder);
  dialog.runModal();
}

void TMForm::helpKey(HWND focus) { presenter_.helpKey(helpContextOf(focus)); }

}  // namespace tvi::win
