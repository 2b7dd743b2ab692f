/*
 * Opens the program's help, falling back from the HTML Help file to the HTML guide, and then to a
 * message naming the folder.
 */
#include "app/box_view.h"

#include <system_error>

#include "common/text.h"

namespace tvi {

void openHelp(BoxView& view, const std::filesystem::path& exeFolder, int context) {
  std::error_code ec;
  const std::filesystem::path helpFile = exeFolder / "ITACA.chm";
  // The error_code forms make an unreadable path count as absent. A help file whose viewer cannot
  // show it also falls through to the guide.
  if (std::filesystem::is_regular_file(helpFile, ec) && view.showHelpFile(helpFile, context)) return;
  const std::filesystem::path guide = exeFolder / "guia.html";
  if (!std::filesystem::is_regular_file(guide, ec)) {
    view.showMessage("No se encuentra la ayuda: faltan ITACA.chm y guia.html en la carpeta del programa (" +
                     displayPath(exeFolder) + ").");
  } else if (!view.openDocument(guide)) {
    view.showMessage("No se ha podido abrir la guía " + displayPath(guide) +
                     ": el sistema no tiene ningún programa para abrirla.");
  }
}

}  // namespace tvi
