#include "win/win_interaction.h"

#include <commdlg.h>

#include <algorithm>

#include "common/report.h"
#include "win/boxes.h"
#include "win/chooser_form.h"
#include "win/form.h"

namespace tvi::win {

WinInteraction::WinInteraction(std::function<void(HWND, int)> help) : help_(std::move(help)) {}

WinInteraction::~WinInteraction() { restoreCursor(); }

std::optional<std::filesystem::path> WinInteraction::openXmlFile() {
  // Room for the longest path Windows can hand back.
  std::wstring buffer(32768, L'\0');
  const std::wstring folder = lastFolder_.native();
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = dialogOwner(owner_);
  ofn.lpstrFilter = L"*.xml\0*.xml\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = L"Archivo XML";
  ofn.lpstrDefExt = L"xml";
  // A name that does not exist is handed to the run, which says so; the
  // program's working folder stays where it was.
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  // The dialog takes input from its owner itself, and gives it back before
  // it goes, so the window is active again when it closes.
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  const std::filesystem::path chosen(buffer.c_str());
  lastFolder_ = chosen.parent_path();
  return chosen;
}

void WinInteraction::showChooser(ChooserModel& chooser) {
  ChooserForm dialog(owner_, chooser, help_);
  dialog.runModal();
}

Interaction::Answer WinInteraction::confirm(const Question& question) {
  return askConfirmation(owner_, question.text);
}

void WinInteraction::message(const Message& message) {
  if (message.id == Message::Id::Failure) {
    showError(message.text);
    return;
  }
  // The box that ends a run offers what it wrote and passed over.
  ReportView view;
  if (message.id == Message::Id::Finished || message.id == Message::Id::RehearsalFinished)
    view = {report_, run_, lastFolder_};
  showPlainMessage(owner_, message.text, view);
}

void WinInteraction::setBusy(bool busy) {
  if (busy) {
    setBusyCursor(true);
    ++busyDepth_;
  } else if (busyDepth_ > 0) {
    setBusyCursor(false);
    --busyDepth_;
  }
}

void WinInteraction::showError(const std::string& text) { showErrorBox(owner_, text); }

void WinInteraction::setReport(const Report* report, std::string run) {
  report_ = report;
  run_ = std::move(run);
}

void WinInteraction::restoreCursor() {
  while (busyDepth_ > 0) setBusy(false);
}

}  // namespace tvi::win
