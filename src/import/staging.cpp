#include "import/staging.h"

#include <new>
#include <vector>

#include "common/error.h"
#include "common/local_time.h"
#include "common/path_text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "disk/name_lookup.h"
#include "import/kept_sets.h"
#include "tables/catalogue.h"
#include "tables/replacement.h"
#include "tables/table_messages.h"

namespace fs = std::filesystem;

namespace tvi {

namespace {

// What the replacement does, for the note of a recovery.
std::string describe(const SetCause& cause) {
  if (cause.restore) return "restauración de la copia " + cause.restoredSet;
  return "importación de «" + displayPath(cause.inputFile.filename()) + "»";
}

// Records what made the tables of `live`; a record that cannot be written
// is left out (their origin is then not known) rather than stop the run.
void noteOrigin(const fs::path& live, const TablesOrigin& origin) noexcept {
  try {
    recordTablesOrigin(live, origin);
  } catch (...) {
    recordTablesOrigin(live, {});  // removed: no record rather than a wrong one
  }
}

}  // namespace

StagedTables::StagedTables(fs::path liveFolder) : live_(std::move(liveFolder)) {
  try {
    staging_ = std::make_unique<WorkFolder>(live_, kStagingPrefix);
  } catch (const FileIoError& e) {
    throw Error("No se puede escribir en la carpeta de las tablas «" + displayPath(live_) + "» (" +
                e.reason() +
                "). Compruebe que tiene permiso de escritura y espacio libre en el disco. " +
                kNoTableChanged);
  }
}

StagedTables::~StagedTables() = default;

std::optional<fs::path> StagedTables::commit(const SetCause& cause) {
  checkTablesNotInUse(live_);

  // Every rename is planned before the first one is done: once the live
  // folder starts to change nothing may fail unnoticed, and a failed
  // allocation halfway would leave the folder half replaced. The files of
  // the seven tables, whatever the case of their names: each folder is read
  // once.
  std::vector<std::string> names;
  for (TableId id : importedTables())
    for (const char* ext : {".DBF", ".MDX"}) names.push_back(tableDef(id).name + std::string(ext));
  const std::vector<fs::path> previous = findAllNoCase(live_, names);
  const std::vector<fs::path> replacing = findAllNoCase(folder(), names);
  const std::tm now = localNow();
  const TablesOrigin held = readTablesOrigin(live_);
  // Nothing to keep on a first import into an empty folder. The previous
  // files gather in the staging folder; the gathering, manifest and all,
  // then becomes their set by one rename.
  const fs::path keptFolder = keptSetsFolder(live_);
  const fs::path set = previous.empty() ? fs::path() : newSetFolder(keptFolder, now);
  const fs::path gathering = folder() / "anteriores";
  std::vector<TableMove> moves;
  std::vector<fs::path> gathered;
  for (const fs::path& f : previous) {
    gathered.push_back(gathering / f.filename());
    moves.push_back({f, gathered.back()});
  }
  if (!set.empty()) moves.push_back({gathering, set});
  // Stopped before the set has its place, the replacement is undone; after
  // it, completed.
  const std::size_t undoneBelow = moves.size();
  for (const fs::path& f : replacing) moves.push_back({f, live_ / f.filename()});
  TableReplacement replacement(live_, folder(), describe(cause), set, std::move(moves),
                               undoneBelow);

  auto giveUp = [&](const std::string& reason) {
    // Whatever could not be walked back stays, with the record, for the
    // next run: the staging folder may hold previous tables.
    if (!replacement.undo()) staging_->keep();
    return Error("No se han podido sustituir las tablas de «" + displayPath(live_) + "» (" + reason +
                 "). Se han dejado las tablas anteriores tal como estaban; compruebe que tiene "
                 "permiso de escritura en la carpeta y espacio libre en el disco, y vuelva a "
                 "intentarlo.");
  };
  try {
    // The new tables are on the disk before any of them takes a previous
    // one's place: a power cut afterwards finds them whole.
    for (const fs::path& f : replacing) flushFile(f);
    if (!set.empty()) fileSystem().createFolder(gathering);
    replacement.begin(now);
    replacement.moveUpTo(previous.size());
    if (!set.empty()) {
      // The manifest describes the very bytes gathered, before the set
      // takes its place among the others.
      writeFileDurably(gathering / kManifestName, manifestText(now, cause, held, gathered));
      fileSystem().flushFolder(gathering);
      createFolders(keptFolder);
      replacement.moveUpTo(undoneBelow);
      fileSystem().flushFolder(keptFolder);
    }
    replacement.moveUpTo(previous.size() + (set.empty() ? 0 : 1) + replacing.size());
    fileSystem().flushFolder(live_);
    replacement.finish();
  } catch (const FileIoError& e) {
    throw giveUp(e.reason());
  } catch (const std::bad_alloc&) {
    throw giveUp("no hay memoria suficiente");
  } catch (const std::exception& e) {
    throw giveUp(e.what());
  }

  // What made the new tables, for the set that will one day keep them. (A
  // process stopped just before this leaves the previous record, and the
  // next set made is named by it.)
  noteOrigin(live_, originAfter(cause, now));
  if (set.empty()) return std::nullopt;
  // The tables are replaced and kept; an old set left over does no harm.
  pruneKeptSets(live_, set, folder());
  return set;
}

}  // namespace tvi
