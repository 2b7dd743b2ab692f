// The XML load and the whole import on arbitrary bytes. The bytes are
// parsed in memory (every path the steps select is walked), then written
// as the ITACA file of a full ImportRun into a tables folder that an
// import of the small shipped centre filled at start-up.
//
// The in-memory parse is also made a second time leaving out the
// collections no run reads; both must agree: the same message for a bad
// text, the same tree (less the collections left out, when the filter
// could follow the text) for a good one.
//
// A document that parses is also drawn as the timetable preview, checked
// against its own collections.
//
// Besides crashes, undefined behaviour and leaks, a finding is: an
// exception other than tvi::Error, a preview that does not draw every
// record in each of its grids, a failed run that changed a table
// (a failed import must leave the tables as they were), a finished run
// that did not leave all seven tables readable.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>

#include "app/run.h"
#include "common/error.h"
#include "common/report.h"
#include "export/itaca_check.h"
#include "fuzz_support.h"
#include "import/import_run.h"
#include "itaca/collections.h"
#include "itaca/document.h"
#include "tables/catalogue.h"

namespace {

namespace fs = tvifuzz::fs;

constexpr const char* kPaths[] = {
    "/centro/plantillas_horario/plantilla_horario", "/centro/sesiones_horario/sesion_horario",
    "/centro/contenidos/contenido",                 "/centro/ocupaciones/ocupacion",
    "/centro/docentes/docente",                     "/centro/aulas/aula",
    "/centro/cursos/curso",                         "/centro/grupos/grupo",
    "/centro/horarios_grupo/horario_grupo",         "/centro/horarios_ocupaciones/horario_ocupacion",
};

fs::path tables() { return tvifuzz::scratch() / "QTEMP"; }
fs::path input() { return tvifuzz::scratch() / "centro.xml"; }

void importFile(const fs::path& file, tvifuzz::SteadyPerson& person, const char* language) {
  person.file = file;
  tvi::RunInput in;
  in.tablesFolder = tables();
  in.language = language;
  tvi::Report report;
  tvi::ImportRun(std::move(in), person, report).run();
}

std::string serialized(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.print(out, "", pugi::format_raw);
  return out.str();
}

// The tree as the filtered parse should give it: the whole one without the
// root's children that are not read.
std::string withoutUnread(const tvi::Document& whole) {
  pugi::xml_document copy;
  copy.reset(whole.dom());
  pugi::xml_node root = copy.document_element();
  for (pugi::xml_node child = root.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    const std::string_view name = child.name();
    if (child.type() == pugi::node_element &&
        std::find(tvi::kCollectionsRead.begin(), tvi::kCollectionsRead.end(), name) ==
            tvi::kCollectionsRead.end())
      root.remove_child(child);
    child = next;
  }
  return serialized(copy);
}

void parseInMemory(std::string_view bytes) {
  std::optional<tvi::Document> whole;
  std::string wholeError;
  try {
    whole.emplace(tvi::Document::parse(bytes, "fuzz.xml"));
    for (const char* path : kPaths) {
      for (const pugi::xml_node& node : whole->select(path)) {
        for (const pugi::xml_attribute& a : node.attributes()) (void)tvi::attr(node, a.name());
      }
    }
  } catch (const tvi::Error& e) {
    wholeError = e.what();
  }
  // Any document with a timetable can be previewed (ITACA's own export,
  // checked against its own collections).
  if (whole) {
    std::optional<tvi::ItacaReference> reference;
    if (tvi::ItacaReference::describes(*whole)) reference.emplace(*whole, tvi::Language::Valencian);
    tvifuzz::checkPreview(tvi::reviewTimetable(*whole, std::move(reference)));
  }
  try {
    const tvi::Document filtered = tvi::Document::parse(bytes, "fuzz.xml", tvi::kCollectionsRead);
    if (!whole) tvifuzz::fail("the filtered parse took a text the whole parse refuses: " + wholeError);
    // A text the filter cannot follow is parsed whole, nothing left out.
    const std::string expected =
        filtered.leftOut().empty() ? serialized(whole->dom()) : withoutUnread(*whole);
    if (serialized(filtered.dom()) != expected)
      tvifuzz::fail("the filtered parse gave another tree than the whole parse");
  } catch (const tvi::Error& e) {
    if (whole) tvifuzz::fail(std::string("the filtered parse refused a text the whole parse takes: ") + e.what());
    if (wholeError != e.what())
      tvifuzz::fail("the filtered parse gave another message: " + std::string(e.what()) + " / " + wholeError);
  }
}

void checkTablesReadable() {
  for (tvi::TableId id : tvi::importedTables()) {
    try {
      auto table = tvi::bindTable(tables(), id, false);
      table->open();
      for (table->first(); !table->eof(); table->next()) {
        for (const tvi::FieldDef& f : table->fields()) (void)table->asString(f.name);
      }
    } catch (const tvi::Error& e) {
      tvifuzz::fail(std::string("a finished import left an unreadable table: ") + e.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tvifuzz::SteadyPerson person;
  importFile(tvifuzz::smallCentre(), person, tvi::kValenciano);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tvifuzz::asText(data, size);
  parseInMemory(bytes);

  tvifuzz::writeBytes(input(), bytes);
  const auto before = tvifuzz::folderContents(tables());
  // Both answers to both questions, and both languages, over the corpus.
  tvifuzz::SteadyPerson person;
  person.answer7 = size & 1 ? tvi::Interaction::Answer::Si : tvi::Interaction::Answer::No;
  person.answer9 = size & 2 ? tvi::Interaction::Answer::No : tvi::Interaction::Answer::Si;
  try {
    importFile(input(), person, size & 4 ? tvi::kCastellano : tvi::kValenciano);
  } catch (const tvi::Error& e) {
    if (tvifuzz::folderContents(tables()) != before)
      tvifuzz::fail(std::string("a failed import changed the tables: ") + e.what());
    return 0;
  }
  checkTablesReadable();
  return 0;
}
