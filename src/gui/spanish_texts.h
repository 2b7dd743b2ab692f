#pragma once
// Qt's own dialogs (the file dialogs, their overwrite question) in Spanish,
// from Qt's Spanish catalogue where the system has it.

class QCoreApplication;

namespace tvi::gui {

void installSpanishTexts(QCoreApplication& app);

}  // namespace tvi::gui
