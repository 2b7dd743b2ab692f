#pragma once
// The ITACA-to-Velmaran run: the file, the template, and the ten steps
// (import/steps.h) that rebuild seven of Velmaran's tables.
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
// The steps read and write the tables of the folder they are given only:
// the run gives them a staging folder inside the tables folder, or for a
// rehearsal a scratch one.
//
// What the steps pass over without a word is written to the Report, item by
// item, with the records per table at the end, a note saying which tables
// folder was written, and one saying which language was used when the text
// typed names neither (languageNote).
//
// The run asks the person through the Interaction: the file, the template
// (the chooser, for a file with several), and the two questions of steps 7
// and 9 between the steps.

#include <filesystem>

#include <optional>
#include <string>

#include "app/interaction.h"
#include "app/language.h"
#include "app/run.h"
#include "common/error.h"
#include "common/report.h"
#include "itaca/document.h"

namespace tvi {

// The file's only template is not the one the run was given beforehand
// (RunInput::givenTemplate). Thrown before any table is touched.
class TemplateDiffers : public Error {
 public:
  TemplateDiffers(std::string found, std::string given);
  std::string found;  // the file's template
  std::string given;
};

class ImportRun {
 public:
  // The tables folder is the input's (or, when that is empty, the default
  // one of resolveTablesFolder()), taken once.
  //
  // With input.rehearsal, the run is a rehearsal: the whole run (every
  // check, every question, the ten steps) in a scratch folder of the
  // system's temporary folder, removed at the end; the tables folder is
  // neither created, locked nor written, and the outcome is Rehearsed. The
  // report holds what the run would have written and passed over.
  ImportRun(RunInput input, Interaction& ui, Report& report);

  // The whole run behind the left button. Throws Error on a failure;
  // result() then holds what the run had settled before it.
  const RunResult& run();
  const RunResult& result() const { return result_; }

 private:
  // Loads the chosen file and checks its root.
  void loadDocument();
  // The template the steps carry, asking through the chooser when the file
  // holds several (where the person may also change the language).
  SettledTemplate settleTemplate();
  void prepareFolder();
  // From the loaded document to the replaced tables; `replaced` is set once
  // the live tables are the new ones.
  void convert(bool& replaced);
  // Runs the ten steps with `work` as their folder, asking the questions of
  // steps 7 and 9 between them, and counts the records there; a failure
  // names the tables folder instead of `work`.
  void buildIn(const std::filesystem::path& work, const SettledTemplate& plantilla,
               std::optional<Language> language);
  void countRecords(const std::filesystem::path& work);

  const RunInput input_;
  Interaction& ui_;
  Report& report_;
  const std::filesystem::path tablesFolder_;
  RunResult result_;
  Document DocXML;
};

}  // namespace tvi
