#include "export/soluc_rows.h"

#include "common/error.h"
#include "common/text.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace tvi {

namespace {

// What to do about a SOLUC the export cannot read: Velmaran writes it.
constexpr const char* kSolveAgain =
    "Vuelva a resolver el horario en Velmaran para que escriba de nuevo SOLUC y repita la "
    "exportación.";

// A field of SOLUC's current row, read by `read`. A failure is told as
// SOLUC's: a missing field as the table says it, a value that does not read
// with its field and row; both with what to do.
template <class Read>
auto solucField(const Table& soluc, const char* field, Read read) -> decltype(read(field)) {
  try {
    return read(field);
  } catch (const Error& e) {
    std::string text = e.what();
    if (soluc.hasField(field))
      text += " (campo " + std::string(field) + " de la fila " + std::to_string(soluc.recNo()) +
              " de SOLUC).";
    throw Error(text + " " + kSolveAgain);
  }
}

std::string solucText(const Table& soluc, const char* field) {
  return solucField(soluc, field, [&](const char* f) { return soluc.asString(f); });
}

}  // namespace

std::string SolucRow::describe() const {
  std::string text = "Fila " + std::to_string(recNo) + " de SOLUC (ASIG \"" + fromAnsi(asig) +
                     "\", TAREA \"" + fromAnsi(tarea) + "\", DIA " + std::to_string(dia) +
                     ", HORA \"" + fromAnsi(horaText) + "\"";
  if (classRow) text += ", CODGRUPO \"" + fromAnsi(codgrupo) + "\"";
  text += ", PROF \"" + fromAnsi(prof) + "\"";
  if (classRow) text += ", AULA \"" + fromAnsi(aula) + "\"";
  return text + ")";
}

std::unique_ptr<Table> openSoluc(const std::filesystem::path& folder) {
  auto soluc = bindTable(folder, TableId::SOLUC, true);
  try {
    soluc->open();
  } catch (const DamagedTable& e) {
    throw DamagedTable(std::string(e.what()) + " " + kSolveAgain);
  }
  return soluc;
}

bool readSolucRow(const Table& soluc, bool classes, SolucRow& row) {
  row.asig = solucText(soluc, "ASIG");
  row.tarea = solucText(soluc, "TAREA");
  if ((row.asig != row.tarea) != classes) return false;
  row.classRow = classes;
  row.recNo = soluc.recNo();
  row.dia = solucField(soluc, "DIA", [&](const char* f) { return soluc.asInteger(f); });
  row.hora = solucField(soluc, "HORA", [&](const char* f) { return soluc.asFloat(f); });
  row.horaText = solucText(soluc, "HORA");
  if (classes) row.codgrupo = solucText(soluc, "CODGRUPO");
  row.prof = solucText(soluc, "PROF");
  if (classes) row.aula = solucText(soluc, "AULA");
  return true;
}

void checkSolucReads(Table& soluc) {
  for (const bool classes : {true, false}) {
    for (soluc.first(); !soluc.eof(); soluc.next()) {
      SolucRow row;
      readSolucRow(soluc, classes, row);
    }
  }
}

}  // namespace tvi
