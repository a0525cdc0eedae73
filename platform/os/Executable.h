#pragma once

// Where the running program lives. Tests may pretend the program sits in
// another folder (its configuration files are looked up there).

#include <QString>

namespace platform::os {

// Full path of the running executable.
QString executablePath();
// Folder of the running executable, ending with "/".
QString executableFolder();

// Makes executablePath() report `path` until called again; an empty path
// goes back to the real executable.
void setExecutablePath(const QString &path);

} // namespace platform::os
