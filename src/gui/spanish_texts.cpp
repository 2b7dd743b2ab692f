/*
 * Loads Qt's Spanish base catalogue from Qt's translations folder and installs it only when the
 * load succeeds; app owns the translator.
 */
#include "gui/spanish_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tvi::gui {

void installSpanishTexts(QCoreApplication& app) {
  auto* qtCatalogue = new QTranslator(&app);
  if (qtCatalogue->load(QStringLiteral("qtbase_es"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtCatalogue);
}

}  // namespace tvi::gui
