#pragma once

// The mouse wheel changes the value of a combo box, a spin box or a date
// edit only while that control has the focus; over any other one it scrolls
// the page under it, as a clerk scrolling a long dialog expects, instead of
// silently choosing another entry of whatever the pointer passes over. The
// wheel no longer gives these controls the focus either.
//
// The application object installs one filter for the whole program
// (src/controls/Application.h); it must be installed before the windows are
// made, since it adjusts each control when the control is first shown.
//
//     app.installEventFilter(new ui::WheelFocusFilter(&app));

#include <QObject>

class QWidget;

namespace ui {

// Whether the control takes wheel turns only while focused (combo boxes,
// spin boxes and date and time edits).
bool takesWheelOnlyWhenFocused(const QWidget *control);

class WheelFocusFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ui
