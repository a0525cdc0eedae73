/*
 * Loads Qt's qtbase catalogue for Brazilian Portuguese from the given folder, or from Qt's own
 * translations path, and installs it on the running application; a catalogue that cannot be loaded
 * is reported on standard error and Qt keeps its English texts.
 */
#include "platform/os/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace platform::os {

bool installQtTranslations(const QString &folder)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString where
        = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // The program speaks Brazilian Portuguese whatever the session's locale.
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Parented to the application so it lives as long as it stays installed; a failed load deletes
    // it at once instead.
    auto *translator = new QTranslator(app);
    if (!translator->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"), where)) {
        delete translator;
        std::fprintf(stderr,
                     "Traduções do Qt (qtbase_pt_BR.qm) não encontradas em %s: os diálogos do "
                     "Qt ficam em inglês\n",
                     where.toLocal8Bit().constData());
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace platform::os
