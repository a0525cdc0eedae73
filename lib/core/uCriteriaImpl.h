/*
 * Declares the criterion tree that renders to SQL filter and ordering text and round-trips through
 * JSON. Every criterion derives from TCriterion, whose two ToSQL overloads both run the one Render
 * method, passing either null or the caller's TCritParams. Leaf expressions hold property names,
 * an operator string and TCritValue objects, while TLogicalExpression, TNotExpression and TJuncao
 * hold child criteria by shared pointer, so trees nest to any depth. TCriteria gathers top-level
 * criteria, orders and paging fields. Reading JSON back depends on the "ClassName" string that
 * TCriterion::ToJSON writes, which TCriterionFactory maps to a registered class.
 */
#pragma once

// The criteria classes, their JSON form and the factories. Callers build
// criteria through the factories (lib/core/uCriteria.h); the classes are
// public for the JSON reader and for tests.

#include "lib/core/uCriteria.h"

#include "lib/core/Exception.h"
#include "lib/core/uJSONSerializable.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// "Class %s not found": a JSON node names no registered class.
MDFE_DECLARE_EXCEPTION(EClassNotFound, Exception);

using TCritValues = QList<ICritValuePtr>;

// A single value paired with a data-type code, usable both as ICritValue and through the JSON
// interface.
class TCritValue : public TJSONSerializable, public ICritValue
{
public:
    TCritValue() = default;
    // The data-type code is stored as given; the accessors below let it be changed after
    // construction.
    TCritValue(const QVariant &value, quint8 dataType);

    quint8 GetDataType() const override { return m_dataType; }
    QVariant GetValue() const override { return m_value; }
    void SetDataType(quint8 dataType) override { m_dataType = dataType; }
    void SetValue(const QVariant &value) override { m_value = value; }
    QString ToSQL() const override;
    QString ToSQL(TCritParams &params) const override;

    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

    bool IsNull() const;
    // The code that applies: DataType, or for 32 the one the value's type gives.
    quint8 EffectiveDataType() const;
    // The code a value's own type gives.
    static quint8 DataTypeOf(const QVariant &value);
    // The value converted to what its code asks for, as it is bound.
    QVariant ParamValue() const;

private:
    // Stays ftUnknown for a default-built value until SetDataType or FromJSON sets it.
    quint8 m_dataType = CritDataType::ftUnknown;
    QVariant m_value;
};

// ICriterion is inherited virtually, so a class that also reaches ICriterion through another base
// keeps a single ICriterion subobject instead of two ambiguous ones.
class TCriterion : public TJSONSerializable, public virtual ICriterion
{
public:
    // Both overloads go through Render, so the SQL text is built in one place for literal and
    // parameterised output alike.
    QString ToSQL() const override { return Render(nullptr); }
    QString ToSQL(TCritParams &params) const override { return Render(&params); }

    // Each concrete class returns its own C++ class name, and the JSON reader picks the class from
    // it. A subclass that did not override this would be read back as its base.
    virtual QString ClassName() const = 0;
    // Writes "ClassName"; descendants add their members.
    void ToJSON(QJsonObject &json) override;

protected:
    // params null: values as literals.
    virtual QString Render(TCritParams *params) const = 0;
};

// A property compared by an operator string with one value.
class TSimpleExpression : public TCriterion
{
public:
    TSimpleExpression() = default;
    // The value is held through a shared pointer, so the caller and this expression refer to the
    // same value object.
    TSimpleExpression(const QString &propName, const QString &oper, const ICritValuePtr &value);

    QString ClassName() const override { return QStringLiteral("TSimpleExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

    QString PropName() const { return m_propName; }
    QString Oper() const { return m_oper; }
    ICritValuePtr Value() const { return m_value; }

protected:
    QString Render(TCritParams *params) const override;

private:
    QString m_propName;
    QString m_oper;
    ICritValuePtr m_value;
};

// A property compared by an operator string with a second property, so it holds no values.
class TPropertyExpression : public TCriterion
{
public:
    TPropertyExpression() = default;
    TPropertyExpression(const QString &propName, const QString &oper, const QString &otherPropName);

    QString ClassName() const override { return QStringLiteral("TPropertyExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

protected:
    QString Render(TCritParams *params) const override;

private:
    QString m_propName;
    QString m_oper;
    QString m_otherPropName;
};

// A property tested against a low and a high value, each held through its own shared pointer.
class TBetweenExpression : public TCriterion
{
public:
    TBetweenExpression() = default;
    TBetweenExpression(const QString &propName,
                       const ICritValuePtr &lowValue,
                       const ICritValuePtr &highValue);

    QString ClassName() const override { return QStringLiteral("TBetweenExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

    ICritValuePtr LowValue() const { return m_lowValue; }
    ICritValuePtr HighValue() const { return m_highValue; }

protected:
    QString Render(TCritParams *params) const override;

private:
    QString m_propName;
    ICritValuePtr m_lowValue;
    ICritValuePtr m_highValue;
};

// A property tested against a list of values kept in the order given.
class TInExpression : public TCriterion
{
public:
    TInExpression() = default;
    TInExpression(const QString &propName, const TCritValues &values);

    QString ClassName() const override { return QStringLiteral("TInExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

    // The reference points into this object and is valid only while the expression lives.
    const TCritValues &Values() const { return m_values; }

protected:
    QString Render(TCritParams *params) const override;

private:
    QString m_propName;
    TCritValues m_values;
};

// Tests one property for null.
class TNullExpression : public TCriterion
{
public:
    TNullExpression() = default;
    explicit TNullExpression(const QString &propName);

    QString ClassName() const override { return QStringLiteral("TNullExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

protected:
    QString Render(TCritParams *params) const override;

    // Protected rather than private so TNotNullExpression's Render can read the property name.
    QString m_propName;
};

// Reuses the base's constructors, fields and JSON methods, so its JSON differs from
// TNullExpression only by the ClassName it writes.
class TNotNullExpression : public TNullExpression
{
public:
    using TNullExpression::TNullExpression;

    QString ClassName() const override { return QStringLiteral("TNotNullExpression"); }

protected:
    QString Render(TCritParams *params) const override;
};

// Two child criteria joined by an operator string; both children are shared pointers and may
// themselves be any criterion.
class TLogicalExpression : public TCriterion
{
public:
    TLogicalExpression() = default;
    TLogicalExpression(const ICriterionPtr &left, const QString &oper, const ICriterionPtr &right);

    QString ClassName() const override { return QStringLiteral("TLogicalExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

protected:
    QString Render(TCritParams *params) const override;

private:
    ICriterionPtr m_left;
    QString m_oper;
    ICriterionPtr m_right;
};

// Wraps one child criterion, held by shared pointer.
class TNotExpression : public TCriterion
{
public:
    TNotExpression() = default;
    explicit TNotExpression(const ICriterionPtr &criterion);

    QString ClassName() const override { return QStringLiteral("TNotExpression"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

protected:
    QString Render(TCritParams *params) const override;

private:
    ICriterionPtr m_criterion;
};

// Raw SQL text with a list of values kept alongside it.
class TSQLCriterion : public TCriterion
{
public:
    TSQLCriterion() = default;
    TSQLCriterion(const QString &sql, const TCritValues &values);

    QString ClassName() const override { return QStringLiteral("TSQLCriterion"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

    const TCritValues &Values() const { return m_values; }

protected:
    QString Render(TCritParams *params) const override;

private:
    QString m_sql;
    TCritValues m_values;
};

// Holds any number of child criteria under one operator. The enable_shared_from_this base lets a
// member hand out a shared pointer to this object; that only works once the object is already
// owned by a std::shared_ptr.
class TJuncao : public TCriterion, public IJuncao, public std::enable_shared_from_this<TJuncao>
{
public:
    // The operator is fixed here; there is no setter for it.
    explicit TJuncao(const QString &oper);

    IJuncaoPtr Add(const ICriterionPtr &criterion) override;
    QString GetOper() const override { return m_oper; }
    // Narrows the list size to int.
    int Count() const { return int(m_criteria.size()); }

    QString ClassName() const override { return QStringLiteral("TJuncao"); }
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

protected:
    QString Render(TCritParams *params) const override;

private:
    // Children keep the order in which Add received them.
    QList<ICriterionPtr> m_criteria;
    QString m_oper;
};

// Exists to give its own ClassName, so the JSON reader restores this subclass rather than a bare
// TJuncao.
class TConjuncao : public TJuncao
{
public:
    TConjuncao();
    QString ClassName() const override { return QStringLiteral("TConjuncao"); }
};

// Like TConjuncao, its own ClassName keeps it distinct when read back from JSON.
class TDisjuncao : public TJuncao
{
public:
    TDisjuncao();
    QString ClassName() const override { return QStringLiteral("TDisjuncao"); }
};

// One ordering entry: a property name plus a direction flag. As with TJuncao, handing out a
// pointer to itself through the shared_from_this base needs the object to be owned by a
// std::shared_ptr.
class TOrder : public TJSONSerializable, public IOrder, public std::enable_shared_from_this<TOrder>
{
public:
    TOrder() = default;
    TOrder(const QString &propName, bool asc);

    QString ToSQL() const override;
    IOrderPtr Asc() override;
    IOrderPtr Desc() override;

    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

private:
    QString m_propName;
    // A default-built order is ascending until changed.
    bool m_asc = true;
};

// The top-level query description. The criteria and order lists keep insertion order until Clear,
// and the paging fields and custom text are plain stored values set through their setters.
class TCriteria : public TJSONSerializable,
                  public ICriteria,
                  public std::enable_shared_from_this<TCriteria>
{
public:
    void Clear() override;
    ICriteriaPtr Add(const ICriterionPtr &criterion) override;
    void AddOrder(const IOrderPtr &order) override;
    QString ToSQL() const override;
    QString ToSQL(TCritParams &params) const override;
    QString GetWhere() const override;
    QString GetWhere(TCritParams &params) const override;
    QString GetOrderBy() const override;
    qint32 GetMaxRes() const override { return m_maxRes; }
    void SetMaxRes(qint32 value) override { m_maxRes = value; }
    qint32 GetSkipCount() const override { return m_skipCount; }
    void SetSkipCount(qint32 value) override { m_skipCount = value; }
    QString GetCustomParams() const override { return m_customParams; }
    void SetCustomParams(const QString &value) override { m_customParams = value; }

    // "MaxRes" or "SkipCount" outside 32 signed bits raise ERangeError and
    // leave the object as it was.
    void ToJSON(QJsonObject &json) override;
    void FromJSON(const QJsonObject &json) override;

private:
    QString Join(TCritParams *params) const;

    QList<ICriterionPtr> m_critList;
    QList<IOrderPtr> m_ordList;
    // Starts at -1, with skip count at 0, until a setter or FromJSON changes them.
    qint32 m_maxRes = -1;
    qint32 m_skipCount = 0;
    QString m_customParams;
};

// Only static members; the deleted constructor stops anyone from creating an instance.
class TCriterionFactory
{
public:
    TCriterionFactory() = delete;

    // Builds the registered class that "ClassName" names from the same
    // object; EClassNotFound "Class <name> not found" when none.
    static ICriterionPtr CreateFromJSON(const QJsonObject &json);
    // Any registered class (TCritValue and TCriteria included) as the base.
    static std::shared_ptr<TJSONSerializable> CreateObjectFromJSON(const QJsonObject &json);
    // Reports whether a class name can be built by the two Create methods.
    static bool IsRegistered(const QString &className);
};

// The using declarations bring the base's other Like and Or overloads into scope. Without them,
// declaring Like and Or here would hide every base overload with a different signature.
class TRestricoesFactory : public IRestricoesFactory
{
public:
    using IRestricoesFactory::Like;
    using IRestricoesFactory::Or;

    ICriterionPtr Compare(const QString &propName,
                          const QString &oper,
                          const QVariant &value,
                          quint8 dataType) override;
    ICriterionPtr CompareProperty(const QString &propName,
                                  const QString &oper,
                                  const QString &otherPropName) override;
    ICriterionPtr And(const ICriterionPtr &left, const ICriterionPtr &right) override;
    ICriterionPtr Between(const QString &propName,
                          const QVariant &low,
                          const QVariant &high,
                          quint8 dataType) override;
    ICriterionPtr Eq(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr EqProperty(const QString &propName, const QString &otherPropName) override;
    ICriterionPtr Ge(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr GeProperty(const QString &propName, const QString &otherPropName) override;
    ICriterionPtr Gt(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr GtProperty(const QString &propName, const QString &otherPropName) override;
    // The values arrive as a single QVariant together with one data-type code for all of them.
    ICriterionPtr In(const QString &propName, const QVariant &values, quint8 dataType) override;
    ICriterionPtr IsNotNull(const QString &propName) override;
    ICriterionPtr IsNull(const QString &propName) override;
    ICriterionPtr Le(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr LeProperty(const QString &propName, const QString &otherPropName) override;
    ICriterionPtr Like(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr Lt(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr LtProperty(const QString &propName, const QString &otherPropName) override;
    ICriterionPtr Ne(const QString &propName, const QVariant &value, quint8 dataType) override;
    ICriterionPtr NeProperty(const QString &propName, const QString &otherPropName) override;
    ICriterionPtr Not(const ICriterionPtr &criterion) override;
    ICriterionPtr Or(const ICriterionPtr &left, const ICriterionPtr &right) override;
    // Takes the values as one QVariant with one data-type code, as In does.
    ICriterionPtr Sql(const QString &sql, const QVariant &values, quint8 dataType) override;
    IJuncaoPtr Conjunction() override;
    IJuncaoPtr Disjunction() override;
    IOrderPtr Asc(const QString &propName) override;
};

// Builds single TOrder entries for either direction.
class TOrdensFactory : public IOrdensFactory
{
public:
    IOrderPtr Asc(const QString &propName) override;
    IOrderPtr Desc(const QString &propName) override;
};

// Creates new TCriteria objects, or builds one from a JSON object.
class TCriteriaFactory : public ICriteriaFactory
{
public:
    ICriteriaPtr NewCriteria() override;
    ICriteriaPtr CriteriaFromJSON(const QJsonObject &json) override;
};
