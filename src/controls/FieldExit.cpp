#include "src/controls/FieldExit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>

namespace ui {

QWidget *formOf(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (qobject_cast<const QMdiSubWindow *>(w) || w->isWindow())
            return const_cast<QWidget *>(w);
    }
    return nullptr;
}

bool isFieldExit(const QWidget *control, const QFocusEvent &event)
{
    switch (event.reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        break;
    }
    const QWidget *next = QApplication::focusWidget();
    if (!next || next == control || control->isAncestorOf(next))
        return false;
    QWidget *form = formOf(control);
    // A form being hidden (the child window maximised or minimised, the
    // window closing) hands the focus on by itself and takes it back.
    if (!form || !form->isVisible())
        return false;
    return next != form && formOf(next) == form;
}

} // namespace ui
