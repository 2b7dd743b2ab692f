#include "import/staging.h"

#include <new>

#include "common/error.h"
#include "common/local_time.h"
#include "common/text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "disk/name_lookup.h"
#include "import/kept_sets.h"
#include "tables/catalogue.h"
#include "tables/table_messages.h"

namespace fs = std::filesystem;

namespace tvi {

namespace {

// Hidden, and named so that it cannot be taken for one of Velmaran's tables.
constexpr const char* kStagingPrefix = ".transvelmar-nuevas-";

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

void StagedTables::checkNotInUse(const fs::path& liveFolder) {
  // The very files commit() moves, whatever the case of their names: the
  // folder is read once.
  std::vector<std::string> names;
  for (TableId id : importedTables()) names.push_back(tableDef(id).name + std::string(".DBF"));
  for (const fs::path& file : findAllNoCase(liveFolder, names)) {
    try {
      fileSystem().openExisting(file, LockMode::Exclusive).reset();
    } catch (const FileIoError& e) {
      if (e.kind() == FileFailure::NotFound) continue;
      // The name as the catalogue spells it, which the file's matches but
      // for ASCII letter case.
      const std::string name = ansiUpper(displayPath(file.stem()));
      if (e.kind() == FileFailure::Locked)
        throw Error(dbf::lockedMessage(name) + " " + kNoTableChanged);
      throw Error("No se puede abrir la tabla " + name + " («" + displayPath(file) + "»): " +
                  e.reason() +
                  ". Compruebe que tiene permiso para modificarla y vuelva a intentarlo. " +
                  kNoTableChanged);
    }
  }
}

std::optional<fs::path> StagedTables::commit(const SetCause& cause) {
  checkNotInUse(live_);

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
  // Nothing to keep on a first import into an empty folder.
  const fs::path set = previous.empty() ? fs::path() : createSetFolder(keptSetsFolder(live_), now);
  std::vector<Move> plan;
  for (const fs::path& f : previous) plan.push_back({f, set / f.filename()});
  for (const fs::path& f : replacing) plan.push_back({f, live_ / f.filename()});

  std::size_t done = 0;
  auto giveUp = [&](const std::string& reason) {
    undo(plan, done);
    discardSetFolder(set);
    return Error("No se han podido sustituir las tablas de «" + displayPath(live_) + "» (" + reason +
                 "). Se han dejado las tablas anteriores tal como estaban; compruebe que tiene "
                 "permiso de escritura en la carpeta y espacio libre en el disco, y vuelva a "
                 "intentarlo.");
  };
  auto moveUpTo = [&](std::size_t end) {
    for (; done < end; ++done) {
      try {
        fileSystem().rename(plan[done].from, plan[done].to);
      } catch (const FileIoError& e) {
        throw giveUp(e.reason());
      }
    }
  };

  // The new tables are on the disk before any of them takes a previous
  // one's place: a power cut afterwards finds them whole.
  for (const fs::path& f : replacing) {
    try {
      flushFile(f);
    } catch (const FileIoError& e) {
      throw giveUp(e.reason());
    }
  }

  // The previous tables go into the set first; the manifest describes the
  // very bytes moved there, before any new table takes their place.
  moveUpTo(previous.size());
  if (!set.empty()) {
    try {
      std::vector<fs::path> kept;
      for (std::size_t i = 0; i < previous.size(); ++i) kept.push_back(plan[i].to);
      writeManifest(set, now, cause, kept);
    } catch (const FileIoError& e) {
      throw giveUp(e.reason());
    } catch (const std::bad_alloc&) {
      throw giveUp("no hay memoria suficiente");
    } catch (const std::exception& e) {
      throw giveUp(e.what());
    }
  }
  moveUpTo(plan.size());
  fileSystem().flushFolder(live_);

  if (set.empty()) return std::nullopt;
  fileSystem().flushFolder(set);
  fileSystem().flushFolder(set.parent_path());
  try {
    pruneKeptSets(live_, set);
  } catch (...) {
    // The tables are replaced and kept; an old set left over does no harm.
  }
  return set;
}

void StagedTables::undo(const std::vector<Move>& plan, std::size_t done) {
  // Each move back waits out a moment's sharing violation as the move did
  // (an antivirus scanning a file just moved): a file left behind would
  // leave the folder half replaced.
  while (done-- > 0) {
    try {
      fileSystem().rename(plan[done].to, plan[done].from);
    } catch (const FileIoError&) {
    }
  }
}

}  // namespace tvi
