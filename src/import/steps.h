#pragma once
// The ten steps of the import, in the order the run calls them. Each says
// in its signature what it reads and writes beyond the context:
//
// - every step reads the context's document and settled template, and the
//   tables earlier steps wrote in the context's folder, and writes its own
//   tables there (the run points the folder at a staging or scratch one);
// - every step may add what it passes over to the context's report;
// - steps 1 and 2 give out subject and occupation codes and names;
// - step 7 asks whether to keep to the chosen template, and steps 8 and 9
//   take that answer; step 9 may ask whether to remove what has no class.
//
// The steps work on ANSI text: every value from the document goes through
// toAnsi() before it is compared or stored.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/interaction.h"
#include "common/report.h"
#include "itaca/document.h"

namespace tvi {

// What every step reads, settled before the first one runs.
struct ImportContext {
  const Document& DocXML;
  // Where the steps read and write their tables.
  std::filesystem::path folder;
  std::string FPlantilla;                  // UTF-8
  std::string FTurno;                      // UTF-8
  std::string language;                    // the text of ComboBoxValCast
  std::vector<std::string> ListBoxPlanti;  // the template's hour list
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
// 7. The groups' sessions into ASIGT. Returns SoloUnaPlantilla: true when
// the person kept to the chosen template (ASIGT then holds its classes
// only); false when the file has no group sessions or all were taken.
[[nodiscard]] bool TransformarHorariosGrupo(const ImportContext& c, Interaction& ui);
// 8. The teachers' occupations into ASIGT; of the chosen template only
// when `soloUnaPlantilla`.
void TransformarHorariosOcupaciones(const ImportContext& c, bool soloUnaPlantilla);
// 9. When `soloUnaPlantilla`, removes from GRUPOST and PROFT what has no
// class in ASIGT, unless the person says not to.
void QuitarSinClases(const ImportContext& c, bool soloUnaPlantilla, Interaction& ui);
// 10. DIASHORAST from the hour list.
void CrearDiasHoras(const ImportContext& c);

}  // namespace tvi
