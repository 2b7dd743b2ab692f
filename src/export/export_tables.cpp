/*
 * Opens the export's eight tables into inOrder_ in kOpenOrder, taking over an already open SOLUC
 * when one is given, and closes them in that same order, either through closeAll or from the
 * destructor, which swallows close failures.
 */
#include "export/export_tables.h"

#include "export/soluc_rows.h"

namespace tvi {

std::unique_ptr<ExportTables> ExportTables::open(const std::filesystem::path& folder,
                                                 std::unique_ptr<Table> soluc) {
  std::unique_ptr<ExportTables> tables(new ExportTables);
  static_assert(kOpenOrder[0] == TableId::SOLUC);
  tables->inOrder_[0] = soluc ? std::move(soluc) : openSoluc(folder);
  for (std::size_t i = 1; i < kOpenOrder.size(); ++i) {
    tables->inOrder_[i] = bindTable(folder, kOpenOrder[i], true);
    // If open throws, the unique_ptr holding `tables` runs the destructor, which closes every
    // table opened so far.
    tables->inOrder_[i]->open();
  }
  return tables;
}

void ExportTables::closeAll() {
  for (auto& table : inOrder_) {
    if (table && table->isOpen()) table->close();
  }
}

ExportTables::~ExportTables() {
  for (auto& table : inOrder_) {
    if (!table) continue;
    try {
      if (table->isOpen()) table->close();
    } catch (...) {
      // Closing after a failure must not hide the failure itself.
    }
  }
}

}  // namespace tvi
