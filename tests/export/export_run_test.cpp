// The export run on a small centre built in the test: which SOLUC rows
// become which records, the document around them, and what the run does
// with missing or bad inputs and with failures half-way.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "common/error.h"
#include "common/text.h"
#include "export/export_fixture.h"
#include "app/window_state.h"
#include "export/export_run.h"
#include "itaca/document.h"
#include "support/test_support.h"
#include "template/chooser.h"
#include "template/dias_horas.h"

namespace {

using tvi::TableId;
using tvi::soluc_kind::ContenidoDesconocido;
using tvi::soluc_kind::DiaCero;
using tvi::soluc_kind::DocenteDesconocido;
using tvi::soluc_kind::GrupoDesconocido;
using tvi::soluc_kind::HoraCero;
using tvi::soluc_kind::HoraDesconocida;
using tvi::soluc_kind::OcupacionDesconocida;
using tvi::soluc_kind::SinAula;
using tvi::soluc_kind::SinDocente;
using tvitest::Attrs;
using tvitest::ScriptedUi;
using tvitest::Soluc;

using Messages = std::vector<tvi::Message::Id>;
// kAviso is the first message of every run that gets going, before the file is chosen. A run then
// ends with either kNoExiste or kFinalizado.
constexpr auto kAviso = tvi::Message::Id::OpenItacaFile;
constexpr auto kNoExiste = tvi::Message::Id::FileOrSolutionMissing;
constexpr auto kFinalizado = tvi::Message::Id::Finished;

// Template P1 has the orders 1, 2 and 5 on Monday (so its third hour is
// order 5); P2 four afternoon hours; P3 a Monday hour that does not read.
std::string centreXml(const std::string& encoding = "UTF-8") {
  // `encoding` changes only the declaration; a caller wanting Latin-1 bytes must convert the text.
  // The padded denominacion and curso check trimming, "otro" checks that unknown root attributes
  // are dropped, and P1's sessions are listed out of order. The horario_grupo for "VIEJO" must not
  // survive into the output.
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n"
         "<!-- exportación de ITACA -->\n"
         "<centro codigo=\"46001234\" denominacion=\"  IES Lluís Vives\n \" curso=\" 2025 \""
         " version=\"1.3\" otro=\"no se copia\">\n"
         " <plantillas_horario>\n"
         "  <plantilla_horario codigo=\"P1\" descripcion_val=\"Matí\" descripcion_cas=\"Mañana\""
         " turno=\"M\"/>\n"
         "  <plantilla_horario codigo=\"P2\" descripcion_val=\"Vesprada\" descripcion_cas=\"Tarde\""
         " turno=\"T\"/>\n"
         "  <plantilla_horario codigo=\"P3\" descripcion_val=\"Mala\" descripcion_cas=\"Mala\""
         " turno=\"M\"/>\n"
         " </plantillas_horario>\n"
         " <sesiones_horario>\n"
         "  <sesion_horario plantilla=\"P1\" dia_semana=\"L\" sesion_orden=\"5\" hora_desde=\"11:20\""
         " hora_hasta=\"12:15\"/>\n"
         "  <sesion_horario plantilla=\"P1\" dia_semana=\"L\" sesion_orden=\"1\" hora_desde=\"08:00\""
         " hora_hasta=\"08:55\"/>\n"
         "  <sesion_horario plantilla=\"P1\" dia_semana=\"M\" sesion_orden=\"3\" hora_desde=\"09:50\""
         " hora_hasta=\"10:45\"/>\n"
         "  <sesion_horario plantilla=\"P1\" dia_semana=\"L\" sesion_orden=\"2\" hora_desde=\"08:55\""
         " hora_hasta=\"09:50\"/>\n"
         "  <sesion_horario plantilla=\"P2\" dia_semana=\"L\" sesion_orden=\"1\" hora_desde=\"15:00\""
         " hora_hasta=\"15:50\"/>\n"
         "  <sesion_horario plantilla=\"P2\" dia_semana=\"L\" sesion_orden=\"2\" hora_desde=\"15:50\""
         " hora_hasta=\"16:40\"/>\n"
         "  <sesion_horario plantilla=\"P2\" dia_semana=\"L\" sesion_orden=\"3\" hora_desde=\"17:00\""
         " hora_hasta=\"17:50\"/>\n"
         "  <sesion_horario plantilla=\"P3\" dia_semana=\"L\" sesion_orden=\"1\" hora_desde=\"8:00\""
         " hora_hasta=\"08:55\"/>\n"
         " </sesiones_horario>\n"
         " <contenidos><contenido codigo=\"MAT1\" curso=\"C1ESO\" nombre_val=\"Matemàtiques\""
         " nombre_cas=\"Matemáticas\"/></contenidos>\n"
         " <horarios_grupo><horario_grupo plantilla=\"P1\" dia_semana=\"L\" grupo=\"VIEJO\""
         " contenido=\"MAT1\"/></horarios_grupo>\n"
         "</centro>\n";
}

// The position of a line in this list is what SOLUC's HORA selects. HORA 3 gives the third line,
// order 5 from 11:20, and HORA 4 is past the end. The list is built once and shared.
const std::vector<std::string>& hoursOfP1() {
  static const std::vector<std::string> hours = {tvi::hourLine("1", "08:00", "08:55"),
                                                 tvi::hourLine("2", "08:55", "09:50"),
                                                 tvi::hourLine("5", "11:20", "12:15")};
  return hours;
}

// What an import of the centre left in the tables folder. ASIGNOMT merged
// the English of 1st ESO and 2nd Bachillerato into one code, ING.
class SmallCentre {
 public:
  // Builds the folders, writes the input document and points both the window and the scripted file
  // dialog at it. The remembered file is cleared so the dialog's answer decides. The tables hold
  // records with empty codes, which must match nothing, and an empty SOLUC so that a run finds the
  // table.
  SmallCentre() {
    std::filesystem::create_directories(tables());
    std::filesystem::create_directories(docs());
    tvitest::writeFile(input(), centreXml());
    window.tablesFolder = tables();
    window.FFicheroXML.clear();
    ui.file = input();

    using tvitest::writeTable;
    // Table text is ANSI, so non-ASCII values go through toAnsi. The output then carries them back
    // as UTF-8, as with "MÚSICA" in the SolucRows expectations.
    writeTable(tables(), TableId::ASIGNOMT,
               {{{"COD", "MAT"}, {"NOMBRE", "Matemáticas"}, {"ESTAREA", "F"}, {"ABREV_ITACA", "MAT1"}},
                {{"COD", "ING"}, {"NOMBRE", "Inglés"}, {"ESTAREA", "F"}, {"ABREV_ITACA", "ING1ESO"}},
                {{"COD", "MUS"}, {"ESTAREA", "F"}, {"ABREV_ITACA", tvi::toAnsi("MÚSICA")}},
                {{"COD", "*345"}, {"CODTAREA", "OC345"}, {"ESTAREA", "T"}, {"ABREV_ITACA", "OC345"}},
                // Records whose codes came out empty name nothing in SOLUC.
                {{"COD", ""}, {"ESTAREA", "T"}, {"ABREV_ITACA", "VACIA"}}});
    writeTable(tables(), TableId::PROFT,
               {{{"ABREV", "GLA"}, {"DNI", "11111111A"}, {"ENSENANZA", "ESO"}},
                {{"ABREV", "PMR"}, {"DNI", "22222222B"}, {"ENSENANZA", "BAT"}},
                {{"ABREV", tvi::toAnsi("ÑU")}, {"DNI", "33333333C"}, {"ENSENANZA", "ESO"}},
                {{"ABREV", ""}, {"DNI", "00000000Z"}, {"ENSENANZA", "ESO"}}});
    writeTable(tables(), TableId::AULAT,
               {{{"ABREV", "A1"}, {"ABREV_ITACA", "AULA1"}},
                {{"ABREV", "MUS"}, {"ABREV_ITACA", tvi::toAnsi("Aula de Música")}},
                {{"ABREV", ""}, {"ABREV_ITACA", "SINCODIGO"}}});
    writeTable(tables(), TableId::CURSOST, {{{"ABREV", "1ES"}, {"CLAVE", "C1ESO"}}});
    writeTable(tables(), TableId::GRUPOST,
               {{{"ABREV", "1ESA"}, {"CLAVE", "1ESOA"}, {"CLAVECURSO", "C1ESO"}, {"ENSENANZA", "ESO"}},
                {{"ABREV", "2BTA"}, {"CLAVE", "2BATA"}, {"CLAVECURSO", "C2BAT"}, {"ENSENANZA", "BAT"}}});
    // The three ING rows differ by teacher and group: (GLA, 1ESA) gives ING1ESO, (PMR, 2BTA) gives
    // ING2BAT, and (GLA, 2BTA) gives ING2BATG. SolucRows relies on these pairings.
    writeTable(tables(), TableId::ASIGT,
               {{{"CASIG", "ING"}, {"CPROF", "GLA"}, {"CGRUP", "1ESA"}, {"HORAS", "3"},
                 {"CTAREA", "*479"}, {"ASIG_ITACA", "ING1ESO"}},
                {{"CASIG", "ING"}, {"CPROF", "PMR"}, {"CGRUP", "2BTA"}, {"HORAS", "2"},
                 {"CTAREA", "*479"}, {"ASIG_ITACA", "ING2BAT"}},
                {{"CASIG", "ING"}, {"CPROF", "GLA"}, {"CGRUP", "2BTA"}, {"HORAS", "1"},
                 {"CTAREA", "*479"}, {"ASIG_ITACA", "ING2BATG"}},
                {{"CASIG", "*345"}, {"CPROF", "GLA"}, {"HORAS", "2"}, {"CTAREA", "*345"},
                 {"ASIG_ITACA", "OC345"}}});
    // The P1 slot table exists before any run, so tests can check that a failing or short-cut run
    // leaves DIASHORAST byte-for-byte unchanged.
    tvi::CrearDiasHoras(tables(), {"P1", "", hoursOfP1()}, tvi::Language::Valencian);
    tvitest::writeSoluc(tables(), {});
  }

  std::filesystem::path tables() const { return dir / "tablas"; }
  std::filesystem::path docs() const { return dir / "docs"; }
  std::filesystem::path input() const { return docs() / "centro.xml"; }
  std::filesystem::path output() const { return docs() / "ResultadoVelmarcentro.xml"; }
  std::filesystem::path diasHoras() const { return tvi::tableFile(tables(), TableId::DIASHORAST); }

  // Runs as the window does: the result recorded into `window` once the
  // run is over, whichever way.
  tvi::Outcome run() {
    // The result is recorded only if run() returns. Dereferencing the outcome assumes the run did
    // not throw, and tests expecting a throw use runFailing().
    tvi::ExportRun exportRun(window.runInput(), ui, report);
    exportRun.run();
    window.record(exportRun.result());
    tablesLeftOpen = exportRun.tablesOpen();
    return *exportRun.result().outcome;
  }
  // Runs expecting a failure; returns its message.
  std::string runFailing() {
    tvi::ExportRun exportRun(window.runInput(), ui, report);
    try {
      exportRun.run();
    } catch (const tvi::Error& e) {
      window.record(exportRun.result());
      tablesLeftOpen = exportRun.tablesOpen();
      return e.what();
    }
    // ADD_FAILURE is non-fatal, so the caller carries on with an empty message that its own
    // non-empty check also catches.
    ADD_FAILURE() << "the run did not fail";
    return {};
  }

  tvitest::TempDir dir;
  tvi::WindowState window;
  ScriptedUi ui;
  tvi::Report report;
  // It starts true so that a run which never reports its tables closed fails the EXPECT_FALSE
  // checks.
  bool tablesLeftOpen = true;
};

// Builds the attributes of a horario_grupo record in the exact order the export writes them.
// plantilla is fixed at P1 and idioma is always empty.
Attrs grupo(const char* dia, const char* orden, const char* desde, const char* hasta,
            const char* clave, const char* ensenanza, const char* curso, const char* contenido,
            const char* docente, const char* aula) {
  return {{"plantilla", "P1"}, {"dia_semana", dia},     {"sesion_orden", orden},
          {"hora_desde", desde}, {"hora_hasta", hasta}, {"grupo", clave},
          {"ensenanza", ensenanza}, {"curso", curso},   {"contenido", contenido},
          {"docente", docente}, {"aula", aula},         {"idioma", ""}};
}

// The same as grupo() for horario_ocupacion records, whose eight attributes come in this order.
Attrs ocupacion(const char* dia, const char* orden, const char* desde, const char* hasta,
                const char* docente, const char* ensenanza, const char* codigo) {
  return {{"plantilla", "P1"}, {"dia_semana", dia},   {"sesion_orden", orden},
          {"hora_desde", desde}, {"hora_hasta", hasta}, {"docente", docente},
          {"ensenanza", ensenanza}, {"ocupacion", codigo}};
}

// Report items as (kind, SOLUC row number), read back from their texts.
std::multiset<std::pair<std::string, int>> reportedRows(const tvi::Report& report) {
  std::multiset<std::pair<std::string, int>> rows;
  const std::regex rowNumber("^Fila ([0-9]+) de SOLUC ");
  for (const auto& item : report.items()) {
    std::smatch m;
    if (std::regex_search(item.detail, m, rowNumber)) rows.emplace(item.kind, std::stoi(m[1]));
  }
  return rows;
}

// Returns the first count with that name. An absent name records a non-fatal failure and returns
// 0.
std::size_t count(const tvi::Report& report, const std::string& what) {
  for (const auto& [name, n] : report.counts()) {
    if (name == what) return n;
  }
  ADD_FAILURE() << "no count " << what;
  return 0;
}

// ---------------------------------------------------------------------------
// Every kind of SOLUC row, and what each pass makes of it.

class SolucRows : public ::testing::TestWithParam<tvi::FieldType> {};

// DIA 1–7 map to L, M, X, J, V, S, D, so DIA 8 gives an empty dia and DIA 0 is skipped. HORA is a
// position in P1's three hours. Rows 4, 5 and 6 are still written with the blank value and also
// reported. For occupations an unknown teacher skips the row, but for group rows it only blanks
// docente. Row 18 repeats row 1 and is written again.
TEST_P(SolucRows, GiveTheirRecordsInOrderAndTheSkipsAreReported) {
  SmallCentre centre;
  const std::string nu = tvi::toAnsi("ÑU");
  tvitest::writeSoluc(centre.tables(),
                      {
                          /* 1*/ {"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"},
                          /* 2*/ {"*345", "*345", 2, 2, "", "GLA", ""},
                          /* 3*/ {"ING", "*479", 3, 3, "2BTA", "GLA", "MUS"},
                          /* 4*/ {"ING", "*479", 4, 1, "2BTA", nu, ""},
                          /* 5*/ {"ING", "*479", 5, 2, "1ESA", "", "A1"},
                          /* 6*/ {"MAT", "*479", 8, 1, "1ESA", "ZZZ", "ZZZ"},
                          /* 7*/ {"MAT", "*479", 0, 1, "1ESA", "GLA", "A1"},
                          /* 8*/ {"MAT", "*479", 1, 0, "1ESA", "GLA", "A1"},
                          /* 9*/ {"MAT", "*479", 1, 4, "1ESA", "GLA", "A1"},
                          /*10*/ {"MAT", "*479", 1, 1, "XXXX", "GLA", "A1"},
                          /*11*/ {"QQQ", "*479", 1, 1, "1ESA", "GLA", "A1"},
                          /*12*/ {"*345", "*345", 0, 1, "", "GLA", ""},
                          /*13*/ {"*345", "*345", 1, 0, "", "GLA", ""},
                          /*14*/ {"*345", "*345", 1, 1, "", "ZZZ", ""},
                          /*15*/ {"", "", 1, 1, "1ESA", "GLA", "A1"},
                          /*16*/ {"*345", "*345", 7, 3, "1ESA", "PMR", "A1"},
                          /*17*/ {"MUS", "*479", 6, 2, "1ESA", "GLA", "A1"},
                          /*18*/ {"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"},
                          /*19*/ {"*345", "*345", 1, 4, "", "GLA", ""},
                      },
                      GetParam());

  // The run uses the scripted defaults: it continues with the proposed template P1 and no typed
  // code.
  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);

  const auto out = tvitest::readOutput(centre.output());
  // These are rows 1, 3, 4, 5, 6, 17 and 18 in SOLUC order. Row 6's DIA 8 gives dia "" and its
  // unknown ZZZ teacher and room give empty docente and aula. Row 17 has no ASIGT row for MUS, so
  // its contenido comes from ASIGNOMT's ABREV_ITACA.
  const std::vector<Attrs> expectedGrupo = {
      grupo("L", "1", "08:00", "08:55", "1ESOA", "ESO", "C1ESO", "MAT1", "11111111A", "AULA1"),
      // The class's own ASIGT row (group and teacher) gives the subject.
      grupo("X", "5", "11:20", "12:15", "2BATA", "BAT", "C2BAT", "ING2BATG", "11111111A",
            "Aula de Música"),
      // A teacher with no row of the group's subject: its first row.
      grupo("J", "1", "08:00", "08:55", "2BATA", "BAT", "C2BAT", "ING2BAT", "33333333C", ""),
      grupo("V", "2", "08:55", "09:50", "1ESOA", "ESO", "C1ESO", "ING1ESO", "", "AULA1"),
      grupo("", "1", "08:00", "08:55", "1ESOA", "ESO", "C1ESO", "MAT1", "", ""),
      grupo("S", "2", "08:55", "09:50", "1ESOA", "ESO", "C1ESO", "MÚSICA", "11111111A", "AULA1"),
      grupo("L", "1", "08:00", "08:55", "1ESOA", "ESO", "C1ESO", "MAT1", "11111111A", "AULA1"),
  };
  // These are row 2 (DIA 2 → M, HORA 2 → order 2) and row 16 (DIA 7 → D, HORA 3 → order 5).
  const std::vector<Attrs> expectedOcupacion = {
      ocupacion("M", "2", "08:55", "09:50", "11111111A", "ESO", "OC345"),
      // The teacher's teaching, not the group's.
      ocupacion("D", "5", "11:20", "12:15", "22222222B", "BAT", "OC345"),
  };
  EXPECT_EQ(out.grupo, expectedGrupo);
  EXPECT_EQ(out.ocupacion, expectedOcupacion);

  // There are 14 items: ten for skipped rows (7–15 and 19) plus four for rows written with a blank
  // value (4, 5 and two for 6).
  const std::multiset<std::pair<std::string, int>> expectedItems = {
      {SinAula, 4},          {SinDocente, 5},
      {SinDocente, 6},       {SinAula, 6},
      {DiaCero, 7},          {HoraCero, 8},
      {HoraDesconocida, 9},  {GrupoDesconocido, 10},
      {ContenidoDesconocido, 11}, {DiaCero, 12},
      {HoraCero, 13},        {DocenteDesconocido, 14},
      {OcupacionDesconocida, 15}, {HoraDesconocida, 19}};
  EXPECT_EQ(reportedRows(centre.report), expectedItems);
  EXPECT_EQ(centre.report.items().size(), expectedItems.size());
  // 19 rows read = 7 grupo + 2 ocupacion + 10 skipped.
  EXPECT_EQ(count(centre.report, "filas_soluc"), 19u);
  EXPECT_EQ(count(centre.report, "horario_grupo"), 7u);
  EXPECT_EQ(count(centre.report, "horario_ocupacion"), 2u);
  EXPECT_EQ(count(centre.report, "filas_saltadas"), 10u);

  // busy is set true once and false once, and ResultadoTransformacion becomes 1 on a finished run.
  EXPECT_EQ(centre.ui.messages, (Messages{kAviso, kFinalizado}));
  EXPECT_EQ(centre.ui.busyCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(centre.window.ResultadoTransformacion, 1);
  EXPECT_EQ(centre.window.FPlantilla, "P1");
  EXPECT_EQ(centre.window.FTurno, "") << "the export's chooser takes over no shift";
  EXPECT_FALSE(centre.tablesLeftOpen);
}

// The same rows must give the same output whether HORA is stored as a float or an integer.
INSTANTIATE_TEST_SUITE_P(HoraField, SolucRows,
                         ::testing::Values(tvi::FieldType::Float, tvi::FieldType::Integer),
                         [](const auto& info) {
                           // GoogleTest parameter names may hold only letters, digits and
                           // underscores, so readable names are given here.
                           return info.param == tvi::FieldType::Float ? "Float" : "Integer";
                         });

// The detail quotes every SOLUC value in field order, with DIA bare and HORA quoted, then the
// reason and "no se escribe".
TEST(ExportSkipDetail, NamesTheRowItsValuesAndTheReason) {
  SmallCentre centre;
  tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "XXXX", "GLA", "A1"}});
  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
  ASSERT_EQ(centre.report.items().size(), 1u);
  EXPECT_EQ(centre.report.items()[0].detail,
            "Fila 1 de SOLUC (ASIG \"MAT\", TAREA \"*479\", DIA 1, HORA \"1\", CODGRUPO \"XXXX\","
            " PROF \"GLA\", AULA \"A1\"): el grupo \"XXXX\" no está en GRUPOST; no se escribe.");
}

// The import keeps ITACA codes cut to their fields' widths; the input file
// still has them whole, and ITACA knows them only whole.
TEST(ExportRun, CodesCutByTheirFieldsAreWrittenWholeWhenOneCodeOfTheInputFits) {
  // The input gains longer codes than the tables can hold. As the expected values show, the room
  // code is cut to 20 characters and the ASIGNOMT subject code to 10. A cut value is written whole
  // only when exactly one input code of that kind starts with it.
  SmallCentre centre;
  std::string xml = centreXml();
  // The extra collections go just before the closing root tag.
  xml.insert(xml.rfind("</centro>"),
             " <contenidos><contenido codigo=\"MATEMATIQUES1\" curso=\"CURSO-1ESO-X\"/>"
             "<contenido codigo=\"MATEMATIQUES2\" curso=\"CURSO-2BAT-X\"/>"
             "<contenido codigo=\"ANGLESAVANCAT1\" curso=\"CURSO-1ESO-X\"/>"
             "<contenido codigo=\"ANGLESAVANCAT2\" curso=\"CURSO-1ESO-X\"/></contenidos>\n"
             " <docentes><docente documento=\"X-1234567890-AB\" ensenanza=\"ESO-LOMLOE\"/></docentes>\n"
             " <aulas><aula codigo=\"LABORATORI-DE-QUIMICA-2\"/><aula codigo=\"LABORATORI-DE-QUIMICA-3\"/>"
             "</aulas>\n"
             " <grupos><grupo codigo=\"1ESO-A-MATI\" ensenanza=\"ESO-LOMLOE-2\"/></grupos>\n"
             " <cursos><curso codigo=\"CURSO-1ESO-X\"/></cursos>\n"
             " <ocupaciones><ocupacion codigo=\"GUARDIA-PATI\"/></ocupaciones>\n");
  tvitest::writeFile(centre.input(), xml);
  using tvitest::writeTable;
  // The stored codes are cut to their field widths; the full forms remain only in the input
  // document.
  writeTable(centre.tables(), TableId::GRUPOST,
             {{{"ABREV", "1ESA"}, {"CLAVE", "1ESO-A-MATI"}, {"CLAVECURSO", "CURSO-1ESO-X"},
               {"ENSENANZA", "ESO-LOMLOE-2"}}});
  writeTable(centre.tables(), TableId::PROFT,
             {{{"ABREV", "GLA"}, {"DNI", "X-1234567890-AB"}, {"ENSENANZA", "ESO-LOMLOE"}}});
  writeTable(centre.tables(), TableId::AULAT, {{{"ABREV", "A1"}, {"ABREV_ITACA", "LABORATORI-DE-QUIMICA-2"}}});
  writeTable(centre.tables(), TableId::ASIGNOMT,
             {{{"COD", "MAT"}, {"ABREV_ITACA", "MATEMATIQUES1"}},
              {{"COD", "ING"}, {"ABREV_ITACA", "ANGLESAVANCAT1"}},
              {{"COD", "*345"}, {"ABREV_ITACA", "GUARDIA-PATI"}}});
  writeTable(centre.tables(), TableId::ASIGT,
             {{{"CASIG", "MAT"}, {"CPROF", "GLA"}, {"CGRUP", "1ESA"}, {"ASIG_ITACA", "MATEMATIQUES1"}}});
  tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"},
                                        {"ING", "*479", 2, 1, "1ESA", "GLA", "A1"},
                                        {"*345", "*345", 3, 1, "", "GLA", ""}});

  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
  const auto out = tvitest::readOutput(centre.output());
  ASSERT_EQ(out.grupo.size(), 2u);
  ASSERT_EQ(out.ocupacion.size(), 1u);
  using tvitest::value;
  EXPECT_EQ(value(out.grupo[0], "grupo"), "1ESO-A-MATI");
  EXPECT_EQ(value(out.grupo[0], "curso"), "CURSO-1ESO-X");
  EXPECT_EQ(value(out.grupo[0], "ensenanza"), "ESO-LOMLOE-2");
  // MATEMATIQUES1 and MATEMATIQUES2 share the cut prefix, but only MATEMATIQUES1 has the group's
  // course CURSO-1ESO-X, so it alone fits.
  EXPECT_EQ(value(out.grupo[0], "contenido"), "MATEMATIQUES1");  // of the group's course
  EXPECT_EQ(value(out.grupo[0], "docente"), "X-1234567890-AB");
  // Several codes fit: none is sure, the value stays as read.
  EXPECT_EQ(value(out.grupo[0], "aula"), "LABORATORI-DE-QUIMIC");
  // Both ANGLESAVANCAT codes share the cut prefix and the same course, so neither is chosen.
  EXPECT_EQ(value(out.grupo[1], "contenido"), "ANGLESAVAN");
  EXPECT_EQ(value(out.ocupacion[0], "docente"), "X-1234567890-AB");
  EXPECT_EQ(value(out.ocupacion[0], "ensenanza"), "ESO-LOMLOE");
  EXPECT_EQ(value(out.ocupacion[0], "ocupacion"), "GUARDIA-PATI");
}

// ---------------------------------------------------------------------------
// The document around the records.

class ExportHeader : public ::testing::TestWithParam<const char*> {};

// The output keeps the input's declaration and encoding and its top-level comment. The root
// carries only codigo, denominacion, curso and version, trimmed of surrounding whitespace, with
// fecha_exportacion inserted before version. Both record collections are written and left empty.
TEST_P(ExportHeader, KeepsTheDeclarationAndCarriesOnlyTheIdentification) {
  const std::string encoding = GetParam();
  SmallCentre centre;
  const std::string xml = centreXml(encoding);
  // For the Latin-1 case the whole document is converted to ANSI bytes, matching its declaration.
  tvitest::writeFile(centre.input(), encoding == "UTF-8" ? xml : tvi::toAnsi(xml));

  // A zone far from UTC, so that a time written in UTC shows.
  std::optional<tvitest::EnvironmentVariable> tz(std::in_place, "TZ", "TVI-5");
  // The written time must fall between these two readings, allowing one second either side.
  const std::time_t before = std::time(nullptr);
  const tvi::Outcome outcome = centre.run();
  const std::time_t after = std::time(nullptr);

  ASSERT_EQ(outcome, tvi::Outcome::Finished);
  const std::string bytes = tvitest::readFile(centre.output());
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>", 0), 0u) << bytes;

  const tvi::Document out = tvi::Document::load(centre.output());
  std::vector<pugi::xml_node_type> topLevel;
  for (const pugi::xml_node& node : out.dom().children()) topLevel.push_back(node.type());
  EXPECT_EQ(topLevel, (std::vector<pugi::xml_node_type>{pugi::node_declaration, pugi::node_comment,
                                                         pugi::node_element}));
  EXPECT_STREQ(out.dom().first_child().next_sibling().value(), " exportación de ITACA ");

  const pugi::xml_node root = out.root();
  EXPECT_STREQ(root.name(), "centro");
  std::vector<std::string> names;
  for (const auto& a : root.attributes()) names.push_back(a.name());
  EXPECT_EQ(names, (std::vector<std::string>{"codigo", "denominacion", "curso",
                                             "fecha_exportacion", "version"}));
  EXPECT_STREQ(root.attribute("codigo").value(), "46001234");
  EXPECT_STREQ(root.attribute("denominacion").value(), "IES Lluís Vives");
  EXPECT_STREQ(root.attribute("curso").value(), "2025");
  EXPECT_STREQ(root.attribute("version").value(), "1.3");

  const std::string fecha = root.attribute("fecha_exportacion").value();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(fecha, m,
                               std::regex("(\\d\\d)/(\\d\\d)/(\\d{4}) (\\d\\d):(\\d\\d):(\\d\\d)")))
      << fecha;
  std::tm local{};
  local.tm_mday = std::stoi(m[1]);
  local.tm_mon = std::stoi(m[2]) - 1;
  local.tm_year = std::stoi(m[3]) - 1900;
  local.tm_hour = std::stoi(m[4]);
  local.tm_min = std::stoi(m[5]);
  local.tm_sec = std::stoi(m[6]);
  // A value of -1 lets mktime decide whether daylight saving applies.
  local.tm_isdst = -1;
  const std::time_t written = std::mktime(&local);
  // TZ is restored only after mktime, since the parsed time must be read back in the same zone it
  // was written in.
  tz.reset();
  EXPECT_GE(written, before - 1);
  EXPECT_LE(written, after + 1);

  // Both collections, empty, and nothing else: the input's own
  // horario_grupo and the other collections are gone.
  std::vector<std::string> children;
  for (const pugi::xml_node& child : root.children()) {
    children.push_back(child.name());
    // No child may have content; any child node at all fails.
    EXPECT_FALSE(child.first_child()) << child.name();
  }
  EXPECT_EQ(children, (std::vector<std::string>{"horarios_grupo", "horarios_ocupaciones"}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ExportHeader, ::testing::Values("UTF-8", "ISO-8859-1"),
                         [](const auto& info) {
                           return std::string(info.param) == "UTF-8" ? "Utf8" : "Latin1";
                         });

TEST(FechaExportacion, IsTheSpanishShortDateAndLongTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  // The date is day/month/year with zero padding and the clock is 24-hour. tm_mon counts from 0,
  // so 2 is written as 03.
  EXPECT_EQ(tvi::fechaExportacion(t), "05/03/2026 07:08:09");
}

TEST(ExportOutputPath, IsResultadoVelmarBeforeTheNameInTheInputsFolder) {
  // The prefix goes before the file name only; the folder stays and the extension keeps its case,
  // even when the path is relative.
  EXPECT_EQ(tvi::exportOutputPath("/datos/horarios/centro.xml"),
            std::filesystem::path("/datos/horarios/ResultadoVelmarcentro.xml"));
  EXPECT_EQ(tvi::exportOutputPath("centro.XML"), std::filesystem::path("ResultadoVelmarcentro.XML"));
}

// ---------------------------------------------------------------------------
// The file, the chooser and the template.

TEST(ExportRun, ALaterExportOverwritesTheOutputAndTheInputIsNeverWritten) {
  // The second run replaces the first output entirely. The input stays byte-identical and no other
  // files are left in the folder.
  SmallCentre centre;
  const std::string inputBytes = tvitest::readFile(centre.input());
  tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"},
                                        {"MAT", "*479", 2, 1, "1ESA", "GLA", "A1"}});
  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
  EXPECT_EQ(tvitest::readOutput(centre.output()).grupo.size(), 2u);

  tvitest::writeSoluc(centre.tables(), {{"*345", "*345", 3, 2, "", "PMR", ""}});
  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
  const auto out = tvitest::readOutput(centre.output());
  EXPECT_TRUE(out.grupo.empty());
  ASSERT_EQ(out.ocupacion.size(), 1u);
  EXPECT_EQ(tvitest::value(out.ocupacion[0], "docente"), "22222222B");

  EXPECT_EQ(tvitest::readFile(centre.input()), inputBytes);
  EXPECT_EQ(tvitest::folderListing(centre.docs()),
            (std::vector<std::string>{"ResultadoVelmarcentro.xml", "centro.xml"}));
}

// With the dialog cancelled, the run falls back on the file already held in the window, and that
// file stays recorded.
TEST(ExportRun, ACancelledFileDialogKeepsTheEarlierFile) {
  SmallCentre centre;
  centre.window.FFicheroXML = centre.input();
  centre.ui.file.reset();
  EXPECT_EQ(centre.run(), tvi::Outcome::Finished);
  EXPECT_TRUE(std::filesystem::exists(centre.output()));
  EXPECT_EQ(centre.window.FFicheroXML, centre.input());
}

// Since writeSoluc removes the file found for SOLUC first, only the lower-case "soluc.DBF" remains
// for the run to find.
TEST(ExportRun, FindsSolucWhateverTheCaseOfItsName) {
  SmallCentre centre;
  tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"}},
                      tvi::FieldType::Float, "soluc");
  const std::vector<std::string> names = tvitest::entryNames(centre.tables());
  ASSERT_NE(std::find(names.begin(), names.end(), "soluc.DBF"), names.end());
  ASSERT_EQ(std::find(names.begin(), names.end(), "SOLUC.DBF"), names.end());
  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
  EXPECT_EQ(tvitest::readOutput(centre.output()).grupo.size(), 1u);
}

// How the person leaves the chooser decides the template and so the hours:
// the slot table is rebuilt for it before SOLUC's HORA is looked up.
TEST(ExportRun, TheChoosersTemplateGivesThePlantillaAndTheHours) {
  struct Case {
    ScriptedUi::ChooserEnd end;
    std::optional<std::string> typed;
    const char* plantilla;
    const char* desde;  // of SOLUC's HORA 3
    const char* orden;
  };
  const Case cases[] = {
      {ScriptedUi::ChooserEnd::Continuar, std::nullopt, "P1", "11:20", "5"},
      {ScriptedUi::ChooserEnd::CloseBox, std::nullopt, "P1", "11:20", "5"},
      {ScriptedUi::ChooserEnd::Continuar, "P2", "P2", "17:00", "3"},
      {ScriptedUi::ChooserEnd::CloseBox, "P2", "P2", "17:00", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plantilla) + (c.end == ScriptedUi::ChooserEnd::CloseBox ? " closed" : ""));
    SmallCentre centre;
    centre.ui.chooserEnd = c.end;
    centre.ui.typedCode = c.typed;
    tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 3, "1ESA", "GLA", "A1"}});
    ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
    EXPECT_EQ(centre.ui.choosersShown, 1);
    EXPECT_EQ(centre.window.FPlantilla, c.plantilla);
    const auto out = tvitest::readOutput(centre.output());
    ASSERT_EQ(out.grupo.size(), 1u);
    EXPECT_EQ(tvitest::value(out.grupo[0], "plantilla"), c.plantilla);
    EXPECT_EQ(tvitest::value(out.grupo[0], "hora_desde"), c.desde);
    EXPECT_EQ(tvitest::value(out.grupo[0], "sesion_orden"), c.orden);

    auto tramos = tvi::bindTable(centre.tables(), TableId::DIASHORAST, false);
    tramos->open();
    // The first record of the rebuilt slot table names the template, stored as ANSI.
    EXPECT_EQ(tvi::fromAnsi(tramos->asString("PLANTILLA")), c.plantilla);
  }
}

// ---------------------------------------------------------------------------
// Missing inputs: the message, and the flag only in host mode.

TEST(ExportRun, AMissingFileOrSolucEndsTheRunWithItsMessage) {
  enum class Missing { NoFileChosen, FileGone, Soluc };
  for (const Missing missing : {Missing::NoFileChosen, Missing::FileGone, Missing::Soluc}) {
    for (const bool host : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(missing)) + (host ? " host" : " alone"));
      SmallCentre centre;
      centre.window.NumParametros = host ? 2 : 0;
      centre.window.ResultadoTransformacion = 7;
      if (missing == Missing::NoFileChosen) centre.ui.file.reset();
      // This path was never written, so the chosen file is missing.
      if (missing == Missing::FileGone) centre.ui.file = centre.docs() / "otro.xml";
      if (missing == Missing::Soluc)
        std::filesystem::remove(tvi::tableFile(centre.tables(), TableId::SOLUC));
      const std::string slots = tvitest::readFile(centre.diasHoras());

      EXPECT_EQ(centre.run(), tvi::Outcome::MissingInput);
      EXPECT_EQ(centre.ui.messages, (Messages{kAviso, kNoExiste}));
      EXPECT_EQ(centre.window.ResultadoTransformacion, host ? -1 : 7);
      EXPECT_EQ(centre.ui.choosersShown, 0);
      EXPECT_EQ(tvitest::readFile(centre.diasHoras()), slots);
      EXPECT_FALSE(std::filesystem::exists(centre.output()));
    }
  }
}

// ---------------------------------------------------------------------------
// Failures: before any table is touched, or after the tables are open.

// SOLUC is checked before the slot table is rebuilt: with template P2
// chosen, a rebuild would change DIASHORAST. A document that cannot be
// read is a row of the bad documents both runs are given
// (bad_document_test.cpp); here, the hours of a template typed in the
// chooser rather than the one proposed.
TEST(ExportRun, AnHourListOrSolucThatDoesNotReadStopsTheRunBeforeAnyTableIsTouched) {
  const Soluc row = {"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"};
  // Returns a spoiler that writes two rows into a SOLUC lacking the named field. The row is
  // captured by value so that the closure can outlive this scope.
  const auto solucWithout = [row](const char* field) {
    return [row, field](const SmallCentre& c) {
      tvitest::writeSoluc(c.tables(), {row, row}, tvi::FieldType::Float, "SOLUC", field);
    };
  };
  struct Case {
    const char* name;
    std::string xml;
    std::optional<std::string> typed;
    const char* messagePart;
    std::function<void(const SmallCentre&)> spoil = [](const SmallCentre&) {};
  };
  // Except for the hour case, the cases type P2 so that any rebuild would change DIASHORAST and
  // the unchanged-bytes check below would catch it. The hour case types P3, whose hour does not
  // read.
  const Case cases[] = {
      {"hour that does not read", centreXml(), "P3", "no es un valor entero válido (hora «"},
      {"SOLUC without DIA", centreXml(), "P2", "no tiene el campo DIA. Vuelva a resolver el horario",
       solucWithout("DIA")},
      {"SOLUC without AULA", centreXml(), "P2", "no tiene el campo AULA. Vuelva a resolver",
       solucWithout("AULA")},
      {"SOLUC damaged", centreXml(), "P2", "está dañada",
       [](const SmallCentre& c) {
         const auto soluc = tvi::tableFile(c.tables(), TableId::SOLUC);
         // Keeping only the first 40 bytes leaves a table file too short to read.
         tvitest::writeFile(soluc, tvitest::readFile(soluc).substr(0, 40));
       }},
      {"GRUPOST missing", centreXml(), "P2", "No existe la tabla GRUPOST",
       [](const SmallCentre& c) {
         std::filesystem::remove(tvi::tableFile(c.tables(), TableId::GRUPOST));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallCentre centre;
    tvitest::writeFile(centre.input(), c.xml);
    c.spoil(centre);
    centre.ui.typedCode = c.typed;
    centre.window.ResultadoTransformacion = 7;
    const std::string slots = tvitest::readFile(centre.diasHoras());

    const std::string message = centre.runFailing();
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(tvitest::readFile(centre.diasHoras()), slots);
    // The run fails before setting busy, before touching ResultadoTransformacion and before
    // writing anything beside the input.
    EXPECT_TRUE(centre.ui.busyCalls.empty());
    EXPECT_EQ(centre.window.ResultadoTransformacion, 7);
    EXPECT_EQ(tvitest::folderListing(centre.docs()), (std::vector<std::string>{"centro.xml"}));
  }
}

// Both faults strike after the run has set busy and opened the tables. The tables must end closed,
// busy must be set false again, no finishing message may appear and the result stays at 7.
TEST(ExportRun, AFailureAfterTheTablesAreOpenClosesThemAndLeavesNoOutput) {
  enum class Fault { GruposDamaged, OutputIsAFolder };
  for (const Fault fault : {Fault::GruposDamaged, Fault::OutputIsAFolder}) {
    SCOPED_TRACE(static_cast<int>(fault));
    SmallCentre centre;
    centre.window.ResultadoTransformacion = 7;
    tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"}});
    if (fault == Fault::GruposDamaged)
      tvitest::writeFile(tvi::tableFile(centre.tables(), TableId::GRUPOST), "no es una tabla");
    if (fault == Fault::OutputIsAFolder) {
      // A non-empty folder at the output path makes writing the output fail; the folder and its
      // file must be left as they were.
      std::filesystem::create_directory(centre.output());
      tvitest::writeFile(centre.output() / "dentro.txt", "x");
    }

    EXPECT_FALSE(centre.runFailing().empty());
    EXPECT_FALSE(centre.tablesLeftOpen);
    EXPECT_EQ(centre.ui.busyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(centre.ui.messages, (Messages{kAviso}));
    EXPECT_EQ(centre.window.ResultadoTransformacion, 7);
    if (fault == Fault::OutputIsAFolder) {
      EXPECT_TRUE(std::filesystem::is_directory(centre.output()));
      EXPECT_EQ(tvitest::folderListing(centre.output()), (std::vector<std::string>{"dentro.txt"}));
      EXPECT_EQ(tvitest::folderListing(centre.docs()),
                (std::vector<std::string>{"ResultadoVelmarcentro.xml", "centro.xml"}));
    } else {
      EXPECT_EQ(tvitest::folderListing(centre.docs()), (std::vector<std::string>{"centro.xml"}));
    }
  }
}

TEST(ExportRun, AFailedRunLeavesTheEarlierOutputWhole) {
  SmallCentre centre;
  tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"}});
  ASSERT_EQ(centre.run(), tvi::Outcome::Finished);
  const std::string earlier = tvitest::readFile(centre.output());

  // The second SOLUC lacks HORA, so the run fails, and the output of the first run must remain
  // byte-identical.
  tvitest::writeSoluc(centre.tables(), {{"MAT", "*479", 1, 1, "1ESA", "GLA", "A1"}},
                      tvi::FieldType::Float, "SOLUC", "HORA");
  EXPECT_FALSE(centre.runFailing().empty());
  EXPECT_EQ(tvitest::readFile(centre.output()), earlier);
}

}  // namespace
