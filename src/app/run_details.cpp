/*
 * Backs the details dialog of a finished run. buttons() describes the row to draw and press() acts
 * on the one chosen. undone_ is the only state that changes, and it disables the undo button after
 * a restore that succeeded.
 */
#include "app/run_details.h"

#include "app/kept_sets_presenter.h"
#include "app/unexpected_failure.h"
#include "common/error.h"
#include "common/report.h"
#include "common/text.h"
#include "disk/atomic_file.h"

namespace tvi {

RunDetails::RunDetails(const Report& report, std::string run, std::filesystem::path folder,
                       std::filesystem::path tablesFolder, std::optional<std::filesystem::path> keptSet)
    : report_(report),
      run_(std::move(run)),
      folder_(std::move(folder)),
      tablesFolder_(std::move(tablesFolder)),
      keptSet_(std::move(keptSet)) {}

std::string RunDetails::text() const { return report_.detailsText(); }

std::vector<RunDetails::ButtonRow> RunDetails::buttons() const {
  std::vector<ButtonRow> rows{{Button::Guardar, "Guardar…", true}};
  if (keptSet_) rows.push_back({Button::VolverTablas, "Volver a las tablas anteriores…", !undone_});
  rows.push_back({Button::Cerrar, "Cerrar", true});
  return rows;
}

bool RunDetails::press(Button id, DetailsView& view) {
  switch (id) {
    case Button::Guardar:
      save(view);
      return false;
    case Button::VolverTablas:
      // undone_ is set only when undoImport reports the set put back; a declined or refused
      // restore leaves the button enabled.
      if (keptSet_ && !undone_ && undoImport(tablesFolder_, *keptSet_, view)) {
        undone_ = true;
        view.showButtons();
      }
      return false;
    case Button::Cerrar:
      return true;
  }
  return false;
}

void RunDetails::save(DetailsView& view) {
  const auto file =
      view.askSaveFile(run_ == "export" ? "informe_exportacion.json" : "informe_importacion.json", folder_);
  // A cancelled dialog writes nothing; a failed write shows in the error box and the details
  // dialog stays open.
  if (!file) return;
  try {
    saveReport(report_, run_, *file);
  } catch (...) {
    view.showError(failureText("guardar el informe en", *file));
  }
}

void saveReport(const Report& report, const std::string& run, const std::filesystem::path& file) {
  // "informe.TXT" gets the details text; "informe.json" or a name without extension gets the JSON.
  const bool text = ansiEqualNoCase(displayPath(file.extension()), ".txt");
  replaceFileAtomically(file, text ? report.detailsText() : report.toJson(run));
}

}  // namespace tvi
