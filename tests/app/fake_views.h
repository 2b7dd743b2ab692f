#pragma once
// Views of the presenters that record what they were asked to show and
// answer from a script: the window's decisions tested without a window.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/box_view.h"
#include "app/chooser_presenter.h"
#include "app/kept_sets_presenter.h"
#include "app/main_presenter.h"
#include "app/run_details.h"
#include "template/chooser.h"

namespace presentertest {

namespace fs = std::filesystem;
using Answer = tvi::Interaction::Answer;

// One thing shown: its kind ("mensaje", "error", "pregunta", "ayuda",
// "guía", and each view's own) and its text.
struct Shown {
  std::string kind, text;
  bool operator==(const Shown&) const = default;
};

class FakeBoxView : public virtual tvi::BoxView {
 public:
  std::vector<Shown> shown;
  // Answers of the questions, in order; a question without one is answered
  // "&No" and recorded as unexpected.
  std::deque<Answer> answers;
  int unexpectedQuestions = 0;
  // Whether the help viewer, and the program that opens the guide, work.
  bool viewerWorks = true, browserWorks = true;
  // The busy cursor: how many are on now, the most at once, and how many
  // were on when the last error box was shown.
  int busy = 0, busyMost = 0, busyAtError = 0;

  void showMessage(const std::string& text) override { shown.push_back({"mensaje", text}); }
  void showError(const std::string& text) override {
    shown.push_back({"error", text});
    busyAtError = busy;
  }
  Answer confirm(const std::string& text) override {
    shown.push_back({"pregunta", text});
    if (answers.empty()) {
      ++unexpectedQuestions;
      return Answer::No;
    }
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void setBusy(bool on) override {
    busy += on ? 1 : -1;
    busyMost = std::max(busyMost, busy);
    shown.push_back({on ? "espera" : "fin de espera", {}});
  }
  bool showHelpFile(const fs::path& file, int context) override {
    shown.push_back({"ayuda", file.filename().string() + " " + std::to_string(context)});
    return viewerWorks;
  }
  bool openDocument(const fs::path& page) override {
    shown.push_back({"guía", page.filename().string()});
    return browserWorks;
  }

  // The texts shown of one kind, in order.
  std::vector<std::string> of(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const Shown& s : shown)
      if (s.kind == kind) texts.push_back(s.text);
    return texts;
  }
  // The kinds shown, in order, without the busy cursor's.
  std::vector<std::string> kinds() const {
    std::vector<std::string> k;
    for (const Shown& s : shown)
      if (s.kind != "espera" && s.kind != "fin de espera") k.push_back(s.kind);
    return k;
  }
};

class FakeChooserView : public FakeBoxView, public tvi::ChooserView {
 public:
  int allShown = 0, resultsShown = 0, ended = 0;
  void showAll() override {
    ++allShown;
    shown.push_back({"selector", {}});
  }
  void showResults() override { ++resultsShown; }
  void endDialog() override {
    ++ended;
    shown.push_back({"fin del selector", {}});
  }
};

class FakeDetailsView : public FakeBoxView, public tvi::DetailsView {
 public:
  std::optional<fs::path> saveAs;  // the answer of "Guardar el informe"
  std::vector<std::pair<std::string, fs::path>> saveAsked;
  int buttonsShown = 0;
  std::optional<fs::path> askSaveFile(const std::string& name, const fs::path& folder) override {
    saveAsked.push_back({name, folder});
    return saveAs;
  }
  void showButtons() override { ++buttonsShown; }
};

class FakeKeptSetsView : public FakeBoxView, public tvi::KeptSetsView {
 public:
  int setsShown = 0;
  void showSets() override { ++setsShown; }
};

class FakeMainView : public FakeBoxView, public tvi::MainView {
 public:
  // The windows there are, Velmaran's among them; the main window's own
  // handle is added when it is created.
  std::set<std::uintptr_t> windows;
  bool refuseEmbedding = false;
  static constexpr std::uintptr_t kOwnHandle = 0x5150;

  // What happened to the window.
  std::vector<std::pair<std::uintptr_t, tvi::HostPanel>> created;
  std::string language = "VALENCIÁ";
  int closedWindow = 0;

  // The file dialog's answers, in order (nullopt: cancelled; none left:
  // cancelled), and the folders it opened in.
  std::deque<std::optional<fs::path>> files;
  std::vector<fs::path> fileDialogFolders;
  // What the person does in the chooser (by default: it shows, then
  // "Continuar"), in the final box (by default nothing beyond "Aceptar"),
  // and in the kept sets' dialog.
  std::function<void(tvi::ChooserPresenter&, FakeChooserView&)> inChooser;
  std::function<void(tvi::RunDetails&)> inDetails;
  std::function<void(tvi::KeptSetsPresenter&)> inKeptSets;
  // Called when the file dialog opens, before it answers.
  std::function<void()> whileFileDialog;

  bool windowExists(std::uintptr_t handle) override { return windows.count(handle) > 0; }
  bool createWindow(std::uintptr_t host, tvi::HostPanel panel) override {
    if (host != 0 && refuseEmbedding) return false;
    created.push_back({host, panel});
    windows.insert(kOwnHandle);
    return true;
  }
  std::uintptr_t windowHandle() override { return kOwnHandle; }
  void showLanguage(const std::string& text) override { language = text; }
  std::optional<fs::path> openXmlFile(const fs::path& folder) override {
    shown.push_back({"archivo", {}});
    fileDialogFolders.push_back(folder);
    if (whileFileDialog) whileFileDialog();
    if (files.empty()) return std::nullopt;
    auto file = files.front();
    files.pop_front();
    return file;
  }
  void showChooser(tvi::ChooserPresenter& chooser) override {
    shown.push_back({"selector", {}});
    FakeChooserView view;
    if (inChooser) {
      inChooser(chooser, view);
    } else {
      chooser.shown(view);
      chooser.continuar(chooser.model().codeText, chooser.model().languageText, view);
    }
  }
  void showFinished(const std::string& text, tvi::RunDetails& details) override {
    shown.push_back({"fin", text});
    if (inDetails) inDetails(details);
  }
  void showKeptSets(tvi::KeptSetsPresenter& sets) override {
    shown.push_back({"copias", {}});
    if (inKeptSets) inKeptSets(sets);
  }
  void closeWindow() override {
    ++closedWindow;
    windows.erase(kOwnHandle);
  }
};

}  // namespace presentertest
