#pragma once
// The runs' questions and messages as Windows dialogs over the main window.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/interaction.h"

namespace tvi {
class Report;
}

namespace tvi::win {

class WinInteraction : public Interaction {
 public:
  // Dialogs stand over `owner`; the file dialog starts in the folder of
  // the file chosen last; `help` opens the help from the chooser.
  explicit WinInteraction(std::function<void(HWND, int)> help);
  ~WinInteraction() override;

  void setOwner(HWND owner) { owner_ = owner; }

  std::optional<std::filesystem::path> openXmlFile() override;
  void showChooser(ChooserModel& chooser) override;
  Answer confirm(const Question& question) override;
  void message(const Message& message) override;
  void setBusy(bool busy) override;

  // The error box of a failed run.
  void showError(const std::string& text);

  // The report of the run in progress ("import" or "export"), which the
  // final message offers; none between runs.
  void setReport(const Report* report, std::string run = {});

  // Takes back every busy cursor still set, whatever path the run took.
  void restoreCursor();

 private:
  // The folder of the file chosen last: where the dialog opens and where
  // the report is proposed to be saved.
  std::filesystem::path lastFolder_;
  std::function<void(HWND, int)> help_;
  HWND owner_ = nullptr;
  const Report* report_ = nullptr;
  std::string run_;
  int busyDepth_ = 0;
};

}  // namespace tvi::win
