/*
 * Maps what was typed in a language box to a Language and builds the texts that depend on it.
 * folded() normalises the typed text so that parseLanguage() can compare it exactly against
 * kSpellings. languageFor() and languageNote() both read kFallbacks through fallbackOf(), so the
 * language a use takes and the note that reports it come from the same row.
 */
#include "app/language.h"

#include <array>

#include "common/text.h"

namespace tvi {

namespace {

// Upper case without accents, in Windows-1252: "Valencià" gives "VALENCIA".
std::string folded(std::string_view utf8) {
  // The base letter of À (0xC0) to Ý (0xDD); '.' keeps the letter.
  static constexpr std::string_view kBase = "AAAAAA.CEEEEIIII.NOOOOO.OUUUUY";
  // Bytes outside 0xC0 to 0xDD are left alone, so accented lower-case letters reach the table only
  // through the upper-casing done first.
  std::string text = ansiUpper(toAnsi(trimmed(utf8)));
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xC0 && b < 0xC0 + kBase.size() && kBase[b - 0xC0] != '.') c = kBase[b - 0xC0];
  }
  return text;
}

struct Spelling {
  const char* folded;
  Language language;
};

// Compared with == against folded text, so each entry must already be upper case, unaccented and
// without blanks, or it never matches.
constexpr std::array<Spelling, 11> kSpellings = {{
    {"VALENCIA", Language::Valencian},
    {"VALENCIANO", Language::Valencian},
    {"VALENCIANA", Language::Valencian},
    {"VAL", Language::Valencian},
    {"CASTELLANO", Language::Castilian},
    {"CASTELLANA", Language::Castilian},
    {"CASTELLA", Language::Castilian},
    {"CAS", Language::Castilian},
    {"ESPANOL", Language::Castilian},
    {"ESPANYOL", Language::Castilian},
    {"ESPANOLA", Language::Castilian},
}};

// What each use takes for a text that names neither language, and how the
// run's note says so.
struct Fallback {
  LanguageUse use;
  std::optional<Language> language;
  const char* note;
};

constexpr std::array<Fallback, 3> kFallbacks = {{
    {LanguageUse::Names, Language::Castilian,
     "los nombres de asignaturas, ocupaciones y plantillas se han tomado en castellano"},
    {LanguageUse::DayNames, Language::Valencian,
     "los días de la semana de DIASHORAST se han escrito en valenciano"},
    {LanguageUse::NameSearch, std::nullopt,
     "las asignaturas sin código en ASIGNOMT no se han buscado por su nombre"},
}};

// Each of the three LanguageUse values has a row, so the last return is reached only for a value
// outside them.
const Fallback& fallbackOf(LanguageUse use) {
  for (const Fallback& f : kFallbacks)
    if (f.use == use) return f;
  return kFallbacks.front();
}

}  // namespace

std::optional<Language> parseLanguage(std::string_view typed) {
  const std::string text = folded(typed);
  for (const Spelling& s : kSpellings)
    if (text == s.folded) return s.language;
  return std::nullopt;
}

std::optional<Language> languageFor(LanguageUse use, std::optional<Language> typed) {
  return typed ? typed : fallbackOf(use).language;
}

std::string inLanguage(const char* stem, Language language) {
  return std::string(stem) + (language == Language::Valencian ? "_val" : "_cas");
}

// For typed "  inglés " and {Names, DayNames}: "El idioma «inglés» no es valenciano ni castellano:
// " then the Names note, "; " and the DayNames note, then ". Para tomar…"; with no uses the colon
// part is left out.
std::string languageNote(std::string_view typed, std::initializer_list<LanguageUse> uses) {
  if (parseLanguage(typed)) return {};
  const std::string shown = trimmed(typed);
  std::string note = shown.empty() ? std::string("No se ha indicado el idioma")
                                   : "El idioma «" + shown + "» no es valenciano ni castellano";
  const char* separator = ": ";
  for (LanguageUse use : uses) {
    note += separator;
    note += fallbackOf(use).note;
    separator = "; ";
  }
  return note + ". Para tomar los textos en valenciano o en castellano, indique " + kValenciano +
         " o " + kCastellano + ".";
}

}  // namespace tvi
