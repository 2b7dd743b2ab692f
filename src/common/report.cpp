#include "common/report.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/text.h"

namespace tvi {

namespace {

// A JSON string literal of UTF-8 text, escaped by nlohmann. A malformed
// sequence (a value taken from a document that lied about its encoding)
// becomes the escape \ufffd: nlohmann's replace handler would write U+FFFD
// as raw bytes unless every other non-ASCII character were escaped too, and
// the report keeps accented letters readable while a broken byte shows as
// plain ASCII wherever the file is opened. So the text goes to nlohmann in
// its well-formed runs.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t runStart = 0;
  const auto appendRun = [&](std::size_t runEnd) {
    if (runEnd == runStart) return;
    const std::string quoted = nlohmann::json(text.substr(runStart, runEnd - runStart))
                                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out.append(quoted, 1, quoted.size() - 2);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Step step = decodeUtf8(text, pos);
    if (!step.valid) {
      appendRun(pos);
      out += "\\ufffd";
      runStart = pos + step.length;
    }
    pos += step.length;
  }
  appendRun(text.size());
  out += '"';
}

// Every kind a run reports, with the heading a person reads it under.
struct KindHeading {
  const char* kind;
  const char* heading;
};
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
};

}  // namespace

std::string kindHeading(const std::string& kind) {
  for (const auto& entry : kKindHeadings)
    if (kind == entry.kind) return entry.heading;
  return kind;
}

void Report::clear() {
  counts_.clear();
  items_.clear();
  notes_.clear();
}

void Report::setCount(const std::string& what, std::size_t n) {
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

void Report::addNote(std::string text) { notes_.push_back(std::move(text)); }

std::string Report::toJson(const std::string& run) const {
  std::string out = "{\n  \"run\": ";
  appendJsonString(out, run);
  if (!notes_.empty()) {
    out += ",\n  \"notes\": [";
    for (std::size_t i = 0; i < notes_.size(); ++i) {
      out += i ? ",\n    " : "\n    ";
      appendJsonString(out, notes_[i]);
    }
    out += "\n  ]";
  }
  out += ",\n  \"counts\": {";
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    out += i ? ",\n    " : "\n    ";
    appendJsonString(out, counts_[i].first);
    out += ": " + std::to_string(counts_[i].second);
  }
  out += counts_.empty() ? "}" : "\n  }";
  out += ",\n  \"passed_over\": [";
  for (std::size_t i = 0; i < items_.size(); ++i) {
    out += i ? ",\n    {\"kind\": " : "\n    {\"kind\": ";
    appendJsonString(out, items_[i].kind);
    out += ", \"detail\": ";
    appendJsonString(out, items_[i].detail);
    out += "}";
  }
  out += items_.empty() ? "]" : "\n  ]";
  out += "\n}\n";
  return out;
}

std::vector<std::string> Report::lines() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& item : items_) out.push_back(item.detail);
  return out;
}

std::vector<ReportGroup> Report::groups() const {
  std::vector<ReportGroup> out;
  for (const auto& item : items_) {
    auto group = std::find_if(out.begin(), out.end(),
                              [&](const ReportGroup& g) { return g.kind == item.kind; });
    if (group == out.end()) group = out.insert(out.end(), {item.kind, kindHeading(item.kind), {}});
    group->details.push_back(item.detail);
  }
  return out;
}

bool Report::hasSomethingToTell() const { return !items_.empty() || !notes_.empty(); }

std::string elementCount(std::size_t n) {
  return n == 1 ? std::string("1 elemento") : std::to_string(n) + " elementos";
}

std::string Report::detailsText() const {
  std::string out;
  for (const std::string& note : notes_) out += note + "\n";
  if (!notes_.empty()) out += "\n";
  const auto kinds = groups();
  if (kinds.empty()) out += std::string(kNothingPassedOver) + "\n";
  for (const ReportGroup& group : kinds) {
    out += group.heading + " (" + elementCount(group.details.size()) + "):\n";
    for (const std::string& detail : group.details) out += "  " + detail + "\n";
  }
  return out;
}

std::string Report::passedOverText(std::size_t maxPerKind, const std::string& moreHint) const {
  std::string out;
  for (const auto& group : groups()) {
    out += group.heading + " (" + std::to_string(group.details.size()) + "):\n";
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

}  // namespace tvi
