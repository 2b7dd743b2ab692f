// The occupation pass: a "horario_ocupacion" for each occupation row of
// SOLUC.

#include "export/pass_support.h"
#include "export/passes.h"

namespace tvi {

using passes::appendRecord;
using passes::findByCode;
using passes::findSlot;
using passes::setAttr;
using passes::skip;

// Writes one horario_occupacion per occupation row. Unlike the group pass, an unknown teacher
// skips the row, since docente and ensenanza both come from PROFT.
void EscribirHorariosOcupaciones(const PassContext& c, pugi::xml_node collection) {
  Table& nomAsg = c.tables.wwTableNomAsg();
  Table& profesor = c.tables.wwTableProfesor();

  passes::forEachRow(c, /*classes=*/false, [&](const SolucRow& row) {
    if (!findByCode(nomAsg, "COD", row.asig)) {
      skip(c, soluc_kind::OcupacionDesconocida, row,
           "la ocupación \"" + fromAnsi(row.asig) + "\" no está en ASIGNOMT");
      return;
    }
    const std::string ocupacion = nomAsg.asString("ABREV_ITACA");

    if (!findByCode(profesor, "ABREV", row.prof)) {
      skip(c, soluc_kind::DocenteDesconocido, row,
           "el profesor \"" + fromAnsi(row.prof) + "\" no está en PROFT");
      return;
    }
    const std::string docente = profesor.asString("DNI");
    // The ensenanza comes from the teacher's PROFT row and is restored as EnsenanzaDocente, not as
    // a group's Ensenanza.
    const std::string ensenanza = profesor.asString("ENSENANZA");

    // findSlot comes last, so DIASHORAST's current row is still this row's hour when appendRecord
    // reads the session and its hours.
    if (!findSlot(c, row)) return;

    pugi::xml_node record = appendRecord(c, collection, "horario_ocupacion", row);
    setAttr(record, "docente", c.codes.restore(FullCodes::Docente, docente));
    setAttr(record, "ensenanza", c.codes.restore(FullCodes::EnsenanzaDocente, ensenanza));
    setAttr(record, "ocupacion", c.codes.restore(FullCodes::Ocupacion, ocupacion));
    ++c.summary.horariosOcupacion;
  });
}

}  // namespace tvi
