// Nothing is lost by a mistaken import: `transvelmar restore` puts back the
// tables an import (or a restore) replaced, all together or not at all.

#include <gtest/gtest.h>

#include <functional>

#include "cli_run.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"
#include "tables/table.h"

namespace {

namespace fs = std::filesystem;
using clitest::cli;
using clitest::Result;

using Tree = tvitest::FileTree;
using tvitest::treeContents;

// Each test gets a fresh temporary folder holding the small centre file, with the tables in QTEMP
// inside it.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override { tvitest::writeFile(dir / "centro.xml", clitest::kSmallCentre); }
  fs::path tables() const { return dir / "QTEMP"; }
  // The folder in which each replaced set is expected as a subfolder of its own, as the loops over
  // its entries below assume.
  fs::path kept() const { return tables() / "TransVelmarItaca" / "anteriores"; }
  Result import(const std::string& templateCode) {
    return cli({"import", (dir / "centro.xml").string(), "--tables", tables().string(),
                "--template", templateCode});
  }
  // Extra arguments go after the tables option, so restore({"2"}) runs "restore --tables <QTEMP>
  // 2".
  Result restore(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"restore", "--tables", tables().string()};
    args.insert(args.end(), more.begin(), more.end());
    return cli(args);
  }
  Tree live() const { return clitest::liveTables(tables()); }
  tvitest::TempDir dir;
};

TEST_F(RestoreTest, ASecondImportIsUndoneByteForByteAndTheRestoreItselfCanBeUndone) {
  ASSERT_EQ(import("MATI").status, 0);
  // An index Velmaran may have made belongs with its table.
  tvitest::writeFile(tables() / "proft.mdx", "indice");
  // The stray lowercase index is part of the first state, so the restore must bring it back
  // together with PROFT.
  const Tree first = live();

  const Result second = import("VESP");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("transvelmar restore"), std::string::npos) << second.out;
  const Tree afterSecond = live();
  // Without this, identical MATI and VESP tables would make the restore checks pass without
  // proving anything.
  ASSERT_NE(afterSecond, first);
  EXPECT_FALSE(afterSecond.count("proft.mdx"));

  const Result back = restore();
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(live(), first);
  EXPECT_NE(back.out.find("plantilla VESP"), std::string::npos) << back.out;

  // Restoring again puts back what the restore replaced.
  ASSERT_EQ(restore().status, 0);
  // The first restore kept the VESP tables it replaced as a set of its own, so a second restore
  // swaps them back.
  EXPECT_EQ(live(), afterSecond);

  // Each set keeps its tables and a manifest; nothing is left aside.
  for (const auto& entry : fs::directory_iterator(kept()))
    EXPECT_TRUE(fs::exists(entry.path() / "manifiesto.txt")) << entry.path();
  // No dot-named leftover may remain in the tables folder after these commands.
  for (const auto& entry : fs::directory_iterator(tables()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(RestoreTest, ListShowsTheSetsNewestFirstAndRestoreTakesAnyOfThem) {
  ASSERT_EQ(import("MATI").status, 0);
  const Tree mati = live();
  ASSERT_EQ(import("VESP").status, 0);
  ASSERT_EQ(import("MATI").status, 0);

  const Result list = restore({"--list"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The newest set holds the tables from before the last import (MATI).
  const auto one = list.out.find("\n   1  "), two = list.out.find("\n   2  ");
  ASSERT_NE(one, std::string::npos) << list.out;
  ASSERT_NE(two, std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("\n   3  "), std::string::npos) << list.out;
  // Each row names the centre file and the template of the import that set it aside: row 1 comes
  // from the last MATI import, and row 2 from the VESP import, which replaced the first MATI
  // tables.
  EXPECT_NE(list.out.substr(one, two - one).find("«centro.xml», plantilla MATI"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.substr(two).find("«centro.xml», plantilla VESP"), std::string::npos)
      << list.out;

  // Set 2: the tables from before the VESP import, the first ones.
  ASSERT_EQ(restore({"2"}).status, 0);
  EXPECT_EQ(live(), mati);
}

TEST_F(RestoreTest, ATableHeldByAnotherProgramStopsTheRestoreWithNothingChanged) {
  ASSERT_EQ(import("MATI").status, 0);
  ASSERT_EQ(import("VESP").status, 0);
  const Tree before = treeContents(tables());
  // The table is held open only while the restore runs.
  tvi::Table held(tables(), "ASIGT", true);
  held.open();
  const Result r = restore();
  held.close();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ASIGT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No se ha restaurado la copia "), std::string::npos) << r.err;
  // The whole tree is compared, kept sets included, so the refused restore must not have moved or
  // written anything under the tables folder.
  EXPECT_EQ(treeContents(tables()), before);
}

TEST_F(RestoreTest, ARenameThatFailsPartwayPutsEveryFileBack) {
  ASSERT_EQ(import("MATI").status, 0);
  const Tree mati = live();
  ASSERT_EQ(import("VESP").status, 0);
  const auto failures = tvitest::failEachRenameInTurn(tables(), [&] {
    const Result r = restore();
    // A rename failing partway must end as an ordinary failure with status 1, never with another
    // code.
    EXPECT_EQ(r.status == 0 ? 0 : 1, r.status) << r.err;
    return r.status == 0 ? std::nullopt : std::optional<std::string>(r.err);
  });
  EXPECT_FALSE(failures.empty());
  for (const std::string& failure : failures)
    EXPECT_NE(failure.find("tablas anteriores tal como estaban"), std::string::npos) << failure;
  // After every run, the live tables must be the MATI ones that a completed restore gives.
  EXPECT_EQ(live(), mati);
}

TEST_F(RestoreTest, ADamagedSetIsRefusedByNameAndMarkedInTheList) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& set)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"a table missing", [](const fs::path& set) { fs::remove(set / "ASIGT.DBF"); },
       "falta la tabla ASIGT"},
      {"a table changed, same size",
       [](const fs::path& set) {
         std::string bytes = tvitest::readFile(set / "PROFT.DBF");
         // Flipping the low bit of one byte keeps the size the same, so the check must compare
         // contents, not just sizes.
         bytes[bytes.size() - 2] ^= 1;
         tvitest::writeFile(set / "PROFT.DBF", bytes);
       },
       "la tabla PROFT ha cambiado desde que se guardó"},
      {"the manifest missing", [](const fs::path& set) { fs::remove(set / "manifiesto.txt"); },
       "falta su manifiesto"},
      {"a manifest sending a table elsewhere",
       [](const fs::path& set) {
         std::string m = tvitest::readFile(set / "manifiesto.txt");
         // Inserting "../" right after the first "tabla=" makes that table entry point outside the
         // set folder.
         m.replace(m.find("tabla=") + 6, 0, "../");
         tvitest::writeFile(set / "manifiesto.txt", m);
       },
       "su manifiesto está dañado"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, so the two imports leave exactly one kept set, which
    // is taken as the first entry below.
    fs::remove_all(tables());
    ASSERT_EQ(import("MATI").status, 0);
    ASSERT_EQ(import("VESP").status, 0);
    const fs::path set = fs::directory_iterator(kept())->path();
    c.damage(set);
    const Tree before = treeContents(tables());

    const Result r = restore();
    EXPECT_EQ(r.status, 1);
    // The refusal names the set by its folder name.
    EXPECT_NE(r.err.find("la copia " + set.filename().string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No se ha modificado ninguna tabla."), std::string::npos) << r.err;
    EXPECT_EQ(treeContents(tables()), before);

    const Result list = restore({"--list"});
    EXPECT_EQ(list.status, 0);
    // The list still succeeds, and marks the set with the same reason.
    EXPECT_NE(list.out.find(std::string("[DAÑADA: ") + c.reason), std::string::npos)
        << list.out;
  }
}

TEST_F(RestoreTest, AFirstImportIntoAnEmptyFolderKeepsNothingAndRestoreSaysSo) {
  const Result first = import("MATI");
  ASSERT_EQ(first.status, 0);
  EXPECT_FALSE(fs::exists(kept()));
  EXPECT_NE(first.out.find("no se ha guardado ninguna copia"), std::string::npos) << first.out;
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               std::vector<std::string>{"--list"}}) {
    const Result r = restore(args);
    // Both a plain restore and a listing end with status 3 when no set exists.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("No hay ninguna copia"), std::string::npos) << r.err;
  }
}

TEST_F(RestoreTest, AMistakenCallIsAUsageError) {
  ASSERT_EQ(import("MATI").status, 0);
  ASSERT_EQ(import("VESP").status, 0);
  const Tree before = treeContents(tables());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"0"}, {"2"}, {"uno"}, {"1", "2"}, {"--list", "1"}, {"--template", "MATI"}}) {
    const Result r = restore(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.err.find("Uso:"), std::string::npos) << ::testing::PrintToString(args);
  }
  EXPECT_EQ(treeContents(tables()), before);
}

}  // namespace
