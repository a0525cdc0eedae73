#pragma once

// Independent check of an enveloped signature, as the authority makes it:
// xmlsec verification with the test CA as the only trusted root, the
// Reference pointing at the Id of the expected element, the Signature a child
// of that element's parent, and the authority's algorithms.

#include <QByteArray>
#include <QString>

namespace authority {

// True when the document carries a valid signature over the element with that
// local name; false with the reason otherwise.
bool verifyEnvelopedSignature(const QByteArray &xml,
                              const QString &signedElement,
                              const QString &trustedCaPem,
                              QString *reason = nullptr);

// The same check by the xmlsec1 command-line tool, as an outsider would run
// it: the test CA as the only trusted root, the element's Id attribute in
// the MDF-e namespace. True when the tool accepts the signature.
bool xmlsec1Verifies(const QByteArray &xml,
                     const QString &signedElement,
                     const QString &trustedCaPem);

} // namespace authority
