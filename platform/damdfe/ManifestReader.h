#pragma once

// Reads the document to print: an mdfeProc (MDFe and its protMDFe) or, for
// a manifest issued in contingency, the MDFe alone or an mdfeProc without
// protocol.

#include "platform/damdfe/Manifest.h"

#include <QByteArray>
#include <QString>

namespace platform::damdfe {

// Raises DocumentError with a message for the user when the file is missing
// or unreadable, is not XML, is not an MDF-e, lacks a field the DAMDFE
// cannot do without, has a broken access key, or carries a protocol of
// another key or one that does not authorise use. A document without
// protocol is accepted only when issued in contingency.
Manifest readManifestFile(const QString &path);
Manifest readManifest(const QByteArray &xml);

// The access key problem, empty when the key is sound: 44 characters (the
// issuer's 12 base characters may be letters), model 58 and the modulo-11
// check digit over each character's code minus 48.
QString accessKeyProblem(const QString &key);

} // namespace platform::damdfe
