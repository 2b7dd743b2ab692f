/*
 * Pins the exact output of Report, which gathers named counts, passed-over items and warnings
 * (each a kind plus a detail) and free notes, then renders them as indented JSON and as Spanish
 * text. Counts keep the order in which they were first set, and setting a name again replaces its
 * value in place. Items and warnings are grouped by kind in the order first met, and known kinds
 * get a readable heading. The text forms cut long groups to a limit and escape or repair every
 * string, so any change to wording or layout must update these literals.
 */
#include "common/report.h"

#include <gtest/gtest.h>

namespace tvi {
namespace {

// The JSON keys always come as run, counts, warnings, passed_over. Warnings are written before the
// passed-over items even though the item here was added first.
TEST(Report, WritesCountsWarningsAndItemsInOrderAsJson) {
  Report report;
  report.setCount("ASIGNOMT", 3);
  report.setCount("PROFT", 7);
  report.setCount("ASIGNOMT", 4);  // replaced in place
  report.add("sesion_sin_clase", "Sesión de 1ESO-A sin clase");
  report.addWarning("docente_en_dos_sitios", "El docente 1 está en dos sitios");
  // ASIGNOMT keeps its first position with the new value 4; it is not moved after PROFT.
  EXPECT_EQ(report.toJson("importar"),
            "{\n"
            "  \"run\": \"importar\",\n"
            "  \"counts\": {\n"
            "    \"ASIGNOMT\": 4,\n"
            "    \"PROFT\": 7\n"
            "  },\n"
            "  \"warnings\": [\n"
            "    {\n"
            "      \"kind\": \"docente_en_dos_sitios\",\n"
            "      \"detail\": \"El docente 1 está en dos sitios\"\n"
            "    }\n"
            "  ],\n"
            "  \"passed_over\": [\n"
            "    {\n"
            "      \"kind\": \"sesion_sin_clase\",\n"
            "      \"detail\": \"Sesión de 1ESO-A sin clase\"\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

TEST(Report, EscapesQuotesBackslashesAndControlCharacters) {
  Report report;
  // The literal is split after "\x01" and "\x7F" so that the following letters are not read as
  // more hex digits of the escape.
  report.add("k", "a\"b\\c\nd\te\x01" "f\x7F" "€");
  const std::string json = report.toJson("r\"un");
  EXPECT_NE(json.find(R"("run": "r\"un")"), std::string::npos);
  EXPECT_NE(json.find(R"("detail": "a\"b\\c\nd\te\u0001f)" "\x7F" "€\""), std::string::npos) << json;
}

// A byte that cannot stand where it is in UTF-8 becomes U+FFFD. This holds for a bad byte
// mid-text, one at the start, and a sequence cut short at the end, and it holds in items, warnings
// and notes alike.
TEST(Report, MalformedUtf8BecomesTheReplacementCharacter) {
  Report report;
  report.add("k", "Ingl\xE9s");  // Latin-1 byte in a UTF-8 text
  report.addWarning("k", "\xFF" "A1");
  // A lead byte with nothing after it is the truncated-at-end case.
  report.addNote("Fin\xC3");
  const std::string json = report.toJson("r");
  EXPECT_NE(json.find("\"Ingl\uFFFDs\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"\uFFFDA1\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"Fin\uFFFD\""), std::string::npos) << json;
}

// clear() empties counts, items, warnings and notes together. An empty object or array is written
// as {} or [] on the key's own line, and the notes key disappears.
TEST(Report, EmptyReportAndClear) {
  Report report;
  report.setCount("x", 1);
  report.add("a", "b");
  report.addWarning("c", "d");
  report.addNote("e");
  report.clear();
  EXPECT_EQ(report.toJson("r"),
            "{\n  \"run\": \"r\",\n  \"counts\": {},\n  \"warnings\": [],\n  \"passed_over\": []\n}\n");
  EXPECT_FALSE(report.hasSomethingToTell());
}

// The "notes" key is written only when there is a note, and always right after "run". The
// backslash in the note is doubled by the JSON escaping.
TEST(Report, NotesComeAfterTheRunAndOnlyWhenThere) {
  Report report;
  report.setCount("PROFT", 2);
  EXPECT_EQ(report.toJson("x").find("notes"), std::string::npos);
  report.addNote("Tablas escritas en «C:\\QTEMP».");
  EXPECT_EQ(report.toJson("x"),
            "{\n  \"run\": \"x\",\n  \"notes\": [\n    \"Tablas escritas en «C:\\\\QTEMP».\"\n  ],\n"
            "  \"counts\": {\n    \"PROFT\": 2\n  },\n  \"warnings\": [],\n  \"passed_over\": []\n}\n");
}

// groups() orders kinds by first appearance and keeps each kind's details in the order added. A
// known kind gets a Spanish heading, while an unknown kind uses its raw name as the heading.
TEST(Report, GroupsItemsByKindInTheOrderMetAndCutsLongKinds) {
  Report report;
  report.add("grupo_quitado", "g1");
  report.add("profesor_quitado", "p1");
  report.add("grupo_quitado", "g2");
  report.add("grupo_quitado", "g3");
  report.add("tipo_nuevo", "x");

  const auto groups = report.groups();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].heading, "Grupos quitados por no tener clases");
  EXPECT_EQ(groups[0].details, (std::vector<std::string>{"g1", "g2", "g3"}));
  EXPECT_EQ(groups[1].kind, "profesor_quitado");
  EXPECT_EQ(groups[2].heading, "tipo_nuevo");  // an unknown kind is shown as it is

  // With a limit of 2, the three grupo_quitado details print as g1, g2 and then "… y 1 más (véase
  // --report)", because 3 − 2 = 1 is left unshown. Groups at or under the limit print whole.
  EXPECT_EQ(report.passedOverText(2),
            "Grupos quitados por no tener clases (3):\n  g1\n  g2\n  … y 1 más (véase --report)\n"
            "Profesores quitados por no tener clases (1):\n  p1\n"
            "tipo_nuevo (1):\n  x\n");
  // A limit of 0 means no limit, so no ellipsis line appears.
  EXPECT_EQ(report.passedOverText(0).find("…"), std::string::npos);
  // The second argument replaces the "(véase --report)" suffix, and an empty one drops it while
  // the "… y N más" line stays.
  EXPECT_EQ(report.passedOverText(1, "").find("(véase"), std::string::npos);
  EXPECT_EQ(Report().passedOverText(), "");
}

// Warnings live apart from passed-over items. warningsText() opens with a header counting all
// warnings, singular or plural, and then groups them by kind like the items.
TEST(Report, WarningsAreGroupedApartFromTheItemsUnderTheirHeading) {
  Report report;
  EXPECT_EQ(report.warningsText(), "");
  report.add("grupo_quitado", "g1");
  report.addWarning("aula_con_dos_docentes", "a1");
  report.addWarning("docente_en_dos_sitios", "d1");
  report.addWarning("aula_con_dos_docentes", "a2");
  // The header counts all three warnings. With a limit of 1, the two-warning group shows a1 and
  // then "… y 1 más".
  EXPECT_EQ(report.warningsText(1),
            "Comprobación para ITACA (3 avisos):\n"
            "Aulas con dos profesores a la vez (2):\n  a1\n  … y 1 más (véase --report)\n"
            "Profesores en dos sitios a la vez (1):\n  d1\n");
  // passedOverText() shows only items; the warnings added above do not leak into it.
  EXPECT_EQ(report.passedOverText(), "Grupos quitados por no tener clases (1):\n  g1\n");
  Report one;
  one.addWarning("docente_en_dos_sitios", "d1");
  // 36 bytes is the whole singular header including its newline, because "ó" takes two bytes in
  // UTF-8.
  EXPECT_EQ(one.warningsText().substr(0, 36), "Comprobación para ITACA (1 aviso):\n");
}

// detailsText() is the unlimited form. It gives warnings first, then notes, then each item kind
// with "(N elementos)" or "(1 elemento)". When there are no items it ends with the "No se ha
// omitido" line instead.
TEST(Report, DetailsGiveTheNotesThenEachKindWithItsCount) {
  Report report;
  EXPECT_FALSE(report.hasSomethingToTell());
  EXPECT_EQ(report.detailsText(), "No se ha omitido ningún elemento.\n");

  report.addNote("Tablas de Velmaran escritas en «C:\\QTEMP».");
  // A note alone is enough for hasSomethingToTell() to be true, even with no items or warnings.
  EXPECT_TRUE(report.hasSomethingToTell());
  EXPECT_EQ(report.detailsText(),
            "Tablas de Velmaran escritas en «C:\\QTEMP».\n\nNo se ha omitido ningún elemento.\n");

  Report items;
  items.add("grupo_quitado", "g1");
  items.add("profesor_quitado", "p1");
  items.add("grupo_quitado", "g2");
  EXPECT_TRUE(items.hasSomethingToTell());
  EXPECT_EQ(items.detailsText(),
            "Grupos quitados por no tener clases (2 elementos):\n  g1\n  g2\n"
            "Profesores quitados por no tener clases (1 elemento):\n  p1\n");

  // The check's warnings come first, before the notes.
  Report warned;
  warned.addNote("Archivo escrito.");
  warned.addWarning("itaca_aula_desconocida", "w1");
  EXPECT_TRUE(warned.hasSomethingToTell());
  // In the warnings section the header has no count and each kind carries its element count. A
  // blank line separates the sections, and the closing line still appears because warnings are not
  // items.
  EXPECT_EQ(warned.detailsText(),
            "Comprobación para ITACA:\n"
            "Aulas que no están en el documento de ITACA (1 elemento):\n  w1\n\n"
            "Archivo escrito.\n\nNo se ha omitido ningún elemento.\n");
}

}  // namespace
}  // namespace tvi
