// The window keeps what a run settled, and the flag for Velmaran follows
// the run's outcome; the run itself writes none of it.

#include "app/window_state.h"

#include <gtest/gtest.h>

namespace tvi {
namespace {

TEST(WindowState, RecordsWhatTheRunSettledAndTheFlagOfItsOutcome) {
  const struct {
    const char* what;
    std::optional<Outcome> outcome;
    bool host;
    int flag;  // before: 7
  } cases[] = {
      {"finished", Outcome::Finished, false, 1},
      {"finished in host mode", Outcome::Finished, true, 1},
      {"missing input", Outcome::MissingInput, false, 7},
      {"missing input in host mode", Outcome::MissingInput, true, -1},
      {"rehearsed", Outcome::Rehearsed, true, 7},
      {"failed", std::nullopt, true, 7},
  };
  for (const auto& c : cases) {
    WindowState window;
    window.NumParametros = c.host ? 2 : 0;
    window.ResultadoTransformacion = 7;
    window.FPlantilla = "antes";
    RunResult result;
    result.outcome = c.outcome;
    result.file = "centro.xml";
    result.language = "CASTELLANO";
    window.record(result);
    EXPECT_EQ(window.ResultadoTransformacion, c.flag) << c.what;
    EXPECT_EQ(window.FFicheroXML, "centro.xml") << c.what;
    EXPECT_EQ(window.language, "CASTELLANO") << c.what;
    EXPECT_EQ(window.FPlantilla, "antes") << c.what << ": no template settled";

    result.settled = SettledTemplate{"P2", "T", {" 1 de 15:00 a 15:55"}};
    window.record(result);
    EXPECT_EQ(window.FPlantilla, "P2") << c.what;
    EXPECT_EQ(window.FTurno, "T") << c.what;
    EXPECT_EQ(window.ListBoxPlanti, std::vector<std::string>{" 1 de 15:00 a 15:55"}) << c.what;

    // The export's chooser hands back no shift: the window keeps its own.
    result.settled = SettledTemplate{"P3", std::nullopt, {" 1 de 08:00 a 08:55"}};
    window.record(result);
    EXPECT_EQ(window.FPlantilla, "P3") << c.what;
    EXPECT_EQ(window.FTurno, "T") << c.what;
  }
}

}  // namespace
}  // namespace tvi
