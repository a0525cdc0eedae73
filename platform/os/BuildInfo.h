#pragma once

// The program's own version and flags, fixed when it is built.

#include <QtGlobal>

namespace platform::os {

struct BuildInfo
{
    quint16 major;
    quint16 minor;
    quint16 release;
    quint16 build;
    bool preRelease; // a test build, not for production use
    bool debug;      // built with assertions on
};

const BuildInfo &buildInfo();

} // namespace platform::os
