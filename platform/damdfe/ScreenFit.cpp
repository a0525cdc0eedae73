#include "platform/damdfe/ScreenFit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform::damdfe {

namespace {

QRect availableArea(const QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame the window manager puts around the window. Unknown before the
// window is shown: then a title bar and borders larger than the usual ones.
QMargins frameOf(const QWidget &window)
{
    if (window.isVisible() && window.windowHandle()) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        const QMargins real(inner.left() - frame.left(),
                            inner.top() - frame.top(),
                            frame.right() - inner.right(),
                            frame.bottom() - inner.bottom());
        if (real != QMargins())
            return real;
    }
    return QMargins(12, 48, 12, 12);
}

} // namespace

void fitOnScreen(QWidget &window, const QSize &preferred)
{
    const QRect area = availableArea(window);
    if (area.isEmpty()) {
        window.resize(preferred);
        return;
    }
    const QMargins frame = frameOf(window);
    const QSize room = area.marginsRemoved(frame).size();
    window.resize(preferred.boundedTo(room));
    // The size the window took (its minimum may be larger than the room);
    // a window's position is that of its frame.
    const QSize outer = window.size().grownBy(frame);
    window.move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

} // namespace platform::damdfe
