#pragma once
// The ITACA-to-Velmaran run: the file, the template, and the ten steps that
// rebuild seven of Velmaran's tables.
//
// run() checks everything that would otherwise fail halfway before any
// table is touched: the file loads and its root is "centro"; it holds a
// template with both "codigo" and "turno"; every line of the hour list reads
// as numbers. Only then are the tables folder created (when missing) and the
// ten steps run, with the busy cursor shown (and restored when a step
// fails).
//
// A failure before the tables are replaced says so ("No se ha modificado
// ninguna tabla.") and names the tables folder, never the working folder
// the steps build in. A failure that is not an Error (memory exhausted)
// leaves as an Error in Spanish naming the file.
//
// The steps work on ANSI text: every value from the document goes through
// toAnsi() before it is compared or stored. They read and write the tables
// in `folder` only, so the folder can be swapped for a staging one.
//
// What the steps pass over without a word is written to the Report, item by
// item, with the records per table at the end, and a note saying which
// tables folder was written.

#include <filesystem>
#include <set>
#include <string>

#include "app/interaction.h"
#include "app/outcome.h"
#include "app/window_state.h"
#include "common/report.h"
#include "itaca/document.h"

namespace tvi {

class ImportRun {
 public:
  // `folder` starts as the window's tables folder (or, when that is empty,
  // the default one of resolveTablesFolder()).
  ImportRun(WindowState& window, Interaction& ui, Report& report);

  // The whole run behind the left button. Throws Error on a failure.
  Outcome run();

  // The ten steps, in the order the run calls them. Each reads the document
  // and the tables that earlier steps of the run wrote.
  void TransformarContenidos();
  void TransformarOcupaciones();
  void TransformarDocentes();
  void TransformarAulas();
  void TransformarCursosGrupos();
  void CrearAsignaciones();
  void TransformarHorariosGrupo();
  void TransformarHorariosOcupaciones();
  void QuitarSinClases();
  void CrearDiasHoras();

  // A rehearsal: the whole run (every check, every question, the ten
  // steps) in a scratch folder of the system's temporary folder, removed
  // at the end; the tables folder is neither created, locked nor written,
  // and the flag for Velmaran keeps its value. The report holds what the
  // run would have written and passed over.
  bool rehearsal = false;

  // State shared by the steps of one run.
  Document DocXML;
  std::set<std::string> CodigosUsados;  // ANSI, case-sensitive; emptied by step 1
  std::set<std::string> NombresUsados;  // ANSI, case-sensitive; emptied by step 1
  bool SoloUnaPlantilla = false;
  // The folder the steps write their tables into.
  std::filesystem::path folder;

 private:
  // Loads the chosen file and checks its root.
  void loadDocument();
  // Settles FPlantilla, FTurno, the language and the hour list, asking
  // through the chooser when the file holds several templates.
  void settleTemplate();
  void prepareFolder();
  // From the loaded document to the replaced tables; `replaced` is set once
  // the live tables are the new ones.
  void convert(bool& replaced);
  // Runs the steps and counts the records with `work` as the folder; a
  // failure names the tables folder instead of `work`.
  void buildIn(const std::filesystem::path& work);
  void runSteps();
  void countRecords();

  WindowState& window_;
  Interaction& ui_;
  Report& report_;
};

}  // namespace tvi
