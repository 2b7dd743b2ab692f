// A failed import changes no table: the steps build the new tables aside
// and the live ones are replaced only when all ten have finished.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "import/kept_sets.h"
#include "import/staging.h"
#include "import_fixture.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"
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

  tvi::Outcome importOnce(const std::string& xml) {
    const fs::path file = dir.path() / "centro.xml";
    tvitest::writeFile(file, xml);
    ScriptedInteraction ui;
    ui.files.push_back(file);
    ui.answers = {tvi::Interaction::Answer::No, tvi::Interaction::Answer::Si};
    report.clear();
    return tvitest::runFromWindow<tvi::ImportRun>(window, ui, report);
  }

  tvitest::TempDir dir;
  tvi::WindowState window;
  tvi::Report report;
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
    tvitest::FaultyDisk disk;
    disk.spaceLeft = room;
    try {
      importOnce(centreWith("Matemàtiques II"));
      ADD_FAILURE() << "the run finished with room for " << room << " bytes";
    } catch (const tvi::Error& e) {
      EXPECT_NE(std::string(e.what()).find("disco"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(folderContents(window.tablesFolder) == before) << room;
  }
}

TEST_F(StagingTest, AReplacementThatFailsPartwayPutsEveryPreviousFileBack) {
  // A stale index too, so that a moved-aside .MDX has to come back as well.
  tvitest::writeFile(window.tablesFolder / "proft.mdx", "x");
  // Each rename of the replacement fails in turn, however many there are;
  // each time the folder must be as it was.
  const auto failures = tvitest::failEachRenameInTurn(window.tablesFolder, [&] {
    std::optional<std::string> failure;
    try {
      EXPECT_EQ(importOnce(centreWith("Matemàtiques II")), tvi::Outcome::Finished);
    } catch (const tvi::Error& e) {
      failure = e.what();
    }
    return failure;
  });
  for (const std::string& failure : failures)
    EXPECT_NE(failure.find("tablas anteriores tal como estaban"), std::string::npos) << failure;
  // The replacement goes through renames the test can stop; once they all
  // go through, the stale index is gone and the new tables are in.
  EXPECT_FALSE(failures.empty());
  EXPECT_FALSE(folderContents(window.tablesFolder).count("proft.mdx"));
  EXPECT_EQ(readTable(window.tablesFolder, tvi::TableId::ASIGNOMT).front().at("NOMBRE"),
            "Matemàtiques II");
}

// A rename that fails, and then the first move back too (the disk has gone
// away for good): what could not be walked back stays, with the record of
// the replacement, and the next run puts every previous file back before
// it goes on.
TEST_F(StagingTest, AReplacementThatCannotBeWalkedBackIsUndoneByTheNextRun) {
  {
    tvitest::FaultyDisk disk;
    disk.failingRename = 3;
    disk.onRenameFailed = [&] {
      disk.onRenameFailed = nullptr;
      disk.failingRename = 0;
    };
    EXPECT_THROW(importOnce(centreWith("Matemàtiques II")), tvi::Error);
  }
  const auto stopped = folderContents(window.tablesFolder);
  EXPECT_EQ(std::count_if(stopped.begin(), stopped.end(),
                          [](const auto& e) { return e.first.rfind(".transvelmar-nuevas-", 0) == 0; }),
            1);

  ASSERT_EQ(importOnce(centreWith("Matemàtiques III")), tvi::Outcome::Finished);
  ASSERT_FALSE(report.notes().empty());
  EXPECT_EQ(report.notes().front().rfind("Se encontró una sustitución de tablas interrumpida el ", 0), 0u)
      << report.notes().front();
  EXPECT_NE(report.notes().front().find("(importación de «centro.xml»); se ha deshecho"),
            std::string::npos)
      << report.notes().front();
  EXPECT_EQ(readTable(window.tablesFolder, tvi::TableId::ASIGNOMT).front().at("NOMBRE"),
            "Matemàtiques III");
  // What the run kept is what was there before the first, failed one.
  const auto sets = tvi::listKeptSets(window.tablesFolder);
  ASSERT_FALSE(sets.empty());
  for (const auto& [name, bytes] : before) {
    if (bytes == "<carpeta>") continue;  // the record of what made them, beside the sets
    EXPECT_EQ(tvitest::readFile(sets.front().folder / name), bytes) << name;
  }
}

// Before the first rename the new tables are on the disk itself, and so is
// the record of the renames: a power cut at any instant after finds them
// whole.
TEST_F(StagingTest, TheNewTablesAndTheRecordAreOnTheDiskBeforeTheFirstRename) {
  tvitest::FaultyDisk disk;  // failing nothing: it keeps what it was asked
  ASSERT_EQ(importOnce(centreWith("Matemàtiques II")), tvi::Outcome::Finished);
  const auto firstRename = std::find_if(disk.asked.begin(), disk.asked.end(),
                                        [](const auto& a) { return a.first == "rename"; });
  ASSERT_NE(firstRename, disk.asked.end());
  std::vector<std::string> secured;
  for (auto a = disk.asked.begin(); a != firstRename; ++a)
    if (a->first == "flush") secured.push_back(a->second.filename().string());
  std::sort(secured.begin(), secured.end());
  EXPECT_EQ(secured, (std::vector<std::string>{"ASIGNOMT.DBF", "ASIGT.DBF", "AULAT.DBF",
                                               "CURSOST.DBF", "DIASHORAST.DBF", "GRUPOST.DBF",
                                               "PROFT.DBF", "sustitucion.txt"}));
}

// A disk that cannot say the new tables are on it (a write error at the
// flush): no table is replaced, so a power cut cannot leave empty ones.
TEST_F(StagingTest, ADiskThatCannotSecureTheNewTablesChangesNoTable) {
  tvitest::FaultyDisk disk;
  disk.flushFails = true;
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
}

#ifdef _WIN32
// An antivirus scanning the files just moved while the run puts them back
// holds them for a moment: the moves back wait for it, as the moves did.
TEST_F(StagingTest, AScanDuringTheUndoIsWaitedOutAndEveryPreviousFileComesBack) {
  std::vector<HANDLE> held;
  std::thread scanner;
  tvitest::FaultyDisk disk;
  disk.onRenameFailed = [&] {
    for (const auto& entry : fs::recursive_directory_iterator(window.tablesFolder))
      if (entry.is_regular_file())
        held.push_back(CreateFileW(entry.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   0, nullptr));
    scanner = std::thread([&] {
      Sleep(300);
      for (HANDLE h : held) CloseHandle(h);
    });
  };
  // Failing among the moves of the previous tables into their set, then
  // among the moves of the new ones into the folder.
  for (unsigned renames : {1u, 9u}) {
    held.clear();
    disk.failingRename = renames;
    EXPECT_THROW(importOnce(centreWith("Matemàtiques II")), tvi::Error);
    ASSERT_TRUE(scanner.joinable()) << "no rename was refused after " << renames;
    scanner.join();
    EXPECT_GT(held.size(), 7u);
    EXPECT_EQ(folderContents(window.tablesFolder), before) << "after " << renames << " renames";
  }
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
