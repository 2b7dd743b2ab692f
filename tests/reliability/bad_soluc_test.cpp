// SOLUC as Velmaran, a damaged disk or another program may leave it, given
// to the export after a good import, a solution and a first export. A bad
// SOLUC is refused with a message fit for a person (naming SOLUC, the row of
// a value that does not read, and asking for the timetable to be solved
// again), or its bad rows are passed over and reported; either way nothing
// is lost: SOLUC and the other tables stay byte for byte as they were (a
// refused SOLUC is found before DIASHORAST is rebuilt), and the earlier
// output stays whole with nothing left beside it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/error.h"
#include "export/export_run.h"
#include "reliability/reliability_support.h"
#include "support/test_support.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace reliability {
namespace {

using ::testing::HasSubstr;

// SOLUC's rows as text, by field name, in the order ASIG TAREA DIA HORA
// CODGRUPO PROF AULA.
using SolucRows = std::vector<std::vector<std::string>>;
const std::vector<std::string> kSolucFields = {"ASIG", "TAREA", "DIA", "HORA", "CODGRUPO", "PROF", "AULA"};

SolucRows solucRows(const fs::path& folder) {
  auto table = tvi::bindTable(folder, tvi::TableId::SOLUC, false);
  table->open();
  SolucRows rows;
  for (table->first(); !table->eof(); table->next()) {
    std::vector<std::string> row;
    for (const std::string& f : kSolucFields) row.push_back(table->asString(f));
    rows.push_back(row);
  }
  return rows;
}

// Writes SOLUC anew with these field definitions (by name; a field of
// kSolucFields left out is missing from the file) and rows, each value set
// as text.
void writeSoluc(const fs::path& folder, const std::vector<tvi::FieldDef>& fields, const SolucRows& rows) {
  fs::remove(tvi::tableFile(folder, tvi::TableId::SOLUC));
  tvi::Table table(folder, "SOLUC", true);
  for (const tvi::FieldDef& f : fields) table.addField(f);
  table.create();
  table.open();
  for (const auto& row : rows) {
    table.append();
    for (std::size_t i = 0; i < kSolucFields.size(); ++i)
      if (table.hasField(kSolucFields[i])) table.setString(kSolucFields[i], row[i]);
    table.post();
  }
  table.close();
}

std::vector<tvi::FieldDef> solucFields(const std::string& changed = {}, tvi::FieldDef as = {}) {
  std::vector<tvi::FieldDef> fields = {
      {"ASIG", tvi::FieldType::Character, 4},     {"TAREA", tvi::FieldType::Character, 4},
      {"DIA", tvi::FieldType::Numeric, 2, 0},     {"HORA", tvi::FieldType::Numeric, 4, 0},
      {"CODGRUPO", tvi::FieldType::Character, 4}, {"PROF", tvi::FieldType::Character, 4},
      {"AULA", tvi::FieldType::Character, 4}};
  std::vector<tvi::FieldDef> out;
  for (tvi::FieldDef f : fields) {
    if (f.name == changed) {
      if (as.name.empty()) continue;  // left out
      f = as;
    }
    out.push_back(f);
  }
  return out;
}

// The solution with one value of its first class row changed.
SolucRows withFirstClassValue(SolucRows rows, std::size_t field, const std::string& value) {
  for (auto& row : rows) {
    if (row[0] != row[1]) {
      row[field] = value;
      break;
    }
  }
  return rows;
}

void patch16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
unsigned read16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

struct BadSoluc {
  const char* name;
  // Turns the good solution (file and rows) into the bad one.
  std::function<void(const fs::path& soluc, const SolucRows& rows)> make;
  const char* says;              // a piece of the message
  const char* rowField = nullptr;  // for a value: the field named with its row
};

void PrintTo(const BadSoluc& c, std::ostream* os) { *os << c.name; }

const std::vector<BadSoluc>& badSolucs() {
  using Bytes = std::function<void(std::string&)>;
  const auto bytes = [](Bytes change) {
    return [change](const fs::path& soluc, const SolucRows&) {
      std::string b = tvitest::readFile(soluc);
      change(b);
      tvitest::writeFile(soluc, b);
    };
  };
  const auto rows = [](std::vector<tvi::FieldDef> fields, std::function<SolucRows(SolucRows)> change) {
    return [fields, change](const fs::path& soluc, const SolucRows& good) {
      writeSoluc(soluc.parent_path(), fields, change(good));
    };
  };
  const auto same = [](SolucRows r) { return r; };
  static const std::vector<BadSoluc> cases = {
      {"vacia", bytes([](std::string& b) { b.clear(); }), "está dañada: el archivo está vacío"},
      {"menos_que_una_cabecera", bytes([](std::string& b) { b.resize(20); }), "menos que una cabecera"},
      {"truncada", bytes([](std::string& b) { b.resize(b.size() - 30); }), "está truncado"},
      {"cortada_en_la_cabecera", bytes([](std::string& b) { b.resize(read16(b, 8) - 10); }),
       "la cabecera declara"},
      {"cabecera_demasiado_larga", bytes([](std::string& b) { patch16(b, 8, 0xFFFF); }),
       "la cabecera declara"},
      {"registros_mas_cortos_que_sus_campos", bytes([](std::string& b) { patch16(b, 10, 3); }),
       "los campos ocupan"},
      {"registros_mas_largos", bytes([](std::string& b) { patch16(b, 10, read16(b, 10) + 7); }),
       "está truncado"},
      {"version_desconocida", bytes([](std::string& b) { b[0] = '\x07'; }), "no corresponde a ninguna versión"},
      {"sin_campo_hora", rows(solucFields("HORA"), same), "no tiene el campo HORA"},
      {"sin_campo_codgrupo", rows(solucFields("CODGRUPO"), same), "no tiene el campo CODGRUPO"},
      {"dia_como_texto", rows(solucFields("DIA", {"DIA", tvi::FieldType::Character, 3}),
                              [](SolucRows r) { return withFirstClassValue(r, 2, "L"); }),
       "'L' no es un valor entero válido", "DIA"},
      {"dia_con_decimales", rows(solucFields("DIA", {"DIA", tvi::FieldType::Numeric, 4, 1}),
                                 [](SolucRows r) { return withFirstClassValue(r, 2, "1.5"); }),
       "'1.5' no es un valor entero válido", "DIA"},
      {"hora_como_texto", rows(solucFields("HORA", {"HORA", tvi::FieldType::Character, 5}),
                               [](SolucRows r) { return withFirstClassValue(r, 3, "3a"); }),
       "'3a' no es un valor en coma flotante válido", "HORA"},
  };
  return cases;
}

struct Solved {
  SampleCentre centre{/*solved=*/true};
  SolucRows good;
  Snapshot itacaBefore;  // the input and a first export's output

  Solved() {
    const RunResult first = runExport(centre.xml(), centre.tables());
    if (!first.finished) throw std::runtime_error("the sample does not export: " + first.error);
    good = solucRows(centre.tables());
    itacaBefore = snapshot(centre.xml().parent_path());
    // A slot no rebuild writes, so that a rebuilt DIASHORAST shows.
    auto slots = tvi::bindTable(centre.tables(), tvi::TableId::DIASHORAST, true);
    slots->open();
    slots->append();
    slots->setString("DIHO", "99");
    slots->post();
    slots->close();
  }
  fs::path soluc() const { return tvi::tableFile(centre.tables(), tvi::TableId::SOLUC); }

  // Every table by its bytes.
  Snapshot state() const { return snapshot(centre.tables()); }
};

// The record number of the first class row (ASIG differs from TAREA).
int firstClassRow(const SolucRows& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i][0] != rows[i][1]) return static_cast<int>(i + 1);
  throw std::logic_error("the solution has no class row");
}

class BadSolucs : public ::testing::TestWithParam<BadSoluc> {};

TEST_P(BadSolucs, AreRefusedAndNothingIsLost) {
  const BadSoluc& c = GetParam();
  Solved solved;
  c.make(solved.soluc(), solved.good);
  const auto before = solved.state();

  const RunResult r = runExport(solved.centre.xml(), solved.centre.tables());
  ASSERT_FALSE(r.finished) << c.name;
  EXPECT_THAT(r.error, HasSubstr(c.says)) << c.name;
  expectNamesAndAdvises(r.error, "SOLUC", c.name);
  EXPECT_THAT(r.error, HasSubstr("Vuelva a resolver el horario en Velmaran")) << c.name;
  if (c.rowField) {
    EXPECT_THAT(r.error, HasSubstr(std::string(c.says) + " (campo " + c.rowField + " de la fila " +
                                   std::to_string(firstClassRow(solved.good)) + " de SOLUC)."))
        << c.name;
  }
  EXPECT_EQ(solved.state(), before) << c.name << ": SOLUC or a table changed";
  EXPECT_EQ(snapshot(solved.centre.xml().parent_path()), solved.itacaBefore)
      << c.name << ": the earlier output changed or a file was left";
}

INSTANTIATE_TEST_SUITE_P(Soluc, BadSolucs, ::testing::ValuesIn(badSolucs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MissingSoluc, EndsTheRunWithItsMessageBeforeAnyTableIsTouched) {
  Solved solved;
  fs::remove(solved.soluc());
  const Snapshot tables = snapshot(solved.centre.tables());
  const RunResult r = runExport(solved.centre.xml(), solved.centre.tables());
  EXPECT_TRUE(r.missingInput);
  EXPECT_THAT(r.messages, ::testing::Contains(tvi::Message::Id::FileOrSolutionMissing));
  EXPECT_EQ(snapshot(solved.centre.tables()), tables);
  EXPECT_EQ(snapshot(solved.centre.xml().parent_path()), solved.itacaBefore);
}

// Values Velmaran may write in other shapes, which still say a day and a
// slot: numbers with decimals that are whole, or an hour no slot has (its
// row is passed over and reported, as every row naming no slot is).
TEST(OddSolucValues, AreReadOrPassedOverAndTheRestIsExported) {
  const struct {
    const char* name;
    std::vector<tvi::FieldDef> fields;
    std::function<SolucRows(SolucRows)> change;
    int skipped;  // rows passed over, beyond those of the good solution
  } cases[] = {
      {"dia_y_hora_con_ceros_decimales",
       {{"ASIG", tvi::FieldType::Character, 4}, {"TAREA", tvi::FieldType::Character, 4},
        {"DIA", tvi::FieldType::Numeric, 5, 2}, {"HORA", tvi::FieldType::Numeric, 6, 2},
        {"CODGRUPO", tvi::FieldType::Character, 4}, {"PROF", tvi::FieldType::Character, 4},
        {"AULA", tvi::FieldType::Character, 4}},
       [](SolucRows r) { return r; }, 0},
      {"hora_fuera_de_las_horas", solucFields("HORA", {"HORA", tvi::FieldType::Numeric, 6, 2}),
       [](SolucRows r) { return withFirstClassValue(r, 3, "2.25"); }, 1},
      {"hora_como_texto_numerico", solucFields("HORA", {"HORA", tvi::FieldType::Character, 5}),
       [](SolucRows r) { return r; }, 0},
  };
  for (const auto& c : cases) {
    Solved solved;
    const RunResult reference = runExport(solved.centre.xml(), solved.centre.tables());
    ASSERT_TRUE(reference.finished);
    const std::string expected = tvitest::readFile(solved.centre.output());

    writeSoluc(solved.centre.tables(), c.fields, c.change(solved.good));
    const Snapshot soluc = snapshot(solved.centre.tables());
    SteadyPerson person;
    person.file = solved.centre.xml();
    tvi::RunInput input;
    input.tablesFolder = solved.centre.tables();
    tvi::Report report;
    tvi::ExportRun run(std::move(input), person, report);
    ASSERT_EQ(run.run().outcome, tvi::Outcome::Finished) << c.name;
    EXPECT_EQ(static_cast<int>(run.summary().filasSaltadas), c.skipped) << c.name;
    if (c.skipped == 0) {
      // Same records as from the good solution (the export time aside).
      const auto strip = [](std::string xml) {
        const auto at = xml.find("fecha_exportacion=\"");
        return xml.erase(at, xml.find('"', at + 19) - at);
      };
      EXPECT_EQ(strip(tvitest::readFile(solved.centre.output())), strip(expected)) << c.name;
    }
    Snapshot after = snapshot(solved.centre.tables());
    after.erase("DIASHORAST.DBF");
    Snapshot before = soluc;
    before.erase("DIASHORAST.DBF");
    EXPECT_EQ(after, before) << c.name;
  }
}

// Another program holds SOLUC open exclusively (Velmaran still solving).
TEST(LockedSoluc, IsRefusedNamingItAndNothingIsLost) {
  Solved solved;
  RunResult r;
  Snapshot before;
  {
    const tvitest::TableHolder velmaran(solved.centre.tables(), "SOLUC", true);
    before = solved.state();
    r = runExport(solved.centre.xml(), solved.centre.tables());
  }

  ASSERT_FALSE(r.finished);
  EXPECT_THAT(r.error, HasSubstr("está en uso por otro programa"));
  expectNamesAndAdvises(r.error, "SOLUC", "locked");
  EXPECT_EQ(solved.state(), before);
  EXPECT_EQ(snapshot(solved.centre.xml().parent_path()), solved.itacaBefore);
}

}  // namespace
}  // namespace reliability
