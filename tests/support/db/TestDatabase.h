#pragma once

// A fresh embedded Firebird database in a temporary folder, created with the
// application's login and character set and, unless asked otherwise, with
// every object of db/schema.sql. The folder and the database go away with
// the object.
//
// DatabaseTest is a GoogleTest fixture base that keeps one such database for
// a whole test suite (created in SetUpTestSuite, removed in
// TearDownTestSuite); tests reach it through testDatabase().

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace platform::db {
class Database;
}

namespace testsupport::db {

class TestDatabase
{
public:
    enum class Content { Schema, Empty };

    explicit TestDatabase(Content content = Content::Schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // The database file; also the name an embedded connection opens.
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    // The application's connection parameters (user, password, lc_ctype).
    static QStringList connectParams();
    static QString schemaFile();

    // A new, open connection to the database with connectParams().
    std::unique_ptr<platform::db::Database> connect() const;

    // Runs statements in a committed transaction of their own, over a
    // short connection. select() returns the rows of a query.
    void execute(const QString &sql, const QVariantList &params = {}) const;
    QList<QVariantList> select(const QString &sql, const QVariantList &params = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;

    // From here on the three above share one attachment, kept until the
    // database goes: each short one costs tens of milliseconds, more when
    // it is the only one and the engine opens the file again. Still an
    // attachment of its own, as another workstation's.
    void keepConnection();

private:
    QTemporaryDir m_dir;
    QString m_path;
    // After m_dir: detached before the folder is removed.
    std::unique_ptr<platform::db::Database> m_kept;
};

class DatabaseTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    static TestDatabase &testDatabase();

private:
    static std::unique_ptr<TestDatabase> s_database;
};

} // namespace testsupport::db
