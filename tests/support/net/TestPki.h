#pragma once

// Throw-away certificates for the loopback servers: a CA and a server
// certificate for "localhost" and 127.0.0.1 signed by it, written once per
// test program into a private temporary folder.

#include <QString>

namespace testsupport::net {

struct TestPki
{
    QString caCertificate;     // PEM; what clients trust
    QString serverCertificate; // PEM, signed by the CA
    QString serverKey;         // PEM, unencrypted
};

const TestPki &testPki();

} // namespace testsupport::net
