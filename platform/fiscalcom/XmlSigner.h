#pragma once

// Enveloped XML signature in the authority's profile: the element with the
// given tag is referenced by its Id ("#Id"), C14N 2001-03-15, RSA-SHA1, SHA-1
// digest, transforms enveloped-signature + C14N, the signer's certificate in
// KeyInfo/X509Data/X509Certificate, and the Signature appended as the last
// child of that element's parent, in the default namespace (no prefix).

#include <QString>

#include <libxml/tree.h>

namespace platform::fiscalcom {

class Credential;

// Signs in place; raises ComponentError when the element or its Id is missing
// or the signature fails.
void signElement(xmlDoc *doc, const QString &tag, const Credential &credential);

} // namespace platform::fiscalcom
