#pragma once
// The language of the texts a run takes from an ITACA file (the "_val" or
// "_cas" attribute) and writes into the slot table (the day names).
//
// What the person typed in a language box is read once into a Language;
// each place that uses it then asks languageFor(), where the one table of
// fallbacks lives: a text that names neither language is taken, as it always
// has been, in Castilian for the names, in Valencian for the day names, and
// not at all for step 6's search of a subject by its name.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tvi {

enum class Language { Valencian, Castilian };

// The two items of the language boxes, as they are shown.
inline constexpr const char* kValenciano = "VALENCIÁ";
inline constexpr const char* kCastellano = "CASTELLANO";

// The language a typed text names: either item, or another spelling of it
// in any letter case, with or without accents, blanks around it ignored.
// Valencian: "valencià", "valencia", "valenciano", "valenciana", "val".
// Castilian: "castellano", "castellana", "castellà", "cas", "español",
// "espanyol" (the name a Valencian speaker may well type). Nothing for any
// other text, the empty one included: those get the fallbacks.
std::optional<Language> parseLanguage(std::string_view typed);

// The places a run reads the language.
enum class LanguageUse {
  Names,       // steps 1 and 2, the chooser's description: "nombre_val"...
  DayNames,    // the slot table DIASHORAST: "Dilluns" or "Lunes"
  NameSearch,  // step 6: a subject without a code in ASIGNOMT, by its name
};

// The language `use` takes for what the person typed (`typed`, as
// parseLanguage read it). Nothing only for NameSearch without a language:
// the search by name is then not tried.
std::optional<Language> languageFor(LanguageUse use, std::optional<Language> typed);

// The attribute of an ITACA element that holds its name in `language`:
// "nombre_val" or "nombre_cas" for `stem` "nombre".
std::string inLanguage(const char* stem, Language language);

// A note for the run's report when `typed` names neither language: which
// language each of `uses` took instead. Empty when it names one.
std::string languageNote(std::string_view typed, std::initializer_list<LanguageUse> uses);

}  // namespace tvi
