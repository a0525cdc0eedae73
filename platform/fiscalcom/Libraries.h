#pragma once

// One-time set-up of libxml2, xmlsec, OpenSSL (default and legacy providers)
// and libcurl for the whole process. Every entry point of the component calls
// it; calling it again costs a flag test.

#include <QString>

namespace platform::fiscalcom {

void initialiseLibraries();

// The first failure xmlsec reported on this thread since the last call.
QString takeSignatureError();
// The errors OpenSSL queued on this thread, oldest first, joined by "; ";
// the queue is left empty.
QString takeOpenSslErrors();

// Empty when the libraries start; otherwise why they cannot.
QString unavailableReason();
// Empty when the libraries in use can serve the authority (xmlsec with
// OpenSSL, libcurl over OpenSSL with HTTPS, libxml2 with schemas); otherwise
// the versions found.
QString unsupportedReason();
// What unsupportedReason asks for, for the message that names it.
QString requiredVersions();

} // namespace platform::fiscalcom
