#pragma once
// The tables an import replaces are not thrown away: they go, as they
// were, into a set of their own inside the tables folder
// (TransVelmarItaca/anteriores/2026-12-13_09-15-04/), with a manifest
// (import/manifest.h). Velmaran reads only the tables folder itself, never
// these. A restore (import/restore.h) puts a set back and keeps the tables
// it replaces as a set in turn. The newest sets are kept up to
// kKeptSetsLimit.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "import/manifest.h"

namespace tvi {

inline constexpr std::size_t kKeptSetsLimit = 10;

// "<tables>/TransVelmarItaca/anteriores".
std::filesystem::path keptSetsFolder(const std::filesystem::path& tablesFolder);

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

// The bytes of one file of the set, checked against the manifest; the
// damage found, if any, goes to `damage`.
std::string readKeptFile(const KeptSet& set, const KeptFile& file, std::string& damage);

// Reads every file of the set and sets `damage` when one is missing or
// differs from the manifest.
void verifyKeptSet(KeptSet& set);

// The folder for a new set named after `time`, not made yet (the set gets
// there whole, by one rename); a second set of the same second gets "-2",
// then "-3"... Throws Error when every name is taken.
std::filesystem::path newSetFolder(const std::filesystem::path& keptFolder, const std::tm& time);

// What made the tables of the tables folder, as the last import or restore
// recorded it (TransVelmarItaca/tablas_actuales.txt); not known when
// nothing was recorded or the record does not read.
TablesOrigin readTablesOrigin(const std::filesystem::path& tablesFolder);
// Records it (an origin not known removes the record). Throws Error.
void recordTablesOrigin(const std::filesystem::path& tablesFolder, const TablesOrigin& origin);

// Removes the oldest sets beyond kKeptSetsLimit, never `keep`: each is
// first moved into `trash` (a work folder of the same disk, removed with
// what it holds), so that a removal cut off halfway never leaves a set
// half there. Failures are left alone (an old set that stays does no harm).
void pruneKeptSets(const std::filesystem::path& tablesFolder, const std::filesystem::path& keep,
                   const std::filesystem::path& trash);

}  // namespace tvi
