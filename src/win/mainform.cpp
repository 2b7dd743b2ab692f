#include "win/mainform.h"

#include <exception>

#include "app/command_line.h"
#include "app/unexpected_failure.h"
#include "common/error.h"
#include "app/velmaran_ini.h"
#include "export/export_run.h"
#include "import/import_run.h"
#include "tables/catalogue.h"
#include "win/boxes.h"
#include "win/control_ids.h"
#include "win/help.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

namespace id = mainform_id;

constexpr int kClientWidth = 632;
constexpr int kClientHeight = 266;
// How often host mode checks that Velmaran's window is still there.
constexpr UINT kHostWatchMilliseconds = 500;

TMForm* g_hosted = nullptr;

// Marks a run under way for as long as it lasts, whatever path it leaves by.
class Running {
 public:
  explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
  ~Running() { flag_ = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TMForm::TMForm(const std::vector<std::string>& params, std::filesystem::path exeFolder)
    : exeFolder_(std::move(exeFolder)),
      ui_([this](HWND owner, int context) { openHelp(owner, exeFolder_, context); }) {
  FormCreate(params);
}

TMForm::~TMForm() {
  if (watch_ != 0) KillTimer(nullptr, watch_);
  if (g_hosted == this) g_hosted = nullptr;
}

void TMForm::FormCreate(const std::vector<std::string>& params) {
  state_.ResultadoTransformacion = 0;
  state_.tablesFolder = resolveTablesFolder();
  const CommandLine command = parseCommandLine(params);
  if (!command.error.empty()) {
    showErrorBox(nullptr, command.error);
  } else if (command.host && !IsWindow(reinterpret_cast<HWND>(command.host->handle))) {
    // Embedded in a window that is not there, the program would run unseen
    // while Velmaran waits: it opens on its own instead, as for a handle
    // that does not convert.
    showErrorBox(nullptr, missingHostMessage(command.host->handle));
  } else if (command.host) {
    host_ = reinterpret_cast<HWND>(command.host->handle);
    panel_ = static_cast<int>(command.host->panel);
    state_.NumParametros = 2;
  }

  const std::wstring caption = L"Exportar e importar datos entre Velmaran e ITACA";
  if (host_ != nullptr) {
    // Inside Velmaran's window: no frame, no caption, at its top left.
    create(host_, WS_CHILD | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, caption, kClientWidth, kClientHeight, 0, 0);
    if (hwnd() == nullptr) {
      // A window that refuses ours (another user's, a program run as
      // administrator): the window opens on its own, as for a handle that
      // names no window.
      showErrorBox(nullptr, "No se ha podido colocar la ventana dentro de la de Velmaran (" +
                                handleDigits(reinterpret_cast<std::uintptr_t>(host_)) +
                                "). El programa se abre como ventana independiente y no comunicará el "
                                "resultado a Velmaran.");
      host_ = nullptr;
      panel_ = 0;
      state_.NumParametros = 0;
    }
  }
  if (host_ == nullptr) {
    create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW,
           caption, kClientWidth, kClientHeight, 194, 167);
  }
  SetWindowContextHelpId(hwnd(), 1);
  ui_.setOwner(hwnd());
  if (host_ != nullptr) watchHost();
}

void TMForm::build() {
  const Panel Draw3D1{{0, 168, 633, 265}, colour::stripTop, colour::stripMiddle, colour::stripBottom};
  const auto direction = [](const RECT& place) {
    return Panel{place, colour::directionTop, colour::white, colour::directionBottom};
  };
  const bool left = panel_ != static_cast<int>(HostPanel::Importar);
  const bool right = panel_ != static_cast<int>(HostPanel::Exportar);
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
             colour::black, true, true);
    addLabel(id::Label9, {6, 73, 113, 13}, L"Recoger Textos en:", boldFormFont(), colour::red, false, false);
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
             colour::black, true, true);
    addButton(id::BImportar, {rightX + 96, 120, 89, 25}, L"Aceptar", formFont(), glyphIcon(Glyph::Ok), 3, !left);
  }
  addLabel(id::Label1, {8, 240, 223, 13}, L"TransVelmaranITACA para LX40 V-1.0", boldFormFont(), colour::red, true,
           false);
  addButton(id::Button1, {48, 208, 75, 25}, L"F1 Ayuda", formFont(), nullptr, 1, false);
  addButton(id::BClose, {256, 200, 89, 25}, L"&Salir", formFont(), glyphIcon(Glyph::Close), 3, false);
  // Enter on a control that is no button presses the OK-kind button.
  SendMessageW(hwnd(), DM_SETDEFID, left ? id::BExportar : id::BImportar, 0);
}

void TMForm::show() {
  ShowWindow(hwnd(), SW_SHOW);
  if (host_ == nullptr) SetForegroundWindow(hwnd());
  SetFocus(ComboBoxValCast && IsWindowVisible(ComboBoxValCast) ? ComboBoxValCast
                                                               : GetNextDlgTabItem(hwnd(), nullptr, FALSE));
}

bool TMForm::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case id::BExportar: BExportarClick(); break;
          case id::BImportar: BImportarClick(); break;
          case id::BClose: onClose(); break;
          case id::Button1: Button1Click(); break;
          default: break;  // Escape does not close the main window
        }
        result = 0;
        return true;
      }
      break;
    case WM_DESTROY:
      // Velmaran's window going away takes this one along: the program
      // ends, leaving its outcome as closing always does.
      FormClose();
      PostQuitMessage(0);
      result = 0;
      return true;
    default:
      break;
  }
  return Form::onMessage(message, wParam, lParam, result);
}

void TMForm::onClose() {
  if (running_) return;
  FormClose();
  DestroyWindow(hwnd());
  PostQuitMessage(0);
}

void TMForm::FormClose() {
  if (closed_) return;
  closed_ = true;
  if (!state_.hostMode()) return;
  try {
    writeOutcome(exeFolder_, state_.ResultadoTransformacion);
  } catch (const std::exception& e) {
    // Velmaran reads no flag then; the person must know, and the window
    // closes all the same.
    showErrorBox(IsWindow(host_) ? hwnd() : nullptr, e.what());
  }
}

void TMForm::watchHost() {
  g_hosted = this;
  watch_ = SetTimer(nullptr, 0, kHostWatchMilliseconds, &TMForm::hostWatch);
}

void CALLBACK TMForm::hostWatch(HWND, UINT, UINT_PTR, DWORD) {
  TMForm* form = g_hosted;
  if (form == nullptr || form->closed_ || form->running_) return;
  // Velmaran may end without our window being told: its window, or ours
  // with it, is simply gone.
  if (!IsWindow(form->host_) || !IsWindow(form->hwnd())) {
    form->FormClose();
    if (IsWindow(form->hwnd())) DestroyWindow(form->hwnd());
    PostQuitMessage(0);
  }
}

void TMForm::BExportarClick() { runConversion<ImportRun>("import"); }

void TMForm::BImportarClick() { runConversion<ExportRun>("export"); }

template <class Run>
void TMForm::runConversion(const char* name) {
  if (running_ || closed_) return;
  bool ended = false;
  {
    Running running(running_);
    state_.language = narrow(windowText(ComboBoxValCast));
    report_.clear();
    ui_.setReport(&report_, name);
    std::string failure;
    Run run(state_.runInput(), ui_, report_);
    try {
      run.run();
      ended = true;
    } catch (const Error& e) {
      failure = e.what();
    } catch (const std::exception&) {
      // The runs turn these into their own message; should one slip by, no
      // English library text reaches the person.
      try {
        throwUnexpectedFailure(std::string(name) == "import" ? "importar el archivo" : "exportar el horario del archivo",
                               run.result().file, {});
      } catch (const Error& e) {
        failure = e.what();
      }
    }
    state_.record(run.result());
    ui_.restoreCursor();
    ui_.setReport(nullptr);
    showState();
    if (!ended) ui_.showError(failure);
  }
  if (ended && state_.hostMode()) onClose();
}

void TMForm::showState() { SetWindowTextW(ComboBoxValCast, wide(state_.language).c_str()); }

void TMForm::Button1Click() { openHelp(hwnd(), exeFolder_, 0); }

void TMForm::helpKey(HWND focus) { openHelp(hwnd(), exeFolder_, helpContextOf(focus)); }

}  // namespace tvi::win
