#pragma once

// Facts about this computer, its user and this process.

#include <QString>

namespace platform::os {

// Login name of the user running the program (empty when unknown).
QString userName();
// Network name of this computer.
QString computerName();
qint64 processId();
// Folder for temporary files, ending with "/".
QString temporaryFolder();
// Size in bytes of a file, 0 for a folder, -1 when nothing has that name.
qint64 fileSize(const QString &fileName);
// True when a network interface other than the loopback is up with an address.
bool hasNetworkConnection();

// The folders that stand for the platform's system and system-root folders:
// where the shared system libraries live, and the root of the installed
// system; neither ends with "/".
QString systemLibraryFolder();
QString systemRootFolder();

} // namespace platform::os
