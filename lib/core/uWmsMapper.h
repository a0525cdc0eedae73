#pragma once

// Records exchanged with the warehouse (WMS) server, their JSON forms and the
// date-time conversions of the server's ISO time stamps.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QVariant>

struct TWmsLoginRequest
{
    QString login;
    QString password;
};

struct TWmsLoginResponse
{
    QString refreshToken;
    QString token;
};

struct TWmsProduct
{
    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};
using TWmsProducts = QList<TWmsProduct>;

struct TWmsCreateProductRequest
{
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

using TWmsCreateProductResponse = TWmsProduct;

// An invalid (unassigned) QVariant leaves that field of the product as it is.
struct TWmsUpdateProductRequest
{
    QVariant sku;
    QVariant name;
    QVariant partNumber;
    QVariant gtin14;
};

struct TWmsOrder
{
    QString id;
    QString orderNumber;
    QDateTime orderDate;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString customerExternalId;
    QString customerName;
    QString sellerName;
    QString deliveryType;
};
using TWmsGetOrdersResponse = QList<TWmsOrder>;

struct TWmsCreateOrderItem
{
    qint32 itemNumber = 0;
    QString productSku;
    double quantity = 0.0;
    QString stockUnit;
};
using TWmsCreateOrderItems = QList<TWmsCreateOrderItem>;

struct TWmsCreateOrderRequest
{
    QString orderNumber;
    QDateTime orderDate;
    QString customerExternalId;
    QString customerName;
    QString sellerName;
    QString deliveryType;
    TWmsCreateOrderItems items;
};

struct TWmsUpdateOrderItem
{
    QString operation;
    qint32 itemNumber = 0;
    QString productSku;
    double quantity = 0.0;
    QString stockUnit;
};
using TWmsUpdateOrderItems = QList<TWmsUpdateOrderItem>;

struct TWmsUpdateOrderRequest
{
    QString customerExternalId;
    QString customerName;
    QString sellerName;
    QString deliveryType;
    TWmsUpdateOrderItems itemsChanges;
};

struct TWmsOrderCheckingItem
{
    QString id;
    double quantity = 0.0;
    QString stockUnit;
    double checkedQuantity = 0.0;
    QString notes;
    TWmsProduct product;
};
using TWmsOrderCheckingItems = QList<TWmsOrderCheckingItem>;

// The Null members (a null QVariant) are those the server sent as null.
struct TWmsOrderChecking
{
    QString id;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString orderCheckingType;
    QString status;
    QVariant startedAt; // QDateTime or Null
    QVariant startedBy; // QString or Null
    QVariant canceledAt;
    QVariant canceledBy;
    QVariant cancelationReason;
    QVariant finishedAt;
    TWmsOrderCheckingItems items;
    TWmsOrder order;
};
using TWmsGetOrdersCheckingsResponse = QList<TWmsOrderChecking>;

struct TWmsOrderCheckingItem_
{
    qint32 orderItemNumber = 0;
    QString productSku;
    double quantity = 0.0;
    QString stockUnit;
    QString notes;
};
using TWmsOrderCheckingItems_ = QList<TWmsOrderCheckingItem_>;

struct TWmsCreateOrderCheckingRequest
{
    QString orderNumber;
    QString orderCheckingType;
    TWmsOrderCheckingItems_ items;
};

struct TWmsCreateOrderCheckingResponse
{
    QString id;
};

// Builds request objects and reads reply objects. Time stamps of replies are
// read as UTC (or at the offset they carry) and given in local time.
class TMapper
{
public:
    TMapper() = delete;

    static QJsonObject LoginRequestToJSON(const TWmsLoginRequest &request);
    static TWmsLoginResponse LoginResponseFromJSON(const QJsonObject &json);
    static QJsonObject CreateProductRequestToJSON(const TWmsCreateProductRequest &request);
    static QJsonObject UpdateProductRequestToJSON(const TWmsUpdateProductRequest &request);
    static TWmsProduct ProductFromJSON(const QJsonObject &json);
    static TWmsCreateProductResponse CreateProductResponseFromJSON(const QJsonObject &json);
    static QJsonObject CreateOrderRequestToJSON(const TWmsCreateOrderRequest &request);
    static QJsonObject UpdateOrderRequestToJSON(const TWmsUpdateOrderRequest &request);
    static TWmsOrder OrderFromJSON(const QJsonObject &json);
    static QJsonObject
    CreateOrderCheckingRequestToJSON(const TWmsCreateOrderCheckingRequest &request);
    static TWmsCreateOrderCheckingResponse
    CreateOrderCheckingResponseFromJSON(const QJsonObject &json);
    static TWmsOrderChecking OrderCheckingFromJSON(const QJsonObject &json);
};

// The local time of a UTC instant, at the offset the zone has at that instant
// (daylight saving included). A value whose time spec is not UTC is taken as
// UTC wall-clock time.
QDateTime UtcToLocal(const QDateTime &dateTime);
QDateTime UtcToLocal(const QDateTime &dateTime, const QTimeZone &zone);

// "yyyy-mm-ddThh:nn:ss" from the fixed positions of the text, fractions of a
// second ignored; a "Z" or an offset ("+hh:mm", "-hhmm", "+hh") after the
// seconds is applied, and without one the text is UTC. The result is in UTC.
// A position without a number raises EConvertError, and so does an impossible
// date or time.
QDateTime IsoToDateTime(const QString &text);

// "yyyy-mm-dd hh:nn:ss" of the value as it stands (no zone conversion).
QString DateTimeToText(const QDateTime &dateTime);
