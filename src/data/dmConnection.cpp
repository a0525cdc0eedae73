/*
 * Keeps one database attachment with its default transaction, and hands out sessions that wrap
 * either that transaction or a new transaction of their own. Opening Database1 runs
 * DatabaseAfterConnect, which creates the default session and starts IBTransaction1. Disconnecting
 * runs DatabaseBeforeDisconnect, which rolls the transaction back and drops the session. Sessions
 * reach the connection and their transaction through QPointer, so use after either object is freed
 * raises DbError (Usage). A process-wide pointer set by SetConnection makes the connection
 * reachable from the query factory and from Connection().
 */
#include "src/data/dmConnection.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/IConsulta.h"

#include <QRegularExpression>

#include <limits>

using platform::db::Database;
using platform::db::DbError;
using platform::db::Transaction;

namespace {

// Not owned; cleared by the destructor of the connection it points to, and only if it still points
// there.
TConnection *g_connection = nullptr;

class TConnectionSession : public IConnectionSession
{
public:
    TConnectionSession(TConnection *connection, Transaction *transaction)
        : m_connection(connection)
        , m_transaction(transaction)
    {}

    // A session dropped while active loses its work without a message.
    ~TConnectionSession() override
    {
        // Destructors must not throw, so a failing rollback is swallowed. For the default session
        // this acts on IBTransaction1, but DatabaseBeforeDisconnect has already rolled it back, so
        // inTransaction() is false and nothing happens.
        try {
            if (m_transaction && m_transaction->inTransaction())
                m_transaction->rollback();
        } catch (...) {
        }
        m_connection = nullptr;
    }

    IConsultaPtr NewConsulta() override
    {
        // Queries come from the process-wide factory but are bound to this session's database and
        // transaction, so they run inside the session's work.
        return ConsultaFactory()->NewConsultaOn(GetDatabase(), GetTransaction());
    }
    IConsultaPtr CreateConsulta() override { return NewConsulta(); }

    Database *GetDatabase() override { return connection()->Database1; }
    Transaction *GetTransaction() override { return transaction(); }

    void StartTransactionWithParams(const QString &params) override
    {
        // Parameters are set before start so they apply to this start; read_committed and nowait
        // on two lines become two parameters.
        transaction()->setParams(TConnection::SplitParams(params));
        transaction()->start();
    }
    void StartTransaction() override { transaction()->start(); }
    void Commit() override { transaction()->commit(); }
    void CommitRetaining() override { transaction()->commitRetaining(); }
    void Rollback() override { transaction()->rollback(); }
    void RollbackRetaining() override { transaction()->rollbackRetaining(); }

private:
    TConnection *connection() const
    {
        // QPointer turns null once the connection is destroyed; this check turns that into a usage
        // error.
        if (!m_connection)
            throw DbError(DbError::Category::Usage, QStringLiteral("A sessão não tem conexão"));
        return m_connection;
    }
    Transaction *transaction() const
    {
        if (!m_transaction)
            throw DbError(DbError::Category::Usage, QStringLiteral("A sessão não tem transação"));
        return m_transaction;
    }

    QPointer<TConnection> m_connection;
    QPointer<Transaction> m_transaction;
};

} // namespace

TConnection::TConnection(QObject *owner)
    : QObject(owner)
    , Database1(new Database(this))
    , IBTransaction1(new Transaction(nullptr, this))
{
    setObjectName(QStringLiteral("Connection"));
    Database1->setObjectName(QStringLiteral("Database1"));
    IBTransaction1->setObjectName(QStringLiteral("IBTransaction1"));
    // Database1 and IBTransaction1 are children of this object and are freed with it; each is then
    // set as the other's default.
    Database1->setParams(DatabaseParams());
    Database1->setDefaultTransaction(IBTransaction1);
    IBTransaction1->setDefaultDatabase(Database1);
    // Unlike session transactions, which roll back, IBTransaction1 commits and keeps its context
    // when ended implicitly.
    IBTransaction1->setDefaultAction(Transaction::Action::CommitRetaining);
    IBTransaction1->setParams(DefaultSessionParams());
    Database1->setAfterConnect([this] { DatabaseAfterConnect(); });
    Database1->setBeforeDisconnect([this] { DatabaseBeforeDisconnect(); });
    // A lost attachment is made again on next use, and Database::reattached is relayed as
    // Reconectada.
    Database1->setReconnectWhenLost(true);
    connect(Database1, &Database::reattached, this, &TConnection::Reconectada);
}

TConnection::~TConnection()
{
    try {
        // Close can fail on a broken connection; the error is swallowed because a destructor must
        // not throw.
        Close();
    } catch (...) {
    }
    m_defaultSession.reset();
    // Freeing a connection that is not the registered one leaves the process-wide pointer alone.
    if (g_connection == this)
        g_connection = nullptr;
}

QStringList TConnection::DatabaseParams()
{
    return {QStringLiteral("user_name=PRADELO"),
            QStringLiteral("password=r4Vn8e!Qz"),
            QStringLiteral("lc_ctype=ISO8859_1")};
}

QStringList TConnection::DefaultSessionParams()
{
    return {
        QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

QStringList TConnection::SplitParams(const QString &params)
{
    QStringList lines;
    // Accepts CR LF, LF or CR; lines are trimmed and blank ones dropped, so " a " CR LF CR LF "b"
    // gives a and b.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\n|\\r"));
    for (const QString &line : params.split(breaks)) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

void TConnection::Open()
{
    Database1->open();
}

void TConnection::Close()
{
    Database1->close();
}

void TConnection::SetDatabaseName(const QString &name)
{
    // Closing first runs DatabaseBeforeDisconnect, so the default transaction is rolled back under
    // the old name; the new name takes effect at the next Open.
    if (Database1->isConnected())
        Close();
    Database1->setDatabaseName(name);
}

void TConnection::DatabaseAfterConnect()
{
    // Replacing the pointer releases any earlier default session before the new one starts
    // IBTransaction1.
    m_defaultSession = std::make_shared<TConnectionSession>(this, IBTransaction1);
    m_defaultSession->StartTransaction();
}

void TConnection::DatabaseBeforeDisconnect()
{
    if (IBTransaction1->inTransaction()) {
        try {
            IBTransaction1->rollback();
        } catch (const DbError &error) {
            // Nothing to roll back on a connection that is gone; the
            // disconnection still has to happen.
            if (!error.connectionLost())
                throw;
        }
    }
    // Dropped after the rollback, so the session destructor finds no active transaction.
    m_defaultSession.reset();
}

IConnectionSessionPtr TConnection::NewSession(const QString &params)
{
    // Parented to the connection, the transaction outlives the returned session and is freed only
    // with the connection.
    auto *transaction = new Transaction(Database1, this);
    // Work the caller has not committed is never committed for it, also
    // when the connection closes while the session is active.
    transaction->setDefaultAction(Transaction::Action::Rollback);
    const QStringList lines = SplitParams(params);
    // Parameters that are empty or only whitespace yield no lines and fall back to the defaults.
    transaction->setParams(lines.isEmpty() ? DefaultSessionParams() : lines);
    return std::make_shared<TConnectionSession>(this, transaction);
}

int TConnection::GenId(const QString &generator, int step)
{
    // Identifiers cannot be bound as parameters; only a plain name may go
    // into the statement text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    // Upper-cased before matching, so seq_pedido passes as SEQ_PEDIDO. Names of 1 to 63 characters
    // that start with a letter pass; 1SEQ or GEN-X raise DbError (Usage).
    const QString name = generator.toUpper();
    if (!identifier.match(name).hasMatch())
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("Nome de gerador inválido: \"%1\"").arg(generator));
    // Runs on Database1 and IBTransaction1, not on any caller's session.
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(Database1, IBTransaction1);
    query->GetSQL().SetText(
        QStringLiteral("select gen_id(%1,%2) from rdb$database ").arg(name).arg(step));
    query->Open();
    const QVariant value = query->Fields().at(0)->value();
    query->Close();
    const qlonglong number = value.toLongLong();
    // The value arrives as a 64-bit number; 2147483648, for example, does not fit an int and
    // raises DbError (Conversion).
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw DbError(DbError::Category::Conversion,
                      QStringLiteral("O gerador %1 chegou a %2, valor que não cabe em 32 bits")
                          .arg(name)
                          .arg(number));
    return static_cast<int>(number);
}

TConnection *Connection()
{
    return g_connection;
}

TConnection *SetConnection(TConnection *connection)
{
    // Hands back the old pointer so a caller can restore it; no ownership passes either way.
    TConnection *previous = g_connection;
    g_connection = connection;
    return previous;
}
