// The main window's decisions, without a window: the mode the command line
// and the host settle, the runs behind the buttons and the flag they leave,
// the closing, Velmaran's window going away, the help, and what a failure
// shows.

#include "app/main_presenter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

#include "app/velmaran_ini.h"
#include "fake_views.h"
#include "window_folders.h"
#include "solver/solver.h"
#include "support/test_support.h"

namespace presentertest {
namespace {

using tvi::HostPanel;
using tvi::MainPresenter;
using tvitest::readFile;
using tvitest::writeFile;

// This is the host window the fakes know. The command lines below give it as bare hex digits,
// "1A2B", in either case.
constexpr std::uintptr_t kVelmaran = 0x1A2B;

// Returns a fixed marker when the ini file is absent, so a single comparison tells "no file" apart
// from any contents.
std::string iniText(const fs::path& ini) { return fs::exists(ini) ? readFile(ini) : "(sin Velmaran.ini)"; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MainPresenterTest : public ::testing::Test {
 protected:
  // Every test starts with the host's window present, so host mode can be entered.
  MainPresenterTest() { view.windows.insert(kVelmaran); }

  // Answers of an import of the centre in the chooser: VESP in Castilian,
  // its own classes only ("&No"), and 1ESOA, left without any, removed
  // ("&Si").
  void answerImport() {
    // Queues the centre file for the file dialog to hand back.
    view.files.push_back(folders.centre);
    // Drives the chooser as a user would: it is shown, the texts are typed, and then it continues
    // with those same texts.
    view.inChooser = [](tvi::ChooserPresenter& chooser, FakeChooserView& v) {
      chooser.shown(v);
      chooser.textsChanged("VESP", "CASTELLANO", v);
      chooser.continuar("VESP", "CASTELLANO", v);
    };
    // These are the replies to the two questions, in the order they are asked.
    view.answers = {Answer::No, Answer::Si};
  }

  WindowFolders folders;
  FakeMainView view;
};

TEST_F(MainPresenterTest, TheCommandLineAndVelmaransWindowSettleTheMode) {
  // refuse makes the fake refuse to embed our window. host and panel are what the presenter must
  // settle on.
  const struct Case {
    const char* what;
    std::vector<std::string> params;
    bool refuse;
    bool host;
    HostPanel panel;
    const char* error;  // the start of the error box, empty for none
  } cases[] = {
      {"no parameters", {}, false, false, HostPanel::Both, ""},
      {"one", {"importar"}, false, false, HostPanel::Both, ""},
      {"three", {"importar", "1A2B", "x"}, false, false, HostPanel::Both, ""},
      {"importar", {"importar", "1A2B"}, false, true, HostPanel::Importar, ""},
      {"in capitals", {"IMPORTAR", "1a2b"}, false, true, HostPanel::Importar, ""},
      {"Exportar", {"Exportar", "1A2B"}, false, true, HostPanel::Exportar, ""},
      {"another word: both directions", {"otra", "1A2B"}, false, true, HostPanel::Both, ""},
      {"0x prefix", {"importar", "0x1A2B"}, false, false, HostPanel::Both, "'$0x1A2B' no es un valor entero válido"},
      {"$ prefix", {"exportar", "$1A2B"}, false, false, HostPanel::Both, "'$$1A2B' no es un valor entero válido"},
      {"a null handle", {"importar", "0"}, false, false, HostPanel::Both,
       "No se encuentra la ventana de Velmaran indicada (0)"},
      {"a window that is not there", {"importar", "2B3C"}, false, false, HostPanel::Both,
       "No se encuentra la ventana de Velmaran indicada (2B3C)"},
      {"a window that refuses ours", {"importar", "1A2B"}, true, false, HostPanel::Both,
       "No se ha podido colocar la ventana dentro de la de Velmaran (1A2B)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folders.ini());
    FakeMainView v;
    v.windows.insert(kVelmaran);
    v.refuseEmbedding = c.refuse;
    MainPresenter presenter(v, folders.exe, folders.tables);
    // Exactly two parameters select host mode. The first word picks the panel in any case, and an
    // unknown word gives both panels. The second must be bare hex digits naming a window that
    // exists and accepts ours. Any failure falls back to a standalone window with both panels and
    // one error box, and FormCreate still returns true.
    ASSERT_TRUE(presenter.FormCreate(c.params));
    ASSERT_FALSE(v.created.empty());
    // created records the parent handle and panel the window was made with. A parent of 0 means
    // there is none.
    EXPECT_EQ(v.created.back().first, c.host ? kVelmaran : 0u);
    EXPECT_EQ(v.created.back().second, c.panel);
    EXPECT_EQ(presenter.state().hostMode(), c.host);
    EXPECT_EQ(presenter.panel(), c.panel);
    if (*c.error) {
      ASSERT_EQ(v.of("error").size(), 1u);
      EXPECT_EQ(v.of("error")[0].rfind(c.error, 0), 0u) << v.of("error")[0];
    } else {
      EXPECT_TRUE(v.of("error").empty());
    }
    // Closed without any run: the host reads 0; on its own, nothing is written.
    presenter.BCloseClick();
    EXPECT_EQ(v.closedWindow, 1);
    EXPECT_EQ(iniText(folders.ini()), c.host ? "[Transformadores]\r\nTransformado=0\r\n" : "(sin Velmaran.ini)");
  }
}

TEST_F(MainPresenterTest, ClosingWritesTheFlagOnceWhateverClosesTheWindow) {
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({"exportar", "1A2B"}));
  presenter.BCloseClick();
  ASSERT_TRUE(contains(iniText(folders.ini()), "Transformado=0"));
  // The window's destruction that follows, and the watch, write no more.
  fs::remove(folders.ini());
  // Both the window's destruction and a watch that finds no windows would end the program again.
  // Since the flag is not rewritten and closedWindow stays at 1, the closing ran only once.
  presenter.windowDestroyed();
  view.windows.clear();
  presenter.hostWatch();
  EXPECT_FALSE(fs::exists(folders.ini()));
  EXPECT_EQ(view.closedWindow, 1);
}

TEST_F(MainPresenterTest, AVelmaranIniThatCannotBeWrittenAtClosingIsShownAndTheWindowClosesAllTheSame) {
  fs::create_directory(folders.ini());  // a folder where the file should be
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({"exportar", "1A2B"}));
  presenter.BCloseClick();
  ASSERT_EQ(view.of("error").size(), 1u);
  // The error names the ini file, and the window closes anyway.
  EXPECT_TRUE(contains(view.of("error")[0], "Velmaran.ini")) << view.of("error")[0];
  EXPECT_EQ(view.closedWindow, 1);
}

TEST_F(MainPresenterTest, VelmaransWindowGoingAwayEndsTheProgramWithTheFlag) {
  for (const bool ownGoes : {false, true}) {
    SCOPED_TRACE(ownGoes ? "ours with it" : "Velmaran's");
    fs::remove(folders.ini());
    FakeMainView v;
    v.windows.insert(kVelmaran);
    MainPresenter presenter(v, folders.exe, folders.tables);
    ASSERT_TRUE(presenter.FormCreate({"importar", "1A2B"}));
    // While both windows are present, the watch does nothing.
    presenter.hostWatch();
    EXPECT_EQ(v.closedWindow, 0);
    // Either the host's window or our own disappearing ends the program and writes flag 0.
    v.windows.erase(ownGoes ? FakeMainView::kOwnHandle : kVelmaran);
    presenter.hostWatch();
    EXPECT_EQ(v.closedWindow, 1);
    EXPECT_TRUE(contains(iniText(folders.ini()), "Transformado=0"));
  }
  // On its own, nothing is watched.
  MainPresenter alone(view, folders.exe, folders.tables);
  ASSERT_TRUE(alone.FormCreate({}));
  view.windows.clear();
  alone.hostWatch();
  EXPECT_EQ(view.closedWindow, 0);
}

TEST_F(MainPresenterTest, AnImportRunsFromTheButtonToTheFinalBoxAndTheWindowKeepsItsChoices) {
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({}));
  answerImport();
  std::vector<std::string> buttons;
  // Adds the captions of every details window shown. The list keeps growing across runs, which the
  // second run below relies on.
  view.inDetails = [&](tvi::RunDetails& details) {
    for (const auto& b : details.buttons()) buttons.push_back(b.caption);
  };
  // This button runs the import, as the sequence of boxes below shows.
  presenter.BExportarClick("VALENCIÁ");

  // The sequence is the file dialog, the chooser, the two questions and the final box.
  EXPECT_EQ(view.kinds(), (std::vector<std::string>{"archivo", "selector", "pregunta", "pregunta", "fin"}));
  EXPECT_EQ(view.of("fin"), std::vector<std::string>{"Proceso finalizado"});
  // The questions come with the busy cursor on; it is off at the end.
  bool busy = false;
  for (const Shown& s : view.shown) {
    if (s.kind == "espera") busy = true;
    if (s.kind == "fin de espera") busy = false;
    if (s.kind == "pregunta") {
      EXPECT_TRUE(busy);
    }
  }
  EXPECT_EQ(view.busy, 0);
  EXPECT_GT(view.busyMost, 0);
  // A first import into an empty folder keeps no tables to go back to.
  EXPECT_EQ(buttons, (std::vector<std::string>{"Guardar…", "Cerrar"}));
  const tvi::WindowState& state = presenter.state();
  // The chooser's choices stay in the window state. "T" is the shift the centre file gives
  // template VESP, and ResultadoTransformacion 1 marks a finished import.
  EXPECT_EQ(state.FPlantilla, "VESP");
  EXPECT_EQ(state.FTurno, "T");
  EXPECT_EQ(view.language, "CASTELLANO");
  EXPECT_EQ(state.ResultadoTransformacion, 1);
  EXPECT_EQ(view.closedWindow, 0);
  // Standalone, no ini file is written.
  EXPECT_FALSE(fs::exists(folders.ini()));

  // The next run starts where the last file was, and a cancelled dialog
  // goes on with that file; now the details offer the previous tables.
  view.shown.clear();
  // No file is queued this time.
  view.answers = {Answer::No, Answer::Si};
  presenter.BExportarClick(view.language);
  EXPECT_EQ(view.fileDialogFolders.back(), folders.centre.parent_path());
  EXPECT_EQ(view.of("fin"), std::vector<std::string>{"Proceso finalizado"});
  // Two captions come from the first run and three from the second, so index 3 is the second run's
  // restore button.
  EXPECT_EQ(buttons.size(), 5u);
  EXPECT_EQ(buttons[3], "Volver a las tablas anteriores…");
}

TEST_F(MainPresenterTest, InHostModeARunThatEndsClosesTheWindowWithItsFlag) {
  const struct Case {
    const char* what;
    const char* mode;
    bool import;
    bool missing;
    const char* message;  // the box before the closing
    const char* flag;
  } cases[] = {
      {"import finished", "exportar", true, false, "Proceso finalizado", "1"},
      {"import, file missing", "exportar", true, true, "No existe archivo", "-1"},
      {"export, file missing", "importar", false, true, "No existe archivo XML o Solución.", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folders.ini());
    // The tables folder is emptied, so each case's import keeps no set.
    fs::remove_all(folders.tables);
    view = FakeMainView();
    view.windows.insert(kVelmaran);
    MainPresenter presenter(view, folders.exe, folders.tables);
    ASSERT_TRUE(presenter.FormCreate({c.mode, "1A2B"}));
    // Without a queued file the dialog returns nothing, which is the missing-file case.
    if (!c.missing) answerImport();
    if (c.import) {
      presenter.BExportarClick("VALENCIÁ");
    } else {
      presenter.BImportarClick("VALENCIÁ");
    }
    // A missing file shows a plain message, while a finished run shows the final box. Either way
    // the window closes once, with flag -1 or 1.
    const std::vector<std::string> boxes = c.missing ? view.of("mensaje") : view.of("fin");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), c.message);
    EXPECT_EQ(view.closedWindow, 1);
    EXPECT_TRUE(contains(iniText(folders.ini()), std::string("Transformado=") + c.flag + "\r\n"))
        << iniText(folders.ini());
  }
}

TEST_F(MainPresenterTest, OnItsOwnAMissingFileChangesNothing) {
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({}));
  presenter.BExportarClick("VALENCIÁ");
  // Standalone, a missing file only shows its message: the result stays 0, the window stays open
  // and the tables folder is never created.
  EXPECT_EQ(view.of("mensaje"), std::vector<std::string>{"No existe archivo"});
  EXPECT_EQ(presenter.state().ResultadoTransformacion, 0);
  EXPECT_EQ(view.closedWindow, 0);
  EXPECT_FALSE(fs::exists(folders.tables));
}

// A run that fails shows its message in Spanish once the busy cursor is
// back, and leaves the window as it was, ready for the next run.
TEST_F(MainPresenterTest, AFailingRunShowsItsSpanishMessageAndTheWindowStaysUsable) {
  const struct Case {
    const char* what;
    std::function<void(FakeMainView&, const WindowFolders&)> arrange;
    const char* expected;
  } cases[] = {
      {"a file that is no document",
       [](FakeMainView& v, const WindowFolders& f) {
         // The document is cut off, so it cannot be read.
         writeFile(f.dir / "roto.xml", "<centro><plantillas_horario>");
         v.files.push_back(f.dir / "roto.xml");
       },
       "roto.xml"},
      {"a table another program holds",
       [](FakeMainView& v, const WindowFolders& f) {
         v.files.push_back(f.centre);
         v.answers = {Answer::No, Answer::Si};
       },
       "está en uso por otro programa"},
      {"a failure of the program itself",
       [](FakeMainView& v, const WindowFolders&) {
         // A throw from inside the file dialog counts as a failure of the program. The exception's
         // own text must not reach the box.
         v.whileFileDialog = [] { throw std::runtime_error("boom"); };
       },
       "No se ha podido importar el archivo"},
      {"a reason the system gives no Spanish words for",
       [](FakeMainView& v, const WindowFolders&) {
         // An error code the system has no Spanish text for is shown by its number.
         v.whileFileDialog = [] { throw std::system_error(std::error_code(4242, std::generic_category())); };
       },
       "error del sistema 4242"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view = FakeMainView();
    fs::remove_all(folders.tables);
    std::optional<tvitest::TableHolder> held;
    // A full first import, run with a separate view, creates the tables. ASIGT is then held open,
    // so the second import's write fails.
    if (std::string(c.what) == "a table another program holds") {
      // Tables there already, one of them held by "Velmaran".
      FakeMainView first;
      first.files.push_back(folders.centre);
      first.answers = {Answer::No, Answer::Si};
      MainPresenter before(first, folders.exe, folders.tables);
      ASSERT_TRUE(before.FormCreate({}));
      before.BExportarClick("VALENCIÁ");
      held.emplace(folders.tables, "ASIGT", true);
    }
    const tvitest::FileTree tablesBefore = folders.liveTables();
    c.arrange(view, folders);
    MainPresenter presenter(view, folders.exe, folders.tables);
    ASSERT_TRUE(presenter.FormCreate({}));
    presenter.BExportarClick("VALENCIÁ");
    ASSERT_FALSE(view.shown.empty());
    EXPECT_EQ(view.shown.back().kind, "error");
    EXPECT_TRUE(contains(view.shown.back().text, c.expected)) << view.shown.back().text;
    EXPECT_FALSE(contains(view.shown.back().text, "boom"));
    // The error box appears only after the busy cursor is off.
    EXPECT_EQ(view.busyAtError, 0);
    EXPECT_EQ(view.busy, 0);
    EXPECT_EQ(presenter.state().ResultadoTransformacion, 0);
    EXPECT_EQ(view.closedWindow, 0);
    // A failed run leaves the live tables as they were.
    EXPECT_EQ(folders.liveTables(), tablesBefore);
    held.reset();

    // Usable: the next run starts.
    view.whileFileDialog = nullptr;
    view.shown.clear();
    presenter.BExportarClick("VALENCIÁ");
    EXPECT_EQ(view.kinds().front(), "archivo");
  }
}

TEST_F(MainPresenterTest, InHostModeAVelmaranIniThatCannotBeWrittenStopsTheRunBeforeItChangesAnything) {
  writeFile(folders.ini(), "[Transformadores]\r\nTransformado=7\r\n");
  // Write permission is removed for everyone, so the flag cannot be written. It is given back to
  // the owner right after the run.
  fs::permissions(folders.ini(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({"exportar", "1A2B"}));
  answerImport();
  presenter.BExportarClick("VALENCIÁ");
  fs::permissions(folders.ini(), fs::perms::owner_write, fs::perm_options::add);

  // Only one box appears: the run stops before the file dialog opens.
  EXPECT_EQ(view.kinds(), std::vector<std::string>{"error"});
  EXPECT_TRUE(contains(view.of("error")[0], "Velmaran.ini")) << view.of("error")[0];
  EXPECT_TRUE(contains(view.of("error")[0], "No se ha empezado el proceso")) << view.of("error")[0];
  EXPECT_FALSE(fs::exists(folders.tables));
  // The old flag is left untouched.
  EXPECT_EQ(readFile(folders.ini()), "[Transformadores]\r\nTransformado=7\r\n");
  EXPECT_EQ(view.closedWindow, 0);
}

TEST_F(MainPresenterTest, OneThingAtATimeWhileARunIsUnderWay) {
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({"exportar", "1A2B"}));
  // The hook runs while the file dialog is open and first clears itself. It then presses every
  // button, opens the copies list, and makes the host window vanish and come back. A run is under
  // way, so all of these must be ignored.
  view.whileFileDialog = [&] {
    view.whileFileDialog = nullptr;
    presenter.BExportarClick("VALENCIÁ");
    presenter.BImportarClick("VALENCIÁ");
    presenter.BCloseClick();
    presenter.keptSetsClick();
    view.windows.erase(kVelmaran);
    presenter.hostWatch();
    view.windows.insert(kVelmaran);
  };
  presenter.BExportarClick("VALENCIÁ");
  // One file dialog, then the end of that run only: the window closes once,
  // with its flag.
  EXPECT_EQ(view.kinds(), (std::vector<std::string>{"archivo", "mensaje"}));
  EXPECT_EQ(view.closedWindow, 1);
  EXPECT_TRUE(contains(iniText(folders.ini()), "Transformado=-1"));
}

TEST_F(MainPresenterTest, AnExportAfterAnImportStartsFromItsFileAndOffersItsReport) {
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({}));
  answerImport();
  presenter.BExportarClick("VALENCIÁ");
  // Solves the imported tables before the export runs.
  tvi::solve(folders.tables);

  view.shown.clear();
  std::vector<std::string> buttons;
  view.inDetails = [&](tvi::RunDetails& details) {
    for (const auto& b : details.buttons()) buttons.push_back(b.caption);
  };
  // The chooser left by its close box still hands back its choice.
  view.inChooser = [](tvi::ChooserPresenter& chooser, FakeChooserView& v) {
    chooser.shown(v);
    chooser.closeBox(chooser.model().codeText, chooser.model().languageText, v);
  };
  presenter.BImportarClick(view.language);
  // The export shows one message before its file dialog and then goes through the chooser to the
  // final box.
  EXPECT_EQ(view.kinds(), (std::vector<std::string>{"mensaje", "archivo", "selector", "fin"}));
  EXPECT_EQ(view.fileDialogFolders.back(), folders.centre.parent_path());
  EXPECT_EQ(buttons, (std::vector<std::string>{"Guardar…", "Cerrar"}));
  EXPECT_EQ(presenter.state().FPlantilla, "VESP");
  // The export writes its result beside the centre file, under a name built from the centre file's
  // name.
  EXPECT_TRUE(fs::exists(folders.dir / "ResultadoVelmarcentro.xml"));
  EXPECT_EQ(view.busy, 0);
}

TEST_F(MainPresenterTest, TheHelpIsTheHelpFileElseTheGuideElseAMessage) {
  const struct Case {
    const char* what;
    // Each case chooses which of the two files exist and whether the help viewer and the browser
    // manage to open them.
    bool helpFile, guide, viewerWorks, browserWorks;
    std::vector<Shown> shown;
  } cases[] = {
      {"both there", true, true, true, true, {{"ayuda", "ITACA.chm 3"}}},
      {"no viewer", true, true, false, true, {{"ayuda", "ITACA.chm 3"}, {"guía", "guia.html"}}},
      {"the guide only", false, true, true, true, {{"guía", "guia.html"}}},
      {"nothing opens the guide", false, true, true, false, {{"guía", "guia.html"}, {"mensaje", "No se ha podido abrir la guía"}}},
      {"neither", false, false, true, true, {{"mensaje", "No se encuentra la ayuda: faltan ITACA.chm y guia.html"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with neither file present and writes only the ones it needs.
    fs::remove(folders.exe / "ITACA.chm");
    fs::remove(folders.exe / "guia.html");
    if (c.helpFile) writeFile(folders.exe / "ITACA.chm", "x");
    if (c.guide) writeFile(folders.exe / "guia.html", "x");
    FakeMainView v;
    v.viewerWorks = c.viewerWorks;
    v.browserWorks = c.browserWorks;
    MainPresenter presenter(v, folders.exe, folders.tables);
    ASSERT_TRUE(presenter.FormCreate({}));
    presenter.helpKey(3);
    ASSERT_EQ(v.shown.size(), c.shown.size());
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(v.shown[i].kind, c.shown[i].kind);
      // Only the start is compared: the help box shows the help file's name followed by the number
      // passed to helpKey.
      EXPECT_EQ(v.shown[i].text.rfind(c.shown[i].text, 0), 0u) << v.shown[i].text;
    }
  }
  // "F1 Ayuda" asks for the contents.
  writeFile(folders.exe / "ITACA.chm", "x");
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({}));
  // This button asks for context 0.
  presenter.Button1Click();
  EXPECT_EQ(view.of("ayuda"), std::vector<std::string>{"ITACA.chm 0"});
}

TEST_F(MainPresenterTest, TheMenusCopiesSayWhenThereAreNone) {
  MainPresenter presenter(view, folders.exe, folders.tables);
  ASSERT_TRUE(presenter.FormCreate({}));
  presenter.keptSetsClick();
  // With no kept sets yet, a message is shown instead of the dialog.
  ASSERT_EQ(view.kinds(), std::vector<std::string>{"mensaje"});
  EXPECT_EQ(view.of("mensaje")[0].rfind("No hay ninguna copia de tablas anteriores en «", 0), 0u);

  answerImport();
  presenter.BExportarClick("VALENCIÁ");
  view.answers = {Answer::No, Answer::Si};
  // The first import into the empty folder keeps nothing, so after the second one exactly one set
  // exists.
  presenter.BExportarClick("VALENCIÁ");
  std::size_t rows = 0;
  // Counts the rows the dialog holds when it is shown.
  view.inKeptSets = [&](tvi::KeptSetsPresenter& sets) { rows = sets.rows().size(); };
  presenter.keptSetsClick();
  EXPECT_EQ(view.kinds().back(), "copias");
  EXPECT_EQ(rows, 1u);
}

}  // namespace
}  // namespace presentertest
