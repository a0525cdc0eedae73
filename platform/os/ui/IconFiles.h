#pragma once

// An icon drawn from image files of several sizes (the program's own, in
// its resources), each file read and decoded only when a size it serves
// is first drawn: QIcon::addFile decodes every file at once, which the
// start-up would pay for sizes no window draws there. It picks a file for a
// size as QIcon does (the smallest at least as large, else the largest) and
// draws it as QIcon draws an added file, disabled and selected looks too.
//
//     QApplication::setWindowIcon(platform::os::iconFromFiles(platform::os::programIconFiles()));

#include <QIcon>
#include <QStringList>

namespace platform::os {

QIcon iconFromFiles(const QStringList &files);

} // namespace platform::os
