// The template chooser's logic: what the dialog shows and hands back.

#include <gtest/gtest.h>

#include <functional>

#include "common/error.h"
#include "common/text.h"
#include "import/import_fixture.h"
#include "support/language_cases.h"
#include "tables/table.h"
#include "template/chooser.h"
#include "template/dias_horas.h"

using namespace importtest;

namespace {

using Strings = std::vector<std::string>;

// Values go into the attributes as given, so blanks around them reach the chooser and its trimming
// can be tested.
Attrs templ(const std::string& code, const std::string& val, const std::string& cas,
            const std::string& turno) {
  return {{"codigo", code}, {"descripcion_val", val}, {"descripcion_cas", cas}, {"turno", turno}};
}

// P1 with Monday orders 1-12 in a shuffled order (and a Tuesday one), P2
// with two Monday sessions; values carry blanks around them.
std::string twoTemplates() {
  // Order n starts at "08:" + (10 + n), so order 1 starts at 08:11 and order 12 at 08:22, which
  // lets the tests see which session landed on which line.
  std::vector<Attrs> s;
  for (int order : {12, 3, 10, 1, 9, 2, 11, 4, 5, 6, 7, 8})
    s.push_back(sesion("P1", "L", std::to_string(order), "08:" + std::to_string(10 + order), "09:00"));
  s.push_back(sesion("P1", "M", "1", "07:00", "08:00"));
  s.push_back(sesion(" P2 ", " L ", " 2 ", "16:00", "17:00"));
  s.push_back(sesion("P2", "L", "1", "15:00", "16:00"));
  // " P1 ", " Matí " and " M " carry blanks, yet activation shows "P1", "Matí" and "M", so codes,
  // descriptions and shifts are trimmed.
  return centro({plantillas({templ(" P1 ", " Matí ", "Mañana", " M "), templ("P2", "Vesprada", "Tarde", "T")}),
                 sesiones(s)});
}

// The temporary folder serves both as the file's home and as the tables folder that the model
// gets, which is where the export's slot table is written.
struct ChooserFixture {
  tvitest::TempDir dir;
  fs::path file = dir / "centro.xml";
  explicit ChooserFixture(const std::string& xml) { tvitest::writeFile(file, xml); }
  tvi::ChooserModel make(tvi::ChooserMode mode, const std::string& language = "VALENCIÁ") {
    return tvi::ChooserModel(mode, language, file, dir.path());
  }
};

// The order is right-aligned in two places: "1" gets a leading blank and "12" none; "é", two bytes
// in UTF-8, also gets one blank, so width is counted in characters.
TEST(HourLine, OrderTakesTwoPlaces) {
  EXPECT_EQ(tvi::hourLine("1", "08:00", "08:55"), " 1 de 08:00 a 08:55");
  EXPECT_EQ(tvi::hourLine("12", "08:00", "08:55"), "12 de 08:00 a 08:55");
  EXPECT_EQ(tvi::hourLine("1234", "08:00", "08:55"), "123 de 08:00 a 08:55");
  EXPECT_EQ(tvi::hourLine("", "08:00", "08:55"), " de 08:00 a 08:55");
  EXPECT_EQ(tvi::hourLine("é", "08:00", "08:55"), " é de 08:00 a 08:55");
}

// The hours come out sorted by order as numbers ("10" after " 9" at index 9), and P1 lists 12
// lines although it has 13 sessions, so the Tuesday order 1 adds no line.
TEST(Chooser, ActivationListsCodesAndShowsTheFirstTemplate) {
  ChooserFixture f(twoTemplates());
  auto c = f.make(tvi::ChooserMode::Import);
  EXPECT_NO_THROW(c.FormActivate());
  EXPECT_EQ(c.codes, (Strings{"P1", "P2"}));
  EXPECT_EQ(c.codeText, "P1");
  EXPECT_EQ(c.labelNombre, "Matí");
  EXPECT_EQ(c.labelTurno, "M");
  EXPECT_EQ(c.languageText, "VALENCIÁ");
  EXPECT_TRUE(c.languageVisible);
  ASSERT_EQ(c.hours.size(), 12u);
  EXPECT_EQ(c.hours[0], " 1 de 08:11 a 09:00");
  EXPECT_EQ(c.hours[8], " 9 de 08:19 a 09:00");
  EXPECT_EQ(c.hours[9], "10 de 08:20 a 09:00");
  EXPECT_EQ(c.hours[11], "12 de 08:22 a 09:00");
  c.FormClose();
  EXPECT_EQ(c.FPlantilla, "P1");
  EXPECT_EQ(c.FTurno, "M");
}

// "P" is only a prefix and " P2" keeps its blank, so neither finds a template: labels show "-" and
// no hours. Continuar still hands back the trimmed text as FPlantilla, with turno "-".
TEST(Chooser, LabelsAndHoursFollowTheTypedCode) {
  struct Case {
    std::string typed, language, nombre, turno;
    Strings hours;
  };
  for (const Case& k : {Case{"P2", "VALENCIÁ", "Vesprada", "T", {" 1 de 15:00 a 16:00", " 2 de 16:00 a 17:00"}},
                        Case{"P2", "CASTELLANO", "Tarde", "T", {" 1 de 15:00 a 16:00", " 2 de 16:00 a 17:00"}},
                        Case{"P", "VALENCIÁ", "-", "-", {}},
                        Case{" P2", "VALENCIÁ", "-", "-", {}}}) {
    ChooserFixture f(twoTemplates());
    auto c = f.make(tvi::ChooserMode::Import);
    c.FormActivate();
    c.codeText = k.typed;
    c.languageText = k.language;
    c.ComboBoxPlantillaChange();
    EXPECT_EQ(c.labelNombre, k.nombre) << k.typed << " " << k.language;
    EXPECT_EQ(c.labelTurno, k.turno) << k.typed;
    EXPECT_EQ(c.hours, k.hours) << k.typed;
    c.BitBtnContinuarClick();
    EXPECT_EQ(c.FPlantilla, tvi::trimmed(k.typed));
    EXPECT_EQ(c.FTurno, k.turno);
  }
}

// Each case pairs a typed language text with the language whose description must show.
TEST(Chooser, TheDescriptionFollowsTheLanguageTyped) {
  for (const tvitest::LanguageCase& k : tvitest::languageCases()) {
    ChooserFixture f(twoTemplates());
    auto c = f.make(tvi::ChooserMode::Import);
    c.FormActivate();
    c.codeText = "P2";
    c.languageText = k.typed;
    c.ComboBoxPlantillaChange();
    EXPECT_EQ(c.labelNombre, k.names == tvi::Language::Valencian ? "Vesprada" : "Tarde") << k.typed;
  }
}

// In both modes (the export's template proposed by its slot table).
TEST(Chooser, ASingleTemplateAndASingleSessionCount) {
  // In Export mode the slot table written just before activation proposes P1, so codeText is set
  // without typing; Import takes the first code.
  const struct {
    tvi::ChooserMode mode;
    const char* language;
    const char* nombre;
  } cases[] = {{tvi::ChooserMode::Import, "CASTELLANO", "Mañana"},
               {tvi::ChooserMode::Export, "VALENCIÁ", "Matí"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    ChooserFixture f(centro({plantillas({templ("P1", "Matí", "Mañana", "M")}),
                             sesiones({sesion("P1", "L", "1", "08:00", "08:55")})}));
    if (k.mode == tvi::ChooserMode::Export)
      tvi::CrearDiasHoras(f.dir.path(), {"P1", "", {" 1 de 08:00 a 08:55"}}, tvi::Language::Valencian);
    auto c = f.make(k.mode, k.language);
    EXPECT_NO_THROW(c.FormActivate());
    EXPECT_EQ(c.codes, (Strings{"P1"}));
    EXPECT_EQ(c.codeText, "P1");
    EXPECT_EQ(c.labelNombre, k.nombre);
    EXPECT_EQ(c.labelTurno, "M");
    EXPECT_EQ(c.hours, (Strings{" 1 de 08:00 a 08:55"}));
    c.BitBtnContinuarClick();
    EXPECT_EQ(c.FPlantilla, "P1");
    EXPECT_EQ(c.FTurno, "M");
  }
}

// The second activation reloads the file: codes and labels follow it, but with no sessions in it
// the hour list keeps the first file's lines.
TEST(Chooser, ADocumentWithoutSessionsLeavesTheListAsItWas) {
  ChooserFixture f(twoTemplates());
  auto c = f.make(tvi::ChooserMode::Import);
  c.FormActivate();
  const Strings before = c.hours;
  tvitest::writeFile(f.file, centro({plantillas({templ("P3", "Nit", "Noche", "N"), templ("P4", "", "", "")})}));
  c.FormActivate();
  EXPECT_EQ(c.codes, (Strings{"P3", "P4"}));
  EXPECT_EQ(c.codeText, "P3");
  EXPECT_EQ(c.labelTurno, "N");
  EXPECT_EQ(c.hours, before);
}

// The document is cut short, so activation throws; the dialog must still take a change and a
// Continuar, handing back an empty code and turno "-".
TEST(Chooser, AFileThatDoesNotLoadLeavesTheDialogUsable) {
  ChooserFixture f("<centro><plantillas_horario>");
  auto c = f.make(tvi::ChooserMode::Import);
  EXPECT_THROW(c.FormActivate(), tvi::Error);
  EXPECT_TRUE(c.codes.empty());
  EXPECT_NO_THROW(c.ComboBoxPlantillaChange());
  c.BitBtnContinuarClick();
  EXPECT_EQ(c.FPlantilla, "");
  EXPECT_EQ(c.FTurno, "-");
}

// ----- Tag 2: the export

TEST(ExportChooser, ProposesTheSlotTablesTemplateAndHoldsItUntilContinuar) {
  // The slot table proposes P2 with one hour, yet two hours show, so the listing comes from the
  // document and the table only gives the code.
  ChooserFixture f(twoTemplates());
  tvi::CrearDiasHoras(f.dir.path(), {"P2", "", {" 1 de 15:00 a 16:00"}}, tvi::Language::Castilian);
  auto c = f.make(tvi::ChooserMode::Export, "CASTELLANO");
  EXPECT_NO_THROW(c.FormActivate());
  EXPECT_EQ(c.label9Caption, "EXPORTACIÓN A ITACA");
  EXPECT_FALSE(c.languageVisible);
  EXPECT_EQ(c.labelPlantillasCaption,
            "Seleccione la Plantilla Horaria que quiere aplicar para Exportar su Horario a ITACA.");
  EXPECT_EQ(c.FPlantilla, "P2");
  EXPECT_EQ(c.codeText, "P2");
  EXPECT_EQ(c.labelNombre, "Tarde");
  EXPECT_EQ(c.hours.size(), 2u);

  // While the chooser holds the slot table, a second binding cannot open it; after Continuar it
  // can, so Continuar releases it.
  auto other = tvi::bindTable(f.dir.path(), tvi::TableId::DIASHORAST);
  EXPECT_THROW(other->open(), tvi::Error);
  c.BitBtnContinuarClick();
  EXPECT_NO_THROW(other->open());
  EXPECT_EQ(c.FPlantilla, "P2");
}

// The inner block ends the chooser's life, so the open below checks that destruction also releases
// the table.
TEST(ExportChooser, ReleasesTheSlotTableWhenDestroyed) {
  ChooserFixture f(twoTemplates());
  tvi::CrearDiasHoras(f.dir.path(), {"P2", "", {}}, tvi::Language::Castilian);
  {
    auto c = f.make(tvi::ChooserMode::Export);
    c.FormActivate();
    EXPECT_EQ(c.FPlantilla, "");  // an empty table proposes nothing
    EXPECT_EQ(c.labelNombre, "-");
    c.FormClose();
  }
  auto other = tvi::bindTable(f.dir.path(), tvi::TableId::DIASHORAST);
  EXPECT_NO_THROW(other->open());
}

// The slot table only proposes; the export rebuilds it. Whatever keeps it
// from being read, the file's templates are listed, none is proposed, and
// the one picked is handed back.
TEST(ExportChooser, ASlotTableThatCannotBeReadProposesNothingAndTheChoiceGoesOn) {
  // Each case sets up the tables folder before the chooser is made: no table, bytes that are not a
  // table, or a table lacking PLANTILLA.
  const struct {
    const char* name;
    std::function<void(const fs::path& tables)> prepare;
  } cases[] = {
      {"missing", [](const fs::path&) {}},
      {"damaged",
       [](const fs::path& tables) { tvitest::writeFile(tables / "DIASHORAST.DBF", "no es una tabla"); }},
      {"without PLANTILLA",
       [](const fs::path& tables) {
         // The table needs create, then open, append, set, post and close, in that order, for one
         // record to reach the file.
         tvi::Table t(tables, "DIASHORAST.DBF", true);
         t.addField({"HORA", tvi::FieldType::Character, 5});
         t.create();
         t.open();
         t.append();
         t.setString("HORA", "1");
         t.post();
         t.close();
       }},
  };
  for (const auto& c : cases) {
    ChooserFixture f(twoTemplates());
    c.prepare(f.dir.path());
    auto chooser = f.make(tvi::ChooserMode::Export);
    EXPECT_NO_THROW(chooser.FormActivate()) << c.name;
    EXPECT_EQ(chooser.codes, (Strings{"P1", "P2"})) << c.name;
    EXPECT_EQ(chooser.codeText, "") << c.name;
    chooser.codeText = "P2";
    chooser.ComboBoxPlantillaChange();
    EXPECT_EQ(chooser.hours.size(), 2u) << c.name;
    chooser.BitBtnContinuarClick();
    EXPECT_EQ(chooser.FPlantilla, "P2") << c.name;
    EXPECT_TRUE(chooser.takeLoadedDocument().has_value()) << c.name;
  }
}

}  // namespace
