#pragma once
// All-or-nothing replacement of the seven tables an import or a restore
// rebuilds.
//
// The steps build the new tables in a staging folder inside the tables
// folder (every step reads only tables that earlier steps of the same run
// wrote, so they run unchanged there). Only when the last step has
// finished are the live tables replaced, together, by the renames of a
// TableReplacement (tables/replacement.h), which a process stopped at any
// instant leaves for the next run to complete or undo; the previous files
// (their .MDX included) are kept as a set (import/kept_sets.h). When a
// replacement fails halfway, the previous files are put back. A run that
// fails before that point leaves every live table exactly as it was.

#include <filesystem>
#include <memory>
#include <optional>

#include "disk/work_folder.h"
#include "import/manifest.h"

namespace tvi {

class StagedTables {
 public:
  // Creates a fresh staging folder inside `liveFolder` (which must exist).
  explicit StagedTables(std::filesystem::path liveFolder);
  // Removes the staging folder and whatever it still holds, but for a
  // replacement that could not be walked back: that stays for the next run.
  ~StagedTables();
  StagedTables(const StagedTables&) = delete;
  StagedTables& operator=(const StagedTables&) = delete;

  const std::filesystem::path& folder() const { return staging_->path(); }

  // Replaces the live tables by the staged ones (the .DBF and .MDX files of
  // the seven tables that the staging folder holds, under their names
  // there), and keeps the live ones as a set made by `cause`, the oldest
  // sets beyond the limit then removed. Returns the set's folder; none when
  // the live folder held none of the seven tables. On failure the live
  // folder is put back as it was, no set is left, and Error is thrown.
  std::optional<std::filesystem::path> commit(const SetCause& cause);

 private:
  std::filesystem::path live_;
  std::unique_ptr<WorkFolder> staging_;
};

}  // namespace tvi
