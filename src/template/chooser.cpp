/*
 * Drives the template chooser without widgets. FormActivate loads or borrows the templates
 * document, fills the code list and, in export mode, proposes the code from the slot table's first
 * row, keeping that table open until Continuar. ComboBoxPlantillaChange looks up the typed code
 * and fills the name, the shift and the Monday hours. The two closing handlers hand back the
 * trimmed code and the shown shift. The document is either the caller's, set by useDocument, or
 * DocPlantillas, which the activation loads and takeLoadedDocument gives away once.
 */
#include "template/chooser.h"

#include <algorithm>

#include "app/language.h"
#include "common/error.h"
#include "common/text.h"
#include "itaca/collections.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace tvi {

namespace {

constexpr const char* kTemplatesPath = "/centro/plantillas_horario/plantilla_horario";
constexpr const char* kSessionsPath = "/centro/sesiones_horario/sesion_horario";

// Characters of a UTF-8 text (continuation bytes do not start one).
std::size_t characters(const std::string& utf8) {
  // A byte starts a character unless its top two bits are 10, so the seven bytes of "Sábado" count
  // six characters.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The first n characters of a UTF-8 text.
std::string firstCharacters(const std::string& utf8, std::size_t n) {
  // Stops at the lead byte of character n+1 and cuts before it, so a multi-byte character is never
  // split. With n=3, "1234" gives "123"; a text of three or fewer characters comes back whole.
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (seen == n) return utf8.substr(0, i);
      ++seen;
    }
  }
  return utf8;
}

std::vector<std::string> mondayLines(const std::vector<pugi::xml_node>& sessions,
                                     const std::string& code) {
  std::vector<std::string> lines;
  for (const pugi::xml_node& session : sessions) {
    // Only the Monday sessions of the requested template count, and the code is compared exactly
    // as given.
    if (attr(session, "plantilla") != code || attr(session, "dia_semana") != "L") continue;
    lines.push_back(hourLine(attr(session, "sesion_orden"), attr(session, "hora_desde"),
                             attr(session, "hora_hasta")));
  }
  // Plain byte order works because of the blank hourLine adds: " 9 de …" sorts before "10 de …".
  // stable_sort keeps equal lines in session order.
  std::stable_sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

std::string hourLine(const std::string& order, const std::string& from, const std::string& to) {
  // Order "9" from "08:00" to "08:55" gives " 9 de 08:00 a 08:55". "123" and longer orders keep
  // three characters, and an empty order stays empty.
  const std::string shownOrder = characters(order) == 1 ? " " + order : firstCharacters(order, 3);
  return shownOrder + " de " + from + " a " + to;
}

std::vector<std::string> templateHours(const Document& doc, const std::string& code) {
  return mondayLines(doc.select(kSessionsPath), code);
}

ChooserModel::ChooserModel(ChooserMode mode, std::string mainLanguage,
                           std::filesystem::path ficheroXML, std::filesystem::path tablesFolder)
    : mode_(mode),
      mainLanguage_(std::move(mainLanguage)),
      ficheroXML_(std::move(ficheroXML)),
      tablesFolder_(std::move(tablesFolder)) {}

ChooserModel::~ChooserModel() = default;

void ChooserModel::useDocument(const Document& loaded) { shared_ = &loaded; }

std::optional<Document> ChooserModel::takeLoadedDocument() {
  if (!loadedByLastActivation_) return std::nullopt;
  loadedByLastActivation_ = false;
  std::optional<Document> taken(std::move(DocPlantillas));
  DocPlantillas = Document();
  return taken;
}

void ChooserModel::BitBtnContinuarClick() {
  if (mode_ == ChooserMode::Export && wwTableDiasHorasT) {
    // Released so that the export can delete and re-create the slot table.
    wwTableDiasHorasT->close();
    wwTableDiasHorasT.reset();
  }
  FPlantilla = trimmed(codeText);
  FTurno = labelTurno;
}

void ChooserModel::FormClose() {
  FPlantilla = trimmed(codeText);
  FTurno = labelTurno;
}

void ChooserModel::FormActivate() {
  loadedByLastActivation_ = false;
  if (mode_ == ChooserMode::Export) {
    label9Caption = "EXPORTACIÓN A ITACA";
    languageVisible = false;
    labelPlantillasCaption =
        "Seleccione la Plantilla Horaria que quiere aplicar para Exportar su Horario a ITACA.";
    // The slot table only proposes a template: the export rebuilds it.
    // Missing, damaged or without PLANTILLA, it proposes none and the
    // person picks from the file's templates as ever.
    try {
      // The table is bound once and stays open across activations. Only the first record's
      // PLANTILLA is read, and an empty table proposes no code.
      if (!wwTableDiasHorasT) wwTableDiasHorasT = bindTable(tablesFolder_, TableId::DIASHORAST);
      if (!wwTableDiasHorasT->isOpen()) wwTableDiasHorasT->open();
      wwTableDiasHorasT->first();
      FPlantilla =
          wwTableDiasHorasT->eof() ? std::string() : fromAnsi(wwTableDiasHorasT->asString("PLANTILLA"));
    } catch (const Error&) {
      wwTableDiasHorasT.reset();  // a table that did not read holds nothing
      FPlantilla.clear();
    } catch (...) {
      wwTableDiasHorasT.reset();
      throw;
    }
  }
  languageText = mainLanguage_;
  if (!shared_) {
    DocPlantillas = Document::load(ficheroXML_, kCollectionsRead);
    // This is set only after the load returns, so a load that throws leaves nothing for
    // takeLoadedDocument.
    loadedByLastActivation_ = true;
  }
  const auto templates = document().select(kTemplatesPath);
  // A document without templates keeps the previous code list instead of emptying it.
  if (!templates.empty()) {
    codes.clear();
    for (const pugi::xml_node& t : templates) codes.push_back(attr(t, "codigo"));
  }
  // Export shows the proposed code even when it is empty. Import selects the first code, or keeps
  // the typed text when there are no codes.
  if (mode_ == ChooserMode::Export)
    codeText = FPlantilla;
  else if (!codes.empty())
    codeText = codes.front();
  ComboBoxPlantillaChange();
}

void ChooserModel::ComboBoxPlantillaChange() {
  const auto templates = document().select(kTemplatesPath);
  labelNombre = "-";
  labelTurno = "-";
  const std::string description =
      inLanguage("descripcion", *languageFor(LanguageUse::Names, parseLanguage(languageText)));
  // Every template is visited: with a repeated code the last one shows.
  for (const pugi::xml_node& t : templates) {
    if (attr(t, "codigo") != codeText) continue;
    labelNombre = attr(t, description.c_str());
    labelTurno = attr(t, "turno");
  }
  const auto sessions = document().select(kSessionsPath);
  // With no sessions in the document the previous hour list stays; with sessions but no match, the
  // list becomes empty.
  if (!sessions.empty()) hours = mondayLines(sessions, codeText);
}

}  // namespace tvi
