#pragma once
// The folders a window works with: the program's, the tables', and the
// centre's file (tvitest::kTwoTemplateCentre).

#include <filesystem>

#include "support/test_support.h"

namespace presentertest {

struct WindowFolders {
  tvitest::TempDir dir;
  std::filesystem::path exe = dir / "programa";
  std::filesystem::path tables = dir / "QTEMP";
  std::filesystem::path centre = dir / "centro.xml";

  WindowFolders() {
    std::filesystem::create_directories(exe);
    tvitest::writeFile(centre, tvitest::kTwoTemplateCentre);
  }
  std::filesystem::path ini() const { return exe / "Velmaran.ini"; }
  // The tables folder's own files (the kept sets aside).
  tvitest::FileTree liveTables() const {
    if (!std::filesystem::exists(tables)) return {};
    tvitest::FileTree tree = tvitest::folderContents(tables);
    tree.erase("TransVelmarItaca");
    return tree;
  }
};

}  // namespace presentertest
