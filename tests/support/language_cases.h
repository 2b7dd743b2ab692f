#pragma once
// What the person may type as the language, and what each place that reads
// it takes: the one table the language tests of every area go through.

#include <optional>
#include <vector>

#include "app/language.h"

namespace tvitest {

struct LanguageCase {
  const char* typed;
  std::optional<tvi::Language> parsed;
  tvi::Language names;                     // steps 1 and 2, the chooser
  tvi::Language days;                      // the slot table
  std::optional<tvi::Language> nameSearch;  // step 6; nothing: no name tried
};

inline const std::vector<LanguageCase>& languageCases() {
  constexpr auto V = tvi::Language::Valencian;
  constexpr auto C = tvi::Language::Castilian;
  static const std::vector<LanguageCase> cases = {
      // The two items of the language box.
      {"VALENCIÁ", V, V, V, V},
      {"CASTELLANO", C, C, C, C},
      // Other spellings: any case, with or without accents, blanks around.
      {"Valencià", V, V, V, V},
      {"valenciá", V, V, V, V},
      {"VALENCIA", V, V, V, V},
      {"valenciano", V, V, V, V},
      {" val ", V, V, V, V},
      {"castellano", C, C, C, C},
      {"Castellà", C, C, C, C},
      {"CAS", C, C, C, C},
      {"Español", C, C, C, C},
      {"espanyol", C, C, C, C},
      // Neither: each place falls back as it always has.
      {"otra cosa", std::nullopt, C, V, std::nullopt},
      {"", std::nullopt, C, V, std::nullopt},
      {"valencian", std::nullopt, C, V, std::nullopt},
      {"VALENCIÁ CASTELLANO", std::nullopt, C, V, std::nullopt},
  };
  return cases;
}

}  // namespace tvitest
