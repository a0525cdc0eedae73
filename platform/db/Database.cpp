/*
 * Manages one Firebird attachment. attachOrCreate builds a parameter buffer from "name=value"
 * lines, attaches or creates the database, and registers the attachment in a process-wide list
 * that cutEveryConnection can abort from any thread. A Database caches prepared statements keyed
 * by SQL text and primary-key column lists per table. It records its transactions and statements,
 * so close, dropDatabase and abandonLost can free their handles and end or abandon transactions
 * before detaching. noteLost marks a broken connection; recoverIfLost abandons it and attaches
 * again when reconnection is enabled.
 */
#include "platform/db/Database.h"

#include "platform/db/Charset.h"
#include "platform/db/DbError.h"
#include "platform/db/FbClient.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform::db {

namespace {

// Every attachment of the process, each with a reference of its own, so that
// cutEveryConnection may reach it from another thread while its owner
// detaches it: a detached handle only answers the cut with an error.
std::mutex g_attachmentsMutex;
std::vector<Firebird::IAttachment *> g_attachments;
// Only set to true in the code here; once set, new attaches are refused and any attachment tracked
// later is aborted.
std::atomic<bool> g_cut{false};

void track(Firebird::IAttachment *attachment)
{
    // This reference belongs to the list and is dropped in untrack.
    attachment->addRef();
    std::lock_guard lock(g_attachmentsMutex);
    g_attachments.push_back(attachment);
    // Made while the connections were being cut (its attach was under way):
    // cut as the others were.
    if (g_cut) {
        fb::Status status;
        attachment->cancelOperation(status.get(), fb_cancel_abort);
    }
}

void untrack(Firebird::IAttachment *attachment)
{
    {
        std::lock_guard lock(g_attachmentsMutex);
        // Removed from the list before its reference is released, so the cut loop never holds a
        // pointer the list no longer owns.
        std::erase(g_attachments, attachment);
    }
    attachment->release();
}

// name is the parameter's key, accepted with or without the "isc_dpb_" prefix; numeric values go
// as 4-byte integers; createOnly items are skipped when attaching.
struct DpbItem
{
    const char *name;
    unsigned char tag;
    bool numeric;
    bool createOnly;
};

constexpr DpbItem kDpbItems[] = {
    {"user_name", isc_dpb_user_name, false, false},
    {"password", isc_dpb_password, false, false},
    {"lc_ctype", isc_dpb_lc_ctype, false, false},
    {"sql_role_name", isc_dpb_sql_role_name, false, false},
    {"sql_dialect", isc_dpb_sql_dialect, true, false},
    {"num_buffers", isc_dpb_num_buffers, true, false},
    {"connect_timeout", isc_dpb_connect_timeout, true, false},
    {"page_size", isc_dpb_page_size, true, true},
    {"force_write", isc_dpb_force_write, true, false},
};

const DpbItem *findItem(const QString &name)
{
    // E.g. " ISC_DPB_User_Name " becomes "user_name"; 8 is the length of the "isc_dpb_" prefix.
    QString key = name.trimmed().toLower();
    if (key.startsWith(QLatin1String("isc_dpb_")))
        key = key.mid(8);
    for (const DpbItem &item : kDpbItems) {
        if (key == QLatin1String(item.name))
            return &item;
    }
    return nullptr;
}

void appendString(QByteArray &dpb, unsigned char tag, const QByteArray &value)
{
    // The length travels in one byte, so 255 bytes is the limit.
    if (value.size() > 255)
        throw DbError(
            DbError::Category::Usage,
            QStringLiteral("Parâmetro de conexão longo demais (%1 bytes)").arg(value.size()));
    dpb.append(static_cast<char>(tag));
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
}

void appendInt(QByteArray &dpb, unsigned char tag, quint32 value)
{
    // Tag, length 4, then the value least significant byte first: 3 becomes tag, 4, 3, 0, 0, 0.
    dpb.append(static_cast<char>(tag));
    dpb.append(static_cast<char>(4));
    for (int i = 0; i < 4; ++i)
        dpb.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

QByteArray buildDpb(const QStringList &params, bool create)
{
    // Starts with the version byte. A line without "=" counts as a name with an empty value; blank
    // lines are skipped and unknown names throw.
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    bool dialectGiven = false;
    QByteArray charset;
    for (const QString &line : params) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const DpbItem *item = findItem(name);
        if (!item)
            throw DbError(
                DbError::Category::Usage,
                QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(name.trimmed()));
        // Such as page_size, which only matters when the database is created.
        if (item->createOnly && !create)
            continue;
        if (item->numeric) {
            bool ok = false;
            // Fails on empty, non-numeric or negative text, which throws a usage error.
            const uint number = value.trimmed().toUInt(&ok);
            if (!ok)
                throw DbError(DbError::Category::Usage,
                              QStringLiteral("Valor inválido para o parâmetro de conexão %1: %2")
                                  .arg(name.trimmed(), value));
            appendInt(dpb, item->tag, number);
            if (item->tag == isc_dpb_sql_dialect)
                dialectGiven = true;
        } else {
            // Names and passwords travel in the client's own encoding.
            appendString(dpb, item->tag, value.toUtf8());
            if (item->tag == isc_dpb_lc_ctype)
                charset = value.trimmed().toLatin1();
        }
    }
    // Dialect 3 unless the parameters name one.
    if (!dialectGiven)
        appendInt(dpb, isc_dpb_sql_dialect, 3);
    // When creating, the lc_ctype value also becomes the new database's default character set.
    if (create && !charset.isEmpty())
        appendString(dpb, isc_dpb_set_db_charset, charset);
    return dpb;
}

} // namespace

Database::Database(QObject *parent)
    : QObject(parent)
{}

Database::~Database()
{
    // Any failure of close is swallowed; the destructor still releases what it holds.
    try {
        if (isConnected()) {
            // Handlers may reach objects already gone; a destructor only
            // releases what it holds.
            m_beforeDisconnect = nullptr;
            m_afterDisconnect = nullptr;
            close();
        }
    } catch (...) {
    }
    forgetKept();
    // Transactions still pointing here lose that pointer, so they don't reach a destroyed
    // Database.
    for (Transaction *t : std::as_const(m_transactions)) {
        if (t->m_database == this)
            t->m_database = nullptr;
    }
}

void Database::setDatabaseName(const QString &name)
{
    // The name is fixed while connected.
    if (isConnected())
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("Não é possível trocar o nome do banco de dados conectado"));
    m_databaseName = name;
}

QString Database::param(const QString &name) const
{
    // Case-insensitive; a line named "isc_dpb_" plus the key also matches. The value is everything
    // after the first "=", untrimmed; a missing name or a line without "=" gives an empty string.
    const QString key = name.trimmed().toLower();
    for (const QString &line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString lineName = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
        if (lineName == key || lineName == QLatin1String("isc_dpb_") + key)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return {};
}

void Database::setParam(const QString &name, const QString &value)
{
    // The cached charset is dropped, since this may change lc_ctype.
    m_charset.reset();
    const QString key = name.trimmed().toLower();
    for (QString &line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first line with this name is rewritten with the name as given; otherwise a line is
        // appended.
        if ((eq < 0 ? line : line.left(eq)).trimmed().toLower() == key) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    m_params.append(name + QLatin1Char('=') + value);
}

void Database::setDefaultTransaction(Transaction *transaction)
{
    m_defaultTransaction = transaction;
    // The transaction takes this database as its default only if it has none.
    if (transaction && !transaction->defaultDatabase())
        transaction->setDefaultDatabase(this);
}

Charset Database::charset() const
{
    // Computed on first use and kept until setParam clears it.
    if (!m_charset)
        m_charset = charsetFromName(param(QStringLiteral("lc_ctype")));
    return *m_charset;
}

Statement &Database::keptStatement(const QString &sql)
{
    // Cached by exact SQL text. The reference stays valid until forgetKept or the reset below;
    // m_keptGeneration changes whenever the cache is emptied.
    auto it = m_kept.find(sql);
    if (it != m_kept.end())
        return *it->second;
    // Generated texts vary with the columns a row writes; a connection that
    // meets very many of them starts over rather than keep them all.
    constexpr std::size_t kMaxKept = 256;
    // At 256 texts the whole cache is emptied, not just the oldest entries.
    if (m_kept.size() >= kMaxKept) {
        ++m_keptGeneration;
        m_kept.clear();
    }
    auto statement = std::make_unique<Statement>(*this);
    statement->setSql(sql);
    return *m_kept.emplace(sql, std::move(statement)).first->second;
}

QStringList Database::primaryKey(const QString &table, Transaction *transaction)
{
    // Cached under the upper-cased table name, which is also the name queried; a table without a
    // primary key caches an empty list.
    const QString relation = table.toUpper();
    auto it = m_primaryKeys.constFind(relation);
    if (it != m_primaryKeys.constEnd())
        return *it;
    Statement &st = keptStatement(QStringLiteral(
        "select s.rdb$field_name from rdb$relation_constraints c "
        "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
        "where c.rdb$relation_name = :rel and c.rdb$constraint_type = 'PRIMARY KEY' "
        "order by s.rdb$field_position"));
    st.setTransaction(transaction);
    st.param(QStringLiteral("rel")).setValue(relation);
    QStringList columns;
    st.execute();
    for (; !st.eof(); st.next())
        columns << st.value(0).toString().trimmed();
    st.close();
    m_primaryKeys.insert(relation, columns);
    return columns;
}

void Database::forgetKept()
{
    // Moved out first: a statement's destructor unregisters itself here.
    ++m_keptGeneration;
    // Kept statements are destroyed from the moved-out map, so their unregistering finds the
    // member map already empty.
    auto kept = std::move(m_kept);
    m_kept.clear();
    kept.clear();
    m_primaryKeys.clear();
}

QString Database::resolveName(const QString &name)
{
    // "embedded:" followed by a path gives just the path (the prefix needs at least one character
    // before the colon); "server:path" and other names pass unchanged.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0
        && name.left(colon).trimmed().compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0)
        return name.mid(colon + 1);
    return name;
}

QString Database::connectionString(const QString &server, const QString &path)
{
    const QString s = server.trimmed();
    // An empty or "embedded" server means a local path.
    if (s.isEmpty() || s.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0)
        return path;
    return s + QLatin1Char(':') + path;
}

Firebird::IAttachment *Database::attachment() const
{
    if (!m_attachment)
        throw DbError(DbError::Category::Connection,
                      QStringLiteral("O banco de dados não está conectado"));
    return m_attachment;
}

QList<Transaction *> Database::transactions() const
{
    return m_transactions;
}

void Database::attachOrCreate(bool create)
{
    // Already connected: open is a no-op, while createDatabase checks for this itself and throws.
    if (isConnected())
        return;
    if (m_databaseName.trimmed().isEmpty())
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("Nome do banco de dados não informado"));
    // After the cut no new connection is made.
    if (g_cut)
        throw DbError::lostConnection(
            QStringLiteral("conexões cortadas para o encerramento do sistema"));
    if (m_beforeConnect)
        m_beforeConnect();
    const QByteArray dpb = buildDpb(m_params, create);
    const QByteArray file = resolveName(m_databaseName).toLocal8Bit();
    fb::Status status(this);
    Firebird::IAttachment *att = nullptr;
    if (create)
        att = fb::provider()->createDatabase(
            status.get(),
            file.constData(),
            static_cast<unsigned>(dpb.size()),
            reinterpret_cast<const unsigned char *>(dpb.constData()));
    else
        att = fb::provider()->attachDatabase(
            status.get(),
            file.constData(),
            static_cast<unsigned>(dpb.size()),
            reinterpret_cast<const unsigned char *>(dpb.constData()));
    // Only after this check succeeds is the attachment tracked and stored.
    status.check();
    track(att);
    m_attachment = att;
    // A fresh attachment has nothing lost to recover.
    m_lost = false;
    if (m_afterConnect)
        m_afterConnect();
}

void Database::open()
{
    attachOrCreate(false);
}

void Database::createDatabase()
{
    if (isConnected())
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("O banco de dados já está conectado"));
    attachOrCreate(true);
}

void Database::close()
{
    // Without a connection, only a pending loss mark is cleared.
    if (!isConnected()) {
        m_lost = false;
        return;
    }
    if (m_beforeDisconnect)
        m_beforeDisconnect();
    // Order matters: cached and registered statements give up their handles and open transactions
    // end with their default action, all before the attachment goes away.
    forgetKept();
    for (Statement *s : std::as_const(m_statements))
        s->releaseHandles();
    const QList<Transaction *> transactions = m_transactions;
    for (Transaction *t : transactions) {
        if (t->inTransaction())
            t->endQuietly(t->defaultAction());
    }
    fb::Status status(this);
    m_attachment->detach(status.get());
    // The connection is gone either way; a failed detach leaves our
    // reference to drop.
    forgetAttachment(!status.failed());
    status.clear();
    // Closed on purpose: nothing to recover at the next use.
    m_lost = false;
    if (m_afterDisconnect)
        m_afterDisconnect();
}

void Database::noteLost()
{
    // Only an existing attachment can be marked lost.
    if (m_attachment)
        m_lost = true;
}

void Database::recoverIfLost()
{
    // Does nothing unless reconnection is enabled and a loss was noted.
    if (!m_reconnectWhenLost || !m_lost)
        return;
    if (m_attachment)
        abandonLost();
    struct Reattaching
    {
        bool &flag;
        // Clears m_reattaching when leaving, even if the attach throws; reattached is emitted only
        // after a successful attach.
        ~Reattaching() { flag = false; }
    } reattaching{m_reattaching};
    m_reattaching = true;
    attachOrCreate(false);
    emit reattached();
}

void Database::abandonLost()
{
    // Nothing of a lost attachment can be ended properly. Kept statements
    // stay (a caller may be using one right now); like every statement they
    // only lose their handles and prepare again on the next use. What the
    // transactions had done is lost, whatever the handlers do with them.
    struct Abandoning
    {
        bool &flag;
        ~Abandoning() { flag = false; }
    } abandoning{m_abandoning};
    // The flag stays set while the handlers and transactions run, and the guard clears it even on
    // an exception.
    m_abandoning = true;
    // Handler failures are swallowed, so the old attachment is always let go.
    if (m_beforeDisconnect) {
        try {
            m_beforeDisconnect();
        } catch (...) {
        }
    }
    for (Statement *s : std::as_const(m_statements))
        s->abandonHandles();
    const QList<Transaction *> transactions = m_transactions;
    for (Transaction *t : transactions)
        t->abandon();
    fb::Status status(this);
    m_attachment->detach(status.get());
    // Forgotten whether or not the detach succeeded.
    forgetAttachment(!status.failed());
    if (m_afterDisconnect) {
        try {
            m_afterDisconnect();
        } catch (...) {
        }
    }
}

void Database::dropDatabase()
{
    // Throws when not connected.
    attachment();
    forgetKept();
    for (Statement *s : std::as_const(m_statements))
        s->releaseHandles();
    const QList<Transaction *> transactions = m_transactions;
    for (Transaction *t : transactions) {
        // Open transactions are rolled back whatever their default action.
        if (t->inTransaction())
            t->endQuietly(Transaction::Action::Rollback);
    }
    fb::Status status(this);
    m_attachment->dropDatabase(status.get());
    status.check();
    // Firebird releases the interface when a drop succeeds, hence true.
    forgetAttachment(true);
}

void Database::forgetAttachment(bool released)
{
    Firebird::IAttachment *attachment = std::exchange(m_attachment, nullptr);
    // True means a successful detach or drop already released the interface; otherwise our own
    // reference is released here, and untrack drops the list's.
    if (!released)
        attachment->release();
    untrack(attachment);
}

void Database::cutEveryConnection()
{
    // Set before taking the lock; see track for how the two meet.
    g_cut = true;
    std::lock_guard lock(g_attachmentsMutex);
    for (Firebird::IAttachment *attachment : g_attachments) {
        // A remote attachment's socket is shut down, without a word to the
        // server (a cancel request would wait on it); the embedded engine
        // ends the attachment's work.
        fb::Status status;
        attachment->cancelOperation(status.get(), fb_cancel_abort);
    }
}

bool Database::connectionsCut()
{
    return g_cut;
}

bool Database::lostToTheCut(const std::exception_ptr &error)
{
    // A lost connection counts as the cut's doing only once the cut has happened.
    return g_cut && DbError::connectionLost(error);
}

void Database::registerTransaction(Transaction *transaction)
{
    // Duplicates are ignored. Statements are appended without that check, and removeAll drops
    // every copy.
    if (!m_transactions.contains(transaction))
        m_transactions.append(transaction);
}

void Database::unregisterTransaction(Transaction *transaction)
{
    m_transactions.removeAll(transaction);
}

void Database::registerStatement(Statement *statement)
{
    m_statements.append(statement);
}

void Database::unregisterStatement(Statement *statement)
{
    m_statements.removeAll(statement);
}

} // namespace platform::db
