#pragma once
// The Velmaran-to-ITACA run: SOLUC and the other tables back into an ITACA
// document, written as "ResultadoVelmar" + the input's file name beside it.
//
// The run asks for the ITACA file of the earlier import, lets the person
// confirm the template in the chooser (export mode), rebuilds DIASHORAST
// for it, and writes a document that keeps the input's top-level nodes
// other than the root, and whose new root "centro" carries the input's
// identification, the export time and the two timetable collections.
//
// The run's sequence is here; SOLUC's rows are read by export/soluc_rows.h,
// the records written by the two passes of export/passes.h.
//
// Guarantees beyond the plain sequence of steps:
// - a file that does not load, or has no root "centro", or an hour list
//   that does not read as numbers, stops the run before any table is
//   touched;
// - SOLUC is opened and every row read as the passes read it before
//   DIASHORAST is rebuilt, so a SOLUC that is damaged, lacks a field or
//   holds a DIA or HORA that does not read stops the run with DIASHORAST as
//   it was; the message names SOLUC (and the row, for a value) and asks for
//   the timetable to be solved again; a missing GRUPOST, CURSOST, PROFT,
//   AULAT, ASIGNOMT or ASIGT likewise stops the run before it;
// - DIASHORAST need not be readable: the chooser then proposes no
//   template, and the run rebuilds the table for the one chosen;
// - a failure that is not an Error (memory exhausted) leaves as an Error in
//   Spanish naming the file;
// - the eight tables are closed and the busy cursor restored on every path
//   out of the run, failures included;
// - the output is saved atomically (no partial file, an earlier output
//   stays whole when the save fails); the input file is never written;
// - an ITACA code that the tables hold cut to their field's width is
//   written whole when the input document holds exactly one code it fits
//   (see FullCodes);
// - every record written is checked against the input document (see
//   checkForItaca): what ITACA may refuse or misfile goes into the report
//   as warnings, and the document is written as it is all the same.

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/interaction.h"
#include "app/run.h"
#include "common/report.h"
#include "export/itaca_check.h"
#include "export/passes.h"
#include "itaca/document.h"

namespace tvi {

class Table;
class ExportTables;

class ExportRun {
 public:
  // The tables folder is the input's (or, when that is empty, the default
  // one of resolveTablesFolder()), taken once.
  ExportRun(RunInput input, Interaction& ui, Report& report);
  ~ExportRun();
  ExportRun(const ExportRun&) = delete;
  ExportRun& operator=(const ExportRun&) = delete;

  // The whole run behind the right button. Throws Error on a failure,
  // result() then holding what the run had settled before it;
  // MissingInput when the XML file or SOLUC.DBF is not there (after the
  // message "No existe archivo XML o Solución."). The template settled is
  // the chooser's code, shift and hours (the export writes no shift); the
  // language stays the input's, the chooser showing no language box.
  const RunResult& run();
  const RunResult& result() const { return result_; }

  // The output file of the last finished run.
  const std::filesystem::path& outputPath() const { return output_; }

  // What the last run wrote.
  const ExportSummary& summary() const { return summary_; }

  // The timetable the last finished run wrote, with its check against the
  // input document: what the preview draws.
  const TimetableReview& review() const { return review_; }

  // Whether the run holds its tables open; never once run() has returned,
  // whichever way.
  bool tablesOpen() const { return tables_ != nullptr; }

 private:
  // Everything from the chooser to the saved output.
  void exportDocument();
  // The new root and its two collections, written by the two passes.
  void buildDocument(const FullCodes& codes, const std::string& plantilla);

  const RunInput input_;
  Interaction& ui_;
  Report& report_;
  const std::filesystem::path tablesFolder_;
  RunResult result_;
  Document DocXML;
  std::filesystem::path output_;
  ExportSummary summary_;
  std::unique_ptr<ExportTables> tables_;
  // SOLUC from its check before DIASHORAST is rebuilt until the eight
  // tables are opened, which take it over.
  std::unique_ptr<Table> soluc_;
  TimetableReview review_;
};

// "ResultadoVelmar" + file name, in the input's folder.
std::filesystem::path exportOutputPath(const std::filesystem::path& input);

// "fecha_exportacion": "dd/mm/yyyy hh:mm:ss" of a broken-down local time.
std::string fechaExportacion(const std::tm& local);

}  // namespace tvi
