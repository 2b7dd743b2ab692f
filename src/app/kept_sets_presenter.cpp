/*
 * Restores a kept copy of the tables after asking first. The copy is either chosen from the
 * kept-sets window's list or found by folder name to undo an import, and this code also writes the
 * texts those steps show. load fills sets_ and rows_ together, index for index. restore reloads
 * both after a restore so the window matches the kept sets that are there now.
 */
#include "app/kept_sets_presenter.h"

#include "app/unexpected_failure.h"
#include "common/error.h"
#include "common/text.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {

std::string questionText(const fs::path& tablesFolder, const KeptSet& set, const std::string& headline) {
  return headline + "\r\nSe pondrán de nuevo en «" + displayPath(tablesFolder) + "» las tablas de la copia " +
         set.name + ", guardada el " + set.time + ": " + set.describe() +
         ".\r\nLas tablas que hay ahora se guardarán a su vez como otra copia, así que también esto se "
         "podrá deshacer.";
}

}  // namespace

std::string noKeptSetsMessage(const fs::path& tablesFolder) {
  return "No hay ninguna copia de tablas anteriores en «" + displayPath(keptSetsFolder(tablesFolder)) +
         "»: se guarda una cada vez que una importación sustituye las tablas.";
}

std::string restoredMessage(const fs::path& tablesFolder, const KeptSet& set) {
  return "Restauradas en «" + displayPath(tablesFolder) + "» las tablas de la copia " + set.name + " (" +
         set.describe() + ").";
}

// Number 2 of a damaged set reads "2  <time>  <description>  [DAÑADA: <damage>]", with two spaces
// between fields.
std::string keptSetLine(std::size_t number, const KeptSet& set) {
  std::string line = std::to_string(number) + "  " + set.time + "  " + set.describe();
  if (!set.damage.empty()) line += "  [DAÑADA: " + set.damage + "]";
  return line;
}

bool restoreAfterQuestion(const fs::path& tablesFolder, const KeptSet& set, const std::string& headline,
                          BoxView& view) {
  // Only "&Si" goes on; "&No" and a closed box return false with the tables untouched.
  if (view.confirm(questionText(tablesFolder, set, headline)) != Interaction::Answer::Si) return false;
  std::optional<fs::path> kept;
  try {
    // The busy cursor lives inside the try, so it is off again before the error or result box
    // appears.
    BusyView busy(view);
    kept = restoreKeptSet(tablesFolder, set);
  } catch (...) {
    view.showError(failureText("restaurar la copia", set.folder));
    return false;
  }
  std::string text = restoredMessage(tablesFolder, set);
  // Empty when restoreKeptSet kept no copy of the tables it replaced; the message then offers no
  // undo.
  if (kept)
    text += "\r\nLas tablas que había se han guardado en la copia " + displayPath(kept->filename()) +
            ": también esta restauración se puede deshacer volviendo a esa copia («Copias de las tablas "
            "anteriores…» en el menú de la ventana, o transvelmar restore).";
  view.showMessage(text);
  return true;
}

bool undoImport(const fs::path& tablesFolder, const fs::path& setFolder, BoxView& view) {
  const std::vector<KeptSet> sets = listKeptSets(tablesFolder);
  if (sets.empty()) {
    view.showError(noKeptSetsMessage(tablesFolder));
    return false;
  }
  const std::string name = displayPath(setFolder.filename());
  // The set is found by matching the set folder's file name against each set's name.
  for (const KeptSet& set : sets)
    if (set.name == name)
      return restoreAfterQuestion(tablesFolder, set,
                                  "¿Volver a las tablas que había antes de esta importación?", view);
  view.showError("No se encuentra la copia " + name + " en «" + displayPath(keptSetsFolder(tablesFolder)) +
                 "»: puede que se haya borrado o movido. No se ha modificado ninguna tabla.");
  return false;
}

KeptSetsPresenter::KeptSetsPresenter(fs::path tablesFolder) : tablesFolder_(std::move(tablesFolder)) {}

void KeptSetsPresenter::load() {
  sets_ = listKeptSets(tablesFolder_);
  rows_.clear();
  for (std::size_t i = 0; i < sets_.size(); ++i) {
    // Each set is verified here, so a damaged set shows its reason and its row cannot be restored.
    verifyKeptSet(sets_[i]);
    rows_.push_back({keptSetLine(i + 1, sets_[i]), sets_[i].damage.empty()});
  }
}

int KeptSetsPresenter::selectable(int requested, int current) const {
  const int n = static_cast<int>(rows_.size());
  // Moves from requested in the direction the selection moved until it reaches a restorable row.
  // With rows restorable, damaged, damaged, restorable and current 0, requested 1 gives 3. When no
  // row that way is restorable, current is kept.
  const int step = requested < current ? -1 : 1;
  for (int i = requested; i >= 0 && i < n; i += step)
    if (rows_[static_cast<std::size_t>(i)].restorable) return i;
  return current;
}

void KeptSetsPresenter::restore(int index, KeptSetsView& view) {
  if (index < 0 || index >= static_cast<int>(rows_.size()) || !rows_[static_cast<std::size_t>(index)].restorable)
    return;
  const KeptSet& set = sets_[static_cast<std::size_t>(index)];
  if (!restoreAfterQuestion(tablesFolder_, set, "¿Volver a las tablas de la copia " + set.name + "?", view))
    return;
  // Reloaded because the restore may have kept the replaced tables as a new set.
  load();
  view.showSets();
}

}  // namespace tvi
