// The slot table DIASHORAST and the integer reading of the hour list.

#include <climits>

#include <gtest/gtest.h>

#include "common/error.h"
#include "import/import_fixture.h"
#include "template/dias_horas.h"

using namespace importtest;
using tvi::TableId;

namespace {

using Strings = std::vector<std::string>;

// Leading blanks, a sign and leading zeros are accepted; "$", "x", "X" or "0x" start hexadecimal.
// Hex wraps to 32 bits: "$FFFFFFFF" gives -1, while decimal must lie within INT_MIN..INT_MAX.
TEST(ReadInteger, AcceptsWhatTheHourListMayHold) {
  const std::vector<std::pair<std::string, int>> accepted{
      {"8", 8},       {" 8", 8},         {"   12", 12},     {"08", 8},
      {"+8", 8},      {"-8", -8},        {" -8", -8},      {"$A", 10},
      {"x1", 1},      {"X1f", 31},       {"0x1F", 31},     {"-$10", -16},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"$FFFFFFFF", -1}};
  for (const auto& [text, value] : accepted) EXPECT_EQ(tvi::readInteger(text), value) << text;
}

// Trailing blanks, tabs, decimals, doubled signs, decimal values one past either bound, a bare
// prefix, a bad hex digit and hex past 32 bits are all refused, and the message quotes the text as
// it was given.
TEST(ReadInteger, RefusesEverythingElseWithTheConversionError) {
  for (const std::string text : {"", " ", "8 ", "8a", "1.5", "--8", "+-8", "- 8", "2147483648",
                                 "-2147483649", "$", "0x", "$G", "1,5", "\t8", "$100000000"}) {
    try {
      tvi::readInteger(text);
      ADD_FAILURE() << "read: '" << text << "'";
    } catch (const tvi::Error& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' no es un valor entero válido");
    }
  }
}

// Pieces are read at fixed places in the line: in " 1 de 8:00 a 08:55" the one-digit hour shifts
// the text, so the hour's place holds "8:"; with order "100" the hour place reads " 0" and the
// minute place ":0". The first line of each list is valid, so the error always comes from the
// second.
TEST(HourList, TheFirstTextThatDoesNotReadIsNamed) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {tvi::hourLine("1a", "08:00", "08:55"), "'1a' no es un valor entero válido"},
      {tvi::hourLine("1", "8:00", "08:55"), "'8:' no es un valor entero válido"},
      {tvi::hourLine("100", "08:00", "08:55"), "':0' no es un valor entero válido"},
      {tvi::hourLine("1é", "08:00", "08:55"), "'1é' no es un valor entero válido"},
      {"", "'' no es un valor entero válido"},
  };
  for (const auto& [line, message] : cases) {
    try {
      tvi::checkHourList({tvi::hourLine("1", "08:00", "08:55"), line});
      ADD_FAILURE() << "accepted: '" << line << "'";
    } catch (const tvi::Error& e) {
      EXPECT_EQ(std::string(e.what()), message) << line;
    }
  }
  // A one-digit order and a two-digit one both fit the fixed places.
  EXPECT_NO_THROW(tvi::checkHourList({tvi::hourLine("9", "08:00", "08:55"),
                                      tvi::hourLine("10", "14:05", "15:00")}));
}

// The runs' form of the check says where the text comes from and what to do.
TEST(HourList, OfATemplateNamesTheHourTheTemplateAndTheFile) {
  // The end "9:55" is short one digit, so "9:" fails. The message quotes the hour line without its
  // leading blank and gives only the file's name, not its folder.
  const Strings hours = {tvi::hourLine("1", "08:00", "08:55"), tvi::hourLine("2", "09:00", "9:55")};
  try {
    tvi::checkTemplateHours(hours, "P-Ñ1", fs::path("itaca") / "centro.xml");
    ADD_FAILURE() << "accepted";
  } catch (const tvi::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "'9:' no es un valor entero válido (hora «2 de 09:00 a 9:55» de la plantilla horaria "
              "«P-Ñ1» del archivo «centro.xml»). Compruebe que es el archivo que exportó ITACA o "
              "vuelva a exportarlo.");
  }
  EXPECT_NO_THROW(tvi::checkTemplateHours({hours[0]}, "P-Ñ1", "centro.xml"));
}

// Builds consecutive 55-minute hours from 08:00: line i starts at 480 + 55·i minutes, so i = 9
// starts at 975, which is 16:15.
Strings hourList(const std::vector<std::string>& orders) {
  Strings lines;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const int start = 8 * 60 + static_cast<int>(i) * 55;
    char from[24], to[24];
    std::snprintf(from, sizeof from, "%02d:%02d", start / 60, start % 60);
    std::snprintf(to, sizeof to, "%02d:%02d", (start + 55) / 60, (start + 55) % 60);
    lines.push_back(tvi::hourLine(orders[i], from, to));
  }
  return lines;
}

// Orders run 1, 2, 4, 4, 5 … 10: ten hours give 70 rows, hour by hour, with the seven days inside
// each hour. DIHO joins day and hour, so day 7 of hour 10 is "710".
TEST(SlotTable, SevenDaysPerHourNumberedByPlaceInTheList) {
  tvitest::TempDir dir;
  Strings orders;
  for (int i = 1; i <= 10; ++i) orders.push_back(std::to_string(i == 3 ? 4 : i));
  tvi::CrearDiasHoras(dir.path(), {"P-Ñ1", "", hourList(orders)}, tvi::Language::Valencian);
  const auto rows = readTable(dir.path(), TableId::DIASHORAST);
  ASSERT_EQ(rows.size(), 70u);
  EXPECT_EQ(rows[0], (Row{{"DIHO", "11"}, {"CODDIHO", ""}, {"DIA", "1"}, {"TEXTODIA", "Dilluns"},
                          {"HORA", "1"}, {"TEXTOHOR", "1"}, {"HORADESDE", "08:00"},
                          {"HORAHASTA", "08:55"}, {"MINUTOS", "55"}, {"SESION_ORDEN", "1"},
                          {"PLANTILLA", "P-Ñ1"}}));
  // Hour 3 holds order 4: HORA by place, TEXTOHOR and SESION_ORDEN by order.
  EXPECT_EQ(rows[2 * 7 + 2].at("DIHO"), "33");
  EXPECT_EQ(rows[2 * 7 + 2].at("HORA"), "3");
  EXPECT_EQ(rows[2 * 7 + 2].at("TEXTOHOR"), "4");
  EXPECT_EQ(rows[2 * 7 + 2].at("SESION_ORDEN"), "4");
  EXPECT_EQ(rows[9 * 7].at("DIHO"), "110");
  EXPECT_EQ(rows[9 * 7].at("HORA"), "10");
  EXPECT_EQ(rows[9 * 7 + 6].at("DIHO"), "710");
  EXPECT_EQ(rows[9 * 7 + 6].at("HORADESDE"), "16:15");
  for (const Row& r : rows) EXPECT_EQ(r.at("PLANTILLA"), "P-Ñ1");
}

// One hour gives seven rows, so TEXTODIA lists the week from Monday to Sunday.
TEST(SlotTable, DayNamesInTheLanguageGiven) {
  const Strings castilian{"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
  const Strings valencian{"Dilluns", "Dimarts", "Dimecres", "Dijous", "Divendres", "Dissabte", "Diumenge"};
  for (const auto& [language, names] : std::vector<std::pair<tvi::Language, Strings>>{
           {tvi::Language::Castilian, castilian}, {tvi::Language::Valencian, valencian}}) {
    tvitest::TempDir dir;
    tvi::CrearDiasHoras(dir.path(), {"P1", "", hourList({"1"})}, language);
    EXPECT_EQ(column(readTable(dir.path(), TableId::DIASHORAST), "TEXTODIA"), names);
  }
}

// MINUTOS is end minus start: 08:30 − 09:00 = −30, stored as is.
TEST(SlotTable, MinutesMayBeNegative) {
  tvitest::TempDir dir;
  tvi::CrearDiasHoras(dir.path(), {"P1", "", {tvi::hourLine("1", "09:00", "08:30")}}, tvi::Language::Castilian);
  EXPECT_EQ(readTable(dir.path(), TableId::DIASHORAST).at(0).at("MINUTOS"), "-30");
}

// The second call replaces the first table: no records remain, but all 11 fields do.
TEST(SlotTable, AnEmptyListGivesAnEmptyTable) {
  tvitest::TempDir dir;
  tvi::CrearDiasHoras(dir.path(), {"P1", "", hourList({"1", "2"})}, tvi::Language::Castilian);
  tvi::CrearDiasHoras(dir.path(), {"P1", "", {}}, tvi::Language::Castilian);
  auto table = tvi::bindTable(dir.path(), TableId::DIASHORAST, false);
  table->open();
  EXPECT_EQ(table->recordCount(), 0u);
  EXPECT_EQ(table->fields().size(), 11u);
}

// The third line's "10:xx" makes the call throw, and the file's bytes must match those from before
// it, so the table is not touched until every line has been read.
TEST(SlotTable, ABadLineLeavesThePreviousTableWhole) {
  tvitest::TempDir dir;
  tvi::CrearDiasHoras(dir.path(), {"P1", "", hourList({"1", "2"})}, tvi::Language::Castilian);
  const std::string before = tvitest::readFile(tvi::tableFile(dir.path(), TableId::DIASHORAST));
  Strings lines = hourList({"1", "2", "3"});
  lines[2] = tvi::hourLine("3", "10:xx", "11:00");
  EXPECT_THROW(tvi::CrearDiasHoras(dir.path(), {"P2", "", lines}, tvi::Language::Castilian), tvi::Error);
  EXPECT_EQ(tvitest::readFile(tvi::tableFile(dir.path(), TableId::DIASHORAST)), before);
}

}  // namespace
