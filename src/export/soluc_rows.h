#pragma once
// Velmaran's solution SOLUC as the export reads it: the table opened, and
// each row read as the pass of its kind needs it. A SOLUC the export cannot
// read is told as SOLUC's, with what to do (solve the timetable again).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tvi {

class Table;

// One SOLUC row as the passes read it; texts stay in the table's ANSI.
struct SolucRow {
  int recNo = 0;
  std::string asig, tarea;
  std::int32_t dia = 0;
  double hora = 0;
  std::string horaText;
  std::string codgrupo, prof, aula;  // CODGRUPO and AULA of class rows only
  bool classRow = false;

  // "Fila 3 de SOLUC (ASIG "MAT", ...)", for the report (UTF-8).
  std::string describe() const;
};

// SOLUC of `folder`, opened exclusively; a damaged table says to solve the
// timetable again.
std::unique_ptr<Table> openSoluc(const std::filesystem::path& folder);

// Reads SOLUC's current row as the pass of class rows (`classes`) or of
// occupation rows needs it, in the order the passes have always read it;
// false, after ASIG and TAREA, for a row of the other pass (a class row is
// one whose ASIG differs from TAREA). A field that is missing or a value
// that does not read throws Error naming SOLUC (and the field and row).
bool readSolucRow(const Table& soluc, bool classes, SolucRow& row);

// Reads every row as both passes will, so that a SOLUC they could not read
// stops the run before anything is written.
void checkSolucReads(Table& soluc);

}  // namespace tvi
