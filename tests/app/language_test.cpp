/*
 * Checks, for every row of the shared case table, how a typed language text is parsed and which
 * language the names, the day names and the name search each end up using. Then the note is
 * compared in full for a recognised text, an unrecognised one and a blank one. The note lists the
 * places in the order they are given and ends with the same advice in both unrecognised cases.
 */
#include "app/language.h"

#include <gtest/gtest.h>

#include "support/language_cases.h"

namespace tvi {
namespace {

TEST(Language, EachPlaceTakesWhatTheTableOfCasesSays) {
  for (const tvitest::LanguageCase& c : tvitest::languageCases()) {
    const std::optional<Language> parsed = parseLanguage(c.typed);
    EXPECT_EQ(parsed, c.parsed) << c.typed;
    EXPECT_EQ(languageFor(LanguageUse::Names, parsed), c.names) << c.typed;
    EXPECT_EQ(languageFor(LanguageUse::DayNames, parsed), c.days) << c.typed;
    EXPECT_EQ(languageFor(LanguageUse::NameSearch, parsed), c.nameSearch) << c.typed;
  }
}

TEST(Language, TheNoteSaysWhatEachPlaceTookForATextNamingNeither) {
  // A text the parser recognises gives an empty note.
  EXPECT_EQ(languageNote("Valencià", {LanguageUse::Names, LanguageUse::DayNames}), "");
  EXPECT_EQ(languageNote("catalán", {LanguageUse::Names, LanguageUse::NameSearch, LanguageUse::DayNames}),
            "El idioma «catalán» no es valenciano ni castellano: los nombres de asignaturas, "
            "ocupaciones y plantillas se han tomado en castellano; las asignaturas sin código en "
            "ASIGNOMT no se han buscado por su nombre; los días de la semana de DIASHORAST se han "
            "escrito en valenciano. Para tomar los textos en valenciano o en castellano, indique "
            "VALENCIÁ o CASTELLANO.");
  EXPECT_EQ(languageNote("  ", {LanguageUse::DayNames}),
            "No se ha indicado el idioma: los días de la semana de DIASHORAST se han escrito en "
            "valenciano. Para tomar los textos en valenciano o en castellano, indique VALENCIÁ o "
            "CASTELLANO.");
}

}  // namespace
}  // namespace tvi
