/*
 * Finds, names, lists, checks and prunes the kept sets of replaced tables, and reads and writes
 * the record of what made the current tables. setFolders scans the kept folder for subfolders
 * whose names parse as a set's order and sorts them newest first; both listKeptSets and
 * pruneKeptSets rely on that order. listKeptSets fills each KeptSet from its manifest, and a
 * manifest fault goes into the set's damage instead of being thrown. readKeptFile and
 * verifyKeptSet then compare each file's bytes with the size and SHA-256 the manifest gives.
 * newSetFolder picks an unused name before a set is renamed into place.
 */
#include "import/kept_sets.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/path_text.h"
#include "common/sha256.h"
#include "disk/file_error.h"
#include "disk/atomic_file.h"
#include "disk/file_system.h"
#include "tables/table_messages.h"

namespace fs = std::filesystem;

namespace tvi {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The order of a set's name, "2026-12-13_09-15-04" or "...-04-2": the time,
// then the number of the set within its second (1 when it has none).
// Nothing for a name that no set has.
std::optional<std::pair<std::string, unsigned long>> setOrder(const std::string& name) {
  // Each 'd' must be a digit and every other character must match exactly; kLength is 19 because
  // sizeof counts the terminating null.
  static constexpr char kPattern[] = "dddd-dd-dd_dd-dd-dd";
  constexpr std::size_t kLength = sizeof kPattern - 1;
  if (name.size() < kLength) return std::nullopt;
  for (std::size_t i = 0; i < kLength; ++i)
    if (kPattern[i] == 'd' ? !isDigit(name[i]) : name[i] != kPattern[i]) return std::nullopt;
  // A bare name counts as number 1 of its second, so it sorts below any "-2" of the same second.
  if (name.size() == kLength) return std::make_pair(name, 1ul);
  const std::string rest = name.substr(kLength);
  // The suffix is a '-' and 1 to 5 digits, so stoul stays within unsigned long;
  // "2026-12-13_09-15-04-2" gives ("2026-12-13_09-15-04", 2), while "-" alone or "-2a" gives
  // nothing.
  if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' ||
      !std::all_of(rest.begin() + 1, rest.end(), isDigit))
    return std::nullopt;
  return std::make_pair(name.substr(0, kLength), std::stoul(rest.substr(1)));
}

// The folders of the kept sets, newest first.
std::vector<fs::path> setFolders(const fs::path& keptFolder) {
  // The order comes first in each pair so the sort compares the zero-padded time text, which
  // orders as the clock does, and then the number within the second.
  std::vector<std::pair<std::pair<std::string, unsigned long>, fs::path>> found;
  std::error_code ec;
  // A missing or unreadable folder, or an error partway through, ends the scan with whatever was
  // found so far, possibly nothing.
  for (auto it = fs::directory_iterator(keptFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code typeError;
    // An entry whose type cannot be read is skipped like a plain file.
    if (!it->is_directory(typeError)) continue;
    if (auto order = setOrder(displayPath(it->path().filename())))
      found.emplace_back(std::move(*order), it->path());
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> folders;
  for (auto& f : found) folders.push_back(std::move(f.second));
  return folders;
}

// Reads the manifest into `set`; a fault goes to set.damage.
void readManifest(KeptSet& set) {
  std::string bytes;
  try {
    // A missing manifest gets its own message; any other read fault carries the reason.
    bytes = readFileLocked(set.folder / kManifestName);
  } catch (const FileIoError& e) {
    set.damage = e.kind() == FileFailure::NotFound
                     ? std::string("falta su manifiesto (") + kManifestName + ")"
                     : "no se puede leer su manifiesto: " + e.reason();
    return;
  }
  // On a bad line, parseManifest still returns what it read before it, and that is copied into the
  // set alongside the damage.
  Manifest manifest = parseManifest(bytes, set.damage);
  set.time = std::move(manifest.time);
  set.cause = std::move(manifest.cause);
  set.origin = std::move(manifest.origin);
  set.files = std::move(manifest.files);
}

}  // namespace

fs::path keptSetsFolder(const fs::path& tablesFolder) {
  return tablesFolder / "TransVelmarItaca" / "anteriores";
}

// Where the tables folder's origin is recorded, beside the kept sets.
fs::path originRecord(const fs::path& tablesFolder) {
  // The parent of the kept folder, so the record sits in "<tables>/TransVelmarItaca".
  return keptSetsFolder(tablesFolder).parent_path() / "tablas_actuales.txt";
}

std::string KeptSet::describe() const {
  std::string d;
  if (cause.restore) {
    d = "antes de restaurar la copia " + cause.restoredSet;
  } else {
    d = "antes de importar «" + displayPath(cause.inputFile.filename()) + "»";
    if (!cause.templateCode.empty()) d += ", plantilla " + cause.templateCode;
  }
  // Without a known origin, only the part naming what replaced the tables is returned.
  if (!origin.known()) return d;
  std::string made = "las de «" + displayPath(origin.inputFile.filename()) + "»";
  if (!origin.templateCode.empty()) made += ", plantilla " + origin.templateCode;
  return made + " (importadas el " + origin.time + "), guardadas " + d;
}

TablesOrigin readTablesOrigin(const fs::path& tablesFolder) {
  std::string bytes;
  try {
    bytes = readFileLocked(originRecord(tablesFolder));
  } catch (const FileIoError&) {
    // Any read fault yields a default origin, whose empty time makes known() false.
    return {};
  }
  TablesOrigin origin;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    // CRLF endings are accepted. Lines that are comments or have no '=' are skipped, and
    // readOriginLine ignores unknown keys, so a record with no "fecha" line stays not known.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    readOriginLine(origin, line.substr(0, eq), line.substr(eq + 1));
  }
  return origin;
}

void recordTablesOrigin(const fs::path& tablesFolder, const TablesOrigin& origin) {
  const fs::path record = originRecord(tablesFolder);
  // An unknown origin removes the record instead of writing one with an empty time.
  if (!origin.known()) {
    removeQuietly(record);
    return;
  }
  // The TransVelmarItaca folder may not exist yet when no set has been made.
  createFolders(record.parent_path());
  // The empty prefix writes the plain keys fecha, archivo and plantilla that readTablesOrigin
  // reads back.
  replaceFileAtomically(record, "# TransVelmarItaca: la importación que hizo las tablas de esta carpeta.\n" +
                                    originLines(origin, ""));
}

std::vector<KeptSet> listKeptSets(const fs::path& tablesFolder) {
  std::vector<KeptSet> sets;
  for (const fs::path& folder : setFolders(keptSetsFolder(tablesFolder))) {
    KeptSet set;
    set.folder = folder;
    set.name = displayPath(folder.filename());
    readManifest(set);
    if (set.time.empty()) {
      // The time its name carries, as the manifest would have it.
      set.time = set.name.substr(0, 10) + " " + set.name.substr(11, 8);
      std::replace(set.time.begin() + 11, set.time.end(), '-', ':');
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

std::string readKeptFile(const KeptSet& set, const KeptFile& file, std::string& damage) {
  std::string bytes;
  try {
    // The caller must pass an empty `damage`, because a good read never clears it.
    bytes = readFileLocked(set.folder / file.name);
  } catch (const FileIoError& e) {
    damage = e.kind() == FileFailure::NotFound
                 ? "falta " + keptFileNoun(file.name)
                 : "no se puede leer " + keptFileNoun(file.name) + ": " + e.reason();
    return {};
  }
  // The size is compared first, so the hash is computed only when the sizes agree. On a mismatch
  // the bytes are still returned, and callers must check `damage`.
  if (bytes.size() != file.size || sha256Hex(bytes) != file.sha256)
    damage = keptFileNoun(file.name) + " ha cambiado desde que se guardó";
  return bytes;
}

void verifyKeptSet(KeptSet& set) {
  for (const KeptFile& file : set.files) {
    // This stops at the first fault, including one from the manifest, so a set already damaged
    // reads none of its files.
    if (!set.damage.empty()) return;
    readKeptFile(set, file, set.damage);
  }
}

fs::path newSetFolder(const fs::path& keptFolder, const std::tm& time) {
  char base[64];
  std::snprintf(base, sizeof base, "%04d-%02d-%02d_%02d-%02d-%02d", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  // The first candidate is the bare time and the next ones are "-2" through "-999".
  for (unsigned n = 1; n < 1000; ++n) {
    const fs::path candidate =
        keptFolder / (n == 1 ? std::string(base) : std::string(base) + "-" + std::to_string(n));
    std::error_code ec;
    // symlink_status is used so that a dangling link still counts as a taken name.
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
  throw Error("No se puede dar nombre a la copia de las tablas anteriores en «" +
              displayPath(keptFolder) + "»: " +
              fileErrorReason(std::make_error_code(std::errc::file_exists)) +
              ". Retire copias antiguas de esa carpeta y vuelva a intentarlo. " + kNoTableChanged);
}

void pruneKeptSets(const fs::path& tablesFolder, const fs::path& keep, const fs::path& trash) {
  const auto folders = setFolders(keptSetsFolder(tablesFolder));
  // The set just made stays even when a clock set back makes it look older
  // than the rest.
  const bool keepListed = std::find(folders.begin(), folders.end(), keep) != folders.end();
  // Example with 12 sets, `keep` listed and newest: room is 9, so `keep` and the next 9 stay, and
  // the 2 oldest go to `trash`.
  const std::size_t room = kKeptSetsLimit - (keepListed ? 1 : 0);
  std::size_t others = 0;
  for (const fs::path& folder : folders) {
    // Because of the short-circuit, `others` is counted only for folders other than `keep`.
    if (folder == keep || ++others <= room) continue;
    try {
      // A set that cannot be moved stays where it is, and the rest are still tried.
      fileSystem().rename(folder, trash / folder.filename());
    } catch (const FileIoError&) {
    }
  }
}

}  // namespace tvi
