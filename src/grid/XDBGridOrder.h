#pragma once

// Sorting through the data set. The grid never sorts rows itself: it
// rewrites a property of the data set (its index field names, its command
// text or its SQL list) and reopens it where needed. Which property applies
// is decided by a process-wide table of rules keyed by the data set's class
// name; without a rule the grid leaves the sorting to the application
// (OnOrderChanged).
//
// Order texts are comma-separated field names, each optionally followed by
// " DESC" or " ASC" ("F1,F2 DESC"); the index form uses ";" instead.
//
// SQL is never built from unchecked text: the grid turns its order into
// SQL from its own columns' field names (BuildOrderClause), and the SQL
// rewrite only replaces (or appends) the statement's own top-level ORDER BY
// clause, leaving subqueries, window clauses, ROWS, OFFSET/FETCH, FOR
// UPDATE and WITH LOCK as they are. A statement it cannot read is refused.

#include "lib/core/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class TXCustomDBGrid;

namespace platform::db {
class DataSet;
}

// A property named by a rule or a path that the data set does not have.
MDFE_DECLARE_EXCEPTION(EPropertyError, Exception);

enum TChangeOrderKind : std::uint8_t { okIndexFieldNames, okCommandText, okSQLText, okCustom };

using TChangeOrderCondition = std::function<bool(platform::db::DataSet *, TChangeOrderKind)>;
using TChangeOrderApply = std::function<void(TXCustomDBGrid *, const QString &)>;
using TChangeOrderRead = std::function<QString(TXCustomDBGrid *)>;

struct TChangeOrderItem
{
    // Compared exactly with the data set's class name (DataSetClassName).
    QString ClassName;
    TChangeOrderKind Kind = okIndexFieldNames;
    // The data set can only sort ascending by this rule.
    bool AscendOnly = false;
    // Absent: always.
    TChangeOrderCondition Condition;
    // Empty: the kind's default property.
    QString PropertyPath;
    // okCustom rules only.
    TChangeOrderApply ApplyHandler;
    TChangeOrderRead ReadHandler;

    // The property the rule reads and writes.
    QString EffectivePath() const;
};

class TChangeOrderList
{
public:
    // Registers the standard rules.
    TChangeOrderList();

    TChangeOrderItem *Add(const QString &className, TChangeOrderKind kind,
                          const QString &propertyPath = {}, TChangeOrderCondition condition = {},
                          bool ascendOnly = false);
    // The last qualifying rule for the data set (later registrations
    // override earlier ones); null when none.
    TChangeOrderItem *Find(platform::db::DataSet *dataSet, bool applying) const;
    int Count() const { return int(m_items.size()); }
    TChangeOrderItem *Items(int index) const { return m_items.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<TChangeOrderItem>> m_items;
};

// The process-wide rule table, made on first use.
TChangeOrderList &ChangeOrderList();
// Drops the table (tests); the next use makes it again with the standard rules.
void ResetChangeOrderList();

// The name the rules know a data set's class by: the platform data set a
// class of ours stands in for ("TClientDataSet" for the client data set,
// "TIBQuery" for the query data set), else its own class name.
QString DataSetClassName(const platform::db::DataSet *dataSet);

// Conditions of the standard rules.
bool ClientDataSetOrderCondition(platform::db::DataSet *dataSet, TChangeOrderKind kind);
bool SQLClientDataSetOrderCondition(platform::db::DataSet *dataSet, TChangeOrderKind kind);
bool SimpleDataSetOrderCondition(platform::db::DataSet *dataSet, TChangeOrderKind kind);
bool ADODataSetOrderCondition(platform::db::DataSet *dataSet, TChangeOrderKind kind);

// Properties by path: "A.B" is property B of the object held in property A.
// A missing segment raises EPropertyError.
QObject *ReadPropertyPath(QObject *object, QString &path);
QString GetStrPropertyPath(QObject *object, const QString &path);
void SetStrPropertyPath(QObject *object, const QString &path, const QString &value);
QString GetEnumPropertyPath(QObject *object, const QString &path);
// A string-list property read directly on the object; nullopt when absent
// or of another type.
std::optional<QStringList> GetStringListProperty(QObject *object, const QString &name);

QString OrderToIndexFieldNames(const QString &orderText);
QString IndexFieldNamesToOrder(const QString &indexFieldNames);

// The order text of the statement's top-level ORDER BY (empty without one
// or when the text cannot be read).
QString ExtractOrderBy(const QStringList &lines);
// Puts the order into the statement: replaces the items of its top-level
// ORDER BY, removes the clause for an empty order, or adds one where the
// statement has none. False, with the lines unchanged, when the statement
// cannot be read safely or the order is not a plain list of field names.
bool ReplaceOrderBy(QStringList &lines, const QString &orderText);
// The SQL order of an order text whose items all name columns of the grid
// (names that are not plain identifiers are quoted); nullopt otherwise.
std::optional<QString> BuildOrderClause(const TXCustomDBGrid &grid, const QString &orderText);
// A field name as SQL reads it.
QString SqlIdentifier(const QString &name);
