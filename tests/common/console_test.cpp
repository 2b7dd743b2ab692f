/*
 * Checks that executableFolder gives an absolute folder holding the test program itself, even
 * while the current folder has been moved to the system temp folder.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tvi {
namespace {

// Velmaran.ini goes beside the executable whatever the current folder is.
TEST(ExecutableFolder, IsTheFolderOfTheRunningProgramWhateverTheCurrentFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
#ifdef _WIN32
  const char* self = "test_common.exe";
#else
  const char* self = "test_common";
#endif
  const std::filesystem::path folder = executableFolder();
  // The current folder is put back before the checks, so later tests never run from the temp
  // folder.
  std::filesystem::current_path(before);
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / self)) << folder;
}

}  // namespace
}  // namespace tvi
