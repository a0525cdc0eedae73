/*
 * Serialises QVariant values to a little-endian binary form and reads them back. Each value is a
 * 16-bit type code followed by its payload. The varArray flag in a code marks an array, whose
 * 32-bit element count precedes the elements. Writing goes through writeValue: it tries the array
 * shapes first (variant lists, byte arrays, typed lists), then the scalar code from scalarCode.
 * Reading starts at ReadVariant, which strips the flag with varTypeMask and calls readArray or
 * readValue. Texts are UTF-8 with a 32-bit byte length. Every read passes through readBytes, which
 * checks declared sizes before allocating, and nesting is capped, so damaged input raises instead
 * of exhausting memory or stack.
 */
#include "lib/core/uVarSerialization.h"

#include "lib/core/Formatting.h"

#include <QBuffer>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace {

// Only inside arrays of variants: an element that is unassigned or null has
// no streamable type, and writing nothing for it would shift every later
// element. These two codes carry no payload.
constexpr quint16 kElementEmpty = 0;
constexpr quint16 kElementNull = 1;

const QString kNotAssigned = QStringLiteral("Variant não atribuída. Impossível serializar");
const QString kInvalidType = QStringLiteral("Invalid streamed variant type");

[[noreturn]] void invalidType()
{
    throw Exception(kInvalidType);
}

void writeBytes(QIODevice &stream, const void *data, qint64 size)
{
    // A zero size writes nothing. A short write raises rather than leaving a silently truncated
    // stream.
    if (size > 0 && stream.write(static_cast<const char *>(data), size) != size)
        throw Exception(QStringLiteral("Stream write error"));
}

template<typename T>
void writeLE(QIODevice &stream, T value)
{
    // Fixes the byte order whatever the host: a qint32 1 is written as 01 00 00 00.
    const T le = qToLittleEndian(value);
    writeBytes(stream, &le, sizeof(T));
}

void writeDouble(QIODevice &stream, double value)
{
    quint64 bits;
    // Copying the bits keeps doubles exact across the stream, NaN payloads included.
    std::memcpy(&bits, &value, sizeof bits);
    writeLE(stream, bits);
}

void writeFloat(QIODevice &stream, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLE(stream, bits);
}

[[noreturn]] void readError()
{
    throw EReadError(QStringLiteral("Stream read error"));
}

// The bytes still to come: all of them for a file or buffer, what has
// arrived for a pipe or socket.
qint64 remaining(QIODevice &stream)
{
    return stream.bytesAvailable();
}

QByteArray readBytes(QIODevice &stream, qint64 size)
{
    // A damaged length must not make us reserve memory the data cannot fill.
    if (size < 0 || (!stream.isSequential() && size > remaining(stream)))
        readError();
    // A random-access device was bounds-checked just above, so one read is enough; a short result
    // still raises.
    if (!stream.isSequential()) {
        QByteArray data = stream.read(size);
        if (data.size() != size)
            readError();
        return data;
    }
    // A stream that cannot say how much is to come is read a piece at a
    // time, so memory only grows with what really arrives.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray data;
    while (data.size() < size) {
        const qint64 wanted = qMin(kPiece, size - data.size());
        // Waits up to 30 seconds when less than a piece is buffered. It raises only if nothing at
        // all is available, and otherwise reads what there is and loops.
        if (stream.bytesAvailable() < wanted && !stream.waitForReadyRead(30000)
            && stream.bytesAvailable() == 0)
            readError();
        const QByteArray piece = stream.read(wanted);
        // An empty read means the device has no more data. Without this check the loop would never
        // end.
        if (piece.isEmpty())
            readError();
        data += piece;
    }
    return data;
}

template<typename T>
T fromLE(const char *data)
{
    T value;
    // memcpy allows reading from any offset inside a block, aligned or not.
    std::memcpy(&value, data, sizeof(T));
    return qFromLittleEndian(value);
}

template<typename T>
T readLE(QIODevice &stream)
{
    const QByteArray data = readBytes(stream, sizeof(T));
    return fromLE<T>(data.constData());
}

double doubleFrom(const char *data)
{
    const quint64 bits = fromLE<quint64>(data);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float floatFrom(const char *data)
{
    const quint32 bits = fromLE<quint32>(data);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QDateTime toDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // Date, time and date-time share one code, so the original Qt type is not kept in the
        // stream. A bare time is paired with the fixed date 1899-12-30.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        return value.toDateTime();
    }
}

// The type code of a scalar Qt value; 0 when it has none.
quint16 scalarCode(const QVariant &value)
{
    const QMetaType type = value.metaType();
    switch (type.id()) {
    case QMetaType::Short:
        return TVarSerialization::varSmallint;
    case QMetaType::Int:
        return TVarSerialization::varInteger;
    case QMetaType::Float:
        return TVarSerialization::varSingle;
    case QMetaType::Double:
        return TVarSerialization::varDouble;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TVarSerialization::varDate;
    case QMetaType::Bool:
        return TVarSerialization::varBoolean;
    case QMetaType::SChar:
    case QMetaType::Char:
        return TVarSerialization::varShortInt;
    case QMetaType::UChar:
        return TVarSerialization::varByte;
    case QMetaType::UShort:
        return TVarSerialization::varWord;
    case QMetaType::UInt:
        return TVarSerialization::varLongWord;
    case QMetaType::LongLong:
        return TVarSerialization::varInt64;
    case QMetaType::Long:
        // The width of long depends on the platform, so the code follows sizeof(long) to match the
        // bytes writePayload will produce.
        return sizeof(long) == 8 ? TVarSerialization::varInt64 : TVarSerialization::varInteger;
    case QMetaType::QString:
    case QMetaType::QChar:
        // A single QChar is written as a one-character text and reads back as a QString.
        return TVarSerialization::varString;
    default:
        break;
    }
    // Custom types have no built-in id, so they are compared by QMetaType after the switch.
    if (type == QMetaType::fromType<Currency>())
        return TVarSerialization::varCurrency;
    if (type == QMetaType::fromType<TVarError>())
        return TVarSerialization::varError;
    return 0;
}

void writePayload(QIODevice &stream, quint16 code, const QVariant &value)
{
    switch (code) {
    case TVarSerialization::varSmallint:
        writeLE<qint16>(stream, value.value<qint16>());
        break;
    case TVarSerialization::varInteger:
        writeLE<qint32>(stream, value.value<qint32>());
        break;
    case TVarSerialization::varSingle:
        writeFloat(stream, value.value<float>());
        break;
    case TVarSerialization::varDouble:
        writeDouble(stream, value.value<double>());
        break;
    case TVarSerialization::varCurrency:
        writeLE<qint64>(stream, value.value<Currency>().scaled);
        break;
    case TVarSerialization::varDate:
        writeDouble(stream, DateTimeToTDateTime(toDateTime(value)));
        break;
    case TVarSerialization::varError:
        writeLE<qint32>(stream, value.value<TVarError>().code);
        break;
    case TVarSerialization::varBoolean:
        // True is stored as 0xFF. Reading treats any non-zero byte as true.
        writeLE<quint8>(stream, value.toBool() ? 0xFF : 0x00);
        break;
    case TVarSerialization::varShortInt:
        // Keeps only the low 8 bits: 200 is written as byte C8 and reads back as -56.
        writeLE<qint8>(stream, static_cast<qint8>(value.toInt()));
        break;
    case TVarSerialization::varByte:
        writeLE<quint8>(stream, static_cast<quint8>(value.toUInt()));
        break;
    case TVarSerialization::varWord:
        writeLE<quint16>(stream, static_cast<quint16>(value.toUInt()));
        break;
    case TVarSerialization::varLongWord:
        writeLE<quint32>(stream, value.toUInt());
        break;
    case TVarSerialization::varInt64:
        writeLE<qint64>(stream, value.toLongLong());
        break;
    case TVarSerialization::varOleStr:
    case TVarSerialization::varString: {
        // The length counts UTF-8 bytes, not characters: "ação" has 4 characters but 6 bytes.
        const QByteArray bytes = value.toString().toUtf8();
        writeLE<qint32>(stream, static_cast<qint32>(bytes.size()));
        writeBytes(stream, bytes.constData(), bytes.size());
        break;
    }
    default:
        invalidType();
    }
}

bool isNullValue(const QVariant &value)
{
    // A Nullptr-typed variant, which readArray produces for kElementNull, also counts as null, so
    // nulls round-trip.
    return value.metaType().id() == QMetaType::Nullptr || value.isNull();
}

// Writes a typed list as one block of elements.
template<typename T, typename Writer>
bool writeTypedArray(QIODevice &stream, const QVariant &value, quint16 elementCode, Writer write)
{
    // On a type mismatch nothing is written and false is returned, so the caller can try the next
    // element type.
    if (value.metaType() != QMetaType::fromType<QList<T>>())
        return false;
    const QList<T> list = value.value<QList<T>>();
    writeLE<quint16>(stream, TVarSerialization::varArray | elementCode);
    writeLE<qint32>(stream, static_cast<qint32>(list.size()));
    for (const T &element : list)
        write(stream, element);
    return true;
}

void writeValue(QIODevice &stream, const QVariant &value);

bool writeArray(QIODevice &stream, const QVariant &value)
{
    const int id = value.metaType().id();
    // A QStringList takes the variant route. Each text carries its own code and bytes, whereas a
    // typed text array would carry no text at all.
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        writeLE<quint16>(stream, TVarSerialization::varArray | TVarSerialization::varVariant);
        writeLE<qint32>(stream, static_cast<qint32>(list.size()));
        for (const QVariant &element : list) {
            // Each element keeps its own code, so mixed types survive. A nested list recurses
            // through writeValue back into writeArray.
            if (!element.isValid())
                writeLE<quint16>(stream, kElementEmpty);
            else if (isNullValue(element))
                writeLE<quint16>(stream, kElementNull);
            else
                writeValue(stream, element);
        }
        return true;
    }
    if (id == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        // Raw bytes go out as one block, and readArray returns them as a QByteArray.
        writeLE<quint16>(stream, TVarSerialization::varArray | TVarSerialization::varByte);
        writeLE<qint32>(stream, static_cast<qint32>(bytes.size()));
        writeBytes(stream, bytes.constData(), bytes.size());
        return true;
    }
    using S = TVarSerialization;
    // The element types are tried in this order until one matches. Anything unmatched falls
    // through to the scalar path in writeValue.
    return writeTypedArray<qint16>(stream, value, S::varSmallint, writeLE<qint16>)
           || writeTypedArray<qint32>(stream, value, S::varInteger, writeLE<qint32>)
           || writeTypedArray<float>(stream, value, S::varSingle, writeFloat)
           || writeTypedArray<double>(stream, value, S::varDouble, writeDouble)
           || writeTypedArray<Currency>(stream,
                                        value,
                                        S::varCurrency,
                                        [](QIODevice &s, Currency c) { writeLE(s, c.scaled); })
           || writeTypedArray<QDateTime>(
               stream,
               value,
               S::varDate,
               [](QIODevice &s, const QDateTime &d) { writeDouble(s, DateTimeToTDateTime(d)); })
           || writeTypedArray<TVarError>(
               stream, value, S::varError, [](QIODevice &s, TVarError e) { writeLE(s, e.code); })
           || writeTypedArray<bool>(
               stream,
               value,
               S::varBoolean,
               [](QIODevice &s, bool b) { writeLE<quint8>(s, b ? 0xFF : 0x00); })
           || writeTypedArray<qint8>(stream, value, S::varShortInt, writeLE<qint8>)
           || writeTypedArray<quint16>(stream, value, S::varWord, writeLE<quint16>)
           || writeTypedArray<quint32>(stream, value, S::varLongWord, writeLE<quint32>)
           || writeTypedArray<qint64>(stream, value, S::varInt64, writeLE<qint64>);
}

void writeValue(QIODevice &stream, const QVariant &value)
{
    // Arrays are tried first because a list has no scalar code.
    if (writeArray(stream, value))
        return;
    const quint16 code = scalarCode(value);
    // The check comes before the code is written, so an unsupported type writes no bytes of this
    // value.
    TVarSerialization::ChecarTipo(code);
    writeLE<quint16>(stream, code);
    writePayload(stream, code, value);
}

QVariant readValue(QIODevice &stream, int code)
{
    TVarSerialization::ChecarTipo(code);
    if (code == TVarSerialization::varOleStr || code == TVarSerialization::varString) {
        // A negative or oversized length is rejected by readBytes before any allocation.
        const qint32 length = readLE<qint32>(stream);
        return QString::fromUtf8(readBytes(stream, length));
    }
    // Reads exactly the fixed size for the code, then decodes from that buffer.
    const QByteArray data = readBytes(stream, TVarSerialization::TamanhoTipo(code));
    const char *p = data.constData();
    switch (code) {
    case TVarSerialization::varSmallint:
        return QVariant::fromValue(fromLE<qint16>(p));
    case TVarSerialization::varInteger:
        return QVariant::fromValue(fromLE<qint32>(p));
    case TVarSerialization::varSingle:
        return QVariant::fromValue(floatFrom(p));
    case TVarSerialization::varDouble:
        return QVariant::fromValue(doubleFrom(p));
    case TVarSerialization::varCurrency:
        return QVariant::fromValue(Currency::fromScaled(fromLE<qint64>(p)));
    case TVarSerialization::varDate:
        return QVariant::fromValue(TDateTimeToDateTime(doubleFrom(p)));
    case TVarSerialization::varError:
        return QVariant::fromValue(TVarError{fromLE<qint32>(p)});
    case TVarSerialization::varBoolean:
        return QVariant::fromValue(fromLE<quint8>(p) != 0);
    case TVarSerialization::varShortInt:
        return QVariant::fromValue(fromLE<qint8>(p));
    case TVarSerialization::varByte:
        return QVariant::fromValue(fromLE<quint8>(p));
    case TVarSerialization::varWord:
        return QVariant::fromValue(fromLE<quint16>(p));
    case TVarSerialization::varLongWord:
        return QVariant::fromValue(fromLE<quint32>(p));
    case TVarSerialization::varInt64:
        return QVariant::fromValue(fromLE<qint64>(p));
    default:
        invalidType();
    }
}

template<typename T, typename Reader>
QVariant readBlock(const QByteArray &block, int count, int size, Reader read)
{
    QList<T> list;
    // The count is already backed by a block of count × size bytes, so the reservation cannot
    // outgrow the data.
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(read(block.constData() + qsizetype(i) * size));
    return QVariant::fromValue(list);
}

// Deeper nesting than any value the program writes: damaged data must not
// exhaust the stack.
constexpr int kMaxNesting = 64;

QVariant readArray(QIODevice &stream, int elementCode, int depth = 0)
{
    // The top-level array is depth 0, so 65 levels are accepted and a 66th raises.
    if (depth > kMaxNesting)
        readError();
    const qint32 count = readLE<qint32>(stream);
    if (count < 0)
        readError();
    // Every count is bounded by the bytes that remain: an element of a
    // variant array takes at least its 2-byte code, and a text element (which
    // the format gives no bytes) is allowed no more than one byte's worth, so
    // a damaged count fails here instead of asking for gigabytes.
    const int size = TVarSerialization::TamanhoTipo(elementCode);
    const qint64 minimo = !TVarSerialization::TipoValido(elementCode) ? 2 : qMax(size, 1);
    // For example, 1000 doubles require at least 8000 remaining bytes. On a pipe the count is
    // bounded instead as its bytes arrive.
    if (qint64(count) * minimo > remaining(stream) && !stream.isSequential())
        readError();
    // varVariant, the element code writeArray uses for variant lists, is not among TipoValido's
    // codes, so it selects the path of self-describing elements.
    if (!TVarSerialization::TipoValido(elementCode)) {
        QVariantList list;
        for (qint32 i = 0; i < count; ++i) {
            const quint16 code = readLE<quint16>(stream);
            if (code == kElementEmpty)
                list.append(QVariant());
            else if (code == kElementNull)
                list.append(QVariant::fromValue(nullptr));
            else if (code & TVarSerialization::varArray)
                list.append(readArray(stream, code & TVarSerialization::varTypeMask, depth + 1));
            else
                list.append(readValue(stream, code & TVarSerialization::varTypeMask));
        }
        return list;
    }

    // Size 0 means text elements. Their count must still fit in the remaining bytes, at one byte
    // each.
    if (size == 0 && count > remaining(stream))
        readError();
    // count × size in 64 bits cannot overflow, since size is at most 8.
    const QByteArray block = readBytes(stream, qint64(count) * size);
    using S = TVarSerialization;
    switch (elementCode) {
    case S::varSmallint:
        return readBlock<qint16>(block, count, size, fromLE<qint16>);
    case S::varInteger:
        return readBlock<qint32>(block, count, size, fromLE<qint32>);
    case S::varSingle:
        return readBlock<float>(block, count, size, floatFrom);
    case S::varDouble:
        return readBlock<double>(block, count, size, doubleFrom);
    case S::varCurrency:
        return readBlock<Currency>(block, count, size, [](const char *p) {
            return Currency::fromScaled(fromLE<qint64>(p));
        });
    case S::varDate:
        return readBlock<QDateTime>(
            block, count, size, [](const char *p) { return TDateTimeToDateTime(doubleFrom(p)); });
    case S::varError:
        return readBlock<TVarError>(
            block, count, size, [](const char *p) { return TVarError{fromLE<qint32>(p)}; });
    case S::varBoolean:
        // Any non-zero byte reads as true, matching the 0xFF written for true.
        return readBlock<bool>(block, count, size, [](const char *p) { return *p != 0; });
    case S::varShortInt:
        return readBlock<qint8>(block, count, size, fromLE<qint8>);
    case S::varByte:
        // Byte arrays come back as the QByteArray they were written from.
        return block;
    case S::varWord:
        return readBlock<quint16>(block, count, size, fromLE<quint16>);
    case S::varLongWord:
        return readBlock<quint32>(block, count, size, fromLE<quint32>);
    case S::varInt64:
        return readBlock<qint64>(block, count, size, fromLE<qint64>);
    default:
        // Text elements have no fixed size, so the block carries nothing of
        // them: they come back empty.
        return QVariant(QStringList(count, QString()));
    }
}

} // namespace

bool TVarSerialization::TipoValido(int typeCode)
{
    // These are the codes readValue and writePayload both handle. varOleStr is read and written as
    // UTF-8 text, the same as varString.
    switch (typeCode) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varError:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varString:
        return true;
    default:
        return false;
    }
}

int TVarSerialization::TamanhoTipo(int typeCode)
{
    // Returns 0 for text and for unknown codes. readArray relies on that 0 to recognise text
    // elements.
    switch (typeCode) {
    case varBoolean:
    case varShortInt:
    case varByte:
        return 1;
    case varSmallint:
    case varWord:
        return 2;
    case varInteger:
    case varSingle:
    case varError:
    case varLongWord:
        return 4;
    case varDouble:
    case varCurrency:
    case varDate:
    case varInt64:
        return 8;
    default:
        return 0;
    }
}

void TVarSerialization::ChecarTipo(int typeCode)
{
    if (!TipoValido(typeCode))
        invalidType();
}

QByteArray TVarSerialization::Serialize(const QVariant &value)
{
    // An unassigned variant raises. A null one gives an empty byte array, because WriteVariant
    // writes nothing for it.
    if (!value.isValid())
        throw Exception(kNotAssigned);
    QByteArray result;
    // QBuffer writes straight into result, which is complete once WriteVariant returns.
    QBuffer buffer(&result);
    buffer.open(QIODevice::WriteOnly);
    WriteVariant(buffer, value);
    return result;
}

void TVarSerialization::Deserialize(const QByteArray &text, QVariant &value)
{
    value = Deserialize(text);
}

QVariant TVarSerialization::Deserialize(const QByteArray &text)
{
    // An empty input is what a null value serialises to, so it reads back as an invalid QVariant
    // instead of failing for lack of a code.
    if (text.isEmpty())
        return QVariant();
    // QBuffer needs a non-const QByteArray, and the copy leaves the caller's bytes untouched.
    QByteArray copy = text;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QVariant value;
    // Reads one value only; any bytes after it are ignored.
    ReadVariant(buffer, value);
    return value;
}

void TVarSerialization::WriteVariant(QIODevice &stream, const QVariant &value)
{
    // Writes not even a code for an invalid or null value. Inside arrays, writeArray writes
    // kElementEmpty or kElementNull instead.
    if (!value.isValid() || isNullValue(value))
        return;
    writeValue(stream, value);
}

void TVarSerialization::ReadVariant(QIODevice &stream, QVariant &value)
{
    // The varArray flag selects the array path, and varTypeMask leaves the element or scalar code.
    const quint16 code = readLE<quint16>(stream);
    if (code & varArray)
        value = readArray(stream, code & varTypeMask);
    else
        value = readValue(stream, code & varTypeMask);
}
