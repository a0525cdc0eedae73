#pragma once

// The program's own icon, carried by the executable as a Windows program
// carries its main icon: one drawing (a manifest's sheet and the truck that
// carries it, in the flat style of the tool-bar images) at the sizes a
// window manager or a title bar asks for. Each program sets it on its
// application object, so every window it opens shows it, each size decoded
// when first drawn (ui/IconFiles.h):
//
//     QApplication::setWindowIcon(platform::os::iconFromFiles(platform::os::programIconFiles()));

#include <QStringList>

namespace platform::os {

// The drawing's PNG files in the program's resources, smallest first.
QStringList programIconFiles();

} // namespace platform::os
