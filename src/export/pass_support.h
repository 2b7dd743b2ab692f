#pragma once
// What the two passes share (not part of the export's interface).

#include <string>

#include <pugixml.hpp>

#include "common/text.h"
#include "export/passes.h"
#include "export/session_records.h"
#include "export/soluc_rows.h"
#include "tables/table.h"

namespace tvi::passes {

// SOLUC names groups, subjects, occupations, teachers and rooms by their
// short codes; an empty code names none of them, even where a table holds
// a record whose code came out empty.
inline bool findByCode(Table& table, const char* field, const std::string& code) {
  return !code.empty() && table.locate(field, code);
}

inline void setAttr(pugi::xml_node node, const char* name, const std::string& value) {
  node.append_attribute(name).set_value(value.c_str());
}

// A row the pass does not write, reported with why.
inline void skip(const PassContext& c, const char* kind, const SolucRow& row,
                 const std::string& why) {
  ++c.summary.filasSaltadas;
  c.report.add(kind, row.describe() + ": " + why + "; no se escribe.");
}

// Walks SOLUC from its first row and calls write(row) for every row of the
// pass's kind (`classes`), each counted; a row whose DIA or HORA is 0 is
// skipped (and reported) by both passes.
template <class Write>
void forEachRow(const PassContext& c, bool classes, Write write) {
  Table& soluc = c.tables.wwTableSoluc();
  for (soluc.first(); !soluc.eof(); soluc.next()) {
    SolucRow row;
    if (!readSolucRow(soluc, classes, row)) continue;  // a row of the other pass
    ++c.summary.filasSoluc;
    if (row.dia == 0)
      skip(c, soluc_kind::DiaCero, row, "DIA es 0");
    else if (row.hora == 0)
      skip(c, soluc_kind::HoraCero, row, "HORA es 0");
    else
      write(row);
  }
}

// Makes the row's hour the current row of DIASHORAST; false (the row
// skipped and reported) when the slot table has no such hour.
inline bool findSlot(const PassContext& c, const SolucRow& row) {
  if (c.tables.wwTableTramos().locate("HORA", row.horaText)) return true;
  skip(c, soluc_kind::HoraDesconocida, row,
       "la hora \"" + fromAnsi(row.horaText) + "\" no está en DIASHORAST");
  return false;
}

// The slot attributes every record opens with: the template, the day and
// the session of DIASHORAST's current row (findSlot).
inline pugi::xml_node appendRecord(const PassContext& c, pugi::xml_node collection,
                                   const char* name, const SolucRow& row) {
  Table& tramos = c.tables.wwTableTramos();
  pugi::xml_node record = collection.append_child(name);
  setAttr(record, "plantilla", c.plantilla);
  setAttr(record, "dia_semana", dayLetter(row.dia));
  setAttr(record, "sesion_orden", std::to_string(tramos.asInteger("SESION_ORDEN")));
  setAttr(record, "hora_desde", fromAnsi(tramos.asString("HORADESDE")));
  setAttr(record, "hora_hasta", fromAnsi(tramos.asString("HORAHASTA")));
  return record;
}

}  // namespace tvi::passes
