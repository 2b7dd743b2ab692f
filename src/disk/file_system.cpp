/*
 * Holds the process-wide choice of file system and the helpers built on it. fileSystem() returns
 * the replacement a ScopedFileSystem installed, or else the disk. Each scope remembers the one
 * before it, so nested scopes restore in reverse order. The helpers reach files only through
 * fileSystem(), so a test's replacement sees every change they make.
 */
#include "disk/file_system.h"

#include <vector>

#include "disk/file_error.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {
FileSystem* g_current = nullptr;  // none: the disk
}  // namespace

FileSystem& fileSystem() { return g_current ? *g_current : FileSystem::disk(); }

ScopedFileSystem::ScopedFileSystem(FileSystem& replacement) : previous_(g_current) {
  g_current = &replacement;
}

ScopedFileSystem::~ScopedFileSystem() { g_current = previous_; }

void flushFile(const fs::path& file) { fileSystem().openExisting(file, LockMode::Shared)->flush(); }

void writeFileDurably(const fs::path& file, std::string_view bytes) {
  // The exclusive lock from createEmpty is held until `out` is destroyed, after the flush.
  const auto out = fileSystem().createEmpty(file);
  out->writeAt(0, bytes.data(), bytes.size());
  out->flush();
}

std::string readFileLocked(const fs::path& file) {
  return fileSystem().openExisting(file, LockMode::Shared)->readAll();
}

void createFolders(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  // Parents are created first, so each createFolder finds its parent present. The parent_path() !=
  // folder test stops at a root, whose parent is itself.
  if (folder.has_relative_path() && folder.parent_path() != folder)
    createFolders(folder.parent_path());
  fileSystem().createFolder(folder);
}

void removeTree(const fs::path& folder) {
  std::error_code ec;
  // Uses symlink_status so that a link to a folder is removed as a file rather than followed into
  // the folder it names.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    if (fs::exists(fs::symlink_status(folder, ec))) fileSystem().removeFile(folder);
    return;
  }
  // The entries first, so that the folder is not read while it changes.
  std::vector<fs::path> entries;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    entries.push_back(it->path());
  // A listing that fails throws before this folder's entries are removed.
  if (ec) throw fileIoError(ec);
  for (const fs::path& entry : entries) removeTree(entry);
  fileSystem().removeFolder(folder);
}

void removeQuietly(const fs::path& file) noexcept {
  try {
    fileSystem().removeFile(file);
  } catch (...) {
  }
}

}  // namespace tvi
