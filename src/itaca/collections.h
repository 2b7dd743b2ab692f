#pragma once
// The collections of an ITACA export that the import and the export read:
// the children of the root element `centro` that the chooser, the ten steps
// and the two passes walk. Everything else an export carries (pupils,
// families, absences...) is left out when a run loads the file.

#include <array>
#include <string_view>

namespace tvi {

inline constexpr std::array<std::string_view, 12> kCollectionsRead = {
    "plantillas_horario", "sesiones_horario", "contenidos", "ocupaciones",
    "docentes",           "aulas",            "ensenanzas", "cursos",
    "cursos_grupo",       "grupos",           "horarios_grupo", "horarios_ocupaciones",
};

}  // namespace tvi
