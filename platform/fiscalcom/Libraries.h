#pragma once

// One-time set-up of libxml2, xmlsec, OpenSSL (default and legacy providers)
// and libcurl for the whole process. Every entry point of the component calls
// it; calling it again costs a flag test.

namespace platform::fiscalcom {

void initialiseLibraries();

} // namespace platform::fiscalcom
