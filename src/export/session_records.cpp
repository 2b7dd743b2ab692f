/*
 * Reads the class and occupation session records of a document and provides helpers that compare
 * session orders and map day letters to numbers. readSessionRecords fills one vector, classes
 * first and then occupations, and fills the fields both kinds share through one lambda.
 * sessionOrderKey and sessionOrderBefore work as a pair: the key strips leading zeros, which lets
 * the comparison order numeric keys by length first.
 */
#include "export/session_records.h"

#include <algorithm>
#include <array>

namespace tvi {

namespace {

// Index d holds the letter of day d + 1, so "L" is day 1 and "D" is day 7.
constexpr std::array<const char*, 7> kDayLetters = {"L", "M", "X", "J", "V", "S", "D"};

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<SessionRecord> readSessionRecords(const Document& doc) {
  std::vector<SessionRecord> records;
  // Fills the fields both record kinds share; each loop then adds the fields of its own kind.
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
  // For example, "007" gives "7", and "000" has no nonzero digit, so it gives "0".
  const std::size_t first = orden.find_first_not_of('0');
  return first == std::string_view::npos ? std::string("0") : std::string(orden.substr(first));
}

bool sessionOrderBefore(const std::string& a, const std::string& b) {
  const bool na = allDigits(a), nb = allDigits(b);
  // Any key of digits sorts before any key that is not all digits.
  if (na != nb) return na;
  // Keys of numbers carry no leading zeros: the shorter is the smaller.
  if (na && a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

int dayNumber(std::string_view letter) {
  for (std::size_t d = 0; d < kDayLetters.size(); ++d)
    if (letter == kDayLetters[d]) return static_cast<int>(d) + 1;
  return 0;
}

const char* dayLetter(int day) {
  return day >= 1 && day <= 7 ? kDayLetters[static_cast<std::size_t>(day - 1)] : "";
}

}  // namespace tvi
