// A replacement of the tables cut off at any instant (a power cut, End task,
// Windows ending a program as it shuts down) is completed or undone by the
// next command: the command line runs in a process of its own, ended with
// no unwinding right after each of its changes to the disk in turn, and
// after each the next import or restore finishes, the live tables are one
// whole set byte for byte, every kept set is whole, and a restore then
// gives back a whole set.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "cli_run.h"
#include "common/path_text.h"
#include "common/text.h"
#include "disk/work_folder.h"
#include "import/kept_sets.h"
#include "support/stop_after.h"
#include "support/test_support.h"
#include "tables/replacement.h"

namespace {

namespace fs = std::filesystem;
using clitest::cli;
using clitest::Result;
using tvitest::FileTree;

class InterruptedTest : public ::testing::Test {
 protected:
  void SetUp() override { tvitest::writeFile(dir / "centro.xml", clitest::kSmallCentre); }

  fs::path tables() const { return dir / "QTEMP"; }
  std::vector<std::string> importing(const std::string& templateCode) const {
    return {"import", (dir / "centro.xml").string(), "--tables", tables().string(), "--template",
            templateCode};
  }
  std::vector<std::string> restoring() const { return {"restore", "--tables", tables().string()}; }

  FileTree live() const { return clitest::liveTables(tables()); }

  // The tables folder kept aside, and put back as it was kept.
  void keepAside() const { fs::copy(tables(), dir / "aparte", fs::copy_options::recursive); }
  void putBack() const {
    fs::remove_all(tables());
    fs::copy(dir / "aparte", tables(), fs::copy_options::recursive);
  }

  // The changes `arguments` make to the disk, in order, as tvi-stop-after
  // logs them ("N kind path"), but for the writes into the tables the
  // steps build, hundreds of which tell nothing more than their first. The
  // tables folder is left as it was.
  std::vector<std::string> pointsOf(const std::vector<std::string>& arguments) {
    const fs::path log = dir / "cambios.log";
    fs::remove(log);
    keepAside();
    EXPECT_EQ(tvitest::runStoppingAfter(0, log, arguments), 0);
    putBack();
    fs::remove_all(dir / "aparte");
    std::vector<std::string> points;
    std::istringstream lines(tvitest::readFile(log));
    for (std::string line; std::getline(lines, line);) {
      const bool tableWrite = (line.find(" escribir ") != std::string::npos ||
                               line.find(" truncar ") != std::string::npos) &&
                              (tvi::ansiEqualNoCase(line.substr(line.size() - 4), ".DBF") ||
                               tvi::ansiEqualNoCase(line.substr(line.size() - 4), ".MDX"));
      if (!tableWrite) points.push_back(line);
    }
    return points;
  }

  void expectUnchanged(const FileTree& before) const {
    const FileTree now = tvitest::treeContents(tables());
    EXPECT_TRUE(now == before) << "changed:" << tvitest::treeDifferences(before, now);
  }

  // Whether every kept set reads whole against its manifest.
  void expectEverySetWhole(const std::string& context) const {
    auto sets = tvi::listKeptSets(tables());
    EXPECT_LE(sets.size(), tvi::kKeptSetsLimit) << context;
    for (tvi::KeptSet& set : sets) {
      tvi::verifyKeptSet(set);
      EXPECT_EQ(set.damage, "") << context << ": set " << set.name;
    }
  }

  // Stops `arguments` right after each of its changes in turn, the folder
  // put back as `before` each time, and checks what the next command
  // (`next`) and a restore after it leave. Returns the notes of the
  // recoveries.
  std::vector<std::string> stopAtEveryChange(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& next,
                                             const std::set<FileTree>& wholeSets) {
    const std::vector<std::string> points = pointsOf(arguments);
    keepAside();
    EXPECT_GT(points.size(), 20u);
    std::vector<std::string> notes;
    for (unsigned long n = 1; n <= points.size(); ++n) {
      const std::string& point = points[n - 1];
      SCOPED_TRACE("stopped after " + point);
      putBack();
      EXPECT_EQ(tvitest::runStoppingAfter(std::stoul(point), "", arguments), tvitest::kStopped);

      // Listing the sets changes nothing, and tells of the interruption.
      const FileTree stopped = tvitest::treeContents(tables());
      const Result list = cli({"restore", "--tables", tables().string(), "--list"});
      expectUnchanged(stopped);
      // A record written whole (one cut off while written came before any
      // move, and is only cleared away).
      const bool recorded = std::any_of(stopped.begin(), stopped.end(), [](const auto& entry) {
        const std::string& bytes = entry.second;
        return entry.first.find("/sustitucion.txt") != std::string::npos && bytes.size() > 4 &&
               bytes.compare(bytes.size() - 4, 4, "fin\n") == 0;
      });
      EXPECT_EQ(list.out.find("Hay una sustitución de tablas interrumpida") != std::string::npos,
                recorded)
          << list.out;

      const Result after = cli(next);
      EXPECT_EQ(after.status, 0) << after.err;
      const std::size_t note = after.out.find("Se encontró una sustitución de tablas interrumpida el ");
      EXPECT_EQ(note != std::string::npos, recorded) << after.out;
      if (note != std::string::npos) notes.push_back(after.out.substr(note, after.out.find('\n', note) - note));
      for (const auto& entry : fs::directory_iterator(tables()))
        EXPECT_NE(tvi::displayPath(entry.path().filename()).rfind(".transvelmar", 0), 0u)
            << entry.path();
      EXPECT_TRUE(wholeSets.count(live())) << "the next command left a mixed folder: "
                                           << ::testing::PrintToString(tvitest::entryNames(tables()));
      expectEverySetWhole("after the next command");

      const Result back = cli(restoring());
      EXPECT_EQ(back.status, 0) << back.err;
      EXPECT_TRUE(wholeSets.count(live())) << "the restore gave back a mixed folder";
      expectEverySetWhole("after the restore");
    }
    return notes;
  }

  tvitest::TempDir dir;
};

// The import replaces the MATI tables by the VESP ones with ten sets kept,
// so that it also removes the oldest.
TEST_F(InterruptedTest, AnImportStoppedAfterAnyChangeIsCompletedOrUndoneByTheNextCommand) {
  ASSERT_EQ(cli(importing("VESP")).status, 0);
  const FileTree vesp = live();
  for (std::size_t i = 0; i < tvi::kKeptSetsLimit; ++i) ASSERT_EQ(cli(importing("MATI")).status, 0);
  const FileTree mati = live();
  ASSERT_EQ(tvi::listKeptSets(tables()).size(), tvi::kKeptSetsLimit);

  const auto notes = stopAtEveryChange(importing("VESP"), importing("MATI"), {mati, vesp});
  // Both ways out were taken: undone before the set took its place,
  // completed after.
  const auto said = [&](const char* what) {
    return std::count_if(notes.begin(), notes.end(),
                         [&](const std::string& n) { return n.find(what) != std::string::npos; });
  };
  EXPECT_GT(said("; se ha deshecho: "), 0) << ::testing::PrintToString(notes);
  EXPECT_GT(said("; se ha terminado: "), 0) << ::testing::PrintToString(notes);
}

TEST_F(InterruptedTest, ARestoreStoppedAfterAnyChangeIsCompletedOrUndoneByTheNextCommand) {
  ASSERT_EQ(cli(importing("MATI")).status, 0);
  const FileTree mati = live();
  ASSERT_EQ(cli(importing("VESP")).status, 0);
  const FileTree vesp = live();

  const auto notes = stopAtEveryChange(restoring(), restoring(), {mati, vesp});
  EXPECT_FALSE(notes.empty());
}

// While another program holds a table, an interrupted replacement is left
// as it is and the command says so; the next one, the table free, puts the
// folder right, as the export does too. Showing a table changes nothing,
// and a staging folder a run still works in is left alone.
TEST_F(InterruptedTest, ATableHeldByAnotherProgramLeavesTheInterruptedReplacementForTheNextRun) {
  ASSERT_EQ(cli(importing("MATI")).status, 0);
  const FileTree mati = live();
  // Stopped after three of the previous tables were moved aside.
  const auto points = pointsOf(importing("VESP"));
  const auto firstMove = std::find_if(points.begin(), points.end(), [](const std::string& p) {
    return p.find(" mover ") != std::string::npos;
  });
  ASSERT_NE(firstMove, points.end());
  ASSERT_EQ(tvitest::runStoppingAfter(std::stoul(*(firstMove + 2)), "", importing("VESP")),
            tvitest::kStopped);
  const FileTree stopped = tvitest::treeContents(tables());

  const Result shown = cli({"show", "GRUPOST", "--tables", tables().string()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err.rfind("Hay una sustitución de tablas interrumpida el ", 0), 0u) << shown.err;
  expectUnchanged(stopped);

  {
    tvitest::TableHolder velmaran(tables(), "GRUPOST", true);
    const Result held = cli(importing("MATI"));
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.err.rfind("Se encontró una sustitución de tablas interrumpida el ", 0), 0u)
        << held.err;
    EXPECT_NE(held.err.find("La tabla GRUPOST está en uso por otro programa"), std::string::npos)
        << held.err;
    EXPECT_NE(held.err.find("No se ha modificado ninguna tabla."), std::string::npos) << held.err;
    expectUnchanged(stopped);
  }

  const tvi::WorkFolder running(tables(), tvi::kStagingPrefix);
  tvitest::writeFile(running.path() / "ASIGT.DBF", "en curso");
  // The export stops for want of SOLUC, after the folder is put right.
  EXPECT_EQ(cli({"export", (dir / "centro.xml").string(), "--tables", tables().string()}).status, 3);
  FileTree after = live();
  after.erase(tvi::displayPath(running.path().filename()));
  EXPECT_TRUE(after == mati) << tvitest::treeDifferences(mati, after);
  EXPECT_EQ(tvitest::readFile(running.path() / "ASIGT.DBF"), "en curso");
  expectEverySetWhole("after the export");
}

// A record the program cannot read back (a damaged disk) moves nothing:
// the files stay where they are, and the command says where to look.
TEST_F(InterruptedTest, ARecordThatCannotBeReadBackMovesNothing) {
  ASSERT_EQ(cli(importing("MATI")).status, 0);
  const fs::path staging = tables() / (std::string(tvi::kStagingPrefix) + "1");
  fs::create_directories(staging / "anteriores");
  tvitest::writeFile(staging / "anteriores" / "ASIGT.DBF", "anterior");
  tvitest::writeFile(staging / "sustitucion.txt", "fecha=2026-12-13 09:15:04\ndesde=../../etc\nfin\n");
  const FileTree before = tvitest::treeContents(tables());
  const Result r = cli(restoring());
  EXPECT_NE(r.out.find("cuyo registro («" + (staging / "sustitucion.txt").string() +
                       "») está dañado: no se ha tocado nada"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(tvitest::treeContents(tables()), before);
}

}  // namespace
