#include "disk/work_folder.h"

#include <random>
#include <system_error>

#include "common/path_text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"

namespace tvi {

namespace fs = std::filesystem;

fs::path createFreshFolder(const fs::path& parent, const std::string& prefix) {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  for (int attempt = 0; attempt < 50; ++attempt) {
    const fs::path candidate = parent / utf8Path(prefix + std::to_string(gen() % 1000000000ULL));
    if (fileSystem().createFolder(candidate)) return candidate;
  }
  throw fileIoError(std::make_error_code(std::errc::file_exists));
}

}  // namespace tvi
