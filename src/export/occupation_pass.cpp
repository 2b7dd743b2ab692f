// The occupation pass: a "horario_ocupacion" for each occupation row of
// SOLUC.

#include "export/pass_support.h"
#include "export/passes.h"

namespace tvi {

using passes::appendRecord;
using passes::findByCode;
using passes::setAttr;
using passes::skip;
using passes::skippedForZero;

void EscribirHorariosOcupaciones(const PassContext& c, pugi::xml_node collection) {
  Table& soluc = c.tables.wwTableSoluc();
  Table& nomAsg = c.tables.wwTableNomAsg();
  Table& profesor = c.tables.wwTableProfesor();
  Table& tramos = c.tables.wwTableTramos();

  for (soluc.first(); !soluc.eof(); soluc.next()) {
    SolucRow row;
    if (!readSolucRow(soluc, /*classes=*/false, row)) continue;  // a class: the group pass
    ++c.summary.filasSoluc;

    if (skippedForZero(c, row)) continue;

    if (!findByCode(nomAsg, "COD", row.asig)) {
      skip(c, soluc_kind::OcupacionDesconocida, row,
           "la ocupación \"" + fromAnsi(row.asig) + "\" no está en ASIGNOMT");
      continue;
    }
    const std::string ocupacion = nomAsg.asString("ABREV_ITACA");

    if (!findByCode(profesor, "ABREV", row.prof)) {
      skip(c, soluc_kind::DocenteDesconocido, row,
           "el profesor \"" + fromAnsi(row.prof) + "\" no está en PROFT");
      continue;
    }
    const std::string docente = profesor.asString("DNI");
    const std::string ensenanza = profesor.asString("ENSENANZA");

    if (!tramos.locate("HORA", row.horaText)) {
      skip(c, soluc_kind::HoraDesconocida, row,
           "la hora \"" + fromAnsi(row.horaText) + "\" no está en DIASHORAST");
      continue;
    }

    pugi::xml_node record = appendRecord(c, collection, "horario_ocupacion", row, tramos);
    setAttr(record, "docente", c.codes.restore(FullCodes::Docente, docente));
    setAttr(record, "ensenanza", c.codes.restore(FullCodes::EnsenanzaDocente, ensenanza));
    setAttr(record, "ocupacion", c.codes.restore(FullCodes::Ocupacion, ocupacion));
    ++c.summary.horariosOcupacion;
  }
}

}  // namespace tvi
