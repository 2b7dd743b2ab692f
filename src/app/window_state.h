#pragma once
// The state the main window keeps for the runs. It survives from one run
// to the next for the life of the window; the window builds each run's
// input from it and records the run's result into it once the run is over.

#include <filesystem>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/run.h"

namespace tvi {

struct WindowState {
  std::filesystem::path FFicheroXML;   // ITACA file chosen last
  std::string FPlantilla;              // template code, UTF-8 as read
  std::string FTurno;                  // template shift
  std::string language = kValenciano;  // text of ComboBoxValCast (UTF-8)
  std::vector<std::string> ListBoxPlanti;  // hour list of the chosen template
  int NumParametros = 0;               // 2 in host mode
  int ResultadoTransformacion = 0;     // outcome flag for Velmaran.ini
  std::filesystem::path tablesFolder;  // where Velmaran's tables live

  bool hostMode() const { return NumParametros == 2; }

  // The input of a run started from the window.
  RunInput runInput() const {
    RunInput input;
    input.lastFile = FFicheroXML;
    input.language = language;
    input.tablesFolder = tablesFolder;
    return input;
  }

  // Keeps what a run settled (the file, the template, the language), and
  // sets the flag for Velmaran from its outcome: 1 once a run finished,
  // -1 for a missing input in host mode; a failed run leaves it as it was.
  void record(const RunResult& result) {
    FFicheroXML = result.file;
    language = result.language;
    if (result.settled) {
      FPlantilla = result.settled->code;
      if (result.settled->shift) FTurno = *result.settled->shift;
      ListBoxPlanti = result.settled->hours;
    }
    if (result.outcome == Outcome::Finished) ResultadoTransformacion = 1;
    if (result.outcome == Outcome::MissingInput && hostMode()) ResultadoTransformacion = -1;
  }
};

}  // namespace tvi
