// A real export is tens of megabytes; the document service must hand the
// file to the parser without copies of its own.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "gencentre/generator.h"
#include "itaca/collections.h"
#include "itaca/document.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace tvi {
namespace {

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(DocumentMemory, LoadingTakesAtMostFourTimesTheFileSize) {
  tvitest::TempDir dir;
  const auto summary = gen::writeCentreFile(dir / "grande.xml", gen::CentreOptions{});
  ASSERT_GT(summary.bytes, 20u << 20);

  // In a child process, so the peak measured is the load's own.
  const tvitest::ChildResult child = tvitest::runInChild([&]() -> std::string {
    const long before = peakKilobytes();
    const Document doc = Document::load(dir / "grande.xml");
    const long grown = peakKilobytes() - before;
    if (doc.select("/centro/horarios_grupo/horario_grupo").size() != summary.classSessions)
      return "it lost elements";
    return static_cast<double>(grown) * 1024 <= 4.0 * static_cast<double>(summary.bytes)
               ? "ok"
               : "the load took " + std::to_string(grown) + " KB, more than four times the file";
  });
  ASSERT_TRUE(child.returned()) << child.status;
  EXPECT_EQ(child.said, "ok");
}

// A primary school's export is mostly absences: the runs' document leaves
// them out, so it takes little more than the file itself, where the whole
// tree takes nearly four times the file. (At four times the school's size,
// so that the libraries' own pages the first load brings in do not count.)
TEST(DocumentMemory, LeavingOutTheUnreadCollectionsTakesAtMostTwiceTheFileSize) {
  tvitest::TempDir dir;
  gen::CentreOptions options;
  options.profile = gen::Profile::Primary;
  options.scale = 4;
  const auto summary = gen::writeCentreFile(dir / "primaria.xml", options);

  const tvitest::ChildResult child = tvitest::runInChild([&]() -> std::string {
    const long before = peakKilobytes();
    const Document doc = Document::load(dir / "primaria.xml", kCollectionsRead);
    const long grown = peakKilobytes() - before;
    if (doc.select("/centro/horarios_grupo/horario_grupo").size() != summary.classSessions ||
        doc.leftOut().empty())
      return "it lost elements";
    return static_cast<double>(grown) * 1024 <= 2.0 * static_cast<double>(summary.bytes)
               ? "ok"
               : "the load took " + std::to_string(grown) + " KB, more than twice the file";
  });
  ASSERT_TRUE(child.returned()) << child.status;
  EXPECT_EQ(child.said, "ok");
}

}  // namespace
}  // namespace tvi
#else
#include <gtest/gtest.h>
TEST(DocumentMemory, LoadingTakesAtMostFourTimesTheFileSize) {
  GTEST_SKIP() << "measured in a child process (fork) under a memory limit (setrlimit), which Windows lacks; the Linux build measures the same core";
}

TEST(DocumentMemory, LeavingOutTheUnreadCollectionsTakesAtMostTwiceTheFileSize) {
  GTEST_SKIP() << "measured in a child process (fork) under a memory limit (setrlimit), which Windows lacks; the Linux build measures the same core";
}
#endif
