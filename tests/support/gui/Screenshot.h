#pragma once

// Screenshots of what a widget test shows. When the environment variable
// MDFE_SCREENSHOTS names a folder, saveScreenshot writes the widget, rendered
// offscreen with its children, to <folder>/<name>.png (the folder is made
// when missing); otherwise it does nothing.
//
//     testsupport::gui::saveScreenshot(dialog, "fmDlgStatus");

#include <QString>

class QWidget;

namespace testsupport::gui {

// The folder, or an empty text when screenshots are not asked for.
QString screenshotFolder();
// Writes the PNG; returns its path, or an empty text when none was written.
QString saveScreenshot(QWidget *widget, const QString &name);

} // namespace testsupport::gui
