#pragma once

// One SQL statement on a connection, run in a transaction.
//
//   Statement st(db, tr);
//   st.setSql("select nome from cliente where codigo = :codigo");
//   st.params().byName("codigo").setAsInteger(7);
//   st.execute();                       // a SELECT fetches its first row
//   while (!st.eof()) { st.value("NOME"); st.next(); }
//
// setSql() rewrites named parameters (see ParamRewrite.h) and makes them
// available at once; parameter values survive a new text that uses the same
// names. The statement is prepared on first execute (or by prepare()) and
// again after the connection was closed and reopened. A statement that is
// not a SELECT but returns values (execute procedure, "returning") has them
// as its one row after execute(). The transaction must be active.
//
// Column values are QVariants: a null column is a null QVariant; smallint
// and integer read as int, bigint as qlonglong, numeric/decimal with a scale
// as Decimal, float and double precision as double, date/time/timestamp as
// QDate/QTime/QDateTime, char (trailing blanks removed) and varchar as
// QString, OCTETS text as QByteArray, text blobs as QString, other blobs as
// QByteArray, BOOLEAN as bool.

#include "platform/db/Params.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
} // namespace Firebird

namespace platform::db {

class Database;
class Transaction;

namespace detail {
struct InField; // one value as a statement's message carries it
}

enum class SqlType {
    Unknown,
    Null,
    SmallInt,
    Integer,
    BigInt,
    Float,
    Double,
    Date,
    Time,
    Timestamp,
    Char,
    VarChar,
    TextBlob,
    Blob,
    Boolean,
};

struct Column
{
    QString name;      // the name the statement gives the column (its alias)
    QString fieldName; // the table column behind it, empty for expressions
    QString relation;  // the table, empty for expressions
    SqlType type = SqlType::Unknown;
    int scale = 0; // decimal places of a numeric/decimal (0 for integers)
    int size = 0;  // characters for text, bytes otherwise
    bool nullable = true;
    bool binaryText = false; // OCTETS char/varchar, read as QByteArray
};

// Whether execute() asks the engine how many rows the statement touched:
// one more call into the engine per execute, worth it only where the count
// is looked at.
enum class RowCount { Counted, NotCounted };

enum class StatementType {
    Unknown,
    Select,
    SelectForUpdate,
    Insert,
    Update,
    Delete,
    ExecProcedure,
    Ddl,
    Other,
};

class Statement
{
public:
    // Runs in the database's default transaction unless one is given.
    explicit Statement(Database &database, Transaction *transaction = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Database *database() const;
    Transaction *transaction() const;
    void setTransaction(Transaction *transaction);

    const QString &sql() const { return m_sql; }
    void setSql(const QString &sql);
    // The text sent to the server ("?" in place of the names).
    const QString &rewrittenSql() const { return m_rewritten; }
    // Off: the text goes to the server as it is, as for "execute block"
    // (DDL of procedures and triggers, whose bodies use ":variable").
    // Parameters, if any, are then the server's "?" by position.
    bool paramCheck() const { return m_paramCheck; }
    void setParamCheck(bool on);

    ParamList &params() { return m_params; }
    const ParamList &params() const { return m_params; }
    Param &param(const QString &name) { return m_params.byName(name); }

    void prepare();
    bool isPrepared() const { return m_statement != nullptr; }
    void unprepare();
    StatementType type();
    // The server's plan of the prepared statement ("PLAN (M INDEX (...))"),
    // empty for a statement without one.
    QString plan();

    void execute(RowCount rowCount = RowCount::Counted);
    // Fetches the next row; false (and eof() true) after the last.
    bool next();
    bool eof() const { return m_eof; }
    bool isOpen() const { return m_cursor != nullptr; }
    // Ends the current result; the statement stays prepared.
    void close();

    // Columns are known after prepare().
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const Column &column(int index) const { return m_columns.at(index); }
    const QList<Column> &columns() const { return m_columns; }
    // Case-insensitive; -1 when absent.
    int columnIndex(const QString &name) const;

    QVariant value(int index) const;
    // Raises DbError (Usage) naming the column when absent.
    QVariant value(const QString &name) const;
    const QVariantList &row() const { return m_row; }

    // Rows inserted, updated or deleted by the last execute(); -1 when it
    // was run with RowCount::NotCounted.
    qint64 rowsAffected() const { return m_rowsAffected; }

private:
    friend class Database;
    void releaseHandles();
    // The connection was lost: handles go, and a cursor that was open says
    // so at its next fetch instead of seeming to end.
    void abandonHandles();
    void fetchRow();
    QVariant decode(int index);
    // recover: a lost connection is attached again first (only where no
    // handle of this statement is in use).
    Transaction &activeTransaction(bool recover = true) const;

    QPointer<Database> m_database;
    QPointer<Transaction> m_transaction;
    QString m_sql;
    QString m_rewritten;
    QStringList m_positions;
    // The parameter each named position takes, found when the list is made
    // rather than by name at every execution.
    std::vector<int> m_positionIndex;
    void mapPositions();
    bool m_executeBlock = false;
    bool m_paramCheck = true;
    ParamList m_params;
    QList<Column> m_columns;
    QVariantList m_row;
    bool m_eof = true;
    bool m_cursorLost = false;
    qint64 m_rowsAffected = 0;
    StatementType m_type = StatementType::Unknown;

    struct InDescription
    {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
    };
    std::vector<InDescription> m_inDescribed;
    std::vector<InDescription> m_inLayoutParts; // of m_inLayout, one per value
    Firebird::IMessageMetadata *m_inLayout = nullptr;
    std::vector<std::pair<unsigned, unsigned>> m_inOffsets; // value and null offsets
    unsigned m_inLength = 0;

    std::vector<detail::InField> m_inFields; // kept from one execute to the next
    std::vector<char> m_inBuffer;

    Firebird::IStatement *m_statement = nullptr;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    QByteArray m_outBuffer;
    // Where each column lies in m_outBuffer, asked of the metadata once per
    // prepare rather than for every value read.
    struct OutSlot
    {
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned type = 0; // without the nullable bit
        unsigned length = 0;
    };
    std::vector<OutSlot> m_outSlots;
};

// A savepoint in the active transaction, for work that must be taken back
// whole when one of its steps fails: release() keeps the work, rollback()
// takes it back. Left by an exception without either, the destructor takes
// the work back without raising: the error leaving the scope is the one to
// report, also when the transaction is gone.
class Savepoint
{
public:
    Savepoint(Database &database, Transaction *transaction, const QString &name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    void release();
    void rollback();

private:
    void run(const QString &sql);

    Database &m_database;
    Transaction *m_transaction;
    QString m_name;
    bool m_finished = false;
};

} // namespace platform::db
