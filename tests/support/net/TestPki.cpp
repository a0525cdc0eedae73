/*
 * Builds the CA and server files once, on the first call, in a temporary folder that is created
 * before them and removed after them when the program ends.
 */
#include "tests/support/net/TestPki.h"

#include "tests/support/net/TestCa.h"

#include <QTemporaryDir>

namespace testsupport::net {

const TestPki &testPki()
{
    static QTemporaryDir folder;
    static TestCa ca(folder.path());
    static const TestPki pki{ca.caPemPath(), ca.serverCertificatePemPath(), ca.serverKeyPemPath()};
    return pki;
}

} // namespace testsupport::net
