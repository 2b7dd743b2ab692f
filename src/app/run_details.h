#pragma once
// "Detalles del proceso", opened by "Mostrar detalles" from the box that
// ends a run: the report's text and a row of buttons, given here as a
// table so that a run can offer what it alone can do. Every run offers
// "Guardar…" (the report as JSON, or as this text for a name ending in
// ".txt") and "Cerrar" (the default, also Escape and the close box); an
// import that kept the tables it replaced offers "Volver a las tablas
// anteriores…" between them, until it has been used.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/box_view.h"

namespace tvi {

class Report;

class DetailsView : public virtual BoxView {
 public:
  // The dialog "Guardar el informe" (JSON or text), proposing `name` in
  // `folder`; empty when cancelled.
  virtual std::optional<std::filesystem::path> askSaveFile(const std::string& name,
                                                           const std::filesystem::path& folder) = 0;
  // The buttons changed (one may now be disabled): draw them again.
  virtual void showButtons() = 0;
};

class RunDetails {
 public:
  enum class Button { Guardar, VolverTablas, Cerrar };
  struct ButtonRow {
    Button id;
    std::string caption;
    bool enabled;
  };

  // `run` is "import" or "export", as the JSON names it; "Guardar…" starts
  // in `folder`. `keptSet`: where an import kept the tables it replaced.
  RunDetails(const Report& report, std::string run, std::filesystem::path folder,
             std::filesystem::path tablesFolder, std::optional<std::filesystem::path> keptSet);

  std::string text() const;
  std::vector<ButtonRow> buttons() const;
  // A button pressed; true when the dialog closes.
  bool press(Button id, DetailsView& view);

 private:
  void save(DetailsView& view);

  const Report& report_;
  std::string run_;
  std::filesystem::path folder_;
  std::filesystem::path tablesFolder_;
  std::optional<std::filesystem::path> keptSet_;
  bool undone_ = false;
};

// Writes the report to `file`: its details text for a name ending in
// ".txt" (in any case), its JSON otherwise. Throws Error naming the file.
void saveReport(const Report& report, const std::string& run, const std::filesystem::path& file);

}  // namespace tvi
