// The whole run: the file, the template, the checks before any table, the
// ten steps, the flag, the messages and the report.

#include <algorithm>

#include <gtest/gtest.h>

#include "common/error.h"
#include "import/import_fixture.h"
#include "support/language_cases.h"

using namespace importtest;
using tvi::TableId;
using Answer = tvi::Interaction::Answer;

namespace {

using Strings = std::vector<std::string>;
using MessageId = tvi::Message::Id;
using Messages = std::vector<MessageId>;

// Builds a template's attributes with the same text as both descriptions; code and shift go in as
// given, so callers can pass padded values and check that the run trims them.
Attrs templ(const std::string& code, const std::string& turno, const std::string& desc = "Horari") {
  return {{"codigo", code}, {"turno", turno}, {"descripcion_val", desc}, {"descripcion_cas", desc}};
}

// One subject taught to one group by one teacher, in template `code`.
std::string school(const std::vector<Attrs>& templates, const std::vector<Attrs>& sessions) {
  // Every document made here has the same groups, teachers and group sessions: 1ESOA has its class
  // in P1 with teacher A1, and 1ESOB in P2 with B1. Only the templates and their sessions vary, so
  // which groups and teachers survive shows which template was taken and whether pruning ran.
  return centro({plantillas(templates), sesiones(sessions),
                 contenidos({{{"codigo", "MAT"}, {"nombre_val", "Mates"}, {"nombre_cas", "Mates"}, {"curso", "C1"}}}),
                 docentes({{{"apellido1", "Garcia"}, {"apellido2", "Lopez"}, {"nombre", "Ana"}, {"documento", "A1"}},
                           {{"apellido1", "Ruiz"}, {"apellido2", "Sanz"}, {"nombre", "Pau"}, {"documento", "B1"}}}),
                 aulas({{{"codigo", "R1"}, {"nombre", "Aula 1"}}}),
                 cursos({{{"codigo", "C1"}, {"abreviatura", "1ESO"}, {"padre", ""}}}),
                 cursosGrupo({{{"grupo", "1ESOA"}, {"curso", "C1"}}, {{"grupo", "1ESOB"}, {"curso", "C1"}}}),
                 grupos({{{"codigo", "1ESOA"}, {"nombre", "1 A"}, {"turno", "M"}},
                         {{"codigo", "1ESOB"}, {"nombre", "1 B"}, {"turno", "M"}}}),
                 horariosGrupo({{{"plantilla", "P1"}, {"grupo", "1ESOA"}, {"curso", "C1"}, {"contenido", "MAT"},
                                 {"docente", "A1"}, {"aula", "R1"}},
                                {{"plantilla", "P2"}, {"grupo", "1ESOB"}, {"curso", "C1"}, {"contenido", "MAT"},
                                 {"docente", "B1"}, {"aula", "R1"}}})});
}

// The two Monday sessions are listed with order 2 before order 1, so the hour list checked later
// shows that the run sorts them. The "M" session is not of day "L" and is left out of that list.
const std::vector<Attrs> kP1Sessions{sesion("P1", "L", "2", "09:00", "09:55"), sesion("P1", "L", "1", "08:00", "08:55"),
                                     sesion("P1", "M", "1", "08:00", "08:55")};

// Each fixture has its own scratch folder, window state, scripted interaction and report, so cases
// in a loop start from nothing.
struct RunFixture {
  tvitest::TempDir dir;
  tvi::WindowState window;
  ScriptedInteraction ui;
  tvi::Report report;
  // `dir` is declared above this member, and members are built in declaration order, so the path
  // is made from a directory that already exists.
  fs::path file = dir / "centro.xml";

  // The tables folder is named but not created; several tests check that it still does not exist
  // after a run that stops early.
  RunFixture() { window.tablesFolder = dir / "tablas"; }
  // Writes the document and queues its path as the only answer of the file dialog; a second dialog
  // in the same run would find the queue empty and be cancelled.
  explicit RunFixture(const std::string& xml) : RunFixture() {
    tvitest::writeFile(file, xml);
    ui.files = {file};
  }
  // The window's fields that the tests check afterwards are the ones this call leaves.
  tvi::Outcome run() { return tvitest::runFromWindow<tvi::ImportRun>(window, ui, report); }
  std::vector<Row> table(TableId id) const { return readTable(window.tablesFolder, id); }
};

TEST(ImportRun, AMissingFileEndsTheRunWithAMessage) {
  // With NumParametros at 2 a missing file sets the flag to -1; with 0 the flag stays 0. Both
  // cases must give the same outcome and the same single message.
  for (bool host : {false, true}) {
    RunFixture f;
    f.window.NumParametros = host ? 2 : 0;
    f.ui.files = {std::nullopt};  // the first dialog cancelled
    EXPECT_EQ(f.run(), tvi::Outcome::MissingInput);
    EXPECT_EQ(f.ui.messages, (Messages{MessageId::FileMissing}));
    EXPECT_EQ(f.window.ResultadoTransformacion, host ? -1 : 0);
    EXPECT_FALSE(fs::exists(f.window.tablesFolder));

    f.ui.messages.clear();
    // This path is never written, so the dialog answers with a file that does not exist, and the
    // test expects the same message as a cancel.
    f.ui.files = {f.dir / "borrado.xml"};
    EXPECT_EQ(f.run(), tvi::Outcome::MissingInput);
    EXPECT_EQ(f.ui.messages, (Messages{MessageId::FileMissing}));
  }
}

TEST(ImportRun, OneTemplateIsTakenWithItsMondayHours) {
  // The padded code and the shift with a newline must come out trimmed as "P1" and "M".
  RunFixture f(school({templ(" P1 ", "  M\n")}, kP1Sessions));
  // No to taking every template, then Yes to pruning what the chosen one does not use.
  f.ui.answers = {Answer::No, Answer::Si};
  // A stale entry that the run must replace rather than append to.
  f.window.ListBoxPlanti = {"left by an earlier run"};
  EXPECT_EQ(f.run(), tvi::Outcome::Finished);
  EXPECT_EQ(f.ui.choosersShown, 0);
  EXPECT_EQ(f.window.FPlantilla, "P1");
  EXPECT_EQ(f.window.FTurno, "M");
  EXPECT_EQ(f.window.ListBoxPlanti, (Strings{" 1 de 08:00 a 08:55", " 2 de 09:00 a 09:55"}));
  EXPECT_EQ(f.window.ResultadoTransformacion, 1);
  EXPECT_EQ(f.ui.messages, (Messages{MessageId::Finished}));
  // The busy cursor is set once and cleared once, in that order.
  EXPECT_EQ(f.ui.busyCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.table(TableId::DIASHORAST).size(), 14u);
  EXPECT_EQ(f.table(TableId::CURSOST).at(0).at("TURNO"), "M");
}

TEST(ImportRun, SeveralTemplatesAskTheChooserAndTakeItsLanguage) {
  RunFixture f(school({templ("P1", "M", "Matí"), templ("P2", "T", "Vesprada")},
                      {sesion("P2", "L", "1", "15:00", "15:55"), sesion("P1", "L", "1", "08:00", "08:55")}));
  f.window.FPlantilla = "old";
  // Stands in for the person: activate the form, type a code and a language, let the change
  // handler settle the template, then close.
  f.ui.chooserScript = [](tvi::ChooserModel& c) {
    c.FormActivate();
    c.codeText = "P2";
    c.languageText = "CASTELLANO";
    c.ComboBoxPlantillaChange();
    c.FormClose();  // the close box hands back the choice too
  };
  // No to every template, then Yes to pruning, so only the group with a class in P2 stays.
  f.ui.answers = {Answer::No, Answer::Si};
  EXPECT_EQ(f.run(), tvi::Outcome::Finished);
  EXPECT_EQ(f.ui.choosersShown, 1);
  EXPECT_EQ(f.ui.chooserTag, 0);
  EXPECT_EQ(f.window.FPlantilla, "P2");
  EXPECT_EQ(f.window.FTurno, "T");
  EXPECT_EQ(f.window.language, "CASTELLANO");
  EXPECT_EQ(f.window.ListBoxPlanti, (Strings{" 1 de 15:00 a 15:55"}));
  // Because the chooser set CASTELLANO, the day names are written in Castilian.
  EXPECT_EQ(f.table(TableId::DIASHORAST).at(0).at("TEXTODIA"), "Lunes");
  EXPECT_EQ(column(f.table(TableId::GRUPOST), "CLAVE"), (Strings{"1ESOB"}));
}

// Four answers, two for each run. The second run's dialog is cancelled, and the run is expected to
// finish with the file chosen the first time.
TEST(ImportRun, ALaterCancelledDialogKeepsTheFileChosenBefore) {
  RunFixture f(school({templ("P1", "M")}, kP1Sessions));
  f.ui.answers = {Answer::No, Answer::Si, Answer::No, Answer::Si};
  EXPECT_EQ(f.run(), tvi::Outcome::Finished);
  f.ui.files = {std::nullopt};
  EXPECT_EQ(f.run(), tvi::Outcome::Finished);
  EXPECT_EQ(f.window.FFicheroXML, f.file);
  EXPECT_EQ(f.ui.messages, (Messages{MessageId::Finished, MessageId::Finished}));
}

// The templates the chooser needs. A document that cannot be read, or whose
// hours do not read, is a row of the bad documents both runs are given
// (bad_document_test.cpp).
TEST(ImportRun, ChecksTheInputBeforeAnyTableIsTouched) {
  struct Case {
    const char* what;
    std::string xml;
    std::string message;  // a part of it
  };
  // Each document fails at the template check. The last one has a code in one template and a shift
  // in another, which counts as neither template having both.
  const std::vector<Case> cases{
      {"no template", school({}, {}), "no contiene ninguna plantilla horaria"},
      {"a template without turno", school({{{"codigo", "P1"}}}, {}), "no tiene el atributo «turno»"},
      {"a template without codigo", school({{{"turno", "M"}}}, {}), "no tiene el atributo «codigo»"},
      {"no template with both", school({{{"codigo", "P1"}}, {{"turno", "M"}}}, {}),
       "a la vez los atributos «codigo» y «turno»"},
  };
  for (const Case& c : cases) {
    RunFixture f(c.xml);
    // A table file written before the run must come through byte for byte and stay the only entry
    // in the folder, which shows the check comes before any table is written.
    fs::create_directories(f.window.tablesFolder);
    const fs::path earlier = tvi::tableFile(f.window.tablesFolder, TableId::ASIGNOMT);
    tvitest::writeFile(earlier, "an earlier table");
    try {
      f.run();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const tvi::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(tvitest::readFile(earlier), "an earlier table") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(f.window.tablesFolder), fs::directory_iterator()), 1)
        << c.what;
    // No question asked and no busy cursor, so the run stopped before step 7 and before the steps
    // began.
    EXPECT_TRUE(f.ui.asked.empty()) << c.what;
    EXPECT_TRUE(f.ui.busyCalls.empty()) << c.what;
    EXPECT_EQ(f.window.ResultadoTransformacion, 0) << c.what;
  }
}

// A directory occupies the name of the table file, and it is not empty, so step 6 cannot remove it
// and the run fails partway.
TEST(ImportRun, AFailingStepRestoresTheCursorAndReportsNoSuccess) {
  RunFixture f(school({templ("P1", "M")}, kP1Sessions));
  // A folder where ASIGT's file should be: step 6 can neither delete nor
  // create it.
  fs::create_directories(f.window.tablesFolder / "ASIGT.DBF" / "dentro");
  // The flag starts at a value no run sets, so any write to it would show.
  f.window.ResultadoTransformacion = 7;
  EXPECT_THROW(f.run(), tvi::Error);
  // Even on failure the cursor is cleared after being set, and no finish message or question goes
  // out.
  EXPECT_EQ(f.ui.busyCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.window.ResultadoTransformacion, 7);
  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_TRUE(f.ui.asked.empty());
}

TEST(ImportRun, CreatesAMissingTablesFolder) {
  RunFixture f(school({templ("P1", "M")}, kP1Sessions));
  // Several levels that do not exist yet; the run must create them all before writing each
  // imported table.
  f.window.tablesFolder = f.dir / "no" / "existe" / "QTEMP";
  f.ui.answers = {Answer::No, Answer::Si};
  EXPECT_EQ(f.run(), tvi::Outcome::Finished);
  for (TableId id : tvi::importedTables())
    EXPECT_TRUE(tvi::tableExists(f.window.tablesFolder, id)) << tvi::tableDef(id).name;
}

TEST(ImportRun, ReportsRecordsPerTableAndWhatWasPassedOver) {
  RunFixture f(school({templ("P1", "M"), templ("P2", "T")}, kP1Sessions));
  f.ui.answers = {Answer::No, Answer::Si};
  // A leftover item that must not survive: the item kinds checked below are only the run's own
  // two.
  f.report.add("left", "over");
  EXPECT_EQ(f.run(), tvi::Outcome::Finished);
  // Built from the tables actually on disk, in importedTables order, so the report's counts must
  // match both the order and the record counts.
  std::vector<std::pair<std::string, std::size_t>> expected;
  for (TableId id : tvi::importedTables())
    expected.emplace_back(tvi::tableDef(id).name, f.table(id).size());
  EXPECT_EQ(f.report.counts(), expected);
  // 1ESOB's only session is of P2, and teacher B teaches only there.
  Strings kinds;
  for (const auto& item : f.report.items()) kinds.push_back(item.kind);
  EXPECT_EQ(kinds, (Strings{"grupo_quitado", "profesor_quitado"}));
  EXPECT_NE(f.report.items()[0].detail.find("«1ESOB»"), std::string::npos);
  EXPECT_NE(f.report.items()[1].detail.find("«Ruiz Sanz, Pau»"), std::string::npos);
}



// The questions of steps 7 and 9 are the run's: which it asks, and what
// each answer leads to. 1ESOA has its class in P1, 1ESOB only in P2; teacher
// B teaches only there.
TEST(ImportRun, AsksStep7And9AsTheAnswersLead) {
  using QuestionId = tvi::Question::Id;
  using Questions = std::vector<QuestionId>;
  struct Case {
    const char* what;
    std::deque<Answer> answers;
    Questions asked;
    Strings groups;
    std::size_t asigRows;  // 2 base rows, or the restricted import's 1 class
  };
  // Yes to every template skips the prune question and keeps the two base ASIGT rows. Closing both
  // boxes gives the same tables as No followed by Yes, so a closed first box counts as No and a
  // closed second box as Yes.
  const Case cases[] = {
      {"every template", {Answer::Si}, {QuestionId::AllTemplates}, {"1ESOA", "1ESOB"}, 2},
      {"the chosen one, pruned", {Answer::No, Answer::Si},
       {QuestionId::AllTemplates, QuestionId::PruneUnused}, {"1ESOA"}, 1},
      {"the chosen one, kept", {Answer::No, Answer::No},
       {QuestionId::AllTemplates, QuestionId::PruneUnused}, {"1ESOA", "1ESOB"}, 1},
      {"boxes closed", {Answer::Closed, Answer::Closed},
       {QuestionId::AllTemplates, QuestionId::PruneUnused}, {"1ESOA"}, 1},
  };
  for (const Case& c : cases) {
    RunFixture f(school({templ("P1", "M")}, kP1Sessions));
    f.ui.answers = c.answers;
    EXPECT_EQ(f.run(), tvi::Outcome::Finished) << c.what;
    EXPECT_EQ(f.ui.asked, c.asked) << c.what;
    EXPECT_EQ(column(f.table(TableId::GRUPOST), "CLAVE"), c.groups) << c.what;
    EXPECT_EQ(f.table(TableId::ASIGT).size(), c.asigRows) << c.what;
  }
}

TEST(ImportRun, AsksNothingWithoutGroupSessionsAndPrunesTeachersWithoutAsking) {
  // Without group sessions: no question, every base row stays.
  const std::string noSessions = centro(
      {plantillas({templ("P1", "M")}), sesiones(kP1Sessions),
       contenidos({{{"codigo", "MAT"}, {"nombre_val", "Mates"}, {"curso", "C1"}}}),
       cursos({{{"codigo", "C1"}, {"abreviatura", "1ESO"}, {"padre", ""}}}),
       cursosGrupo({{{"grupo", "1ESOA"}, {"curso", "C1"}}}),
       grupos({{{"codigo", "1ESOA"}, {"nombre", "1 A"}, {"turno", "M"}}})});
  RunFixture without(noSessions);
  EXPECT_EQ(without.run(), tvi::Outcome::Finished);
  EXPECT_TRUE(without.ui.asked.empty());
  EXPECT_EQ(without.table(TableId::ASIGT).size(), 1u);

  // Every group with a class in P1: only step 7 asks, and the teacher of
  // P2 alone goes all the same.
  RunFixture every(school({templ("P1", "M")}, kP1Sessions));
  // Rewrites the document so that both group sessions are in P1 and taught by A1. The lengths 14
  // and 12 are exactly those of the searched attributes, so only the values change.
  std::string xml = tvitest::readFile(every.file);
  xml.replace(xml.find("plantilla=\"P2\""), 14, "plantilla=\"P1\"");
  xml.replace(xml.find("docente=\"B1\""), 12, "docente=\"A1\"");
  tvitest::writeFile(every.file, xml);
  // A single answer: a second question would find no answer left and fail the test.
  every.ui.answers = {Answer::No};
  EXPECT_EQ(every.run(), tvi::Outcome::Finished);
  EXPECT_EQ(every.ui.asked, (std::vector<tvi::Question::Id>{tvi::Question::Id::AllTemplates}));
  EXPECT_EQ(column(every.table(TableId::GRUPOST), "CLAVE"), (Strings{"1ESOA", "1ESOB"}));
  // B1 no longer teaches any session, so it is dropped even though no prune question was asked.
  EXPECT_EQ(column(every.table(TableId::PROFT), "DNI"), (Strings{"A1"}));
}

// What the person typed as the language, whatever its spelling, is read
// once: the names, the day names and the note of the report follow the one
// table of cases.
TEST(ImportRun, TheLanguageTypedGivesTheNamesDaysAndANoteWhenItNamesNeither) {
  // A document with only the template, its sessions and a subject that has both names, which is
  // enough to see the chosen names and day names.
  const std::string xml = centro(
      {plantillas({templ("P1", "M")}), sesiones(kP1Sessions),
       contenidos({{{"codigo", "MAT"}, {"nombre_val", "Matemàtiques"}, {"nombre_cas", "Matemáticas"},
                    {"curso", "C1"}}})});
  for (const tvitest::LanguageCase& c : tvitest::languageCases()) {
    RunFixture f(xml);
    f.window.language = c.typed;
    EXPECT_EQ(f.run(), tvi::Outcome::Finished) << c.typed;
    const bool valencianNames = c.names == tvi::Language::Valencian;
    EXPECT_EQ(f.table(TableId::ASIGNOMT).at(0).at("NOMBRE"),
              valencianNames ? "Matemàtiques" : "Matemáticas")
        << c.typed;
    EXPECT_EQ(f.table(TableId::DIASHORAST).at(0).at("TEXTODIA"),
              c.days == tvi::Language::Valencian ? "Dilluns" : "Lunes")
        << c.typed;
    const auto& notes = f.report.notes();
    const bool noted = std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
      return n.find("no es valenciano ni castellano") != std::string::npos ||
             n.find("No se ha indicado el idioma") != std::string::npos;
    });
    // A note about the language appears exactly when the typed text was not read as a language.
    EXPECT_EQ(noted, !c.parsed) << c.typed;
    // The run reads the language but does not rewrite the window's text into a normalized form.
    EXPECT_EQ(f.window.language, c.typed) << c.typed << ": the window keeps what was typed";
  }
}

// A template given beforehand (the command line's --template) that is not
// the file's only one stops the run before any table is touched.
TEST(ImportRun, RefusesAnOnlyTemplateOtherThanTheOneGiven) {
  RunFixture f(school({templ("P1", "M")}, kP1Sessions));
  // Builds the run by hand so a given template can be set, which the window alone does not supply.
  tvi::RunInput input = f.window.runInput();
  input.lastFile = f.file;
  input.givenTemplate = "P2";
  tvi::ImportRun run(std::move(input), f.ui, f.report);
  try {
    run.run();
    ADD_FAILURE() << "no failure";
  } catch (const tvi::TemplateDiffers& e) {
    EXPECT_EQ(e.found, "P1");
    EXPECT_EQ(e.given, "P2");
  }
  // The refusal comes before the tables folder is created, yet the result still records the
  // template the file held, and no outcome is set.
  EXPECT_FALSE(fs::exists(f.window.tablesFolder));
  EXPECT_EQ(run.result().settled->code, "P1");
  EXPECT_FALSE(run.result().outcome);
}

// A rehearsal finishes as Rehearsed: the window's flag for Velmaran stays.
TEST(ImportRun, ARehearsalLeavesTheFlagAndTheTables) {
  RunFixture f(school({templ("P1", "M")}, kP1Sessions));
  // The host setting and the flag at 7 show that a rehearsal writes neither the flag nor the
  // tables folder, even after record.
  f.window.NumParametros = 2;
  f.window.ResultadoTransformacion = 7;
  f.ui.answers = {Answer::No, Answer::Si};
  tvi::RunInput input = f.window.runInput();
  input.rehearsal = true;
  tvi::ImportRun run(std::move(input), f.ui, f.report);
  EXPECT_EQ(run.run().outcome, tvi::Outcome::Rehearsed);
  f.window.record(run.result());
  EXPECT_EQ(f.window.ResultadoTransformacion, 7);
  EXPECT_EQ(f.ui.messages, (Messages{MessageId::RehearsalFinished}));
  EXPECT_FALSE(fs::exists(f.window.tablesFolder));
}

}  // namespace
