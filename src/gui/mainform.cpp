/*
 * Builds the main window at fixed pixel positions: two gradient panels, one per direction, above a
 * strip with exit and help. Construction parses the command line. A host request whose window
 * exists makes the form frameless and puts its native window inside the host's. It then shows only
 * the requested panel and starts a timer that closes the form once the host's window is gone. Each
 * Aceptar goes through runConversion, which records the run's result in the window state. In host
 * mode, a run that ended closes the window, and closing writes the outcome flag, only once.
 */
#include "gui/mainform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <exception>
#include <type_traits>

#include "app/command_line.h"
#include "app/velmaran_ini.h"
#include "export/export_run.h"
#include "gui/dialog_owner.h"
#include "gui/help.h"
#include "gui/host_window.h"
#include "gui/look.h"
#include "gui/messages.h"
#include "gui/qt_text.h"
#include "import/import_run.h"
#include "tables/catalogue.h"

namespace tvi::gui {

namespace {

// The fixed client size. The left panel starts at x 0, the right one at x 316, and the bottom
// strip at y 168.
constexpr int kClientWidth = 632;
constexpr int kClientHeight = 266;
// How often host mode checks that Velmaran's window is still there.
constexpr int kHostWatchMilliseconds = 500;

const QColor kDirectionTop{0xF9, 0xD3, 0x7D};
const QColor kDirectionBottom{0xFF, 0xEE, 0xDD};
const QColor kStripTop{0xC2, 0xCD, 0xFE};
const QColor kStripMiddle{0xCF, 0xF2, 0xFE};
const QColor kStripBottom{0xCC, 0xD8, 0xE6};

// parseCommandLine takes UTF-8 standard strings, so each argument is converted in order.
std::vector<std::string> toStrings(const QStringList& list) {
  std::vector<std::string> result;
  for (const QString& s : list) result.push_back(utf8(s));
  return result;
}

}  // namespace

TMForm::TMForm(const QStringList& params, std::filesystem::path exeFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      exeFolder_(std::move(exeFolder)),
      ui_(this, exeFolder_) {
  setObjectName("MForm");
  setWindowTitle(QStringLiteral("Exportar e importar datos entre Velmaran e ITACA"));
  setFont(formFont());
  setHelpContext(this, 1);
  setFixedSize(kClientWidth, kClientHeight);
  move(194, 167);

  Draw3D2 = new GradientPanel(kDirectionTop, colour::white, kDirectionBottom, this);
  Draw3D2->setObjectName("Draw3D2");
  Draw3D2->setGeometry(0, 0, 315, 169);
  setHelpContext(Draw3D2, 3);
  const LabelStyle heading{arialFont(16), colour::black, /*transparent=*/true, /*wordWrap=*/true};
  Label3 = makeLabel(Draw3D2, "Label3", {24, 24, 265, 57},
                     QStringLiteral("Transformar datos desde ITACA hacia Velmaran "), heading);
  Label9 = makeLabel(Draw3D2, "Label9", {6, 73, 113, 13}, QStringLiteral("Recoger Textos en:"),
                     {boldFormFont(), colour::red});
  ComboBoxValCast = new QComboBox(Draw3D2);
  ComboBoxValCast->setObjectName("ComboBoxValCast");
  ComboBoxValCast->setGeometry(168, 68, 133, 21);
  // Editable with NoInsert: typing can pick an entry but never adds one to the list.
  ComboBoxValCast->setEditable(true);
  ComboBoxValCast->setInsertPolicy(QComboBox::NoInsert);
  ComboBoxValCast->setFont(boldFormFont());
  {
    QPalette palette = ComboBoxValCast->palette();
    palette.setColor(QPalette::Base, colour::white);
    palette.setColor(QPalette::Text, colour::black);
    ComboBoxValCast->setPalette(palette);
  }
  ComboBoxValCast->addItems({QString::fromUtf8(kValenciano), QString::fromUtf8(kCastellano)});
  ComboBoxValCast->setCurrentText(QString::fromUtf8(kValenciano));
  setHelpContext(ComboBoxValCast, 1);
  BExportar = makeButton(Draw3D2, "BExportar", {96, 120, 89, 25}, QStringLiteral("Aceptar"),
                         Glyph::Ok, 3);

  Draw3D3 = new GradientPanel(kDirectionTop, colour::white, kDirectionBottom, this);
  Draw3D3->setObjectName("Draw3D3");
  Draw3D3->setGeometry(316, 0, 317, 169);
  setHelpContext(Draw3D3, 3);
  Label4 = makeLabel(Draw3D3, "Label4", {8, 24, 305, 57},
                     QStringLiteral("Transformar datos desde Velmaran hacia ITACA"), heading);
  BImportar = makeButton(Draw3D3, "BImportar", {96, 120, 89, 25}, QStringLiteral("Aceptar"),
                         Glyph::Ok, 3);

  Draw3D1 = new GradientPanel(kStripTop, kStripMiddle, kStripBottom, this);
  Draw3D1->setObjectName("Draw3D1");
  Draw3D1->setGeometry(0, 168, 633, 97);
  setHelpContext(Draw3D1, 3);
  Label1 = makeLabel(Draw3D1, "Label1", {8, 72, 223, 13},
                     QStringLiteral("TransVelmaranITACA para LX40 V-1.0"),
                     {boldFormFont(), colour::red, /*transparent=*/true});
  BClose = makeButton(Draw3D1, "BClose", {256, 32, 89, 25}, QStringLiteral("&Salir"),
                      Glyph::Close, 3);
  Button1 = makeButton(Draw3D1, "Button1", {48, 40, 75, 25}, QStringLiteral("F1 Ayuda"),
                       Glyph::None, 1);
  ListBoxPlanti = new QListWidget(Draw3D1);
  ListBoxPlanti->setObjectName("ListBoxPlanti");
  ListBoxPlanti->setGeometry(576, 4, 49, 29);
  // Stays hidden; showState fills it with the state's ListBoxPlanti lines after each run.
  ListBoxPlanti->hide();

  connect(BExportar, &QPushButton::clicked, this, &TMForm::BExportarClick);
  connect(BImportar, &QPushButton::clicked, this, &TMForm::BImportarClick);
  // Closing goes through closeEvent, so "&Salir" and the close box both write the outcome in
  // FormClose.
  connect(BClose, &QPushButton::clicked, this, &QWidget::close);
  connect(Button1, &QPushButton::clicked, this, &TMForm::Button1Click);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, &TMForm::helpKey);

  // Called last because hostHandOff hides and resizes panels that must already exist.
  FormCreate(params);
}

TMForm::~TMForm() {
  if (host_ != nullptr) {
    // Our native window is a child of the host's: it must go first, or the
    // host's wrapper would take it along.
    destroy();
    delete host_;
  }
}

void TMForm::FormCreate(const QStringList& params) {
  // The outcome starts at 0; FormClose writes this value when the window closes before any run.
  state_.ResultadoTransformacion = 0;
  state_.tablesFolder = resolveTablesFolder();
  const CommandLine command = parseCommandLine(toStrings(params));
  // An unparsable command line or a missing host window only shows a box, and the form then runs
  // as a plain window. Without a host request nothing more happens.
  if (!command.error.empty()) {
    showErrorBox(nullptr, boxText(command.error));
  } else if (command.host && !hostWindowExists(static_cast<WId>(command.host->handle))) {
    // Embedded in a window that is not there, the program would run unseen
    // while Velmaran waits: it opens on its own instead, as for a handle
    // that does not convert.
    showErrorBox(nullptr, boxText(missingHostMessage(command.host->handle)));
  } else if (command.host) {
    hostHandOff(*command.host);
  }
}

void TMForm::hostHandOff(const HostRequest& request) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // fromWinId wraps the foreign handle. If it gives null, the form stays frameless and top-level
  // but is still arranged for host mode.
  host_ = QWindow::fromWinId(static_cast<WId>(request.handle));
  if (host_ != nullptr) {
    // Forces a native window, so that windowHandle() is not null on the next line.
    winId();
    windowHandle()->setParent(host_);
    setHostWindow(host_);
  }
  move(0, 0);
  state_.NumParametros = 2;
  const QRect whole(0, 0, kClientWidth, kClientHeight);
  // The requested panel fills the whole client area and the other one is hidden. Any other panel
  // value keeps both panels in place.
  if (request.panel == HostPanel::Importar) {
    Draw3D2->hide();
    Draw3D3->setGeometry(whole);
  } else if (request.panel == HostPanel::Exportar) {
    Draw3D3->hide();
    Draw3D2->setGeometry(whole);
  }
  // The bottom strip, with "&Salir" and the help, stays in front.
  Draw3D1->raise();

  // When Velmaran's window goes away, so does the program, leaving its
  // outcome as closing always does; a run under way ends first.
  const auto handle = static_cast<WId>(request.handle);
  auto* watch = new QTimer(this);
  // The timer runs from the event loop, which also turns while a run's boxes are open. The
  // running_ test keeps the timer from closing the form then.
  connect(watch, &QTimer::timeout, this, [this, handle] {
    if (!running_ && !hostWindowExists(handle)) close();
  });
  watch->start(kHostWatchMilliseconds);
}

void TMForm::BExportarClick() { runConversion<ImportRun>(); }

void TMForm::BImportarClick() { runConversion<ExportRun>(); }

template <class Run>
void TMForm::runConversion() {
  // A box opened during a run spins its own event loop, where a second click could arrive; this
  // guard ignores it.
  if (running_) return;
  running_ = true;
  state_.language = utf8(ComboBoxValCast->currentText());
  report_.clear();
  // The report is cleared and handed to ui_ under the run's name, which the final message's
  // details use.
  ui_.setReport(&report_, std::is_same_v<Run, ImportRun> ? "import" : "export");
  bool ended = false;
  std::string failure;
  // The run is built before the try, so its result() can be recorded whether run() returns or
  // throws. An exception from the constructor itself is not caught here.
  Run run(state_.runInput(), ui_, report_);
  try {
    run.run();
    ended = true;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Recorded even after a failure; the state is restored and shown before the error box, so the
  // window stays usable behind it.
  state_.record(run.result());
  ui_.restoreCursor();
  ui_.setReport(nullptr);
  showState();
  if (!ended) ui_.showError(failure);
  running_ = false;
  // Only a run that ended closes the form in host mode. After a failure the form stays open for
  // another try.
  if (ended && state_.hostMode()) close();
}

void TMForm::showState() {
  ComboBoxValCast->setCurrentText(qs(state_.language));
  ListBoxPlanti->clear();
  for (const std::string& line : state_.ListBoxPlanti) ListBoxPlanti->addItem(qs(line));
}

void TMForm::Button1Click() { openHelp(this, exeFolder_, 0); }

// F1 uses the context of the focused widget, or of its nearest parent with one. With nothing
// focused it uses the form's own context.
void TMForm::helpKey() { openHelp(this, exeFolder_, helpContextOf(focusWidget() ? focusWidget() : this)); }

void TMForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
  emit closed();
}

void TMForm::FormClose() {
  // Guards against a second close, which would write the outcome again.
  if (closed_) return;
  closed_ = true;
  // Outside host mode no one reads the flag, so nothing is written.
  if (!state_.hostMode()) return;
  try {
    writeOutcome(exeFolder_, state_.ResultadoTransformacion);
  } catch (const std::exception& e) {
    // Velmaran reads no flag then; the person must know, and the window
    // closes all the same.
    showErrorBox(this, boxText(e.what()));
  }
}

}  // namespace tvi::gui
