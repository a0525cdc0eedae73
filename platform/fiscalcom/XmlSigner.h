#pragma once

// Enveloped XML signature in the authority's profile: the element with the
// given tag is referenced by its Id ("#Id"), C14N 2001-03-15, RSA-SHA1, SHA-1
// digest, transforms enveloped-signature + C14N, the signer's certificate in
// KeyInfo/X509Data/X509Certificate, and the Signature appended as the last
// child of that element's parent, in the default namespace (no prefix).
// Canonicalisation is libxml2's, digest and RSA are OpenSSL's; the element
// written is, byte for byte, the one xmlsec writes for the same key and
// document, without xmlsec's per-signature set-up (key copies, transform
// chains, an XPath look-up of the Id).

#include <QString>

#include <libxml/tree.h>

namespace platform::fiscalcom {

class Credential;

// Signs in place; raises ComponentError when the element or its Id is missing
// or the signature fails.
void signElement(xmlDoc *doc, const QString &tag, const Credential &credential);

} // namespace platform::fiscalcom
