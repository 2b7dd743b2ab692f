// The check of the export against the ITACA document it read: one case per
// kind of warning, each a small centre where exactly that fault is seeded,
// and what the check leaves alone.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "export/export_fixture.h"
#include "export/export_run.h"
#include "export/itaca_check.h"
#include "itaca/document.h"
#include "support/test_support.h"
#include "template/dias_horas.h"

namespace {

using tvi::TableId;
using tvitest::Soluc;
namespace kind = tvi::itaca_kind;

// Template M: sessions 1 and 2 on every weekday. T only keeps the chooser
// offering two templates.
const std::string kCentre = R"(<?xml version="1.0" encoding="UTF-8"?>
<centro codigo="46000001" denominacion="IES Prova" curso="2025" version="1">
 <plantillas_horario>
  <plantilla_horario codigo="M" turno="M" descripcion_val="Matí" descripcion_cas="Mañana"/>
  <plantilla_horario codigo="T" turno="T" descripcion_val="Vesprada" descripcion_cas="Tarde"/>
 </plantillas_horario>
 <sesiones_horario>
  <sesion_horario plantilla="M" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="M" dia_semana="L" sesion_orden="2" hora_desde="08:55" hora_hasta="09:50"/>
  <sesion_horario plantilla="M" dia_semana="M" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="M" dia_semana="M" sesion_orden="2" hora_desde="08:55" hora_hasta="09:50"/>
  <sesion_horario plantilla="T" dia_semana="L" sesion_orden="1" hora_desde="15:00" hora_hasta="15:55"/>
 </sesiones_horario>
 <contenidos>
  <contenido codigo="MAT1" curso="C1" nombre_val="Matemàtiques" nombre_cas="Matemáticas"/>
  <contenido codigo="ING1" curso="C1" nombre_val="Anglés" nombre_cas="Inglés"/>
  <contenido codigo="MAT2" curso="C2" nombre_val="Matemàtiques II" nombre_cas="Matemáticas II"/>
 </contenidos>
 <ocupaciones>
  <ocupacion codigo="GUA" nombre_val="Guàrdia" nombre_cas="Guardia"/>
 </ocupaciones>
 <docentes>
  <docente documento="11111111A" apellido1="Garcia" nombre="Ana"/>
  <docente documento="22222222B" apellido1="Lopez" nombre="Pau"/>
 </docentes>
 <aulas>
  <aula codigo="A1" nombre="Aula 1"/>
  <aula codigo="A2" nombre="Aula 2"/>
 </aulas>
 <cursos_grupo>
  <curso_grupo grupo="1A" curso="C1"/>
  <curso_grupo grupo="2A" curso="C2"/>
 </cursos_grupo>
 <grupos>
  <grupo codigo="1A" nombre="1r A"/>
  <grupo codigo="2A" nombre="2n A"/>
 </grupos>
</centro>
)";

// Garcia teaches 1A in the first session on Monday and 2A in the second,
// Lopez 1A in the second; Garcia's guard is the first on Tuesday.
const std::vector<Soluc> kSolution = {
    {"MAT", "*479", 1, 1, "1A", "GAR", "A1"},
    {"ING", "*479", 1, 2, "1A", "LOP", "A2"},
    {"MT2", "*479", 1, 2, "2A", "GAR", "A1"},
    {"*GU", "*GU", 2, 1, "", "GAR", ""},
};

// The tables an import of kCentre left, and SOLUC.
class CheckedCentre {
 public:
  // Builds, in its own temporary folder, what an import of the given XML would have left: the
  // tables, the slot table and SOLUC. ExportRun can then run on them directly. The clean baseline
  // and each seeded case use separate instances, so they share no files.
  explicit CheckedCentre(const std::string& xml, const std::vector<Soluc>& solution) {
    // writeTable, CrearDiasHoras and writeSoluc all write into tables(), so the folder has to
    // exist first; the XML itself goes beside it in dir.
    std::filesystem::create_directories(tables());
    tvitest::writeFile(input(), xml);
    runInput.tablesFolder = tables();
    ui.file = input();
    // Answers the template chooser with M; kCentre offers M and T, so the export asks which one to
    // use.
    ui.typedCode = "M";
    using tvitest::writeTable;
    // Maps each SOLUC subject code to its ITACA code; the expected warnings show the *GU row, the
    // one marked ESTAREA "T", coming back as occupation GUA.
    writeTable(tables(), TableId::ASIGNOMT,
               {{{"COD", "MAT"}, {"ESTAREA", "F"}, {"ABREV_ITACA", "MAT1"}},
                {{"COD", "ING"}, {"ESTAREA", "F"}, {"ABREV_ITACA", "ING1"}},
                {{"COD", "MT2"}, {"ESTAREA", "F"}, {"ABREV_ITACA", "MAT2"}},
                {{"COD", "*GU"}, {"ESTAREA", "T"}, {"ABREV_ITACA", "GUA"}}});
    // Links SOLUC's teacher abbreviations to the documento values of kCentre's docentes, which is
    // how the warnings name them (11111111A for GAR).
    writeTable(tables(), TableId::PROFT,
               {{{"ABREV", "GAR"}, {"DNI", "11111111A"}}, {{"ABREV", "LOP"}, {"DNI", "22222222B"}}});
    writeTable(tables(), TableId::AULAT,
               {{{"ABREV", "A1"}, {"ABREV_ITACA", "A1"}}, {{"ABREV", "A2"}, {"ABREV_ITACA", "A2"}}});
    writeTable(tables(), TableId::CURSOST, {{{"ABREV", "C1"}, {"CLAVE", "C1"}}});
    writeTable(tables(), TableId::GRUPOST,
               {{{"ABREV", "1A"}, {"CLAVE", "1A"}, {"CLAVECURSO", "C1"}},
                {{"ABREV", "2A"}, {"CLAVE", "2A"}, {"CLAVECURSO", "C2"}}});
    writeTable(tables(), TableId::ASIGT, {});
    // The slot table for template M; the warnings quote its times, 08:00-08:55 for session 1 and
    // 08:55-09:50 for session 2.
    tvi::CrearDiasHoras(tables(), {"M", std::nullopt, {}}, tvi::Language::Valencian);
    // Written last, from the rows the case passes in: kSolution alone or with a case's extra rows.
    tvitest::writeSoluc(tables(), solution);
  }

  std::filesystem::path tables() const { return dir / "tablas"; }
  std::filesystem::path input() const { return dir / "centro.xml"; }

  tvitest::TempDir dir;
  tvi::RunInput runInput;
  tvitest::ScriptedUi ui;
  tvi::Report report;
  // Stays empty until run() has finished the export.
  std::filesystem::path output;

  // The ASSERT inside leaves only run() itself, not the test, so callers must check
  // HasFatalFailure() before they read output.
  void run() {
    tvi::ExportRun run(runInput, ui, report);
    ASSERT_EQ(run.run().outcome, tvi::Outcome::Finished);
    output = run.outputPath();
  }
};

using Warnings = std::vector<std::pair<std::string, std::string>>;

// Flattens the warnings into (kind, detail) pairs so a whole list, order included, compares with
// one EXPECT_EQ.
Warnings warnings(const tvi::Report& report) {
  Warnings out;
  for (const auto& w : report.warnings()) out.emplace_back(w.kind, w.detail);
  return out;
}

// Only the first occurrence of from is replaced. If from is missing, the test fails but goes on
// with the text unchanged, so a stale edit shows up as a failure instead of quietly checking the
// clean centre.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ItacaCheck, TheCleanCentreHasNoWarningAndSaysSo) {
  CheckedCentre centre(kCentre, kSolution);
  centre.run();
  EXPECT_EQ(warnings(centre.report), Warnings{});
  // The check's closing note must be the last one; notes() is assumed non-empty here.
  EXPECT_EQ(centre.report.notes().back(), "Comprobación para ITACA: sin avisos.");
}

// One seeded fault: an edit of kCentre, the rows added to SOLUC, and the exact warnings expected.
struct Case {
  const char* name;
  std::string from, to;        // an edit of the document ("" leaves it)
  std::vector<Soluc> more;     // rows added to SOLUC
  // Empty means the case must give no warning at all.
  Warnings expected;
};

TEST(ItacaCheck, EachSeededFaultGivesItsOneWarningAndTheExportIsUnchanged) {
  // Prefixes of the details. l2 is Monday session 2, where both Lopez's ING class (1A) and
  // Garcia's MT2 class (2A) sit, so each case's detail names whichever class its fault hits. guard
  // is Garcia's Tuesday session 1.
  const std::string l2 = "Clase del lunes, sesión 2 (08:55-09:50): ";
  const std::string guard = "Ocupación del martes, sesión 1 (08:00-08:55): docente 11111111A, ocupación GUA: ";
  // The two cases on the time slot pin down how values are compared. Changing hora_desde from
  // 08:00 to 8:00 gives a warning, because the times are compared as text. Changing sesion_orden
  // from 1 to 01 gives none, because 01 and 1 are equal as numbers.
  const Case cases[] = {
      {"grupo desconocido", "<grupo codigo=\"2A\" nombre=\"2n A\"/>", "", {},
       {{kind::GrupoDesconocido,
         l2 + "grupo 2A, contenido MAT2, docente 11111111A, aula A1: el grupo \"2A\" no está en el "
              "documento de ITACA."}}},
      {"contenido desconocido", "<contenido codigo=\"MAT2\"", "<contenido codigo=\"MAT22\"", {},
       {{kind::ContenidoDesconocido,
         l2 + "grupo 2A, contenido MAT2, docente 11111111A, aula A1: el contenido \"MAT2\" no está "
              "en el documento de ITACA."}}},
      {"contenido de otro curso", "codigo=\"MAT2\" curso=\"C2\"", "codigo=\"MAT2\" curso=\"C1\"", {},
       {{kind::ContenidoDeOtroCurso,
         l2 + "grupo 2A, contenido MAT2, docente 11111111A, aula A1: el documento de ITACA da el "
              "contenido \"MAT2\" para el curso C1, no para el curso C2 del grupo."}}},
      {"docente desconocido", "documento=\"22222222B\"", "documento=\"22222222Z\"", {},
       {{kind::DocenteDesconocido,
         l2 + "grupo 1A, contenido ING1, docente 22222222B, aula A2: el docente \"22222222B\" no "
              "está en el documento de ITACA."}}},
      {"aula desconocida", "<aula codigo=\"A2\"", "<aula codigo=\"A3\"", {},
       {{kind::AulaDesconocida,
         l2 + "grupo 1A, contenido ING1, docente 22222222B, aula A2: el aula \"A2\" no está en el "
              "documento de ITACA."}}},
      {"ocupación desconocida", "<ocupacion codigo=\"GUA\"", "<ocupacion codigo=\"GUB\"", {},
       {{kind::OcupacionDesconocida, guard + "la ocupación \"GUA\" no está en el documento de ITACA."}}},
      {"sesión que el día no tiene",
       "<sesion_horario plantilla=\"M\" dia_semana=\"M\" sesion_orden=\"1\"",
       "<sesion_horario plantilla=\"M\" dia_semana=\"X\" sesion_orden=\"1\"", {},
       {{kind::SesionFueraDePlantilla, guard + "la plantilla M no tiene sesión 1 el martes."}}},
      {"horas comparadas como texto",
       "dia_semana=\"M\" sesion_orden=\"1\" hora_desde=\"08:00\"",
       "dia_semana=\"M\" sesion_orden=\"1\" hora_desde=\"8:00\"", {},
       {{kind::SesionFueraDePlantilla,
         guard + "en la plantilla M la sesión 1 del martes es de 8:00 a 08:55."}}},
      {"orden comparado como número", "dia_semana=\"M\" sesion_orden=\"1\"",
       "dia_semana=\"M\" sesion_orden=\"01\"", {}, {}},
      {"docente con dos contenidos a la vez", "", "", {{"MAT", "*479", 1, 2, "1A", "GAR", "A1"}},
       {{kind::DocenteEnDosSitios,
         "El docente 11111111A (Garcia, Ana) está en dos sitios a la vez el lunes, sesión 2 "
         "(08:55-09:50): grupo 2A, contenido MAT2, aula A1; grupo 1A, contenido MAT1, aula A1."}}},
      {"docente en clase y de guardia", "", "", {{"*GU", "*GU", 1, 1, "", "GAR", ""}},
       {{kind::DocenteEnDosSitios,
         "El docente 11111111A (Garcia, Ana) está en dos sitios a la vez el lunes, sesión 1 "
         "(08:00-08:55): grupo 1A, contenido MAT1, aula A1; ocupación GUA."}}},
      {"aula con dos docentes", "", "", {{"MAT", "*479", 1, 1, "1A", "LOP", "A1"}},
       {{kind::AulaConDosDocentes,
         "El aula A1 (Aula 1) tiene dos profesores a la vez el lunes, sesión 1 (08:00-08:55): "
         "docente 11111111A (Garcia, Ana) con el grupo 1A, contenido MAT1; docente 22222222B "
         "(Lopez, Pau) con el grupo 1A, contenido MAT1."}}},
  };

  // A clean export, run once, whose written records each seeded case must match.
  CheckedCentre clean(kCentre, kSolution);
  clean.run();
  // Catches the ASSERT failure that run() can only return from.
  if (HasFatalFailure()) return;
  const auto cleanRecords = tvitest::readOutput(clean.output);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from kSolution plus its own rows, so every case seeds just its one fault.
    std::vector<Soluc> solution = kSolution;
    solution.insert(solution.end(), c.more.begin(), c.more.end());
    // An empty from leaves the document as it is; the clash cases change only SOLUC.
    CheckedCentre centre(c.from.empty() ? kCentre : replaced(kCentre, c.from, c.to), solution);
    centre.run();
    if (HasFatalFailure()) return;
    EXPECT_EQ(warnings(centre.report), c.expected);
    // warningsText() must be empty exactly when there are no warnings.
    EXPECT_EQ(centre.report.warningsText().empty(), c.expected.empty());
    // A warning changes nothing in what is written.
    if (c.more.empty()) {
      const auto records = tvitest::readOutput(centre.output);
      EXPECT_EQ(records.grupo, cleanRecords.grupo);
      EXPECT_EQ(records.ocupacion, cleanRecords.ocupacion);
    }
  }
}

// The check itself, on records given by hand: what it leaves alone.
tvi::SessionRecord classAt(const char* dia, const char* orden, const char* grupo,
                           const char* contenido, const char* docente, const char* aula,
                           const char* curso = "C1") {
  // Every record is in template M at 08:00-08:55, so two records share a slot only through dia and
  // orden; the course defaults to C1.
  tvi::SessionRecord r;
  r.plantilla = "M";
  r.dia = dia;
  r.orden = orden;
  r.desde = "08:00";
  r.hasta = "08:55";
  r.grupo = grupo;
  r.curso = curso;
  r.contenido = contenido;
  r.docente = docente;
  r.aula = aula;
  return r;
}

TEST(ItacaCheck, LeavesAloneWhatIsNoFault) {
  // The document is edited so that group 2A also belongs to C1 and ING1 is also given for C2. That
  // makes the crossed course records below correct, so only the clash rules are left to test.
  const tvi::Document doc = tvi::Document::parse(replaced(
      replaced(kCentre, "<curso_grupo grupo=\"2A\" curso=\"C2\"/>",
               "<curso_grupo grupo=\"2A\" curso=\"C2\"/><curso_grupo grupo=\"2A\" curso=\"C1\"/>"),
      "<contenido codigo=\"ING1\" curso=\"C1\"",
      "<contenido codigo=\"ING1\" curso=\"C2\"/><contenido codigo=\"ING1\" curso=\"C1\""));
  // The document is read as a reference in Valencian for the check.
  const tvi::ItacaReference reference(doc, tvi::Language::Valencian);
  const std::vector<tvi::SessionRecord> records = {
      // One class given to two groups at once: the same teacher, subject
      // and room.
      classAt("L", "1", "1A", "MAT1", "11111111A", "A1"),
      classAt("L", "01", "2A", "MAT1", "11111111A", "A1", "C2"),  // 2A is also of C1
      // A class without teacher shares the room with any other.
      classAt("M", "1", "1A", "ING1", "", "A2"),
      classAt("M", "1", "2A", "ING1", "22222222B", "A2", "C2"),  // ING1 is also of C2
      // Without a day of the week no record shares a slot (the session
      // check tells of them).
      classAt("", "2", "1A", "MAT1", "22222222B", "A1"),
      classAt("", "2", "2A", "MAT2", "22222222B", "A2", "C2"),
  };
  // Each finding carries a kind, a detail text and the indices of the records it concerns.
  auto found = tvi::checkForItaca(records, &reference);
  // Only the two dayless records are reported. The Monday pair, with orden "1" and "01", counts as
  // one class given to two groups, and the teacherless ING1 record shares room A2 without a clash.
  ASSERT_EQ(found.size(), 2u);
  for (const auto& f : found) EXPECT_EQ(std::string(f.kind), kind::SesionFueraDePlantilla) << f.detail;
  EXPECT_EQ(found[0].detail,
            "Clase sin día, sesión 2 (08:00-08:55): grupo 1A, contenido MAT1, docente 22222222B, "
            "aula A1: la sesión no tiene día de la semana.");
  // Indices are positions in records: 5 is the second dayless record.
  EXPECT_EQ(found[1].records, std::vector<std::size_t>{5});

  // Without the document only the clashes are looked for, and named by
  // their codes.
  const std::vector<tvi::SessionRecord> clash = {classAt("X", "1", "9Z", "QQ", "999", "B1"),
                                                 classAt("X", "1", "8Z", "RR", "999", "B2")};
  // With no reference, codes such as 9Z or QQ are never reported as unknown. Only teacher 999
  // being in rooms B1 and B2 at once is found, and that one finding names both records.
  found = tvi::checkForItaca(clash, nullptr);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::string(found[0].kind), kind::DocenteEnDosSitios);
  EXPECT_EQ(found[0].records, (std::vector<std::size_t>{0, 1}));
  // 39 bytes, with á taking two in UTF-8. The teacher is named by the code 999 alone, with no name
  // in parentheses as when the document is given.
  EXPECT_EQ(found[0].detail.substr(0, 39), "El docente 999 está en dos sitios a la");
}

}  // namespace
