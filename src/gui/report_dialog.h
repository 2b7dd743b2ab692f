#pragma once
// What a run wrote and what it passed over, for a person to read after
// "Proceso finalizado": the report's notes first (which tables folder or
// which file was written), then the items grouped by kind, each kind with
// its count. The dialog can be resized, and "Guardar…" keeps the report in
// a file: JSON, or text when the name ends in ".txt".

#include <QDialog>
#include <QString>
#include <filesystem>
#include <string>

class QTextBrowser;
class QPushButton;

namespace tvi {
class Report;
}

namespace tvi::gui {

class ReportDialog : public QDialog {
  Q_OBJECT

 public:
  // `run` names the run in the JSON ("import" or "export", as the command
  // line writes it); "Guardar…" proposes a file in `folder`.
  ReportDialog(const Report& report, std::string run, std::filesystem::path folder,
               QWidget* parent);

  // Writes the report to `file` whole or not at all: JSON, or its details
  // text when the name ends in ".txt". Throws tvi::Error when it cannot.
  void save(const std::filesystem::path& file) const;

 private:
  void GuardarClick();

  const Report& report_;
  std::string run_;
  std::filesystem::path folder_;
  QTextBrowser* Texto;
  QPushButton* BGuardar;
  QPushButton* BCerrar;
};

}  // namespace tvi::gui
