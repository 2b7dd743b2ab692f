// The command line drives the same runs as the window; these tests check
// what is its own: options, exit statuses, what it prints.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "cli_run.h"
#include "common/path_text.h"
#include "disk/work_folder.h"
#include "support/test_support.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace {

using clitest::cli;
using clitest::Result;
using tvitest::TempDir;

// Two templates, each with Monday hours; a small but complete centre.
const char* kTwoTemplates = R"(<?xml version="1.0" encoding="UTF-8"?>
<centro codigo="46000001" denominacion="IES Prova" curso="2026" version="1">
 <plantillas_horario>
  <plantilla_horario codigo="MATI" turno="M" descripcion_val="Matí" descripcion_cas="Mañana"/>
  <plantilla_horario codigo="VESP" turno="T" descripcion_val="Vesprada" descripcion_cas="Tarde"/>
 </plantillas_horario>
 <sesiones_horario>
  <sesion_horario plantilla="MATI" dia_semana="L" sesion_orden="2" hora_desde="09:00" hora_hasta="09:55"/>
  <sesion_horario plantilla="MATI" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="MATI" dia_semana="M" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="VESP" dia_semana="L" sesion_orden="1" hora_desde="15:00" hora_hasta="15:55"/>
 </sesiones_horario>
 <contenidos>
  <contenido codigo="MAT1" nombre_val="Matemàtiques" nombre_cas="Matemáticas" curso="C1"/>
  <contenido codigo="CAS1" nombre_val="Castellà" nombre_cas="Castellano" curso="C1"/>
 </contenidos>
 <ocupaciones>
  <ocupacion codigo="GUARD" nombre_val="Guàrdia" nombre_cas="Guardia"/>
  <ocupacion codigo="REUN" nombre_val="Reunió" nombre_cas="Reunión"/>
 </ocupaciones>
 <docentes>
  <docente documento="111A" apellido1="Pérez" apellido2="Soler" nombre="Núria" fecha_ingreso="01/09/2010" ensenanza="ESO"/>
  <docente documento="222B" apellido1="Gil" apellido2="Mas" nombre="Joan" fecha_ingreso="01/09/2012" ensenanza="ESO"/>
 </docentes>
 <aulas>
  <aula codigo="A01" nombre="Aula 1"/>
  <aula codigo="A02" nombre="Aula 2"/>
 </aulas>
 <ensenanzas>
  <ensenanza ensenanza="ESO" abreviatura="ESO"/>
  <ensenanza ensenanza="BAT" abreviatura="BAT"/>
 </ensenanzas>
 <cursos>
  <curso codigo="C1" abreviatura="1ESO" padre="" ensenanza="ESO"/>
  <curso codigo="C2" abreviatura="2ESO" padre="" ensenanza="ESO"/>
 </cursos>
 <cursos_grupo>
  <curso_grupo grupo="1ESOA" curso="C1"/>
  <curso_grupo grupo="1ESOB" curso="C1"/>
 </cursos_grupo>
 <grupos>
  <grupo codigo="1ESOA" nombre="1r ESO A" turno="M" ensenanza="ESO" tutor_ppal="111A" tutor_sec=""/>
  <grupo codigo="1ESOB" nombre="1r ESO B" turno="M" ensenanza="ESO" tutor_ppal="" tutor_sec=""/>
 </grupos>
 <horarios_grupo>
  <horario_grupo plantilla="MATI" dia_semana="L" sesion_orden="1" grupo="1ESOA" curso="C1" contenido="MAT1" docente="111A" aula="A01"/>
  <horario_grupo plantilla="MATI" dia_semana="M" sesion_orden="1" grupo="1ESOA" curso="C1" contenido="MAT1" docente="111A" aula="A01"/>
  <horario_grupo plantilla="VESP" dia_semana="L" sesion_orden="1" grupo="1ESOB" curso="C1" contenido="CAS1" docente="222B" aula="A02"/>
 </horarios_grupo>
 <horarios_ocupaciones>
  <horario_ocupacion plantilla="MATI" docente="222B" ocupacion="GUARD"/>
 </horarios_ocupaciones>
</centro>
)";

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { tvitest::writeFile(xml(), kTwoTemplates); }
  std::string xml() const { return (dir / "centro.xml").string(); }
  std::string tables() const { return (dir / "QTEMP").string(); }
  TempDir dir;
};

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", "x.xml"},
      {"import"},
      {"import", "a.xml", "b.xml"},
      {"import", "a.xml", "--bogus"},
      {"templates", "a.xml", "--tables"},
      {"show", "PROFT", "--all-templates"},
      {"import", "a.xml", "--keep-unused=yes"},
  };
  for (const auto& args : cases) {
    auto r = cli(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("Uso:"), std::string::npos) << ::testing::PrintToString(args);
  }
}

// The help is the usage a mistake prints, on standard output this time,
// and it shows every command and option a person can type.
TEST_F(CliTest, HelpAndVersion) {
  const Result mistake = cli({"frobnicate", "x.xml"});
  const std::size_t usageAt = mistake.err.find("Uso:\n");
  ASSERT_NE(usageAt, std::string::npos) << mistake.err;
  const std::string usage = mistake.err.substr(usageAt);
  for (const char* command : {"templates", "import", "export", "preview", "show", "restore"})
    EXPECT_NE(usage.find("\n  transvelmar " + std::string(command) + " "), std::string::npos) << command;
  for (const char* option : {"--tables", "--template", "--language", "--all-templates", "--keep-unused",
                             "--report", "--dry-run", "--list", "--preview", "--output", "--names",
                             "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_NE(usage.find("Estado de salida: 0 correcto, 1 fallo del proceso, 2 error de uso, "
                       "3 no existe el archivo"),
            std::string::npos);

  for (const char* asked : {"--help", "-h", "help"}) {
    const Result help = cli({asked});
    EXPECT_EQ(help.status, 0) << asked;
    EXPECT_EQ(help.out, usage) << asked;
    EXPECT_EQ(help.err, "") << asked;
  }

  const Result v = cli({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(std::regex_match(v.out, std::regex("transvelmar [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << v.out;
  EXPECT_EQ(v.err, "");
}

TEST_F(CliTest, MissingFileExitsWithThreeAndTouchesNothing) {
  auto missing = (dir / "nada.xml").string();
  for (const char* command : {"import", "export"}) {
    auto r = cli({command, missing, "--tables", tables(), "--template", "MATI"});
    EXPECT_EQ(r.status, 3) << command;
    EXPECT_FALSE(r.err.empty()) << command;
  }
  EXPECT_EQ(cli({"templates", missing}).status, 3);
  EXPECT_FALSE(std::filesystem::exists(tables()) &&
               !std::filesystem::is_empty(tables()));
  auto r = cli({"import", missing, "--tables", tables()});
  EXPECT_NE(r.err.find("No existe archivo"), std::string::npos);
}

TEST_F(CliTest, TemplatesListsEachTemplateWithItsSortedMondayHours) {
  auto r = cli({"templates", xml(), "--language", "cas"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Plantilla MATI\n  Turno: M\n  Horario: Mañana\n  Horas (2):\n"
                       "     1 de 08:00 a 08:55\n     2 de 09:00 a 09:55\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Plantilla VESP\n  Turno: T\n  Horario: Tarde\n  Horas (1):\n"
                       "     1 de 15:00 a 15:55\n"),
            std::string::npos)
      << r.out;
  auto val = cli({"templates", xml()});
  EXPECT_NE(val.out.find("Horario: Matí"), std::string::npos) << val.out;
}

TEST_F(CliTest, ImportWithSeveralTemplatesNeedsAValidTemplateBeforeTouchingTables) {
  auto none = cli({"import", xml(), "--tables", tables()});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("MATI"), std::string::npos) << none.err;
  EXPECT_NE(none.err.find("VESP"), std::string::npos) << none.err;

  auto wrong = cli({"import", xml(), "--tables", tables(), "--template", "NOCHE"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_FALSE(tvi::tableExists(tables(), tvi::TableId::ASIGNOMT));
}

TEST_F(CliTest, ImportOfAFileWithOneTemplateRefusesAnotherOneGiven) {
  std::string one = kTwoTemplates;
  const std::string vesp =
      "  <plantilla_horario codigo=\"VESP\" turno=\"T\" descripcion_val=\"Vesprada\" "
      "descripcion_cas=\"Tarde\"/>\n";
  one.erase(one.find(vesp), vesp.size());
  tvitest::writeFile(xml(), one);
  auto r = cli({"import", xml(), "--tables", tables(), "--template", "VESP"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "transvelmar: el archivo tiene una sola plantilla, MATI, distinta de la indicada (VESP).");
  EXPECT_FALSE(std::filesystem::exists(tables()));
  EXPECT_EQ(cli({"import", xml(), "--tables", tables(), "--template", "MATI"}).status, 0);
}

TEST_F(CliTest, ImportPrintsCountsThenProcesoFinalizadoAndShowGivesCsv) {
  auto r = cli({"import", xml(), "--tables", tables(), "--template", "MATI", "--report",
                (dir / "informe.json").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(r.out.size() - std::string("Proceso finalizado\n").size()),
            "Proceso finalizado\n");
  EXPECT_NE(r.out.find("ASIGT"), std::string::npos) << r.out;
  EXPECT_NE(tvitest::readFile(dir / "informe.json").find("\"import\""), std::string::npos);

  // The restricted import keeps only MATI's class of 1ESOA; teacher 222B
  // stays for the occupation, group 1ESOB goes (no class in MATI).
  auto grupos = cli({"show", "GRUPOST", "--tables", tables()});
  ASSERT_EQ(grupos.status, 0) << grupos.err;
  EXPECT_NE(grupos.out.find("1ESA"), std::string::npos);
  EXPECT_EQ(grupos.out.find("1ESOB"), std::string::npos) << grupos.out;

  auto prof = cli({"show", (std::filesystem::path(tables()) / "PROFT.DBF").string()});
  ASSERT_EQ(prof.status, 0) << prof.err;
  EXPECT_EQ(prof.out.substr(0, prof.out.find('\n')),
            "ABREV,NOMBRE,DEPART,DNI,X_EMPLEADO,F_TOMAPOS,ENSENANZA");
  EXPECT_NE(prof.out.find("PSN,\"Pérez Soler, Núria\",,111A,,01/09/2010,ESO"), std::string::npos)
      << prof.out;
}

TEST_F(CliTest, AllTemplatesAndKeepUnusedAnswerTheQuestions) {
  auto r = cli({"import", xml(), "--tables", tables(), "--template", "MATI", "--all-templates"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Every base row stays (two subjects of course C1 times its two groups),
  // and the occupation of every template is added.
  tvi::Table asigt(tables(), "ASIGT", false);
  asigt.open();
  EXPECT_EQ(asigt.recordCount(), 5u);
  asigt.close();

  auto keep = cli({"import", xml(), "--tables", tables(), "--template", "MATI", "--keep-unused"});
  ASSERT_EQ(keep.status, 0) << keep.err;
  auto grupos = cli({"show", "GRUPOST", "--tables", tables()});
  EXPECT_NE(grupos.out.find("1ESOB"), std::string::npos) << grupos.out;
}

TEST_F(CliTest, ShowOfAMissingTableExitsWithThree) {
  EXPECT_EQ(cli({"show", "PROFT", "--tables", tables()}).status, 3);
}

}  // namespace

namespace {

// An empty SOLUC with the fields the export reads; `rows` of (DIA, HORA)
// as class rows of 1ESOA's MAT1 (short codes as the import makes them).
void writeSoluc(const std::string& tables, const std::vector<std::pair<int, int>>& rows = {}) {
  tvi::Table soluc(tables, "SOLUC.DBF", true);
  soluc.addField({"ASIG", tvi::FieldType::Character, 4});
  soluc.addField({"TAREA", tvi::FieldType::Character, 4});
  soluc.addField({"DIA", tvi::FieldType::Integer, 4});
  soluc.addField({"HORA", tvi::FieldType::Integer, 4});
  soluc.addField({"CODGRUPO", tvi::FieldType::Character, 4});
  soluc.addField({"PROF", tvi::FieldType::Character, 4});
  soluc.addField({"AULA", tvi::FieldType::Character, 4});
  soluc.create();
  soluc.open();
  for (const auto& [dia, hora] : rows) {
    soluc.append();
    soluc.setString("ASIG", "MAT1");
    soluc.setString("TAREA", "");
    soluc.setInteger("DIA", dia);
    soluc.setInteger("HORA", hora);
    soluc.setString("CODGRUPO", "1ESA");
    soluc.post();
  }
  soluc.close();
}

TEST_F(CliTest, ExportTakesTheSlotTablesTemplateAndRefusesAnUnknownOne) {
  ASSERT_EQ(cli({"import", xml(), "--tables", tables(), "--template", "MATI"}).status, 0);
  // No solution yet: the export cannot start.
  auto noSoluc = cli({"export", xml(), "--tables", tables()});
  EXPECT_EQ(noSoluc.status, 3);
  EXPECT_NE(noSoluc.err.find("No existe archivo XML o Solución."), std::string::npos);

  writeSoluc(tables());

  EXPECT_EQ(cli({"export", xml(), "--tables", tables(), "--template", "NOCHE"}).status, 2);

  // Without --template the export proposes DIASHORAST's template (MATI).
  auto r = cli({"export", xml(), "--tables", tables()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ResultadoVelmarcentro.xml» (plantilla MATI)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Deberá Abrir"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "ResultadoVelmarcentro.xml"));
}

// The export's preview beside it, and the preview of any ITACA document
// with a timetable: names from the document the data came from, or codes.
TEST_F(CliTest, ThePreviewOfTheExportAndOfAnyDocumentWithATimetable) {
  ASSERT_EQ(cli({"import", xml(), "--tables", tables(), "--template", "MATI"}).status, 0);
  // MATI has no first session on Wednesday: the check says so.
  writeSoluc(tables(), {{1, 1}, {2, 1}, {3, 1}});
  const std::filesystem::path html = dir / "vista.html";
  // A language text that names neither language: Castilian names, and
  // Valencian days as in the slot table.
  auto exported = cli({"export", xml(), "--tables", tables(), "--preview", html.string(),
                       "--language", "otra"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("\nComprobación para ITACA (1 aviso):\nSesiones que la plantilla de "
                              "ITACA no tiene (1):\n  Clase del miércoles, sesión 1 "),
            std::string::npos)
      << exported.out;
  EXPECT_NE(exported.out.find("Vista del horario escrita: «" + html.string() + "»."), std::string::npos)
      << exported.out;
  const std::string drawn = tvitest::readFile(html);
  EXPECT_NE(drawn.find("<h2>Grupo: 1r ESO A"), std::string::npos) << exported.out;
  EXPECT_NE(drawn.find("<b>Matemáticas</b>"), std::string::npos);
  EXPECT_NE(drawn.find(">Dilluns</th>"), std::string::npos);

  // The exported file carries only the timetable: codes, unless --names.
  const std::string result = (dir / "ResultadoVelmarcentro.xml").string();
  auto bare = cli({"preview", result});
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_NE(bare.out.find("Vista del horario escrita: «" + (dir / "ResultadoVelmarcentro.html").string() +
                          "»\n  horario_grupo: 3\n  horario_ocupacion: 0\nSin documento de ITACA"),
            std::string::npos)
      << bare.out;
  const std::string codes = tvitest::readFile(dir / "ResultadoVelmarcentro.html");
  EXPECT_NE(codes.find("<h2>Grupo: 1ESOA"), std::string::npos);
  auto named = cli({"preview", result, "--names", xml(), "--output", html.string()});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("Sesiones que la plantilla de ITACA no tiene (1):"), std::string::npos)
      << named.out;
  EXPECT_NE(tvitest::readFile(html).find("<h2>Grupo: 1r ESO A"), std::string::npos);

  // ITACA's own export has its names; its occupation has no day.
  auto own = cli({"preview", xml(), "--output", html.string(), "--language", "cas"});
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_NE(own.out.find("Sesiones que la plantilla de ITACA no tiene ("), std::string::npos) << own.out;
  // Subjects and occupations named as the import names them, days as the
  // slot table has them: a text that names neither language takes
  // Castilian names and Valencian days.
  struct LanguageCase {
    const char* typed;
    const char* subject;
    const char* monday;
  };
  for (const LanguageCase& c : {LanguageCase{"cas", "<b>Matemáticas</b>", ">Lunes</th>"},
                                LanguageCase{"Castellà", "<b>Matemáticas</b>", ">Lunes</th>"},
                                LanguageCase{"valenciano", "<b>Matemàtiques</b>", ">Dilluns</th>"},
                                LanguageCase{"otra", "<b>Matemáticas</b>", ">Dilluns</th>"}}) {
    ASSERT_EQ(cli({"preview", xml(), "--output", html.string(), "--language", c.typed}).status, 0);
    const std::string drawn = tvitest::readFile(html);
    EXPECT_NE(drawn.find(c.subject), std::string::npos) << c.typed;
    EXPECT_NE(drawn.find(c.monday), std::string::npos) << c.typed;
  }

  EXPECT_EQ(cli({"preview", (dir / "nada.xml").string()}).status, 3);
  EXPECT_EQ(cli({"preview", result, "--names", (dir / "nada.xml").string()}).status, 3);
  tvitest::writeFile(dir / "sin.xml", "<centro codigo=\"1\"><grupos/></centro>");
  auto none = cli({"preview", (dir / "sin.xml").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no tiene horarios que mostrar"), std::string::npos) << none.err;
  // Either document must be an ITACA export, said as the runs say it.
  tvitest::writeFile(dir / "ajeno.xml", "<alumnos><horarios_grupo/></alumnos>");
  for (const auto& args : {std::vector<std::string>{"preview", (dir / "ajeno.xml").string()},
                           std::vector<std::string>{"preview", result, "--names", (dir / "ajeno.xml").string()}}) {
    auto foreign = cli(args);
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("«ajeno.xml» no es una exportación de ITACA: su elemento raíz es «alumnos»"),
              std::string::npos)
        << foreign.err;
  }
  auto unwritable = cli({"preview", result, "--output", (dir / "no" / "hay.html").string()});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("hay.html"), std::string::npos) << unwritable.err;
}

}  // namespace

namespace {

// Every file under a folder with its size and a digest of its bytes;
// folders end in "/".
std::map<std::string, std::string> filesUnder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(e.path(), folder).generic_string();
    if (e.is_directory()) {
      files[name + "/"] = "";
      continue;
    }
    const std::string bytes = tvitest::readFile(e.path());
    std::uint64_t digest = 14695981039346656037ULL;
    for (unsigned char c : bytes) digest = (digest ^ c) * 1099511628211ULL;
    files[name] = std::to_string(bytes.size()) + " bytes, " + std::to_string(digest);
  }
  return files;
}

// Points the system's temporary folder at `folder` while it lives.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path& folder) : folder_(folder.string()) {}

 private:
  std::string folder_;  // first: the variables below are set from it
#ifdef _WIN32
  tvitest::EnvironmentVariable tmp_{"TMP", folder_.c_str()}, temp_{"TEMP", folder_.c_str()};
#else
  tvitest::EnvironmentVariable tmpdir_{"TMPDIR", folder_.c_str()};
#endif
};

// The counts and what a run passed over: its indented lines and the
// headings of the kinds, without the notes on what it wrote and kept.
std::string countsAndItems(const std::string& out) {
  std::istringstream lines(out);
  std::string kept, line;
  while (std::getline(lines, line)) {
    if (line.rfind("  ", 0) == 0 || (line.size() > 2 && line.substr(line.size() - 2) == "):"))
      kept += line + "\n";
  }
  return kept;
}

TEST_F(CliTest, ExportRebuildsASlotTableItCannotReadAndAsksForATemplateOnlyWhenSeveral) {
  const std::filesystem::path slots = std::filesystem::path(tables()) / "DIASHORAST.DBF";
  const std::filesystem::path output = dir / "ResultadoVelmarcentro.xml";
  const struct {
    const char* name;
    std::function<void()> spoil;
  } cases[] = {
      {"missing", [&] { std::filesystem::remove(slots); }},
      {"damaged", [&] { tvitest::writeFile(slots, "no es una tabla dBase"); }},
      {"without PLANTILLA",
       [&] {
         std::filesystem::remove(slots);
         tvi::Table t(tables(), "DIASHORAST.DBF", true);
         t.addField({"HORA", tvi::FieldType::Character, 5});
         t.create();
       }},
  };
  ASSERT_EQ(cli({"import", xml(), "--tables", tables(), "--template", "MATI"}).status, 0);
  writeSoluc(tables());
  for (const auto& c : cases) {
    c.spoil();
    std::filesystem::remove(output);
    auto several = cli({"export", xml(), "--tables", tables()});
    EXPECT_EQ(several.status, 2) << c.name << ": " << several.err;
    EXPECT_NE(several.err.find("MATI"), std::string::npos) << c.name << ": " << several.err;
    EXPECT_NE(several.err.find("VESP"), std::string::npos) << c.name << ": " << several.err;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;

    c.spoil();
    auto chosen = cli({"export", xml(), "--tables", tables(), "--template", "VESP"});
    ASSERT_EQ(chosen.status, 0) << c.name << ": " << chosen.err;
    EXPECT_TRUE(std::filesystem::exists(output)) << c.name;
    tvi::Table rebuilt(tables(), "DIASHORAST.DBF", false);
    rebuilt.open();
    EXPECT_EQ(rebuilt.recordCount(), 7u) << c.name;  // VESP's one hour, every day
    EXPECT_EQ(rebuilt.asString("PLANTILLA"), "VESP") << c.name;
    rebuilt.close();
  }

  // A file with a single template needs no --template.
  std::string single = kTwoTemplates;
  const std::size_t vesp = single.find("  <plantilla_horario codigo=\"VESP\"");
  single.erase(vesp, single.find("</plantillas_horario>") - vesp);
  tvitest::writeFile(xml(), single);
  cases[0].spoil();
  auto only = cli({"export", xml(), "--tables", tables()});
  ASSERT_EQ(only.status, 0) << only.err;
  EXPECT_NE(only.out.find("(plantilla MATI)"), std::string::npos) << only.out;
}

// Status 3 is for the input a run starts from (the XML file, SOLUC); any
// other table missing is a failed run that writes nothing.
TEST_F(CliTest, AMissingTableOtherThanSolucFailsTheExportWithOneBeforeAnythingIsWritten) {
  ASSERT_EQ(cli({"import", xml(), "--tables", tables(), "--template", "MATI"}).status, 0);
  writeSoluc(tables(), {{1, 1}});
  const auto before = filesUnder(tables());
  for (const char* table : {"GRUPOST", "CURSOST", "PROFT", "AULAT", "ASIGNOMT", "ASIGT"}) {
    const auto file = std::filesystem::path(tables()) / (std::string(table) + ".DBF");
    const std::string bytes = tvitest::readFile(file);
    std::filesystem::remove(file);
    auto r = cli({"export", xml(), "--tables", tables(), "--template", "VESP"});
    EXPECT_EQ(r.status, 1) << table << ": " << r.err;
    EXPECT_NE(r.err.find("No existe la tabla " + std::string(table)), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "ResultadoVelmarcentro.xml")) << table;
    tvitest::writeFile(file, bytes);
    EXPECT_EQ(filesUnder(tables()), before) << table << ": DIASHORAST was rebuilt";
  }
  std::filesystem::remove(std::filesystem::path(tables()) / "SOLUC.DBF");
  EXPECT_EQ(cli({"export", xml(), "--tables", tables(), "--template", "MATI"}).status, 3);
}

TEST_F(CliTest, ARunPrintsWhatItPassedOverByKindAtMostTwentyOfEach) {
  auto imported = cli({"import", xml(), "--tables", tables(), "--template", "MATI"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out.find("elementos omitidos"), std::string::npos) << imported.out;
  // Group 1ESOB has no class in MATI and is removed: said under its kind.
  EXPECT_NE(imported.out.find("Grupos quitados por no tener clases (1):\n  "), std::string::npos)
      << imported.out;
  EXPECT_NE(imported.out.find("1ESOB"), std::string::npos) << imported.out;

  // 25 SOLUC rows on day 0: 20 shown, the rest counted; the report has all.
  writeSoluc(tables(), std::vector<std::pair<int, int>>(25, {0, 1}));
  const std::string report = (dir / "export.json").string();
  auto exported = cli({"export", xml(), "--tables", tables(), "--report", report});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string heading = "Filas de SOLUC con el día 0 (25):\n";
  const std::size_t at = exported.out.find(heading);
  ASSERT_NE(at, std::string::npos) << exported.out;
  std::istringstream items(exported.out.substr(at + heading.size()));
  std::string line;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(std::getline(items, line));
    EXPECT_EQ(line.rfind("  Fila ", 0), 0u) << line;
  }
  ASSERT_TRUE(std::getline(items, line));
  EXPECT_EQ(line, "  … y 5 más (véase --report)");
  ASSERT_TRUE(std::getline(items, line));
  EXPECT_EQ(line, "Proceso finalizado");
  const std::string json = tvitest::readFile(report);
  std::size_t rows = 0;
  for (auto p = json.find("soluc_dia_cero"); p != std::string::npos; p = json.find("soluc_dia_cero", p + 1))
    ++rows;
  EXPECT_EQ(rows, 25u);
}

// A rehearsal does all an import does, somewhere else: the same counts and
// items, and the tables folder byte for byte as it was, even while another
// program holds its tables. No scratch folder is left behind, and one that
// a rehearsal stopped at once left goes with the next.
TEST_F(CliTest, DryRunTellsWhatTheImportWouldDoAndChangesNothing) {
  const std::filesystem::path tmp = dir / "tmp";
  std::filesystem::create_directories(tmp / "transvelmar-ensayo-7");
  tvitest::writeFile(tmp / "transvelmar-ensayo-7" / "ASIGT.DBF", "a medias");
  TemporaryFolder scratchIn(tmp);

  // Into a folder that does not exist: not even created.
  std::optional<tvi::WorkFolder> running(std::in_place, tmp, "transvelmar-ensayo-");
  auto fresh = cli({"import", xml(), "--tables", tables(), "--template", "MATI", "--dry-run"});
  EXPECT_EQ(tvitest::entryNames(tmp),
            std::vector<std::string>{tvi::displayPath(running->path().filename())});
  running.reset();
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_FALSE(std::filesystem::exists(tables()));
  EXPECT_EQ(fresh.out.rfind("Ensayo: no se ha modificado ninguna tabla de «", 0), 0u) << fresh.out;
  EXPECT_NE(countsAndItems(fresh.out).find("  ASIGT: "), std::string::npos) << fresh.out;
  EXPECT_EQ(fresh.out.substr(fresh.out.rfind('\n', fresh.out.size() - 2) + 1),
            "Ensayo terminado: la importación terminaría así; no se ha modificado ninguna tabla.\n");

  // Over tables another program holds (and that differ from what the
  // rehearsal builds: every group and template kept).
  ASSERT_EQ(cli({"import", xml(), "--tables", tables(), "--template", "VESP", "--all-templates",
                 "--keep-unused"}).status, 0);
  const auto before = filesUnder(tables());
  {
    tvi::Table held(tables(), "PROFT.DBF", true);
    held.open();
    auto rehearsed = cli({"import", xml(), "--tables", tables(), "--template", "MATI", "--dry-run"});
    ASSERT_EQ(rehearsed.status, 0) << rehearsed.err;
    EXPECT_EQ(countsAndItems(rehearsed.out), countsAndItems(fresh.out));
    EXPECT_EQ(filesUnder(tables()), before);
    auto real = cli({"import", xml(), "--tables", tables(), "--template", "MATI"});
    EXPECT_EQ(real.status, 1) << real.out;  // the real one needs the tables free
  }
  auto real = cli({"import", xml(), "--tables", tables(), "--template", "MATI"});
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(countsAndItems(real.out), countsAndItems(fresh.out));
  EXPECT_NE(filesUnder(tables()), before);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));

  // A rehearsal refuses what the import refuses, with the same status.
  EXPECT_EQ(cli({"import", xml(), "--tables", tables(), "--dry-run"}).status, 2);

  // Without a temporary folder to work in, it says so and changes nothing.
  const auto after = filesUnder(tables());
  TemporaryFolder nowhere(dir / "no_existe");
  auto stuck = cli({"import", xml(), "--tables", tables(), "--template", "VESP", "--dry-run"});
  EXPECT_EQ(stuck.status, 1);
  EXPECT_NE(stuck.err.find("No se puede crear una carpeta de trabajo para el ensayo"),
            std::string::npos) << stuck.err;
  EXPECT_NE(stuck.err.find("No se ha modificado ninguna tabla."), std::string::npos) << stuck.err;
  EXPECT_EQ(filesUnder(tables()), after);
}

}  // namespace
