// Going back to the tables an import replaced, from the window: the
// details' buttons ("Guardar…", "Volver a las tablas anteriores…",
// "Cerrar") and the dialog of the kept sets. The restore is the command
// line's; these tests see that the window asks, refuses and tells as it
// should, and that the tables come back byte for byte.

#include "app/kept_sets_presenter.h"

#include <gtest/gtest.h>

#include "app/run_details.h"
#include "cli/cli_run.h"
#include "common/report.h"
#include "fake_views.h"
#include "window_folders.h"

namespace presentertest {
namespace {

using tvi::KeptSetsPresenter;
using tvi::RunDetails;
using tvitest::readFile;
using tvitest::writeFile;
using Button = RunDetails::Button;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Collects each button's caption in order and appends " (inactivo)" to a disabled one, so one
// vector comparison checks both which buttons are offered and which can be pressed.
std::vector<std::string> captions(const RunDetails& details) {
  std::vector<std::string> c;
  for (const auto& b : details.buttons()) c.push_back(b.caption + (b.enabled ? "" : " (inactivo)"));
  return c;
}

// Each test gets fresh temporary folders and an empty report. Imports run through the command
// line, so the kept sets the presenters read are the ones a real import leaves.
class KeptSetsPresenterTest : public ::testing::Test {
 public:
  // A nonzero status fails the test with the command's error output. An ASSERT inside a void
  // helper returns only from the helper, so a failure here is recorded and the calling test
  // carries on.
  void import(const std::string& templateCode) {
    const auto r = clitest::cli({"import", folders.centre.string(), "--tables", folders.tables.string(),
                                 "--template", templateCode});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Imports MATI then VESP; `mati` keeps the tables of the first.
  void twoImports() {
    import("MATI");
    // The snapshot is taken before the second import replaces these tables. The set that import
    // keeps is the one a restore must bring back.
    mati = folders.liveTables();
    import("VESP");
    vesp = folders.liveTables();
    // The two templates must give different tables, or a restore could not be told apart from
    // doing nothing.
    ASSERT_NE(mati, vesp);
  }
  // The sets are listed newest first, so front() is the set the latest import kept. There must be
  // at least one set.
  fs::path newestSet() const { return tvi::listKeptSets(folders.tables).front().folder; }
  // Builds the details as the window would show them after an import. Passing the newest set is
  // what makes the restore button appear.
  RunDetails detailsOfLastImport() { return RunDetails(report, "import", folders.dir.path(), folders.tables, newestSet()); }

  WindowFolders folders;
  tvi::Report report;
  tvitest::FileTree mati, vesp;
};

TEST_F(KeptSetsPresenterTest, GuardarWritesTheReportAsItsNameSays) {
  report.addNote("Tablas de Velmaran escritas en «C:\\QTEMP» (plantilla P2).");
  report.add("grupo_quitado", "Grupo G2 quitado: no tiene clases.");
  // The run is the command the report belongs to, and the name is what the fake dialog hands back.
  // The expected value is the whole file's contents, and the proposed value is the name the dialog
  // must suggest. A ".TXT" ending, in capitals here, writes the plain details text instead of
  // JSON, while the suggested name stays the JSON one.
  const struct Case {
    const char* run;
    const char* name;  // the name chosen
    std::string expected;
    const char* proposed;
  } cases[] = {
      {"import", "informe.json", report.toJson("import"), "informe_importacion.json"},
      {"export", "informe.json", report.toJson("export"), "informe_exportacion.json"},
      {"import", "informe.TXT", report.detailsText(), "informe_importacion.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.run) + " " + c.name);
    // No kept set is passed, so only the save and close buttons are expected.
    RunDetails details(report, c.run, folders.dir.path(), folders.tables, std::nullopt);
    EXPECT_EQ(captions(details), (std::vector<std::string>{"Guardar…", "Cerrar"}));
    FakeDetailsView view;
    view.saveAs = folders.dir / c.name;
    // Saving returns false, so the details window stays open. Only the close button returns true.
    EXPECT_FALSE(details.press(Button::Guardar, view));
    ASSERT_EQ(view.saveAsked.size(), 1u);
    // The dialog is asked exactly once, with the suggested name and the run's folder to start in.
    EXPECT_EQ(view.saveAsked[0], std::make_pair(std::string(c.proposed), folders.dir.path()));
    EXPECT_EQ(readFile(folders.dir / c.name), c.expected);
    // A save that works shows no box at all.
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(details.press(Button::Cerrar, view));
  }
}

TEST_F(KeptSetsPresenterTest, AReportThatCannotBeSavedIsSaidInSpanishNamingTheFile) {
  report.add("grupo_quitado", "Grupo G2 quitado: no tiene clases.");
  RunDetails details(report, "import", folders.dir.path(), folders.tables, std::nullopt);
  FakeDetailsView view;
  // The target's folder does not exist. The save must fail rather than create the folder, as the
  // last check below confirms.
  view.saveAs = folders.dir / "no_existe" / "informe.json";
  details.press(Button::Guardar, view);
  // Exactly one box is shown, and it is an error.
  ASSERT_EQ(view.kinds(), std::vector<std::string>{"error"});
  EXPECT_TRUE(contains(view.of("error")[0], "informe.json")) << view.of("error")[0];
  EXPECT_FALSE(fs::exists(folders.dir / "no_existe"));
  // Cancelled: nothing at all.
  view.shown.clear();
  // With no path set, the fake dialog returns nothing, and the presenter treats that as a cancel.
  view.saveAs.reset();
  details.press(Button::Guardar, view);
  EXPECT_TRUE(view.shown.empty());
}

TEST_F(KeptSetsPresenterTest, VolverPutsBackTheTablesTheImportReplacedByteForByte) {
  twoImports();
  RunDetails details = detailsOfLastImport();
  EXPECT_EQ(captions(details),
            (std::vector<std::string>{"Guardar…", "Volver a las tablas anteriores…", "Cerrar"}));
  FakeDetailsView view;
  // The single question is answered yes.
  view.answers = {Answer::Si};
  // The restore also returns false, so the details stay open after it.
  EXPECT_FALSE(details.press(Button::VolverTablas, view));

  // The live tables, with the kept sets left out, match the first import's snapshot byte for byte.
  EXPECT_EQ(folders.liveTables(), mati);
  ASSERT_EQ(view.kinds(), (std::vector<std::string>{"pregunta", "mensaje"}));
  const std::string question = view.of("pregunta")[0];
  // The restore keeps a set of its own, which becomes the newest. The set that was put back
  // therefore moves to index 1.
  const tvi::KeptSet set = tvi::listKeptSets(folders.tables).at(1);  // the one put back
  // rfind(x, 0) == 0 means the text starts with x. The question's lines end in CRLF.
  EXPECT_EQ(question.rfind("¿Volver a las tablas que había antes de esta importación?\r\n", 0), 0u) << question;
  // The question names the set, its time, what the set holds, and what the replaced import was.
  for (const std::string& part : {set.name, set.time, std::string("las de «centro.xml», plantilla MATI"),
                                  std::string("antes de importar «centro.xml», plantilla VESP")})
    EXPECT_TRUE(contains(question, part)) << part << "\n" << question;
  const std::string told = view.of("mensaje")[0];
  EXPECT_EQ(told.rfind("Restauradas en «", 0), 0u) << told;
  EXPECT_TRUE(contains(told, "también esta restauración se puede deshacer")) << told;
  // The busy cursor was on at some point, since busyMost records its peak, and it is off again at
  // the end.
  EXPECT_EQ(view.busy, 0);
  EXPECT_GT(view.busyMost, 0);

  // Once used, the button stays there, disabled.
  EXPECT_EQ(view.buttonsShown, 1);
  EXPECT_EQ(captions(details)[1], "Volver a las tablas anteriores… (inactivo)");
  // A second press on the disabled button shows nothing.
  view.shown.clear();
  details.press(Button::VolverTablas, view);
  EXPECT_TRUE(view.shown.empty());
}

// Nothing changes on "&No", with a table held by another program, or with
// a set that is damaged or gone: the refusals are the command line's.
TEST_F(KeptSetsPresenterTest, VolverChangesNothingWhenItCannotOrIsNotWanted) {
  twoImports();
  // The arrange step changes the files after the details have been built. The answer is the reply
  // given to the question.
  const struct Case {
    const char* what;
    std::function<void(KeptSetsPresenterTest&)> arrange;
    Answer answer;
    const char* refusal;  // empty: no error box
  } cases[] = {
      {"answered &No", [](KeptSetsPresenterTest&) {}, Answer::No, ""},
      {"a table held by another program", [](KeptSetsPresenterTest&) {}, Answer::Si,
       "La tabla ASIGT está en uso por otro programa"},
      {"a damaged set",
       [](KeptSetsPresenterTest& t) { writeFile(t.newestSet() / "ASIGT.DBF", "cambiada"); }, Answer::Si,
       "está dañada, la tabla ASIGT ha cambiado desde que se guardó"},
      {"the set gone, others kept",
       [](KeptSetsPresenterTest& t) {
         // The newest set is copied under an older folder name, then moved out of the kept folder.
         // Other sets remain, but the one the details point at is gone.
         const fs::path set = t.newestSet();
         fs::copy(set, tvi::keptSetsFolder(t.folders.tables) / "2020-01-01_00-00-00", fs::copy_options::recursive);
         fs::rename(set, t.folders.dir / "aparte");
       },
       Answer::Si, "No se encuentra la copia "},
      {"no set at all", [](KeptSetsPresenterTest& t) { fs::remove_all(tvi::keptSetsFolder(t.folders.tables)); },
       Answer::Si, "No hay ninguna copia de tablas anteriores en «"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The details are built before the arrange step, so they still point at the set that step then
    // damages or removes.
    RunDetails details = detailsOfLastImport();
    c.arrange(*this);
    std::optional<tvitest::TableHolder> held;
    // Only this case holds ASIGT open. The hold is released right after the press, before the
    // tables are compared.
    if (std::string(c.what) == "a table held by another program") held.emplace(folders.tables, "ASIGT", true);
    // The whole folder is snapshotted, kept sets included, so none of those may change either.
    const tvitest::FileTree before = tvitest::treeContents(folders.tables);
    FakeDetailsView view;
    view.answers = {c.answer};
    details.press(Button::VolverTablas, view);
    held.reset();
    EXPECT_EQ(tvitest::treeContents(folders.tables), before);
    EXPECT_TRUE(view.of("mensaje").empty());
    // An empty refusal text means no error box is expected.
    if (*c.refusal) {
      ASSERT_EQ(view.of("error").size(), 1u);
      EXPECT_TRUE(contains(view.of("error")[0], c.refusal)) << view.of("error")[0];
    } else {
      EXPECT_TRUE(view.of("error").empty());
    }
    // A declined or refused restore leaves the button enabled.
    EXPECT_EQ(captions(details)[1], "Volver a las tablas anteriores…");
  }
}

TEST_F(KeptSetsPresenterTest, TheListShowsTheSetsNewestFirstAndADamagedOneCannotBeChosen) {
  twoImports();
  import("MATI");  // three imports: two sets, the newest holding VESP's tables
  import("VESP");  // and a third, holding MATI's
  std::vector<tvi::KeptSet> sets = tvi::listKeptSets(folders.tables);
  // Four imports leave three sets, newest first, because the first import into an empty folder
  // keeps nothing. The oldest set holds the first import's tables.
  ASSERT_EQ(sets.size(), 3u);
  // Only the middle set is damaged.
  writeFile(sets[1].folder / "PROFT.DBF", "cambiada");

  KeptSetsPresenter list(folders.tables);
  list.load();
  ASSERT_EQ(list.rows().size(), 3u);
  // Rows are numbered from 1 and use the command line's own text for listing a set.
  EXPECT_EQ(list.rows()[0].text, tvi::keptSetLine(1, sets[0]));
  EXPECT_EQ(list.rows()[0].text.rfind("1  " + sets[0].time + "  las de «centro.xml», plantilla MATI", 0), 0u)
      << list.rows()[0].text;
  EXPECT_TRUE(list.rows()[0].restorable);
  EXPECT_FALSE(list.rows()[1].restorable);
  EXPECT_TRUE(contains(list.rows()[1].text, "[DAÑADA: la tabla PROFT ha cambiado desde que se guardó]"))
      << list.rows()[1].text;

  // The selection passes over the damaged row in the direction it moves.
  const struct {
    // The fields are the row asked for, the row selected now (-1 for none), and the row that ends
    // up selected.
    int requested, current, expected;
  } moves[] = {{1, 0, 2}, {1, 2, 0}, {0, -1, 0}, {2, 0, 2}, {3, 2, 2}};
  // Worked through: moving down from 0 onto the damaged row 1 lands on 2, and moving up from 2
  // lands on 0. Asking for row 3, past the end, keeps 2.
  for (const auto& m : moves)
    EXPECT_EQ(list.selectable(m.requested, m.current), m.expected) << m.requested << " from " << m.current;
  EXPECT_EQ(list.firstSelectable(), 0);

  // A damaged set is not restored; another one is, and the list shows the
  // set the restore kept.
  FakeKeptSetsView view;
  view.answers = {Answer::Si};
  // Restoring the damaged row asks nothing and shows nothing.
  list.restore(1, view);
  EXPECT_TRUE(view.shown.empty());
  // Row 2 is the oldest set, the one holding the first import's tables.
  list.restore(2, view);
  EXPECT_EQ(folders.liveTables(), mati);
  EXPECT_EQ(view.of("pregunta")[0].rfind("¿Volver a las tablas de la copia " + sets[2].name + "?\r\n", 0), 0u);
  // The list is shown again once, reloaded with the set the restore kept now at the top, which
  // makes four rows.
  EXPECT_EQ(view.setsShown, 1);
  EXPECT_EQ(list.rows().size(), 4u);
  EXPECT_TRUE(contains(list.rows()[0].text, "antes de restaurar la copia " + sets[2].name)) << list.rows()[0].text;
}

TEST_F(KeptSetsPresenterTest, ADamagedRowIsNeverSelectedWhenNoneCanBe) {
  import("MATI");
  import("VESP");
  // Two imports leave a single set. Damaging it leaves no row that can be chosen, so both calls
  // below give -1.
  writeFile(newestSet() / "ASIGT.DBF", "cambiada");
  KeptSetsPresenter list(folders.tables);
  list.load();
  EXPECT_EQ(list.firstSelectable(), -1);
  EXPECT_EQ(list.selectable(0, -1), -1);
}

}  // namespace
}  // namespace presentertest
