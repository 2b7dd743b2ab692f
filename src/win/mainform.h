#pragma once
// The main window MForm (class TMForm): the two directions side by side,
// the language of the texts, help, and the hand-off to Velmaran when it
// starts the program inside one of its windows.
//
// The window holds no conversion logic: each button hands the window's
// state to the core run of its direction, whose questions and messages come
// back through WinInteraction. A run that fails shows its message in the
// error box and leaves the window as it was, usable. In host mode every run
// that ends closes the window, and closing writes the outcome flag to
// Velmaran.ini beside the executable; so does the end of Velmaran's window.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/window_state.h"
#include "common/report.h"
#include "win/form.h"
#include "win/win_interaction.h"

namespace tvi::win {

class TMForm : public Form {
 public:
  // `params`: the command line without the program's name (UTF-8).
  // Velmaran.ini and the help files are looked for in `exeFolder`.
  TMForm(const std::vector<std::string>& params, std::filesystem::path exeFolder);
  ~TMForm() override;

  void show();
  // True once the window has closed: the program ends.
  bool closed() const { return closed_; }

  void BExportarClick();
  void BImportarClick();
  void Button1Click();
  void helpKey(HWND focus) override;

 protected:
  void build() override;
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void onClose() override;

 private:
  void FormCreate(const std::vector<std::string>& params);
  void FormClose();
  template <class Run>
  void runConversion(const char* name);
  void showState();
  void watchHost();
  static void CALLBACK hostWatch(HWND, UINT, UINT_PTR, DWORD);

  std::filesystem::path exeFolder_;
  WindowState state_;
  Report report_;
  WinInteraction ui_;
  HWND host_ = nullptr;
  int panel_ = 0;  // HostPanel of the hand-off
  bool running_ = false;
  bool closed_ = false;
  UINT_PTR watch_ = 0;

  HWND ComboBoxValCast = nullptr;
};

}  // namespace tvi::win
