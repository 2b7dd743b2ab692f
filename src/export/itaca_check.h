#pragma once
// The check of a timetable against ITACA, before it is uploaded: every
// record written is compared with the ITACA document the data came from,
// and the week is searched for teachers and rooms in two places at once.
//
// What it finds are warnings: the export writes what it writes whatever
// they say. Each names its record (day, session, group, subject, teacher,
// room) in Spanish for a person, and the records concerned, so that the
// preview can point at their cells.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "export/itaca_reference.h"
#include "export/session_records.h"
#include "itaca/document.h"

namespace tvi {

// Kinds of warning, stable identifiers of the report; in the order the
// report lists them.
namespace itaca_kind {
inline constexpr const char* GrupoDesconocido = "itaca_grupo_desconocido";
inline constexpr const char* ContenidoDesconocido = "itaca_contenido_desconocido";
inline constexpr const char* ContenidoDeOtroCurso = "itaca_contenido_de_otro_curso";
inline constexpr const char* DocenteDesconocido = "itaca_docente_desconocido";
inline constexpr const char* AulaDesconocida = "itaca_aula_desconocida";
inline constexpr const char* OcupacionDesconocida = "itaca_ocupacion_desconocida";
inline constexpr const char* SesionFueraDePlantilla = "itaca_sesion_fuera_de_plantilla";
inline constexpr const char* DocenteEnDosSitios = "docente_en_dos_sitios";
inline constexpr const char* AulaConDosDocentes = "aula_con_dos_docentes";
}  // namespace itaca_kind

struct Finding {
  const char* kind;
  std::string detail;
  std::vector<std::size_t> records;  // positions in the records checked
};

// Against `reference`, for each record: a group, subject, teacher (when
// not empty), room (when not empty) or occupation the reference does not
// have; a subject the reference gives only for other courses than the
// group's (its "cursos_grupo" and the record's "curso"); a session
// (template, day, order as a number, hours as text) that is not among the
// template's sessions of that day. Without a reference only the two
// clashes below are looked for. In any case: a teacher with different
// subjects or occupations at the same template, day and session; a room
// with two different teachers likewise.
// Findings come by kind in the order of itaca_kind, within a kind in the
// order of their first record.
std::vector<Finding> checkForItaca(const std::vector<SessionRecord>& records,
                                   const ItacaReference* reference);

// A timetable as written, with what the check found in it: what the
// preview draws.
struct TimetableReview {
  // The timetable root's identification.
  std::string codigo, denominacion, curso, fechaExportacion;
  std::vector<SessionRecord> records;
  std::optional<ItacaReference> reference;  // names and templates; none: codes only
  std::vector<Finding> findings;

  // How many records are classes ("horario_grupo"); the rest are
  // occupations.
  std::size_t classCount() const;
};

// Reads the records of `timetable` and checks them against `reference`.
TimetableReview reviewTimetable(const Document& timetable, std::optional<ItacaReference> reference);

}  // namespace tvi
