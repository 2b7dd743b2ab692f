// A 200 MB ITACA file (the generated large centre at scale 6, about 230 MB)
// must import, or fail cleanly where memory is short: never exhaust the
// machine, never end in an uncaught exception, never touch a table when it
// fails.
//
// Each import runs in a child process, so that its peak memory is its own
// and a limit on its address space stays with it. Not run under the
// sanitizers: their own memory would make both figures meaningless.
#ifndef _WIN32
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <string>

#include "gencentre/generator.h"
#include "reliability/reliability_support.h"
#include "support/child_process.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace reliability {
namespace {

struct HugeCentre {
  tvitest::TempDir dir;
  fs::path xml = dir / "centro_grande.xml";
  fs::path tables = dir / "QTEMP";
  tvi::gen::CentreSummary summary;

  HugeCentre() {
    tvi::gen::CentreOptions options;
    options.scale = 6;
    summary = tvi::gen::writeCentreFile(xml, options);
  }
};

// The address space the process holds now, in bytes.
std::uint64_t addressSpace() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::uint64_t kb = 0;
    if (key == "VmSize:" && status >> kb) return kb * 1024;
  }
  return 0;
}

TEST(HugeDocument, ImportsWithinFiveTimesItsSizeInMemory) {
  const HugeCentre centre;
  ASSERT_GT(centre.summary.bytes, 200u << 20);

  const tvitest::ChildResult r = tvitest::runInChild([&] {
    const RunResult imported = runImport(centre.xml, centre.tables);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (imported.finished ? "ok " : "fallo " + imported.error + " ") + std::to_string(usage.ru_maxrss);
  });
  ASSERT_TRUE(r.returned()) << "the import did not end cleanly (status " << r.status << ")";
  ASSERT_EQ(r.said.rfind("ok ", 0), 0u) << r.said;
  const double peak = std::stod(r.said.substr(3)) * 1024;
  EXPECT_LE(peak, 5.0 * static_cast<double>(centre.summary.bytes)) << "peak " << peak / (1 << 20) << " MB";

  auto asigt = tvi::bindTable(centre.tables, tvi::TableId::ASIGT, false);
  asigt->open();
  EXPECT_GT(asigt->recordCount(), 1000u);
}

TEST(HugeDocument, WithTooLittleMemoryTheImportFailsCleanlyAndTouchesNoTable) {
  const HugeCentre centre;
  ASSERT_TRUE(runImport(tvitest::sourceDir() / "examples" / "centro_ejemplo.xml", centre.tables).finished);
  const Snapshot before = snapshot(centre.tables);

  // Room for half the file: the import reads a file whole, but leaves its
  // bulk out of the document, so anything more would let it finish.
  const tvitest::ChildResult r = tvitest::runInChild([&] {
    tvitest::limitChild(RLIMIT_AS, addressSpace() + centre.summary.bytes / 2);
    const RunResult imported = runImport(centre.xml, centre.tables);
    return imported.finished ? std::string("terminada") : imported.error;
  });
  ASSERT_TRUE(r.returned()) << "the import did not end cleanly (status " << r.status << ")";
  EXPECT_THAT(r.said, ::testing::HasSubstr("No hay memoria suficiente para cargar el archivo"));
  expectNamesAndAdvises(r.said, "centro_grande.xml", "import short of memory");
  EXPECT_EQ(snapshot(centre.tables), before);
}

}  // namespace
}  // namespace reliability
#else
#include <gtest/gtest.h>
TEST(HugeDocument, ImportsWithinFiveTimesItsSizeInMemory) {
  GTEST_SKIP() << "measured in a child process (fork) under a memory limit (setrlimit), which Windows lacks; the Linux build measures the same core";
}

TEST(HugeDocument, WithTooLittleMemoryTheImportFailsCleanlyAndTouchesNoTable) {
  GTEST_SKIP() << "measured in a child process (fork) under a memory limit (setrlimit), which Windows lacks; the Linux build measures the same core";
}
#endif
