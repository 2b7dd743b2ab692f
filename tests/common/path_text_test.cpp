/*
 * Tests the two conversions between UTF-8 text and filesystem paths: utf8Path turns UTF-8 into a
 * path, and displayPath turns a path back into UTF-8. Names with accents, and one with a letter
 * outside the Spanish ANSI code page, are created on disk, listed, read and shown back unchanged.
 * Names that are not valid Unicode show U+FFFD where they break. On Windows the native form is
 * UTF-16.
 */
#include "common/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tvi {
namespace {

namespace fs = std::filesystem;

// Valencian and Castilian letters, and "Ŀ", which the ANSI code page of a
// Spanish Windows does not hold.
const std::vector<std::string> kNames = {"Horaris València", "centre_Xàtiva.xml", "Taules Ñúñez",
                                         "Col·legi Ŀl", "ÀÉÍÒÓÚÜÇÑ àéíòóúüçñ ¿¡"};

TEST(PathText, NamesWithAccentsReachTheSystemAndComeBackAsWritten) {
  tvitest::TempDir dir;
  for (const std::string& name : kNames) {
    const fs::path folder = dir.path() / utf8Path(name);
    ASSERT_TRUE(fs::create_directory(folder)) << name;
    tvitest::writeFile(folder / utf8Path(name + ".txt"), name);
  }
  // The listing is expected in sorted order, so the expected names are sorted the same way, by the
  // bytes of their UTF-8.
  std::vector<std::string> sorted = kNames;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(tvitest::entryNames(dir.path()), sorted);
  for (const std::string& name : kNames) {
    const fs::path file = dir.path() / utf8Path(name) / utf8Path(name + ".txt");
    EXPECT_EQ(tvitest::readFile(file), name);
    EXPECT_EQ(displayPath(file.filename()), name + ".txt");
    EXPECT_EQ(utf8Path(displayPath(file)), file);
  }
}

// The name holds UTF-16 units on Windows and raw bytes elsewhere, so each case can carry a
// sequence that is not valid Unicode.
struct BrokenName {
  fs::path::string_type name;
  const char* shown;
};

// A name that is no valid Unicode still shows, with U+FFFD where it breaks.
const BrokenName kBrokenNames[] = {
#ifdef _WIN32
    {fs::path::string_type(L"a\xD800" L"b"), "a\xEF\xBF\xBD" "b"},
    {fs::path::string_type(L"\xDC00"), "\xEF\xBF\xBD"},
#else
    {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    {"Val\xE8ncia", "Val\xEF\xBF\xBDncia"},  // Latin-1 bytes
#endif
};

TEST(PathText, ANameThatIsNoUnicodeShowsTheReplacementCharacter) {
  for (const BrokenName& c : kBrokenNames) EXPECT_EQ(displayPath(fs::path(c.name)), c.shown);
}

#ifdef _WIN32
// The UTF-8 bytes of è and Ŀ must become their single UTF-16 code points, and plain ASCII with
// backslashes passes through unchanged.
TEST(PathText, OnWindowsTheTextIsUtf16NeverTheAnsiCodePage) {
  EXPECT_EQ(utf8Path("Val\xC3\xA8ncia \xC4\xBF").native(), L"Val\u00E8ncia \u013F");
  EXPECT_EQ(displayPath(fs::path(L"Val\u00E8ncia \u013F")), "Val\xC3\xA8ncia \xC4\xBF");
  EXPECT_EQ(utf8Path("C:\\QTEMP\\ASIGT.DBF").native(), L"C:\\QTEMP\\ASIGT.DBF");
}
#endif

}  // namespace
}  // namespace tvi
