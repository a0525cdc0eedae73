#pragma once

// Query criteria: small trees from which searches, registers and business
// objects build the WHERE and ORDER BY fragments of their SQL. A criterion
// compares a column with a typed value, another column, NULL, a range or a
// list, or combines other criteria; a criteria object collects criteria,
// orders, a page size and a skip count.
//
// Every criterion renders two ways: ToSQL() writes values as SQL literals
// (texts quoted with their quotes doubled), ToSQL(params) writes a named
// parameter for each value and collects the values, for statements that bind
// them. Neither ever yields a broken statement: a criterion with nothing to
// say contributes nothing, and what cannot be said raises.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>

// Field-type codes that decide how a value is written (those of the data-set
// library): 32 lets the value's own type decide.
namespace CritDataType {
constexpr quint8 ftUnknown = 0;
constexpr quint8 ftString = 1;
constexpr quint8 ftSmallint = 2;
constexpr quint8 ftInteger = 3;
constexpr quint8 ftWord = 4;
constexpr quint8 ftBoolean = 5;
constexpr quint8 ftFloat = 6;
constexpr quint8 ftCurrency = 7;
constexpr quint8 ftBCD = 8;
constexpr quint8 ftDate = 9;
constexpr quint8 ftTime = 10;
constexpr quint8 ftDateTime = 11;
constexpr quint8 ftLargeint = 25;
constexpr quint8 ftVariant = 32;
constexpr quint8 ftTimeStamp = 36;
constexpr quint8 ftFMTBcd = 37;
} // namespace CritDataType

// The values of criteria rendered with bound parameters, in the order their
// names (":crit1", ":crit2", ...) appear in the text.
class TCritParams
{
public:
    explicit TCritParams(const QString &prefix = QStringLiteral("crit"));

    // Registers a value and answers its placeholder, colon included.
    QString Add(const QVariant &value);
    int Count() const { return int(m_items.size()); }
    // Names without the colon, as the statement's parameters are named.
    QString NameAt(int index) const { return m_items.at(index).first; }
    QVariant ValueAt(int index) const { return m_items.at(index).second; }
    const QList<QPair<QString, QVariant>> &Items() const { return m_items; }

private:
    QString m_prefix;
    QList<QPair<QString, QVariant>> m_items;
};

class ICritValue
{
public:
    virtual ~ICritValue() = default;

    virtual quint8 GetDataType() const = 0;
    virtual QVariant GetValue() const = 0;
    virtual void SetDataType(quint8 dataType) = 0;
    virtual void SetValue(const QVariant &value) = 0;
    // "NULL" for a null value, else the literal of the type.
    virtual QString ToSQL() const = 0;
    // "NULL" for a null value, else a placeholder for the converted value.
    virtual QString ToSQL(TCritParams &params) const = 0;
};

class ICriterion
{
public:
    virtual ~ICriterion() = default;

    virtual QString ToSQL() const = 0;
    virtual QString ToSQL(TCritParams &params) const = 0;

    QString ToSql() const { return ToSQL(); }
};

using ICritValuePtr = std::shared_ptr<ICritValue>;
using ICriterionPtr = std::shared_ptr<ICriterion>;

// A junction is a criterion whose members are joined by its operator.
class IJuncao : public virtual ICriterion
{
public:
    // Appends and answers the same junction, so calls can be chained.
    virtual std::shared_ptr<IJuncao> Add(const ICriterionPtr &criterion) = 0;
    virtual QString GetOper() const = 0;
};

using IJuncaoPtr = std::shared_ptr<IJuncao>;

class IOrder
{
public:
    virtual ~IOrder() = default;

    // The property, a blank, then "asc" or "desc".
    virtual QString ToSQL() const = 0;
    virtual std::shared_ptr<IOrder> Asc() = 0;
    virtual std::shared_ptr<IOrder> Desc() = 0;
};

using IOrderPtr = std::shared_ptr<IOrder>;

class ICriteria
{
public:
    virtual ~ICriteria() = default;

    // Empties the criteria and orders; the limits and custom parameters stay.
    virtual void Clear() = 0;
    // A null criterion raises uAppCore::EArgumentoInvalido "Criterion é requerido".
    virtual std::shared_ptr<ICriteria> Add(const ICriterionPtr &criterion) = 0;
    virtual void AddOrder(const IOrderPtr &order) = 0;
    // The criteria joined by " and "; criteria with nothing to say are left
    // out, so the text never holds an empty member. No "where" is added.
    virtual QString ToSQL() const = 0;
    virtual QString ToSQL(TCritParams &params) const = 0;
    virtual QString GetWhere() const = 0;
    virtual QString GetWhere(TCritParams &params) const = 0;
    // The orders joined by ", ".
    virtual QString GetOrderBy() const = 0;
    virtual qint32 GetMaxRes() const = 0;
    virtual void SetMaxRes(qint32 value) = 0;
    virtual qint32 GetSkipCount() const = 0;
    virtual void SetSkipCount(qint32 value) = 0;
    virtual QString GetCustomParams() const = 0;
    virtual void SetCustomParams(const QString &value) = 0;
};

using ICriteriaPtr = std::shared_ptr<ICriteria>;

// Makes criteria. dataType is a CritDataType code: 32 when the value's own
// type decides, 3 for integer keys, 11 for date-time ranges.
class IRestricoesFactory
{
public:
    virtual ~IRestricoesFactory() = default;

    // oper one of "=", ">", "<", "<=", ">=", "<>" exactly; any other raises
    // uAppCore::EArgumentoInvalido "Operador não suportado: <oper>". A null
    // value renders as "is NULL" with "=" and "is not NULL" with "<>"; with
    // any other operator rendering raises uAppCore::EArgumentoInvalido.
    virtual ICriterionPtr
    Compare(const QString &propName, const QString &oper, const QVariant &value, quint8 dataType)
        = 0;
    virtual ICriterionPtr
    CompareProperty(const QString &propName, const QString &oper, const QString &otherPropName)
        = 0;
    virtual ICriterionPtr And(const ICriterionPtr &left, const ICriterionPtr &right) = 0;
    // With dataType 32 and a date on either side both bounds are written as dates.
    // A null bound raises uAppCore::EArgumentoInvalido when the text is rendered.
    virtual ICriterionPtr
    Between(const QString &propName, const QVariant &low, const QVariant &high, quint8 dataType)
        = 0;
    virtual ICriterionPtr Eq(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr EqProperty(const QString &propName, const QString &otherPropName) = 0;
    virtual ICriterionPtr Ge(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr GeProperty(const QString &propName, const QString &otherPropName) = 0;
    virtual ICriterionPtr Gt(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr GtProperty(const QString &propName, const QString &otherPropName) = 0;
    // values: a list gives one value per element, anything else one value. An
    // empty list or a null element raises uAppCore::EArgumentoInvalido when the
    // text is rendered.
    virtual ICriterionPtr In(const QString &propName, const QVariant &values, quint8 dataType) = 0;
    virtual ICriterionPtr IsNotNull(const QString &propName) = 0;
    virtual ICriterionPtr IsNull(const QString &propName) = 0;
    virtual ICriterionPtr Le(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr LeProperty(const QString &propName, const QString &otherPropName) = 0;
    // A text without "%" gets one appended (prefix search); other values as given.
    virtual ICriterionPtr Like(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr Lt(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr LtProperty(const QString &propName, const QString &otherPropName) = 0;
    virtual ICriterionPtr Ne(const QString &propName, const QVariant &value, quint8 dataType) = 0;
    virtual ICriterionPtr NeProperty(const QString &propName, const QString &otherPropName) = 0;
    virtual ICriterionPtr Not(const ICriterionPtr &criterion) = 0;
    virtual ICriterionPtr Or(const ICriterionPtr &left, const ICriterionPtr &right) = 0;
    // The text as it stands; the values only travel with the JSON form.
    virtual ICriterionPtr Sql(const QString &sql, const QVariant &values, quint8 dataType) = 0;
    virtual IJuncaoPtr Conjunction() = 0;
    virtual IJuncaoPtr Disjunction() = 0;
    virtual IOrderPtr Asc(const QString &propName) = 0;

    // Names the registers and dialogs use for the same criteria.
    ICriterionPtr NotEq(const QString &propName, const QVariant &value, quint8 dataType)
    {
        return Ne(propName, value, dataType);
    }
    ICriterionPtr Like(const QString &propName, const QVariant &value)
    {
        return Like(propName, value, CritDataType::ftVariant);
    }
    IJuncaoPtr Or() { return Disjunction(); }
};

class IOrdensFactory
{
public:
    virtual ~IOrdensFactory() = default;

    virtual IOrderPtr Asc(const QString &propName) = 0;
    virtual IOrderPtr Desc(const QString &propName) = 0;
};

class QJsonObject;

class ICriteriaFactory
{
public:
    virtual ~ICriteriaFactory() = default;

    // MaxRes -1, SkipCount 0, no custom parameters.
    virtual ICriteriaPtr NewCriteria() = 0;
    virtual ICriteriaPtr CriteriaFromJSON(const QJsonObject &json) = 0;
};

using IRestricoesFactoryPtr = std::shared_ptr<IRestricoesFactory>;
using IOrdensFactoryPtr = std::shared_ptr<IOrdensFactory>;
using ICriteriaFactoryPtr = std::shared_ptr<ICriteriaFactory>;

// The process-wide factories.
IRestricoesFactoryPtr GetRestricoesFactory();
IOrdensFactoryPtr GetOrdensFactory();
ICriteriaFactoryPtr GetCriteriaFactory();
