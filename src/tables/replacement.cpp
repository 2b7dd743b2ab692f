/*
 * Records, carries out and recovers a replacement of the tables folder's files made of ordered
 * renames. begin() writes a durable record (time, reason, optional kept copy, the undo threshold
 * and each from/to pair, then "fin") to the staging folder before any rename; moveUpTo() performs
 * the renames, finish() removes the record, and undo() reverses those made. On a later run,
 * recoverInterruptedReplacements() finds abandoned staging folders, rebuilds each replacement with
 * readBack() and either completes or undoes it, while interruptedReplacements() only reports them.
 */
#include "tables/replacement.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "common/error.h"
#include "common/path_text.h"
#include "common/text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "disk/name_lookup.h"
#include "disk/work_folder.h"
#include "tables/catalogue.h"
#include "tables/table_messages.h"

namespace fs = std::filesystem;

namespace tvi {

namespace {

// In the staging folder, hidden from nobody: a person who finds it can read
// what it is.
constexpr const char* kRecordName = "sustitucion.txt";
// The record's last line: a record without it was cut off while written,
// before any move.
constexpr const char* kRecordEnd = "fin";

// A path of the tables folder as the record holds it: relative to the
// folder, "/" between names, UTF-8, so that the same record reads on
// Windows and on Linux (Velmaran's folder under Wine).
std::string recordPath(const fs::path& tables, const fs::path& path) {
  std::string text;
  // lexically_relative gives a path such as "copias/set1/A.DBF" for tables/copias/set1/A.DBF, and
  // its parts are joined here with "/" whatever the platform's separator.
  for (const fs::path& part : path.lexically_relative(tables)) {
    if (!text.empty()) text += '/';
    text += displayPath(part);
  }
  return text;
}

// The path a record's text names; none for one that would leave the tables
// folder, which no record of ours holds.
std::optional<fs::path> pathOfRecord(const fs::path& tables, const std::string& text) {
  fs::path path = tables;
  for (std::size_t at = 0;;) {
    const std::size_t slash = text.find('/', at);
    // When no slash follows, substr with npos takes the rest of the text, so "a/b" yields "a",
    // then "b" as the last part.
    const std::string part = text.substr(at, slash == std::string::npos ? slash : slash - at);
    // Empty parts (as in "a//b" or an empty value), "." and "..", and parts holding a backslash or
    // colon are refused, so a record's path can only name something inside the tables folder.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of("\\:") != std::string::npos)
      return std::nullopt;
    path /= utf8Path(part);
    if (slash == std::string::npos) return path;
    at = slash + 1;
  }
}

bool present(const fs::path& path) {
  std::error_code ec;
  // symlink_status counts a link as present even when its target is gone; a failure to read the
  // status leaves ec set and the path counted as absent.
  return fs::exists(fs::symlink_status(path, ec));
}

// "13/12/2026 a las 09:15:04" from "2026-12-13 09:15:04".
std::string spokenTime(const std::string& time) {
  // Any text not shaped like the stamp begin() writes, such as one read from a damaged record, is
  // shown unchanged.
  if (time.size() != 19 || time[4] != '-' || time[7] != '-' || time[10] != ' ') return time;
  return time.substr(8, 2) + "/" + time.substr(5, 2) + "/" + time.substr(0, 4) + " a las " +
         time.substr(11);
}

}  // namespace

void checkTablesNotInUse(const fs::path& tablesFolder) {
  // The very files a replacement moves, whatever the case of their names:
  // the folder is read once.
  std::vector<std::string> names;
  for (TableId id : importedTables()) names.push_back(tableDef(id).name + std::string(".DBF"));
  for (const fs::path& file : findAllNoCase(tablesFolder, names)) {
    try {
      // The exclusive lock is taken and let go at once; it only proves that no other handle, of
      // this process or another, holds the file.
      fileSystem().openExisting(file, LockMode::Exclusive).reset();
    } catch (const FileIoError& e) {
      // A file listed by findAllNoCase but gone by the time it is opened does not block the
      // replacement.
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

TableReplacement::TableReplacement(fs::path tablesFolder, fs::path stagingFolder,
                                   std::string description, fs::path keptSet,
                                   std::vector<TableMove> moves, std::size_t undoneBelow)
    : tables_(std::move(tablesFolder)),
      staging_(std::move(stagingFolder)),
      keptSet_(std::move(keptSet)),
      description_(std::move(description)),
      moves_(std::move(moves)),
      undoneBelow_(undoneBelow) {}

void TableReplacement::begin(const std::tm& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  // Kept so that found() can name the replacement's time.
  time_ = stamp;
  std::string record =
      "# TransVelmarItaca: sustitución de las tablas de esta carpeta, en curso. Si se detuvo a\n"
      "# medias, la próxima importación, exportación o restauración la termina o la deshace.\n";
  // A line break (a file's name may hold one) would end the line.
  std::string description = description_;
  std::replace(description.begin(), description.end(), '\n', ' ');
  std::replace(description.begin(), description.end(), '\r', ' ');
  record += "fecha=" + time_ + "\nmotivo=" + description + "\n";
  if (!keptSet_.empty()) record += "copia=" + recordPath(tables_, keptSet_) + "\n";
  record += "deshacer-antes-de=" + std::to_string(undoneBelow_) + "\n";
  for (const TableMove& move : moves_)
    record += "desde=" + recordPath(tables_, move.from) + "\nhasta=" + recordPath(tables_, move.to) +
              "\n";
  record += std::string(kRecordEnd) + "\n";
  // The record must be on the disk before any rename: a move without a record could not be
  // finished or undone after a crash.
  writeFileDurably(staging_ / kRecordName, record);
  // Flushing the staging folder secures the record's own directory entry, not only its bytes.
  fileSystem().flushFolder(staging_);
}

void TableReplacement::moveUpTo(std::size_t end) {
  // made_ advances only after its rename returns, so when a rename throws, made_ counts exactly
  // the moves done and a later moveUpTo or undo resumes from there.
  for (; made_ < end; ++made_) fileSystem().rename(moves_[made_].from, moves_[made_].to);
}

void TableReplacement::finish() {
  fileSystem().removeFile(staging_ / kRecordName);
  fileSystem().flushFolder(staging_);
}

bool TableReplacement::undo() noexcept {
  // Moves are reversed last first; on a failure made_ still counts the moves in place, so a later
  // call can carry on.
  for (; made_ > 0; --made_) {
    try {
      fileSystem().rename(moves_[made_ - 1].to, moves_[made_ - 1].from);
    } catch (const FileIoError&) {
      return false;
    }
  }
  // The folders made to hold the set, when no other set is there: a
  // replacement undone leaves the tables folder as it found it.
  if (!keptSet_.empty()) {
    // The set's folder and the one above it are removed in that order; the first that cannot be
    // removed stops the walk, which keeps the grandparent whenever the parent stays.
    for (const fs::path& folder : {keptSet_.parent_path(), keptSet_.parent_path().parent_path()}) {
      try {
        fileSystem().removeFolder(folder);
      } catch (const FileIoError&) {
        break;  // not empty, or not there
      }
    }
  }
  try {
    // Removing the record marks the replacement as no longer in progress.
    finish();
  } catch (const FileIoError&) {
    // The staging folder goes with it.
  }
  return true;
}

TableReplacement::Found TableReplacement::readBack(const fs::path& stagingFolder) {
  // tables_ must already be set, by the constructor, because pathOfRecord resolves every path
  // against it.
  staging_ = stagingFolder;
  std::string bytes;
  try {
    bytes = readFileLocked(staging_ / kRecordName);
  } catch (const FileIoError&) {
    // No readable record means either no replacement ran or it was stopped before begin() finished
    // writing.
    return Found::Nothing;
  }
  bool whole = false;
  std::optional<fs::path> from;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\n', at);
    // A last line without its line break was cut off while being written, so the record is treated
    // as absent rather than damaged.
    if (end == std::string::npos) return Found::Nothing;  // cut off in the line
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    // A carriage return is dropped so that a record with Windows line ends reads the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line == kRecordEnd) {
      // The record is whole only when "fin" ends the bytes; anything after it leaves whole false.
      whole = at == bytes.size();
      break;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) return Found::Damaged;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "fecha") {
      time_ = value;
    } else if (key == "motivo") {
      description_ = value;
    } else if (key == "copia") {
      const auto set = pathOfRecord(tables_, value);
      if (!set) return Found::Damaged;
      keptSet_ = *set;
    } else if (key == "deshacer-antes-de") {
      // At most four digits keeps std::stoul from overflowing.
      if (value.empty() || value.size() > 4 ||
          value.find_first_not_of("0123456789") != std::string::npos)
        return Found::Damaged;
      undoneBelow_ = std::stoul(value);
    } else if (key == "desde" && !from) {
      from = pathOfRecord(tables_, value);
      if (!from) return Found::Damaged;
    } else if (key == "hasta" && from) {
      const auto to = pathOfRecord(tables_, value);
      if (!to) return Found::Damaged;
      moves_.push_back({*from, *to});
      from.reset();
    } else {
      return Found::Damaged;
    }
  }
  if (!whole) return Found::Nothing;
  // A trailing "desde" with no "hasta", or a threshold above the number of moves, leaves the
  // record unusable.
  if (from || undoneBelow_ > moves_.size()) return Found::Damaged;
  made_ = 0;
  // Moves are done in order, so the last move whose source is gone marks how many were made. With
  // three moves and the first two done, moves_[2].from is present, moves_[1].from is not, and
  // made_ becomes 2; with every source present, made_ stays 0.
  for (std::size_t i = moves_.size(); i-- > 0;)
    if (!present(moves_[i].from)) {
      made_ = i + 1;
      break;
    }
  return Found::Stopped;
}

std::string TableReplacement::found() const {
  return "Se encontró una sustitución de tablas interrumpida el " + spokenTime(time_) + " (" +
         description_ + ")";
}

std::vector<std::string> recoverInterruptedReplacements(const fs::path& tablesFolder) {
  std::vector<std::string> notes;
  const std::string folder = "«" + displayPath(tablesFolder) + "»";
  for (const fs::path& staging : WorkFolder::abandoned(tablesFolder, kStagingPrefix)) {
    TableReplacement stopped(tablesFolder);
    switch (stopped.readBack(staging)) {
      case TableReplacement::Found::Damaged:
        // Its files stay where they are: nothing the program cannot read
        // back is moved or removed.
        notes.push_back("Se encontró una sustitución de tablas interrumpida cuyo registro («" +
                        displayPath(staging / kRecordName) +
                        "») está dañado: no se ha tocado nada. Compruebe que las tablas de " +
                        folder + " están completas antes de abrirlas en Velmaran.");
        // Continuing skips removeTree below, so the damaged record and its staging folder are kept
        // for inspection.
        continue;
      case TableReplacement::Found::Stopped: {
        try {
          // A table still open elsewhere stops recovery with an Error, leaving this staging folder
          // and any later ones to the next run.
          checkTablesNotInUse(tablesFolder);
        } catch (const Error& e) {
          throw Error(stopped.found() + ", que no se ha podido terminar ni deshacer: " + e.what() +
                      " Se volverá a intentar en la próxima ejecución.");
        }
        const bool completes = stopped.completes();
        try {
          if (completes) {
            stopped.moveUpTo(stopped.moves_.size());
            // The renames must reach the disk before finish() removes the record that could still
            // finish them.
            fileSystem().flushFolder(tablesFolder);
            stopped.finish();
          } else if (!stopped.undo()) {
            // undo() reports failure only as false, so it is turned into a FileIoError to share
            // the message below.
            throw fileIoError(std::make_error_code(std::errc::io_error));
          }
        } catch (const FileIoError& e) {
          throw Error(stopped.found() + ", que no se ha podido terminar ni deshacer (" + e.reason() +
                      "). Compruebe que tiene permiso de escritura en la carpeta " + folder +
                      " y vuelva a intentarlo; se volverá a intentar en la próxima ejecución.");
        }
        if (!completes)
          notes.push_back(stopped.found() + "; se ha deshecho: las tablas de " + folder +
                          " vuelven a ser las que había antes.");
        else if (stopped.keptSet_.empty())
          notes.push_back(stopped.found() + "; se ha terminado: las tablas de " + folder +
                          " son las que dejó.");
        else
          notes.push_back(stopped.found() + "; se ha terminado: las tablas de " + folder +
                          " son las que dejó, y las que había antes están en la copia " +
                          displayPath(stopped.keptSet_.filename()) + ".");
        break;
      }
      case TableReplacement::Found::Nothing:
        break;
    }
    try {
      // Reached only after a Nothing result or a completed or undone replacement.
      removeTree(staging);
    } catch (const FileIoError&) {
      // Tried again by the next run.
    }
  }
  return notes;
}

std::vector<std::string> interruptedReplacements(const fs::path& tablesFolder) {
  std::vector<std::string> found;
  for (const fs::path& staging : WorkFolder::abandoned(tablesFolder, kStagingPrefix)) {
    TableReplacement stopped(tablesFolder);
    // Damaged and stopped replacements are both reported; nothing is moved. For a damaged record
    // the time and reason may never have been read, so each is shown only when not empty.
    if (stopped.readBack(staging) != TableReplacement::Found::Nothing)
      found.push_back("Hay una sustitución de tablas interrumpida" +
                      (stopped.time_.empty() ? std::string() : " el " + spokenTime(stopped.time_)) +
                      (stopped.description_.empty() ? std::string() : " (" + stopped.description_ + ")") +
                      ": puede que las tablas de «" + displayPath(tablesFolder) +
                      "» no estén completas. La próxima importación, exportación o restauración "
                      "la terminará o la deshará.");
  }
  return found;
}

}  // namespace tvi
