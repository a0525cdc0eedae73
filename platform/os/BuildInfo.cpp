/*
 * Builds the version record once, from build-time version macros and whether NDEBUG was defined,
 * and returns it on every call.
 */
#include "platform/os/BuildInfo.h"

namespace platform::os {

const BuildInfo &buildInfo()
{
    static const BuildInfo info{
        MDFE_VERSION_MAJOR,
        MDFE_VERSION_MINOR,
        MDFE_VERSION_PATCH,
        MDFE_VERSION_TWEAK,
        MDFE_PRERELEASE != 0,
#ifdef NDEBUG
        false,
#else
        true,
#endif
    };
    return info;
}

} // namespace platform::os
