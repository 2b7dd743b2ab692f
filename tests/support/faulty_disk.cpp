/*
 * Wraps the real disk so that a test can make it fail on demand: each file it opens or creates
 * comes back as a FaultyFile, which checks the disk's settings before it forwards writes,
 * truncations and flushes. Renames, removals and folder changes are checked in the disk itself.
 * The file and its disk share the disk's public fields: spaceLeft shrinks with each write that
 * grows a file, and asked records successful flushes and renames in order. failEachRenameInTurn
 * builds a fresh FaultyDisk for each run and moves the failing rename one step later each time.
 */
#include "support/faulty_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <system_error>

#include "disk/file_error.h"
#include "support/test_support.h"

namespace tvitest {

namespace fs = std::filesystem;

namespace {

// Turns a standard error code into a tvi::FileIoError through tvi::fileIoError; every simulated
// failure below throws one of these.
tvi::FileIoError simulated(std::errc code) { return tvi::fileIoError(std::make_error_code(code)); }

}  // namespace

// A file of the faulty disk: the real one, its writes held to the room left.
class FaultyFile final : public tvi::OpenFile {
 public:
  FaultyFile(FaultyDisk& disk, std::unique_ptr<tvi::OpenFile> real, fs::path path)
      : disk_(disk), real_(std::move(real)), path_(std::move(path)) {}

  std::uint64_t size() const override { return real_->size(); }
  std::string readAll() const override { return real_->readAll(); }

  // Only growth past the file's current end costs room. Example: size 10, offset 8, count 5 gives
  // end 13 and growth 3; with spaceLeft 1, cut is 2, so 3 bytes are written (2 overwritten, 1
  // new), spaceLeft drops to 0 and the write throws.
  void writeAt(std::uint64_t offset, const void* bytes, std::size_t count) override {
    disk_.refuseOnReadOnly();
    // With no limit set, the write passes through unchanged.
    if (!disk_.spaceLeft) return real_->writeAt(offset, bytes, count);
    const std::uint64_t end = offset + count, size = real_->size();
    // Measuring from max(size, offset) leaves out the overwritten part; when end is not past size,
    // growth is 0.
    const std::uint64_t growth = end > size ? end - std::max(size, offset) : 0;
    if (growth <= *disk_.spaceLeft) {
      real_->writeAt(offset, bytes, count);
      *disk_.spaceLeft -= growth;
      return;
    }
    const std::uint64_t cut = growth - *disk_.spaceLeft;
    // cut is never more than count, since growth is at most end - offset. When cut equals count,
    // nothing is written before the throw.
    if (cut < count) real_->writeAt(offset, bytes, count - static_cast<std::size_t>(cut));
    *disk_.spaceLeft = 0;
    throw simulated(std::errc::no_space_on_device);
  }

  void truncate(std::uint64_t size) override {
    disk_.refuseOnReadOnly();
    real_->truncate(size);
  }

  void flush() override {
    // The check comes before the real flush, so a failed flush never reaches asked.
    if (disk_.flushFails) throw simulated(std::errc::io_error);
    real_->flush();
    disk_.asked.emplace_back("flush", path_);
  }

  fs::path spelledPath(const fs::path& opened) const override {
    return real_->spelledPath(opened);
  }

 private:
  // The file refers back to its disk, so the disk must outlive every file it handed out.
  FaultyDisk& disk_;
  std::unique_ptr<tvi::OpenFile> real_;
  fs::path path_;
};

FaultyDisk::FaultyDisk() : FileSystemWrapper(tvi::FileSystem::disk()), inPlace_(*this) {}

void FaultyDisk::refuseOnReadOnly() const {
  if (readOnly) throw simulated(std::errc::read_only_file_system);
}

// Opening is not refused on a read-only disk; writes through the file are refused in writeAt
// instead.
std::unique_ptr<tvi::OpenFile> FaultyDisk::openExisting(const fs::path& file, tvi::LockMode mode) {
  return std::make_unique<FaultyFile>(*this, target().openExisting(file, mode), file);
}

std::unique_ptr<tvi::OpenFile> FaultyDisk::createEmpty(const fs::path& file) {
  refuseOnReadOnly();
  return std::make_unique<FaultyFile>(*this, target().createEmpty(file), file);
}

void FaultyDisk::rename(const fs::path& from, const fs::path& to) {
  refuseOnReadOnly();
  // The post-decrement compares the old value with 0. Example: with 2, the first two renames go
  // through (2→1, 1→0) and the third fails. The reset lets later renames through, and
  // failEachRenameInTurn reads it to tell that the failure was reached.
  if (failingRename && (*failingRename)-- == 0) {
    failingRename.reset();
    if (onRenameFailed) onRenameFailed();
    throw simulated(std::errc::io_error);
  }
  target().rename(from, to);
  // Recorded only after the real rename has succeeded.
  asked.emplace_back("rename", from);
}

void FaultyDisk::removeFile(const fs::path& file) {
  refuseOnReadOnly();
  target().removeFile(file);
}

bool FaultyDisk::createFolder(const fs::path& folder) {
  refuseOnReadOnly();
  return target().createFolder(folder);
}

void FaultyDisk::removeFolder(const fs::path& folder) {
  refuseOnReadOnly();
  target().removeFolder(folder);
}

std::vector<std::string> failEachRenameInTurn(
    const fs::path& folder, const std::function<std::optional<std::string>()>& attempt) {
  const FileTree before = treeContents(folder);
  std::vector<std::string> failures;
  for (unsigned renames = 0;; ++renames) {
    // Stops a run that keeps finding a further rename to fail.
    if (renames == 1000) {
      ADD_FAILURE() << "the run never finished";
      break;
    }
    std::optional<std::string> failure;
    bool failed = false;
    {
      // A fresh disk for each run, so its counters start anew; the block ends it before the tree
      // is read.
      FaultyDisk disk;
      disk.failingRename = renames;
      failure = attempt();
      // Counts as a rename failure only when the planned rename was reached (failingRename was
      // reset) and the attempt reported a failure.
      failed = !disk.failingRename && failure;  // the rename failed, then the run
    }
    // No failure means no Nth rename came and the run finished, so the turns end here.
    if (!failure) break;
    // The run failed although the planned rename never happened, so its failure came from
    // elsewhere.
    if (!failed) {
      ADD_FAILURE() << "the run failed with every rename going through: " << *failure;
      break;
    }
    failures.push_back(*failure);
    const FileTree after = treeContents(folder);
    EXPECT_TRUE(after == before) << "after rename " << renames << " failed:"
                                 << treeDifferences(before, after) << "\n" << *failure;
  }
  return failures;
}

}  // namespace tvitest
