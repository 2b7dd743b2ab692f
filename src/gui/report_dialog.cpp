/*
 * Shows a run's Report as HTML in a resizable modal dialog and saves it to a file. html() builds
 * the text: the check's warning groups under their heading, then the notes, then the passed-over
 * groups, each a bold heading with its count over an escaped item list. GuardarClick picks the
 * file through a save dialog, and save() writes JSON or the details text through QSaveFile. A
 * failure to save shows in an error box.
 */
#include "gui/report_dialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <exception>

#include "common/error.h"
#include "common/report.h"
#include "gui/dialog_owner.h"
#include "gui/messages.h"
#include "gui/qt_text.h"

namespace tvi::gui {

namespace {

constexpr int kStartWidth = 640;
constexpr int kStartHeight = 400;

// Per kind its heading in bold with the count, then the items.
QString groupsHtml(const std::vector<ReportGroup>& groups) {
  QString out;
  for (const ReportGroup& group : groups) {
    // Every heading and detail is HTML-escaped, so a name holding < or & shows as written instead
    // of being read as markup.
    out += QStringLiteral("<p><b>") + qs(group.heading).toHtmlEscaped() + QStringLiteral("</b> (") +
           qs(elementCount(group.details.size())) + QStringLiteral(")</p><ul>");
    for (const std::string& detail : group.details)
      out += QStringLiteral("<li>") + qs(detail).toHtmlEscaped() + QStringLiteral("</li>");
    out += QStringLiteral("</ul>");
  }
  return out;
}

// The same contents as Report::detailsText, with the headings in bold: the
// check's warnings first.
QString html(const Report& report) {
  QString out;
  const auto warnings = report.warningGroups();
  if (!warnings.empty())
    out += QStringLiteral("<h3>") + QString::fromUtf8(kItacaCheckHeading).toHtmlEscaped() + QStringLiteral("</h3>") +
           groupsHtml(warnings);
  for (const std::string& note : report.notes())
    out += QStringLiteral("<p>") + qs(note).toHtmlEscaped() + QStringLiteral("</p>");
  const auto groups = report.groups();
  // With no passed-over groups a single sentence stands in for the list, so an empty report still
  // says something; groupsHtml of an empty vector adds nothing.
  if (groups.empty()) out += QStringLiteral("<p>") + QString::fromUtf8(kNothingPassedOver) + QStringLiteral("</p>");
  out += groupsHtml(groups);
  return out;
}

}  // namespace

ReportDialog::ReportDialog(const Report& report, std::string run, std::filesystem::path folder,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      report_(report),
      run_(std::move(run)),
      folder_(std::move(folder)) {
  setObjectName("Detalles");
  setWindowTitle(QStringLiteral("Detalles del proceso"));
  setModal(true);
  setSizeGripEnabled(true);

  Texto = new QTextBrowser(this);
  Texto->setObjectName("Texto");
  Texto->setOpenLinks(false);
  Texto->setHtml(html(report_));

  BGuardar = new QPushButton(QStringLiteral("Guardar…"), this);
  BGuardar->setObjectName("BGuardar");
  BCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
  BCerrar->setObjectName("BCerrar");
  // Cerrar is the default button, so Enter closes the dialog instead of opening the save dialog.
  BCerrar->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BGuardar);
  buttons->addWidget(BCerrar);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Texto);
  layout->addLayout(buttons);

  connect(BGuardar, &QPushButton::clicked, this, &ReportDialog::GuardarClick);
  connect(BCerrar, &QPushButton::clicked, this, &QDialog::accept);

  setMinimumSize(360, 200);
  resize(kStartWidth, kStartHeight);
  BCerrar->setFocus();
}

void ReportDialog::save(const std::filesystem::path& file) const {
  const QString name = qs(file);
  // Only the suffix decides the format, case-insensitively: «informe.TXT» gets the details text,
  // while any other name («.json» or no suffix at all) gets the JSON with the run's name.
  const QByteArray contents = name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
                                  ? QByteArray::fromStdString(report_.detailsText())
                                  : QByteArray::fromStdString(report_.toJson(run_));
  // Written beside the file and put in its place at the end, so that a
  // failure leaves an earlier file of that name as it was.
  QSaveFile out(name);
  // A short write counts as a failure, as does a failed open or commit; errorString supplies the
  // reason appended to the message.
  if (!out.open(QIODevice::WriteOnly) || out.write(contents) != contents.size() || !out.commit())
    throw Error("No se ha podido guardar el informe en «" + utf8(name) + "»: " +
                utf8(out.errorString()) + ".");
}

void ReportDialog::GuardarClick() {
  QFileDialog dialog(this, QStringLiteral("Guardar el informe"));
  dialog.setObjectName("SaveDialogInforme");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("Informe JSON (*.json)"), QStringLiteral("Texto (*.txt)")});
  dialog.setDefaultSuffix(QStringLiteral("json"));
  // An empty folder leaves the dialog's starting directory to Qt.
  if (!folder_.empty()) dialog.setDirectory(qs(folder_));
  // The proposed name follows the run: only "export" gives the export name, and any other run,
  // empty included, gets the import one.
  dialog.selectFile(run_ == "export" ? QStringLiteral("informe_exportacion.json")
                                     : QStringLiteral("informe_importacion.json"));
  // The suffix follows the filter chosen, so that "Texto" gives a ".txt".
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.txt")) ? QStringLiteral("txt")
                                                                     : QStringLiteral("json"));
  });
  // Cancelling, or accepting with no file selected, saves nothing and shows no error.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  try {
    save(toPath(dialog.selectedFiles().first()));
  } catch (const std::exception& e) {
    showErrorBox(this, boxText(e.what()));
  }
}

}  // namespace tvi::gui
