#pragma once
// The folders a window works with: the program's, the tables', and the
// centre's file (clitest::kSmallCentre).

#include <filesystem>

#include "cli/cli_run.h"
#include "support/test_support.h"

namespace presentertest {

struct WindowFolders {
  tvitest::TempDir dir;
  std::filesystem::path exe = dir / "programa";
  std::filesystem::path tables = dir / "QTEMP";
  std::filesystem::path centre = dir / "centro.xml";

  WindowFolders() {
    std::filesystem::create_directories(exe);
    tvitest::writeFile(centre, clitest::kSmallCentre);
  }
  std::filesystem::path ini() const { return exe / "Velmaran.ini"; }
  // The tables folder's own files (the kept sets aside); none before the
  // first import.
  tvitest::FileTree liveTables() const {
    return std::filesystem::exists(tables) ? clitest::liveTables(tables) : tvitest::FileTree{};
  }
};

}  // namespace presentertest
