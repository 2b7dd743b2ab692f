// Folders the runs cannot write: a tables folder that is read-only or
// full, an output folder that is read-only, a read-only Velmaran.ini. Each
// run stops with a message fit for a person and loses nothing.
//
// The folders are file systems of their own (a read-only bind mount, a
// small tmpfs) where the machine allows mounting; elsewhere the table
// engine's simulated failures stand in for the tables folder, and the cases
// that need a real file system are skipped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/velmaran_ini.h"
#include "export/export_run.h"
#include "common/error.h"
#include "reliability/reliability_support.h"
#include "tables/catalogue.h"
#include "tables/file_io.h"
#include "tables/table.h"

namespace reliability {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Lifts the simulated failures however the test ends.
struct SimulatedFailures {
  ~SimulatedFailures() {
    tvi::fileio::testing::setReadOnly(false);
    tvi::fileio::testing::setSpaceLeft(std::nullopt);
  }
};

std::vector<std::string> slotRecords(const fs::path& tables) {
  auto table = tvi::bindTable(tables, tvi::TableId::DIASHORAST, false);
  table->open();
  std::vector<std::string> rows;
  for (table->first(); !table->eof(); table->next()) {
    std::string row;
    for (const tvi::FieldDef& f : table->fields()) row += table->asString(f.name) + "|";
    rows.push_back(row);
  }
  return rows;
}

// Whether the message speaks of the tables folder as the person knows it,
// not of a working folder of ours inside it.
void expectNoWorkingFolder(const std::string& message) {
  EXPECT_THAT(message, Not(HasSubstr(".transvelmar"))) << message;
}

// ----- The tables folder read-only

TEST(ReadOnlyTablesFolder, TheImportStopsAndTheTablesStayAsTheyWere) {
  SampleCentre centre;
  const Snapshot before = snapshot(centre.tables());
  SimulatedFailures lift;
  std::optional<OwnFileSystem> mounted;
  if (OwnFileSystem::available())
    mounted.emplace(OwnFileSystem::readOnly(centre.tables()));
  else
    tvi::fileio::testing::setReadOnly(true);

  // A real read-only disk refuses the working folder itself, the simulated
  // one the first table built in it: either way the message speaks of the
  // tables folder.
  const RunResult r = runImport(centre.xml(), centre.tables());
  ASSERT_FALSE(r.finished);
  expectNamesAndAdvises(r.error, centre.tables().string(), "import, read-only tables");
  expectNoWorkingFolder(r.error);
  EXPECT_THAT(r.error, HasSubstr("solo lectura"));
  EXPECT_THAT(r.error, HasSubstr("No se ha modificado ninguna tabla."));
  EXPECT_EQ(snapshot(centre.tables()), before);
}

TEST(ReadOnlyTablesFolder, TheExportStopsAndWritesNothing) {
  SampleCentre centre(/*solved=*/true);
  const Snapshot tables = snapshot(centre.tables());
  const Snapshot itaca = snapshot(centre.xml().parent_path());
  SimulatedFailures lift;
  std::optional<OwnFileSystem> mounted;
  if (OwnFileSystem::available())
    mounted.emplace(OwnFileSystem::readOnly(centre.tables()));
  else
    tvi::fileio::testing::setReadOnly(true);

  const RunResult r = runExport(centre.xml(), centre.tables());
  ASSERT_FALSE(r.finished);
  expectNamesAndAdvises(r.error, "DIASHORAST", "export, read-only tables");
  EXPECT_THAT(r.error, HasSubstr("solo lectura"));
  EXPECT_EQ(snapshot(centre.tables()), tables);
  EXPECT_EQ(snapshot(centre.xml().parent_path()), itaca);
}

// ----- The tables folder full

// The sample's tables in a file system with room for a few kilobytes more.
struct FullTables {
  SampleCentre centre;
  tvitest::TempDir dir;
  fs::path tables = dir / "QTEMP";
  std::optional<OwnFileSystem> mounted;
  SimulatedFailures lift;

  explicit FullTables(bool solved) : centre(solved) {
    if (OwnFileSystem::available()) mounted.emplace(OwnFileSystem::tmpfs(tables, 1 << 20));
    fs::create_directories(tables);
    for (const auto& entry : fs::directory_iterator(centre.tables())) fs::copy(entry.path(), tables / entry.path().filename());
    if (mounted)
      mounted->fillLeaving(8192);
    else
      tvi::fileio::testing::setSpaceLeft(8192);
  }
};

TEST(FullTablesFolder, TheImportStopsAndTheTablesStayAsTheyWere) {
  FullTables full(false);
  const Snapshot before = snapshot(full.tables);
  const RunResult r = runImport(full.centre.xml(), full.tables);
  ASSERT_FALSE(r.finished);
  EXPECT_THAT(r.error, HasSubstr("no queda espacio en el disco"));
  expectNamesAndAdvises(r.error, full.tables.string(), "import, full disk");
  expectNoWorkingFolder(r.error);
  EXPECT_THAT(r.error, HasSubstr("No se ha modificado ninguna tabla."));
  EXPECT_EQ(snapshot(full.tables), before) << "a failed import changed the tables or left files";
}

// The export writes only DIASHORAST there, in place of the one it removes:
// a full disk does not stop it.
TEST(FullTablesFolder, DoesNotStopTheExport) {
  FullTables full(true);
  Snapshot before = snapshot(full.tables);
  const RunResult r = runExport(full.centre.xml(), full.tables);
  ASSERT_TRUE(r.finished) << r.error;
  Snapshot after = snapshot(full.tables);
  EXPECT_EQ(after.at("DIASHORAST.DBF"), before.at("DIASHORAST.DBF"));
  EXPECT_EQ(after, before);
}

// The ITACA file's folder full: the output cannot be written, and an
// earlier output stays whole with no partial file beside it.
TEST(FullOutputFolder, TheExportStopsAndTheEarlierOutputStaysWhole) {
  if (!OwnFileSystem::available()) GTEST_SKIP() << "this machine does not allow mounting a small file system";
  SampleCentre centre(/*solved=*/true);
  tvitest::TempDir dir;
  const fs::path folder = dir / "itaca";
  OwnFileSystem small = OwnFileSystem::tmpfs(folder, 1 << 20);
  fs::copy(centre.xml(), folder / centre.xml().filename());
  const fs::path xml = folder / centre.xml().filename();
  ASSERT_TRUE(runExport(xml, centre.tables()).finished);
  small.fillLeaving(8192);
  const Snapshot before = snapshot(folder);

  const RunResult r = runExport(xml, centre.tables());
  ASSERT_FALSE(r.finished);
  const std::string output = tvi::exportOutputPath(xml).string();
  expectNamesAndAdvises(r.error, output, "full output folder");
  EXPECT_THAT(r.error, HasSubstr("no queda espacio en el disco"));
  EXPECT_EQ(snapshot(folder), before);
}

// ----- The output folder read-only, the output file read-only

TEST(ReadOnlyOutput, TheExportStopsNamingTheOutputAndLeavesItWhole) {
  SampleCentre centre(/*solved=*/true);
  ASSERT_TRUE(runExport(centre.xml(), centre.tables()).finished);
  const std::vector<std::string> slots = slotRecords(centre.tables());
  Snapshot tables = snapshot(centre.tables());
  tables.erase("DIASHORAST.DBF");

  // The earlier output read-only: permission bits, which every user sees.
  fs::permissions(centre.output(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Snapshot itaca = snapshot(centre.xml().parent_path());
  RunResult r = runExport(centre.xml(), centre.tables());
  ASSERT_FALSE(r.finished);
  expectNamesAndAdvises(r.error, centre.output().string(), "read-only output file");
  EXPECT_THAT(r.error, HasSubstr("solo lectura"));
  EXPECT_EQ(snapshot(centre.xml().parent_path()), itaca);
  fs::permissions(centre.output(), fs::perms::owner_write, fs::perm_options::add);

  if (!OwnFileSystem::available()) GTEST_SKIP() << "this machine does not allow mounting a read-only folder";
  itaca = snapshot(centre.xml().parent_path());
  {
    const OwnFileSystem readOnly = OwnFileSystem::readOnly(centre.xml().parent_path());
    r = runExport(centre.xml(), centre.tables());
  }
  ASSERT_FALSE(r.finished);
  expectNamesAndAdvises(r.error, centre.output().string(), "read-only output folder");
  EXPECT_THAT(r.error, HasSubstr("solo lectura"));
  EXPECT_EQ(snapshot(centre.xml().parent_path()), itaca);
  Snapshot tablesAfter = snapshot(centre.tables());
  tablesAfter.erase("DIASHORAST.DBF");
  EXPECT_EQ(tablesAfter, tables);
  EXPECT_EQ(slotRecords(centre.tables()), slots);
}

// ----- Velmaran.ini read-only

TEST(ReadOnlyVelmaranIni, TheOutcomeIsRefusedNamingTheFileAndTheFileStays) {
  tvitest::TempDir dir;
  const fs::path ini = dir / "Velmaran.ini";
  const std::string text = "[Velmaran]\r\nRuta=C:\\QTEMP\r\n[Transformadores]\r\nTransformado=0\r\n";
  tvitest::writeFile(ini, text);

  const auto outcomeError = [&] {
    try {
      tvi::writeOutcome(dir.path(), 1);
    } catch (const tvi::Error& e) {
      return std::string(e.what());
    }
    return std::string();
  };

  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string error = outcomeError();
  expectNamesAndAdvises(error, ini.string(), "read-only Velmaran.ini");
  EXPECT_THAT(error, HasSubstr("solo lectura"));
  EXPECT_EQ(tvitest::readFile(ini), text);
  fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);

  if (!OwnFileSystem::available()) GTEST_SKIP() << "this machine does not allow mounting a read-only folder";
  {
    const OwnFileSystem readOnly = OwnFileSystem::readOnly(dir.path());
    error = outcomeError();
  }
  expectNamesAndAdvises(error, ini.string(), "Velmaran.ini in a read-only folder");
  EXPECT_THAT(error, HasSubstr("solo lectura"));
  EXPECT_EQ(snapshot(dir.path()), (Snapshot{{{"Velmaran.ini", text}}}));
}

}  // namespace
}  // namespace reliability
