#pragma once

// Compact binary form of a variant value, used by bundles (as base64 text) and
// by the query criteria. The layout is the type code of the value (2 bytes,
// little-endian) followed by its payload; arrays carry the element type with
// the flag 0x2000, a 32-bit count and either one block of elements (fixed-size
// element types) or each element as a complete value.
//
// Qt types and their codes:
//   qint16 2, int 3, float 4, double 5, Currency 6, QDateTime/QDate/QTime 7,
//   TVarError 10, bool 11, qint8 16, quint8 17, quint16 18, quint32 19,
//   qint64 20, QString 256 (UTF-8 bytes);
//   QByteArray is an array of quint8 (0x2011), QList<T> of the fixed-size
//   types above an array of T, QVariantList and QStringList arrays of
//   variants (0x200C).
// Texts are read back as QString, date-times as QDateTime, arrays of variants
// as QVariantList.
//
// Reading trusts no count or length: each is bounded by the bytes that
// remain (an element of a variant array takes at least its code, a text
// element at least one byte), so damaged data raises EReadError instead of
// asking for memory it cannot fill. Arrays of texts, which the format gives
// no bytes, are written by nothing in the system.

#include "lib/core/Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QMetaType>
#include <QVariant>

// An error code held by a variant (type code 10).
struct TVarError
{
    qint32 code = 0;
    friend bool operator==(TVarError a, TVarError b) { return a.code == b.code; }
};
Q_DECLARE_METATYPE(TVarError)

// Reading past the end of serialised data.
MDFE_DECLARE_EXCEPTION(EReadError, Exception);

class TVarSerialization
{
public:
    TVarSerialization() = delete;

    enum : quint16 {
        varSmallint = 2,
        varInteger = 3,
        varSingle = 4,
        varDouble = 5,
        varCurrency = 6,
        varDate = 7,
        varOleStr = 8,
        varError = 10,
        varBoolean = 11,
        varVariant = 12,
        varShortInt = 16,
        varByte = 17,
        varWord = 18,
        varLongWord = 19,
        varInt64 = 20,
        varString = 256,
        varTypeMask = 0x0FFF,
        varArray = 0x2000,
    };

    // The binary text of a value; a null value gives the empty text, an
    // unassigned (invalid) one raises "Variant não atribuída. Impossível serializar".
    static QByteArray Serialize(const QVariant &value);
    // The empty text gives an unassigned value.
    static void Deserialize(const QByteArray &text, QVariant &value);
    static QVariant Deserialize(const QByteArray &text);

    // Appends the value (nothing for a null or unassigned one).
    static void WriteVariant(QIODevice &stream, const QVariant &value);
    // Reads one value from the stream's position; EReadError past the end.
    static void ReadVariant(QIODevice &stream, QVariant &value);

    // The fifteen streamable type codes.
    static bool TipoValido(int typeCode);
    // Payload size of a fixed-size type; 0 for the two text types.
    static int TamanhoTipo(int typeCode);
    // Raises "Invalid streamed variant type" for a code that is not streamable.
    static void ChecarTipo(int typeCode);
};
