// ctest-labels: gui
// The data packet's binary form against damaged and hostile files: only the
// value types a data set holds are read back, and no count or length is
// trusted beyond the bytes that are there. (A GUI application is running so
// that font and image types could be decoded, as in the program.)

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/db/DataSetError.h"

#include <QBuffer>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// One text field and one row holding `value`, as the writer writes it.
QByteArray packetHolding(const QVariant &value)
{
    DataPacket packet;
    packet.defs = {FieldDef::of(QStringLiteral("campo"), FieldType::String, 20)};
    auto row = std::make_shared<Row>();
    row->values = {value};
    packet.rows->rows.push_back(row);
    return packet.toBytes();
}

TEST(DataPacket, ValuesOfADataSetRoundTrip)
{
    const QList<QVariant> values{
        QVariant(),
        QVariant(QMetaType::fromType<QString>()),
        QVariant(QStringLiteral("Ávila & Filhos")),
        QVariant(42),
        QVariant(qlonglong(1) << 40),
        QVariant(true),
        QVariant(2.5),
        QVariant(QDate(2024, 3, 5)),
        QVariant(QTime(14, 7, 9)),
        QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
        QVariant(QByteArray("\x00\x01\xff", 3)),
    };
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.typeName() ? value.typeName() : "invalid");
        const DataPacket back = DataPacket::fromBytes(packetHolding(value));
        ASSERT_EQ(back.rows->rows.size(), 1u);
        const QVariant &read = back.rows->rows.front()->values.at(0);
        EXPECT_EQ(read.metaType(), value.metaType());
        EXPECT_EQ(read.isNull(), value.isNull());
        EXPECT_EQ(read, value);
    }
}

TEST(DataPacket, ValuesOfOtherTypesAreADamagedFile)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"font", QVariant(QFont(QStringLiteral("DejaVu Sans"), 12))},
        {"pixmap", QVariant(QPixmap::fromImage(image))},
        {"image", QVariant(image)},
        {"map", QVariant(QVariantMap{{QStringLiteral("a"), 1}})},
        {"list", QVariant(QVariantList{1, 2})},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = packetHolding(c.value);
        EXPECT_THROW(DataPacket::fromBytes(bytes), DataSetError);

        // Through the client data set's file reader, as a copy file would come.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ClientDataSet ds;
        EXPECT_THROW(ds.loadFromFile(path), DataSetError);
        EXPECT_FALSE(ds.active());
    }
}

TEST(DataPacket, CountsAndLengthsBeyondTheDataAreRefused)
{
    // A valid packet with one row holding the text "abc", then the same
    // bytes with one count or length patched to ask for far more than there is.
    const QByteArray good = packetHolding(QStringLiteral("abc"));
    ASSERT_NO_THROW(DataPacket::fromBytes(good));
    const QByteArray text = QByteArray::fromHex("00000006") + QByteArray("\0a\0b\0c", 6);
    const qsizetype textAt = good.lastIndexOf(text);
    ASSERT_GT(textAt, 0);
    // Row count, row status, value count, type id and null flag come first.
    const qsizetype rowsAt = textAt - 4 - 4 - 4 - 4 - 1;
    ASSERT_EQ(good.mid(rowsAt, 4), QByteArray::fromHex("00000001"));

    const struct
    {
        const char *name;
        qsizetype at;
        QByteArray bytes;
    } cases[] = {
        {"text of 4 GB", textAt, QByteArray::fromHex("fffffff0")},
        {"text of the 64-bit form", textAt, QByteArray::fromHex("fffffffe")},
        {"four billion rows", rowsAt, QByteArray::fromHex("fffffff0")},
        {"more values than bytes", rowsAt + 8, QByteArray::fromHex("000186a0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_THROW(DataPacket::fromBytes(bad), DataSetError);
    }
}

// Field sizes a type cannot have: an exact decimal of more than 18 digits
// overflowed its conversions (a scale of 64 divided by zero when the field
// was shown), a text field as long as the largest integer overflowed the
// width of its column.
TEST(DataPacket, FieldSizesTheTypeCannotHoldAreADamagedFile)
{
    const auto packetWith = [](FieldType type, int size, int precision) {
        DataPacket packet;
        FieldDef def = FieldDef::of(QStringLiteral("valor"), type, size);
        def.precision = precision;
        packet.defs = {def};
        auto row = std::make_shared<Row>();
        row->values = {type == FieldType::BCD ? QVariant(qlonglong(123456789))
                                              : QVariant(QStringLiteral("abc"))};
        packet.rows->rows.push_back(row);
        return packet.toBytes();
    };
    const struct
    {
        const char *name;
        FieldType type;
        int size;
        int precision;
    } damaged[] = {
        {"scale 19", FieldType::BCD, 19, 18},
        {"scale 64", FieldType::BCD, 64, 18},
        {"largest scale", FieldType::BCD, 2147483647, 18},
        {"negative scale", FieldType::BCD, -1, 18},
        {"precision 19", FieldType::BCD, 2, 19},
        {"negative precision", FieldType::BCD, 2, -5},
        {"text of the largest size", FieldType::String, 2147483647, 0},
        {"text of negative size", FieldType::String, -20, 0},
    };
    QTemporaryDir dir;
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = packetWith(c.type, c.size, c.precision);
        EXPECT_THROW(DataPacket::fromBytes(bytes), DataSetError);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ClientDataSet ds;
        EXPECT_THROW(ds.loadFromFile(path), DataSetError);
        EXPECT_FALSE(ds.active());
    }

    // The largest sizes the types hold load and show.
    const struct
    {
        const char *name;
        FieldType type;
        int size;
        int precision;
        QString shown;
    } sound[] = {
        {"scale 18", FieldType::BCD, 18, 18, QStringLiteral("0.000000000123456789")},
        {"scale 0", FieldType::BCD, 0, 18, QStringLiteral("12345.6789")}, // 0: the default, 4
        {"text of 32,767", FieldType::String, 32767, 0, QStringLiteral("abc")},
    };
    for (const auto &c : sound) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(packetWith(c.type, c.size, c.precision));
        file.close();
        ClientDataSet ds;
        ASSERT_NO_THROW(ds.loadFromFile(path));
        EXPECT_EQ(ds.fields().at(0)->asString(), c.shown);
        EXPECT_FALSE(ds.fields().at(0)->displayText().isEmpty());
    }
}

} // namespace
