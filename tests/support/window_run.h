#pragma once
// A run as the window makes it: the input built from the window's state,
// the result recorded into it once the run is over, whichever way it ended.

#include <optional>

#include "app/interaction.h"
#include "app/window_state.h"
#include "common/report.h"

namespace tvitest {

// Runs `Run` (ImportRun, ExportRun) from `window`; rethrows a failure after
// recording what the run had settled.
template <class Run>
tvi::Outcome runFromWindow(tvi::WindowState& window, tvi::Interaction& ui, tvi::Report& report) {
  Run run(window.runInput(), ui, report);
  try {
    run.run();
  } catch (...) {
    window.record(run.result());
    throw;
  }
  window.record(run.result());
  return *run.result().outcome;
}

}  // namespace tvitest
