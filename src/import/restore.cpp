/*
 * Puts a kept set back by refusing a damaged set or tables in use, then reading each file, checked
 * against its manifest, into a fresh staging folder and committing it as a restore. Every failure
 * is rethrown as an Error that names the set and describes it.
 */
#include "import/restore.h"

#include "common/error.h"
#include "common/path_text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "import/staging.h"
#include "tables/replacement.h"
#include "tables/table_messages.h"

namespace fs = std::filesystem;

namespace tvi {

std::optional<fs::path> restoreKeptSet(const fs::path& tablesFolder, const KeptSet& set) {
  const std::string which = "la copia " + set.name + " (" + set.describe() + ")";
  auto refused = [&](const std::string& why) {
    return Error("No se ha restaurado " + which + ": " + why);
  };
  if (!set.damage.empty())
    throw refused("está dañada, " + set.damage + ". " + kNoTableChanged);
  try {
    checkTablesNotInUse(tablesFolder);
  } catch (const Error& e) {
    throw refused(e.what());
  }

  std::optional<StagedTables> staged;
  try {
    staged.emplace(tablesFolder);
  } catch (const Error& e) {
    throw refused(e.what());
  }
  for (const KeptFile& file : set.files) {
    std::string damage;
    // A file can change after the set was listed, so each one is checked again before it is
    // staged.
    const std::string bytes = readKeptFile(set, file, damage);
    if (!damage.empty())
      throw refused("está dañada, " + damage + ". " + kNoTableChanged);
    try {
      writeFileDurably(staged->folder() / file.name, bytes);
    } catch (const FileIoError& e) {
      throw refused("no se ha podido preparar " + keptFileNoun(file.name) + " en «" +
                    displayPath(tablesFolder) + "» (" + e.reason() + "). " + kNoTableChanged);
    }
  }
  SetCause cause;
  cause.restore = true;
  cause.restoredSet = set.name;
  // commit passes this cause to originAfter, so the restored set's origin becomes the record of
  // the current tables.
  cause.restoredOrigin = set.origin;
  try {
    return staged->commit(cause);
  } catch (const Error& e) {
    throw refused(e.what());
  }
}

}  // namespace tvi
