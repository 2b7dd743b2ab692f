#pragma once
// The export's two passes over SOLUC. Each walks SOLUC from its first row
// and appends one record per usable row of its kind to the collection it is
// given: the group pass a "horario_grupo" per class row (ASIG differs from
// TAREA), the occupation pass a "horario_ocupacion" per occupation row. A
// row neither writes is skipped, and reported by its kind.

#include <cstddef>
#include <string>

#include <pugixml.hpp>

#include "common/report.h"
#include "export/export_tables.h"
#include "export/full_codes.h"

namespace tvi {

// Report kinds of the SOLUC rows the export passes over (skipped), and of
// the class rows written with an empty teacher or room. Stable identifiers:
// the solver stand-in and the tests name the rows they expect by them.
namespace soluc_kind {
inline constexpr const char* DiaCero = "soluc_dia_cero";
inline constexpr const char* HoraCero = "soluc_hora_cero";
inline constexpr const char* GrupoDesconocido = "soluc_grupo_desconocido";
inline constexpr const char* ContenidoDesconocido = "soluc_contenido_desconocido";
inline constexpr const char* OcupacionDesconocida = "soluc_ocupacion_desconocida";
inline constexpr const char* DocenteDesconocido = "soluc_docente_desconocido";
inline constexpr const char* HoraDesconocida = "soluc_hora_desconocida";
// Not skips: the class record is written with "docente" or "aula" empty.
inline constexpr const char* SinDocente = "soluc_clase_sin_docente";
inline constexpr const char* SinAula = "soluc_clase_sin_aula";
}  // namespace soluc_kind

// What the passes wrote. Each row is counted once, by the pass it belongs
// to; a row is skipped when that pass does not write it.
struct ExportSummary {
  std::size_t filasSoluc = 0;
  std::size_t horariosGrupo = 0;
  std::size_t horariosOcupacion = 0;
  std::size_t filasSaltadas = 0;
};

// What both passes work with.
struct PassContext {
  ExportTables& tables;     // open
  const FullCodes& codes;   // the input's codes, to write cut ones whole
  const std::string& plantilla;  // FPlantilla (UTF-8), in every record
  Report& report;
  ExportSummary& summary;
};

void EscribirHorariosGrupo(const PassContext& c, pugi::xml_node collection);
void EscribirHorariosOcupaciones(const PassContext& c, pugi::xml_node collection);

}  // namespace tvi
