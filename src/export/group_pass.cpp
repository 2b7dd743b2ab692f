// The group pass: a "horario_grupo" for each class row of SOLUC.

#include "export/pass_support.h"
#include "export/passes.h"

namespace tvi {

using passes::appendRecord;
using passes::findByCode;
using passes::findSlot;
using passes::setAttr;
using passes::skip;

// Writes one horario_grupo per class row of SOLUC. An unknown group, subject or hour skips the
// row. An unknown teacher or room still writes the record, with that attribute empty, and adds a
// report entry.
void EscribirHorariosGrupo(const PassContext& c, pugi::xml_node collection) {
  Table& grupos = c.tables.wwTableGrupos();
  Table& nomAsg = c.tables.wwTableNomAsg();
  Table& asig = c.tables.wwTableAsig();
  Table& profesor = c.tables.wwTableProfesor();
  Table& aulas = c.tables.wwTableAulas();

  passes::forEachRow(c, /*classes=*/true, [&](const SolucRow& row) {
    // The three fields below are read from the GRUPOST row that this successful locate left
    // current.
    if (!findByCode(grupos, "ABREV", row.codgrupo)) {
      skip(c, soluc_kind::GrupoDesconocido, row,
           "el grupo \"" + fromAnsi(row.codgrupo) + "\" no está en GRUPOST");
      return;
    }
    const std::string grupo = grupos.asString("CLAVE");
    const std::string cursoGrupo = grupos.asString("CLAVECURSO");
    const std::string ensenanza = grupos.asString("ENSENANZA");

    if (!findByCode(nomAsg, "COD", row.asig)) {
      skip(c, soluc_kind::ContenidoDesconocido, row,
           "la asignatura \"" + fromAnsi(row.asig) + "\" no está en ASIGNOMT");
      return;
    }
    // Subjects of different courses that share a name share one COD, and
    // ASIGNOMT keeps the ITACA code of the first of them only; the class's
    // own row in ASIGT knows the code of its course.
    std::string contenido;
    // Group, subject and teacher are tried first, then group and subject alone, so a row whose
    // teacher differs from ASIGT's still finds its course's code. ASIGNOMT's ABREV_ITACA serves
    // only when neither matches.
    if (asig.locate("CGRUP;CASIG;CPROF", {row.codgrupo, row.asig, row.prof}) ||
        asig.locate("CGRUP;CASIG", {row.codgrupo, row.asig})) {
      contenido = asig.asString("ASIG_ITACA");
    } else {
      contenido = nomAsg.asString("ABREV_ITACA");
    }

    const bool teacherKnown = findByCode(profesor, "ABREV", row.prof);
    const std::string docente = teacherKnown ? profesor.asString("DNI") : std::string();
    const bool roomKnown = findByCode(aulas, "ABREV", row.aula);
    const std::string aula = roomKnown ? aulas.asString("ABREV_ITACA") : std::string();

    // The slot is looked up last, because appendRecord reads DIASHORAST's current row. A row
    // skipped here gets no teacher or room warning.
    if (!findSlot(c, row)) return;

    pugi::xml_node record = appendRecord(c, collection, "horario_grupo", row);
    setAttr(record, "grupo", c.codes.restore(FullCodes::Grupo, grupo));
    setAttr(record, "ensenanza", c.codes.restore(FullCodes::Ensenanza, ensenanza));
    setAttr(record, "curso", c.codes.restore(FullCodes::Curso, cursoGrupo));
    // Only the contenido code is restored with a third argument, the group's course.
    setAttr(record, "contenido", c.codes.restore(FullCodes::Contenido, contenido, cursoGrupo));
    setAttr(record, "docente", c.codes.restore(FullCodes::Docente, docente));
    setAttr(record, "aula", c.codes.restore(FullCodes::Aula, aula));
    setAttr(record, "idioma", "");
    // The count comes before the teacher and room warnings, so a record written with an empty
    // docente or aula still counts as written.
    ++c.summary.horariosGrupo;

    if (!teacherKnown) {
      c.report.add(soluc_kind::SinDocente,
                   row.describe() + ": " +
                       (row.prof.empty() ? std::string("no tiene profesor")
                                         : "el profesor \"" + fromAnsi(row.prof) +
                                               "\" no está en PROFT") +
                       "; se escribe con \"docente\" vacío.");
    }
    if (!roomKnown) {
      c.report.add(soluc_kind::SinAula,
                   row.describe() + ": " +
                       (row.aula.empty() ? std::string("no tiene aula")
                                         : "el aula \"" + fromAnsi(row.aula) +
                                               "\" no está en AULAT") +
                       "; se escribe con \"aula\" vacía.");
    }
  });
}

}  // namespace tvi
