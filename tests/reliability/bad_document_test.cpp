// ITACA files that are not what they should be, given to both runs after a
// good import (and, for the export, a solution). Every one is refused with
// a message fit for a person before the run asks anything or shows it is
// busy, and nothing is lost: the file stays as it was, the tables stay byte
// for byte as they were, no output is written, nothing is left behind and
// the outcome flag is untouched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "common/text.h"
#include "import/import_run.h"
#include "reliability/reliability_support.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace reliability {
namespace {

using ::testing::HasSubstr;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("the sample has no " + from);
  return text.replace(at, from.size(), to);
}

// The sample's text in UTF-16 with a byte order mark, its declaration saying so.
std::string utf16(const std::string& utf8, bool bigEndian) {
  const std::string text = replaced(utf8, "encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
  std::string out = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  for (std::size_t i = 0; i < text.size();) {
    const tvi::Utf8Step step = tvi::decodeUtf8(text, i);
    i += step.length;
    char32_t cp = step.codePoint;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + static_cast<unsigned>(cp >> 10));
      unit(0xDC00 + static_cast<unsigned>(cp & 0x3FF));
    } else {
      unit(static_cast<unsigned>(cp));
    }
  }
  return out;
}

// The sample in a one-byte encoding, its declaration naming it.
std::string oneByte(const std::string& utf8, const std::string& name) {
  return tvi::toAnsi(replaced(utf8, "encoding=\"UTF-8\"", "encoding=\"" + name + "\""));
}

struct BadDocument {
  const char* name;
  std::function<std::string()> bytes;
  const char* importSays;  // a piece of the import's message
  const char* exportSays;  // and of the export's
};

const std::vector<BadDocument>& badDocuments() {
  static const std::vector<BadDocument> cases = {
      {"no_bien_formado", [] { return replaced(sampleBytes(), "</aulas>", "</aula>"); },
       "no es un documento XML válido: una etiqueta de cierre no corresponde a la abierta",
       "no es un documento XML válido: una etiqueta de cierre no corresponde a la abierta"},
      {"truncado", [] { return sampleBytes().substr(0, sampleBytes().size() / 2); },
       "no es un documento XML válido", "no es un documento XML válido"},
      {"vacio", [] { return std::string(); }, "centro.xml» está vacío.", "centro.xml» está vacío."},
      {"solo_blancos", [] { return std::string("\xEF\xBB\xBF  \r\n"); }, "centro.xml» está vacío.",
       "centro.xml» está vacío."},
      {"sin_raiz", [] { return std::string("<?xml version=\"1.0\"?>\n<!-- nada -->\n"); },
       "no tiene elemento raíz", "no tiene elemento raíz"},
      {"otra_raiz", [] { return std::string("<?xml version=\"1.0\"?>\n<alumnos><alumno nia=\"1\"/></alumnos>\n"); },
       "El archivo «centro.xml» no es una exportación de ITACA: su elemento raíz es «alumnos» y "
       "debería ser «centro».",
       "El archivo «centro.xml» no es una exportación de ITACA: su elemento raíz es «alumnos» y "
       "debería ser «centro»."},
      {"utf16_declarado_sin_serlo", [] { return replaced(sampleBytes(), "encoding=\"UTF-8\"", "encoding=\"UTF-16\""); },
       "declara la codificación \"UTF-16\", pero su contenido no está en esa codificación",
       "declara la codificación \"UTF-16\""},
      {"codificacion_desconocida", [] { return replaced(sampleBytes(), "encoding=\"UTF-8\"", "encoding=\"KOI8-R\""); },
       "declara la codificación \"KOI8-R\", que no se puede leer", "\"KOI8-R\""},
      {"utf32", [] { return std::string("\xFF\xFE\0\0<\0\0\0", 8); }, "UTF-32", "UTF-32"},
      {"plantilla_sin_turno",
       [] {
         return replaced(replaced(sampleBytes(), "codigo=\"1\" turno=\"M\"", "codigo=\"1\""),
                         "codigo=\"2\" turno=\"T\"", "codigo=\"2\"");
       },
       "tiene a la vez los atributos «codigo» y «turno»", nullptr},
      {"horas_que_no_son_numeros",
       [] {
         return replaced(sampleBytes(), "dia_semana=\"L\" sesion_orden=\"1\" hora_desde=\"08:00\"",
                         "dia_semana=\"L\" sesion_orden=\"uno\" hora_desde=\"08:00\"");
       },
       "':0' no es un valor entero válido (hora «uno de 08:00 a 08:55» de la plantilla horaria «1» "
       "del archivo «centro.xml»)",
       "':0' no es un valor entero válido (hora «uno de 08:00 a 08:55» de la plantilla horaria «1» "
       "del archivo «centro.xml»)"},
      // Declarations that would change what the values mean, or pull a file
      // in: refused before anything is read or fetched.
      {"entidades_declaradas",
       [] {
         const std::string doctype =
             "<!DOCTYPE centro [\n  <!ENTITY x SYSTEM \"file:///etc/passwd\">\n"
             "  <!ENTITY a \"aaaaaaaaaa\">\n  <!ENTITY d \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n";
         return replaced(replaced(sampleBytes(), "<centro ", doctype + "<centro "),
                         "nombre=\"Núria\"", "nombre=\"&x;&d;\"");
       },
       "declara entidades u otras definiciones", "declara entidades u otras definiciones"},
      {"dtd_externa",
       [] {
         return replaced(sampleBytes(), "<centro ",
                         "<!DOCTYPE centro SYSTEM \"http://127.0.0.1:9/centro.dtd\">\n<centro ");
       },
       "remite a una DTD externa", "remite a una DTD externa"},
      {"hora_que_no_es_hora",
       [] {
         return replaced(sampleBytes(), "dia_semana=\"L\" sesion_orden=\"1\" hora_desde=\"08:00\"",
                         "dia_semana=\"L\" sesion_orden=\"1\" hora_desde=\"ocho\"");
       },
       "'oc' no es un valor entero válido (hora «1 de ocho a 08:55»",
       "'oc' no es un valor entero válido (hora «1 de ocho a 08:55»"},
  };
  return cases;
}

void PrintTo(const BadDocument& c, std::ostream* os) { *os << c.name; }

class BadDocuments : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocuments, AreRefusedByBothRunsAndNothingIsLost) {
  const BadDocument& c = GetParam();
  SampleCentre centre(/*solved=*/true);
  const fs::path bad = centre.dir / "itaca" / "centro.xml";
  tvitest::writeFile(bad, c.bytes());
  const Snapshot itacaBefore = snapshot(bad.parent_path());
  const Snapshot tablesBefore = snapshot(centre.tables());

  const RunResult imported = runImport(bad, centre.tables());
  ASSERT_FALSE(imported.finished) << c.name;
  EXPECT_THAT(imported.error, HasSubstr(c.importSays)) << c.name;
  EXPECT_THAT(imported.error, ::testing::EndsWith("No se ha modificado ninguna tabla.")) << c.name;
  expectNamesAndAdvises(imported.error, "centro.xml", c.name);
  EXPECT_EQ(snapshot(centre.tables()), tablesBefore) << c.name << ": the import changed the tables";
  EXPECT_EQ(snapshot(bad.parent_path()), itacaBefore) << c.name;
  EXPECT_THAT(imported.asked, ::testing::IsEmpty()) << c.name;
  EXPECT_THAT(imported.busyCalls, ::testing::IsEmpty()) << c.name;
  EXPECT_EQ(imported.flag, kFlagBefore) << c.name;

  if (!c.exportSays) return;  // the export reads no template attribute but the code
  const RunResult exported = runExport(bad, centre.tables());
  ASSERT_FALSE(exported.finished) << c.name;
  EXPECT_THAT(exported.error, HasSubstr(c.exportSays)) << c.name;
  expectNamesAndAdvises(exported.error, "centro.xml", c.name);
  EXPECT_EQ(snapshot(centre.tables()), tablesBefore) << c.name << ": the export changed the tables";
  EXPECT_EQ(snapshot(bad.parent_path()), itacaBefore) << c.name << ": the export left a file";
  EXPECT_THAT(exported.asked, ::testing::IsEmpty()) << c.name;
  EXPECT_THAT(exported.busyCalls, ::testing::IsEmpty()) << c.name;
  EXPECT_EQ(exported.flag, kFlagBefore) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Xml, BadDocuments, ::testing::ValuesIn(badDocuments()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

// Every encoding the service reads gives the tables the UTF-8 file gives,
// byte for byte.
TEST(GoodEncodings, GiveTheSameTablesAsUtf8) {
  const SampleCentre centre;
  const Snapshot expected = snapshot(centre.tables());
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf16le", utf16(sampleBytes(), false)},
      {"utf16be", utf16(sampleBytes(), true)},
      {"iso-8859-1", oneByte(sampleBytes(), "ISO-8859-1")},
      {"windows-1252", oneByte(sampleBytes(), "windows-1252")},
  };
  for (const auto& c : cases) {
    tvitest::TempDir dir;
    tvitest::writeFile(dir / "centro.xml", c.bytes);
    const RunResult r = runImport(dir / "centro.xml", dir / "QTEMP");
    ASSERT_TRUE(r.finished) << c.name << ": " << r.error;
    EXPECT_EQ(snapshot(dir / "QTEMP"), expected) << c.name;
  }
}

using Row = std::map<std::string, std::string>;

// Every record of a table, each field as UTF-8 text.
std::vector<Row> rowsOf(const fs::path& folder, tvi::TableId id) {
  auto table = tvi::bindTable(folder, id, false);
  table->open();
  std::vector<Row> rows;
  for (table->first(); !table->eof(); table->next()) {
    Row row;
    for (const tvi::FieldDef& f : table->fields()) row[f.name] = tvi::fromAnsi(table->asString(f.name));
    rows.push_back(std::move(row));
  }
  EXPECT_EQ(rows.size(), table->recordCount()) << tvi::tableDef(id).name;
  return rows;
}

// Keeps groups and teachers without classes, so every record the catalogue
// steps wrote is still there to be read.
class KeepingPerson : public SteadyPerson {
 public:
  Answer confirm(const tvi::Question&) override { return Answer::No; }
};

// Elements without the attributes the steps read are taken with those
// values empty, as every missing attribute is: each still gives its
// record, with those fields empty and its code made from what it has; the
// run finishes, and what had to be passed over is in the report.
TEST(MissingAttributes, AreReadAsEmptyAndTheRunFinishes) {
  std::string xml = sampleBytes();
  xml = replaced(xml, "<docente documento=\"20481736K\" ", "<docente ");
  xml = replaced(xml, "<aula codigo=\"A101\" ", "<aula ");
  xml = replaced(xml, "<contenido codigo=\"MAT1E\" curso=\"1001\" ", "<contenido ");
  xml = replaced(xml, "<curso codigo=\"1001\" ", "<curso ");
  xml = replaced(xml, "<grupo codigo=\"1ESOA\" ", "<grupo ");
  xml = replaced(xml, "grupo=\"1ESOB\" ensenanza=\"3\" curso=\"1001\" contenido=", "contenido=");
  xml = replaced(xml, "<ocupacion codigo=\"GUA\" ", "<ocupacion ");
  xml = replaced(xml, "<curso_grupo grupo=\"2ESOA\" ", "<curso_grupo ");
  tvitest::TempDir dir;
  tvitest::writeFile(dir / "centro.xml", xml);

  KeepingPerson person;
  person.file = dir / "centro.xml";
  tvi::RunInput input;
  input.tablesFolder = dir / "QTEMP";
  tvi::Report report;
  tvi::ImportRun run(std::move(input), person, report);
  ASSERT_EQ(run.run().outcome, tvi::Outcome::Finished);
  EXPECT_FALSE(report.items().empty());

  using tvi::TableId;
  const struct {
    TableId table;
    std::size_t records;  // one for each element (a teaching's heading course gives none)
    // The records of the elements that lost attributes, and of those whose
    // code depends on them.
    std::vector<Row> expected;
  } cases[] = {
      {TableId::ASIGNOMT, 30 + 6,
       {{{"COD", ""}, {"CODLARGO", "Matemàti"}, {"NOMBRE", "Matemàtiques"}, {"MATERIA", ""},
         {"CODTAREA", ""}, {"ESTAREA", "F"}, {"ABREV_ITACA", ""}},
        {{"COD", "*"}, {"CODLARGO", "Guàrdia"}, {"NOMBRE", "Guàrdia"}, {"MATERIA", ""},
         {"CODTAREA", ""}, {"ESTAREA", "T"}, {"ABREV_ITACA", ""}}}},
      {TableId::PROFT, 13,
       {{{"ABREV", "MPN"}, {"NOMBRE", "Martínez Peñalver, Núria"}, {"DEPART", ""}, {"DNI", ""},
         {"X_EMPLEADO", ""}, {"F_TOMAPOS", "01/09/2003"}, {"ENSENANZA", "3"}},
        // The next teacher with her initials is numbered.
        {{"ABREV", "MPN1"}, {"NOMBRE", "Martí Pons, Neus"}, {"DEPART", ""}, {"DNI", "29384756R"},
         {"X_EMPLEADO", ""}, {"F_TOMAPOS", "01/09/2019"}, {"ENSENANZA", "3"}}}},
      {TableId::AULAT, 10,
       {{{"ABREV", "Aula"}, {"NOMBRE", "Aula 1.01"}, {"EDIFICIO", ""}, {"MAXALUM", ""},
         {"DEPCENTRO", ""}, {"ABREV_ITACA", ""}}}},
      {TableId::CURSOST, 3,
       {{{"ABREV", "1ES"}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", "1"}, {"CLAVE", ""},
         {"ESTUD", "1ESO"}}}},
      // Its key is empty, and so is the group of the course-of-group that
      // lost its own: that one gives the course.
      {TableId::GRUPOST, 4,
       {{{"ABREV", ""}, {"TURNO", "M"}, {"NIVEL", "ESO"}, {"CURSO", ""}, {"GRUPO", ""}, {"CLAVE", ""},
         {"CLAVECURSO", "1002"}, {"DESCRIP", "1r ESO A"}, {"ENSENANZA", "3"}, {"TUTOR", ""}}}},
  };
  for (const auto& c : cases) {
    const std::vector<Row> rows = rowsOf(dir / "QTEMP", c.table);
    EXPECT_EQ(rows.size(), c.records) << tvi::tableDef(c.table).name;
    for (const Row& row : c.expected)
      EXPECT_THAT(rows, ::testing::Contains(row)) << tvi::tableDef(c.table).name;
  }
  // The timetable tables read back whole too.
  for (TableId id : {TableId::ASIGT, TableId::DIASHORAST}) (void)rowsOf(dir / "QTEMP", id);
}

}  // namespace
}  // namespace reliability
