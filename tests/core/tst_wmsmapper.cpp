/*
 * Tests the conversion between JSON payloads and the WMS records, plus the time-stamp helpers that
 * conversion relies on. Time stamps go through IsoToDateTime, which returns a UTC value with
 * milliseconds dropped or throws EConvertError. UtcToLocal then moves that value into a zone, and
 * the records keep that local form. Request objects are checked by rendering them as compact JSON.
 * Reply objects are built with Parse and fed to the TMapper functions that read records from JSON.
 */
#include "lib/core/uWmsMapper.h"

#include "lib/core/Exception.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A syntax error is recorded as a non-fatal failure that names the text. The function then still
// returns document.object(), which is an empty object for a failed parse, so the test keeps
// running.
QJsonObject Parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Builds a UTC value with zero milliseconds, the form IsoToDateTime is expected to return.
QDateTime Utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// Each text must give the same instant in UTC. For example, 14:05:09-03:00 becomes 17:05:09,
// 14:05:09+0130 becomes 12:35:09, and 23:30-03 on the last day of 2025 rolls over to 02:30 on the
// first day of 2026. A space separator and a lowercase z are accepted, and a text with no offset
// counts as UTC.
TEST(WmsMapper, IsoToDateTime)
{
    struct Case
    {
        const char *text;
        QDateTime utc;
    } cases[] = {
        {"2025-03-01T14:05:09.123Z", Utc(2025, 3, 1, 14, 5, 9)},
        {"2025-03-01 14:05:09", Utc(2025, 3, 1, 14, 5, 9)},
        {"2025-03-01T14:05:09", Utc(2025, 3, 1, 14, 5, 9)},
        {"2025-03-01T14:05:09-03:00", Utc(2025, 3, 1, 17, 5, 9)},
        {"2025-03-01T14:05:09.5+0130", Utc(2025, 3, 1, 12, 35, 9)},
        {"2025-12-31T23:30:00-03", Utc(2026, 1, 1, 2, 30, 0)},
        {"2024-02-29T00:00:00z", Utc(2024, 2, 29, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime value = IsoToDateTime(QString::fromUtf8(c.text));
        // QDateTime equality compares instants only, so the time spec and the dropped milliseconds
        // are checked separately below.
        EXPECT_EQ(value, c.utc);
        EXPECT_EQ(value.timeSpec(), Qt::UTC);
        EXPECT_EQ(value.time().msec(), 0);
    }
}

// Every entry must throw EConvertError. This covers impossible calendar days, hour 24, a one-digit
// offset and a trailing zone name.
TEST(WmsMapper, IsoToDateTimeRefusesWhatIsNoTimeStamp)
{
    const char *bad[] = {
        "",
        "2025-03-01",            // no time
        "2025-0x-01T14:05:09",   // a position without a number
        "2025-02-30T14:05:09",   // no such day
        "2025-03-01T24:05:09",   // no such hour
        "2025-03-01T14:05:09+3", // malformed offset
        "2025-03-01T14:05:09 UTC",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(IsoToDateTime(QString::fromUtf8(text)), EConvertError);
    }
}

TEST(WmsMapper, UtcToLocalUsesTheOffsetInForceAtTheInstant)
{
    // With an offset of -180 minutes, 12:00 UTC becomes 09:00 local.
    const QTimeZone fixed(-180 * 60); // a zone three hours behind UTC, no changes
    EXPECT_EQ(UtcToLocal(Utc(2025, 1, 10, 12, 0, 0), fixed).time(), QTime(9, 0));

    // A zone that observed daylight saving: summer and winter differ by an hour.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // Stops the test when the system has no data for this zone, instead of converting with an
    // invalid zone.
    ASSERT_TRUE(saoPaulo.isValid());
    // On these dates the zone was two hours behind UTC in December and three hours behind in June,
    // so 12:00 UTC gives 10:00 and 09:00.
    const QDateTime summer = UtcToLocal(Utc(2018, 12, 1, 12, 0, 0), saoPaulo);
    const QDateTime winter = UtcToLocal(Utc(2018, 6, 1, 12, 0, 0), saoPaulo);
    EXPECT_EQ(summer.time(), QTime(10, 0));
    EXPECT_EQ(winter.time(), QTime(9, 0));
    // The conversion keeps the instant and changes only the wall-clock reading.
    EXPECT_EQ(summer.toUTC(), Utc(2018, 12, 1, 12, 0, 0));

    // A value without a UTC spec is read as UTC wall-clock time.
    const QDateTime unspecified(QDate(2025, 1, 10), QTime(12, 0));
    // This value carries the local-time spec, yet it gives the same 09:00 as the UTC value above.
    EXPECT_EQ(UtcToLocal(unspecified, fixed).time(), QTime(9, 0));
}

// The output format is yyyy-MM-dd HH:mm:ss. The year is padded to four digits, so 987 becomes
// 0987. Milliseconds are cut off, not rounded, so 59.999 seconds stays 59.
TEST(WmsMapper, DateTimeToText)
{
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(2025, 1, 5), QTime(8, 3, 4))),
              QStringLiteral("2025-01-05 08:03:04"));
    EXPECT_EQ(DateTimeToText(QDateTime(QDate(987, 12, 31), QTime(23, 59, 59, 999))),
              QStringLiteral("0987-12-31 23:59:59"));
}

TEST(WmsMapper, RequestsToJson)
{
    // Compact JSON from a QJsonObject lists keys in sorted order, so each expected text is
    // alphabetical whatever order the mapper inserts them in. In the update cases, null QStrings
    // ({}) are left out entirely, while empty but non-null QString("") values are written as "".
    // In the order case, orderDate uses the DateTimeToText format, and quantity 1 is written as 1
    // while 2.5 stays 2.5.
    struct Case
    {
        const char *name;
        QJsonObject json;
        const char *expected;
    } cases[] = {
        {"login",
         TMapper::LoginRequestToJSON({QStringLiteral("ana"), QStringLiteral("s3nh@")}),
         R"({"login":"ana","password":"s3nh@"})"},
        {"create product",
         TMapper::CreateProductRequestToJSON({QStringLiteral("SKU1"),
                                              QStringLiteral("Café"),
                                              QStringLiteral("PN-1"),
                                              QStringLiteral("07891234567895")}),
         R"({"gtin14":"07891234567895","name":"Café","partNumber":"PN-1","sku":"SKU1"})"},
        {"update product, name only",
         TMapper::UpdateProductRequestToJSON({{}, QStringLiteral("Novo"), {}, {}}),
         R"({"name":"Novo"})"},
        {"update product, empty texts assigned",
         TMapper::UpdateProductRequestToJSON(
             {QString(""), QStringLiteral("N"), QString(""), QString("")}),
         R"({"gtin14":"","name":"N","partNumber":"","sku":""})"},
        {"create order",
         TMapper::CreateOrderRequestToJSON(
             {QStringLiteral("123"),
              QDateTime(QDate(2025, 1, 5), QTime(8, 3, 4)),
              QStringLiteral("C1"),
              QStringLiteral("Cliente"),
              QStringLiteral("Vendedor"),
              QStringLiteral("RETIRA"),
              {{1, QStringLiteral("SKU1"), 2.5, QStringLiteral("UN")},
               {2, QStringLiteral("SKU2"), 1, QStringLiteral("CX")}}}),
         R"({"customerExternalId":"C1","customerName":"Cliente","deliveryType":"RETIRA",)"
         R"("items":[{"itemNumber":1,"productSku":"SKU1","quantity":2.5,"stockUnit":"UN"},)"
         R"({"itemNumber":2,"productSku":"SKU2","quantity":1,"stockUnit":"CX"}],)"
         R"("orderDate":"2025-01-05 08:03:04","orderNumber":"123","sellerName":"Vendedor"})"},
        {"update order",
         TMapper::UpdateOrderRequestToJSON(
             {QStringLiteral("C1"),
              QStringLiteral("Cliente"),
              QStringLiteral("V"),
              QStringLiteral("ENTREGA"),
              {{QStringLiteral("remove"), 3, QStringLiteral("SKU3"), 0, QStringLiteral("UN")}}}),
         R"({"customerExternalId":"C1","customerName":"Cliente","deliveryType":"ENTREGA",)"
         R"("itemsChanges":[{"itemNumber":3,"operation":"remove","productSku":"SKU3",)"
         R"("quantity":0,"stockUnit":"UN"}],"sellerName":"V"})"},
        {"create order checking",
         TMapper::CreateOrderCheckingRequestToJSON(
             {QStringLiteral("123"),
              QStringLiteral("FULL"),
              {{1, QStringLiteral("SKU1"), 3, QStringLiteral("UN"), QStringLiteral("frágil")}}}),
         R"({"items":[{"notes":"frágil","orderItemNumber":1,"productSku":"SKU1","quantity":3,)"
         R"("stockUnit":"UN"}],"orderCheckingType":"FULL","orderNumber":"123"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as QString so that a failure prints readable text.
        EXPECT_EQ(QString::fromUtf8(QJsonDocument(c.json).toJson(QJsonDocument::Compact)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(WmsMapper, ProductAndOrderFromJson)
{
    // The unknown member "extra" is ignored, and the number 7 in partNumber is accepted as text.
    const TWmsProduct product = TMapper::ProductFromJSON(
        Parse(R"({"id":"p1","createdAt":"2025-03-01T14:05:09.123Z",)"
              R"("updatedAt":"2025-03-02T00:00:00-03:00","sku":"S","name":"Açúcar",)"
              R"("partNumber":7,"extra":true})"));
    EXPECT_EQ(product.id, QStringLiteral("p1"));
    // The .123 milliseconds are dropped. The stored value equals the one-argument UtcToLocal
    // applied to the truncated instant, so the mapper converts replies the same way.
    EXPECT_EQ(product.createdAt, UtcToLocal(Utc(2025, 3, 1, 14, 5, 9)));
    // Midnight at -03:00 is 03:00 UTC.
    EXPECT_EQ(product.updatedAt.toUTC(), Utc(2025, 3, 2, 3, 0, 0));
    EXPECT_EQ(product.name, QStringLiteral("Açúcar"));
    EXPECT_EQ(product.partNumber, QStringLiteral("7")); // texts are read as text
    EXPECT_EQ(product.gtin14, QString());               // missing member

    // A missing member, such as sellerName here, is not an error.
    const TWmsOrder order = TMapper::OrderFromJSON(
        Parse(R"({"id":"o1","orderNumber":"99","createdAt":"2025-01-01T00:00:00Z",)"
              R"("updatedAt":"2025-01-01T00:00:00Z","orderDate":"2025-01-01T10:00:00Z",)"
              R"("customerName":"Cli","deliveryType":"ENTREGA"})"));
    EXPECT_EQ(order.orderNumber, QStringLiteral("99"));
    EXPECT_EQ(order.orderDate.toUTC(), Utc(2025, 1, 1, 10, 0, 0));
    EXPECT_EQ(order.deliveryType, QStringLiteral("ENTREGA"));

    // A time stamp that is no time stamp fails the reply as a whole.
    EXPECT_THROW(TMapper::ProductFromJSON(Parse(R"({"id":"p1","createdAt":"ontem"})")),
                 EConvertError);
}

TEST(WmsMapper, OrderCheckingFromJson)
{
    // The %1 placeholder takes the JSON value of finishedAt, so one template serves both the open
    // and the finished checking. The items and order members nest a product and an order, and
    // those are read by their own mappings.
    const char *base
        = R"({"id":"c1","createdAt":"2025-01-01T00:00:00Z",)"
          R"("updatedAt":"2025-01-01T00:00:00Z","orderCheckingType":"FULL",)"
          R"("status":"STARTED","startedAt":"2025-01-02T03:04:05Z",)"
          R"("startedBy":"ana","canceledAt":null,"canceledBy":null,)"
          R"("finishedAt":%1,)"
          R"("items":[{"id":"i1","quantity":2,"stockUnit":"UN","checkedQuantity":1.5,)"
          R"("notes":"n","product":{"id":"p1","createdAt":"2025-01-01T00:00:00Z",)"
          R"("updatedAt":"2025-01-01T00:00:00Z","sku":"S1"}}],)"
          R"("order":{"id":"o1","orderNumber":"77","createdAt":"2025-01-01T00:00:00Z",)"
          R"("updatedAt":"2025-01-01T00:00:00Z","orderDate":"2025-01-01T00:00:00Z",)"
          R"("deliveryType":"ENTREGA"}})";

    const TWmsOrderChecking open = TMapper::OrderCheckingFromJSON(
        Parse(QString::fromUtf8(base).arg(QStringLiteral("null")).toUtf8().constData()));
    EXPECT_EQ(open.status, QStringLiteral("STARTED"));
    EXPECT_EQ(open.startedAt.toDateTime().toUTC(), Utc(2025, 1, 2, 3, 4, 5));
    // Optional members are held as QVariant. A JSON null and an absent member both give a null
    // QVariant, while a present value is kept in that QVariant.
    EXPECT_EQ(open.startedBy, QVariant(QStringLiteral("ana")));
    EXPECT_TRUE(open.canceledAt.isNull());
    EXPECT_TRUE(open.canceledBy.isNull());
    EXPECT_TRUE(open.cancelationReason.isNull()); // absent
    EXPECT_TRUE(open.finishedAt.isNull());
    ASSERT_EQ(open.items.size(), 1);
    // The whole number 2 in the JSON is read as the double 2.0.
    EXPECT_EQ(open.items[0].quantity, 2.0);
    EXPECT_EQ(open.items[0].checkedQuantity, 1.5);
    EXPECT_EQ(open.items[0].product.sku, QStringLiteral("S1"));
    EXPECT_EQ(open.order.orderNumber, QStringLiteral("77"));
    EXPECT_EQ(open.order.deliveryType, QString()); // not read for a checking

    const TWmsOrderChecking finished
        = TMapper::OrderCheckingFromJSON(Parse(QString::fromUtf8(base)
                                                   .arg(QStringLiteral("\"2025-01-03T10:00:00Z\""))
                                                   .toUtf8()
                                                   .constData()));
    // A present finishedAt is converted to local time like every other time stamp.
    EXPECT_EQ(finished.finishedAt.toDateTime(), UtcToLocal(Utc(2025, 1, 3, 10, 0, 0)));
}

// These replies carry only string members, and each is copied as it stands.
TEST(WmsMapper, SmallReplies)
{
    const TWmsLoginResponse login
        = TMapper::LoginResponseFromJSON(Parse(R"({"token":"t","refreshToken":"r"})"));
    EXPECT_EQ(login.token, QStringLiteral("t"));
    EXPECT_EQ(login.refreshToken, QStringLiteral("r"));
    EXPECT_EQ(TMapper::CreateOrderCheckingResponseFromJSON(Parse(R"({"id":"x9"})")).id,
              QStringLiteral("x9"));
}
