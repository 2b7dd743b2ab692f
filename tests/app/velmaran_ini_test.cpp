/*
 * Tests the text edit that sets one key in one section of a profile, and writing the run's outcome
 * into Velmaran.ini inside a folder. Each entry of kCases is whole file text before and after
 * updateProfileText sets Transformado=1 in [Transformadores]; its cases cover line ends, case,
 * blanks, a byte order mark and a missing section or key. The file tests go through writeOutcome,
 * which creates, updates or finds the file and reports a missing folder with an Error.
 */
#include "app/velmaran_ini.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/error.h"
#include "support/test_support.h"

namespace tvi {
namespace {

using tvitest::readFile;
using tvitest::TempDir;
using tvitest::writeFile;

// One edit case: `what` labels failures, and `before` and `after` are the complete file text,
// compared byte for byte.
struct IniCase {
  const char* what;
  std::string before;
  std::string after;
};

// Each case writes Transformado=1 in [Transformadores].
const IniCase kCases[] = {
    {"empty file", "", "[Transformadores]\r\nTransformado=1\r\n"},
    {"key replaced, everything else byte for byte",
     "; Velmaran\r\n[General]\r\nRuta = C:\\QTEMP \r\n\r\n[Transformadores]\r\nOtro=5\r\nTransformado=0\r\nUltimo=x\r\n",
     "; Velmaran\r\n[General]\r\nRuta = C:\\QTEMP \r\n\r\n[Transformadores]\r\nOtro=5\r\nTransformado=1\r\nUltimo=x\r\n"},
    {"names compared without case, key keeps its spelling",
     "[TRANSFORMADORES]\r\n  transformado = -1\r\n", "[TRANSFORMADORES]\r\ntransformado=1\r\n"},
    {"blanks inside the brackets do not count", "[ Transformadores ]\nTransformado=0\n",
     "[ Transformadores ]\nTransformado=1\n"},
    {"key added at the end of its section, before blank lines",
     "[Transformadores]\r\nOtro=5\r\n\r\n[Despues]\r\nTransformado=7\r\n",
     "[Transformadores]\r\nOtro=5\r\nTransformado=1\r\n\r\n[Despues]\r\nTransformado=7\r\n"},
    {"section added, LF file stays LF", "[General]\nA=1\n", "[General]\nA=1\n\n[Transformadores]\nTransformado=1\n"},
    {"last line without line end", "[General]\r\nA=1", "[General]\r\nA=1\r\n\r\n[Transformadores]\r\nTransformado=1\r\n"},
    {"key in an unterminated last line", "[Transformadores]\nTransformado=0", "[Transformadores]\nTransformado=1"},
    {"section header is the last line", "[Transformadores]", "[Transformadores]\r\nTransformado=1\r\n"},
    {"a commented-out key is no key", "[Transformadores]\r\n;Transformado=0\r\n",
     "[Transformadores]\r\n;Transformado=0\r\nTransformado=1\r\n"},
    {"only the first section of that name", "[Transformadores]\nA=1\n[transformadores]\nTransformado=0\n",
     "[Transformadores]\nA=1\nTransformado=1\n[transformadores]\nTransformado=0\n"},
    {"a key of the same name elsewhere is left", "[Otra]\nTransformado=0\n",
     "[Otra]\nTransformado=0\n\n[Transformadores]\nTransformado=1\n"},
    {"byte order mark before the first section", "\xEF\xBB\xBF[Transformadores]\r\nTransformado=0\r\n",
     "\xEF\xBB\xBF[Transformadores]\r\nTransformado=1\r\n"},
    {"prefix of the key is another key", "[Transformadores]\nTransformadoX=0\n",
     "[Transformadores]\nTransformadoX=0\nTransformado=1\n"},
    // Found by fuzzing: a line ending in a lone CR followed by the LF of a
    // new line was read as one CR LF, so that line changed its end and the
    // blank line or the line after it was swallowed. New lines end as the
    // line they follow.
    {"new section after a last line ending in CR, LF style", "[A]\nX=1\r",
     "[A]\nX=1\r\r[Transformadores]\nTransformado=1\n"},
    {"new key after a header ending in CR LF, CR style, a blank LF line next",
     "x\r[Transformadores]\r\n\n[Otra]\r\n", "x\r[Transformadores]\r\nTransformado=1\r\n\n[Otra]\r\n"},
    {"new section, CR LF style", "[A]\r\nX=1\r\n",
     "[A]\r\nX=1\r\n\r\n[Transformadores]\r\nTransformado=1\r\n"},
    {"new key, LF style", "[Transformadores]\nOtro=2\n\n[B]\n", "[Transformadores]\nOtro=2\nTransformado=1\n\n[B]\n"},
};

// Every case uses the same section, key and value, so only the text differs; streaming `what`
// names the failing case, since the loop goes on past a failure.
TEST(ProfileText, UpdatesOneKeyAndKeepsTheRest) {
  for (const auto& c : kCases)
    EXPECT_EQ(updateProfileText(c.before, "Transformadores", "Transformado", "1"), c.after) << c.what;
}

// With no file present, writeOutcome creates one with CR LF line ends and only the section and
// key. The second call then turns 0 into -1 in that file.
TEST(ProfileFile, WriteOutcomeCreatesAndUpdatesVelmaranIni) {
  TempDir dir;
  writeOutcome(dir.path(), 0);
  EXPECT_EQ(readFile(dir / "Velmaran.ini"), "[Transformadores]\r\nTransformado=0\r\n");
  writeOutcome(dir.path(), -1);
  EXPECT_EQ(readFile(dir / "Velmaran.ini"), "[Transformadores]\r\nTransformado=-1\r\n");
}

// A file whose name differs only in case is taken as the profile; its LF line ends stay.
TEST(ProfileFile, FindsTheFileWhateverTheCaseOfItsName) {
  TempDir dir;
  writeFile(dir / "velmaran.INI", "[Transformadores]\nTransformado=0\n");
  writeOutcome(dir.path(), 1);
  EXPECT_EQ(readFile(dir / "velmaran.INI"), "[Transformadores]\nTransformado=1\n");
  // Passes when no Velmaran.ini exists, or when that name reaches the same file (a file system
  // that ignores case), so no second file was made.
  EXPECT_FALSE(std::filesystem::exists(dir / "Velmaran.ini") &&
               !std::filesystem::equivalent(dir / "Velmaran.ini", dir / "velmaran.INI"));
}

// A read-only Velmaran.ini is with the other folders and files the runs
// cannot write (bad_folder_test.cpp).
TEST(ProfileFile, AFolderThatDoesNotExistGivesAnErrorNamingIt) {
  TempDir dir;
  try {
    // The folder does not exist, so this call must throw; reaching the next line means it
    // returned.
    writeOutcome(dir / "no_existe", 1);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The message has to name the full missing path.
    EXPECT_THAT(e.what(), ::testing::HasSubstr("no existe la carpeta " + (dir / "no_existe").string()));
  }
  // A failed call must not create the folder it was given.
  EXPECT_FALSE(std::filesystem::exists(dir / "no_existe"));
}

}  // namespace
}  // namespace tvi
