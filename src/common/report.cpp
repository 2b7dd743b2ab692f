/*
 * Collects what a run counted, passed over, warned about and noted, and renders it as JSON or as
 * text for a person. Counts keep the order in which each was first set, in a vector of pairs.
 * Items and warnings are kind/detail lists kept in the order they were added. For text, a list is
 * grouped by kind, groups in the order of each kind's first item, and each group is titled by
 * looking its kind up in kKindHeadings, with the kind itself as the fallback. JSON is built with
 * nlohmann::ordered_json, so keys come out in insertion order.
 */
#include "common/report.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tvi {

namespace {

// Every kind a run reports, with the heading a person reads it under.
struct KindHeading {
  const char* kind;
  const char* heading;
};
// Searched linearly by kindHeading; a kind absent from this table shows its identifier as its
// heading.
constexpr KindHeading kKindHeadings[] = {
    {"asignatura_codigo_alternativo", "Asignaturas con otro código corto"},
    {"asignatura_sin_registro", "Asignaturas sin registro en ASIGNOMT"},
    {"codigo_corto_alternativo", "Códigos cortos cambiados para que no se repitan"},
    {"contenido_sin_codigo", "Clases de contenidos sin código"},
    {"curso_sin_grupos", "Cursos sin grupos"},
    {"grupo_quitado", "Grupos quitados por no tener clases"},
    {"ocupacion_nombre_repetido", "Ocupaciones con el nombre repetido"},
    {"profesor_quitado", "Profesores quitados por no tener clases"},
    {"soluc_dia_cero", "Filas de SOLUC con el día 0"},
    {"soluc_hora_cero", "Filas de SOLUC con la hora 0"},
    {"soluc_grupo_desconocido", "Filas de SOLUC con un grupo desconocido"},
    {"soluc_contenido_desconocido", "Filas de SOLUC con un contenido desconocido"},
    {"soluc_ocupacion_desconocida", "Filas de SOLUC con una ocupación desconocida"},
    {"soluc_docente_desconocido", "Filas de SOLUC con un profesor desconocido"},
    {"soluc_hora_desconocida", "Filas de SOLUC con una hora que no está en DIASHORAST"},
    {"soluc_clase_sin_docente", "Clases escritas sin profesor"},
    {"soluc_clase_sin_aula", "Clases escritas sin aula"},
    {"itaca_grupo_desconocido", "Grupos que no están en el documento de ITACA"},
    {"itaca_contenido_desconocido", "Contenidos que no están en el documento de ITACA"},
    {"itaca_contenido_de_otro_curso", "Contenidos que ITACA da para otro curso que el del grupo"},
    {"itaca_docente_desconocido", "Profesores que no están en el documento de ITACA"},
    {"itaca_aula_desconocida", "Aulas que no están en el documento de ITACA"},
    {"itaca_ocupacion_desconocida", "Ocupaciones que no están en el documento de ITACA"},
    {"itaca_sesion_fuera_de_plantilla", "Sesiones que la plantilla de ITACA no tiene"},
    {"docente_en_dos_sitios", "Profesores en dos sitios a la vez"},
    {"aula_con_dos_docentes", "Aulas con dos profesores a la vez"},
};

// Items grouped by kind, kinds in the order of their first item.
std::vector<ReportGroup> groupByKind(const std::vector<ReportItem>& items) {
  // Linear search for the kind's group keeps the first-seen order. Example: items of kinds A, B, A
  // give group A with two details, then group B with one.
  std::vector<ReportGroup> out;
  for (const auto& item : items) {
    auto group = std::find_if(out.begin(), out.end(),
                              [&](const ReportGroup& g) { return g.kind == item.kind; });
    // A group is created on its kind's first item, and its heading is looked up only then.
    if (group == out.end()) group = out.insert(out.end(), {item.kind, kindHeading(item.kind), {}});
    group->details.push_back(item.detail);
  }
  return out;
}

// Per kind "heading (count):" and the details indented, at most maxPerKind
// of them (0: all) and then how many more.
std::string groupedText(const std::vector<ReportGroup>& groups, std::size_t maxPerKind,
                        const std::string& moreHint) {
  std::string out;
  for (const auto& group : groups) {
    out += group.heading + " (" + std::to_string(group.details.size()) + "):\n";
    // Example: 7 details with maxPerKind 5 show five lines, then "… y 2 más (véase --report)";
    // maxPerKind 0 shows all seven.
    const std::size_t shown =
        maxPerKind ? std::min(maxPerKind, group.details.size()) : group.details.size();
    for (std::size_t i = 0; i < shown; ++i) out += "  " + group.details[i] + "\n";
    if (shown < group.details.size()) {
      out += "  … y " + std::to_string(group.details.size() - shown) + " más";
      if (!moreHint.empty()) out += " (" + moreHint + ")";
      out += "\n";
    }
  }
  return out;
}

// Each item becomes an object with "kind" and then "detail", in the list's order.
nlohmann::ordered_json itemsJson(const std::vector<ReportItem>& items) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& item : items) out.push_back({{"kind", item.kind}, {"detail", item.detail}});
  return out;
}

}  // namespace

// Exact match on the identifier; the first matching entry wins.
std::string kindHeading(const std::string& kind) {
  for (const auto& entry : kKindHeadings)
    if (kind == entry.kind) return entry.heading;
  return kind;
}

void Report::clear() {
  counts_.clear();
  items_.clear();
  warnings_.clear();
  notes_.clear();
}

void Report::setCount(const std::string& what, std::size_t n) {
  // A name already counted has its value replaced and keeps its first position; a new name is
  // appended.
  for (auto& entry : counts_) {
    if (entry.first == what) {
      entry.second = n;
      return;
    }
  }
  counts_.emplace_back(what, n);
}

void Report::add(std::string kind, std::string detail) {
  items_.push_back({std::move(kind), std::move(detail)});
}

void Report::addWarning(std::string kind, std::string detail) {
  warnings_.push_back({std::move(kind), std::move(detail)});
}

void Report::addNote(std::string text) { notes_.push_back(std::move(text)); }

std::string Report::toJson(const std::string& run) const {
  nlohmann::ordered_json json;
  json["run"] = run;
  if (!notes_.empty()) json["notes"] = notes_;
  // counts is written as an object even when empty, so the key is present in every report.
  auto& counts = json["counts"] = nlohmann::ordered_json::object();
  // Keys keep setCount's order because ordered_json preserves insertion order.
  for (const auto& [what, n] : counts_) counts[what] = n;
  json["warnings"] = itemsJson(warnings_);
  json["passed_over"] = itemsJson(items_);
  // Values come from documents and tables that may lie about their
  // encoding; a broken sequence must not make the whole report unreadable.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<ReportGroup> Report::groups() const { return groupByKind(items_); }

std::vector<ReportGroup> Report::warningGroups() const { return groupByKind(warnings_); }

bool Report::hasSomethingToTell() const {
  // Counts alone don't count: a run that only counted has nothing to tell.
  return !items_.empty() || !warnings_.empty() || !notes_.empty();
}

std::string elementCount(std::size_t n) {
  // Singular only for exactly 1; 0 gives "0 elementos".
  return n == 1 ? std::string("1 elemento") : std::to_string(n) + " elementos";
}

std::string Report::detailsText() const {
  std::string out;
  // Here warnings are listed in full, with no per-kind limit, and each group is headed with
  // elementCount rather than a bare number.
  if (!warnings_.empty()) {
    out += std::string(kItacaCheckHeading) + ":\n";
    for (const ReportGroup& group : warningGroups()) {
      out += group.heading + " (" + elementCount(group.details.size()) + "):\n";
      for (const std::string& detail : group.details) out += "  " + detail + "\n";
    }
    out += "\n";
  }
  for (const std::string& note : notes_) out += note + "\n";
  // A blank line separates the notes from the items only when there were notes.
  if (!notes_.empty()) out += "\n";
  const auto kinds = groups();
  // With nothing passed over the details still say so, whereas passedOverText returns empty text
  // in that case.
  if (kinds.empty()) out += std::string(kNothingPassedOver) + "\n";
  for (const ReportGroup& group : kinds) {
    out += group.heading + " (" + elementCount(group.details.size()) + "):\n";
    for (const std::string& detail : group.details) out += "  " + detail + "\n";
  }
  return out;
}

std::string Report::passedOverText(std::size_t maxPerKind, const std::string& moreHint) const {
  return groupedText(groups(), maxPerKind, moreHint);
}

std::string Report::warningsText(std::size_t maxPerKind, const std::string& moreHint) const {
  // No heading at all without warnings, so an empty result means there are none.
  if (warnings_.empty()) return {};
  // Example: 3 warnings give "Comprobación para ITACA (3 avisos):" and then the grouped text;
  // exactly 1 gives "(1 aviso)".
  return std::string(kItacaCheckHeading) + " (" + std::to_string(warnings_.size()) +
         (warnings_.size() == 1 ? " aviso" : " avisos") + "):\n" +
         groupedText(warningGroups(), maxPerKind, moreHint);
}

}  // namespace tvi
