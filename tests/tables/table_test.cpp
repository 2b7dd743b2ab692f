// The table engine on tables it creates itself: values, navigation,
// editing, locate and pack.

#include <gtest/gtest.h>

#include <optional>

#include "support/test_support.h"
#include "tables/catalogue.h"
#include "tables/table.h"
#include "tables/table_helpers.h"

namespace {

using tvi::FieldDef;
using tvi::FieldType;
using tvi::Table;
using tvitest::errorOf;

// One field of each type the tests write. DECI is the only field with decimals, so only it shows
// that a numeric field keeps a fraction. The widths set the limits the tests depend on: TEXTO cuts
// text at 6 characters, and NUM refuses 123456, which is six digits in a width of 5.
const std::vector<FieldDef> kAllTypes = {
    {"TEXTO", FieldType::Character, 6, 0}, {"LOGICO", FieldType::Logical, 1, 0},
    {"ENTERO", FieldType::Integer, 4, 0},  {"REAL", FieldType::Float, 0, 0},
    {"NUM", FieldType::Numeric, 5, 0},     {"DECI", FieldType::Numeric, 8, 2},
    {"FECHA", FieldType::Date, 8, 0},
};

// Each test gets its own directory, so every test can create a table named "T" without meeting
// another test's file.
class TableTest : public ::testing::Test {
 protected:
  // The folder where OPEN_TABLE, createTable and recreateTable put every table of the test.
  tvitest::TempDir dir;
};

// A new table T of every type, open (a Table is neither copied nor moved).
#define OPEN_TABLE(var)                             \
  tvitest::createTable(dir.path(), "T", kAllTypes); \
  Table var(dir.path(), "T", true);                 \
  var.open()

// One record of the round-trip test: the field, the setter call that fills it, and what each
// reader must give once the file has been closed and reopened.
struct WriteCase {
  const char* field;
  std::function<void(Table&)> write;
  const char* text;  // asString after closing and reopening
  std::optional<std::int32_t> integer;  // none: asInteger refuses the text
  std::optional<double> real;           // none: asFloat refuses it
  // What asBool must give. In these cases a non-zero number reads true and zero reads false. Text
  // reads true only when it is "T", so "42" in TEXTO and the date in FECHA both read false.
  bool logical;
};

// A name for nullopt, so that the rows of the case table read as "this reader refuses the value".
constexpr std::nullopt_t kRefused = std::nullopt;

TEST_F(TableTest, EveryTypeSurvivesAReopenAndReadsInEveryForm) {
  // Some rows check a conversion on the way in, not just a copy. " 12 " written as text into
  // ENTERO comes back as "12". The float 3.0 into ENTERO reads back "3". The date text in FECHA
  // also reads as the integer 20240131.
  const std::vector<WriteCase> cases = {
      {"TEXTO", [](Table& t) { t.setString("TEXTO", "  ab"); }, "  ab", kRefused, kRefused, false},
      {"TEXTO", [](Table& t) { t.setString("TEXTO", "42"); }, "42", 42, 42, false},
      {"TEXTO", [](Table& t) { t.setInteger("TEXTO", -17); }, "-17", -17, -17, false},
      {"TEXTO", [](Table& t) { t.setFloat("TEXTO", 2.5); }, "2.5", kRefused, 2.5, false},
      {"TEXTO", [](Table& t) { t.setBool("TEXTO", true); }, "T", kRefused, kRefused, true},
      {"LOGICO", [](Table& t) { t.setBool("LOGICO", true); }, "T", kRefused, kRefused, true},
      {"LOGICO", [](Table& t) { t.setBool("LOGICO", false); }, "F", kRefused, kRefused, false},
      {"LOGICO", [](Table& t) { t.setString("LOGICO", "T"); }, "T", kRefused, kRefused, true},
      {"ENTERO", [](Table& t) { t.setInteger("ENTERO", 2147483647); }, "2147483647", 2147483647,
       2147483647.0, true},
      {"ENTERO", [](Table& t) { t.setInteger("ENTERO", -2147483647); }, "-2147483647",
       -2147483647, -2147483647.0, true},
      {"ENTERO", [](Table& t) { t.setInteger("ENTERO", 0); }, "0", 0, 0, false},
      {"ENTERO", [](Table& t) { t.setString("ENTERO", " 12 "); }, "12", 12, 12, true},
      {"ENTERO", [](Table& t) { t.setFloat("ENTERO", 3.0); }, "3", 3, 3, true},
      {"REAL", [](Table& t) { t.setFloat("REAL", 2.5); }, "2.5", kRefused, 2.5, true},
      {"REAL", [](Table& t) { t.setFloat("REAL", -0.125); }, "-0.125", kRefused, -0.125, true},
      {"REAL", [](Table& t) { t.setInteger("REAL", 3); }, "3", 3, 3, true},
      {"REAL", [](Table& t) { t.setFloat("REAL", 0); }, "0", 0, 0, false},
      {"REAL", [](Table& t) { t.setString("REAL", "10.75"); }, "10.75", kRefused, 10.75, true},
      {"NUM", [](Table& t) { t.setInteger("NUM", 3); }, "3", 3, 3, true},
      {"NUM", [](Table& t) { t.setInteger("NUM", -999); }, "-999", -999, -999, true},
      {"DECI", [](Table& t) { t.setFloat("DECI", 2.5); }, "2.5", kRefused, 2.5, true},
      {"DECI", [](Table& t) { t.setFloat("DECI", 4); }, "4", 4, 4, true},
      {"FECHA", [](Table& t) { t.setString("FECHA", "20240131"); }, "20240131", 20240131,
       20240131, false},
  };
  {
    // The writing table lives in its own block, so it is closed and destroyed before a second
    // Table opens the same file. That way every read below comes from disk.
    OPEN_TABLE(t);
    for (const auto& c : cases) {
      // Each case gets a new record; post commits it before the next append.
      t.append();
      c.write(t);
      t.post();
    }
    t.close();
  }
  // The table is reopened so that conversions are checked on the stored bytes, not on values held
  // from the writes.
  Table t(dir.path(), "T", true);
  t.open();
  // One record per case, in the order written, so the read loop can pair each record with its case
  // by walking forward.
  ASSERT_EQ(t.recordCount(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.text);
    // This stops the loop at once if the file holds fewer records than there are cases, instead of
    // reading past the end.
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(t.asString(c.field), c.text);
    if (c.integer) {
      EXPECT_EQ(t.asInteger(c.field), *c.integer);
    } else {
      // A reader that cannot turn the stored text into its type throws tvi::Error rather than
      // returning a default.
      EXPECT_THROW(t.asInteger(c.field), tvi::Error);
    }
    if (c.real) {
      EXPECT_DOUBLE_EQ(t.asFloat(c.field), *c.real);
    } else {
      EXPECT_THROW(t.asFloat(c.field), tvi::Error);
    }
    EXPECT_EQ(t.asBool(c.field), c.logical);
    t.next();
  }
  // After as many next calls as there are records, the walk has gone past the last one.
  EXPECT_TRUE(t.eof());
}

// On a table of every type and on each table of the catalogue as the runs
// create it (the integer MAXALUM of AULAT included).
TEST_F(TableTest, FieldsNeverWrittenReadEmptyOrZero) {
  // The all-types table plus every imported catalogue table, each created the way a run creates
  // it.
  tvitest::createTable(dir.path(), "T", kAllTypes);
  std::vector<std::string> tables = {"T"};
  for (tvi::TableId id : tvi::importedTables()) {
    tvi::recreateTable(dir.path(), id);
    tables.push_back(tvi::tableDef(id).name);
  }
  for (const std::string& name : tables) {
    Table t(dir.path(), name, true);
    t.open();
    // Append and post with no setter in between, so every field of the record stays as creation
    // leaves it.
    t.append();
    t.post();
    // This guards the inner loop, so that a table without fields cannot pass by checking nothing.
    ASSERT_FALSE(t.fields().empty()) << name;
    for (const FieldDef& f : t.fields()) {
      SCOPED_TRACE(name + "." + f.name);
      EXPECT_EQ(t.asString(f.name), "");
      // Unwritten fields must read as empty or zero in every form, numeric fields included: no
      // reader throws on them.
      EXPECT_EQ(t.asInteger(f.name), 0);
      EXPECT_EQ(t.asFloat(f.name), 0.0);
      EXPECT_FALSE(t.asBool(f.name));
    }
  }
}

TEST_F(TableTest, TextIsCutToTheWidthAndLosesOnlyTrailingBlanks) {
  OPEN_TABLE(t);
  // Trailing blanks are dropped but leading and inner ones stay: " AB  " reads " AB", and six
  // blanks read as "". The escaped seven-byte value is cut to its first six bytes, just as ten
  // letters are cut to six.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABCDEFGHIJ", "ABCDEF"}, {" AB  ", " AB"}, {"\xE0\xE8\xE9\xED\xF1\xE7\xFC", "\xE0\xE8\xE9\xED\xF1\xE7"},
      {"", ""}, {"      ", ""}, {"A B", "A B"},
  };
  for (const auto& [written, read] : cases) {
    t.append();
    t.setString("TEXTO", written);
    t.post();
    // The record just posted stays current, so the value is read back without moving.
    EXPECT_EQ(t.asString("TEXTO"), read) << written;
  }
}

TEST_F(TableTest, ConversionErrorsUseTheSystemsTexts) {
  OPEN_TABLE(t);
  t.append();
  t.setString("TEXTO", "abc");
  // This gives DECI a fraction, so that asInteger below meets a value whose text is "2.5".
  t.setFloat("DECI", 2.5);
  t.post();
  EXPECT_EQ(errorOf([&] { t.asInteger("TEXTO"); }), "'abc' no es un valor entero válido");
  EXPECT_EQ(errorOf([&] { t.asFloat("TEXTO"); }), "'abc' no es un valor en coma flotante válido");
  // An integer read refuses a stored fraction instead of truncating it, and the message quotes the
  // stored text.
  EXPECT_EQ(errorOf([&] { t.asInteger("DECI"); }), "'2.5' no es un valor entero válido");
  // The setters below need the record in edit state; without edit they would fail for that reason,
  // not for the value.
  t.edit();
  EXPECT_EQ(errorOf([&] { t.setString("ENTERO", "7x"); }), "'7x' no es un valor entero válido");
  // Only a point is taken as the decimal separator: "2,5" is refused with the floating-point
  // message.
  EXPECT_EQ(errorOf([&] { t.setString("REAL", "2,5"); }),
            "'2,5' no es un valor en coma flotante válido");
  // -2147483648 has no level-7 form (its bytes are those of an empty field).
  EXPECT_NE(errorOf([&] { t.setInteger("ENTERO", -2147483647 - 1); }), "");
  // 123456 has six digits and NUM has width 5, so the write is refused and the message names the
  // field.
  EXPECT_NE(errorOf([&] { t.setInteger("NUM", 123456); }).find("no cabe en el campo NUM"),
            std::string::npos);
}

TEST_F(TableTest, AFieldTheTableLacksIsNamedWithTheTable) {
  OPEN_TABLE(t);
  // A field the table lacks raises an error that names both the field and the table.
  std::string message = errorOf([&] { t.asString("NOEXISTE"); });
  EXPECT_NE(message.find("NOEXISTE"), std::string::npos) << message;
  EXPECT_NE(message.find("La tabla T ("), std::string::npos) << message;
  // Locate checks every name in its list; an unknown second name is reported by that name.
  EXPECT_NE(errorOf([&] { t.locate("TEXTO;NADA", {"a", "b"}); }).find("NADA"), std::string::npos);
  // Field names are found whatever their case, as dBase engines do.
  EXPECT_EQ(errorOf([&] { t.asString("texto"); }), "");
}

TEST_F(TableTest, WritingOutsideAppendOrEditFails) {
  OPEN_TABLE(t);
  // No append or edit has been called, so no record is in a writable state.
  EXPECT_NE(errorOf([&] { t.setString("TEXTO", "x"); }), "");
  // The table is still empty, so there is no current record to edit or delete.
  EXPECT_NE(errorOf([&] { t.edit(); }), "");  // no record yet
  EXPECT_NE(errorOf([&] { t.deleteRecord(); }), "");
}

// A table of five records "A".."E" in TEXTO, NUM = 1..5.
class FilledTable : public TableTest {
 protected:
  // Records 1 to 5 hold TEXTO "A" to "E" and NUM 1 to 5. After the last post the table sits on
  // "E", and first() puts every test on "A".
  void SetUp() override {
    tvitest::createTable(dir.path(), "T", kAllTypes);
    table = std::make_unique<Table>(dir.path(), "T", true);
    table->open();
    for (int i = 0; i < 5; ++i) {
      table->append();
      table->setString("TEXTO", std::string(1, static_cast<char>('A' + i)));
      table->setInteger("NUM", i + 1);
      table->post();
    }
    table->first();
  }
  // Walks from first to eof, joining TEXTO of each record the walk visits, so deleted records show
  // up as missing letters. It leaves the table at eof.
  std::string visit() {
    std::string seen;
    for (table->first(); !table->eof(); table->next()) seen += table->asString("TEXTO");
    return seen;
  }
  // Moves to the record with physical number recNo by walking forward. It returns false when that
  // record is deleted or absent, and the table is then left at eof.
  bool go(int recNo) {
    for (table->first(); !table->eof(); table->next())
      if (table->recNo() == recNo) return true;
    return false;
  }
  // The table is held through a pointer because a Table is neither copied nor moved, and it is
  // built in SetUp once dir exists.
  std::unique_ptr<Table> table;
};

TEST_F(FilledTable, DeleteMakesTheFollowingRecordCurrentAndRecordNumbersStayUntilPack) {
  ASSERT_TRUE(go(2));
  // Deleting record 2 makes record 3 ("C") current; physical numbers are not shifted by the
  // deletion.
  table->deleteRecord();
  EXPECT_EQ(table->asString("TEXTO"), "C");
  EXPECT_EQ(table->recNo(), 3);
  EXPECT_FALSE(table->eof());
  EXPECT_EQ(visit(), "ACDE");
  // recordCount leaves deleted records out: five written minus one deleted gives 4.
  EXPECT_EQ(table->recordCount(), 4u);

  ASSERT_TRUE(table->locate("TEXTO", "E"));
  EXPECT_EQ(table->recNo(), 5);  // unchanged by the deletion
  table->deleteRecord();         // the last one: nothing follows
  // When the deleted record was the last one, no record follows it and the table is at eof.
  EXPECT_TRUE(table->eof());

  table->append();
  table->setString("TEXTO", "F");
  table->post();
  // The appended record gets the next physical number, 6, even though 2 and 5 are deleted: numbers
  // are not reused before pack.
  EXPECT_EQ(table->recNo(), 6);
  EXPECT_EQ(visit(), "ACDF");

  ASSERT_TRUE(table->pack());
  EXPECT_EQ(visit(), "ACDF");
  ASSERT_TRUE(table->locate("TEXTO", "F"));
  // Pack removes the deleted records and renumbers the rest in order: A=1, C=2, D=3, F=4.
  EXPECT_EQ(table->recNo(), 4);
  table->close();
  // Reopening shows that pack rewrote the file, not only the open view.
  table->open();
  EXPECT_EQ(visit(), "ACDF");
  EXPECT_EQ(table->recordCount(), 4u);
}

TEST_F(FilledTable, DeletingEveryRecordInALoopEndsTheLoop) {
  int visited = 0;
  // No next call here: each deleteRecord moves to the following record, and deleting the last one
  // reaches eof. The cap of 10 stops the loop if a delete did not move.
  for (table->first(); !table->eof() && visited < 10; ++visited) table->deleteRecord();
  EXPECT_EQ(visited, 5);
  EXPECT_EQ(visit(), "");
  // Pack succeeds on a table whose every record is deleted and leaves it empty.
  EXPECT_TRUE(table->pack());
  EXPECT_EQ(table->recordCount(), 0u);
}

TEST_F(FilledTable, EditChangesTheRecordInPlace) {
  ASSERT_TRUE(table->locate("TEXTO", "C"));
  table->edit();
  table->setString("TEXTO", "Z");
  table->post();
  // Edit rewrites the current record and keeps its physical number.
  EXPECT_EQ(table->recNo(), 3);
  EXPECT_EQ(visit(), "ABZDE");
  // The old value is gone, not kept beside the new one.
  EXPECT_FALSE(table->locate("TEXTO", "C"));
  EXPECT_TRUE(table->locate("TEXTO", "Z"));
}

TEST_F(FilledTable, MovingOrClosingPostsAPendingChange) {
  ASSERT_TRUE(go(1));
  table->edit();
  table->setString("TEXTO", "Y");
  table->next();  // posts
  table->append();
  table->setString("TEXTO", "W");
  table->close();  // posts
  table->open();
  // Record 1 was changed by the posting next, and "W" was appended by the posting close.
  EXPECT_EQ(visit(), "YBCDEW");
}

TEST_F(FilledTable, NextPastTheEndKeepsTheLastRecordCurrent) {
  ASSERT_TRUE(go(5));
  table->next();
  EXPECT_TRUE(table->eof());
  // Going past the end sets eof but keeps "E" current, so its fields can still be read.
  EXPECT_EQ(table->asString("TEXTO"), "E");
}

struct LocateCase {
  const char* what;
  const char* fields;
  std::vector<std::string> values;
  // Also the record the locate must stop on; a failed locate must leave the table on record 2.
  int recNo;  // 0: not found
};

TEST_F(TableTest, LocateMatchesWholeStoredValues) {
  // CLAVE has width 10, so longer codes are cut. ORDEN is an integer field, filled from text.
  tvitest::createTable(dir.path(), "T",
                       {{"CLAVE", FieldType::Character, 10, 0},
                        {"CURSO", FieldType::Character, 3, 0},
                        {"ORDEN", FieldType::Integer, 4, 0}});
  Table t(dir.path(), "T", true);
  t.open();
  // Row 3 leaves ORDEN empty and row 7 leaves CURSO empty. Rows 4, 5 and 7 share CLAVE "ABC", so
  // they tell apart first-match order and multi-field matching.
  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {"ABCDEFGHIJK", "1", "1"},  // an 11-character code, stored as its first 10
      {"abc", "2", "2"},
      {"", "3", ""},
      {"ABC", "4", "4"},
      {"ABC", "5", "5"},
      {"BORRADO", "6", "6"},
      {"ABC", "", "7"},
  };
  for (const auto& [clave, curso, orden] : rows) {
    t.append();
    t.setString("CLAVE", clave);
    t.setString("CURSO", curso);
    t.setString("ORDEN", orden);
    t.post();
  }
  // Record 6 is deleted, so its value can show that locate skips deleted records.
  ASSERT_TRUE(t.locate("CLAVE", "BORRADO"));
  t.deleteRecord();

  // Search values are cut and compared the way the field stores them. "ABCDEFGHIJXYZ" is cut to 10
  // characters, "ABCDEFGHIJ", which is record 1. " 05" on ORDEN is read as the number 5, which is
  // record 5. "x" cannot be read as a number, so nothing matches.
  const std::vector<LocateCase> cases = {
      {"a value cut as its field stores it", "CLAVE", {"ABCDEFGHIJK"}, 1},
      {"the stored text itself", "CLAVE", {"ABCDEFGHIJ"}, 1},
      {"another value sharing the cut prefix", "CLAVE", {"ABCDEFGHIJXYZ"}, 1},
      {"case-sensitive", "CLAVE", {"abc"}, 2},
      {"first match in physical order", "CLAVE", {"ABC"}, 4},
      {"whole values only", "CLAVE", {"AB"}, 0},
      {"an empty value matches an empty field", "CLAVE", {""}, 3},
      {"trailing blanks are padding", "CLAVE", {"ABC  "}, 4},
      {"a deleted record is never found", "CLAVE", {"BORRADO"}, 0},
      {"every field must match", "CLAVE;CURSO", {"ABC", "5"}, 5},
      {"names may carry blanks around them", "CLAVE ; CURSO", {"ABC", "5"}, 5},
      {"an empty value among several", "CLAVE;CURSO", {"ABC", ""}, 7},
      {"no record matches both", "CLAVE;CURSO", {"abc", "1"}, 0},
      {"an integer field compares its number", "ORDEN", {"5"}, 5},
      {"an integer field written as text", "ORDEN", {" 05"}, 5},
      {"an empty integer field", "ORDEN", {""}, 3},
      {"a value an integer field cannot hold", "ORDEN", {"x"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from record 2, so a failed locate can be told apart from a move.
    ASSERT_TRUE(t.locate("CLAVE", "abc"));  // a known place to start from
    bool found = t.locate(c.fields, c.values);
    EXPECT_EQ(found, c.recNo != 0);
    EXPECT_EQ(t.recNo(), c.recNo != 0 ? c.recNo : 2);  // unchanged when not found
  }
  // Fewer values than field names is an error, not a partial match.
  EXPECT_NE(errorOf([&] { t.locate("CLAVE;CURSO", {"ABC"}); }), "");
}

TEST_F(TableTest, ClosedTablesRefuseWorkAndMayBeOpenedAgain) {
  OPEN_TABLE(t);
  t.close();
  EXPECT_FALSE(t.isOpen());
  // A closed table reports eof, so a navigation loop on it does not run.
  EXPECT_TRUE(t.eof());
  EXPECT_NE(errorOf([&] { t.append(); }).find("no está abierta"), std::string::npos);
  t.open();
  EXPECT_TRUE(t.isOpen());
  // The reopened table is usable again; it is at eof because it has no records.
  EXPECT_TRUE(t.eof());  // empty
}

TEST_F(TableTest, CreateReplacesAnExistingTable) {
  {
    // This table is destroyed at the end of the block, before createTable writes over its file.
    OPEN_TABLE(t);
    t.append();
    t.post();
  }
  // Creating an existing table again replaces both its fields and its records.
  tvitest::createTable(dir.path(), "T", {{"OTRO", FieldType::Character, 3, 0}});
  Table t(dir.path(), "T", true);
  t.open();
  EXPECT_EQ(t.recordCount(), 0u);
  ASSERT_EQ(t.fields().size(), 1u);
  EXPECT_EQ(t.fields()[0].name, "OTRO");
}

TEST_F(TableTest, DefinitionsThatCannotBeStoredAreRefused) {
  // Each definition is refused: no fields, a 32-character name, an empty name, width 0, width 255,
  // two names that differ only in case (names are matched whatever their case), and a Memo field.
  const std::vector<std::vector<FieldDef>> bad = {
      {},
      {{"NOMBRE_DE_CAMPO_DE_MAS_DE_31_CAR", FieldType::Character, 4, 0}},
      {{"", FieldType::Character, 4, 0}},
      {{"A", FieldType::Character, 0, 0}},
      {{"A", FieldType::Character, 255, 0}},
      {{"A", FieldType::Character, 4, 0}, {"a", FieldType::Logical, 1, 0}},
      {{"A", FieldType::Memo, 10, 0}},
  };
  for (const auto& fields : bad) {
    EXPECT_NE(errorOf([&] { tvitest::createTable(dir.path(), "MALA", fields); })
                  .find("No se puede crear la tabla MALA"),
              std::string::npos);
  }
  // A refused definition leaves no table file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "MALA.DBF"));
  // 31 characters are fine.
  tvitest::createTable(dir.path(), "BUENA", {{std::string(31, 'N'), FieldType::Character, 4, 0}});
}

}  // namespace
