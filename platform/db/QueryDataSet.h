#pragma once

// A data set over one SQL statement: opening runs the statement in its
// transaction and fetches every row into memory; the fields are made from
// the columns the server describes. This is the read side the query
// objects and the registers stand on; writing back goes through a provider
// or a cached-updates layer built on top.
//
// Opening starts the transaction when it is not active, as the data sets of
// the original database library did. Changing the SQL text closes the data
// set and re-reads the named parameters; a parameter whose name survives
// keeps its value.
//
// Column types become field types: smallint → Smallint, integer → Integer,
// bigint → LargeInt, numeric/decimal with a scale → BCD (size = scale),
// float/double → Float, date/time/timestamp → Date/Time/DateTime,
// char/varchar → String (size in characters), text blob → Memo, other blobs
// and OCTETS text → Blob, boolean → Boolean. The field's origin is
// "RELATION.COLUMN" when the column comes from a table.

#include "platform/db/DataSet.h"
#include "platform/db/Params.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace platform::db {

class Database;
class Statement;
class Transaction;
struct Column;

class QueryDataSet : public DataSet
{
    Q_OBJECT

public:
    explicit QueryDataSet(QObject *parent = nullptr);
    ~QueryDataSet() override;

    Database *database() const { return m_database; }
    void setDatabase(Database *database);
    // Null: the database's default transaction.
    Transaction *transaction() const;
    void setTransaction(Transaction *transaction);

    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    // Lines joined with CR LF, as a string list's text.
    QString sqlText() const;
    void setSqlText(const QString &text);

    ParamList &params() { return m_params; }
    const ParamList &params() const { return m_params; }
    Param &paramByName(const QString &name) { return m_params.byName(name); }

    // Runs the statement as a command (insert, update, delete, DDL, execute
    // procedure) without opening the data set.
    void execSQL();
    // Rows changed by the last execSQL().
    qint64 rowsAffected() const { return m_rowsAffected; }

    // The field type a column becomes, and its definition.
    static FieldDef fieldDefFor(const Column &column);

protected:
    void openData(FieldDefs &defs, std::shared_ptr<RowSet> &rows) override;

private:
    // The prepared statement, kept while text, database and transaction stay.
    Statement &statement(Transaction &transaction);
    Transaction &readyTransaction();

    QPointer<Database> m_database;
    QPointer<Transaction> m_transaction;
    QStringList m_sql;
    ParamList m_params;
    qint64 m_rowsAffected = 0;
    std::unique_ptr<Statement> m_statement;
};

} // namespace platform::db
