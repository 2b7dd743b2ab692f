#pragma once
// The three kinds of box a person sees: plain messages, the error box of a
// failed run, and the questions. Texts come from the core in UTF-8 with
// CR LF line breaks. Every box is as wide as its longest line, so that no
// line is broken, and wide enough for its whole caption.

#include <QString>
#include <filesystem>
#include <string>

#include "app/interaction.h"

class QWidget;

namespace tvi {
class Report;
}

namespace tvi::gui {

// The core's text as a box shows it (CR LF and lone CR become line feeds).
QString boxText(const std::string& text);

// A run's report as the final message offers it.
struct ReportView {
  const Report* report = nullptr;
  std::string run;                // "import" or "export"
  std::filesystem::path folder;   // where saving it is proposed
};

// Application title, no icon, one button "Aceptar". With a report that has
// something to tell, the box also offers "Mostrar detalles", which opens
// the report over the box; the box stays until it is answered.
void showPlainMessage(QWidget* parent, const QString& text, const ReportView& report = {});

// Application title, error icon, one button "Aceptar".
void showErrorBox(QWidget* parent, const QString& text);

// "Confirmación", question icon, "&Si" (default) and "&No" (Escape). The
// close box answers Closed, which each question reads in its own way.
Interaction::Answer askConfirmation(QWidget* parent, const QString& text);

}  // namespace tvi::gui
