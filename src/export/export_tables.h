#pragma once
// The eight tables the export reads, as the main window's table components
// hold them: opened exclusively in the order SOLUC, GRUPOST, CURSOST,
// PROFT, AULAT, ASIGNOMT, DIASHORAST, ASIGT, and closed in the same order.

#include <array>
#include <filesystem>
#include <memory>

#include "tables/catalogue.h"
#include "tables/table.h"

namespace tvi {

class ExportTables {
 public:
  static constexpr std::array<TableId, 8> kOpenOrder = {
      TableId::SOLUC,   TableId::GRUPOST,  TableId::CURSOST,    TableId::PROFT,
      TableId::AULAT,   TableId::ASIGNOMT, TableId::DIASHORAST, TableId::ASIGT};

  // Opens the tables of `folder`; `soluc`, when given, is SOLUC already
  // open and is taken over. A failure closes those opened before it.
  static std::unique_ptr<ExportTables> open(const std::filesystem::path& folder,
                                            std::unique_ptr<Table> soluc);
  // Closes what is still open; a failure then is swallowed, so that it
  // cannot hide the failure that brought the run here.
  ~ExportTables();
  ExportTables(const ExportTables&) = delete;
  ExportTables& operator=(const ExportTables&) = delete;

  // Closes every table in the opening order; the first failure is thrown
  // (the rest are left to the destructor).
  void closeAll();

  Table& wwTableSoluc() { return *inOrder_[0]; }
  Table& wwTableGrupos() { return *inOrder_[1]; }
  Table& wwTableProfesor() { return *inOrder_[3]; }
  Table& wwTableAulas() { return *inOrder_[4]; }
  Table& wwTableNomAsg() { return *inOrder_[5]; }
  Table& wwTableTramos() { return *inOrder_[6]; }
  Table& wwTableAsig() { return *inOrder_[7]; }

 private:
  ExportTables() = default;
  std::array<std::unique_ptr<Table>, kOpenOrder.size()> inOrder_;
};

}  // namespace tvi
