#pragma once
// The tables an import replaces are not thrown away: they go, as they
// were, into a set of their own inside the tables folder
// (TransVelmarItaca/anteriores/2026-12-13_09-15-04/), with a manifest
// giving the time, what replaced them, and the size and SHA-256 of each
// file. Velmaran reads only the tables folder itself, never these.
//
// A restore puts a set back through the same all-or-nothing replacement,
// and keeps the tables it replaces as a set of their own, so that it can
// be undone in turn. The newest sets are kept up to kKeptSetsLimit.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tvi {

inline constexpr std::size_t kKeptSetsLimit = 10;
inline constexpr const char* kManifestName = "manifiesto.txt";

// "<tables>/TransVelmarItaca/anteriores".
std::filesystem::path keptSetsFolder(const std::filesystem::path& tablesFolder);

// What made a set of tables: the import that wrote them, when known.
// Each import records it beside the tables it writes
// (TransVelmarItaca/tablas_actuales.txt), a restore records that of the
// tables it puts back, and a set keeps that of the tables it holds.
struct TablesOrigin {
  std::string time;  // "2026-12-13 09:15:04"; empty when not known
  std::filesystem::path inputFile;
  std::string templateCode;

  bool known() const { return !time.empty(); }
};

// What replaced the tables of a set.
struct SetCause {
  bool restore = false;
  // An import: its input file, template and language.
  std::filesystem::path inputFile;
  std::string templateCode, language;
  // A restore: the name of the set it put back, and what made its tables.
  std::string restoredSet;
  TablesOrigin restoredOrigin;
};

struct KeptFile {
  std::string name;  // as it was in the tables folder, "ASIGNOMT.DBF"
  std::uint64_t size = 0;
  std::string sha256;
};

struct KeptSet {
  std::string name;  // its folder's name, "2026-12-13_09-15-04"
  std::filesystem::path folder;
  std::string time;  // "2026-12-13 09:15:04"
  SetCause cause;
  TablesOrigin origin;  // what made the tables it holds
  std::vector<KeptFile> files;
  // Why it cannot be restored, in Spanish ("falta la tabla ASIGT"); empty
  // when it can.
  std::string damage;

  // "antes de importar «centro.xml», plantilla P1", "antes de restaurar
  // la copia 2026-12-13_09-15-04"; led, when their origin is known, by
  // "las de «anterior.xml», plantilla P2 (importadas el 2026-12-12
  // 18:00:00), guardadas ".
  std::string describe() const;
};

// The kept sets, newest first, with their manifests read. A set whose
// manifest is missing or unreadable is listed with its damage.
std::vector<KeptSet> listKeptSets(const std::filesystem::path& tablesFolder);

// Reads every file of the set and sets `damage` when one is missing or
// differs from the manifest.
void verifyKeptSet(KeptSet& set);

// Creates the folder of a new set named after `time`; a second set of the
// same second gets "-2", then "-3"... Throws Error when it cannot.
std::filesystem::path createSetFolder(const std::filesystem::path& keptFolder,
                                      const std::tm& time);

// Writes the manifest of `files`, which are already in the set's folder
// and were made as `held` says. Throws on failure.
void writeManifest(const std::filesystem::path& setFolder, const std::tm& time,
                   const SetCause& cause, const TablesOrigin& held,
                   const std::vector<std::filesystem::path>& files);

// What made the tables `cause` puts in place at `time`: the import itself,
// or for a restore what made those of the set it puts back.
TablesOrigin originAfter(const SetCause& cause, const std::tm& time);

// What made the tables of the tables folder, as the last import or restore
// recorded it; not known when nothing was recorded or the record does not
// read.
TablesOrigin readTablesOrigin(const std::filesystem::path& tablesFolder);
// Records it (an origin not known removes the record). Throws Error.
void recordTablesOrigin(const std::filesystem::path& tablesFolder, const TablesOrigin& origin);

// Removes the set's folder when it holds nothing of the person's (only its
// manifest, or nothing): a set given up halfway. Its parent folders go too
// when that leaves them empty.
void discardSetFolder(const std::filesystem::path& setFolder);

// Removes the oldest sets beyond kKeptSetsLimit, never `keep`; failures
// are left alone (an old set that stays does no harm).
void pruneKeptSets(const std::filesystem::path& tablesFolder,
                   const std::filesystem::path& keep);

// Puts `set` back in the tables folder: every file is read and checked
// against the manifest before anything is replaced; then the live tables
// are replaced together, all or nothing. Returns the set that keeps the
// tables replaced (none when there were none). Throws Error naming the set.
std::optional<std::filesystem::path> restoreKeptSet(const std::filesystem::path& tablesFolder,
                                                    const KeptSet& set);

}  // namespace tvi
