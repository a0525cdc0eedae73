/*
 * Tests for TVarSerialization, which turns a QVariant into a byte layout and back. Each value
 * starts with a two-byte little-endian type code; 0x2000 added to a code marks an array.
 * Fixed-size scalars follow as raw little-endian bytes. Text and arrays carry a 32-bit count
 * before their data. The tests pin the exact bytes, the round trips, how null and unassigned
 * values are handled, and the errors for damaged input. This holds both for whole byte arrays and
 * for values read in sequence from a QIODevice. A final test covers TJSONSerializable::Create
 * filling an object through its own FromJSON.
 */
#include "lib/core/uVarSerialization.h"

#include "lib/core/Formatting.h"
#include "lib/core/uJSONSerializable.h"

#include <QBuffer>
#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Lets the expected layouts be written as spaced hex; fromHex skips the spaces, so "0300 01000000"
// becomes six bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

struct ExactCase
{
    const char *name;
    QVariant value;
    QByteArray bytes;
};

class ExactBytes : public testing::TestWithParam<ExactCase>
{
};

// Both sides are compared as spaced hex so a mismatch prints readable bytes. The metaType check
// catches a round trip that keeps the number but changes the type, such as a qint16 coming back as
// int.
TEST_P(ExactBytes, SerialisesToTheDocumentedLayoutAndBack)
{
    const ExactCase &c = GetParam();
    const QByteArray bytes = TVarSerialization::Serialize(c.value);
    EXPECT_EQ(bytes.toHex(' '), c.bytes.toHex(' '));
    const QVariant back = TVarSerialization::Deserialize(bytes);
    EXPECT_EQ(back.metaType(), c.value.metaType());
    EXPECT_EQ(back, c.value);
}

// Example layout: "0001 03000000 616263" is code 0x0100 (text), a length of 3 and the UTF-8 bytes.
// The accented case gets length 2 because the count is in bytes, not characters. Currency 125000
// shows up as 48 e8 01 00 …, which is 0x01E848 stored little-endian.
INSTANTIATE_TEST_SUITE_P(
    Scalars,
    ExactBytes,
    testing::Values(
        ExactCase{"Integer", QVariant(1), hex("0300 01000000")},
        ExactCase{"Text", QVariant(QStringLiteral("abc")), hex("0001 03000000 616263")},
        ExactCase{"EmptyText", QVariant(QString("")), hex("0001 00000000")},
        ExactCase{"AccentedTextAsUtf8", QVariant(QStringLiteral("ç")), hex("0001 02000000 c3a7")},
        ExactCase{"Smallint", QVariant::fromValue<qint16>(-2), hex("0200 feff")},
        ExactCase{"Single", QVariant::fromValue<float>(1.5f), hex("0400 0000c03f")},
        ExactCase{"Double", QVariant(0.5), hex("0500 000000000000e03f")},
        ExactCase{"Currency",
                  QVariant::fromValue(Currency::fromScaled(125000)),
                  hex("0600 48e8010000000000")},
        ExactCase{"Error", QVariant::fromValue(TVarError{5}), hex("0a00 05000000")},
        ExactCase{"True", QVariant(true), hex("0b00 ff")},
        ExactCase{"False", QVariant(false), hex("0b00 00")},
        ExactCase{"ShortInt", QVariant::fromValue<qint8>(-1), hex("1000 ff")},
        ExactCase{"Byte", QVariant::fromValue<quint8>(200), hex("1100 c8")},
        ExactCase{"Word", QVariant::fromValue<quint16>(0xBEEF), hex("1200 efbe")},
        ExactCase{"LongWord", QVariant::fromValue<quint32>(0xDEADBEEF), hex("1300 efbeadde")},
        ExactCase{"Int64", QVariant::fromValue<qint64>(-2), hex("1400 feffffffffffffff")},
        ExactCase{"IntegerArrayIsOneBlock",
                  QVariant::fromValue(QList<int>{1, 2}),
                  hex("0320 02000000 01000000 02000000")},
        ExactCase{
            "BytesAreAByteArray", QVariant(QByteArray("\x01\x02", 2)), hex("1120 02000000 0102")},
        ExactCase{"EmptyIntegerArray", QVariant::fromValue(QList<int>{}), hex("0320 00000000")}),
    [](const testing::TestParamInfo<ExactCase> &info) { return std::string(info.param.name); });

// 2 code bytes plus an 8-byte double make 10 bytes. The 1900-01-01 date lies two whole days into
// the count, and noon adds 0.5, giving 2.5.
TEST(VarSerialization, DateTimeIsADayCountFrom1899)
{
    const QDateTime noon(QDate(1900, 1, 1), QTime(12, 0));
    const QByteArray bytes = TVarSerialization::Serialize(noon);
    ASSERT_EQ(bytes.size(), 10);
    EXPECT_EQ(bytes.left(2), hex("0700"));
    double days;
    // memcpy avoids an unaligned read of the double at offset 2.
    std::memcpy(&days, bytes.constData() + 2, 8);
    EXPECT_DOUBLE_EQ(days, 2.5);
    EXPECT_EQ(TVarSerialization::Deserialize(bytes).toDateTime(), noon);
}

// Unlike typed arrays, a variant array stores each element as a complete value with its own type
// code, so nested lists and mixed types survive.
TEST(VarSerialization, VariantArrayRoundTripsElementByElement)
{
    const QVariantList inner{QVariant(7), QVariant(QStringLiteral("in"))};
    const QVariantList outer{QVariant(1), QVariant(QStringLiteral("x")), QVariant(inner)};
    const QByteArray bytes = TVarSerialization::Serialize(QVariant(outer));
    // 0x200C, count 3, then complete values: 03 00 <int> ...
    EXPECT_TRUE(
        bytes.startsWith(hex("0c20 03000000 0300 01000000 0001 01000000 78 0c20 02000000")));
    const QVariant back = TVarSerialization::Deserialize(bytes);
    ASSERT_EQ(back.metaType().id(), QMetaType::QVariantList);
    const QVariantList list = back.toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], QVariant(1));
    EXPECT_EQ(list[1], QVariant(QStringLiteral("x")));
    EXPECT_EQ(list[2].toList(), inner);
}

// A null value and a typed null int both serialise to nothing, and empty input deserialises to an
// invalid QVariant. A QVariant with no type at all throws instead.
TEST(VarSerialization, NullAndUnassigned)
{
    EXPECT_TRUE(TVarSerialization::Serialize(QVariant::fromValue(nullptr)).isEmpty());
    EXPECT_TRUE(TVarSerialization::Serialize(QVariant(QMetaType::fromType<int>())).isEmpty());
    EXPECT_FALSE(TVarSerialization::Deserialize(QByteArray()).isValid());
    try {
        TVarSerialization::Serialize(QVariant());
        FAIL() << "an unassigned value was serialised";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Variant não atribuída. Impossível serializar"));
    }
}

// Null and unassigned elements must stay distinct inside an array and keep their positions, so the
// list comes back with four entries.
TEST(VarSerialization, NullElementsKeepTheirPlaceInAnArray)
{
    const QVariantList list{QVariant(1), QVariant::fromValue(nullptr), QVariant(), QVariant(2)};
    const QVariantList back
        = TVarSerialization::Deserialize(TVarSerialization::Serialize(list)).toList();
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[0], QVariant(1));
    EXPECT_TRUE(back[1].isValid() && back[1].isNull());
    EXPECT_FALSE(back[2].isValid());
    EXPECT_EQ(back[3], QVariant(2));
}

TEST(VarSerialization, TypedArraysComeBackTyped)
{
    const QList<double> doubles{0.25, -1e300};
    EXPECT_EQ(
        TVarSerialization::Deserialize(TVarSerialization::Serialize(QVariant::fromValue(doubles)))
            .value<QList<double>>(),
        doubles);
    const QList<bool> flags{true, false, true};
    // Booleans in an array take one byte each, ff for true and 00 for false, after the count.
    const QByteArray bytes = TVarSerialization::Serialize(QVariant::fromValue(flags));
    EXPECT_EQ(bytes.toHex(' '), hex("0b20 03000000 ff00ff").toHex(' '));
    EXPECT_EQ(TVarSerialization::Deserialize(bytes).value<QList<bool>>(), flags);
}

// Each damaged input must raise an Exception with the listed message. The cases with huge counts
// check that the reader compares the count with the data actually present before allocating.
TEST(VarSerialization, Failures)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"unknown code", hex("0900 00000000"), QStringLiteral("Invalid streamed variant type")},
        {"short payload", hex("0300 0100"), QStringLiteral("Stream read error")},
        {"text longer than data", hex("0001 05000000 6162"), QStringLiteral("Stream read error")},
        {"truncated code", hex("03"), QStringLiteral("Stream read error")},
        {"array block cut", hex("0320 02000000 01000000"), QStringLiteral("Stream read error")},
        // Damaged lengths and nesting must fail cleanly, not exhaust memory or stack.
        {"huge text length", hex("0001 ffffff7f 61"), QStringLiteral("Stream read error")},
        {"huge array count", hex("1420 ffffff7f 01"), QStringLiteral("Stream read error")},
        // Six bytes asking for 2^31 texts (48 GB of empty strings).
        {"huge text array", hex("0021 ffffff7f"), QStringLiteral("Stream read error")},
        {"huge wide-text array", hex("0820 ffffff7f"), QStringLiteral("Stream read error")},
        {"text array beyond the data",
         hex("0021 03000000 0000"),
         QStringLiteral("Stream read error")},
        {"huge variant array",
         hex("0c20 ffffff7f 0300 01000000"),
         QStringLiteral("Stream read error")},
        {"arrays nested too deep",
         hex("0c20 01000000").repeated(100) + hex("0300 01000000"),
         QStringLiteral("Stream read error")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TVarSerialization::Deserialize(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // qint64 can be serialised but quint64 cannot, so that value is rejected on the writing side.
    EXPECT_THROW(TVarSerialization::Serialize(QVariant::fromValue(quint64(1))), Exception);
}

// Three writes are followed by only two reads, and the buffer is then at its end. This shows the
// null value wrote no bytes at all.
TEST(VarSerialization, StreamFormAppendsAndReadsInSequence)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TVarSerialization::WriteVariant(buffer, QVariant(5));
    TVarSerialization::WriteVariant(buffer, QVariant::fromValue(nullptr));
    TVarSerialization::WriteVariant(buffer, QVariant(QStringLiteral("y")));
    buffer.seek(0);
    QVariant first, second;
    TVarSerialization::ReadVariant(buffer, first);
    TVarSerialization::ReadVariant(buffer, second);
    EXPECT_EQ(first, QVariant(5));
    EXPECT_EQ(second, QVariant(QStringLiteral("y")));
    EXPECT_TRUE(buffer.atEnd());
}

// A pipe-like device: sequential, it cannot say how much is still to come.
class SequentialBytes : public QIODevice
{
public:
    explicit SequentialBytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    // Being sequential means size() cannot be trusted, so the reader cannot check a declared
    // length against the total size up front.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Adds the bytes QIODevice has already buffered to those still left in m_bytes.
        return m_bytes.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Returns 0 once everything has been read, which a reader sees as end of data.
        const qint64 n = qMin(maxSize, qint64(m_bytes.size()) - m_pos);
        memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

// Each input declares a count near 2^31 over a stream that cannot report its size, and each must
// end in EReadError rather than a huge allocation. The well-formed text afterwards shows normal
// reads still work on such a stream.
TEST(VarSerialization, DamagedLengthsFailOnAStreamThatCannotTellItsSize)
{
    for (const QByteArray &bytes : {hex("0001 ffffff7f 6162"),
                                    hex("1420 ffffff7f 01"),
                                    hex("0021 ffffff7f"),
                                    hex("0c20 ffffff7f 0000")}) {
        SCOPED_TRACE(bytes.toHex().constData());
        SequentialBytes stream(bytes);
        QVariant value;
        EXPECT_THROW(TVarSerialization::ReadVariant(stream, value), EReadError);
    }
    SequentialBytes whole(hex("0001 03000000 616263"));
    QVariant value;
    TVarSerialization::ReadVariant(whole, value);
    EXPECT_EQ(value, QVariant(QStringLiteral("abc")));
}

TEST(VarSerialization, TypeTable)
{
    // The loop over codes 0 to 0xFFF counts exactly 15 valid codes, matching this list, so no
    // other code in that range is accepted. TamanhoTipo gives 0 for the variable-length text codes
    // 8 and 256, 1 for the boolean code 11 and 8 for the date code 7.
    const int streamable[] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 16, 17, 18, 19, 20, 256};
    int count = 0;
    for (int code = 0; code < 0x1000; ++code)
        count += TVarSerialization::TipoValido(code);
    EXPECT_EQ(count, 15);
    for (int code : streamable)
        EXPECT_TRUE(TVarSerialization::TipoValido(code)) << code;
    EXPECT_EQ(TVarSerialization::TamanhoTipo(8), 0);
    EXPECT_EQ(TVarSerialization::TamanhoTipo(256), 0);
    EXPECT_EQ(TVarSerialization::TamanhoTipo(11), 1);
    EXPECT_EQ(TVarSerialization::TamanhoTipo(7), 8);
}

// A minimal TJSONSerializable whose overrides read and write one field, so Create can be seen
// calling the derived FromJSON.
class Point : public TJSONSerializable
{
public:
    int x = 0;
    void ToJSON(QJsonObject &json) override { json[QStringLiteral("x")] = x; }
    void FromJSON(const QJsonObject &json) override { x = json[QStringLiteral("x")].toInt(); }
};

TEST(JSONSerializable, CreateFillsTheObjectThroughItsOverride)
{
    const auto point = TJSONSerializable::Create<Point>(QJsonObject{{QStringLiteral("x"), 4}});
    EXPECT_EQ(point->x, 4);
    QJsonObject out;
    std::shared_ptr<IJSONSerializable> asInterface = point;
    asInterface->ToJSON(out);
    EXPECT_EQ(out.value(QStringLiteral("x")).toInt(), 4);

    // The base class ToJSON adds nothing, so the object keeps its single key.
    TJSONSerializable base;
    QJsonObject untouched{{QStringLiteral("k"), 1}};
    base.ToJSON(untouched);
    EXPECT_EQ(untouched.size(), 1);
}

} // namespace
