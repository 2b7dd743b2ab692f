#include "export/export_run.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "app/unexpected_failure.h"
#include "common/error.h"
#include "common/local_time.h"
#include "common/text.h"
#include "export/export_tables.h"
#include "export/full_codes.h"
#include "export/pass_support.h"
#include "export/soluc_rows.h"
#include "itaca/collections.h"
#include "tables/catalogue.h"
#include "tables/replacement.h"
#include "tables/table.h"
#include "template/chooser.h"
#include "template/dias_horas.h"

namespace tvi {
namespace fs = std::filesystem;

namespace {

// Runs a cleanup when the scope is left, by a failure too.
template <class F>
class OnExit {
 public:
  explicit OnExit(F f) : f_(std::move(f)) {}
  ~OnExit() { f_(); }
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F f_;
};

}  // namespace

using passes::setAttr;

ExportRun::ExportRun(RunInput input, Interaction& ui, Report& report)
    : input_(std::move(input)),
      ui_(ui),
      report_(report),
      tablesFolder_(input_.tablesFolder.empty() ? resolveTablesFolder() : input_.tablesFolder),
      result_(RunResult::before(input_)) {}

ExportRun::~ExportRun() = default;

const RunResult& ExportRun::run() {
  report_.clear();
  summary_ = {};
  review_ = {};
  DocXML = Document();
  // A replacement of the tables a process stopped is completed or undone
  // before anything reads them.
  for (const std::string& note : recoverInterruptedReplacements(tablesFolder_))
    report_.addNote(note);

  ui_.message(Message::of(Message::Id::OpenItacaFile));
  if (auto chosen = ui_.openXmlFile()) result_.file = *chosen;

  std::error_code ec;
  const bool xmlThere = !result_.file.empty() && fs::is_regular_file(result_.file, ec);
  if (!xmlThere || !tableExists(tablesFolder_, TableId::SOLUC)) {
    ui_.message(Message::of(Message::Id::FileOrSolutionMissing));
    result_.outcome = Outcome::MissingInput;
    return result_;
  }

  try {
    exportDocument();
  } catch (const Error&) {
    throw;
  } catch (const std::exception&) {
    DocXML = Document();  // the memory it holds may be what the message needs
    throwUnexpectedFailure("exportar el horario del archivo", result_.file, {});
  }

  report_.setCount("filas_soluc", summary_.filasSoluc);
  report_.setCount("horario_grupo", summary_.horariosGrupo);
  report_.setCount("horario_ocupacion", summary_.horariosOcupacion);
  report_.setCount("filas_saltadas", summary_.filasSaltadas);
  report_.addNote("Archivo escrito: «" + displayPath(output_) + "» (plantilla " +
                  result_.settled->code + ").");
  for (const Finding& finding : review_.findings) report_.addWarning(finding.kind, finding.detail);
  if (review_.findings.empty())
    report_.addNote(std::string(kItacaCheckHeading) + ": sin avisos.");
  const std::string languageNoted = languageNote(result_.language, {LanguageUse::DayNames});
  if (!languageNoted.empty()) report_.addNote(languageNoted);

  result_.outcome = Outcome::Finished;
  ui_.message(Message::of(Message::Id::Finished));
  return result_;
}

void ExportRun::exportDocument() {
  std::optional<Document> loaded;
  {
    ChooserModel chooser(ChooserMode::Export, result_.language, result_.file, tablesFolder_);
    ui_.showChooser(chooser);
    result_.settled = SettledTemplate{chooser.FPlantilla, std::nullopt, chooser.hours};
    // The chooser has just parsed the file; the run takes that document
    // over instead of parsing the whole file a second time.
    loaded = chooser.takeLoadedDocument();
  }  // releases the chooser's hold on DIASHORAST
  const SettledTemplate& plantilla = *result_.settled;

  // The document is read and checked before the slot table is rebuilt, so
  // that a file that cannot be exported leaves every table as it was.
  DocXML = loaded ? std::move(*loaded) : Document::load(result_.file, kCollectionsRead);
  checkItacaRoot(DocXML, result_.file);
  const FullCodes codes(DocXML);
  const std::optional<Language> language = parseLanguage(result_.language);
  // What the input knows, for the check: its root goes when the document
  // is built.
  ItacaReference reference(DocXML, *languageFor(LanguageUse::Names, language));

  checkTemplateHours(plantilla.hours, plantilla.code, result_.file);

  // SOLUC is opened, and read as the passes will read it, before the slot
  // table is rebuilt: a SOLUC that cannot be exported leaves DIASHORAST as
  // it was. It stays held from here to the end of the passes.
  OnExit releaseSoluc([this] { soluc_.reset(); });
  soluc_ = openSoluc(tablesFolder_);
  checkSolucReads(*soluc_);

  // A table the run opens that is not there fails it with the slot table
  // as it was (DIASHORAST itself need not be there: it is rebuilt).
  for (TableId id : ExportTables::kOpenOrder) {
    if (id != TableId::SOLUC && id != TableId::DIASHORAST && !tableExists(tablesFolder_, id))
      bindTable(tablesFolder_, id, false)->open();  // throws the table's own message
  }

  CrearDiasHoras(tablesFolder_, plantilla, *languageFor(LanguageUse::DayNames, language));

  BusyCursor busy(ui_);
  OnExit closeOnFailure([this] { tables_.reset(); });
  tables_ = ExportTables::open(tablesFolder_, std::move(soluc_));
  buildDocument(codes, plantilla.code);
  std::unique_ptr<ExportTables> tables = std::move(tables_);
  tables->closeAll();
  TimetableReview review = reviewTimetable(DocXML, std::move(reference));

  const fs::path output = exportOutputPath(result_.file);
  DocXML.save(output);
  output_ = output;
  review_ = std::move(review);
}

void ExportRun::buildDocument(const FullCodes& codes, const std::string& plantilla) {
  pugi::xml_node input = DocXML.selectSingle("/centro");
  const std::string codigo = attr(input, "codigo");
  const std::string denominacion = attr(input, "denominacion");
  const std::string curso = attr(input, "curso");
  const std::string version = attr(input, "version");

  // Declaration, comments and processing instructions around the root stay.
  DocXML.dom().remove_child(input);
  pugi::xml_node centro = DocXML.dom().append_child("centro");
  setAttr(centro, "codigo", codigo);
  setAttr(centro, "denominacion", denominacion);
  setAttr(centro, "curso", curso);
  setAttr(centro, "fecha_exportacion", fechaExportacion(localNow()));
  setAttr(centro, "version", version);

  const PassContext c{*tables_, codes, plantilla, report_, summary_};
  DocXML.selectSingle("/centro").append_child("horarios_grupo");
  EscribirHorariosGrupo(c, DocXML.selectSingle("/centro/horarios_grupo"));
  DocXML.selectSingle("/centro").append_child("horarios_ocupaciones");
  EscribirHorariosOcupaciones(c, DocXML.selectSingle("/centro/horarios_ocupaciones"));
}

fs::path exportOutputPath(const fs::path& input) {
  fs::path name = fs::path(u8"ResultadoVelmar");
  name += input.filename();
  return input.parent_path() / name;
}

std::string fechaExportacion(const std::tm& local) {
  char text[80];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday,
                local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec);
  return text;
}

}  // namespace tvi
