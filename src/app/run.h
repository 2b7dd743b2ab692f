#pragma once
// What a run takes from its front and what it gives back. The runs keep no
// window's state: a front builds the input from what it keeps (the window's
// state, the command line's options) and, once the run is over, whichever
// way it ended, keeps what it needs of the result.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"

namespace tvi {

// How a run ended when it did not fail (a failure is an Error thrown).
enum class Outcome {
  Finished,     // the run wrote its result; "Proceso finalizado" was shown
  Rehearsed,    // an import's rehearsal finished; no table was written
  MissingInput  // the input file (or, for the export, SOLUC) was not there
};

// The template a run settled, before any table is touched; what the steps
// and the passes carry.
struct SettledTemplate {
  std::string code;                // FPlantilla (UTF-8)
  // FTurno. Nothing for the export: its chooser hands back the code and the
  // hours only, and the window keeps the shift it had.
  std::optional<std::string> shift;
  std::vector<std::string> hours;  // ListBoxPlanti: one line per Monday session
};

struct RunInput {
  // FFicheroXML: the file chosen last, taken when the file dialog is
  // cancelled; empty when none was chosen yet.
  std::filesystem::path lastFile;
  // What the person typed in the language box (read by parseLanguage).
  std::string language = kValenciano;
  // Velmaran's tables; empty: resolveTablesFolder().
  std::filesystem::path tablesFolder;
  // The import only: a template given beforehand (the command line's
  // --template); a file whose only template differs is refused
  // (TemplateDiffers) before any table is touched.
  std::optional<std::string> givenTemplate;
  // The import only: a rehearsal (see ImportRun).
  bool rehearsal = false;
};

// What a run settled. A run that fails leaves in it what it had settled
// before the failure: the file once chosen, the template once settled.
struct RunResult {
  std::optional<Outcome> outcome;  // nothing when the run failed
  std::filesystem::path file;      // the file the run took: the one chosen, or lastFile
  std::optional<SettledTemplate> settled;
  // The language text for the language box after the run: the chooser's
  // when the import showed it (the person may change it there), else the
  // input's.
  std::string language;

  // Before the run: the input's file and language.
  static RunResult before(const RunInput& input) {
    RunResult result;
    result.file = input.lastFile;
    result.language = input.language;
    return result;
  }
};

}  // namespace tvi
