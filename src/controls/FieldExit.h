#pragma once

// When leaving a control counts as the clerk leaving the field: the focus
// went to another control of the same form (the child window of the main
// window, or the dialog). Activating another window, opening a pop-up or
// the menu bar, a message box taking the activation, maximising (Qt hides
// the child window meanwhile and moves the focus as if by Tab), and the
// focus resting on the form itself are no exit: the field is still the one
// being edited when the clerk comes back to it. Every exit handler and every
// write-on-leave of the controls asks this, so that each runs once per exit.
//
//     void TMeuEdit::focusOutEvent(QFocusEvent *event)
//     {
//         QLineEdit::focusOutEvent(event);
//         if (ui::isFieldExit(this, *event))
//             ... the exit handler ...
//     }
//
// Inside a focus-out event QApplication::focusWidget() is already the
// control that takes the focus, which this reads.

class QFocusEvent;
class QWidget;

namespace ui {

// The form a control belongs to: its child window in the main window's
// document area, or else its top-level window.
QWidget *formOf(const QWidget *control);

// Whether this focus-out of control leaves it for another control of its
// form (a control inside control itself, such as the buttons of a group,
// does not count).
bool isFieldExit(const QWidget *control, const QFocusEvent &event);

} // namespace ui
