#pragma once

// Qt's own texts (the buttons of its dialogs, the print and file dialogs,
// the context menus of its edits) in Brazilian Portuguese, from the
// translations Qt installs (Debian's qt6-translations-l10n). Each program
// calls this once, right after making its application object:
//
//     QApplication app(argc, argv);
//     platform::os::installQtTranslations();
//
// Without the translation files Qt keeps its English texts and this says so
// on the standard error stream; nothing else changes.

#include <QString>

namespace platform::os {

// Loads and installs the translations found in folder (Qt's translations
// folder when empty); false when none was found.
bool installQtTranslations(const QString &folder = QString());

} // namespace platform::os
