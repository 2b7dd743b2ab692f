#pragma once
// A small ITACA centre with two templates for the presenters' tests, so
// that two imports of the same file give different tables, and the folders
// a window works with.

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace presentertest {

// MATI and VESP; with VESP chosen and only its classes taken, group 1ESOA
// is left without classes (the second question).
inline const char* kTwoTemplates = R"(<?xml version="1.0" encoding="UTF-8"?>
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

// The program's folder, the tables folder and the centre's file.
struct WindowFolders {
  tvitest::TempDir dir;
  std::filesystem::path exe = dir / "programa";
  std::filesystem::path tables = dir / "QTEMP";
  std::filesystem::path centre = dir / "centro.xml";

  WindowFolders() {
    std::filesystem::create_directories(exe);
    tvitest::writeFile(centre, kTwoTemplates);
  }
  std::filesystem::path ini() const { return exe / "Velmaran.ini"; }
  // The tables folder's own files (the kept sets aside).
  tvitest::FileTree liveTables() const {
    if (!std::filesystem::exists(tables)) return {};
    tvitest::FileTree tree = tvitest::folderContents(tables);
    tree.erase("TransVelmarItaca");
    return tree;
  }
};

}  // namespace presentertest
