#include "platform/db/DataPacket.h"

#include "platform/db/DataSetError.h"
#include "platform/db/Decimal.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>

namespace platform::db {

namespace {

constexpr quint32 packetMagic = 0x4D445350; // "MDSP"
constexpr quint16 packetVersion = 1;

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
    if (in.status() != QDataStream::Ok || count > 100000)
        throw DataSetError(QStringLiteral("Invalid data packet"));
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

QVector<QVariant> readValues(QDataStream &in)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > 100000)
        throw DataSetError(QStringLiteral("Invalid data packet"));
    QVector<QVariant> values;
    values.resize(qsizetype(count));
    for (quint32 i = 0; i < count; ++i)
        in >> values[int(i)];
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
    if (in.status() != QDataStream::Ok)
        throw DataSetError(QStringLiteral("Invalid data packet"));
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
        if (in.status() != QDataStream::Ok || nested > 1000)
            throw DataSetError(QStringLiteral("Invalid data packet"));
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
