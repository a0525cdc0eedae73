/*
 * Turns the WMS records into request JSON and reply JSON back into records. Readers tolerate the
 * server's choice of JSON kind: Text renders numbers and booleans as text, and Number accepts
 * numeric strings. Time stamps are cut from fixed positions of ISO 8601 text, moved to UTC by any
 * zone suffix, then shown in the system's local zone. Outgoing dates are written as plain
 * wall-clock text with no zone. Orders and the order embedded in a checking share one field
 * reader, which differs only in whether the delivery type is read.
 */
#include "lib/core/uWmsMapper.h"

#include "lib/core/Formatting.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// A member read as text, whatever JSON kind the server used; missing or null
// gives the empty text.
QString Text(const QJsonObject &json, const QString &name)
{
    // A missing member comes back as an undefined value, which falls to the default case and
    // yields empty text.
    const QJsonValue value = json.value(name);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    // Whole numbers drop the fraction, so 42.0 gives "42". Others use up to 15 significant digits,
    // so 2.5 gives "2.5".
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // JSON null, a missing member, an array or an object all read as empty text.
    default:
        return QString();
    }
}

// Numeric strings are parsed, so "3.5" gives 3.5. A string that does not parse, a missing member,
// or null all give 0.
double Number(const QJsonObject &json, const QString &name)
{
    const QJsonValue value = json.value(name);
    if (value.isString())
        return value.toString().toDouble();
    return value.toDouble();
}

// A null or missing member reaches IsoToDateTime as empty text. Use NullableStamp for members the
// server may send as null.
QDateTime Stamp(const QJsonObject &json, const QString &name)
{
    return UtcToLocal(IsoToDateTime(Text(json, name)));
}

// Null for JSON null or a missing member, otherwise the local time stamp.
QVariant NullableStamp(const QJsonObject &json, const QString &name)
{
    const QJsonValue value = json.value(name);
    // Only null or missing gives a null QVariant. Any other value must still parse as a time
    // stamp, and the QVariant then holds a QDateTime.
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return Stamp(json, name);
}

QVariant NullableText(const QJsonObject &json, const QString &name)
{
    const QJsonValue value = json.value(name);
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return Text(json, name);
}

QJsonObject Nested(const QJsonObject &json, const QString &name)
{
    return json.value(name).toObject();
}

// Two characters starting at position. In "yyyy-mm-ddThh:nn:ss" the fields sit at 5, 8, 11, 14 and
// 17.
int TwoDigits(const QString &text, qsizetype position)
{
    return StrToInt(text.mid(position, 2));
}

// Seconds east of UTC of an ISO 8601 zone suffix ("Z", "+03:00", "-0300",
// "+03"); zero for no suffix.
int OffsetSeconds(const QString &text)
{
    // Position 19 is just past the two digits of the seconds. A fraction such as ".123" or ",5" is
    // skipped before the zone suffix is read.
    qsizetype position = 19;
    if (position < text.size() && (text.at(position) == u'.' || text.at(position) == u',')) {
        ++position;
        while (position < text.size() && text.at(position).isDigit())
            ++position;
    }
    // Trimmed, so trailing blanks count as no suffix. A lowercase "z" is accepted like "Z".
    const QString suffix = text.mid(position).trimmed();
    if (suffix.isEmpty() || suffix.compare(u"Z", Qt::CaseInsensitive) == 0)
        return 0;

    const QChar sign = suffix.at(0);
    if (sign != u'+' && sign != u'-')
        throw EConvertError(QStringLiteral("Data e hora inválidas: %1").arg(text));
    // Every colon is removed, so "+03:00" and "+0300" both become "0300", and "+03" becomes "03".
    // Any other digit count, such as "+3", is refused.
    QString digits = suffix.mid(1);
    digits.remove(u':');
    if ((digits.size() != 2 && digits.size() != 4)
        || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); }))
        throw EConvertError(QStringLiteral("Data e hora inválidas: %1").arg(text));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() == 4 ? digits.mid(2, 2).toInt() : 0;
    if (hours > 23 || minutes > 59)
        throw EConvertError(QStringLiteral("Data e hora inválidas: %1").arg(text));
    // For "-03:00": hours 3 and minutes 0 give 10800 seconds, returned as -10800.
    const int seconds = (hours * 60 + minutes) * 60;
    return sign == u'-' ? -seconds : seconds;
}

// Shared by OrderFromJSON and the order nested in a checking. createdAt, updatedAt and orderDate
// go through Stamp, so each must be a readable time stamp.
TWmsOrder OrderFields(const QJsonObject &json, bool withDeliveryType)
{
    TWmsOrder order;
    order.id = Text(json, QStringLiteral("id"));
    order.orderNumber = Text(json, QStringLiteral("orderNumber"));
    order.createdAt = Stamp(json, QStringLiteral("createdAt"));
    order.updatedAt = Stamp(json, QStringLiteral("updatedAt"));
    order.orderDate = Stamp(json, QStringLiteral("orderDate"));
    order.customerExternalId = Text(json, QStringLiteral("customerExternalId"));
    order.customerName = Text(json, QStringLiteral("customerName"));
    order.sellerName = Text(json, QStringLiteral("sellerName"));
    // When the flag is false, deliveryType keeps its empty default.
    if (withDeliveryType)
        order.deliveryType = Text(json, QStringLiteral("deliveryType"));
    return order;
}

} // namespace

QDateTime UtcToLocal(const QDateTime &dateTime)
{
    // The system zone is looked up at each call, so a change of the machine's zone takes effect on
    // the next conversion.
    return UtcToLocal(dateTime, QTimeZone::systemTimeZone());
}

QDateTime UtcToLocal(const QDateTime &dateTime, const QTimeZone &zone)
{
    // An invalid value passes through unchanged rather than being converted.
    if (!dateTime.isValid())
        return dateTime;
    const QDateTime utc = dateTime.timeSpec() == Qt::UTC
                              ? dateTime
                              : QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
    // For example, in a zone at -03:00, 15:00 UTC becomes 12:00 local. The offset used is the one
    // in force at that instant.
    return utc.toTimeZone(zone);
}

QDateTime IsoToDateTime(const QString &text)
{
    // Reads fixed positions only. Separators are not checked, so any character may stand where
    // "-", "T" or ":" are expected.
    const int year = StrToInt(text.mid(0, 4));
    const int month = TwoDigits(text, 5);
    const int day = TwoDigits(text, 8);
    const int hour = TwoDigits(text, 11);
    const int minute = TwoDigits(text, 14);
    const int second = TwoDigits(text, 17);

    // QDate and QTime reject impossible values such as month 13, day 31 of a 30-day month, or hour
    // 24. This is checked before the zone suffix is read.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));

    const int offset = OffsetSeconds(text);
    // Subtracting the offset gives UTC. "12:00:00+03:00" has an offset of 10800, so the result is
    // 09:00 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

QString DateTimeToText(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Uses the value's own date and time fields, so the caller's time spec decides which
    // wall-clock time is sent. A space separates date and time, and no offset is written.
    return Format(
        QStringLiteral("%.4d-%.2d-%.2d %.2d:%.2d:%.2d"),
        {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()});
}

QJsonObject TMapper::LoginRequestToJSON(const TWmsLoginRequest &request)
{
    QJsonObject json;
    json.insert(QStringLiteral("login"), request.login);
    json.insert(QStringLiteral("password"), request.password);
    return json;
}

TWmsLoginResponse TMapper::LoginResponseFromJSON(const QJsonObject &json)
{
    TWmsLoginResponse response;
    // A missing or null token gives empty text, not an error.
    response.token = Text(json, QStringLiteral("token"));
    response.refreshToken = Text(json, QStringLiteral("refreshToken"));
    return response;
}

QJsonObject TMapper::CreateProductRequestToJSON(const TWmsCreateProductRequest &request)
{
    QJsonObject json;
    json.insert(QStringLiteral("sku"), request.sku);
    json.insert(QStringLiteral("name"), request.name);
    json.insert(QStringLiteral("partNumber"), request.partNumber);
    json.insert(QStringLiteral("gtin14"), request.gtin14);
    return json;
}

QJsonObject TMapper::UpdateProductRequestToJSON(const TWmsUpdateProductRequest &request)
{
    QJsonObject json;
    // An invalid QVariant leaves the member out of the JSON. Any valid one is sent as text, even
    // if it holds a number. To send an empty value, assign an empty QString, which is a valid
    // variant.
    auto put = [&json](const QString &name, const QVariant &value) {
        if (value.isValid())
            json.insert(name, value.toString());
    };
    put(QStringLiteral("sku"), request.sku);
    put(QStringLiteral("name"), request.name);
    put(QStringLiteral("partNumber"), request.partNumber);
    put(QStringLiteral("gtin14"), request.gtin14);
    return json;
}

TWmsProduct TMapper::ProductFromJSON(const QJsonObject &json)
{
    TWmsProduct product;
    product.id = Text(json, QStringLiteral("id"));
    // Both stamps are read with Stamp, so a product reply without them goes through IsoToDateTime
    // with empty text.
    product.createdAt = Stamp(json, QStringLiteral("createdAt"));
    product.updatedAt = Stamp(json, QStringLiteral("updatedAt"));
    product.sku = Text(json, QStringLiteral("sku"));
    product.name = Text(json, QStringLiteral("name"));
    product.partNumber = Text(json, QStringLiteral("partNumber"));
    product.gtin14 = Text(json, QStringLiteral("gtin14"));
    return product;
}

TWmsCreateProductResponse TMapper::CreateProductResponseFromJSON(const QJsonObject &json)
{
    // A created product comes back in the same shape as any product, so the general reader is
    // reused.
    return ProductFromJSON(json);
}

QJsonObject TMapper::CreateOrderRequestToJSON(const TWmsCreateOrderRequest &request)
{
    QJsonObject json;
    json.insert(QStringLiteral("orderNumber"), request.orderNumber);
    // Sent as zone-less "yyyy-mm-dd hh:nn:ss" text of the value as it stands, not converted to
    // UTC.
    json.insert(QStringLiteral("orderDate"), DateTimeToText(request.orderDate));
    json.insert(QStringLiteral("customerExternalId"), request.customerExternalId);
    json.insert(QStringLiteral("customerName"), request.customerName);
    json.insert(QStringLiteral("sellerName"), request.sellerName);
    json.insert(QStringLiteral("deliveryType"), request.deliveryType);
    // The items array is always written, so an order with no items sends an empty array.
    QJsonArray items;
    for (const TWmsCreateOrderItem &item : request.items) {
        QJsonObject element;
        element.insert(QStringLiteral("itemNumber"), item.itemNumber);
        element.insert(QStringLiteral("productSku"), item.productSku);
        element.insert(QStringLiteral("quantity"), item.quantity);
        element.insert(QStringLiteral("stockUnit"), item.stockUnit);
        items.append(element);
    }
    json.insert(QStringLiteral("items"), items);
    return json;
}

QJsonObject TMapper::UpdateOrderRequestToJSON(const TWmsUpdateOrderRequest &request)
{
    QJsonObject json;
    json.insert(QStringLiteral("customerExternalId"), request.customerExternalId);
    json.insert(QStringLiteral("customerName"), request.customerName);
    json.insert(QStringLiteral("sellerName"), request.sellerName);
    json.insert(QStringLiteral("deliveryType"), request.deliveryType);
    QJsonArray items;
    for (const TWmsUpdateOrderItem &item : request.itemsChanges) {
        QJsonObject element;
        element.insert(QStringLiteral("operation"), item.operation);
        // QJsonValue holds numbers as double either way; the cast only makes the conversion from
        // qint32 explicit.
        element.insert(QStringLiteral("itemNumber"), static_cast<double>(item.itemNumber));
        element.insert(QStringLiteral("productSku"), item.productSku);
        element.insert(QStringLiteral("quantity"), item.quantity);
        element.insert(QStringLiteral("stockUnit"), item.stockUnit);
        items.append(element);
    }
    // Each element's operation text is passed through unchecked; its accepted values are whatever
    // the server takes.
    json.insert(QStringLiteral("itemsChanges"), items);
    return json;
}

TWmsOrder TMapper::OrderFromJSON(const QJsonObject &json)
{
    return OrderFields(json, true);
}

QJsonObject TMapper::CreateOrderCheckingRequestToJSON(const TWmsCreateOrderCheckingRequest &request)
{
    QJsonObject json;
    json.insert(QStringLiteral("orderNumber"), request.orderNumber);
    json.insert(QStringLiteral("orderCheckingType"), request.orderCheckingType);
    QJsonArray items;
    for (const TWmsOrderCheckingItem_ &item : request.items) {
        QJsonObject element;
        element.insert(QStringLiteral("orderItemNumber"), item.orderItemNumber);
        element.insert(QStringLiteral("productSku"), item.productSku);
        element.insert(QStringLiteral("quantity"), item.quantity);
        element.insert(QStringLiteral("stockUnit"), item.stockUnit);
        element.insert(QStringLiteral("notes"), item.notes);
        items.append(element);
    }
    json.insert(QStringLiteral("items"), items);
    return json;
}

TWmsCreateOrderCheckingResponse
TMapper::CreateOrderCheckingResponseFromJSON(const QJsonObject &json)
{
    // Only the new checking's id is read from the reply. Any other member is ignored.
    return TWmsCreateOrderCheckingResponse{Text(json, QStringLiteral("id"))};
}

TWmsOrderChecking TMapper::OrderCheckingFromJSON(const QJsonObject &json)
{
    TWmsOrderChecking checking;
    checking.id = Text(json, QStringLiteral("id"));
    checking.createdAt = Stamp(json, QStringLiteral("createdAt"));
    checking.updatedAt = Stamp(json, QStringLiteral("updatedAt"));
    checking.orderCheckingType = Text(json, QStringLiteral("orderCheckingType"));
    checking.status = Text(json, QStringLiteral("status"));

    // These may legitimately be null while a checking has not started, been canceled or finished,
    // so they use the Nullable readers instead of Stamp and Text.
    checking.startedAt = NullableStamp(json, QStringLiteral("startedAt"));
    checking.canceledAt = NullableStamp(json, QStringLiteral("canceledAt"));
    checking.finishedAt = NullableStamp(json, QStringLiteral("finishedAt"));
    checking.startedBy = NullableText(json, QStringLiteral("startedBy"));
    checking.canceledBy = NullableText(json, QStringLiteral("canceledBy"));
    checking.cancelationReason = NullableText(json, QStringLiteral("cancelationReason"));

    // A missing or non-array items member gives an empty array, so the checking has no items.
    // reserve only avoids regrowth during the loop.
    const QJsonArray items = json.value(QStringLiteral("items")).toArray();
    checking.items.reserve(items.size());
    for (const QJsonValue &value : items) {
        const QJsonObject element = value.toObject();
        TWmsOrderCheckingItem item;
        item.id = Text(element, QStringLiteral("id"));
        // Number lets quantities arrive as numbers or numeric strings alike.
        item.quantity = Number(element, QStringLiteral("quantity"));
        item.stockUnit = Text(element, QStringLiteral("stockUnit"));
        item.checkedQuantity = Number(element, QStringLiteral("checkedQuantity"));
        item.notes = Text(element, QStringLiteral("notes"));
        // Nested gives an empty object when product is missing or not an object, so the fields
        // read from it start out empty.
        item.product = ProductFromJSON(Nested(element, QStringLiteral("product")));
        checking.items.append(item);
    }

    // The order's delivery type is not part of a checking.
    checking.order = OrderFields(Nested(json, QStringLiteral("order")), false);
    return checking;
}
