/*
 * Implements the criteria classes (values, expressions, junctions, orders and the criteria
 * collection) and the factories that build them. Each criterion's Render takes an optional
 * TCritParams: without one, values are written as SQL literals; with one, each value becomes a
 * placeholder registered in the params in the order it appears in the text. Values are converted
 * by their CritDataType code, or by their own variant type when the code is 32. Every node also
 * writes and reads JSON tagged with "ClassName", and TCriterionFactory rebuilds nested nodes from
 * that tag through a fixed registry.
 */
#include "lib/core/uCriteriaImpl.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uVarSerialization.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSequentialIterable>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

using namespace CritDataType;

// Raises EConvertError naming the variant's type and the target, such as "Could not convert
// variant of type (QString) into type (Double)".
[[noreturn]] void castError(const QVariant &value, const char *target)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QString::fromLatin1(value.typeName()), QLatin1String(target)));
}

bool isText(const QVariant &value)
{
    const int id = value.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

// Byte arrays are read as UTF-8, so texts of both types quote and compare alike.
QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

bool isDateLike(const QVariant &value)
{
    const int id = value.typeId();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

// Dates get midnight and a time alone gets a fixed base date. Texts are tried first as a
// date-time, then as a date, in the Brazilian format. Currency and numbers are taken as serial day
// counts through TDateTimeToDateTime. Booleans and unparsable texts raise EConvertError.
QDateTime toDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = textOf(value).trimmed();
        QDateTime dateTime;
        if (TryStrToDateTime(text, dateTime, FormatSettings::brazilian()))
            return dateTime;
        QDate date;
        if (TryStrToDate(text, date, FormatSettings::brazilian()))
            return QDateTime(date, QTime(0, 0));
        // castError never returns, so this case cannot fall through into default.
        castError(value, "Date");
    }
    default:
        break;
    }
    if (value.typeId() == QMetaType::fromType<Currency>().id())
        return TDateTimeToDateTime(value.value<Currency>().toDouble());
    bool ok = false;
    const double days = value.toDouble(&ok);
    // QVariant converts a bool to a number, so it is refused explicitly rather than read as a day
    // count.
    if (!ok || value.typeId() == QMetaType::Bool)
        castError(value, "Date");
    return TDateTimeToDateTime(days);
}

// Texts are trimmed and parsed with the Brazilian settings, dates become their serial day number,
// and true becomes -1, not 1; anything QVariant cannot turn into a number raises EConvertError.
double toDouble(const QVariant &value)
{
    if (value.typeId() == QMetaType::fromType<Currency>().id())
        return value.value<Currency>().toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? -1.0 : 0.0;
    if (isText(value)) {
        double result = 0;
        if (!TryStrToFloat(textOf(value).trimmed(), result, FormatSettings::brazilian()))
            castError(value, "Double");
        return result;
    }
    if (isDateLike(value))
        return DateTimeToTDateTime(toDateTime(value));
    bool ok = false;
    const double result = value.toDouble(&ok);
    if (!ok)
        castError(value, "Double");
    return result;
}

qint32 toInt32(const QVariant &value)
{
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? -1 : 0;
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        int result = 0;
        if (TryStrToInt(textOf(value).trimmed(), result))
            return result;
        number = toDouble(value);
        break;
    }
    case QMetaType::LongLong:
    case QMetaType::Long: {
        const qint64 wide = value.toLongLong();
        if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
            castError(value, "Integer");
        return qint32(wide);
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt: {
        const quint64 wide = value.toULongLong();
        if (wide > quint64(std::numeric_limits<qint32>::max()))
            castError(value, "Integer");
        return qint32(wide);
    }
    default:
        number = toDouble(value);
        break;
    }
    // Fractions round half to even, as variant conversions do.
    const double rounded = std::nearbyint(number);
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4; NaN, infinities and results
    // beyond qint32 raise EConvertError.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<qint32>::min()
        || rounded > std::numeric_limits<qint32>::max()) {
        castError(value, "Integer");
    }
    return qint32(rounded);
}

bool toBool(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isText(value)) {
        const QString text = textOf(value).trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return toDouble(value) != 0;
}

// Booleans become "True"/"False", floats and Currency use the invariant format so the decimal
// separator never depends on the locale, and dates use the Brazilian date-time format.
QString toText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble(), FormatSettings::invariant());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return DateTimeToStr(toDateTime(value), FormatSettings::brazilian());
    default:
        break;
    }
    if (value.typeId() == QMetaType::fromType<Currency>().id())
        return CurrToStr(value.value<Currency>(), FormatSettings::invariant());
    return textOf(value);
}

// Doubling each single quote keeps the text one literal: it's becomes 'it''s'.
QString quoted(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

// Infinities and NaN have no SQL literal, so they raise EArgumentoInvalido instead of reaching the
// statement.
QString floatLiteral(double value)
{
    if (!std::isfinite(value)) {
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Valor numérico inválido para um critério: %1")
                .arg(FloatToStr(value, FormatSettings::invariant())));
    }
    return FloatToStr(value, FormatSettings::invariant());
}

// Drops milliseconds, so a bound date-time carries the same precision as the literal written with
// kDateTimeFormat.
QDateTime wholeSeconds(const QDateTime &value)
{
    const QTime time = value.time();
    return QDateTime(value.date(), QTime(time.hour(), time.minute(), time.second()));
}

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A missing value object, an invalid variant and a null variant all count as SQL NULL.
bool isNullValue(const ICritValuePtr &value)
{
    return !value || !value->GetValue().isValid() || value->GetValue().isNull();
}

[[noreturn]] void nullNotAllowed(const QString &oper, const QString &propName)
{
    throw uAppCore::EArgumentoInvalido(
        QStringLiteral("O operador \"%1\" não admite valor nulo (%2)").arg(oper, propName));
}

[[noreturn]] void criterionRequired()
{
    throw uAppCore::EArgumentoInvalido(QStringLiteral("Criterion é requerido"));
}

// Base64 in the MIME layout: CR LF between lines of 76 characters.
QString mimeBase64(const QByteArray &data)
{
    const QByteArray plain = data.toBase64();
    QString result;
    // 100 bytes give 136 base64 characters: a line of 76, CR LF, then 60, 138 characters in all,
    // which is exactly what this reserves.
    result.reserve(plain.size() + plain.size() / 76 * 2);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        if (i > 0)
            result += QLatin1String("\r\n");
        result += QString::fromLatin1(plain.mid(i, 76));
    }
    return result;
}

// The reverse: line breaks are layout, any other character outside base64 is
// damage and is refused rather than skipped.
QByteArray fromMimeBase64(const QString &text)
{
    // toLatin1 turns any character outside Latin-1 into '?', which is not base64, so decoding
    // refuses it.
    QByteArray encoded = text.toLatin1();
    encoded.replace('\r', QByteArray()).replace('\n', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // The decode result is false when decoding stopped on an error.
    if (!decoded)
        throw EConvertError(QStringLiteral("Valor base64 inválido no critério"));
    return *decoded;
}

QJsonObject toJSONObject(IJSONSerializable *node)
{
    QJsonObject json;
    node->ToJSON(json);
    return json;
}

QJsonObject criterionToJSON(const ICriterionPtr &criterion)
{
    // A criterion that does not implement IJSONSerializable cannot be written, so it raises
    // instead of being silently dropped from the JSON.
    auto *node = dynamic_cast<IJSONSerializable *>(criterion.get());
    if (!node)
        throw uAppCore::EArgumentoInvalido(QStringLiteral("Critério sem forma JSON"));
    return toJSONObject(node);
}

QJsonObject valueToJSON(const ICritValuePtr &value)
{
    auto *node = dynamic_cast<IJSONSerializable *>(value.get());
    if (!node)
        throw uAppCore::EArgumentoInvalido(QStringLiteral("Valor de critério sem forma JSON"));
    return toJSONObject(node);
}

QJsonArray valuesToJSON(const TCritValues &values)
{
    QJsonArray array;
    for (const ICritValuePtr &value : values)
        array.append(valueToJSON(value));
    return array;
}

// toObject gives an empty object for an element that is not an object, and that empty object is
// what Create receives.
TCritValues valuesFromJSON(const QJsonArray &array)
{
    TCritValues values;
    for (const QJsonValue &item : array)
        values.append(TJSONSerializable::Create<TCritValue>(item.toObject()));
    return values;
}

// A member that holds a nested node; every writer writes it, so its absence
// means the text was not written by a criteria object.
QJsonObject requiredObject(const QJsonObject &json, const QString &name, const QString &className)
{
    const QJsonValue value = json.value(name);
    if (!value.isObject()) {
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Membro \"%1\" ausente ou inválido em %2").arg(name, className));
    }
    return value.toObject();
}

// An absent member leaves target as it was, so FromJSON keeps the constructor's value; a present
// member that is not a string yields an empty text.
void readString(const QJsonObject &json, const QString &name, QString &target)
{
    if (json.contains(name))
        target = json.value(name).toString();
}

// Only a JSON number with no fraction inside the qint32 range passes: 5 is read, while 5.5, "5"
// and 3e9 raise ERangeError.
qint32 readInt32(const QJsonValue &value)
{
    const double number = value.toDouble(std::numeric_limits<double>::quiet_NaN());
    if (!value.isDouble() || std::trunc(number) != number
        || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max()) {
        throw ERangeError(QStringLiteral("Range check error"));
    }
    return qint32(number);
}

// A list, a string list or any other iterable non-text variant gives one TCritValue per element,
// all with the same dataType; texts stay whole. QVariantList{1, 2} gives two values, the text
// "1,2" one.
TCritValues critValuesOf(const QVariant &values, quint8 dataType)
{
    TCritValues result;
    const int id = values.typeId();
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList
        || (!isText(values) && values.canView<QSequentialIterable>())) {
        const QSequentialIterable iterable = values.value<QSequentialIterable>();
        for (const QVariant &item : iterable)
            result.append(std::make_shared<TCritValue>(item, dataType));
    } else {
        result.append(std::make_shared<TCritValue>(values, dataType));
    }
    return result;
}

} // namespace

TCritParams::TCritParams(const QString &prefix)
    : m_prefix(prefix)
{}

// Names count from one across the whole params object: the first call registers "crit1" and
// answers ":crit1", the next ":crit2". All criteria of one statement must share one params object
// for the names to stay unique.
QString TCritParams::Add(const QVariant &value)
{
    const QString name = m_prefix + QString::number(m_items.size() + 1);
    m_items.append({name, value});
    return QLatin1Char(':') + name;
}

// ---------------------------------------------------------------------------

TCritValue::TCritValue(const QVariant &value, quint8 dataType)
    : m_dataType(dataType)
    , m_value(value)
{}

// An unassigned variant and a null one both mean NULL.
bool TCritValue::IsNull() const
{
    return !m_value.isValid() || m_value.isNull();
}

// Picks the CritDataType used for code 32 from the variant's own type: unsigned int maps to
// ftFloat, 64-bit integers to ftLargeint, Currency to ftBCD, and any unlisted type to ftUnknown.
// ftLargeint and ftUnknown both reach the default branches of ToSQL and ParamValue.
quint8 TCritValue::DataTypeOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
        return ftSmallint;
    case QMetaType::Int:
    case QMetaType::UShort:
        return ftInteger;
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UInt:
        return ftFloat;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return ftDateTime;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ftString;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return ftLargeint;
    default:
        break;
    }
    if (value.typeId() == QMetaType::fromType<Currency>().id())
        return ftBCD;
    return ftUnknown;
}

// A fixed code wins over the value's type: code 3 forces integer conversion even for a text.
quint8 TCritValue::EffectiveDataType() const
{
    return m_dataType == ftVariant ? DataTypeOf(m_value) : m_dataType;
}

QString TCritValue::ToSQL() const
{
    if (IsNull())
        return QStringLiteral("NULL");
    // Eq("id", "12", 3) writes 12 through toInt32, while with code 32 the same text is ftString
    // and is written as '12'.
    switch (EffectiveDataType()) {
    case ftSmallint:
    case ftInteger:
        return QString::number(toInt32(m_value));
    case ftBoolean:
        // The truth value indexes BoolChars, and the character found there is written as quoted
        // text.
        return quoted(BoolChars[toBool(m_value)]);
    case ftFloat:
    case ftBCD:
    case ftFMTBcd:
        return floatLiteral(toDouble(m_value));
    case ftDate:
        return quoted(toDateTime(m_value).date().toString(kDateFormat));
    case ftTime:
        return quoted(toDateTime(m_value).time().toString(kTimeFormat));
    case ftDateTime:
    case ftTimeStamp:
        return quoted(toDateTime(m_value).toString(kDateTimeFormat));
    default:
        return quoted(toText(m_value));
    }
}

// The bound counterpart of ToSQL, with the same type choice and conversions but native QVariants
// instead of literals. Times and date-times are cut to whole seconds, matching the literal
// formats, and a null value gives an invalid QVariant.
QVariant TCritValue::ParamValue() const
{
    if (IsNull())
        return {};
    switch (EffectiveDataType()) {
    case ftSmallint:
    case ftInteger:
        return QVariant(toInt32(m_value));
    case ftBoolean:
        return QVariant(QString(BoolChars[toBool(m_value)]));
    case ftFloat:
    case ftBCD:
    case ftFMTBcd: {
        const double number = toDouble(m_value);
        // Called only for its check; the text it builds is discarded.
        floatLiteral(number); // the same refusal of infinities and NaN
        return QVariant(number);
    }
    case ftDate:
        return QVariant(toDateTime(m_value).date());
    case ftTime: {
        const QTime time = toDateTime(m_value).time();
        return QVariant(QTime(time.hour(), time.minute(), time.second()));
    }
    case ftDateTime:
    case ftTimeStamp:
        return QVariant(wholeSeconds(toDateTime(m_value)));
    default:
        return QVariant(toText(m_value));
    }
}

// A NULL is written inline and never registered, so params only ever hold real values.
QString TCritValue::ToSQL(TCritParams &params) const
{
    if (IsNull())
        return QStringLiteral("NULL");
    return params.Add(ParamValue());
}

// DataType keeps the caller's code, 32 included, so the value read back is converted the same way.
void TCritValue::ToJSON(QJsonObject &json)
{
    json.insert(QStringLiteral("DataType"), int(m_dataType));
    // An unassigned value stands for NULL here, as it does in the SQL text.
    const QByteArray data
        = m_value.isValid() ? TVarSerialization::Serialize(m_value) : QByteArray();
    json.insert(QStringLiteral("Value"), mimeBase64(data));
}

// Absent members keep the current fields; a code outside 0..255 raises ERangeError.
void TCritValue::FromJSON(const QJsonObject &json)
{
    if (json.contains(QStringLiteral("DataType"))) {
        const qint32 code = readInt32(json.value(QStringLiteral("DataType")));
        if (code < 0 || code > 255)
            throw ERangeError(QStringLiteral("Range check error"));
        m_dataType = quint8(code);
    }
    if (json.contains(QStringLiteral("Value"))) {
        m_value = TVarSerialization::Deserialize(
            fromMimeBase64(json.value(QStringLiteral("Value")).toString()));
    }
}

// ---------------------------------------------------------------------------

void TCriterion::ToJSON(QJsonObject &json)
{
    // Each criterion writes its class name, which CreateObjectFromJSON looks up to rebuild the
    // right type.
    json.insert(QStringLiteral("ClassName"), ClassName());
}

TSimpleExpression::TSimpleExpression(const QString &propName,
                                     const QString &oper,
                                     const ICritValuePtr &value)
    : m_propName(propName)
    , m_oper(oper)
    , m_value(value)
{}

// Eq("nome", "abc", 32) gives "(nome = 'abc')", or "(nome = :crit1)" with params; with a null
// value the same Eq gives "(nome is NULL)".
QString TSimpleExpression::Render(TCritParams *params) const
{
    if (isNullValue(m_value)) {
        if (m_oper == QLatin1String("="))
            return QStringLiteral("(%1 is NULL)").arg(m_propName);
        if (m_oper == QLatin1String("<>"))
            return QStringLiteral("(%1 is not NULL)").arg(m_propName);
        // "x > NULL" is valid SQL that never matches: refuse it instead.
        nullNotAllowed(m_oper, m_propName);
    }
    const QString value = params ? m_value->ToSQL(*params) : m_value->ToSQL();
    return QStringLiteral("(%1 %2 %3)").arg(m_propName, m_oper, value);
}

void TSimpleExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    json.insert(QStringLiteral("PropName"), m_propName);
    if (m_value)
        json.insert(QStringLiteral("Value"), valueToJSON(m_value));
    json.insert(QStringLiteral("Oper"), m_oper);
}

// Value is required when reading: JSON without it raises EArgumentoInvalido naming the member and
// the class.
void TSimpleExpression::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("PropName"), m_propName);
    readString(json, QStringLiteral("Oper"), m_oper);
    m_value = TJSONSerializable::Create<TCritValue>(
        requiredObject(json, QStringLiteral("Value"), ClassName()));
}

TPropertyExpression::TPropertyExpression(const QString &propName,
                                         const QString &oper,
                                         const QString &otherPropName)
    : m_propName(propName)
    , m_oper(oper)
    , m_otherPropName(otherPropName)
{}

// Both names are written as they stand and no value is bound, so params are unused.
QString TPropertyExpression::Render(TCritParams *) const
{
    return QStringLiteral("(%1 %2 %3)").arg(m_propName, m_oper, m_otherPropName);
}

void TPropertyExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    json.insert(QStringLiteral("PropName"), m_propName);
    json.insert(QStringLiteral("OtherPropName"), m_otherPropName);
    json.insert(QStringLiteral("Oper"), m_oper);
}

void TPropertyExpression::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("PropName"), m_propName);
    readString(json, QStringLiteral("OtherPropName"), m_otherPropName);
    readString(json, QStringLiteral("Oper"), m_oper);
}

TBetweenExpression::TBetweenExpression(const QString &propName,
                                       const ICritValuePtr &lowValue,
                                       const ICritValuePtr &highValue)
    : m_propName(propName)
    , m_lowValue(lowValue)
    , m_highValue(highValue)
{}

// Between("valor", 1, 10, 3) gives "(valor between 1 and 10)", or "(valor between :crit1 and
// :crit2)" with params, the low bound registered first.
QString TBetweenExpression::Render(TCritParams *params) const
{
    if (!m_lowValue || !m_highValue)
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Faixa sem limites (%1)").arg(m_propName));
    // "x between NULL and 5" parses but never matches: an open end is no range.
    if (isNullValue(m_lowValue) || isNullValue(m_highValue))
        nullNotAllowed(QStringLiteral("between"), m_propName);
    const QString low = params ? m_lowValue->ToSQL(*params) : m_lowValue->ToSQL();
    const QString high = params ? m_highValue->ToSQL(*params) : m_highValue->ToSQL();
    return QStringLiteral("(%1 between %2 and %3)").arg(m_propName, low, high);
}

void TBetweenExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    json.insert(QStringLiteral("PropName"), m_propName);
    if (m_lowValue)
        json.insert(QStringLiteral("LowValue"), valueToJSON(m_lowValue));
    if (m_highValue)
        json.insert(QStringLiteral("HighValue"), valueToJSON(m_highValue));
}

// Both bounds are required when reading, as Render requires them.
void TBetweenExpression::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("PropName"), m_propName);
    m_lowValue = TJSONSerializable::Create<TCritValue>(
        requiredObject(json, QStringLiteral("LowValue"), ClassName()));
    m_highValue = TJSONSerializable::Create<TCritValue>(
        requiredObject(json, QStringLiteral("HighValue"), ClassName()));
}

TInExpression::TInExpression(const QString &propName, const TCritValues &values)
    : m_propName(propName)
    , m_values(values)
{}

// In("id", QVariantList{1, 2}, 3) gives "(id in (1,2))", or "(id in (:crit1,:crit2))" with params.
QString TInExpression::Render(TCritParams *params) const
{
    // "x in ()" is no statement at all.
    if (m_values.isEmpty()) {
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("A lista de valores está vazia (%1)").arg(m_propName));
    }
    QStringList literals;
    for (const ICritValuePtr &value : m_values) {
        // A NULL in the list never matches, not even the rows whose column is
        // null, so it would silently drop what the caller asked for.
        if (isNullValue(value))
            nullNotAllowed(QStringLiteral("in"), m_propName);
        literals.append(params ? value->ToSQL(*params) : value->ToSQL());
    }
    return QStringLiteral("(%1 in (%2))").arg(m_propName, literals.join(QLatin1Char(',')));
}

void TInExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    json.insert(QStringLiteral("PropName"), m_propName);
    json.insert(QStringLiteral("Values"), valuesToJSON(m_values));
}

// An absent "Values" member gives an empty list, which Render then refuses.
void TInExpression::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("PropName"), m_propName);
    m_values = valuesFromJSON(json.value(QStringLiteral("Values")).toArray());
}

TNullExpression::TNullExpression(const QString &propName)
    : m_propName(propName)
{}

// No value, so params are unused.
QString TNullExpression::Render(TCritParams *) const
{
    return QStringLiteral("(%1 is null)").arg(m_propName);
}

void TNullExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    json.insert(QStringLiteral("PropName"), m_propName);
}

void TNullExpression::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("PropName"), m_propName);
}

QString TNotNullExpression::Render(TCritParams *) const
{
    return QStringLiteral("(%1 is not null)").arg(m_propName);
}

TLogicalExpression::TLogicalExpression(const ICriterionPtr &left,
                                       const QString &oper,
                                       const ICriterionPtr &right)
    : m_left(left)
    , m_oper(oper)
    , m_right(right)
{}

// The left side renders first into the same params, so placeholders keep the numbering of the
// text. When both sides are empty the result is empty, and the parent drops it.
QString TLogicalExpression::Render(TCritParams *params) const
{
    if (!m_left || !m_right)
        criterionRequired();
    const QString left = params ? m_left->ToSQL(*params) : m_left->ToSQL();
    const QString right = params ? m_right->ToSQL(*params) : m_right->ToSQL();
    // A side with nothing to say contributes nothing, as in a junction.
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    return QStringLiteral("(%1 %2 %3)").arg(left, m_oper, right);
}

void TLogicalExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    if (m_left)
        json.insert(QStringLiteral("Left"), criterionToJSON(m_left));
    if (m_right)
        json.insert(QStringLiteral("Right"), criterionToJSON(m_right));
    json.insert(QStringLiteral("Oper"), m_oper);
}

void TLogicalExpression::FromJSON(const QJsonObject &json)
{
    m_left = TCriterionFactory::CreateFromJSON(
        requiredObject(json, QStringLiteral("Left"), ClassName()));
    m_right = TCriterionFactory::CreateFromJSON(
        requiredObject(json, QStringLiteral("Right"), ClassName()));
    readString(json, QStringLiteral("Oper"), m_oper);
}

TNotExpression::TNotExpression(const ICriterionPtr &criterion)
    : m_criterion(criterion)
{}

// Not of "(a = 1)" gives "not (a = 1)"; the inner text already carries its parentheses.
QString TNotExpression::Render(TCritParams *params) const
{
    if (!m_criterion)
        criterionRequired();
    const QString inner = params ? m_criterion->ToSQL(*params) : m_criterion->ToSQL();
    // Negating "no condition" has no sound text: leaving it out would turn
    // "match nothing" into "match everything".
    if (inner.isEmpty())
        throw uAppCore::EArgumentoInvalido(QStringLiteral("Não há condição a negar"));
    return QStringLiteral("not %1").arg(inner);
}

void TNotExpression::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    if (m_criterion)
        json.insert(QStringLiteral("Criterion"), criterionToJSON(m_criterion));
}

void TNotExpression::FromJSON(const QJsonObject &json)
{
    m_criterion = TCriterionFactory::CreateFromJSON(
        requiredObject(json, QStringLiteral("Criterion"), ClassName()));
}

TSQLCriterion::TSQLCriterion(const QString &sql, const TCritValues &values)
    : m_sql(sql)
    , m_values(values)
{}

// Nothing is registered in params, even when the text holds placeholders of its own.
QString TSQLCriterion::Render(TCritParams *) const
{
    return m_sql;
}

void TSQLCriterion::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    json.insert(QStringLiteral("Sql"), m_sql);
    json.insert(QStringLiteral("Values"), valuesToJSON(m_values));
}

// Unlike the other nodes' lists, an absent "Values" keeps the current values.
void TSQLCriterion::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("Sql"), m_sql);
    if (json.contains(QStringLiteral("Values")))
        m_values = valuesFromJSON(json.value(QStringLiteral("Values")).toArray());
}

TJuncao::TJuncao(const QString &oper)
    : m_oper(oper)
{}

// shared_from_this needs the junction to be owned by a shared_ptr already, as Conjunction and
// Disjunction make it.
IJuncaoPtr TJuncao::Add(const ICriterionPtr &criterion)
{
    if (!criterion)
        criterionRequired();
    m_criteria.append(criterion);
    return shared_from_this();
}

// Members with empty text are skipped, and with none left the junction renders empty instead of
// "()". An and-junction of "(a = 1)" and "(b = 2)" gives "((a = 1) and (b = 2))".
QString TJuncao::Render(TCritParams *params) const
{
    QStringList texts;
    for (const ICriterionPtr &criterion : m_criteria) {
        const QString text = params ? criterion->ToSQL(*params) : criterion->ToSQL();
        if (!text.isEmpty())
            texts.append(text);
    }
    if (texts.isEmpty())
        return {};
    return QLatin1Char('(') + texts.join(QLatin1Char(' ') + m_oper + QLatin1Char(' '))
           + QLatin1Char(')');
}

void TJuncao::ToJSON(QJsonObject &json)
{
    TCriterion::ToJSON(json);
    QJsonArray criteria;
    for (const ICriterionPtr &criterion : m_criteria)
        criteria.append(criterionToJSON(criterion));
    json.insert(QStringLiteral("Criteria"), criteria);
    json.insert(QStringLiteral("Oper"), m_oper);
}

// Members are rebuilt into a local list first, so a failing member leaves m_criteria as it was.
void TJuncao::FromJSON(const QJsonObject &json)
{
    QList<ICriterionPtr> criteria;
    for (const QJsonValue &item : json.value(QStringLiteral("Criteria")).toArray())
        criteria.append(TCriterionFactory::CreateFromJSON(item.toObject()));
    m_criteria = criteria;
    readString(json, QStringLiteral("Oper"), m_oper);
}

// The operator word is set per class here, but FromJSON may overwrite it from "Oper".
TConjuncao::TConjuncao()
    : TJuncao(QStringLiteral("and"))
{}

TDisjuncao::TDisjuncao()
    : TJuncao(QStringLiteral("or"))
{}

// ---------------------------------------------------------------------------

TOrder::TOrder(const QString &propName, bool asc)
    : m_propName(propName)
    , m_asc(asc)
{}

// An order on "nome" made descending gives "nome desc".
QString TOrder::ToSQL() const
{
    return m_propName + (m_asc ? QLatin1String(" asc") : QLatin1String(" desc"));
}

// Changes this order in place and answers it for chaining, which needs it to be owned by a
// shared_ptr.
IOrderPtr TOrder::Asc()
{
    m_asc = true;
    return shared_from_this();
}

IOrderPtr TOrder::Desc()
{
    m_asc = false;
    return shared_from_this();
}

// Orders are read back with Create<TOrder> directly in TCriteria::FromJSON; the registry has no
// entry for this class name.
void TOrder::ToJSON(QJsonObject &json)
{
    json.insert(QStringLiteral("ClassName"), QStringLiteral("TOrder"));
    json.insert(QStringLiteral("PropName"), m_propName);
    json.insert(QStringLiteral("Asc"), m_asc);
}

void TOrder::FromJSON(const QJsonObject &json)
{
    readString(json, QStringLiteral("PropName"), m_propName);
    if (json.contains(QStringLiteral("Asc")))
        m_asc = json.value(QStringLiteral("Asc")).toBool();
}

// ---------------------------------------------------------------------------

void TCriteria::Clear()
{
    // MaxRes, SkipCount and CustomParams are kept, so the same object can be refilled for another
    // page.
    m_critList.clear();
    m_ordList.clear();
}

// shared_from_this needs the criteria to be owned by a shared_ptr, as NewCriteria makes it.
ICriteriaPtr TCriteria::Add(const ICriterionPtr &criterion)
{
    if (!criterion)
        criterionRequired();
    m_critList.append(criterion);
    return shared_from_this();
}

void TCriteria::AddOrder(const IOrderPtr &order)
{
    if (!order)
        throw uAppCore::EArgumentoInvalido(QStringLiteral("Order é requerido"));
    m_ordList.append(order);
}

// Members render into the same params in list order and are joined by " and " with no outer
// parentheses. "(a = 1)" and "(b = 2)" give "(a = 1) and (b = 2)", and no members give an empty
// text.
QString TCriteria::Join(TCritParams *params) const
{
    QStringList texts;
    for (const ICriterionPtr &criterion : m_critList) {
        const QString text = params ? criterion->ToSQL(*params) : criterion->ToSQL();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts.join(QLatin1String(" and "));
}

QString TCriteria::ToSQL() const
{
    return Join(nullptr);
}

QString TCriteria::ToSQL(TCritParams &params) const
{
    return Join(&params);
}

// The same text as ToSQL.
QString TCriteria::GetWhere() const
{
    return Join(nullptr);
}

QString TCriteria::GetWhere(TCritParams &params) const
{
    return Join(&params);
}

// With no orders the text is empty, and the caller has to leave out "order by".
QString TCriteria::GetOrderBy() const
{
    QStringList texts;
    for (const IOrderPtr &order : m_ordList)
        texts.append(order->ToSQL());
    return texts.join(QLatin1String(", "));
}

// Every criterion and order must implement IJSONSerializable, or writing raises partway through.
void TCriteria::ToJSON(QJsonObject &json)
{
    json.insert(QStringLiteral("ClassName"), QStringLiteral("TCriteria"));
    json.insert(QStringLiteral("MaxRes"), m_maxRes);
    json.insert(QStringLiteral("SkipCount"), m_skipCount);
    QJsonArray critList;
    for (const ICriterionPtr &criterion : m_critList)
        critList.append(criterionToJSON(criterion));
    json.insert(QStringLiteral("CritList"), critList);
    QJsonArray ordList;
    for (const IOrderPtr &order : m_ordList) {
        auto *node = dynamic_cast<IJSONSerializable *>(order.get());
        if (!node)
            throw uAppCore::EArgumentoInvalido(QStringLiteral("Ordem sem forma JSON"));
        ordList.append(toJSONObject(node));
    }
    json.insert(QStringLiteral("OrdList"), ordList);
    json.insert(QStringLiteral("CustomParams"), m_customParams);
}

void TCriteria::FromJSON(const QJsonObject &json)
{
    // Everything is read first, so a bad member leaves the object unchanged.
    qint32 maxRes = m_maxRes;
    qint32 skipCount = m_skipCount;
    QString customParams = m_customParams;
    // Limits present in the JSON must be whole numbers in qint32 range, or readInt32 raises before
    // anything is assigned.
    if (json.contains(QStringLiteral("MaxRes")))
        maxRes = readInt32(json.value(QStringLiteral("MaxRes")));
    if (json.contains(QStringLiteral("SkipCount")))
        skipCount = readInt32(json.value(QStringLiteral("SkipCount")));
    readString(json, QStringLiteral("CustomParams"), customParams);
    QList<ICriterionPtr> critList;
    for (const QJsonValue &item : json.value(QStringLiteral("CritList")).toArray())
        critList.append(TCriterionFactory::CreateFromJSON(item.toObject()));
    QList<IOrderPtr> ordList;
    for (const QJsonValue &item : json.value(QStringLiteral("OrdList")).toArray())
        ordList.append(TJSONSerializable::Create<TOrder>(item.toObject()));

    m_maxRes = maxRes;
    m_skipCount = skipCount;
    m_customParams = customParams;
    m_critList = critList;
    m_ordList = ordList;
}

// ---------------------------------------------------------------------------

namespace {

using Maker = std::function<std::shared_ptr<TJSONSerializable>(const QJsonObject &)>;

// Each maker builds one class through TJSONSerializable::Create with the JSON it is handed.
template<class T>
Maker maker()
{
    return [](const QJsonObject &json) {
        return TJSONSerializable::Create<T>(json);
    };
}

// Built once on the first call and only read afterwards; a class missing here cannot be read back
// even if it writes JSON.
const std::map<QString, Maker> &registry()
{
    static const std::map<QString, Maker> classes{
        {QStringLiteral("TCritValue"), maker<TCritValue>()},
        {QStringLiteral("TBetweenExpression"), maker<TBetweenExpression>()},
        {QStringLiteral("TLogicalExpression"), maker<TLogicalExpression>()},
        {QStringLiteral("TNotNullExpression"), maker<TNotNullExpression>()},
        {QStringLiteral("TNullExpression"), maker<TNullExpression>()},
        {QStringLiteral("TPropertyExpression"), maker<TPropertyExpression>()},
        {QStringLiteral("TSimpleExpression"), maker<TSimpleExpression>()},
        {QStringLiteral("TSQLCriterion"), maker<TSQLCriterion>()},
        {QStringLiteral("TNotExpression"), maker<TNotExpression>()},
        {QStringLiteral("TInExpression"), maker<TInExpression>()},
        {QStringLiteral("TConjuncao"), maker<TConjuncao>()},
        {QStringLiteral("TDisjuncao"), maker<TDisjuncao>()},
        {QStringLiteral("TCriteria"), maker<TCriteria>()},
    };
    return classes;
}

} // namespace

// An unknown ClassName raises EClassNotFound; otherwise the registered maker builds and fills the
// object.
std::shared_ptr<TJSONSerializable> TCriterionFactory::CreateObjectFromJSON(const QJsonObject &json)
{
    const QString className = json.value(QStringLiteral("ClassName")).toString();
    const auto found = registry().find(className);
    if (found == registry().end())
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(className));
    return found->second(json);
}

// A registered class whose object does not implement ICriterion is refused here.
ICriterionPtr TCriterionFactory::CreateFromJSON(const QJsonObject &json)
{
    const std::shared_ptr<TJSONSerializable> object = CreateObjectFromJSON(json);
    ICriterionPtr criterion = std::dynamic_pointer_cast<ICriterion>(object);
    if (!criterion) {
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("%1 não é um critério")
                .arg(json.value(QStringLiteral("ClassName")).toString()));
    }
    return criterion;
}

bool TCriterionFactory::IsRegistered(const QString &className)
{
    return registry().count(className) != 0;
}

// ---------------------------------------------------------------------------

namespace {

// Every value comparison goes through here, so each keeps its dataType for conversion at render
// time.
ICriterionPtr
simple(const QString &propName, const QString &oper, const QVariant &value, quint8 dataType)
{
    return std::make_shared<TSimpleExpression>(
        propName, oper, std::make_shared<TCritValue>(value, dataType));
}

} // namespace

// The match is exact: " = " or "==" raise.
ICriterionPtr TRestricoesFactory::Compare(const QString &propName,
                                          const QString &oper,
                                          const QVariant &value,
                                          quint8 dataType)
{
    if (oper == QLatin1String("="))
        return Eq(propName, value, dataType);
    if (oper == QLatin1String(">"))
        return Gt(propName, value, dataType);
    if (oper == QLatin1String("<"))
        return Lt(propName, value, dataType);
    if (oper == QLatin1String("<="))
        return Le(propName, value, dataType);
    if (oper == QLatin1String(">="))
        return Ge(propName, value, dataType);
    if (oper == QLatin1String("<>"))
        return Ne(propName, value, dataType);
    throw uAppCore::EArgumentoInvalido(QStringLiteral("Operador não suportado: %1").arg(oper));
}

ICriterionPtr TRestricoesFactory::CompareProperty(const QString &propName,
                                                  const QString &oper,
                                                  const QString &otherPropName)
{
    if (oper == QLatin1String("="))
        return EqProperty(propName, otherPropName);
    if (oper == QLatin1String(">"))
        return GtProperty(propName, otherPropName);
    if (oper == QLatin1String("<"))
        return LtProperty(propName, otherPropName);
    if (oper == QLatin1String("<="))
        return LeProperty(propName, otherPropName);
    if (oper == QLatin1String(">="))
        return GeProperty(propName, otherPropName);
    if (oper == QLatin1String("<>"))
        return NeProperty(propName, otherPropName);
    throw uAppCore::EArgumentoInvalido(QStringLiteral("Operador não suportado: %1").arg(oper));
}

ICriterionPtr TRestricoesFactory::And(const ICriterionPtr &left, const ICriterionPtr &right)
{
    if (!left || !right)
        criterionRequired();
    return std::make_shared<TLogicalExpression>(left, QStringLiteral("and"), right);
}

ICriterionPtr TRestricoesFactory::Between(const QString &propName,
                                          const QVariant &low,
                                          const QVariant &high,
                                          quint8 dataType)
{
    const auto isDate = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    // Only QDate and QDateTime switch the code, not QTime. A QDate and a QDateTime with code 32
    // are both written as 'yyyy-MM-dd', so the date-time's time of day is dropped.
    if (dataType == ftVariant && (isDate(low) || isDate(high)))
        dataType = ftDate;
    return std::make_shared<TBetweenExpression>(propName,
                                                std::make_shared<TCritValue>(low, dataType),
                                                std::make_shared<TCritValue>(high, dataType));
}

ICriterionPtr
TRestricoesFactory::Eq(const QString &propName, const QVariant &value, quint8 dataType)
{
    return simple(propName, QStringLiteral("="), value, dataType);
}

ICriterionPtr TRestricoesFactory::EqProperty(const QString &propName, const QString &otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, QStringLiteral("="), otherPropName);
}

ICriterionPtr
TRestricoesFactory::Ge(const QString &propName, const QVariant &value, quint8 dataType)
{
    return simple(propName, QStringLiteral(">="), value, dataType);
}

ICriterionPtr TRestricoesFactory::GeProperty(const QString &propName, const QString &otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, QStringLiteral(">="), otherPropName);
}

ICriterionPtr
TRestricoesFactory::Gt(const QString &propName, const QVariant &value, quint8 dataType)
{
    return simple(propName, QStringLiteral(">"), value, dataType);
}

ICriterionPtr TRestricoesFactory::GtProperty(const QString &propName, const QString &otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, QStringLiteral(">"), otherPropName);
}

// QVariantList{1, 2} with code 3 gives two integer values; a single value gives a list of one.
ICriterionPtr
TRestricoesFactory::In(const QString &propName, const QVariant &values, quint8 dataType)
{
    return std::make_shared<TInExpression>(propName, critValuesOf(values, dataType));
}

ICriterionPtr TRestricoesFactory::IsNotNull(const QString &propName)
{
    return std::make_shared<TNotNullExpression>(propName);
}

ICriterionPtr TRestricoesFactory::IsNull(const QString &propName)
{
    return std::make_shared<TNullExpression>(propName);
}

ICriterionPtr
TRestricoesFactory::Le(const QString &propName, const QVariant &value, quint8 dataType)
{
    return simple(propName, QStringLiteral("<="), value, dataType);
}

ICriterionPtr TRestricoesFactory::LeProperty(const QString &propName, const QString &otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, QStringLiteral("<="), otherPropName);
}

// "abc" becomes "abc%" and "%abc" stays as it is; numbers and dates pass unchanged. With code 32,
// "abc" renders as "(nome like 'abc%')".
ICriterionPtr
TRestricoesFactory::Like(const QString &propName, const QVariant &value, quint8 dataType)
{
    QVariant pattern = value;
    if (isText(value)) {
        const QString text = textOf(value);
        if (!text.contains(QLatin1Char('%')))
            pattern = QVariant(text + QLatin1Char('%'));
    }
    return simple(propName, QStringLiteral("like"), pattern, dataType);
}

ICriterionPtr
TRestricoesFactory::Lt(const QString &propName, const QVariant &value, quint8 dataType)
{
    return simple(propName, QStringLiteral("<"), value, dataType);
}

ICriterionPtr TRestricoesFactory::LtProperty(const QString &propName, const QString &otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, QStringLiteral("<"), otherPropName);
}

ICriterionPtr
TRestricoesFactory::Ne(const QString &propName, const QVariant &value, quint8 dataType)
{
    return simple(propName, QStringLiteral("<>"), value, dataType);
}

ICriterionPtr TRestricoesFactory::NeProperty(const QString &propName, const QString &otherPropName)
{
    return std::make_shared<TPropertyExpression>(propName, QStringLiteral("<>"), otherPropName);
}

ICriterionPtr TRestricoesFactory::Not(const ICriterionPtr &criterion)
{
    if (!criterion)
        criterionRequired();
    return std::make_shared<TNotExpression>(criterion);
}

ICriterionPtr TRestricoesFactory::Or(const ICriterionPtr &left, const ICriterionPtr &right)
{
    if (!left || !right)
        criterionRequired();
    return std::make_shared<TLogicalExpression>(left, QStringLiteral("or"), right);
}

// The values are converted into TCritValues, but the text is kept unchanged.
ICriterionPtr TRestricoesFactory::Sql(const QString &sql, const QVariant &values, quint8 dataType)
{
    return std::make_shared<TSQLCriterion>(sql, critValuesOf(values, dataType));
}

// Made as a shared_ptr so Add can answer shared_from_this.
IJuncaoPtr TRestricoesFactory::Conjunction()
{
    return std::make_shared<TConjuncao>();
}

IJuncaoPtr TRestricoesFactory::Disjunction()
{
    return std::make_shared<TDisjuncao>();
}

// Makes the same ascending order as TOrdensFactory::Asc.
IOrderPtr TRestricoesFactory::Asc(const QString &propName)
{
    return std::make_shared<TOrder>(propName, true);
}

IOrderPtr TOrdensFactory::Asc(const QString &propName)
{
    return std::make_shared<TOrder>(propName, true);
}

IOrderPtr TOrdensFactory::Desc(const QString &propName)
{
    return std::make_shared<TOrder>(propName, false);
}

ICriteriaPtr TCriteriaFactory::NewCriteria()
{
    return std::make_shared<TCriteria>();
}

// Read through TCriteria::FromJSON; absent members keep NewCriteria's defaults.
ICriteriaPtr TCriteriaFactory::CriteriaFromJSON(const QJsonObject &json)
{
    return TJSONSerializable::Create<TCriteria>(json);
}

// Made once on the first call; every caller gets the same factory.
IRestricoesFactoryPtr GetRestricoesFactory()
{
    static const IRestricoesFactoryPtr factory = std::make_shared<TRestricoesFactory>();
    return factory;
}

IOrdensFactoryPtr GetOrdensFactory()
{
    static const IOrdensFactoryPtr factory = std::make_shared<TOrdensFactory>();
    return factory;
}

ICriteriaFactoryPtr GetCriteriaFactory()
{
    static const ICriteriaFactoryPtr factory = std::make_shared<TCriteriaFactory>();
    return factory;
}
