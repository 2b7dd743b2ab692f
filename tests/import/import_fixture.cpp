#include "import/import_fixture.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "itaca/document.h"
#include "tables/table.h"
#include "template/dias_horas.h"

namespace importtest {

namespace {

// Replaces the four characters that cannot stand in a double-quoted attribute, e.g. a<b becomes
// a&lt;b.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Attributes come out in the order `Attrs` iterates them, each value escaped.
std::string element(const std::string& name, const Attrs& attrs) {
  std::string out = "<" + name;
  for (const auto& [key, value] : attrs) out += " " + key + "=\"" + escaped(value) + "\"";
  return out + "/>";
}

// Each item goes on its own indented line; an empty list gives an open and a close tag only.
std::string collection(const std::string& name, const std::string& item,
                       const std::vector<Attrs>& items) {
  std::string out = "<" + name + ">";
  for (const Attrs& a : items) out += "\n  " + element(item, a);
  return out + "\n</" + name + ">";
}

// The centre code is fixed; with no parts the document is an empty centro element.
std::string centro(const std::vector<std::string>& parts) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<centro codigo=\"46000001\">";
  for (const std::string& p : parts) out += "\n" + p;
  return out + "\n</centro>\n";
}

// Each builder pairs a collection tag with the tag of its items.
std::string plantillas(const std::vector<Attrs>& i) { return collection("plantillas_horario", "plantilla_horario", i); }
std::string sesiones(const std::vector<Attrs>& i) { return collection("sesiones_horario", "sesion_horario", i); }
std::string contenidos(const std::vector<Attrs>& i) { return collection("contenidos", "contenido", i); }
std::string ocupaciones(const std::vector<Attrs>& i) { return collection("ocupaciones", "ocupacion", i); }
std::string docentes(const std::vector<Attrs>& i) { return collection("docentes", "docente", i); }
std::string aulas(const std::vector<Attrs>& i) { return collection("aulas", "aula", i); }
std::string cursos(const std::vector<Attrs>& i) { return collection("cursos", "curso", i); }
std::string ensenanzas(const std::vector<Attrs>& i) { return collection("ensenanzas", "ensenanza", i); }
std::string cursosGrupo(const std::vector<Attrs>& i) { return collection("cursos_grupo", "curso_grupo", i); }
std::string grupos(const std::vector<Attrs>& i) { return collection("grupos", "grupo", i); }
std::string horariosGrupo(const std::vector<Attrs>& i) { return collection("horarios_grupo", "horario_grupo", i); }
std::string horariosOcupaciones(const std::vector<Attrs>& i) {
  return collection("horarios_ocupaciones", "horario_ocupacion", i);
}

Attrs sesion(const std::string& plantilla, const std::string& dia, const std::string& orden,
             const std::string& desde, const std::string& hasta) {
  return {{"plantilla", plantilla}, {"dia_semana", dia}, {"sesion_orden", orden},
          {"hora_desde", desde}, {"hora_hasta", hasta}};
}

// Every field of every record is read as a string, converted from ANSI, and keyed by field name,
// in the table's own record order.
std::vector<Row> readTable(const fs::path& folder, tvi::TableId id) {
  auto table = tvi::bindTable(folder, id, false);
  table->open();
  std::vector<Row> rows;
  for (table->first(); !table->eof(); table->next()) {
    Row row;
    for (const tvi::FieldDef& f : table->fields()) row[f.name] = tvi::fromAnsi(table->asString(f.name));
    rows.push_back(std::move(row));
  }
  table->close();
  return rows;
}

// `at` throws if a row lacks the field.
std::vector<std::string> column(const std::vector<Row>& rows, const std::string& field) {
  std::vector<std::string> out;
  for (const Row& r : rows) out.push_back(r.at(field));
  return out;
}

// Matches the exact string, blanks included.
std::vector<Row> where(const std::vector<Row>& rows, const std::string& field,
                       const std::string& value) {
  std::vector<Row> out;
  for (const Row& r : rows)
    if (r.at(field) == value) out.push_back(r);
  return out;
}

// An empty queue returns no file, as if the user had cancelled the dialog.
std::optional<fs::path> ScriptedInteraction::openXmlFile() {
  if (files.empty()) return std::nullopt;
  auto f = files.front();
  files.pop_front();
  return f;
}

// A script, when set, replaces the default; the default activates, continues and closes, so it
// keeps the first or proposed template.
void ScriptedInteraction::showChooser(tvi::ChooserModel& chooser) {
  ++choosersShown;
  chooserTag = static_cast<int>(chooser.mode());
  if (chooserScript) {
    chooserScript(chooser);
    return;
  }
  chooser.FormActivate();
  chooser.BitBtnContinuarClick();
  chooser.FormClose();
}

// Every question is recorded, even one not scripted, which fails the test and gets No.
tvi::Interaction::Answer ScriptedInteraction::confirm(const tvi::Question& question) {
  asked.push_back(question.id);
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question:\n" << question.text;
    return Answer::No;
  }
  Answer a = answers.front();
  answers.pop_front();
  return a;
}

void ScriptedInteraction::message(const tvi::Message& message) { messages.push_back(message.id); }

StepsFixture::StepsFixture() { fs::create_directories(tables()); }

// Only the code and shift of the template are set; `doc` is parsed from the text, not read from a
// file.
void StepsFixture::load(const std::string& xml, const std::string& code,
                        const std::string& turno) {
  plantilla.code = code;
  plantilla.shift = turno;
  doc = tvi::Document::parse(xml);
}

// The context holds `doc`, `plantilla` and `report` as they are at each call, and the language is
// parsed on every call.
tvi::ImportContext StepsFixture::context() {
  return {doc, tables(), plantilla, tvi::parseLanguage(language), report};
}

// Runs the first `upTo` steps in the order `ImportRun` takes them; a count of 0 runs none. Later
// steps use `given` and `soloUnaPlantilla` set by earlier ones.
void StepsFixture::runSteps(int upTo) {
  const tvi::ImportContext c = context();
  const std::function<void()> steps[] = {
      [&] { given = tvi::TransformarContenidos(c); },
      [&] { tvi::TransformarOcupaciones(c, given); },
      [&] { tvi::TransformarDocentes(c); },
      [&] { tvi::TransformarAulas(c); },
      [&] { tvi::TransformarCursosGrupos(c); },
      [&] { tvi::CrearAsignaciones(c); },
      // The questions as ImportRun asks them.
      [&] {
        // The question is asked only when group sessions exist; any answer but Si keeps to the one
        // template, and only then are group schedules transformed.
        soloUnaPlantilla = tvi::hasGroupSessions(c) &&
                           ui.confirm(tvi::Question::of(tvi::Question::Id::AllTemplates)) !=
                               tvi::Interaction::Answer::Si;
        if (soloUnaPlantilla) tvi::TransformarHorariosGrupo(c);
      },
      [&] { tvi::TransformarHorariosOcupaciones(c, soloUnaPlantilla); },
      [&] {
        // Pruning happens only when kept to one template: without a group lacking classes it
        // prunes without asking; otherwise any answer but No prunes.
        if (soloUnaPlantilla &&
            (!tvi::hasGroupWithoutClasses(c) ||
             ui.confirm(tvi::Question::of(tvi::Question::Id::PruneUnused)) !=
                 tvi::Interaction::Answer::No))
          tvi::QuitarSinClases(c);
      },
      [&] {
        tvi::CrearDiasHoras(c.folder, plantilla,
                            *tvi::languageFor(tvi::LanguageUse::DayNames, c.language));
      },
  };
  for (int i = 0; i < upTo; ++i) steps[i]();
}

// Kinds come out in the report's order, repeats kept.
std::vector<std::string> StepsFixture::reportKinds() const {
  std::vector<std::string> kinds;
  for (const auto& item : report.items()) kinds.push_back(item.kind);
  return kinds;
}

}  // namespace importtest
