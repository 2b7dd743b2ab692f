#include "cli/cli.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>

#include "app/interaction.h"
#include "app/kept_sets_presenter.h"
#include "app/language.h"
#include "app/run.h"
#include "common/error.h"
#include "common/path_text.h"
#include "common/report.h"
#include "common/text.h"
#include "export/export_run.h"
#include "export/timetable_preview.h"
#include "import/import_run.h"
#include "import/kept_sets.h"
#include "import/restore.h"
#include "itaca/collections.h"
#include "itaca/document.h"
#include "tables/catalogue.h"
#include "tables/replacement.h"
#include "tables/table.h"
#include "template/chooser.h"

namespace fs = std::filesystem;

namespace tvi::cli {
namespace {

constexpr const char* kVersion = "transvelmar " TVI_VERSION;

constexpr const char* kUsageText =
    "Uso:\n"
    "  transvelmar templates FICHERO.xml [--language TEXTO]\n"
    "  transvelmar import FICHERO.xml [--tables DIR] [--template CODIGO] [--language TEXTO]\n"
    "                     [--all-templates] [--keep-unused] [--dry-run] [--report FICHERO.json]\n"
    "  transvelmar export FICHERO.xml [--tables DIR] [--template CODIGO] [--language TEXTO]\n"
    "                     [--report FICHERO.json] [--preview FICHERO.html]\n"
    "  transvelmar preview FICHERO.xml [--output FICHERO.html] [--language TEXTO]\n"
    "                      [--names ORIGINAL.xml]\n"
    "  transvelmar show TABLA|FICHERO.DBF [--tables DIR]\n"
    "  transvelmar restore [--tables DIR] [--list] [N]\n"
    "  transvelmar --help | --version\n"
    "\n"
    "  --language  idioma de los textos: val = \"VALENCIÁ\" (por defecto), cas = \"CASTELLANO\";\n"
    "              vale también otra grafía (valencià, valenciano, castellà, español...).\n"
    "  --tables    carpeta de las tablas de Velmaran (si no, TRANSVELMAR_TABLES o C:\\QTEMP).\n"
    "  --all-templates  importar los datos de todas las plantillas (respuesta \"Sí\").\n"
    "  --keep-unused    no quitar grupos y profesores sin clases (respuesta \"No\").\n"
    "  --dry-run        ensayo: hace toda la importación aparte y dice cómo quedarían las\n"
    "                   tablas, sin modificar ninguna.\n"
    "  restore     vuelve a poner las tablas que sustituyó una importación (o una\n"
    "              restauración): la copia N de --list, la 1 (la más reciente) si no se indica.\n"
    "  --list      lista las copias guardadas, la más reciente primero.\n"
    "  --preview   escribe también la vista del horario (HTML): la semana de cada grupo,\n"
    "              profesor y aula, con los avisos de la comprobación para ITACA.\n"
    "  preview     la vista del horario de un documento de ITACA con horarios (el exportado\n"
    "              o el que exporta ITACA); --output: dónde escribirla (si no, junto al\n"
    "              documento, con extensión .html); --names: el documento de ITACA del que\n"
    "              salieron los datos, para los nombres y la comprobación completa.\n"
    "\n"
    "Estado de salida: 0 correcto, 1 fallo del proceso, 2 error de uso, 3 no existe el archivo\n"
    "XML (al exportar, o SOLUC; con show, la tabla; en restore, ninguna copia guardada).\n";

enum Exit { kOk = 0, kFailed = 1, kUsage = 2, kMissing = 3 };

// Items printed per kind of what a run passed over; --report has them all.
constexpr std::size_t kItemsPerKind = 20;

// A mistake in how the program was called; the message goes to stderr and
// the program exits with status 2.
struct UsageError {
  enum class Id {
    NoCommand,
    UnknownCommand,
    UnknownOption,
    MissingValue,
    ValueNotTaken,      // a value given to an option without one
    ArgumentCount,      // positional arguments other than the command takes
    CopyNumber,         // restore's N is not a number from 1
    NoSuchCopy,
    TemplateNotInFile,  // --template names none of the file's
    TemplateNotGiven,   // the file has several and --template is missing
    TemplateDiffers,    // the file's only template is not --template's
  };
  Id id;
  std::string message;

  // The two mistakes of choosing among the file's templates say which
  // there are; the usage would only bury that list.
  bool followedByUsage() const {
    return id != Id::TemplateNotInFile && id != Id::TemplateNotGiven;
  }
};

struct Options {
  std::string command;
  std::vector<std::string> positional;
  std::optional<std::string> tables, templateCode, language, report, preview, output, names;
  bool allTemplates = false;
  bool keepUnused = false;
  bool list = false;
  bool dryRun = false;
};

// Which options each command accepts; anything else is a usage error.
const std::map<std::string, std::vector<std::string>>& acceptedOptions() {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"templates", {"--language"}},
      {"show", {"--tables"}},
      {"import",
       {"--tables", "--template", "--language", "--all-templates", "--keep-unused", "--dry-run",
        "--report"}},
      {"export", {"--tables", "--template", "--language", "--report", "--preview"}},
      {"preview", {"--output", "--language", "--names"}},
      {"restore", {"--tables", "--list"}},
  };
  return table;
}

bool takesValue(const std::string& option) {
  return option != "--all-templates" && option != "--keep-unused" && option != "--list" &&
         option != "--dry-run";
}

Options parse(const std::vector<std::string>& args) {
  Options o;
  if (args.empty()) throw UsageError{UsageError::Id::NoCommand, "falta la orden"};
  o.command = args[0];
  auto accepted = acceptedOptions().find(o.command);
  if (accepted == acceptedOptions().end())
    throw UsageError{UsageError::Id::UnknownCommand, "orden desconocida: " + o.command};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      o.positional.push_back(a);
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    const auto& allowed = accepted->second;
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
      throw UsageError{UsageError::Id::UnknownOption,
                       "opción desconocida para " + o.command + ": " + name};
    if (takesValue(name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size())
          throw UsageError{UsageError::Id::MissingValue, "falta el valor de " + name};
        value = args[++i];
      }
      if (name == "--tables") o.tables = value;
      else if (name == "--template") o.templateCode = value;
      else if (name == "--language") o.language = value;
      else if (name == "--report") o.report = value;
      else if (name == "--preview") o.preview = value;
      else if (name == "--output") o.output = value;
      else if (name == "--names") o.names = value;
    } else {
      if (inlineValue) throw UsageError{UsageError::Id::ValueNotTaken, name + " no lleva valor"};
      if (name == "--all-templates") o.allTemplates = true;
      else if (name == "--list") o.list = true;
      else if (name == "--dry-run") o.dryRun = true;
      else o.keepUnused = true;
    }
  }
  if (o.command == "restore") {
    if (o.positional.size() > (o.list ? 0u : 1u))
      throw UsageError{UsageError::Id::ArgumentCount,
                       o.list ? "restore --list no lleva número de copia"
                              : "restore lleva como mucho un número de copia"};
    return o;
  }
  if (o.positional.size() != 1)
    throw UsageError{UsageError::Id::ArgumentCount,
                     o.command + " necesita exactamente un " +
                         (o.command == "show" ? "nombre de tabla o fichero" : "fichero XML")};
  return o;
}

// "val" and "cas" stand for the two items of the language combo; any other
// text is taken as the combo would hold it (and read by parseLanguage).
std::string languageText(const std::optional<std::string>& given) {
  if (!given) return kValenciano;
  if (*given == "val") return kValenciano;
  if (*given == "cas") return kCastellano;
  return *given;
}

// The language `use` takes for a language text (names and day names always
// take one: see languageFor).
Language takenLanguage(LanguageUse use, const std::string& text) {
  return *languageFor(use, parseLanguage(text));
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Answers the runs' dialogs from the options, and keeps the messages to
// print once the run is over.
class CliInteraction : public Interaction {
 public:
  CliInteraction(const Options& o, fs::path file) : o_(o), file_(std::move(file)) {}

  std::optional<fs::path> openXmlFile() override { return file_; }

  void showChooser(ChooserModel& chooser) override {
    chooser.FormActivate();
    const bool exportMode = chooser.mode() == ChooserMode::Export;
    if (o_.templateCode) {
      if (!contains(chooser.codes, *o_.templateCode))
        throw UsageError{UsageError::Id::TemplateNotInFile,
                         "la plantilla " + *o_.templateCode + " no está en el archivo.\n" +
                             listingWithDescriptions(chooser)};
      chooser.codeText = *o_.templateCode;
    } else if (exportMode && contains(chooser.codes, chooser.codeText)) {
      // The template the slot table was built with, as the dialog proposes.
    } else if (exportMode && chooser.codes.size() == 1) {
      chooser.codeText = chooser.codes.front();
    } else {
      throw UsageError{UsageError::Id::TemplateNotGiven,
                       "el archivo tiene varias plantillas: indique una con --template.\n" +
                           listingWithDescriptions(chooser)};
    }
    chooser.ComboBoxPlantillaChange();
    chooser.BitBtnContinuarClick();
    chooser.FormClose();
  }

  Answer confirm(const Question& question) override {
    switch (question.id) {
      case Question::Id::AllTemplates:
        return o_.allTemplates ? Answer::Si : Answer::No;
      case Question::Id::PruneUnused:
        return o_.keepUnused ? Answer::No : Answer::Si;
    }
    return Answer::Closed;
  }

  void message(const Message& message) override {
    // The export's opening notice asks for the file; the command line was
    // already given it.
    if (message.id == Message::Id::OpenItacaFile) return;
    messages_.push_back(message.text);
  }
  void setBusy(bool) override {}

  const std::vector<std::string>& messages() const { return messages_; }

 private:
  // Codes with their descriptions, in the language of the run.
  static std::string listingWithDescriptions(ChooserModel& chooser) {
    std::ostringstream out;
    out << "Plantillas del archivo:\n";
    for (const auto& code : chooser.codes) {
      chooser.codeText = code;
      chooser.ComboBoxPlantillaChange();
      out << "  " << code << "  " << chooser.labelNombre << "\n";
    }
    return out.str();
  }

  const Options& o_;
  fs::path file_;
  std::vector<std::string> messages_;
};

void writeReport(const Options& o, const Report& report, const std::string& run) {
  if (!o.report) return;
  std::ofstream out(utf8Path(*o.report), std::ios::binary | std::ios::trunc);
  out << report.toJson(run);
  if (!out) throw Error("No se ha podido escribir el informe " + *o.report + ".");
}

// The run's first note (what it wrote, and where) heads its counts; the
// other notes (where the previous tables were kept) follow them, then what
// the run passed over, by kind. The report file (--report) holds every item.
void printSummary(std::ostream& out, const Report& report) {
  const auto& notes = report.notes();
  if (!notes.empty()) out << notes.front() << "\n";
  for (const auto& [what, n] : report.counts()) out << "  " << what << ": " << n << "\n";
  for (std::size_t i = 1; i < notes.size(); ++i) out << notes[i] << "\n";
  out << report.warningsText(kItemsPerKind);
  out << report.passedOverText(kItemsPerKind);
}

// Prints the messages of a run: the last one ("Proceso finalizado") after
// the summary.
int finish(std::ostream& out, std::ostream& err, const CliInteraction& ui, Outcome outcome,
           const Report& report) {
  const auto& messages = ui.messages();
  if (outcome == Outcome::MissingInput) {
    for (const auto& m : messages) err << m << "\n";
    return kMissing;
  }
  printSummary(out, report);
  for (const auto& m : messages) out << m << "\n";
  return kOk;
}

// Runs an import or an export as the window would, answered by the
// options; the report is written whatever the outcome.
template <typename Run>
int runConversion(const Options& o, std::ostream& out, std::ostream& err, const char* name) {
  RunInput input;
  input.language = languageText(o.language);
  input.tablesFolder = resolveTablesFolder(o.tables.value_or(""));
  input.givenTemplate = o.templateCode;
  input.rehearsal = o.dryRun;
  // A replacement of the tables a process stopped is put right before the
  // run, which would do it too, so that its note comes first, apart from
  // the run's summary, and stays on the screen even when the run fails.
  if (!o.dryRun)
    for (const std::string& note : recoverInterruptedReplacements(input.tablesFolder))
      out << note << "\n";
  CliInteraction ui(o, utf8Path(o.positional[0]));
  Report report;
  Run run(std::move(input), ui, report);
  Outcome outcome;
  try {
    outcome = *run.run().outcome;
    if constexpr (std::is_same_v<Run, ExportRun>) {
      if (outcome == Outcome::Finished && o.preview) {
        const fs::path file = utf8Path(*o.preview);
        writePreview(file, run.review(),
                     takenLanguage(LanguageUse::DayNames, run.result().language));
        report.addNote("Vista del horario escrita: «" + displayPath(file) + "».");
      }
    }
  } catch (...) {
    try { writeReport(o, report, name); } catch (...) {}
    try {
      throw;
    } catch (const TemplateDiffers& e) {
      throw UsageError{UsageError::Id::TemplateDiffers,
                       "el archivo tiene una sola plantilla, " + e.found +
                           ", distinta de la indicada (" + e.given + ")."};
    } catch (const MissingFile& e) {
      // Status 3 is the run's own "missing input" (the XML file, SOLUC); a
      // table missing on the way is a failed run.
      throw Error(e.what());
    }
  }
  writeReport(o, report, name);
  return finish(out, err, ui, outcome, report);
}

int commandImport(const Options& o, std::ostream& out, std::ostream& err) {
  return runConversion<ImportRun>(o, out, err, "import");
}

int commandExport(const Options& o, std::ostream& out, std::ostream& err) {
  return runConversion<ExportRun>(o, out, err, "export");
}

// A loaded ITACA document, or MissingFile (status 3) when there is none.
Document loadDocument(const std::string& given) {
  const fs::path file = utf8Path(given);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw MissingFile("No existe el archivo " + displayPath(file));
  Document doc = Document::load(file, kCollectionsRead);
  checkItacaRoot(doc, file);
  return doc;
}

// The week of a document's timetable as the export's preview draws it,
// checked against the document the data came from (--names), or against
// its own collections when it has them (ITACA's export does).
int commandPreview(const Options& o, std::ostream& out) {
  const std::string language = languageText(o.language);
  const fs::path file = utf8Path(o.positional[0]);
  const Document doc = loadDocument(o.positional[0]);
  if (!doc.selectSingle("/centro/horarios_grupo") &&
      !doc.selectSingle("/centro/horarios_ocupaciones"))
    throw Error("El fichero " + displayPath(file) +
                " no tiene horarios que mostrar (ni \"horarios_grupo\" ni "
                "\"horarios_ocupaciones\" bajo \"centro\").");
  std::optional<ItacaReference> reference;
  const Language names = takenLanguage(LanguageUse::Names, language);
  if (o.names) reference.emplace(loadDocument(*o.names), names);
  else if (ItacaReference::describes(doc)) reference.emplace(doc, names);
  const TimetableReview review = reviewTimetable(doc, std::move(reference));

  fs::path output = o.output ? utf8Path(*o.output) : fs::path(file).replace_extension(".html");
  writePreview(output, review, takenLanguage(LanguageUse::DayNames, language));

  Report report;
  for (const Finding& finding : review.findings) report.addWarning(finding.kind, finding.detail);
  const std::size_t classes = review.classCount();
  out << "Vista del horario escrita: «" << displayPath(output) << "»\n"
      << "  horario_grupo: " << classes << "\n"
      << "  horario_ocupacion: " << review.records.size() - classes << "\n";
  if (!review.reference)
    out << "Sin documento de ITACA con que comparar (--names ORIGINAL.xml): solo se buscan "
           "profesores y aulas en dos sitios a la vez.\n";
  if (review.findings.empty()) out << kItacaCheckHeading << ": sin avisos.\n";
  out << report.warningsText(kItemsPerKind, "véase la vista del horario");
  return kOk;
}

// Each template with its shift, description and hour list, as the chooser
// would show them.
int commandTemplates(const Options& o, std::ostream& out) {
  const fs::path file = utf8Path(o.positional[0]);
  if (!fs::exists(file)) throw MissingFile(Message::of(Message::Id::FileMissing).text);
  ChooserModel chooser(ChooserMode::Import, languageText(o.language), file, {});
  chooser.FormActivate();
  const auto codes = chooser.codes;
  for (const auto& code : codes) {
    chooser.codeText = code;
    chooser.hours.clear();
    chooser.ComboBoxPlantillaChange();
    out << "Plantilla " << code << "\n"
        << "  Turno: " << chooser.labelTurno << "\n"
        << "  Horario: " << chooser.labelNombre << "\n"
        << "  Horas (" << chooser.hours.size() << "):\n";
    for (const auto& h : chooser.hours) out << "    " << h << "\n";
  }
  if (codes.empty()) out << "El archivo no tiene plantillas horarias.\n";
  return kOk;
}

std::string csvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The records not deleted of a table, as CSV in UTF-8; on `err`, a
// replacement of the tables a process stopped, which may have left the
// table incomplete.
int commandShow(const Options& o, std::ostream& out, std::ostream& err) {
  const std::string& what = o.positional[0];
  fs::path folder, name;
  std::string ext = displayPath(utf8Path(what).extension());
  if (what.find('/') != std::string::npos || what.find('\\') != std::string::npos ||
      ansiEqualNoCase(ext, ".dbf")) {
    fs::path p = utf8Path(what);
    folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    name = p.filename();
  } else {
    folder = resolveTablesFolder(o.tables.value_or(""));
    name = utf8Path(what);
  }
  for (const std::string& line : interruptedReplacements(folder)) err << line << "\n";
  Table table(folder, displayPath(name), false);
  if (!fs::exists(table.file())) throw MissingFile("No existe la tabla " + displayPath(table.file()));
  table.open();
  const auto& fields = table.fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    out << (i ? "," : "") << csvField(fields[i].name);
  out << "\n";
  for (table.first(); !table.eof(); table.next()) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      out << (i ? "," : "") << csvField(fromAnsi(table.asString(fields[i].name)));
    out << "\n";
  }
  table.close();
  return kOk;
}

// The sets of tables kept by imports and restores; --list shows them, else
// set N (1, the newest, by default) is put back.
int commandRestore(const Options& o, std::ostream& out, std::ostream& err) {
  const fs::path tables = resolveTablesFolder(o.tables.value_or(""));
  std::size_t number = 1;
  if (!o.positional.empty()) {
    const std::string& n = o.positional[0];
    if (n.empty() || n.size() > 4 || !std::all_of(n.begin(), n.end(), [](char c) {
          return c >= '0' && c <= '9';
        }) || std::stoul(n) == 0)
      throw UsageError{UsageError::Id::CopyNumber, "el número de copia debe ser 1 o más: " + n};
    number = std::stoul(n);
  }
  // A replacement a process stopped: --list tells of it, a restore first
  // completes or undoes it.
  for (const std::string& line :
       o.list ? interruptedReplacements(tables) : recoverInterruptedReplacements(tables))
    out << line << "\n";
  std::vector<KeptSet> sets = listKeptSets(tables);
  if (sets.empty()) {
    err << noKeptSetsMessage(tables) << "\n";
    return kMissing;
  }
  if (o.list) {
    out << "Copias de las tablas anteriores en " << displayPath(keptSetsFolder(tables))
        << " (la más reciente primero):\n";
    for (std::size_t i = 0; i < sets.size(); ++i) {
      verifyKeptSet(sets[i]);
      out << (i + 1 < 10 ? "   " : "  ") << keptSetLine(i + 1, sets[i]) << "\n";
    }
    out << "Para volver a las tablas de una copia: transvelmar restore N (sin N, la 1).\n";
    return kOk;
  }
  if (number > sets.size())
    throw UsageError{UsageError::Id::NoSuchCopy,
                     "no hay copia " + std::to_string(number) + ": hay " +
                         std::to_string(sets.size()) + " (véase transvelmar restore --list)"};
  const KeptSet& set = sets[number - 1];
  const auto kept = restoreKeptSet(tables, set);
  out << restoredMessage(tables, set) << "\n";
  if (kept)
    out << "Las tablas que había se han guardado en la copia " << displayPath(kept->filename())
        << "; para deshacer la restauración: transvelmar restore.\n";
  return kOk;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out << kUsageText;
    return kOk;
  }
  if (!args.empty() && args[0] == "--version") {
    out << kVersion << "\n";
    return kOk;
  }
  try {
    Options o = parse(args);
    if (o.command == "templates") return commandTemplates(o, out);
    if (o.command == "show") return commandShow(o, out, err);
    if (o.command == "import") return commandImport(o, out, err);
    if (o.command == "restore") return commandRestore(o, out, err);
    if (o.command == "preview") return commandPreview(o, out);
    return commandExport(o, out, err);
  } catch (const UsageError& e) {
    err << "transvelmar: " << e.message << "\n";
    if (e.followedByUsage()) err << kUsageText;
    return kUsage;
  } catch (const MissingFile& e) {
    err << e.what() << "\n";
    return kMissing;
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return kFailed;
  }
}

}  // namespace tvi::cli
