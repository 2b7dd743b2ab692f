/*
 * Turns the run's Interaction calls into Qt dialogs parented to the owner window: the XML file
 * picker, the template chooser, and the confirmation, message and error boxes. The picker stores
 * the chosen file's folder, and message() hands it, with the report and run name from setReport,
 * to the Finished box. setBusy stacks wait cursors and counts them in busyDepth_; restoreCursor,
 * which the destructor also runs, pops every one still set.
 */
#include "gui/qt_interaction.h"

#include <QApplication>
#include <QFileDialog>

#include "common/report.h"
#include "gui/dialog_owner.h"
#include "gui/messages.h"
#include "gui/plantihoras.h"
#include "gui/qt_text.h"

namespace tvi::gui {

QtInteraction::QtInteraction(QWidget* owner, std::filesystem::path exeFolder)
    : owner_(owner), exeFolder_(std::move(exeFolder)) {}

QtInteraction::~QtInteraction() { restoreCursor(); }

std::optional<std::filesystem::path> QtInteraction::openXmlFile() {
  QFileDialog dialog(dialogParent(owner_), QStringLiteral("Archivo XML"));
  keepAboveHost(&dialog);
  dialog.setObjectName("OpenDialogXML");
  dialog.setNameFilter(QStringLiteral("*.xml"));
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  // A name that does not exist is handed to the run, which says so.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  std::filesystem::path chosen = toPath(files.first());
  lastFolder_ = chosen.parent_path();
  return chosen;
}

void QtInteraction::showChooser(ChooserModel& chooser) {
  TPlantillas dialog(chooser, exeFolder_, dialogParent(owner_));
  keepAboveHost(&dialog);
  dialog.exec();
}

Interaction::Answer QtInteraction::confirm(const Question& question) {
  return askConfirmation(owner_, boxText(question.text));
}

void QtInteraction::message(const Message& message) {
  if (message.id == Message::Id::Failure) {
    showError(message.text);
    return;
  }
  ReportView report;
  // Only the Finished message carries the report; every other message, RehearsalFinished included,
  // gets an empty ReportView.
  if (message.id == Message::Id::Finished) report = {report_, run_, lastFolder_};
  showPlainMessage(owner_, boxText(message.text), report);
}

void QtInteraction::setBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++busyDepth_;
  } else if (busyDepth_ > 0) {
    QApplication::restoreOverrideCursor();
    --busyDepth_;
  }
}

void QtInteraction::showError(const std::string& text) { showErrorBox(owner_, boxText(text)); }

void QtInteraction::restoreCursor() {
  while (busyDepth_ > 0) setBusy(false);
}

}  // namespace tvi::gui
