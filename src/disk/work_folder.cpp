#include "disk/work_folder.h"

#include <random>
#include <system_error>

#include "common/path_text.h"
#include "disk/file_error.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {

// Held locked while the folder is in use. A name no table can have.
constexpr const char* kLockName = ".en-uso";

}  // namespace

WorkFolder::WorkFolder(const fs::path& parent, const std::string& prefix) {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  for (int attempt = 0; attempt < 50 && path_.empty(); ++attempt) {
    const fs::path candidate = parent / utf8Path(prefix + std::to_string(gen() % 1000000000ULL));
    if (fileSystem().createFolder(candidate)) path_ = candidate;
  }
  if (path_.empty()) throw fileIoError(std::make_error_code(std::errc::file_exists));
  try {
    lock_ = fileSystem().createEmpty(path_ / kLockName);
  } catch (...) {
    try {
      removeTree(path_);
    } catch (...) {
    }
    throw;
  }
}

WorkFolder::~WorkFolder() {
  lock_.reset();  // Windows removes no open file
  if (kept_) return;
  try {
    removeTree(path_);
  } catch (...) {
    // Left for the next run, which finds it abandoned.
  }
}

std::vector<fs::path> WorkFolder::abandoned(const fs::path& parent, const std::string& prefix) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(parent, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError) ||
        displayPath(it->path().filename()).rfind(prefix, 0) != 0)
      continue;
    try {
      fileSystem().openExisting(it->path() / kLockName, LockMode::Exclusive).reset();
    } catch (const FileIoError& e) {
      if (e.kind() != FileFailure::NotFound) continue;  // in use, or not ours to judge
    }
    found.push_back(it->path());
  }
  return found;
}

void WorkFolder::removeAbandoned(const fs::path& parent, const std::string& prefix) noexcept {
  try {
    for (const fs::path& folder : abandoned(parent, prefix)) {
      try {
        removeTree(folder);
      } catch (const FileIoError&) {
      }
    }
  } catch (...) {
  }
}

}  // namespace tvi
