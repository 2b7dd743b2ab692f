#include "import/import_run.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>

#include "app/unexpected_failure.h"
#include "common/error.h"
#include "common/text.h"
#include "disk/file_error.h"
#include "disk/work_folder.h"
#include "import/staging.h"
#include "import/steps.h"
#include "itaca/collections.h"
#include "tables/catalogue.h"
#include "tables/replacement.h"
#include "tables/table.h"
#include "tables/table_messages.h"
#include "template/chooser.h"
#include "template/dias_horas.h"

namespace tvi {

namespace {

constexpr const char* kTemplatesPath = "/centro/plantillas_horario/plantilla_horario";

bool hasAttribute(const pugi::xml_node& node, const char* name) {
  return static_cast<bool>(node.attribute(name));
}

// A refusal before any table is touched, saying so.
Error withNoTableChanged(const Error& e) {
  return Error(std::string(e.what()) + " " + kNoTableChanged);
}

// A failure of a step, as the person should read it: the tables are being
// built in a working folder the person never sees, so the message names
// the tables folder instead, and says that no table changed, which the
// staging guarantees.
Error asLiveFailure(const Error& e, const std::filesystem::path& staging,
                    const std::filesystem::path& live) {
  std::string text = e.what();
  const std::string from = displayPath(staging), to = displayPath(live);
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  text += std::string(" ") + kNoTableChanged;
  if (dynamic_cast<const MissingFile*>(&e)) return MissingFile(text);
  return Error(text);
}

// A folder of its own in the system's temporary folder, for a rehearsal:
// the tables folder is not written, not even to hold the work (it may be
// read-only, or watched by Velmaran). Removed with whatever it holds; those
// of rehearsals a process stopped at once go when the next one begins.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
    std::string reason = ec ? fileErrorReason(ec) : std::string();
    if (!ec) {
      WorkFolder::removeAbandoned(parent, kPrefix);
      try {
        folder_ = std::make_unique<WorkFolder>(parent, kPrefix);
        return;
      } catch (const FileIoError& e) {
        reason = e.reason();
      }
    }
    throw Error("No se puede crear una carpeta de trabajo para el ensayo en la carpeta "
                "temporal del sistema" +
                (parent.empty() ? std::string() : " «" + displayPath(parent) + "»") + " (" +
                reason +
                "). Compruebe que la carpeta temporal existe, que tiene permiso para escribir en "
                "ella y que queda espacio libre en el disco. " +
                kNoTableChanged);
  }
  const std::filesystem::path& path() const { return folder_->path(); }

 private:
  static constexpr const char* kPrefix = "transvelmar-ensayo-";
  std::unique_ptr<WorkFolder> folder_;
};

}  // namespace

TemplateDiffers::TemplateDiffers(std::string foundCode, std::string givenCode)
    : Error("El archivo tiene una sola plantilla horaria, «" + foundCode +
            "», distinta de la indicada («" + givenCode + "»). " + kNoTableChanged),
      found(std::move(foundCode)),
      given(std::move(givenCode)) {}

ImportRun::ImportRun(RunInput input, Interaction& ui, Report& report)
    : input_(std::move(input)),
      ui_(ui),
      report_(report),
      tablesFolder_(input_.tablesFolder.empty() ? resolveTablesFolder() : input_.tablesFolder),
      result_(RunResult::before(input_)) {}

const RunResult& ImportRun::run() {
  report_.clear();
  // A replacement a process stopped is completed or undone before anything
  // else; a rehearsal leaves the tables folder alone.
  if (!input_.rehearsal)
    for (const std::string& note : recoverInterruptedReplacements(tablesFolder_)) report_.addNote(note);
  if (auto chosen = ui_.openXmlFile()) result_.file = *chosen;
  std::error_code ec;
  if (result_.file.empty() || !std::filesystem::is_regular_file(result_.file, ec)) {
    ui_.message(Message::of(Message::Id::FileMissing));
    result_.outcome = Outcome::MissingInput;
    return result_;
  }

  bool replaced = false;  // whether the live tables are the new ones
  try {
    convert(replaced);
  } catch (const Error&) {
    throw;
  } catch (const std::exception&) {
    DocXML = Document();  // the memory it holds may be what the message needs
    throwUnexpectedFailure("importar el archivo", result_.file,
                           replaced ? std::string() : kNoTableChanged);
  }
  if (input_.rehearsal) {
    result_.outcome = Outcome::Rehearsed;
    ui_.message(Message::of(Message::Id::RehearsalFinished));
  } else {
    result_.outcome = Outcome::Finished;
    ui_.message(Message::of(Message::Id::Finished));
  }
  return result_;
}

void ImportRun::convert(bool& replaced) {
  // Everything that could stop the run halfway is settled before a table
  // is touched.
  loadDocument();
  result_.settled = settleTemplate();
  const SettledTemplate& plantilla = *result_.settled;
  if (input_.givenTemplate && plantilla.code != *input_.givenTemplate)
    throw TemplateDiffers(plantilla.code, *input_.givenTemplate);
  try {
    checkTemplateHours(plantilla.hours, plantilla.code, result_.file);
  } catch (const Error& e) {
    throw withNoTableChanged(e);
  }
  const std::optional<Language> language = parseLanguage(result_.language);
  const std::string languageNoted = languageNote(
      result_.language, {LanguageUse::Names, LanguageUse::NameSearch, LanguageUse::DayNames});
  if (input_.rehearsal) {
    // Nothing of the tables folder is needed, nor locked: the steps read
    // only what they write.
    BusyCursor busy(ui_);
    ScratchFolder scratch;
    buildIn(scratch.path(), plantilla, language);
    report_.addNote("Ensayo: no se ha modificado ninguna tabla de «" + displayPath(tablesFolder_) +
                    "»; las cifras son las de las tablas que dejaría la importación "
                    "(plantilla " + plantilla.code + ").");
    if (!languageNoted.empty()) report_.addNote(languageNoted);
    return;
  }
  prepareFolder();

  BusyCursor busy(ui_);
  // The steps build the tables aside; the live ones are replaced only
  // when all ten have finished, so a failure changes no table.
  checkTablesNotInUse(tablesFolder_);
  StagedTables staged(tablesFolder_);
  buildIn(staged.folder(), plantilla, language);
  SetCause cause;
  cause.inputFile = result_.file;
  cause.templateCode = plantilla.code;
  cause.language = result_.language;
  const auto kept = staged.commit(cause);
  replaced = true;
  ui_.tablesReplaced(kept);
  report_.addNote("Tablas de Velmaran escritas en «" + displayPath(tablesFolder_) + "» (plantilla " +
                  plantilla.code + ").");
  if (kept)
    report_.addNote("Las tablas que había antes se han guardado en «" + displayPath(*kept) +
                    "». Para volver a ellas, con Velmaran cerrado: «Volver a las tablas anteriores…» en "
                    "los detalles de la ventana, o transvelmar restore.");
  else
    report_.addNote("No había tablas anteriores en «" + displayPath(tablesFolder_) +
                    "»: no se ha guardado ninguna copia.");
  if (!languageNoted.empty()) report_.addNote(languageNoted);
}

void ImportRun::buildIn(const std::filesystem::path& work, const SettledTemplate& plantilla,
                        std::optional<Language> language) {
  const ImportContext c{DocXML, work, plantilla, language, report_};
  const auto answer = [&](Question::Id id) { return ui_.confirm(Question::of(id)); };
  try {
    GivenOut given = TransformarContenidos(c);
    TransformarOcupaciones(c, given);
    TransformarDocentes(c);
    TransformarAulas(c);
    TransformarCursosGrupos(c);
    CrearAsignaciones(c);
    // Step 7 asks whether to keep to the chosen template whenever the file
    // has group sessions; anything but "&Si" keeps to it.
    const bool soloUnaPlantilla =
        hasGroupSessions(c) && answer(Question::Id::AllTemplates) != Interaction::Answer::Si;
    if (soloUnaPlantilla) TransformarHorariosGrupo(c);
    TransformarHorariosOcupaciones(c, soloUnaPlantilla);
    // Step 9 asks before removing only when a group would go; anything but
    // "&No" removes.
    if (soloUnaPlantilla && (!hasGroupWithoutClasses(c) ||
                             answer(Question::Id::PruneUnused) != Interaction::Answer::No))
      QuitarSinClases(c);
    CrearDiasHoras(work, plantilla, *languageFor(LanguageUse::DayNames, language));
    countRecords(work);
  } catch (const Error& e) {
    throw asLiveFailure(e, work, tablesFolder_);
  }
}

void ImportRun::loadDocument() {
  try {
    DocXML = Document::load(result_.file, kCollectionsRead);
  } catch (const MissingFile&) {
    throw;
  } catch (const Error& e) {
    // Whoever reads of a bad file wonders next about the tables.
    throw withNoTableChanged(e);
  }
  try {
    checkItacaRoot(DocXML, result_.file);
  } catch (const Error& e) {
    throw withNoTableChanged(e);
  }
}

SettledTemplate ImportRun::settleTemplate() {
  const auto templates = DocXML.select(kTemplatesPath);
  const std::string file = "«" + displayPath(result_.file.filename()) + "»";
  if (templates.empty())
    throw Error("El archivo " + file +
                " no contiene ninguna plantilla horaria (elemento «plantilla_horario»). " +
                kCheckItacaFile + " " + kNoTableChanged);

  if (templates.size() < 2) {
    const pugi::xml_node& only = templates.front();
    for (const char* name : {"codigo", "turno"})
      if (!hasAttribute(only, name))
        throw Error("La plantilla horaria del archivo " + file + " no tiene el atributo «" +
                    name + "», sin el cual no se puede importar. " + kCheckItacaFile + " " +
                    kNoTableChanged);
    const std::string code = attr(only, "codigo");
    // The hours follow the chooser's rule here too: otherwise the week
    // would come out empty, or with an earlier run's hours.
    return {code, attr(only, "turno"), templateHours(DocXML, code)};
  }

  const bool usable = std::any_of(templates.begin(), templates.end(), [](const pugi::xml_node& t) {
    return hasAttribute(t, "codigo") && hasAttribute(t, "turno");
  });
  if (!usable)
    throw Error("Ninguna plantilla horaria del archivo " + file +
                " tiene a la vez los atributos «codigo» y «turno», sin los cuales no se puede "
                "importar. " + kCheckItacaFile + " " + kNoTableChanged);

  ChooserModel chooser(ChooserMode::Import, result_.language, result_.file, tablesFolder_);
  chooser.useDocument(DocXML);  // the file is loaded already: not parsed twice
  ui_.showChooser(chooser);
  // A language chosen in the chooser holds for the steps, and after.
  result_.language = chooser.languageText;
  return {chooser.FPlantilla, chooser.FTurno, chooser.hours};
}

void ImportRun::prepareFolder() {
  std::error_code ec;
  std::filesystem::create_directories(tablesFolder_, ec);
  if (ec || !std::filesystem::is_directory(tablesFolder_, ec))
    throw Error("No se puede crear la carpeta de las tablas «" + displayPath(tablesFolder_) +
                "». Compruebe que la ruta es correcta y que tiene permiso para escribir en ella.");
}

void ImportRun::countRecords(const std::filesystem::path& work) {
  for (TableId id : importedTables()) {
    auto table = bindTable(work, id, false);
    table->open();
    report_.setCount(tableDef(id).name, table->recordCount());
    table->close();
  }
}

}  // namespace tvi
