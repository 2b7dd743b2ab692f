#pragma once
// The runs' questions and messages as Qt dialogs over the main window.

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <string>

#include "app/interaction.h"

namespace tvi {
class Report;
}

namespace tvi::gui {

class QtInteraction : public Interaction {
 public:
  // `owner` parents every dialog; help opened from the chooser is looked
  // for in `exeFolder`.
  QtInteraction(QWidget* owner, std::filesystem::path exeFolder);
  ~QtInteraction() override;

  std::optional<std::filesystem::path> openXmlFile() override;
  void showChooser(ChooserModel& chooser) override;
  Answer confirm(const Question& question) override;
  // The final message offers the run's report; a failure shows in the
  // error box.
  void message(const Message& message) override;
  void setBusy(bool busy) override;

  // The error box of a failed run.
  void showError(const std::string& text);

  // The report of the run in progress, and the run's name in it ("import"
  // or "export"): the final message offers it.
  void setReport(const Report* report, std::string run = {}) {
    report_ = report;
    run_ = std::move(run);
  }

  // Takes back every busy cursor still set, whatever path the run took.
  void restoreCursor();
  int busyDepth() const { return busyDepth_; }

 private:
  QPointer<QWidget> owner_;
  std::filesystem::path exeFolder_;
  const Report* report_ = nullptr;
  std::string run_;
  // The folder of the ITACA file chosen last: the report is offered to be
  // saved beside it.
  std::filesystem::path lastFolder_;
  int busyDepth_ = 0;
};

}  // namespace tvi::gui
