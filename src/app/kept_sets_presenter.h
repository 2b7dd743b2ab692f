#pragma once
// Going back to a kept set of tables from the window: after an import, from
// its details ("Volver a las tablas anteriores…"), and at any time from the
// main window's menu ("Copias de las tablas anteriores…"), a small dialog
// listing the sets as `transvelmar restore --list` does.
//
// Either way a question names the set (its time, what made its tables and
// what replaced them), "&Si" puts it back with the same all-or-nothing
// restore as `transvelmar restore`, and a box says what was put back and
// that the restore can itself be undone. A refusal (a table held by another
// program, a damaged set, no set at all) shows the command line's own
// words, and nothing is changed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/box_view.h"
#include "import/kept_sets.h"
#include "import/restore.h"

namespace tvi {

// "No hay ninguna copia de tablas anteriores en «…»: …", as the command line
// says it too.
std::string noKeptSetsMessage(const std::filesystem::path& tablesFolder);

// "Restauradas en «…» las tablas de la copia … (…)."
std::string restoredMessage(const std::filesystem::path& tablesFolder, const KeptSet& set);

// Set number `number` (1, the newest) as the list shows it:
// "1  2026-12-13 09:15:04  antes de importar «centro.xml», plantilla P1",
// with "  [DAÑADA: …]" after a damaged set's.
std::string keptSetLine(std::size_t number, const KeptSet& set);

// The question `headline` opens, naming `set`; on "&Si" the restore, then
// the box that says what was put back (or the refusal in the error box).
// True when the set was put back.
bool restoreAfterQuestion(const std::filesystem::path& tablesFolder, const KeptSet& set,
                          const std::string& headline, BoxView& view);

// "Volver a las tablas anteriores…" after an import whose previous tables
// went to `setFolder`.
bool undoImport(const std::filesystem::path& tablesFolder, const std::filesystem::path& setFolder,
                BoxView& view);

// The dialog "Copias de las tablas anteriores": its rows redrawn through
// showSets() after each restore (which keeps a set of its own).
class KeptSetsView : public virtual BoxView {
 public:
  virtual void showSets() = 0;
};

class KeptSetsPresenter {
 public:
  explicit KeptSetsPresenter(std::filesystem::path tablesFolder);

  // Reads the sets again, newest first, each checked against its manifest.
  void load();
  bool empty() const { return sets_.empty(); }

  // One row per set, as `restore --list` writes it, with the damage of a
  // damaged set; such a row cannot be chosen.
  struct Row {
    std::string text;
    bool restorable;
  };
  const std::vector<Row>& rows() const { return rows_; }

  // The row the selection goes to when the person moves from `current`
  // (-1: none) to `requested`: a damaged row is passed over in the
  // direction of the move; when no row that way can be chosen, `current`
  // stays (-1 when no row at all can).
  int selectable(int requested, int current) const;
  // The row selected when the dialog opens: the newest that can be chosen.
  int firstSelectable() const { return selectable(0, -1); }

  // "Restaurar…" on row `index`; the rows are read again after a restore.
  void restore(int index, KeptSetsView& view);

 private:
  std::filesystem::path tablesFolder_;
  std::vector<KeptSet> sets_;
  std::vector<Row> rows_;
};

}  // namespace tvi
