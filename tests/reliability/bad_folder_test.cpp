// Folders the runs cannot write: a tables folder that is read-only or
// full, an output folder that is read-only, a read-only Velmaran.ini. Each
// run stops with a message fit for a person and loses nothing.
//
// The folders are file systems of their own (a read-only bind mount, a
// small tmpfs) where the machine allows mounting; elsewhere a simulated
// disk (tvitest::FaultyDisk) stands in, and the one case they cannot stand
// in for (a read-only output folder beside writable tables: the simulation
// is every folder's) is skipped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/velmaran_ini.h"
#include "export/export_run.h"
#include "common/error.h"
#include "reliability/reliability_support.h"
#include "support/faulty_disk.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace reliability {
namespace {

// Why a file system of its own cannot be had here.
std::string noMount(const char* what) {
#ifdef _WIN32
  return std::string("Windows cannot mount ") + what +
         " for a test, and a folder's read-only attribute does not stop writing there; the "
         "read-only attribute of the file and the simulated full and read-only disk stand for it";
#else
  return std::string("this machine does not allow mounting ") + what;
#endif
}

using ::testing::HasSubstr;
using ::testing::Not;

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

// ----- The tables folder read-only or full

enum class Fault { ReadOnly, Full };

// The sample's tables copied to a folder that is read-only, or that has
// room for a few kilobytes more.
struct SpoiltTables {
  SampleCentre centre;
  tvitest::TempDir dir;
  fs::path tables = dir / "QTEMP";
  std::optional<OwnFileSystem> mounted;
  std::optional<tvitest::FaultyDisk> simulated;

  SpoiltTables(Fault fault, bool solved) : centre(solved) {
    const bool mounting = OwnFileSystem::available();
    if (fault == Fault::Full && mounting) mounted.emplace(OwnFileSystem::tmpfs(tables, 1 << 20));
    fs::create_directories(tables);
    for (const auto& entry : fs::directory_iterator(centre.tables()))
      fs::copy(entry.path(), tables / entry.path().filename());
    if (fault == Fault::ReadOnly) {
      if (mounting)
        mounted.emplace(OwnFileSystem::readOnly(tables));
      else
        simulated.emplace().readOnly = true;
    } else if (mounted) {
      mounted->fillLeaving(8192);
    } else {
      // The simulated disk is every folder's: it leaves room for what the
      // export writes beside the ITACA file, measured by an export first.
      std::uintmax_t output = 0;
      if (solved) {
        if (!runExport(centre.xml(), centre.tables()).finished) throw std::runtime_error("the sample does not export");
        output = fs::file_size(centre.output());
        fs::remove(centre.output());
      }
      simulated.emplace().spaceLeft = 8192 + output;
    }
  }
};

struct TablesCase {
  const char* name;
  Fault fault;
  bool import;  // else the export, after a solution
  // Pieces of the message the run stops with; none: it finishes.
  std::vector<std::string> says;
  const char* names;  // what the message names; null: the tables folder
};

void PrintTo(const TablesCase& c, std::ostream* os) { *os << c.name; }

class BadTablesFolder : public ::testing::TestWithParam<TablesCase> {};

// A read-only disk refuses the import's working folder itself: the message
// speaks of the tables folder. The export writes only DIASHORAST there, in place
// of the one it removes: a full disk does not stop it, and a read-only one
// stops it before it removes anything. Whatever the run, the tables stay as
// they were.
TEST_P(BadTablesFolder, TheRunStopsOrFinishesAndTheTablesStayAsTheyWere) {
  const TablesCase& c = GetParam();
  SpoiltTables spoilt(c.fault, /*solved=*/!c.import);
  const Snapshot tables = snapshot(spoilt.tables);
  const fs::path itacaFolder = spoilt.centre.xml().parent_path();
  const Snapshot itaca = snapshot(itacaFolder);

  const RunResult r = c.import ? runImport(spoilt.centre.xml(), spoilt.tables)
                               : runExport(spoilt.centre.xml(), spoilt.tables);
  EXPECT_EQ(snapshot(spoilt.tables), tables) << "the run changed the tables or left files";
  if (c.says.empty()) {
    EXPECT_TRUE(r.finished) << r.error;
    return;
  }
  ASSERT_FALSE(r.finished);
  for (const std::string& piece : c.says) EXPECT_THAT(r.error, HasSubstr(piece));
  expectNamesAndAdvises(r.error, c.names ? std::string(c.names) : spoilt.tables.string(), c.name);
  expectNoWorkingFolder(r.error);
  EXPECT_EQ(snapshot(itacaFolder), itaca) << "the run left a file beside the ITACA file";
}

INSTANTIATE_TEST_SUITE_P(
    ReadOnlyOrFull, BadTablesFolder,
    ::testing::Values(
        TablesCase{"import_read_only", Fault::ReadOnly, true,
                   {"solo lectura", "No se ha modificado ninguna tabla."}, nullptr},
        TablesCase{"import_full", Fault::Full, true,
                   {"no queda espacio en el disco", "No se ha modificado ninguna tabla."}, nullptr},
        TablesCase{"export_read_only", Fault::ReadOnly, false, {"solo lectura"}, "DIASHORAST"},
        TablesCase{"export_full", Fault::Full, false, {}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The ITACA file's folder full: the output cannot be written, and an
// earlier output stays whole with no partial file beside it.
TEST(FullOutputFolder, TheExportStopsAndTheEarlierOutputStaysWhole) {
  SampleCentre centre(/*solved=*/true);
  tvitest::TempDir dir;
  const fs::path folder = dir / "itaca";
  std::optional<tvitest::FaultyDisk> simulated;
  std::optional<OwnFileSystem> small;
  if (OwnFileSystem::available()) small.emplace(OwnFileSystem::tmpfs(folder, 1 << 20));
  fs::create_directories(folder);
  fs::copy(centre.xml(), folder / centre.xml().filename());
  const fs::path xml = folder / centre.xml().filename();
  ASSERT_TRUE(runExport(xml, centre.tables()).finished);
  // The export also rewrites DIASHORAST, in place of the one it removes:
  // the simulated disk leaves room for that, not for a second output.
  if (small)
    small->fillLeaving(8192);
  else
    simulated.emplace().spaceLeft =
        fs::file_size(tvi::tableFile(centre.tables(), tvi::TableId::DIASHORAST)) + 8192;
  const Snapshot before = snapshot(folder);
  const Snapshot tables = snapshot(centre.tables());

  const RunResult r = runExport(xml, centre.tables());
  ASSERT_FALSE(r.finished);
  const std::string output = tvi::exportOutputPath(xml).string();
  expectNamesAndAdvises(r.error, output, "full output folder");
  EXPECT_THAT(r.error, HasSubstr("no queda espacio en el disco"));
  EXPECT_EQ(snapshot(folder), before);
  EXPECT_EQ(snapshot(centre.tables()), tables);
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

  if (!OwnFileSystem::available()) GTEST_SKIP() << noMount("a read-only folder");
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
  EXPECT_EQ(error, "No se puede escribir el archivo " + ini.string() +
                       ": el archivo es de solo lectura. Quite la marca de solo lectura del archivo y "
                       "vuelva a intentarlo.");
  expectNamesAndAdvises(error, ini.string(), "read-only Velmaran.ini");
  EXPECT_EQ(tvitest::readFile(ini), text);
  fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);

  {
    std::optional<OwnFileSystem> readOnly;
    std::optional<tvitest::FaultyDisk> simulated;
    if (OwnFileSystem::available())
      readOnly.emplace(OwnFileSystem::readOnly(dir.path()));
    else
      simulated.emplace().readOnly = true;
    error = outcomeError();
  }
  expectNamesAndAdvises(error, ini.string(), "Velmaran.ini in a read-only folder");
  EXPECT_THAT(error, HasSubstr("solo lectura"));
  EXPECT_EQ(snapshot(dir.path()), (Snapshot{{{"Velmaran.ini", text}}}));
}

}  // namespace
}  // namespace reliability
