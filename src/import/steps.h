#pragma once
// The ten steps of the import, in the order the run calls them. Each says
// in its signature what it reads and writes beyond the context:
//
// - every step reads the context's document and settled template, and the
//   tables earlier steps wrote in the context's folder, and writes its own
//   tables there (the run points the folder at a staging or scratch one);
// - every step may add what it passes over to the context's report;
// - steps 1 and 2 give out subject and occupation codes and names;
// - the steps ask nothing: the run asks the questions of steps 7 and 9 from
//   what hasGroupSessions() and hasGroupWithoutClasses() find, and calls
//   steps 7 and 9 (and tells step 8) according to the answers.
//
// The steps work on ANSI text: every value from the document goes through
// toAnsi() before it is compared or stored.

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "app/language.h"
#include "app/run.h"
#include "common/report.h"
#include "itaca/document.h"

namespace tvi {

// What every step reads, settled before the first one runs.
struct ImportContext {
  const Document& DocXML;
  // Where the steps read and write their tables.
  std::filesystem::path folder;
  const SettledTemplate& plantilla;
  // The language typed (nothing when the text names neither); each step
  // takes it through languageFor().
  std::optional<Language> language;
  Report& report;
};

// The codes and names ASIGNOMT has given out (ANSI, case-sensitive).
struct GivenOut {
  std::set<std::string> CodigosUsados;
  std::set<std::string> NombresUsados;
};

// 1. ASIGNOMT rebuilt from the subjects; what they were given starts here.
[[nodiscard]] GivenOut TransformarContenidos(const ImportContext& c);
// 2. The occupations appended to ASIGNOMT, clear of what step 1 gave out.
void TransformarOcupaciones(const ImportContext& c, GivenOut& given);
// 3 to 5. PROFT; AULAT; CURSOST and GRUPOST (the tutor from PROFT).
void TransformarDocentes(const ImportContext& c);
void TransformarAulas(const ImportContext& c);
void TransformarCursosGrupos(const ImportContext& c);
// 6. ASIGT's base rows: every subject for every group of its course.
void CrearAsignaciones(const ImportContext& c);
// 7. Whether the document holds group sessions (horario_grupo): only then
// is the person asked whether to keep to the chosen template.
[[nodiscard]] bool hasGroupSessions(const ImportContext& c);
// 7. When the person keeps to the chosen template (SoloUnaPlantilla): turns
// ASIGT's base rows into that template's classes, from its sessions.
void TransformarHorariosGrupo(const ImportContext& c);
// 8. The teachers' occupations into ASIGT; of the chosen template only
// when `soloUnaPlantilla`.
void TransformarHorariosOcupaciones(const ImportContext& c, bool soloUnaPlantilla);
// 9. Whether a group of GRUPOST has no class in ASIGT: only then is the
// person asked before the pruning.
[[nodiscard]] bool hasGroupWithoutClasses(const ImportContext& c);
// 9. After a restricted step 7: removes from GRUPOST and PROFT what has no
// row in ASIGT.
void QuitarSinClases(const ImportContext& c);
// 10. DIASHORAST from the hour list: CrearDiasHoras (template/dias_horas.h).

}  // namespace tvi
