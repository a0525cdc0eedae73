#include "platform/db/DataPacket.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Decimal.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace platform::db {

namespace {

constexpr quint32 packetMagic = 0x4D445350; // "MDSP"
constexpr quint16 packetVersion = 1;

[[noreturn]] void invalidPacket()
{
    throw DataSetError(QStringLiteral("Invalid data packet"));
}

// The bytes of the file still to read.
qint64 remaining(const QDataStream &in)
{
    return in.device() ? in.device()->bytesAvailable() : 0;
}

// A count of items of at least `minimumSize` bytes each that the rest of the
// data cannot hold is damage, found before anything is allocated for it.
void checkCount(const QDataStream &in, quint64 count, qint64 minimumSize)
{
    if (in.status() != QDataStream::Ok
        || (!in.device()->isSequential() && count * quint64(minimumSize) > quint64(remaining(in))))
        invalidPacket();
}

// Sizes a field of the type can have. An exact decimal keeps its digits in
// 64 bits, so at most 18 of them, and text comes from database columns of
// at most 32,765 characters; anything beyond is damage, which would
// otherwise overflow the field's conversions and the widths shown.
bool sizeFits(FieldType type, qint32 size, qint32 precision)
{
    constexpr qint32 maxDecimalDigits = 18;
    constexpr qint32 maxTextLength = 32767;
    if (size < 0 || precision < 0)
        return false;
    switch (type) {
    case FieldType::BCD:
        return size <= maxDecimalDigits && precision <= maxDecimalDigits;
    case FieldType::String:
        return size <= maxTextLength;
    default:
        return true;
    }
}

void writeDefs(QDataStream &out, const FieldDefs &defs)
{
    out << quint32(defs.size());
    for (const FieldDef &d : defs) {
        out << d.name << qint32(d.type) << qint32(d.size) << qint32(d.precision) << d.required
            << d.readOnly << d.visible << quint32(d.providerFlags) << d.displayLabel << d.editMask
            << d.displayFormat << d.editFormat << d.origin;
        writeDefs(out, d.children);
    }
}

FieldDefs readDefs(QDataStream &in, int depth)
{
    if (depth > 32)
        throw DataSetError(QStringLiteral("Invalid data packet"));
    quint32 count = 0;
    in >> count;
    if (count > 100000)
        invalidPacket();
    // A definition takes at least its five strings' lengths and its numbers.
    checkCount(in, count, 40);
    FieldDefs defs;
    defs.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        FieldDef d;
        qint32 type = 0, size = 0, precision = 0;
        quint32 flags = 0;
        in >> d.name >> type >> size >> precision >> d.required >> d.readOnly >> d.visible >> flags
            >> d.displayLabel >> d.editMask >> d.displayFormat >> d.editFormat >> d.origin;
        if (type < int(FieldType::Unknown) || type > int(FieldType::DataSet))
            throw DataSetError(QStringLiteral("Invalid data packet"));
        if (!sizeFits(FieldType(type), size, precision))
            invalidPacket();
        d.type = FieldType(type);
        d.size = size;
        d.precision = precision;
        d.providerFlags = flags;
        d.children = readDefs(in, depth + 1);
        defs.push_back(std::move(d));
    }
    return defs;
}

void writeValues(QDataStream &out, const QVector<QVariant> &values)
{
    out << quint32(values.size());
    for (const QVariant &v : values) {
        // Decimals travel as their text so the stream needs no custom type.
        if (v.metaType() == QMetaType::fromType<Decimal>())
            out << QVariant(v.value<Decimal>().toString());
        else
            out << v;
    }
}

// The value types a field of a data set holds (Decimal travels as its text);
// anything else in a file (fonts, images, containers, types of other
// libraries) is damage, never decoded.
bool packetValueType(quint32 typeId)
{
    switch (typeId) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// One value as QDataStream writes a QVariant (type id, null flag, payload),
// read only for the types above and with its length checked first.
QVariant readValue(QDataStream &in)
{
    quint32 typeId = 0;
    qint8 isNull = 0;
    in >> typeId >> isNull;
    if (in.status() != QDataStream::Ok || !packetValueType(typeId))
        invalidPacket();
    if (typeId == QMetaType::UnknownType)
        return {};
    if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
        // The 32-bit length ahead: 0xFFFFFFFF is a null one; a longer form
        // (0xFFFFFFFE) or a length beyond the file is damage.
        const QByteArray head = in.device()->peek(4);
        if (head.size() != 4)
            invalidPacket();
        const quint32 length = qFromBigEndian<quint32>(head.constData());
        if (length == 0xFFFFFFFEu
            || (length != 0xFFFFFFFFu && !in.device()->isSequential()
                && qint64(length) > remaining(in) - 4))
            invalidPacket();
    }
    const QMetaType type{int(typeId)};
    QVariant value(type);
    if (!type.load(in, value.data()) || in.status() != QDataStream::Ok)
        invalidPacket();
    return isNull ? QVariant(type) : value;
}

QVector<QVariant> readValues(QDataStream &in)
{
    quint32 count = 0;
    in >> count;
    if (count > 100000)
        invalidPacket();
    // A value takes at least its type id and null flag.
    checkCount(in, count, 5);
    QVector<QVariant> values;
    values.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        values.append(readValue(in));
    return values;
}

void writeRows(QDataStream &out, const RowSet &set)
{
    out << quint32(set.rows.size());
    for (const auto &row : set.rows) {
        out << qint32(row->status);
        writeValues(out, row->values);
        writeValues(out, row->original);
        out << quint32(row->nested.size());
        for (const auto &nested : row->nested)
            writeRows(out, nested ? *nested : RowSet());
    }
}

std::shared_ptr<RowSet> readRows(QDataStream &in, int depth)
{
    if (depth > 32)
        throw DataSetError(QStringLiteral("Invalid data packet"));
    quint32 count = 0;
    in >> count;
    // A row takes at least its status, two value counts and a detail count.
    checkCount(in, count, 16);
    auto set = std::make_shared<RowSet>();
    for (quint32 i = 0; i < count; ++i) {
        auto row = std::make_shared<Row>();
        row->id = Row::nextId();
        qint32 status = 0;
        in >> status;
        if (status < 0 || status > int(UpdateStatus::Deleted))
            throw DataSetError(QStringLiteral("Invalid data packet"));
        row->status = UpdateStatus(status);
        row->values = readValues(in);
        row->original = readValues(in);
        quint32 nested = 0;
        in >> nested;
        if (nested > 1000)
            invalidPacket();
        checkCount(in, nested, 4);
        for (quint32 k = 0; k < nested; ++k)
            row->nested.push_back(readRows(in, depth + 1));
        set->rows.push_back(std::move(row));
    }
    return set;
}

} // namespace

void DataPacket::write(QIODevice &device) const
{
    QDataStream out(&device);
    out.setVersion(QDataStream::Qt_6_0);
    out << packetMagic << packetVersion;
    writeDefs(out, defs);
    writeRows(out, rows ? *rows : RowSet());
    if (out.status() != QDataStream::Ok)
        throw DataSetError(QStringLiteral("Error writing the data packet"));
}

DataPacket DataPacket::read(QIODevice &device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != packetMagic || version != packetVersion)
        throw DataSetError(QStringLiteral("Invalid data packet"));
    DataPacket packet;
    packet.defs = readDefs(in, 0);
    packet.rows = readRows(in, 0);
    if (in.status() != QDataStream::Ok)
        throw DataSetError(QStringLiteral("Invalid data packet"));
    return packet;
}

QByteArray DataPacket::toBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

DataPacket DataPacket::fromBytes(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer);
}

} // namespace platform::db
