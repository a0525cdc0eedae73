#pragma once

// The stand-in's certificates come from the shared throw-away CA of the
// loopback servers.

#include "tests/support/net/TestCa.h"

namespace authority {

using TestPki = testsupport::net::TestCa;
using ClientCertificate = testsupport::net::ClientCertificate;
using ClientCertificateOptions = testsupport::net::ClientCertificateOptions;

} // namespace authority
