#pragma once
// A disk that fails as a test asks, in the real disk's place for the life
// of the object: full, read-only, a rename refused, a flush that reports a
// write error. Everything else goes to the real disk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disk/file_system.h"

namespace tvitest {

class FaultyDisk : public tvi::FileSystemWrapper {
 public:
  FaultyDisk();

  // At most this many bytes more may be added to files (bytes written past
  // a file's end); the write that goes over writes what fits and fails as
  // on a full disk. Overwriting bytes a file holds is unaffected. None: no
  // limit.
  std::optional<std::uint64_t> spaceLeft;
  // Every change fails as on a read-only disk; a file to remove stays.
  bool readOnly = false;
  // The rename that many renames from now (0: the next one) fails as on a
  // disk that has just gone away, and `onRenameFailed` is called; the
  // renames before and after it go through. None: every rename goes.
  std::optional<unsigned> failingRename;
  std::function<void()> onRenameFailed;
  // Flushes fail as on a disk that reports a write error.
  bool flushFails = false;

  // What it was asked to secure or move, in order: ("flush", file) for a
  // file put on the disk itself, ("rename", from) for a rename.
  std::vector<std::pair<std::string, std::filesystem::path>> asked;

  std::unique_ptr<tvi::OpenFile> openExisting(const std::filesystem::path& file,
                                              tvi::LockMode mode) override;
  std::unique_ptr<tvi::OpenFile> createEmpty(const std::filesystem::path& file) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void removeFile(const std::filesystem::path& file) override;
  bool createFolder(const std::filesystem::path& folder) override;
  void removeFolder(const std::filesystem::path& folder) override;

 private:
  friend class FaultyFile;
  void refuseOnReadOnly() const;
  tvi::ScopedFileSystem inPlace_;
};

// For N = 0, 1, 2...: runs `attempt` with the Nth rename failing, and
// expects, each time it fails, every file under `folder` as it was before;
// until the run has no Nth rename and finishes. `attempt` gives the
// failure's message, or none when the run finished. Returns the messages of
// the runs that failed, in order.
std::vector<std::string> failEachRenameInTurn(
    const std::filesystem::path& folder,
    const std::function<std::optional<std::string>()>& attempt);

}  // namespace tvitest
