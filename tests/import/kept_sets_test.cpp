// The tables an import replaces are kept as a set; a failed import keeps
// nothing new, and no more than the last ten sets stay.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/error.h"
#include "common/sha256.h"
#include "import/kept_sets.h"
#include "import/restore.h"
#include "import_fixture.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"

namespace {

using namespace importtest;
using tvitest::treeContents;

// Keeps the order in which listKeptSets returns the sets.
std::vector<std::string> names(const std::vector<tvi::KeptSet>& sets) {
  std::vector<std::string> out;
  for (const auto& s : sets) out.push_back(s.name);
  return out;
}

// Only the subject's name changes between calls, so each import writes tables different from the
// last and the replaced ones can be told apart.
std::string centreWith(const std::string& subjectName) {
  return centro({
      plantillas({{{"codigo", "P1"}, {"turno", "M"}}}),
      sesiones({sesion("P1", "L", "1", "08:00", "08:55")}),
      contenidos({{{"codigo", "MAT"}, {"nombre_val", subjectName}, {"curso", "C1"}}}),
      docentes({{{"documento", "1A"}, {"apellido1", "Pons"}, {"nombre", "Aina"}}}),
      cursos({{{"codigo", "C1"}, {"abreviatura", "1ESO"}, {"padre", ""}}}),
      grupos({{{"codigo", "1ESOA"}, {"nombre", "1r A"}, {"turno", "M"}}}),
      cursosGrupo({{{"grupo", "1ESOA"}, {"curso", "C1"}}}),
      horariosGrupo({{{"plantilla", "P1"}, {"grupo", "1ESOA"}, {"curso", "C1"},
                      {"contenido", "MAT"}, {"docente", "1A"}}}),
  });
}

// The window persists across imports within a test, so successive importOnce calls write into and
// replace the same QTEMP folder.
class KeptSetsTest : public ::testing::Test {
 protected:
  void SetUp() override { window.tablesFolder = dir.path() / "QTEMP"; }

  // Each import gets a fresh interaction with one file and the answers No then Yes, and a cleared
  // report, so the notes checked afterwards are from the last import only.
  void importOnce(const std::string& subjectName) {
    const fs::path file = dir.path() / "centro.xml";
    tvitest::writeFile(file, centreWith(subjectName));
    ScriptedInteraction ui;
    ui.files.push_back(file);
    ui.answers = {tvi::Interaction::Answer::No, tvi::Interaction::Answer::Si};
    report.clear();
    ASSERT_EQ(tvitest::runFromWindow<tvi::ImportRun>(window, ui, report), tvi::Outcome::Finished);
  }

  // A set as an earlier import would have left it.
  void fakeSet(const std::string& name) {
    const fs::path set = tvi::keptSetsFolder(window.tablesFolder) / name;
    fs::create_directories(set);
    tvitest::writeFile(set / "ASIGT.DBF", name);
    tvitest::writeFile(set / tvi::kManifestName,
                       "fecha=2020-01-01 00:00:00\nmotivo=importación\ntabla=ASIGT.DBF " +
                           std::to_string(name.size()) + " " + tvi::sha256Hex(name) + "\n");
  }

  tvitest::TempDir dir;
  tvi::WindowState window;
  tvi::Report report;
};

TEST_F(KeptSetsTest, AnImportKeepsTheTablesItReplacesWithTheirChecksumsAndSaysWhere) {
  importOnce("Matemàtiques");
  auto first = tvitest::folderContents(window.tablesFolder);
  // This file is left out because the kept set holds exactly the files that remain, and their
  // count must match.
  first.erase("TransVelmarItaca");
  importOnce("Matemàtiques II");

  const auto sets = tvi::listKeptSets(window.tablesFolder);
  ASSERT_EQ(sets.size(), 1u);
  const tvi::KeptSet& set = sets[0];
  EXPECT_EQ(set.cause.templateCode, "P1");
  EXPECT_EQ(set.cause.inputFile, dir.path() / "centro.xml");
  // The window's language was never set, so the cause records the default.
  EXPECT_EQ(set.cause.language, "VALENCIÁ");
  ASSERT_EQ(set.files.size(), first.size());
  for (const auto& file : set.files) {
    const std::string& bytes = first.at(file.name);
    EXPECT_EQ(tvitest::readFile(set.folder / file.name), bytes) << file.name;
    EXPECT_EQ(file.size, bytes.size()) << file.name;
    EXPECT_EQ(file.sha256, tvi::sha256Hex(bytes)) << file.name;
  }
  // First what was written, then where the previous tables went.
  ASSERT_EQ(report.notes().size(), 2u);
  // The first note says where the new tables went, and the second gives the folder of the kept
  // sets and the restore command.
  EXPECT_NE(report.notes()[0].find("Tablas de Velmaran escritas en «" +
                                   window.tablesFolder.string() + "»"),
            std::string::npos)
      << report.notes()[0];
  EXPECT_NE(report.notes()[1].find(tvi::keptSetsFolder(window.tablesFolder).string()),
            std::string::npos)
      << report.notes()[1];
  EXPECT_NE(report.notes()[1].find("transvelmar restore"), std::string::npos);
}

// A set is named also by what it holds: the import that made its tables,
// recorded by that import, and carried on by a restore.
TEST_F(KeptSetsTest, EachSetIsNamedByTheImportThatMadeTheTablesItHolds) {
  // Reads the origin record in the tables folder as it stands at each call.
  const auto origin = [&] { return tvi::readTablesOrigin(window.tablesFolder); };
  importOnce("Matemàtiques");
  const tvi::TablesOrigin first = origin();
  ASSERT_TRUE(first.known());
  EXPECT_EQ(first.inputFile, dir.path() / "centro.xml");
  EXPECT_EQ(first.templateCode, "P1");
  // A 19-character time fits the "YYYY-MM-DD HH:MM:SS" form used in the manifests.
  EXPECT_EQ(first.time.size(), 19u) << first.time;

  importOnce("Matemàtiques II");
  auto sets = tvi::listKeptSets(window.tablesFolder);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].origin.time, first.time);
  EXPECT_EQ(sets[0].origin.inputFile, first.inputFile);
  EXPECT_EQ(sets[0].describe(), "las de «centro.xml», plantilla P1 (importadas el " + first.time +
                                    "), guardadas antes de importar «centro.xml», plantilla P1");
  const tvi::TablesOrigin second = origin();
  ASSERT_TRUE(second.known());

  // The restore puts back the first import's tables, and keeps the second's
  // under their own origin.
  ASSERT_TRUE(tvi::restoreKeptSet(window.tablesFolder, sets[0]).has_value());
  EXPECT_EQ(origin().time, first.time);
  sets = tvi::listKeptSets(window.tablesFolder);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].origin.time, second.time);
  EXPECT_EQ(sets[0].describe().rfind("las de «centro.xml», plantilla P1 (importadas el " + second.time +
                                         "), guardadas antes de restaurar la copia ",
                                     0),
            0u)
      << sets[0].describe();

  // Tables of unknown origin (a set kept by an earlier version) leave none
  // recorded once put back; a set without one is named as before.
  fakeSet("2020-01-01_00-00-00");
  sets = tvi::listKeptSets(window.tablesFolder);
  ASSERT_EQ(sets.back().name, "2020-01-01_00-00-00");
  EXPECT_EQ(sets.back().describe(), "antes de importar «»");
  ASSERT_TRUE(tvi::restoreKeptSet(window.tablesFolder, sets.back()).has_value());
  EXPECT_FALSE(origin().known());
}

TEST_F(KeptSetsTest, AFailedImportKeepsNothingNewAndChangesNothing) {
  importOnce("Matemàtiques");
  importOnce("Matemàtiques II");
  auto before = treeContents(window.tablesFolder);
  unsigned failedAtReplacement = 0;

  // Disks that fill up at every point of the run: during the steps, while
  // the manifest is written, or never.
  for (std::uint64_t room = 0;; room += 200) {
    std::optional<std::string> failure;
    {
      tvitest::FaultyDisk disk;
      disk.spaceLeft = room;
      try {
        importOnce("Matemàtiques III");
      } catch (const tvi::Error& e) {
        failure = e.what();
      }
    }
    if (!failure) break;
    // Counts failures raised while the previous tables are being kept, so the loop must reach that
    // stage at least once.
    if (failure->find("tablas anteriores tal como estaban") != std::string::npos)
      ++failedAtReplacement;
    const auto after = treeContents(window.tablesFolder);
    ASSERT_TRUE(after == before) << "room for " << room << " bytes:"
                                 << tvitest::treeDifferences(before, after);
  }
  EXPECT_GT(failedAtReplacement, 0u) << "no run failed while keeping the previous tables";

  // Renames that fail at every point of the replacement.
  tvitest::failEachRenameInTurn(window.tablesFolder, [&] {
    std::optional<std::string> failure;
    try {
      importOnce("Matemàtiques IV");
    } catch (const tvi::Error& e) {
      failure = e.what();
    }
    return failure;
  });
  // Three sets, one from each import after the first that went through; failed attempts add none.
  EXPECT_EQ(tvi::listKeptSets(window.tablesFolder).size(), 3u);
}

TEST_F(KeptSetsTest, TheLastTenSetsAreKeptAndTheOneJustMadeAlways) {
  struct Case {
    const char* what;
    const char* earlierSets;  // ten of them, seconds 00 to 09
    bool newSetIsNewest;
  };
  // The ten hand-made sets are dated before the new one in the first case and after it in the
  // second. The listing is newest first by name, so the new set is at the front in the first case
  // and at the back in the second.
  for (const Case& c : {Case{"the clock right", "2020-01-01_00-00-0", true},
                        Case{"the clock set back", "2099-01-01_00-00-0", false}}) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, so the sets of the previous case do not count toward
    // the ten.
    fs::remove_all(window.tablesFolder);
    importOnce("Matemàtiques");
    for (int i = 0; i < 10; ++i) fakeSet(c.earlierSets + std::to_string(i));

    importOnce("Matemàtiques II");

    const auto sets = names(tvi::listKeptSets(window.tablesFolder));
    ASSERT_EQ(sets.size(), 10u);
    const std::string oldest = std::string(c.earlierSets) + "0";
    // Keeping ten means the oldest hand-made set is removed, and the one just made stays even when
    // its name sorts as oldest.
    EXPECT_EQ(std::count(sets.begin(), sets.end(), oldest), 0);
    const std::string made = c.newSetIsNewest ? sets.front() : sets.back();
    EXPECT_EQ(made.substr(0, 2), "20");
    EXPECT_EQ(made.find(c.earlierSets), std::string::npos) << made;
  }
}

TEST_F(KeptSetsTest, SetsOfTheSameSecondGetDistinctNamesInTheOrderTheyWereMade) {
  const fs::path kept = tvi::keptSetsFolder(window.tablesFolder);
  std::tm time{};
  time.tm_year = 2026 - 1900;
  // tm_mon counts from zero, so 11 appears as 12 in the folder name.
  time.tm_mon = 11;
  time.tm_mday = 13;
  time.tm_hour = 9;
  time.tm_min = 15;
  time.tm_sec = 4;
  std::vector<std::string> made;
  for (int i = 0; i < 11; ++i) {
    const fs::path set = tvi::newSetFolder(kept, time);
    fs::create_directories(set);
    tvitest::writeFile(set / tvi::kManifestName, "tabla=ASIGT.DBF 0 " + tvi::sha256Hex("") + "\n");
    // Inserted at the front so the list ends up newest first, the order listKeptSets returns.
    made.insert(made.begin(), set.filename().string());
  }
  EXPECT_EQ(made.back(), "2026-12-13_09-15-04");
  // The second set made in the same second takes the suffix -2; later ones go on from there.
  EXPECT_EQ(made[made.size() - 2], "2026-12-13_09-15-04-2");
  // Folders that are no sets are not listed.
  fs::create_directories(kept / "notas");
  fs::create_directories(kept / "2026-12-13_09-15-04-x");
  EXPECT_EQ(names(tvi::listKeptSets(window.tablesFolder)), made);
}

}  // namespace
