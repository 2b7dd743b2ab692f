#pragma once
// The main window MForm (class TMForm): the two directions side by side,
// the language of the texts, help, and the hand-off to Velmaran when it
// starts the program inside one of its windows. It draws and forwards:
// every decision, from the mode to the closing, is MainPresenter's
// (app/main_presenter.h). What Windows must do itself is here: the file
// dialog, the message loop's end, the timer that watches Velmaran's window.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_presenter.h"
#include "win/form.h"

namespace tvi::win {

// The scale the layouts are drawn at, from the screen's and the room in its
// work area (app/screen_fit.h); called once, before the first window.
void fitLayoutsToScreen();

class TMForm : public Form, public MainView {
 public:
  // `params`: the command line without the program's name (UTF-8).
  // Velmaran.ini and the help files are looked for in `exeFolder`.
  TMForm(const std::vector<std::string>& params, std::filesystem::path exeFolder);
  ~TMForm() override;

  // False when no window could be opened.
  bool opened() const { return opened_; }
  void show();

  void helpKey(HWND focus) override;

  // MainView
  bool windowExists(std::uintptr_t handle) override;
  bool createWindow(std::uintptr_t host, HostPanel panel) override;
  std::uintptr_t windowHandle() override;
  void showLanguage(const std::string& text) override;
  std::optional<std::filesystem::path> openXmlFile(const std::filesystem::path& folder) override;
  void showChooser(ChooserPresenter& chooser) override;
  void showFinished(const std::string& text, RunDetails& details) override;
  void showKeptSets(KeptSetsPresenter& sets) override;
  void closeWindow() override;

 protected:
  void build() override;
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void onClose() override;

 private:
  std::string language() const;
  static void CALLBACK hostWatch(HWND, UINT, UINT_PTR, DWORD);

  MainPresenter presenter_;
  HostPanel panel_ = HostPanel::Both;
  bool opened_ = false;
  UINT_PTR watch_ = 0;

  HWND ComboBoxValCast = nullptr;
};

}  // namespace tvi::win
