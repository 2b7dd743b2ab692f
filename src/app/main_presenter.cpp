#include "app/main_presenter.h"

#include "app/chooser_presenter.h"
#include "app/kept_sets_presenter.h"
#include "app/run_details.h"
#include "app/unexpected_failure.h"
#include "app/velmaran_ini.h"
#include "export/export_run.h"
#include "import/import_run.h"
#include "disk/atomic_file.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {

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

// What a run asks of the person, decided here and drawn by the view.
class MainPresenter::RunInteraction : public Interaction {
 public:
  explicit RunInteraction(MainPresenter& presenter) : p_(presenter) {}

  // A run starts from the window's last file; `run` names it in the
  // report's JSON.
  void start(const char* run) {
    run_ = run;
    file_ = p_.state_.FFicheroXML;
    keptSet_.reset();
  }

  std::optional<fs::path> openXmlFile() override {
    auto chosen = p_.view_.openXmlFile(file_.empty() ? fs::path() : file_.parent_path());
    // A cancelled dialog leaves the run with the last file.
    if (chosen) file_ = *chosen;
    return chosen;
  }

  void showChooser(ChooserModel& model) override {
    ChooserPresenter chooser(model, file_, p_.exeFolder_);
    p_.view_.showChooser(chooser);
  }

  Answer confirm(const Question& question) override { return p_.view_.confirm(question.text); }

  void message(const Message& message) override {
    // The box that ends a run offers what it wrote and passed over.
    const bool ends = message.id == Message::Id::Finished || message.id == Message::Id::RehearsalFinished;
    if (!ends || !p_.report_.hasSomethingToTell()) {
      p_.view_.showMessage(message.text);
      return;
    }
    RunDetails details(p_.report_, run_, file_.parent_path(), p_.state_.tablesFolder, keptSet_);
    p_.view_.showFinished(message.text, details);
  }

  // The runs take back every busy cursor they set, on every path.
  void setBusy(bool busy) override { p_.view_.setBusy(busy); }

  void tablesReplaced(const std::optional<fs::path>& keptSet) override { keptSet_ = keptSet; }

 private:
  MainPresenter& p_;
  std::string run_;
  fs::path file_;  // the run's file, once chosen
  std::optional<fs::path> keptSet_;
};

MainPresenter::MainPresenter(MainView& view, fs::path exeFolder, fs::path tablesFolder)
    : view_(view), exeFolder_(std::move(exeFolder)), ui_(std::make_unique<RunInteraction>(*this)) {
  state_.tablesFolder = std::move(tablesFolder);
}

MainPresenter::~MainPresenter() = default;

bool MainPresenter::FormCreate(const std::vector<std::string>& params) {
  state_.ResultadoTransformacion = 0;
  const CommandLine command = parseCommandLine(params);
  if (!command.error.empty()) {
    view_.showError(command.error);
  } else if (command.host && !view_.windowExists(command.host->handle)) {
    // Embedded in a window that is not there (a null handle names none),
    // the program would run unseen while Velmaran waits: it opens on its
    // own instead.
    view_.showError(missingHostMessage(command.host->handle));
  } else if (command.host) {
    if (view_.createWindow(command.host->handle, command.host->panel)) {
      host_ = command.host->handle;
      panel_ = command.host->panel;
      state_.NumParametros = 2;
      return true;
    }
    // A window that refuses ours (another user's, a program run as
    // administrator).
    view_.showError(refusedHostMessage(command.host->handle));
  }
  if (view_.createWindow(0, HostPanel::Both)) return true;
  view_.showError("No se ha podido abrir la ventana del programa.");
  return false;
}

void MainPresenter::BExportarClick(const std::string& language) {
  runConversion<ImportRun>(language, "import", "importar el archivo");
}

void MainPresenter::BImportarClick(const std::string& language) {
  runConversion<ExportRun>(language, "export", "exportar el horario del archivo");
}

template <class Run>
void MainPresenter::runConversion(const std::string& language, const char* run, const char* work) {
  if (running_ || closed_) return;
  if (state_.hostMode()) {
    // The run would change the tables or write a document, and Velmaran
    // would never learn of it.
    const fs::path ini = outcomeFile(exeFolder_);
    try {
      checkReplaceable(ini);
    } catch (...) {
      view_.showError(failureText("escribir", ini) +
                      " No se ha empezado el proceso: Velmaran no podría saber cómo ha terminado.");
      return;
    }
  }
  bool ended = false;
  {
    Running running(running_);
    state_.language = language;
    report_.clear();
    ui_->start(run);
    Run conversion(state_.runInput(), *ui_, report_);
    std::string failure;
    try {
      conversion.run();
      ended = true;
    } catch (...) {
      failure = failureText(work, conversion.result().file);
    }
    // What the run settled, whichever way it ended, and the flag from its
    // outcome: the window's state is written here once.
    state_.record(conversion.result());
    view_.showLanguage(state_.language);
    if (!ended) view_.showError(failure);
  }
  if (ended && state_.hostMode()) BCloseClick();
}

void MainPresenter::Button1Click() { openHelp(view_, exeFolder_, 0); }

void MainPresenter::helpKey(int context) { openHelp(view_, exeFolder_, context); }

void MainPresenter::BCloseClick() {
  if (running_) return;
  FormClose();
  view_.closeWindow();
}

void MainPresenter::windowDestroyed() { FormClose(); }

void MainPresenter::FormClose() {
  if (closed_) return;
  closed_ = true;
  if (!state_.hostMode()) return;
  try {
    writeOutcome(exeFolder_, state_.ResultadoTransformacion);
  } catch (...) {
    // Velmaran reads no flag then; the person must know, and the window
    // closes all the same.
    view_.showError(failureText("escribir", outcomeFile(exeFolder_)));
  }
}

void MainPresenter::hostWatch() {
  if (host_ == 0 || closed_ || running_) return;
  // Velmaran may end without our window being told: its window, or ours
  // with it, is simply gone.
  if (view_.windowExists(host_) && view_.windowExists(view_.windowHandle())) return;
  FormClose();
  view_.closeWindow();
}

void MainPresenter::keptSetsClick() {
  if (running_ || closed_) return;
  KeptSetsPresenter sets(state_.tablesFolder);
  try {
    sets.load();
  } catch (...) {
    view_.showError(failureText("leer las copias de las tablas anteriores de", state_.tablesFolder));
    return;
  }
  if (sets.empty()) view_.showMessage(noKeptSetsMessage(state_.tablesFolder));
  else view_.showKeptSets(sets);
}

}  // namespace tvi
