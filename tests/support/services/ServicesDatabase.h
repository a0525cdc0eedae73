#pragma once

// A database made from db/schema.sql and db/seed.sql, with the program's
// process-wide objects set up over it the way the start-up leaves them: the
// connection (its default transaction active), the settings row, the company
// object on the first company, and a station file in a private program
// folder. Each test's work on the default transaction is rolled back when
// the test ends, so tests of one suite do not see each other's rows; work
// committed in transactions of its own stays and is for the test to undo.
//
// Header-only so that the test folders link nothing more for it.

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uEventos.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uMunicipios.h"
#include "tests/support/db/SqlScript.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace testsupport::services {

inline QString seedFile()
{
    const QByteArray source = qgetenv("MDFE_SOURCE_DIR");
    return QString::fromLocal8Bit(source) + QStringLiteral("/db/seed.sql");
}

// A schema database with the seed of a new installation run on it, and the
// municipalities loaded after it (by the program's own loader: one prepared
// insert, where statements of literals would cost a compile each).
inline std::unique_ptr<testsupport::db::TestDatabase> makeSeededDatabase()
{
    auto database = std::make_unique<testsupport::db::TestDatabase>();
    QFile file(seedFile());
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1").arg(file.fileName()));
    auto connection = database->connect();
    testsupport::db::runSqlScript(*connection, QString::fromUtf8(file.readAll()));
    {
        platform::db::Transaction transaction(connection.get());
        transaction.start();
        IncluirMunicipiosQueFaltam(*connection, transaction);
        transaction.commit();
    }
    connection->close();
    return database;
}

class ServicesTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_database = makeSeededDatabase(); }
    static void TearDownTestSuite() { s_database.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_programFolder.isValid());
        // The program "lives" in a private folder: its station file and the
        // column-layout files go there.
        platform::os::setExecutablePath(m_programFolder.filePath(QStringLiteral("mdfe")));
        writeStationKey(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("1"));
        ResetArquivoConfiguracoes();
        ResetLocalConfig();

        m_ui = std::make_shared<testsupport::ScriptedUserInterface>();
        ui::setUserInterface(m_ui);

        m_connection = std::make_unique<TConnection>();
        m_connection->SetDatabaseName(QStringLiteral("embedded:") + database().path());
        m_connection->Open();
        m_previousConnection = SetConnection(m_connection.get());

        m_config = TBizObj::New<TConfig>(nullptr);
        m_config->Reload();
        m_previousConfig = SetConfig(m_config.get());

        m_empresas = TBizObj::New<TEmpresas>(nullptr);
        m_empresas->FindAll(QString());
        m_previousEmpresas = SetEmpresas(m_empresas.get());
        m_previousUsuarios = SetUsuarios(nullptr);
    }

    void TearDown() override
    {
        ResetSysEventLogger();
        SetUsuarios(m_previousUsuarios);
        SetEmpresas(m_previousEmpresas);
        m_empresas.reset();
        SetConfig(m_previousConfig);
        m_config.reset();
        // Closing rolls the default transaction back.
        SetConnection(m_previousConnection);
        m_connection.reset();
        ResetLocalConfig();
        ui::setUserInterface(nullptr);
        platform::os::setExecutablePath(QString());
    }

    static testsupport::db::TestDatabase &database() { return *s_database; }
    // A fresh seeded database for the next SetUp (tests whose work commits).
    static void recreateDatabase() { s_database = makeSeededDatabase(); }
    TConnection &connection() { return *m_connection; }
    platform::db::Database *db() { return m_connection->Database1; }
    platform::db::Transaction *tr() { return m_connection->IBTransaction1; }
    testsupport::ScriptedUserInterface &ui() { return *m_ui; }
    const QTemporaryDir &programFolder() const { return m_programFolder; }
    QString stationFile() const
    {
        return m_programFolder.filePath(QStringLiteral("pd_config.ini"));
    }

    void writeStationKey(const QString &section, const QString &key, const QString &value)
    {
        platform::os::IniFile(stationFile()).writeString(section, key, value);
    }

    // A query on the default transaction: sees the test's own uncommitted work.
    QVariant scalar(const QString &sql, const QVariantMap &params = {})
    {
        IConsultaPtr query = ConsultaFactory()->NewConsultaOn(db(), tr());
        query->GetSQL().SetText(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query->ParamByName(it.key()).setValue(it.value());
        query->Open();
        const QVariant value = query->IsEmpty() ? QVariant() : query->Fields().at(0)->value();
        query->Close();
        return value;
    }

    void execute(const QString &sql, const QVariantMap &params = {})
    {
        IConsultaPtr query = ConsultaFactory()->NewConsultaOn(db(), tr());
        query->GetSQL().SetText(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query->ParamByName(it.key()).setValue(it.value());
        query->Execute();
    }

    std::shared_ptr<TConfig> m_config;
    std::shared_ptr<TEmpresas> m_empresas;

private:
    static inline std::unique_ptr<testsupport::db::TestDatabase> s_database;
    QTemporaryDir m_programFolder;
    std::shared_ptr<testsupport::ScriptedUserInterface> m_ui;
    std::unique_ptr<TConnection> m_connection;
    TConnection *m_previousConnection = nullptr;
    TConfig *m_previousConfig = nullptr;
    TEmpresas *m_previousEmpresas = nullptr;
    TUsuarios *m_previousUsuarios = nullptr;
};

} // namespace testsupport::services
