/*
 * Saves a widget's rendering as a PNG in the MDFE_SCREENSHOTS folder. The returned path is empty
 * when the variable is unset, the widget is null, the folder cannot be made or saving fails.
 */
#include "tests/support/gui/Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testsupport::gui {

QString screenshotFolder()
{
    return qEnvironmentVariable("MDFE_SCREENSHOTS");
}

QString saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty() || !widget)
        return {};
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    const QPixmap pixmap = widget->grab();
    return pixmap.save(path, "PNG") ? path : QString();
}

} // namespace testsupport::gui
