#pragma once
// The main window MForm as a presenter: every decision the window makes,
// without any widget. The window (src/win) draws what it is told through
// MainView and forwards each event here; the tests drive it through a fake
// view.
//
// - Start-up: exactly two parameters ask for host mode; a handle that does
//   not convert, that is null or names no window, or a window that refuses
//   ours, says so and the window opens on its own instead, writing nothing
//   to Velmaran.ini.
// - The two buttons run the import (BExportar) and the export (BImportar)
//   with the window's state, one run at a time; their questions, messages
//   and the chooser come back through the view. A run that fails shows its
//   message, always in Spanish, in the error box, and the window stays as
//   it was, usable, the busy cursor taken back once. In host mode every run
//   that ends closes the window; before a run changes anything there,
//   Velmaran.ini must be writable, or the run does not start.
// - Closing (button, close box, the end of a run in host mode, Velmaran's
//   window going away) writes the flag to Velmaran.ini once, in host mode
//   only; a failure to write it is shown and the window closes all the
//   same.
// - After an import, the details of its final box offer to put back the
//   tables it replaced; the stand-alone window's menu lists every kept set.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/box_view.h"
#include "app/command_line.h"
#include "app/window_state.h"
#include "common/report.h"

namespace tvi {

class ChooserPresenter;
class KeptSetsPresenter;
class RunDetails;

// How often, in host mode, the window asks whether Velmaran's is still there.
inline constexpr unsigned kHostWatchMilliseconds = 500;

class MainView : public virtual BoxView {
 public:
  // Whether `handle` names a window now.
  virtual bool windowExists(std::uintptr_t handle) = 0;
  // Creates the main window: with `host`, inside that window, frameless at
  // its top left, showing `panel`'s direction; with 0, on its own with both.
  // False when the system refuses.
  virtual bool createWindow(std::uintptr_t host, HostPanel panel) = 0;
  // The main window's own handle, once created.
  virtual std::uintptr_t windowHandle() = 0;
  // The text of the language box.
  virtual void showLanguage(const std::string& text) = 0;
  // The file dialog "Archivo XML" opening in `folder` (empty: where the
  // system opens it); empty when cancelled.
  virtual std::optional<std::filesystem::path> openXmlFile(const std::filesystem::path& folder) = 0;
  // The chooser, modal, until its presenter closes it.
  virtual void showChooser(ChooserPresenter& chooser) = 0;
  // The box that ends a run, with "Mostrar detalles" opening `details`.
  virtual void showFinished(const std::string& text, RunDetails& details) = 0;
  // The dialog "Copias de las tablas anteriores", modal.
  virtual void showKeptSets(KeptSetsPresenter& sets) = 0;
  // Destroys the main window, which ends the program.
  virtual void closeWindow() = 0;
};

class MainPresenter {
 public:
  // Velmaran.ini and the help are looked for in `exeFolder`; the tables are
  // in `tablesFolder`.
  MainPresenter(MainView& view, std::filesystem::path exeFolder, std::filesystem::path tablesFolder);
  ~MainPresenter();
  MainPresenter(const MainPresenter&) = delete;
  MainPresenter& operator=(const MainPresenter&) = delete;

  // `params`: the command line without the program's name. Settles the
  // mode and creates the window; false when no window could be created.
  bool FormCreate(const std::vector<std::string>& params);

  // The buttons; `language` is the text of the language box.
  void BExportarClick(const std::string& language);
  void BImportarClick(const std::string& language);
  void Button1Click();
  // F1, `context` being that of the control with the keyboard.
  void helpKey(int context);
  // "&Salir", the close box and Alt+F4; nothing while a run is under way.
  void BCloseClick();
  // "Copias de las tablas anteriores…" of the window's menu.
  void keptSetsClick();
  // The window is being destroyed, whoever destroys it.
  void windowDestroyed();
  // Every kHostWatchMilliseconds in host mode: Velmaran's window, or ours
  // inside it, gone ends the program as closing does.
  void hostWatch();

  const WindowState& state() const { return state_; }
  // The panel host mode shows (Both on its own).
  HostPanel panel() const { return panel_; }
  bool closed() const { return closed_; }

 private:
  class RunInteraction;
  template <class Run>
  void runConversion(const std::string& language, const char* run, const char* work);
  void FormClose();

  MainView& view_;
  std::filesystem::path exeFolder_;
  WindowState state_;
  Report report_;
  std::unique_ptr<RunInteraction> ui_;
  std::uintptr_t host_ = 0;
  HostPanel panel_ = HostPanel::Both;
  bool running_ = false;
  bool closed_ = false;
};

}  // namespace tvi
