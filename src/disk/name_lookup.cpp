/*
 * Finds a file in a folder whatever the letter case of its name, folding only the ASCII letters.
 * findNoCase tries the exact name first and reads the folder's entries only when that misses. On
 * Windows the first try is a system search that also returns the folder's spelling of the name.
 * openableNoCase gives a path that will open, and findAllNoCase collects the matching entries for
 * a list of names.
 */
#include "disk/name_lookup.h"

#include <algorithm>
#include <system_error>

#include "common/path_text.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tvi {

namespace fs = std::filesystem;

// Only A to Z are folded. The UTF-8 bytes of accented letters must match exactly, so "Ñ" and "ñ"
// differ.
bool asciiEqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

fs::path findNoCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::path exact = folder / utf8Path(name);
#ifdef _WIN32
  // Windows finds the file whatever the case of `name` and answers with the
  // name as the folder spells it, which is what messages show: one lookup,
  // where reading the whole folder would cost as much as a table's write.
  if (name.find_first_of("*?<>\"") == std::string::npos) {
    WIN32_FIND_DATAW found{};
    // This search treats * and ? as wildcards, which is why names containing them skip it and go
    // straight to reading the folder.
    const HANDLE search = FindFirstFileExW(exact.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return exact;
    FindClose(search);
    fs::path spelled = folder / found.cFileName;
    // The returned name is kept only if it equals `name` without ASCII case; otherwise the whole
    // folder is read below.
    if (asciiEqualNoCase(displayPath(spelled.filename()), name)) return spelled;
  }
#else
  // On POSIX the exact spelling is tried first, so the common case costs one status call rather
  // than a folder read.
  if (fs::exists(exact, ec)) return exact;
#endif
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (asciiEqualNoCase(displayPath(it->path().filename()), name)) return it->path();
  }
  // When nothing matches, the exact path is returned even though no such entry exists, so callers
  // can still report or create it.
  return exact;
}

fs::path openableNoCase(const fs::path& folder, const std::string& name) {
#ifdef _WIN32
  // Windows opens a name in any letter case, so no lookup is needed.
  return folder / utf8Path(name);
#else
  return findNoCase(folder, name);
#endif
}

std::vector<fs::path> findAllNoCase(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    entries.push_back(it->path());
  // Results follow the order of `names`, then folder order within each name. On POSIX both "a.txt"
  // and "A.TXT" are added for one name, and a name with no match adds nothing, so the result may
  // be shorter or longer than `names`.
  std::vector<fs::path> found;
  for (const std::string& name : names)
    for (const fs::path& entry : entries)
      if (asciiEqualNoCase(displayPath(entry.filename()), name)) found.push_back(entry);
  return found;
}

}  // namespace tvi
