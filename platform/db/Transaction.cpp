#include "platform/db/Transaction.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbClient.h"

namespace platform::db {

namespace {

struct TpbWord
{
    const char *name;
    unsigned char tag;
};

constexpr TpbWord kTpbWords[] = {
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"concurrency", isc_tpb_concurrency},
    {"consistency", isc_tpb_consistency},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
};

DbError notActive()
{
    return DbError(DbError::Category::Transaction, QStringLiteral("A transação não está ativa"));
}

} // namespace

Transaction::Transaction(Database *database, QObject *parent)
    : QObject(parent)
{
    setDefaultDatabase(database);
}

Transaction::~Transaction()
{
    if (inTransaction())
        endQuietly(m_defaultAction);
    if (m_database)
        m_database->unregisterTransaction(this);
}

Database *Transaction::defaultDatabase() const
{
    return m_database;
}

void Transaction::setDefaultDatabase(Database *database)
{
    if (database == m_database)
        return;
    if (inTransaction())
        throw DbError(
            DbError::Category::Transaction,
            QStringLiteral("Não é possível trocar o banco de dados de uma transação ativa"));
    if (m_database)
        m_database->unregisterTransaction(this);
    m_database = database;
    if (m_database)
        m_database->registerTransaction(this);
}

QByteArray Transaction::buildTpb(const QStringList &params)
{
    QByteArray tpb;
    tpb.append(static_cast<char>(isc_tpb_version3));
    for (const QString &line : params) {
        QString word = line.trimmed().toLower();
        if (word.isEmpty())
            continue;
        if (word.startsWith(QLatin1String("isc_tpb_")))
            word = word.mid(8);
        const TpbWord *found = nullptr;
        for (const TpbWord &w : kTpbWords) {
            if (word == QLatin1String(w.name)) {
                found = &w;
                break;
            }
        }
        if (!found)
            throw DbError(
                DbError::Category::Usage,
                QStringLiteral("Parâmetro de transação desconhecido: %1").arg(line.trimmed()));
        tpb.append(static_cast<char>(found->tag));
    }
    return tpb;
}

void Transaction::start()
{
    if (m_database && !inTransaction()) {
        m_database->recoverIfLost();
        // The new attachment's own handler may have started this one (the
        // default transaction does so).
        if (inTransaction())
            return;
    }
    if (inTransaction())
        throw DbError(DbError::Category::Transaction, QStringLiteral("A transação já está ativa"));
    if (!m_database)
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("A transação não tem banco de dados"));
    // The owner starting anew is done with work lost before; the start a
    // new attachment makes on its own is not the owner's, who has still to
    // hear of the loss.
    if (m_workLost && !m_database->m_reattaching)
        workEnded(false);
    const QByteArray tpb = buildTpb(m_params);
    Firebird::IAttachment *att = m_database->attachment();
    fb::Status status(m_database);
    Firebird::ITransaction *handle
        = att->startTransaction(status.get(),
                                static_cast<unsigned>(tpb.size()),
                                reinterpret_cast<const unsigned char *>(tpb.constData()));
    status.check();
    m_handle = handle;
}

Firebird::ITransaction *Transaction::handle() const
{
    if (!m_handle)
        throw notActive();
    return m_handle;
}

void Transaction::end(Action action)
{
    const bool commit = action == Action::Commit || action == Action::CommitRetaining;
    if (m_database && m_database->m_abandoning) {
        // A handler of the lost attachment ending this transaction: its
        // work goes with the attachment, and stays lost for its owner.
        abandon();
        if (commit)
            throw DbError::lostConnection(
                QStringLiteral("confirmação (commit) numa conexão perdida"));
        return;
    }
    if (m_workLost) {
        // The work to end went with the lost connection. What the
        // transaction holds now began after the loss and changed nothing
        // (statements that change refuse to run), so it is let go quietly.
        if (m_handle) {
            fb::Status status;
            if (action == Action::Commit || action == Action::Rollback) {
                m_handle->rollback(status.get());
                if (status.failed())
                    m_handle->release();
                m_handle = nullptr;
            } else {
                m_handle->rollbackRetaining(status.get());
            }
        }
        workEnded(false);
        if (commit)
            throw DbError::lostConnection(
                QStringLiteral("o trabalho da transação se perdeu com a conexão; "
                               "nada foi confirmado"));
        return;
    }
    if (!m_handle)
        throw notActive();
    fb::Status status(m_database);
    switch (action) {
    case Action::Commit:
        m_handle->commit(status.get());
        break;
    case Action::CommitRetaining:
        m_handle->commitRetaining(status.get());
        break;
    case Action::Rollback:
        m_handle->rollback(status.get());
        break;
    case Action::RollbackRetaining:
        m_handle->rollbackRetaining(status.get());
        break;
    }
    if (status.failed()) {
        // A failed rollback (connection lost) leaves nothing to keep; a
        // failed commit leaves the transaction active for a rollback.
        if (action == Action::Rollback) {
            m_handle->release();
            m_handle = nullptr;
        }
        try {
            status.check();
        } catch (const DbError &error) {
            // A rollback ends the work whatever its outcome; a commit that
            // met a lost connection committed nothing.
            if (!commit || error.connectionLost())
                workEnded(false);
            throw;
        }
    }
    // commit and rollback release the interface when they succeed.
    if (action == Action::Commit || action == Action::Rollback)
        m_handle = nullptr;
    workEnded(commit);
}

void Transaction::onWorkUndone(std::function<void()> undo)
{
    if (undo)
        m_undo.push_back(std::move(undo));
}

void Transaction::workEnded(bool committed)
{
    m_hasWork = false;
    m_workLost = false;
    std::vector<std::function<void()>> undo;
    undo.swap(m_undo);
    if (committed)
        return;
    // The latest first, as they were done.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
}

void Transaction::abandon()
{
    if (m_hasWork)
        m_workLost = true;
    m_hasWork = false;
    if (!m_handle)
        return;
    // The loss is known: no status goes to the connection.
    fb::Status status;
    m_handle->rollback(status.get());
    if (status.failed())
        m_handle->release();
    m_handle = nullptr;
}

void Transaction::commit()
{
    end(Action::Commit);
}

void Transaction::commitRetaining()
{
    end(Action::CommitRetaining);
}

void Transaction::rollback()
{
    end(Action::Rollback);
}

void Transaction::rollbackRetaining()
{
    end(Action::RollbackRetaining);
}

void Transaction::endQuietly(Action action)
{
    if (!m_handle)
        return;
    // The retaining forms would keep the transaction alive; here it must end.
    if (action == Action::CommitRetaining)
        action = Action::Commit;
    else if (action == Action::RollbackRetaining)
        action = Action::Rollback;
    try {
        end(action);
    } catch (...) {
        if (action == Action::Commit) {
            try {
                end(Action::Rollback);
            } catch (...) {
            }
        }
    }
    if (m_handle) {
        m_handle->release();
        m_handle = nullptr;
    }
}

TransactionGuard::TransactionGuard(Transaction &transaction, Mode mode)
    : m_transaction(transaction)
    , m_mode(mode)
{
    if (!m_transaction.inTransaction())
        m_transaction.start();
}

TransactionGuard::~TransactionGuard()
{
    // Work lost with the connection is ended too, active or not.
    if (m_finished || (!m_transaction.inTransaction() && !m_transaction.workLost()))
        return;
    try {
        if (m_mode == Mode::Retaining)
            m_transaction.rollbackRetaining();
        else
            m_transaction.rollback();
    } catch (...) {
    }
}

void TransactionGuard::commit()
{
    if (m_finished)
        throw DbError(DbError::Category::Transaction,
                      QStringLiteral("A transação deste bloco já foi encerrada"));
    if (m_mode == Mode::Retaining)
        m_transaction.commitRetaining();
    else
        m_transaction.commit();
    m_finished = true;
}

void TransactionGuard::rollback()
{
    if (m_finished)
        throw DbError(DbError::Category::Transaction,
                      QStringLiteral("A transação deste bloco já foi encerrada"));
    m_finished = true;
    if (m_mode == Mode::Retaining)
        m_transaction.rollbackRetaining();
    else
        m_transaction.rollback();
}

} // namespace platform::db
