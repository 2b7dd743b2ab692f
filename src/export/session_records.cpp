#include "export/session_records.h"

#include <algorithm>
#include <array>

namespace tvi {

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<SessionRecord> readSessionRecords(const Document& doc) {
  std::vector<SessionRecord> records;
  const auto slot = [](pugi::xml_node node, SessionRecord& r) {
    r.plantilla = attr(node, "plantilla");
    r.dia = attr(node, "dia_semana");
    r.orden = attr(node, "sesion_orden");
    r.desde = attr(node, "hora_desde");
    r.hasta = attr(node, "hora_hasta");
    r.docente = attr(node, "docente");
  };
  for (const pugi::xml_node node : doc.select("/centro/horarios_grupo/horario_grupo")) {
    SessionRecord& r = records.emplace_back();
    slot(node, r);
    r.grupo = attr(node, "grupo");
    r.curso = attr(node, "curso");
    r.contenido = attr(node, "contenido");
    r.aula = attr(node, "aula");
  }
  for (const pugi::xml_node node : doc.select("/centro/horarios_ocupaciones/horario_ocupacion")) {
    SessionRecord& r = records.emplace_back();
    r.occupation = true;
    slot(node, r);
    r.ocupacion = attr(node, "ocupacion");
  }
  return records;
}

std::string sessionOrderKey(std::string_view orden) {
  if (!allDigits(orden)) return std::string(orden);
  const std::size_t first = orden.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(orden.substr(first));
}

bool sessionOrderBefore(const std::string& a, const std::string& b) {
  const bool na = allDigits(a), nb = allDigits(b);
  if (na != nb) return na;
  // Keys of numbers carry no leading zeros: the shorter is the smaller.
  if (na && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

int dayNumber(std::string_view letter) {
  static constexpr std::array<std::string_view, 7> kLetters = {"L", "M", "X", "J", "V", "S", "D"};
  const auto it = std::find(kLetters.begin(), kLetters.end(), letter);
  return it == kLetters.end() ? 0 : static_cast<int>(it - kLetters.begin()) + 1;
}

}  // namespace tvi
