#include "platform/os/ProgramIcon.h"

// A static library's resources must be registered by hand, from the
// global namespace.
static void initResources()
{
    Q_INIT_RESOURCE(ProgramIcon);
}

namespace platform::os {

QStringList programIconFiles()
{
    static const bool registered = (initResources(), true);
    (void)registered;
    QStringList files;
    for (int size : {16, 24, 32, 48, 64, 128})
        files << QStringLiteral(":/programa/icone/programa-%1.png").arg(size);
    return files;
}

} // namespace platform::os
