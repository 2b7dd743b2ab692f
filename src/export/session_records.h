#pragma once
// The session records of an ITACA timetable: the classes of
// "horarios_grupo" and the occupations of "horarios_ocupaciones", as the
// export writes them and as ITACA's own export holds them.

#include <string>
#include <string_view>
#include <vector>

#include "itaca/document.h"

namespace tvi {

struct SessionRecord {
  bool occupation = false;  // "horario_ocupacion"; otherwise "horario_grupo"
  std::string plantilla, dia, orden, desde, hasta;
  std::string grupo, curso, contenido, aula;  // a class's; empty for an occupation
  std::string docente;                        // may be empty on a class
  std::string ocupacion;                      // an occupation's
  // What the teacher does in the session: the subject or the occupation.
  const std::string& activity() const { return occupation ? ocupacion : contenido; }
};

// The classes, then the occupations, each in document order; values
// trimmed as every value read from a document. A document without one of
// the two collections has none of its records.
std::vector<SessionRecord> readSessionRecords(const Document& doc);

// The session order as ITACA means it, a number: "01" and "1" are the same
// session. Decimal digits lose their leading zeros ("0" stays); any other
// text is kept as it stands and so matches only itself.
std::string sessionOrderKey(std::string_view orden);

// Whether session order key a comes before b: numbers by value, then any
// other text.
bool sessionOrderBefore(const std::string& a, const std::string& b);

// The day number (1 Monday to 7 Sunday) of an ITACA day letter, 0 for any
// other text; and the letter of a day number, "" for any other number.
int dayNumber(std::string_view letter);
const char* dayLetter(int day);

}  // namespace tvi
