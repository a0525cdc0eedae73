// Qt's own texts in Portuguese: the translations Debian installs are found
// in Qt's folder and installed; a folder without them leaves Qt in English
// and says so.

#include "platform/os/QtTranslations.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString cancelar()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(QtTranslations, AFolderWithoutThemKeepsEnglish)
{
    QTemporaryDir vazia;
    ASSERT_TRUE(vazia.isValid());
    EXPECT_FALSE(platform::os::installQtTranslations(vazia.path()));
    EXPECT_EQ(cancelar(), QStringLiteral("Cancel"));
}

TEST(QtTranslations, QtsDialogTextsArePortuguese)
{
    ASSERT_TRUE(platform::os::installQtTranslations())
        << "qt6-translations-l10n is installed by scripts/deps.sh";
    EXPECT_EQ(cancelar(), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
}

} // namespace
