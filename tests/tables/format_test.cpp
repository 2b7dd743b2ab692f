// The bytes of the files the engine writes, the layouts of other programs
// it reads, and damaged files.

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <random>

#include "support/test_support.h"
#include "tables/table.h"
#include "tables/table_helpers.h"

namespace {

using tvi::FieldDef;
using tvi::FieldType;
using tvi::Table;
using tvitest::be32;
using tvitest::be64;
using tvitest::bitsOf;
using tvitest::buildDbf;
using tvitest::errorOf;
using tvitest::le32;
using tvitest::le64;
using tvitest::RawField;

// Casts through unsigned char so that bytes from 0x80 up read as 128 to 255 rather than as
// negative values.
unsigned byteAt(const std::string& s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
// Reads two bytes as a little-endian number, low byte first: the bytes 0x05 0x01 give 261.
unsigned le16At(const std::string& s, std::size_t i) { return byteAt(s, i) | byteAt(s, i + 1) << 8; }

// Our choice of stored forms, the ones level-7 writers such as Free Pascal's
// TDbf use: C(n) blank-padded, L(1) "T"/"F" or blank, I(4) big-endian with
// the sign bit flipped (zero bytes when empty), floating point N(18,8).
TEST(WrittenFormat, IsALevel7TableWithTheStoredFormsOfOtherLevel7Writers) {
  // One field of each kind the engine writes; the Float field is given no width, and the checks
  // below show the width and decimals the engine picks for it.
  tvitest::TempDir dir;
  tvitest::createTable(dir.path(), "FORMA",
                       {{"NOMBRE_DE_DOCE", FieldType::Character, 5, 0},
                        {"ESTAREA", FieldType::Logical, 1, 0},
                        {"SESION_ORDEN", FieldType::Integer, 4, 0},
                        {"HORAS", FieldType::Float, 0, 0}});
  {
    // Three records: one with every field set, one with only the logical and integer fields set,
    // and one with nothing set, so each field's empty form is seen.
    Table t(dir.path(), "FORMA", true);
    t.open();
    t.append();
    t.setString("NOMBRE_DE_DOCE", "ab");
    t.setBool("ESTAREA", true);
    t.setInteger("SESION_ORDEN", 1);
    t.setFloat("HORAS", 2.5);
    t.post();
    t.append();
    t.setBool("ESTAREA", false);
    t.setInteger("SESION_ORDEN", -2);
    t.post();
    t.append();  // nothing written
    t.post();
  }
  const std::string f = tvitest::readFile(dir / "FORMA.DBF");
  // The header is a 68-byte fixed part, one 48-byte descriptor per field and a 0x0D terminator: 68
  // + 4 × 48 + 1 = 261. A record is the deletion flag plus the field widths: 1 + 5 + 1 + 4 + 18 =
  // 29.
  const std::size_t header = 68 + 4 * 48 + 1, record = 1 + 5 + 1 + 4 + 18;

  // The date of last change in bytes 1 to 3 must be today's local date; tm_year counts from 1900,
  // so it fits in one byte.
  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  EXPECT_EQ(byteAt(f, 0), 0x04u);
  EXPECT_EQ(byteAt(f, 1), static_cast<unsigned>(local.tm_year));
  EXPECT_EQ(byteAt(f, 2), static_cast<unsigned>(local.tm_mon + 1));
  EXPECT_EQ(byteAt(f, 3), static_cast<unsigned>(local.tm_mday));
  // Bytes 4 to 7 hold the record count as a 32-bit little-endian number, and it counts the blank
  // record too.
  EXPECT_EQ(f.substr(4, 4), le32(3));
  EXPECT_EQ(le16At(f, 8), header);
  EXPECT_EQ(le16At(f, 10), record);
  // A zero at byte 28 is what keeps readers from looking for an index, and indeed none is written
  // (checked below).
  EXPECT_EQ(byteAt(f, 28), 0u) << "no production index";
  // The 32 bytes from offset 32 hold this exact name, padded with zero bytes.
  EXPECT_EQ(f.substr(32, 32), std::string("DBWINWE0") + std::string(24, '\0'));
  // A descriptor's name takes 32 bytes padded with zeros, so the 14-character name is followed by
  // 18 zero bytes.
  EXPECT_EQ(f.substr(68, 32), "NOMBRE_DE_DOCE" + std::string(18, '\0'));
  // Type letter, length and decimals expected for each descriptor, in order; the Float field is
  // stored as N with 18 digits and 8 decimals.
  const std::vector<std::tuple<char, unsigned, unsigned>> stored = {
      {'C', 5, 0}, {'L', 1, 0}, {'I', 4, 0}, {'N', 18, 8}};
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Descriptor i starts at 68 + 48 × i; within it the type letter is at byte 32, the length at
    // 33 and the decimals at 34.
    EXPECT_EQ(f[68 + 48 * i + 32], std::get<0>(stored[i]));
    EXPECT_EQ(byteAt(f, 68 + 48 * i + 33), std::get<1>(stored[i]));
    EXPECT_EQ(byteAt(f, 68 + 48 * i + 34), std::get<2>(stored[i]));
  }
  // Bytes 35 to 47 of the last descriptor are zero, since 35 + 13 = 48; then comes the 0x0D
  // terminator, and the records start right after it.
  EXPECT_EQ(f.substr(68 + 3 * 48 + 35), std::string(13, '\0') + '\x0D' + f.substr(header));
  ASSERT_EQ(f.size(), header + 3 * record + 1);
  EXPECT_EQ(f.back(), '\x1A');
  // Flag blank, "ab" padded to 5, "T", the integer 1 with its sign bit flipped as big-endian
  // 0x80000001, and 2.5 right-aligned in 18 characters with 8 decimals.
  EXPECT_EQ(f.substr(header, record), std::string(" ab   T") + be32(0x80000001u) +
                                          "        2.50000000");
  // The integer −2 is 0xFFFFFFFE in two's complement, which becomes 0x7FFFFFFE with the sign bit
  // flipped; the unset character and float fields are all blanks.
  EXPECT_EQ(f.substr(header + record, record),
            std::string("      F") + be32(0x7FFFFFFEu) + std::string(18, ' '));
  // A record with nothing set: 7 blanks for the flag, the character field and the logical field, 4
  // zero bytes for the empty integer, and 18 blanks.
  EXPECT_EQ(f.substr(header + 2 * record, record),
            std::string(7, ' ') + std::string(4, '\0') + std::string(18, ' '));
  EXPECT_FALSE(std::filesystem::exists(dir / "FORMA.MDX"));

  // Read back, the floating-point field shows how it is stored.
  Table t(dir.path(), "FORMA", true);
  t.open();
  // The field created as Float reads back as Numeric(18,8), because only the stored form is kept
  // in the file.
  EXPECT_EQ(t.fields()[3].type, FieldType::Numeric);
  EXPECT_EQ(t.fields()[3].width, 18);
  EXPECT_EQ(t.fields()[3].decimals, 8);
}

// --- Layouts of other programs ---------------------------------------------

struct ForeignCase {
  const char* what;
  std::string bytes;
  // Only records not marked deleted are counted, which is also what recordCount and a first/next
  // walk must give.
  std::size_t records;                       // not deleted
  std::map<std::string, std::string> first;  // asString of the first record
  // Optional: the field types to check, by field name; cases that leave it empty check no types.
  std::vector<std::pair<std::string, FieldType>> types = {};
};

std::vector<ForeignCase> foreignCases() {
  // The raw bits of a double that counts milliseconds: 738916 days of 86,400,000 ms each, plus
  // 12:34:56 (45,296,000 ms). The case expects it to read as "2024-01-31 12:34:56".
  const std::uint64_t stamp =
      bitsOf((738916.0 * 86400000.0) + (12 * 3600 + 34 * 60 + 56) * 1000.0);
  // Turns a double into bits whose byte order follows numeric order: a negative value has all its
  // bits inverted, any other value gets its sign bit set. For −1.5, 0xBFF8000000000000 becomes
  // 0x4007FFFFFFFFFFFF.
  auto sortable = [](double d) {
    std::uint64_t u = bitsOf(d);
    return (u >> 63) ? ~u : (u | (std::uint64_t(1) << 63));
  };
  return {
      {"dBase III (0x03), ten-character names, a deleted record",
       buildDbf(0x03,
                {{"NOMBRE_LAR", 'C', 5}, {"HORA", 'N', 5, 1}, {"FIJA", 'L', 1}, {"FECHA", 'D', 8}},
                {"*BORRA  9.0F20000101", " ABC    2.5T20240131", " \xF1" "        3?        "}),
       2,
       {{"NOMBRE_LAR", "ABC"}, {"HORA", "2.5"}, {"FIJA", "T"}, {"FECHA", "20240131"}},
       {{"HORA", FieldType::Numeric}, {"FECHA", FieldType::Date}}},
      {"dBase III with memo (0x83): memo contents are not read",
       buildDbf(0x83, {{"ASIG", 'C', 4}, {"OBS", 'M', 10}}, {" MAT          1"}), 1,
       {{"ASIG", "MAT"}, {"OBS", ""}}},
      {"dBase IV with memo (0x8B), F field",
       buildDbf(0x8B, {{"ASIG", 'C', 4}, {"PESO", 'F', 8, 3}}, {" VAL    1.250"}), 1,
       {{"ASIG", "VAL"}, {"PESO", "1.25"}}},
      {"FoxPro (0xF5): a character field wider than 255",
       buildDbf(0xF5, {{"LARGO", 'C', 44, 1}, {"DIA", 'N', 2}},
                {" " + std::string(299, 'x') + "y" + " 4"}),
       1, {{"LARGO", std::string(299, 'x') + "y"}, {"DIA", "4"}}},
      {"Visual FoxPro (0x30): little-endian I, double B, datetime T, backlink after the fields",
       buildDbf(0x30, {{"DIA", 'I', 4}, {"HORA", 'B', 8}, {"MOMENTO", 'T', 8}},
                {" " + le32(static_cast<std::uint32_t>(-5)) + le64(bitsOf(2.25)) + le32(2460341) +
                 le32((8 * 3600 + 30 * 60) * 1000)},
                32, 263),
       1, {{"DIA", "-5"}, {"HORA", "2.25"}, {"MOMENTO", "2024-01-31 08:30:00"}}},
      {"dBase 7 (0x04): I, O, @ and + fields, a 25-character name",
       buildDbf(0x04,
                {{"NOMBRE_MUY_LARGO_DEL_CAMPO", 'C', 3}, {"DIA", 'I', 4}, {"HORA", 'O', 8},
                 {"CUANDO", '@', 8}, {"CONTADOR", '+', 4}},
                {" abc" + be32(0x80000000u - 3) + be64(sortable(-1.5)) + be64(stamp) +
                 be32(0x80000007u)},
                48),
       1,
       {{"NOMBRE_MUY_LARGO_DEL_CAMPO", "abc"}, {"DIA", "-3"}, {"HORA", "-1.5"},
        {"CUANDO", "2024-01-31 12:34:56"}, {"CONTADOR", "7"}},
       {{"HORA", FieldType::Float}, {"DIA", FieldType::Integer}}},
      {"dBase 7 with memo (0x8C), empty binary fields",
       buildDbf(0x8C, {{"DIA", 'I', 4}, {"HORA", 'O', 8}}, {" " + std::string(12, '\0')}, 48),
       1, {{"DIA", ""}, {"HORA", ""}}},
      {"records longer than their fields, no end marker",
       buildDbf(0x03, {{"A", 'C', 2}}, {" xy???", " zz???"}, 32, 0, false).replace(10, 2, "\x06\x00", 2),
       2, {{"A", "xy"}}},
      {"a header longer than its field descriptors",
       [] {
         // A table with no records whose header is larger than its descriptors need; the end
         // marker is dropped, one record " ok" is appended, and the count field at bytes 4 to 7 is
         // then set to 1.
         std::string b = buildDbf(0x03, {{"A", 'C', 2}}, {}, 32, 40);
         return b.substr(0, b.size() - 1) + " ok\x1A";
       }().replace(4, 4, le32(1)),
       1, {{"A", "ok"}}},
  };
}

TEST(ForeignLayouts, AreReadAsTheirHeadersDescribe) {
  // Each case gets a fresh folder, and its file is opened as SOLUC without exclusive access.
  for (const auto& c : foreignCases()) {
    SCOPED_TRACE(c.what);
    tvitest::TempDir dir;
    tvitest::writeFile(dir / "SOLUC.DBF", c.bytes);
    Table t(dir.path(), "SOLUC", false);
    ASSERT_EQ(errorOf([&] { t.open(); }), "");
    // In the dBase III case three records are stored and one starts with "*", so 2 are expected.
    EXPECT_EQ(t.recordCount(), c.records);
    // These reads run right after open, so they see the first record that is not deleted.
    for (const auto& [field, value] : c.first) EXPECT_EQ(t.asString(field), value) << field;
    for (const auto& [field, type] : c.types) {
      const std::string& name = field;  // clang before 16 cannot capture a structured binding
      auto it = std::find_if(t.fields().begin(), t.fields().end(),
                             [&](const FieldDef& d) { return d.name == name; });
      ASSERT_NE(it, t.fields().end());
      EXPECT_EQ(it->type, type) << field;
    }
    // Walking with first, next and eof must skip deleted records in the same way recordCount does.
    std::size_t seen = 0;
    for (t.first(); !t.eof(); t.next()) ++seen;
    EXPECT_EQ(seen, c.records);
  }
}

// I, B and N fields are all read as numbers: 3.0 prints as "3", and "  2.00" as "2", with no
// trailing zeros.
TEST(ForeignLayouts, NumbersOfOtherTypesReadAsNumbers) {
  tvitest::TempDir dir;
  tvitest::writeFile(dir / "SOLUC.DBF",
                     buildDbf(0x30, {{"DIA", 'I', 4}, {"HORA", 'B', 8}, {"TXT", 'N', 6, 2}},
                              {" " + le32(6) + le64(bitsOf(3.0)) + "  2.00"}, 32, 263));
  Table t(dir.path(), "SOLUC", false);
  t.open();
  EXPECT_EQ(t.asInteger("DIA"), 6);
  EXPECT_EQ(t.asFloat("HORA"), 3.0);
  EXPECT_EQ(t.asString("HORA"), "3");
  EXPECT_EQ(t.asString("TXT"), "2");
  EXPECT_EQ(t.asInteger("TXT"), 2);
}

// In the Visual FoxPro layout the integer is little-endian, so the appended record must use that
// form and not the big-endian one the engine writes in its own tables.
TEST(ForeignLayouts, AppendingToAnotherProgramsTableKeepsItsLayout) {
  tvitest::TempDir dir;
  tvitest::writeFile(dir / "SOLUC.DBF",
                     buildDbf(0x30, {{"ASIG", 'C', 4}, {"DIA", 'I', 4}}, {" MAT " + le32(2)}, 32, 263));
  {
    Table t(dir.path(), "SOLUC", true);
    t.open();
    t.append();
    t.setString("ASIG", "VAL");
    t.setInteger("DIA", -4);
    t.post();
  }
  const std::string f = tvitest::readFile(dir / "SOLUC.DBF");
  // The last 10 bytes are the flag, the 4-character field, −4 as little-endian 0xFFFFFFFC, and the
  // end marker.
  EXPECT_EQ(f.substr(f.size() - 10), std::string(" VAL ") + le32(static_cast<std::uint32_t>(-4)) + '\x1A');
  Table t(dir.path(), "SOLUC", true);
  t.open();
  EXPECT_EQ(t.recordCount(), 2u);
}

// A header that repeats a field name (in any letter case) is another
// program's file that still reads: by name a field is the first of that
// name, the later one is listed and kept as it stands, and appending and
// editing leave it alone.
TEST(ForeignLayouts, ARepeatedFieldNameReadsAsTheFirstFieldOfThatName) {
  // Records are 7 bytes: the flag, then 2, 3 and 1 bytes for the three fields that share a name.
  tvitest::TempDir dir;
  tvitest::writeFile(dir / "SOLUC.DBF",
                     buildDbf(0x03, {{"HORA", 'N', 2}, {"hora", 'C', 3}, {"HORA", 'C', 1}},
                              {"  3abcx", "  4defy"}));
  {
    Table t(dir.path(), "SOLUC", true);
    t.open();
    ASSERT_EQ(t.fields().size(), 3u);
    EXPECT_EQ(t.fields()[1].name, "hora");
    // Both spellings resolve to the first field, the N(2) one, so "hora" reads "3" and not "abc".
    EXPECT_EQ(t.asInteger("HORA"), 3);
    EXPECT_EQ(t.asString("hora"), "3");
    // locate also searches the first HORA, and the value "4" is in the second record.
    ASSERT_TRUE(t.locate("HORA", "4"));
    EXPECT_EQ(t.recNo(), 2);
    t.edit();
    t.setInteger("HORA", 5);
    t.post();
    t.append();
    t.setString("HORA", "6");
    t.post();
  }
  const std::string f = tvitest::readFile(dir / "SOLUC.DBF");
  const std::size_t records = f.size() - 1 - 3 * 7;  // three records of 7 bytes, then the end marker
  // The edit changed only the first field of record 2, so "defy" stays; the appended record is
  // blank in both later fields.
  EXPECT_EQ(f.substr(records), std::string("  3abcx") + "  5defy" + "  6    " + '\x1A');
  Table again(dir.path(), "SOLUC", false);
  again.open();
  EXPECT_EQ(again.recordCount(), 3u);
}

// --- Damaged files -----------------------------------------------------------

struct DamageCase {
  const char* what;
  // Builds the damaged bytes from a copy of the sound file.
  std::function<std::string(std::string)> damage;  // from a sound file
  const char* reason;                              // part of the message
};

TEST(DamagedFiles, GiveAnErrorNamingTheFile) {
  // The sound file has a 165-byte header (68 + 2 × 48 + 1) and two 9-byte records (1 + 4 + 4), so
  // 184 bytes with the end marker.
  const std::string sound = buildDbf(0x04, {{"ASIG", 'C', 4}, {"DIA", 'I', 4}},
                                     {" MAT " + be32(0x80000001u), " VAL " + be32(0x80000002u)}, 48);
  // Writes a 16-bit little-endian value: 5000 becomes 0x88 then 0x13.
  auto set16 = [](std::string s, std::size_t at, unsigned v) {
    return s.replace(at, 2, {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)});
  };
  auto set8 = [](std::string s, std::size_t at, char v) { return s.replace(at, 1, 1, v); };
  // Offset 68 is the first descriptor, 68 + 48 the second; byte 33 of a descriptor is its length.
  // A record length of 6 is too short for the 9 bytes its fields need.
  const std::vector<DamageCase> cases = {
      {"empty", [](std::string) { return std::string(); }, "vacío"},
      {"shorter than a header", [](std::string s) { return s.substr(0, 20); }, "menos que una cabecera"},
      {"unknown version", [&](std::string s) { return set8(s, 0, 0x00); }, "versión"},
      {"header past the end", [&](std::string s) { return set16(s, 8, 5000); }, "la cabecera declara 5000"},
      {"header too short", [&](std::string s) { return set16(s, 8, 40); }, "demasiado corta"},
      {"descriptor cut by the header length",
       [&](std::string s) { return set16(s, 8, 68 + 48 + 20); }, "no termina dentro de la cabecera"},
      {"no fields", [&](std::string s) { return set8(s, 68, 0x0D); }, "ningún campo"},
      {"field without a name", [&](std::string s) { return set8(s, 68, '\0'); }, "no tiene nombre"},
      {"field of length 0", [&](std::string s) { return set8(s, 68 + 33, 0); }, "longitud 0"},
      {"integer field of 3 bytes", [&](std::string s) { return set8(s, 68 + 48 + 33, 3); }, "debería medir 4"},
      {"fields longer than the record", [&](std::string s) { return set16(s, 10, 6); }, "ocupan 9 bytes"},
      {"count past the end", [](std::string s) { return s.replace(4, 4, le32(1000)); }, "anuncia 1000 registros"},
      {"huge count", [](std::string s) { return s.replace(4, 4, le32(0xFFFFFFFFu)); }, "anuncia 4294967295"},
      {"truncated last record", [](std::string s) { return s.substr(0, s.size() - 4); }, "truncado"},
  };
  // Each case must fail with a message that starts with the table's name and path and that
  // contains the case's reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tvitest::TempDir dir;
    tvitest::writeFile(dir / "SOLUC.DBF", c.damage(sound));
    Table t(dir.path(), "SOLUC", true);
    std::string message = errorOf([&] { t.open(); });
    EXPECT_EQ(message.rfind("La tabla SOLUC (" + (dir / "SOLUC.DBF").string() + ") está dañada: ", 0), 0u)
        << message;
    // A second open throws the DamagedTable type too, and a failed open leaves the table closed.
    EXPECT_THROW(t.open(), tvi::DamagedTable);
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_FALSE(t.isOpen());
  }
}

// Whatever the bytes, opening gives a table or the damaged-table message,
// and reading every field of every record stays inside the file (run under
// AddressSanitizer this catches any read past the end). A file cut short
// anywhere in its header or records is refused, never read with the
// records it has room for; one that opens shows exactly the records its
// header declares that are not marked deleted.
TEST(DamagedFiles, AnyTruncationOrCorruptionFailsCleanly) {
  // The records are 1 + 4 + 4 + 8 + 8 = 25 bytes, and the second one is marked deleted and filled
  // with 0xFF bytes.
  const std::string sound =
      buildDbf(0x04, {{"ASIG", 'C', 4}, {"DIA", 'I', 4}, {"HORA", 'O', 8}, {"CUANDO", '@', 8}},
               {" MAT " + be32(0x80000001u) + std::string(16, '\x42'), "*VAL " + std::string(20, '\xFF')},
               48);
  // The character field of width 4 with 1 in its decimals byte holds 260 characters, just as 44
  // with 1 held 300 in the FoxPro case above, so the record is 1 + 260 + 4 + 8 = 273 bytes.
  const std::string fox = buildDbf(0x30, {{"ASIG", 'C', 4, 1}, {"DIA", 'I', 4}, {"T", 'T', 8}},
                                   {" " + std::string(260, 'a') + le32(1) + le64(123)}, 32, 263);
  // A fixed seed, so a failing corruption happens again on every run.
  std::mt19937 random(20240131);
  tvitest::TempDir dir;
  const std::string damaged = "La tabla X (" + (dir / "X.DBF").string() + ") está dañada: ";
  // Reads 1 to 4 little-endian bytes starting at the given offset, putting the highest byte in
  // first.
  auto le = [](const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  // The records a file's header declares and does not mark deleted.
  auto declaredLive = [&](const std::string& b) {
    // It reads the flag bytes where the header puts them, so it is only called after the file has
    // opened.
    const std::size_t count = le(b, 4, 4), header = le(b, 8, 2), length = le(b, 10, 2);
    std::size_t live = 0;
    for (std::size_t i = 0; i < count; ++i) live += b[header + i * length] != '*';
    return live;
  };
  // Whether the file opened; a refusal must be the damaged-table message.
  auto attempt = [&](const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    std::filesystem::remove(dir / "X.DBF");  // a rewrite in place is slow on ext4
    tvitest::writeFile(dir / "X.DBF", bytes);
    Table t(dir.path(), "X", true);
    // Only DamagedTable is caught: any other exception propagates and fails the test.
    try {
      t.open();
    } catch (const tvi::DamagedTable& e) {
      EXPECT_EQ(std::string(e.what()).rfind(damaged, 0), 0u) << e.what();
      return false;
    }
    std::size_t records = 0;
    for (t.first(); !t.eof(); t.next(), ++records)
      for (const auto& f : t.fields()) {
        (void)t.asString(f.name);
        // asFloat may refuse a field that is not numeric with tvi::Error; that is allowed, as long
        // as no read goes outside the file.
        try {
          (void)t.asFloat(f.name);
        } catch (const tvi::Error&) {
        }
      }
    EXPECT_EQ(records, declaredLive(bytes));
    EXPECT_EQ(t.recordCount(), records);
    return true;
  };
  for (const std::string& base : {sound, fox}) {
    // Header length plus count times record length: for the sound file 261 + 2 × 25 = 311, one
    // byte short of its full size.
    const std::size_t wholeRecords = le(base, 8, 2) + le(base, 4, 4) * le(base, 10, 2);
    ASSERT_EQ(wholeRecords + 1, base.size());  // and the end marker
    // Every prefix of the file: only the one that lacks just the end marker may open. For the
    // sound file, 311 bytes opens and 310 is refused.
    for (std::size_t n = 0; n < base.size(); ++n)
      EXPECT_EQ(attempt(base.substr(0, n), "cut to " + std::to_string(n) + " bytes"), n >= wholeRecords);
    int opened = 0;
    for (int i = 0; i < 400; ++i) {
      std::string b = base;
      // Three random bytes within the first 120, that is the fixed header and the first
      // descriptors; the file's length stays the same.
      for (int k = 0; k < 3; ++k) b[random() % std::min<std::size_t>(b.size(), 120)] = static_cast<char>(random());
      opened += attempt(b, "corruption " + std::to_string(i));
    }
    EXPECT_GT(opened, 0) << "no corruption left the file readable: the check above saw nothing";
  }
}

}  // namespace
