/*
 * Maps connection character-set names to Charset values, Firebird ids and per-character widths,
 * and converts QString text to and from bytes. Encoding for Latin1 or Octets turns each UTF-16
 * unit into one byte and throws DbError at the first unit above 0xFF. Utf8 is encoded without a
 * check. Decoding reads the bytes as UTF-8 for Utf8 and as Latin-1 for the other two sets.
 */
#include "platform/db/Charset.h"

#include "platform/db/DbError.h"

namespace platform::db {

Charset charsetFromName(const QString &name)
{
    // The name is trimmed and upper-cased, so " utf8 " matches. Any name not listed below,
    // including an empty one or NONE, falls through to Latin1.
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("UTF8") || upper == QLatin1String("UNICODE_FSS"))
        return Charset::Utf8;
    if (upper == QLatin1String("OCTETS") || upper == QLatin1String("BINARY"))
        return Charset::Octets;
    return Charset::Latin1;
}

unsigned charsetId(Charset charset)
{
    switch (charset) {
    case Charset::Latin1:
        return 21;
    case Charset::Utf8:
        return 4;
    case Charset::Octets:
        return 1;
    }
    // Reached only for a value outside the enumerators; it gets the Latin1 id.
    return 21;
}

int bytesPerChar(Charset charset)
{
    return charset == Charset::Utf8 ? 4 : 1;
}

QByteArray encodeText(const QString &text, Charset charset, const QString &fieldName)
{
    switch (charset) {
    case Charset::Utf8:
        return text.toUtf8();
    case Charset::Latin1:
    case Charset::Octets:
        break;
    }
    QByteArray bytes;
    // Each UTF-16 unit becomes one byte, so the result is exactly text.size() bytes long.
    bytes.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0xFF) {
            // Report the whole code point, not half of a surrogate pair.
            char32_t code = c;
            QString shown(text.at(i));
            // Only a high surrogate followed by a low one is joined into one code point. A lone
            // surrogate is reported as its own unit, at least four hex digits, upper-cased.
            if (text.at(i).isHighSurrogate() && i + 1 < text.size()
                && text.at(i + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                shown = text.mid(i, 2);
            }
            throw DbError(DbError::Category::CharacterSet,
                          QStringLiteral("O campo \"%1\" contém o caractere \"%2\" (U+%3), que não "
                                         "pode ser gravado no banco de dados (ISO-8859-1).")
                              .arg(fieldName,
                                   shown,
                                   QStringLiteral("%1")
                                       .arg(static_cast<uint>(code), 4, 16, QLatin1Char('0'))
                                       .toUpper()));
        }
        // Units up to 0xFF become the byte of the same value; Octets text is treated the same way.
        bytes[i] = static_cast<char>(c);
    }
    return bytes;
}

QString decodeText(const QByteArray &bytes, Charset charset)
{
    return charset == Charset::Utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

} // namespace platform::db
