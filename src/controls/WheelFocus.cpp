#include "src/controls/WheelFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace ui {

bool takesWheelOnlyWhenFocused(const QWidget *control)
{
    return qobject_cast<const QComboBox *>(control)
           || qobject_cast<const QAbstractSpinBox *>(control);
}

bool WheelFocusFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish: {
        // Qt gives these controls the focus on a wheel turn (WheelFocus),
        // which would make every one the pointer passes over take the turn.
        auto *control = qobject_cast<QWidget *>(watched);
        if (control && takesWheelOnlyWhenFocused(control)
            && control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        break;
    }
    case QEvent::Wheel: {
        auto *control = qobject_cast<QWidget *>(watched);
        if (control && takesWheelOnlyWhenFocused(control) && !control->hasFocus()) {
            // Ignored, the turn goes on to the parents: the page scrolls.
            event->ignore();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
