/*
 * Checks Decimal, a value held as an unscaled integer and a scale. The tests cover parsing
 * invariant text and printing it back, rescaling and converting doubles with half-away-from-zero
 * rounding, comparing values across scales, and converting a Decimal held in a QVariant.
 */
#include "platform/db/DbError.h"
#include "platform/db/Decimal.h"

#include <gtest/gtest.h>

#include <QVariant>

using platform::db::Decimal;

TEST(Decimal, ParsesAndPrintsInvariantText)
{
    // Each case gives a text, the unscaled value and scale it must parse to, and how it prints:
    // ".5" gives 5 at scale 1 and prints "0.5", and "+7." drops its sign and point.
    const struct
    {
        const char *text;
        qint64 unscaled;
        int scale;
        const char *printed;
    } cases[] = {
        {"0", 0, 0, "0"},
        {"12.50", 1250, 2, "12.50"},
        {"-0.05", -5, 2, "-0.05"},
        {"+7.", 7, 0, "7"},
        {".5", 5, 1, "0.5"},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), 0, "9223372036854775807"},
        {"-922337203685477.5808", std::numeric_limits<qint64>::min(), 4, "-922337203685477.5808"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = Decimal::fromString(QString::fromLatin1(c.text));
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->unscaled(), c.unscaled);
        EXPECT_EQ(d->scale(), c.scale);
        EXPECT_EQ(d->toString(), QString::fromLatin1(c.printed));
    }
    // A comma, an exponent and a value too large for qint64 must all be refused.
    for (const char *bad : {"", "-", "1,5", "1.2.3", "12a", "99999999999999999999", "1e5"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Decimal::fromString(QString::fromLatin1(bad)).has_value());
    }
}

TEST(Decimal, RoundsHalfAwayFromZero)
{
    // 12.345 to two places drops a 5, rounding away from zero to 12.35 for either sign.
    EXPECT_EQ(Decimal(12345, 3).rescaled(2), Decimal(1235, 2));
    EXPECT_EQ(Decimal(-12345, 3).rescaled(2), Decimal(-1235, 2));
    EXPECT_EQ(Decimal(12344, 3).rescaled(2).unscaled(), 1234);
    EXPECT_EQ(Decimal(5, 0).rescaled(3).unscaled(), 5000);
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2, 2), Decimal(30, 2));
    EXPECT_EQ(Decimal::fromDouble(2.5, 0).unscaled(), 3);
    EXPECT_EQ(Decimal::fromDouble(-2.5, 0).unscaled(), -3);
    // Scaling the qint64 maximum up two places would overflow, so a DbError is thrown.
    EXPECT_THROW(Decimal(std::numeric_limits<qint64>::max(), 0).rescaled(2), platform::db::DbError);
}

TEST(Decimal, ComparesByValueAcrossScales)
{
    EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
    EXPECT_LT(Decimal(-1, 0), Decimal(1, 4));
    EXPECT_GT(Decimal(100001, 5), Decimal(1, 0));
}

TEST(Decimal, ConvertsInsideQVariant)
{
    // The type is registered first so QVariant can convert it; -19.99 drops its fraction toward
    // zero as an integer.
    Decimal::registerMetaType();
    const QVariant v = QVariant::fromValue(Decimal(-1999, 2));
    EXPECT_EQ(v.toString(), QStringLiteral("-19.99"));
    EXPECT_DOUBLE_EQ(v.toDouble(), -19.99);
    EXPECT_EQ(v.toLongLong(), -19);
    EXPECT_EQ(v.toInt(), -19);
}
