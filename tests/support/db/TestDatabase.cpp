/*
 * Gives tests a throw-away database file in a temporary folder, optionally loaded with the project
 * schema, plus helpers that run SQL on it. Each helper call runs in a transaction of its own. It
 * uses the kept connection if keepConnection() was called, else one opened for that call.
 * DatabaseTest shares one instance across a test suite.
 */
#include "tests/support/db/TestDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "tests/support/db/SqlScript.h"

#include <QFile>

namespace testsupport::db {

using namespace platform::db;

QStringList TestDatabase::connectParams()
{
    return {QStringLiteral("user_name=PRADELO"),
            QStringLiteral("password=r4Vn8e!Qz"),
            QStringLiteral("lc_ctype=ISO8859_1")};
}

QString TestDatabase::schemaFile()
{
    const QByteArray source = qgetenv("MDFE_SOURCE_DIR");
    if (!source.isEmpty())
        return QString::fromLocal8Bit(source) + QStringLiteral("/db/schema.sql");
    return QStringLiteral(MDFE_SCHEMA_FILE);
}

TestDatabase::TestDatabase(Content content)
{
    if (!m_dir.isValid())
        throw DbError(DbError::Category::Usage, QStringLiteral("Cannot create a temporary folder"));
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    Database db;
    db.setDatabaseName(m_path);
    // Throw-away databases need no synced writes; with them every DDL
    // commit of the schema waits for the disk.
    db.setParams(connectParams() << QStringLiteral("page_size=8192")
                                 << QStringLiteral("force_write=0"));
    db.createDatabase();
    // The schema is read as UTF-8 and run statement by statement; a missing file throws before
    // anything runs on the new database.
    if (content == Content::Schema) {
        QFile file(schemaFile());
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(DbError::Category::Usage,
                          QStringLiteral("Cannot read %1").arg(file.fileName()));
        runSqlScript(db, QString::fromUtf8(file.readAll()));
    }
    db.close();
}

TestDatabase::~TestDatabase() = default;

// Each call opens a new connection that the caller owns, with the same login the constructor used.
std::unique_ptr<Database> TestDatabase::connect() const
{
    auto db = std::make_unique<Database>();
    db->setDatabaseName(m_path);
    db->setParams(connectParams());
    db->open();
    return db;
}

void TestDatabase::keepConnection()
{
    if (!m_kept)
        m_kept = connect();
}

QList<QVariantList> TestDatabase::select(const QString &sql, const QVariantList &params) const
{
    // Without a kept connection, one is opened here and closed when the function returns.
    std::unique_ptr<Database> shortLived;
    Database *db = m_kept.get();
    if (!db) {
        shortLived = connect();
        db = shortLived.get();
    }
    Transaction tr(db);
    tr.start();
    QList<QVariantList> rows;
    {
        Statement st(*db, &tr);
        st.setSql(sql);
        // Parameters bind by position: params.at(0) goes to the statement's first parameter.
        for (int i = 0; i < params.size(); ++i)
            st.params()[i].setValue(params.at(i));
        st.execute();
        while (!st.eof()) {
            rows.append(st.row());
            st.next();
        }
    }
    tr.commit();
    return rows;
}

void TestDatabase::execute(const QString &sql, const QVariantList &params) const
{
    // The rows are discarded; select's commit is what makes a change last.
    select(sql, params);
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &params) const
{
    const QList<QVariantList> rows = select(sql, params);
    // An empty result, or a first row without columns, gives an invalid QVariant.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

std::unique_ptr<TestDatabase> DatabaseTest::s_database;

void DatabaseTest::SetUpTestSuite()
{
    s_database = std::make_unique<TestDatabase>();
}

void DatabaseTest::TearDownTestSuite()
{
    s_database.reset();
}

TestDatabase &DatabaseTest::testDatabase()
{
    // Created lazily when called outside SetUpTestSuite, e.g. after TearDownTestSuite has reset
    // it.
    if (!s_database)
        s_database = std::make_unique<TestDatabase>();
    return *s_database;
}

} // namespace testsupport::db
