#pragma once

// The enveloped signature made by xmlsec itself, with the same template and
// key the component uses: the yardstick the component's own signer must
// match byte for byte.

#include <QString>

#include <libxml/tree.h>

namespace platform::fiscalcom {
class Credential;
}

namespace authority {

// Signs the first element with that local name in place, appending the
// Signature to its parent (an earlier Signature there is replaced). Returns
// false with xmlsec's reason when it cannot sign.
bool xmlsecSignElement(xmlDoc *doc, const QString &tag,
                       const platform::fiscalcom::Credential &credential,
                       QString *reason = nullptr);

} // namespace authority
