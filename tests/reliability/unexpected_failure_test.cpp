// Failures that are not a tvi::Error (memory exhausted, a file-system call
// of the standard library refused, any other standard exception), whose
// texts are English, escaping from the middle of a run: each run turns them
// into a Spanish message naming the file and saying what to do, and the
// import's staging still leaves every table as it was.
//
// The failure is thrown from the person's side of the run, at a point deep
// inside it: the import's question of step 7 (six new tables built aside),
// the export's busy cursor (DIASHORAST rebuilt, SOLUC held).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

#include "common/error.h"
#include "export/export_run.h"
#include "import/import_run.h"
#include "reliability/reliability_support.h"
#include "support/window_run.h"

namespace reliability {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct FailingPerson : SteadyPerson {
  std::function<void()> fail;
  Answer confirm(const tvi::Question& question) override {
    if (question.id == tvi::Question::Id::AllTemplates) fail();
    return SteadyPerson::confirm(question);
  }
  void setBusy(bool busy) override {
    if (busy && exporting) fail();
  }
  bool exporting = false;
};

template <class Run>
std::string failingRun(const fs::path& xml, const fs::path& tables, std::function<void()> fail,
                       tvi::WindowState& window) {
  FailingPerson person;
  person.file = xml;
  person.fail = std::move(fail);
  person.exporting = std::is_same_v<Run, tvi::ExportRun>;
  window.tablesFolder = tables;
  tvi::Report report;
  try {
    tvitest::runFromWindow<Run>(window, person, report);
  } catch (const tvi::Error& e) {
    return e.what();
  }
  ADD_FAILURE() << "the run did not fail with a tvi::Error";
  return {};
}

struct Unexpected {
  const char* name;
  std::function<void()> fail;
  std::string importSays, exportSays;  // a piece of each run's message
};

TEST(UnexpectedFailures, BecomeSpanishMessagesNamingTheFileAndTheImportChangesNoTable) {
  const std::string file = "«centro_ejemplo.xml»";
  const Unexpected cases[] = {
      {"memoria", [] { throw std::bad_alloc(); },
       "No hay memoria suficiente para importar el archivo " + file +
           ". Cierre otros programas y vuelva a intentarlo. No se ha modificado ninguna tabla.",
       "No hay memoria suficiente para exportar el horario del archivo " + file +
           ". Cierre otros programas y vuelva a intentarlo."},
      {"sistema_de_archivos",
       [] {
         throw std::filesystem::filesystem_error("rename", fs::path("/tablas/X.DBF"),
                                                 std::make_error_code(std::errc::permission_denied));
       },
       "No se ha podido importar el archivo " + file + ": permiso denegado («/tablas/X.DBF»).",
       "No se ha podido exportar el horario del archivo " + file + ": permiso denegado («/tablas/X.DBF»)."},
      {"otra", [] { throw std::length_error("vector::reserve"); },
       "No se ha podido importar el archivo " + file + " por un fallo inesperado del programa.",
       "No se ha podido exportar el horario del archivo " + file + " por un fallo inesperado"},
  };
  for (const Unexpected& c : cases) {
    SampleCentre centre(/*solved=*/true);
    const Snapshot tables = snapshot(centre.tables());
    const Snapshot itaca = snapshot(centre.xml().parent_path());

    tvi::WindowState window;
    window.ResultadoTransformacion = 7;
    const std::string imported = failingRun<tvi::ImportRun>(centre.xml(), centre.tables(), c.fail, window);
    EXPECT_THAT(imported, HasSubstr(c.importSays)) << c.name;
    EXPECT_THAT(imported, HasSubstr("No se ha modificado ninguna tabla.")) << c.name;
    expectNamesAndAdvises(imported, "centro_ejemplo.xml", c.name);
    EXPECT_THAT(imported, Not(HasSubstr("vector"))) << c.name;
    EXPECT_EQ(snapshot(centre.tables()), tables) << c.name << ": the import changed the tables or left files";
    EXPECT_EQ(window.ResultadoTransformacion, 7) << c.name;

    const std::string exported = failingRun<tvi::ExportRun>(centre.xml(), centre.tables(), c.fail, window);
    EXPECT_THAT(exported, HasSubstr(c.exportSays)) << c.name;
    expectNamesAndAdvises(exported, "centro_ejemplo.xml", c.name);
    EXPECT_EQ(snapshot(centre.xml().parent_path()), itaca) << c.name << ": the export wrote a file";
    EXPECT_EQ(window.ResultadoTransformacion, 7) << c.name;
  }
}

}  // namespace
}  // namespace reliability
