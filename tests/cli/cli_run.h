#pragma once
// What the command-line tests share: the program run in-process, with its
// exit status and what it printed.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "support/test_support.h"

namespace clitest {

struct Result {
  int status;
  std::string out, err;
};

// Two templates, MATI and VESP, so that two imports of the same file give
// different tables. With VESP chosen and only its classes taken, group
// 1ESOA is left without classes (the second question).
inline const char* kSmallCentre = R"(<?xml version="1.0" encoding="UTF-8"?>
<centro codigo="46000001" denominacion="IES Prova" curso="2025" version="1">
 <plantillas_horario>
  <plantilla_horario codigo="MATI" turno="M" descripcion_val="Matí" descripcion_cas="Mañana"/>
  <plantilla_horario codigo="VESP" turno="T" descripcion_val="Vesprada" descripcion_cas="Tarde"/>
 </plantillas_horario>
 <sesiones_horario>
  <sesion_horario plantilla="MATI" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="VESP" dia_semana="L" sesion_orden="1" hora_desde="15:00" hora_hasta="15:55"/>
 </sesiones_horario>
 <contenidos>
  <contenido codigo="MAT1" nombre_val="Matemàtiques" nombre_cas="Matemáticas" curso="C1"/>
  <contenido codigo="CAS1" nombre_val="Castellà" nombre_cas="Castellano" curso="C1"/>
 </contenidos>
 <docentes>
  <docente documento="111A" apellido1="Pérez" apellido2="Soler" nombre="Núria"/>
  <docente documento="222B" apellido1="Gil" apellido2="Mas" nombre="Joan"/>
 </docentes>
 <cursos>
  <curso codigo="C1" abreviatura="1ESO" padre=""/>
  <curso codigo="C2" abreviatura="2ESO" padre=""/>
 </cursos>
 <cursos_grupo>
  <curso_grupo grupo="1ESOA" curso="C1"/>
  <curso_grupo grupo="1ESOB" curso="C1"/>
 </cursos_grupo>
 <grupos>
  <grupo codigo="1ESOA" nombre="1r ESO A" turno="M"/>
  <grupo codigo="1ESOB" nombre="1r ESO B" turno="T"/>
 </grupos>
 <horarios_grupo>
  <horario_grupo plantilla="MATI" dia_semana="L" sesion_orden="1" grupo="1ESOA" curso="C1" contenido="MAT1" docente="111A"/>
  <horario_grupo plantilla="VESP" dia_semana="L" sesion_orden="1" grupo="1ESOB" curso="C1" contenido="CAS1" docente="222B"/>
 </horarios_grupo>
</centro>
)";

// The tables folder's own entries with their bytes (the live tables), the
// kept sets left out.
inline tvitest::FileTree liveTables(const std::filesystem::path& tables) {
  tvitest::FileTree t = tvitest::folderContents(tables);
  t.erase("TransVelmarItaca");
  return t;
}

inline Result cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = tvi::cli::run(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace clitest
