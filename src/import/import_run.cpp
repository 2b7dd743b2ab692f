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

ImportRun::ImportRun(WindowState& window, Interaction& ui, Report& report)
    : window_(window),
      ui_(ui),
      report_(report),
      tablesFolder_(window.tablesFolder.empty() ? resolveTablesFolder() : window.tablesFolder) {}

Outcome ImportRun::run() {
  report_.clear();
  // A replacement a process stopped is completed or undone before anything
  // else; a rehearsal leaves the tables folder alone.
  if (!rehearsal)
    for (const std::string& note : recoverInterruptedReplacements(tablesFolder_)) report_.addNote(note);
  if (auto chosen = ui_.openXmlFile()) window_.FFicheroXML = *chosen;
  std::error_code ec;
  if (window_.FFicheroXML.empty() || !std::filesystem::is_regular_file(window_.FFicheroXML, ec)) {
    ui_.message(Message::of(Message::Id::FileMissing));
    if (window_.hostMode()) window_.ResultadoTransformacion = -1;
    return Outcome::MissingInput;
  }

  bool replaced = false;  // whether the live tables are the new ones
  try {
    convert(replaced);
    if (rehearsal) {
      ui_.message(Message::of(Message::Id::RehearsalFinished));
      return Outcome::Finished;
    }
    window_.ResultadoTransformacion = 1;
    ui_.message(Message::of(Message::Id::Finished));
  } catch (const Error&) {
    throw;
  } catch (const std::exception&) {
    DocXML = Document();  // the memory it holds may be what the message needs
    throwUnexpectedFailure("importar el archivo", window_.FFicheroXML,
                           replaced ? std::string() : kNoTableChanged);
  }
  return Outcome::Finished;
}

void ImportRun::convert(bool& replaced) {
  // Everything that could stop the run halfway is settled before a table
  // is touched.
  loadDocument();
  settleTemplate();
  ui_.templateSettled(window_.FPlantilla);
  try {
    checkTemplateHours(window_.ListBoxPlanti, window_.FPlantilla, window_.FFicheroXML);
  } catch (const Error& e) {
    throw withNoTableChanged(e);
  }
  if (rehearsal) {
    // Nothing of the tables folder is needed, nor locked: the steps read
    // only what they write.
    BusyCursor busy(ui_);
    ScratchFolder scratch;
    buildIn(scratch.path());
    report_.addNote("Ensayo: no se ha modificado ninguna tabla de «" + displayPath(tablesFolder_) +
                    "»; las cifras son las de las tablas que dejaría la importación "
                    "(plantilla " + window_.FPlantilla + ").");
    return;
  }
  prepareFolder();

  BusyCursor busy(ui_);
  // The steps build the tables aside; the live ones are replaced only
  // when all ten have finished, so a failure changes no table.
  checkTablesNotInUse(tablesFolder_);
  StagedTables staged(tablesFolder_);
  buildIn(staged.folder());
  SetCause cause;
  cause.inputFile = window_.FFicheroXML;
  cause.templateCode = window_.FPlantilla;
  cause.language = window_.language;
  const auto kept = staged.commit(cause);
  replaced = true;
  report_.addNote("Tablas de Velmaran escritas en «" + displayPath(tablesFolder_) + "» (plantilla " +
                  window_.FPlantilla + ").");
  if (kept)
    report_.addNote("Las tablas que había antes se han guardado en «" + displayPath(*kept) +
                    "». Para volver a ellas: transvelmar restore (con Velmaran cerrado).");
  else
    report_.addNote("No había tablas anteriores en «" + displayPath(tablesFolder_) +
                    "»: no se ha guardado ninguna copia.");
}

void ImportRun::buildIn(const std::filesystem::path& work) {
  const ImportContext c{DocXML, work, window_.FPlantilla, window_.FTurno,
                        window_.language, window_.ListBoxPlanti, report_};
  try {
    GivenOut given = TransformarContenidos(c);
    TransformarOcupaciones(c, given);
    TransformarDocentes(c);
    TransformarAulas(c);
    TransformarCursosGrupos(c);
    CrearAsignaciones(c);
    const bool soloUnaPlantilla = TransformarHorariosGrupo(c, ui_);
    TransformarHorariosOcupaciones(c, soloUnaPlantilla);
    QuitarSinClases(c, soloUnaPlantilla, ui_);
    CrearDiasHoras(c);
    countRecords(work);
  } catch (const Error& e) {
    throw asLiveFailure(e, work, tablesFolder_);
  }
}

void ImportRun::loadDocument() {
  try {
    DocXML = Document::load(window_.FFicheroXML, kCollectionsRead);
  } catch (const MissingFile&) {
    throw;
  } catch (const Error& e) {
    // Whoever reads of a bad file wonders next about the tables.
    throw withNoTableChanged(e);
  }
  const std::string root = DocXML.root().name();
  if (root != "centro")
    throw Error("El archivo «" + displayPath(window_.FFicheroXML.filename()) +
                "» no es una exportación de ITACA: su elemento raíz es «" + root +
                "» y debería ser «centro». " + kCheckItacaFile + " " + kNoTableChanged);
}

void ImportRun::settleTemplate() {
  const auto templates = DocXML.select(kTemplatesPath);
  const std::string file = "«" + displayPath(window_.FFicheroXML.filename()) + "»";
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
    window_.FPlantilla = attr(only, "codigo");
    window_.FTurno = attr(only, "turno");
    // The hours follow the chooser's rule here too: otherwise the week
    // would come out empty, or with an earlier run's hours.
    window_.ListBoxPlanti = templateHours(DocXML, window_.FPlantilla);
    return;
  }

  const bool usable = std::any_of(templates.begin(), templates.end(), [](const pugi::xml_node& t) {
    return hasAttribute(t, "codigo") && hasAttribute(t, "turno");
  });
  if (!usable)
    throw Error("Ninguna plantilla horaria del archivo " + file +
                " tiene a la vez los atributos «codigo» y «turno», sin los cuales no se puede "
                "importar. " + kCheckItacaFile + " " + kNoTableChanged);

  window_.FPlantilla.clear();
  ChooserModel chooser(ChooserMode::Import, window_.language, window_.FFicheroXML, tablesFolder_);
  chooser.useDocument(DocXML);  // the file is loaded already: not parsed twice
  ui_.showChooser(chooser);
  window_.FPlantilla = chooser.FPlantilla;
  window_.language = chooser.languageText;
  window_.FTurno = chooser.FTurno;
  window_.ListBoxPlanti = chooser.hours;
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
