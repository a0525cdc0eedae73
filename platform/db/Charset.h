#pragma once

// Text conversion at the database boundary. The connection's character set
// is ISO-8859-1: every QString going to the database is encoded here, and a
// character the character set cannot hold is refused with an error naming
// the field instead of being replaced by a question mark.

#include <QByteArray>
#include <QString>

namespace platform::db {

enum class Charset {
    Latin1, // ISO8859_1, also used for NONE
    Utf8,
    Octets, // binary text: bytes as they are
};

// The character set named by a connection's lc_ctype (case-insensitive);
// an empty name or NONE reads as Latin1.
Charset charsetFromName(const QString &name);
// Firebird's numeric id of the character set.
unsigned charsetId(Charset charset);
// Bytes per character the engine reserves for a text column in that set.
int bytesPerChar(Charset charset);

// Encodes text for the database. Raises DbError (category CharacterSet)
// naming `fieldName` and the offending character when the text holds a
// character outside the set.
QByteArray encodeText(const QString &text, Charset charset, const QString &fieldName);
QString decodeText(const QByteArray &bytes, Charset charset);

} // namespace platform::db
