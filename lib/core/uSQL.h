#pragma once

// The select-statement builder the query objects hold: clauses and a list of
// conditions in, the statement text out. Setting a clause does not rebuild
// the text; BuildSQL() does, and then fires the change event.
//
//   select [first n | top n] [skip n] [distinct ]<fields>
//   from <from>
//   [where (c1) and (c2) ...]
//   [group by ...] [having ...] [order by ...]
// every line ended by CR LF.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ISQLObj;
using ISQLObjPtr = std::shared_ptr<ISQLObj>;
using TSQLChangeEvent = std::function<void(ISQLObj &sender)>;

class ISQLObj
{
public:
    virtual ~ISQLObj() = default;

    virtual QString GetSQL() const = 0;
    // The conditions, each in parentheses, joined by " and "; empty without any.
    virtual QString GetWhere() const = 0;
    virtual bool GetDistinct() const = 0;
    virtual void SetDistinct(bool value) = 0;
    virtual QString GetFrom() const = 0;
    virtual void SetFrom(const QString &value) = 0;
    virtual QString GetGroupBy() const = 0;
    virtual void SetGroupBy(const QString &value) = 0;
    virtual QString GetHaving() const = 0;
    virtual void SetHaving(const QString &value) = 0;
    virtual QString GetOrderBy() const = 0;
    virtual void SetOrderBy(const QString &value) = 0;
    virtual QString GetFields() const = 0;
    virtual void SetFields(const QString &value) = 0;
    // The builder's own list: callers fill it directly.
    virtual QStringList &GetConditions() = 0;
    virtual void SetConditions(const QStringList &conditions) = 0;
    virtual TSQLChangeEvent GetOnChange() const = 0;
    virtual void SetOnChange(TSQLChangeEvent handler) = 0;
    // Row limit; -1 means none.
    virtual qint32 GetFirst() const = 0;
    virtual void SetFirst(qint32 value) = 0;
    // Rows to skip; 0 means none.
    virtual qint32 GetSkip() const = 0;
    virtual void SetSkip(qint32 value) = 0;
    virtual void BuildSQL() = 0;
};

class TSQL : public ISQLObj
{
public:
    // Dialect 0 writes "first"/"skip" (the server's words); 1 writes "top".
    explicit TSQL(quint8 dialect = 0);

    QString GetSQL() const override { return m_sql; }
    QString GetWhere() const override;
    bool GetDistinct() const override { return m_distinct; }
    void SetDistinct(bool value) override { m_distinct = value; }
    QString GetFrom() const override { return m_from; }
    void SetFrom(const QString &value) override { m_from = value; }
    QString GetGroupBy() const override { return m_groupBy; }
    void SetGroupBy(const QString &value) override { m_groupBy = value; }
    QString GetHaving() const override { return m_having; }
    void SetHaving(const QString &value) override { m_having = value; }
    QString GetOrderBy() const override { return m_orderBy; }
    void SetOrderBy(const QString &value) override { m_orderBy = value; }
    QString GetFields() const override { return m_fields; }
    void SetFields(const QString &value) override { m_fields = value; }
    QStringList &GetConditions() override { return m_conditions; }
    void SetConditions(const QStringList &conditions) override { m_conditions = conditions; }
    TSQLChangeEvent GetOnChange() const override { return m_onChange; }
    void SetOnChange(TSQLChangeEvent handler) override { m_onChange = std::move(handler); }
    qint32 GetFirst() const override { return m_first; }
    void SetFirst(qint32 value) override { m_first = value; }
    qint32 GetSkip() const override { return m_skip; }
    void SetSkip(qint32 value) override { m_skip = value; }
    quint8 Dialect() const { return m_dialect; }
    void BuildSQL() override;

protected:
    void DoChange();

private:
    QString m_sql;
    bool m_distinct = false;
    QString m_groupBy;
    QString m_from;
    QString m_orderBy;
    QString m_fields;
    QString m_having;
    QStringList m_conditions;
    TSQLChangeEvent m_onChange;
    qint32 m_first = -1;
    qint32 m_skip = 0;
    quint8 m_dialect;
};
