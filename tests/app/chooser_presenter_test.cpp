// The chooser "Plantillas Horarias" as the window drives it: which handler
// each event runs, when the dialog closes, and what a failure shows.

#include "app/chooser_presenter.h"

#include <gtest/gtest.h>

#include "fake_views.h"
#include "window_folders.h"
#include "template/chooser.h"

namespace presentertest {
namespace {

using tvi::ChooserMode;

// A chooser over the centre, as a run makes it, and its view.
struct Chooser {
  explicit Chooser(ChooserMode mode = ChooserMode::Import)
      : model(mode, "VALENCIÁ", folders.centre, folders.tables), presenter(model, folders.centre, folders.exe) {}
  WindowFolders folders;
  tvi::ChooserModel model;
  tvi::ChooserPresenter presenter;
  FakeChooserView view;
};

TEST(ChooserPresenter, EveryEventRunsItsHandlerAndTheChoiceIsHandedBackOnce) {
  Chooser c;
  auto& [folders, model, chooser, view] = c;

  chooser.shown(view);
  EXPECT_EQ(view.allShown, 1);
  EXPECT_TRUE(chooser.focusOnLanguage());
  EXPECT_EQ(model.codes, (std::vector<std::string>{"MATI", "VESP"}));
  EXPECT_EQ(model.codeText, "MATI");

  // Each keystroke: "VES" matches nothing, "VESP" does; the language
  // changes the description.
  chooser.textsChanged("VES", "VALENCIÁ", view);
  EXPECT_EQ(model.labelTurno, "-");
  chooser.textsChanged("VESP", "CASTELLANO", view);
  EXPECT_EQ(model.labelNombre, "Tarde");
  EXPECT_EQ(model.labelTurno, "T");
  EXPECT_EQ(model.hours, std::vector<std::string>{" 1 de 15:00 a 15:55"});
  EXPECT_EQ(view.resultsShown, 2);

  chooser.continuar("VESP", "CASTELLANO", view);
  EXPECT_EQ(view.ended, 1);
  EXPECT_EQ(model.FPlantilla, "VESP");
  EXPECT_EQ(model.FTurno, "T");
  EXPECT_EQ(model.languageText, "CASTELLANO");
  // The close that follows "Continuar" does not hand back another choice.
  chooser.closeBox("MATI", "VALENCIÁ", view);
  EXPECT_EQ(model.FPlantilla, "VESP");
  EXPECT_TRUE(view.of("error").empty());
}

TEST(ChooserPresenter, TheCloseBoxHandsBackTheCodeTypedTrimmed) {
  Chooser c;
  auto& [folders, model, chooser, view] = c;
  chooser.shown(view);
  // Blanks make the code match nothing while the dialog is open.
  chooser.textsChanged(" VESP ", "VALENCIÁ", view);
  chooser.closeBox(" VESP ", "VALENCIÁ", view);
  EXPECT_EQ(view.ended, 1);
  EXPECT_EQ(model.FPlantilla, "VESP");
  EXPECT_EQ(model.FTurno, "-");
}

// A failure shows what the handler set before it, then its message; the
// dialog stays open and usable.
TEST(ChooserPresenter, AFileThatDoesNotLoadLeavesTheDialogUsable) {
  Chooser c;
  auto& [folders, model, chooser, view] = c;
  tvitest::writeFile(folders.centre, "<centro><plantillas_horario>");
  chooser.shown(view);
  EXPECT_EQ(view.kinds(), (std::vector<std::string>{"selector", "error"}));
  EXPECT_NE(view.of("error")[0].find("centro.xml"), std::string::npos) << view.of("error")[0];
  EXPECT_EQ(view.ended, 0);
  chooser.textsChanged("VESP", "VALENCIÁ", view);
  chooser.continuar("VESP", "VALENCIÁ", view);
  EXPECT_EQ(model.FPlantilla, "VESP");
  EXPECT_EQ(view.ended, 1);
}

// The export's chooser proposes the slot table's template; one that cannot
// be read proposes nothing, and the dialog works all the same.
TEST(ChooserPresenter, ASlotTableThatCannotBeReadProposesNothing) {
  Chooser c(ChooserMode::Export);
  auto& [folders, model, chooser, view] = c;
  std::filesystem::create_directories(folders.tables);
  tvitest::writeFile(folders.tables / "DIASHORAST.DBF", "no es una tabla");
  chooser.shown(view);
  EXPECT_TRUE(view.of("error").empty());
  EXPECT_FALSE(chooser.focusOnLanguage());
  EXPECT_EQ(model.label9Caption, "EXPORTACIÓN A ITACA");
  EXPECT_EQ(model.codeText, "");
  chooser.textsChanged("MATI", "VALENCIÁ", view);
  chooser.continuar("MATI", "VALENCIÁ", view);
  EXPECT_EQ(model.FPlantilla, "MATI");
  EXPECT_EQ(model.hours, std::vector<std::string>{" 1 de 08:00 a 08:55"});
}

TEST(ChooserPresenter, F1OpensTheHelpAtTheContextOfTheKeyboard) {
  Chooser c;
  auto& [folders, model, chooser, view] = c;
  tvitest::writeFile(folders.exe / "ITACA.chm", "x");
  chooser.helpKey(3, view);
  EXPECT_EQ(view.of("ayuda"), std::vector<std::string>{"ITACA.chm 3"});
}

}  // namespace
}  // namespace presentertest
