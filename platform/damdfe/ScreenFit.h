#pragma once

// The program's windows open whole inside the screen's available area (the
// desktop less its panels), frame and title bar included, on any screen size.

#include <QSize>

class QWidget;

namespace platform::damdfe {

// Sizes a top-level window to `preferred`, or to as much of it as fits, and
// centres it on its screen's available area. Before the window is shown its
// frame is not known yet and a generous one is assumed; called again once
// the window is shown, it takes the real frame.
void fitOnScreen(QWidget &window, const QSize &preferred);

} // namespace platform::damdfe
