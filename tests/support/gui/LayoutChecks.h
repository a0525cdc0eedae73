#pragma once

// What a screenshot test asserts about the window it pictures: no visible
// control sticks out of its parent (a clipped panel, a button cut by the
// frame) and no caption is wider than the part of its control that shows
// (cut text).
// Each finding names the control and the sizes, so a failure reads as the
// fault a clerk would see.
//
//     EXPECT_EQ(testsupport::gui::clippedChildren(&dialog).join(u'\n').toStdString(), "");
//     EXPECT_EQ(testsupport::gui::cutTexts(&dialog).join(u'\n').toStdString(), "");
//
// Scrolled contents (inside a scroll area's viewport) may be larger than
// the viewport: that is what the scroll bars are for.

#include <QStringList>

class QWidget;

namespace testsupport::gui {

// Controls visible in the window whose geometry is not inside their
// parent's rectangle.
QStringList clippedChildren(const QWidget *window);

// Visible labels (plain, wrapped or rich; the program's painted labels, the
// dialog banners' among them), check boxes, radio buttons, push and tool
// buttons, combo boxes and group boxes whose text, at the control's own
// font, is wider (or taller) than the room the window shows of it: the
// control's own room less what its parents cut off.
QStringList cutTexts(const QWidget *window);

// The text as drawn: without the "&" of a mnemonic ("&&" stays one "&").
QString visibleText(const QString &caption);

} // namespace testsupport::gui
