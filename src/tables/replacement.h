#pragma once
// Replacing the seven tables of the tables folder so that nothing is left
// half done, not even by a process that stops at once (a power cut, End
// task, Windows ending a program that does not answer as it shuts down).
//
// A replacement is a list of renames inside the tables folder, made in
// order: the previous files gather in the staging folder, the gathering
// becomes a kept set by one rename (so a set appears among the kept sets
// whole or not at all), and the new files, flushed to the disk before
// anything moves, take their places. Before the first rename a record of
// them all is written in the staging folder and flushed; after the last it
// is removed, the removal flushed. A rename either happened or did not, and
// they happen in order, so the record and the disk tell how far it got.
//
// Every command that changes the tables calls
// recoverInterruptedReplacements() first. A replacement that stopped before
// its set took its place is undone (the previous tables back where they
// were); one that stopped after is completed (the new tables were whole
// before the first rename). Either way the folder holds one whole set of
// tables again, and the staging folders that no run holds go.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tvi {

// The staging folders of imports and restores inside the tables folder
// (work folders, disk/work_folder.h): hidden, and named so that they cannot
// be taken for one of Velmaran's tables.
inline constexpr const char* kStagingPrefix = ".transvelmar-nuevas-";

// Throws Error naming the first of the seven tables of `tablesFolder` that
// another program holds (an exclusive lock on each existing file is tried,
// whatever the case of its name), saying that no table changed.
void checkTablesNotInUse(const std::filesystem::path& tablesFolder);

struct TableMove {
  std::filesystem::path from, to;
};

class TableReplacement {
 public:
  // `moves`, all inside `tablesFolder`, to be made in order, the record
  // kept in `stagingFolder`. A replacement that stops before its first
  // `undoneBelow` moves are made is undone, one that stops after them
  // completed. `keptSet`, when not empty, is where the previous tables end
  // up: the folders above it go again, when empty, with an undo.
  // `description` says what the replacement does, for the note of a
  // recovery ("importación de «centro.xml»").
  TableReplacement(std::filesystem::path tablesFolder, std::filesystem::path stagingFolder,
                   std::string description, std::filesystem::path keptSet,
                   std::vector<TableMove> moves, std::size_t undoneBelow);

  // Writes the record, stamped with `time`, and flushes it to the disk.
  // Throws FileIoError.
  void begin(const std::tm& time);
  // Makes the moves before `end` not made yet. Throws FileIoError at the
  // first that fails, the ones before it made.
  void moveUpTo(std::size_t end);
  // Removes the record, the removal flushed. Throws FileIoError.
  void finish();
  // Walks back the moves made, the last first, and removes the folders
  // above the kept set that this leaves empty. False when a move could not
  // be walked back: the record then stays, for the next run to finish the
  // undo.
  bool undo() noexcept;

 private:
  friend std::vector<std::string> recoverInterruptedReplacements(const std::filesystem::path&);
  friend std::vector<std::string> interruptedReplacements(const std::filesystem::path&);

  explicit TableReplacement(std::filesystem::path tablesFolder) : tables_(std::move(tablesFolder)) {}

  // How a replacement read back from its record is found.
  enum class Found { Nothing, Damaged, Stopped };
  // Reads the record in `stagingFolder`, if a whole one is there (a record
  // written only in part was followed by no move), into `*this` with the
  // moves the disk shows made: they are made in order, so the last made is
  // the last whose file has left its place.
  Found readBack(const std::filesystem::path& stagingFolder);
  // Whether a replacement read back is completed rather than undone.
  bool completes() const { return made_ >= undoneBelow_; }
  // "Se encontró una sustitución de tablas interrumpida el 13/12/2026 a las
  // 09:15:04 (importación de «centro.xml»)".
  std::string found() const;

  std::filesystem::path tables_, staging_, keptSet_;
  std::string description_;
  std::string time_;  // "2026-12-13 09:15:04", as the record has it
  std::vector<TableMove> moves_;
  std::size_t undoneBelow_ = 0;
  std::size_t made_ = 0;
};

// Completes or undoes every replacement of `tablesFolder` that a process
// stopped, and removes the staging folders that no run holds. Returns a note
// for each replacement found ("Se encontró una sustitución de tablas
// interrumpida el …; se ha …"). Throws Error, having touched nothing, when
// another program holds one of the tables (the next run tries again), or
// when a move cannot be made (the record stays for the next run).
std::vector<std::string> recoverInterruptedReplacements(const std::filesystem::path& tablesFolder);

// What recoverInterruptedReplacements() would find, changing nothing: a
// sentence for each replacement a process stopped.
std::vector<std::string> interruptedReplacements(const std::filesystem::path& tablesFolder);

}  // namespace tvi
