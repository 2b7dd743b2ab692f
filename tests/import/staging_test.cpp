// A failed import changes no table: the steps build the new tables aside
// and the live ones are replaced only when all ten have finished.

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "common/error.h"
#include "import/staging.h"
#include "import_fixture.h"
#include "support/test_support.h"
#include "tables/file_io.h"
#include "tables/table.h"

namespace {

using namespace importtest;
using tvitest::folderContents;

std::string centreWith(const std::string& subjectName) {
  return centro({
      plantillas({{{"codigo", "P1"}, {"turno", "M"}, {"descripcion_val", "Matí"}}}),
      sesiones({sesion("P1", "L", "1", "08:00", "08:55"), sesion("P1", "L", "2", "09:00", "09:55")}),
      contenidos({{{"codigo", "MAT"}, {"nombre_val", subjectName}, {"curso", "C1"}}}),
      ocupaciones({{{"codigo", "GUA"}, {"nombre_val", "Guàrdia"}}}),
      docentes({{{"documento", "1A"}, {"apellido1", "Pons"}, {"apellido2", "Vidal"},
                 {"nombre", "Aina"}}}),
      aulas({{{"codigo", "A1"}, {"nombre", "Aula 1"}}}),
      cursos({{{"codigo", "C1"}, {"abreviatura", "1ESO"}, {"padre", ""}}}),
      grupos({{{"codigo", "1ESOA"}, {"nombre", "1r A"}, {"turno", "M"}}}),
      cursosGrupo({{{"grupo", "1ESOA"}, {"curso", "C1"}}}),
      horariosGrupo({{{"plantilla", "P1"}, {"grupo", "1ESOA"}, {"curso", "C1"},
                      {"contenido", "MAT"}, {"docente", "1A"}, {"aula", "A1"}}}),
      horariosOcupaciones({{{"plantilla", "P1"}, {"docente", "1A"}, {"ocupacion", "GUA"}}}),
  });
}

class StagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.tablesFolder = dir.path() / "QTEMP";
    ASSERT_EQ(importOnce(centreWith("Matemàtiques")), tvi::Outcome::Finished);
    before = folderContents(window.tablesFolder);
  }
  void TearDown() override {
    tvi::fileio::testing::setSpaceLeft(std::nullopt);
    tvi::fileio::testing::setRenamesLeft(std::nullopt);
    tvi::fileio::testing::onRenameRefused(nullptr);
    tvi::fileio::testing::setFlushFails(false);
  }

  tvi::Outcome importOnce(const std::string& xml) {
    const fs::path file = dir.path() / "centro.xml";
    tvitest::writeFile(file, xml);
    ScriptedInteraction ui;
    ui.files.push_back(file);
    ui.answers = {tvi::Interaction::Answer::No, tvi::Interaction::Answer::Si};
    tvi::Report report;
    return tvitest::runFromWindow<tvi::ImportRun>(window, ui, report);
  }

  tvitest::TempDir dir;
  tvi::WindowState window;
  std::map<std::string, std::string> before;
};

TEST_F(StagingTest, ASuccessfulRunReplacesAllSevenTablesAndLeavesNoWorkFolder) {
  // A stale index beside a live table goes with the replacement.
  tvitest::writeFile(window.tablesFolder / "PROFT.MDX", "x");
  ASSERT_EQ(importOnce(centreWith("Matemàtiques II")), tvi::Outcome::Finished);
  auto after = folderContents(window.tablesFolder);
  EXPECT_EQ(after.size(), 8u);  // the seven .DBF files and where the previous ones are kept
  EXPECT_EQ(after["TransVelmarItaca"], "<carpeta>");
  EXPECT_FALSE(after.count("PROFT.MDX"));
  EXPECT_NE(after["ASIGNOMT.DBF"], before["ASIGNOMT.DBF"]);
  EXPECT_EQ(readTable(window.tablesFolder, tvi::TableId::ASIGNOMT).front().at("NOMBRE"),
            "Matemàtiques II");
}

TEST_F(StagingTest, AFailureInTheMiddleOfTheStepsChangesNoTable) {
  // Enough room for the first tables of the run, not for all of them.
  for (std::uint64_t room : {600u, 2500u, 4500u}) {
    tvi::fileio::testing::setSpaceLeft(room);
    try {
      importOnce(centreWith("Matemàtiques II"));
      ADD_FAILURE() << "the run finished with room for " << room << " bytes";
    } catch (const tvi::Error& e) {
      EXPECT_NE(std::string(e.what()).find("disco"), std::string::npos) << e.what();
    }
    tvi::fileio::testing::setSpaceLeft(std::nullopt);
    EXPECT_TRUE(folderContents(window.tablesFolder) == before) << room;
  }
}

TEST_F(StagingTest, AReplacementThatFailsPartwayPutsEveryPreviousFileBack) {
  // A stale index too, so that a moved-aside .MDX has to come back as well.
  tvitest::writeFile(window.tablesFolder / "proft.mdx", "x");
  before = folderContents(window.tablesFolder);
  // The run is let do one more rename each time, until it has all it needs:
  // so it fails once at each rename of the replacement, whatever their
  // number, and each time the folder must be as it was.
  unsigned failures = 0;
  for (unsigned renames = 0;; ++renames) {
    ASSERT_LT(renames, 1000u) << "the run never finished";
    tvi::fileio::testing::setRenamesLeft(renames);
    tvi::Outcome outcome{};
    try {
      outcome = importOnce(centreWith("Matemàtiques II"));
    } catch (const tvi::Error& e) {
      ++failures;
      EXPECT_NE(std::string(e.what()).find("tablas anteriores tal como estaban"), std::string::npos)
          << e.what();
      EXPECT_EQ(folderContents(window.tablesFolder), before) << "after " << renames << " renames";
      continue;
    }
    tvi::fileio::testing::setRenamesLeft(std::nullopt);
    EXPECT_EQ(outcome, tvi::Outcome::Finished);
    break;
  }
  // The replacement goes through renames the test can stop; once they all
  // go through, the stale index is gone and the new tables are in.
  EXPECT_GT(failures, 0u);
  EXPECT_FALSE(folderContents(window.tablesFolder).count("proft.mdx"));
  EXPECT_EQ(readTable(window.tablesFolder, tvi::TableId::ASIGNOMT).front().at("NOMBRE"),
            "Matemàtiques II");
}

// A disk that cannot say the new tables are on it (a write error at the
// flush): no table is replaced, so a power cut cannot leave empty ones.
TEST_F(StagingTest, ADiskThatCannotSecureTheNewTablesChangesNoTable) {
  tvi::fileio::testing::setFlushFails(true);
  try {
    importOnce(centreWith("Matemàtiques II"));
    ADD_FAILURE() << "the run finished";
  } catch (const tvi::Error& e) {
    EXPECT_NE(std::string(e.what()).find("error de entrada/salida del disco). Se han dejado las "
                                         "tablas anteriores tal como estaban"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(folderContents(window.tablesFolder), before);

  // Nor a first import into an empty folder, where nothing is kept aside.
  window.tablesFolder = dir.path() / "VACIA";
  fs::create_directory(window.tablesFolder);
  EXPECT_THROW(importOnce(centreWith("Matemàtiques II")), tvi::Error);
  EXPECT_TRUE(folderContents(window.tablesFolder).empty());
  tvi::fileio::testing::setFlushFails(false);
}

#ifdef _WIN32
// An antivirus scanning the files just moved while the run puts them back
// holds them for a moment: the moves back wait for it, as the moves did.
TEST_F(StagingTest, AScanDuringTheUndoIsWaitedOutAndEveryPreviousFileComesBack) {
  std::vector<HANDLE> held;
  std::thread scanner;
  tvi::fileio::testing::onRenameRefused([&] {
    for (const auto& entry : fs::recursive_directory_iterator(window.tablesFolder))
      if (entry.is_regular_file())
        held.push_back(CreateFileW(entry.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   0, nullptr));
    scanner = std::thread([&] {
      Sleep(300);
      for (HANDLE h : held) CloseHandle(h);
    });
  });
  // Failing among the moves of the previous tables into their set, then
  // among the moves of the new ones into the folder.
  for (unsigned renames : {1u, 9u}) {
    held.clear();
    tvi::fileio::testing::setRenamesLeft(renames);
    EXPECT_THROW(importOnce(centreWith("Matemàtiques II")), tvi::Error);
    ASSERT_TRUE(scanner.joinable()) << "no rename was refused after " << renames;
    scanner.join();
    EXPECT_GT(held.size(), 7u);
    EXPECT_EQ(folderContents(window.tablesFolder), before) << "after " << renames << " renames";
  }
  tvi::fileio::testing::onRenameRefused(nullptr);
}
#endif

TEST_F(StagingTest, ATableHeldByAnotherProgramStopsTheRunBeforeAnythingChanges) {
  tvi::Table held(window.tablesFolder, "ASIGT", true);
  held.open();
  try {
    importOnce(centreWith("Matemàtiques II"));
    FAIL() << "the run went on with ASIGT held";
  } catch (const tvi::Error& e) {
    EXPECT_NE(std::string(e.what()).find("ASIGT"), std::string::npos) << e.what();
  }
  held.close();
  EXPECT_EQ(folderContents(window.tablesFolder), before);
}

}  // namespace
