// ctest-labels: db gui
// Enter as Tab follows the settings row's LTab_Enter, read on every key.

#include "src/controls/KeyPreview.h"

#include "platform/os/Executable.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "tests/support/db/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::db::DatabaseTest;

namespace {

// Fixture giving each test a single settings row with ltab_enter 'F', a station file in a
// temporary folder, an open connection to the test database and a reloaded TConfig, and putting
// the previous globals back afterwards.
class TabEnterFromSettings : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The table is emptied first so the row inserted next is the only one.
        testDatabase().execute("delete from tabparam");
        testDatabase().execute("insert into tabparam (acodempresa, ltab_enter) values ('01', 'F')");
        ASSERT_TRUE(m_dir.isValid());
        // The executable path points into the temporary folder, where pd_config.ini is then
        // written before the configuration files are loaded.
        platform::os::setExecutablePath(m_dir.filePath("mdfe"));
        QFile station(m_dir.filePath("pd_config.ini"));
        ASSERT_TRUE(station.open(QIODevice::WriteOnly));
        station.write("[Data Location]\nPradelo=x\nServerName=embedded\n[Estacao]\nID=1\n");
        station.close();
        CarregarArquivoConfiguracoes();
        ResetLocalConfig();
        m_connection = std::make_unique<TConnection>();
        m_connection->SetDatabaseName(testDatabase().path());
        m_connection->Open();
        // SetConnection returns the connection it replaces, kept for TearDown.
        m_previousConnection = SetConnection(m_connection.get());
        m_config = TBizObj::New<TConfig>(nullptr);
        m_config->Reload();
    }
    void TearDown() override
    {
        // Each global is restored before the object it pointed at is freed, so neither is left
        // pointing at a destroyed config or connection.
        SetConfig(m_previousConfig);
        m_config.reset();
        SetConnection(m_previousConnection);
        m_connection.reset();
        ResetLocalConfig();
        ResetArquivoConfiguracoes();
        platform::os::setExecutablePath(QString());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TConnection> m_connection;
    TConnection *m_previousConnection = nullptr;
    std::shared_ptr<TConfig> m_config;
    // Set only by the test when it installs m_config; if left null, TearDown passes nullptr to
    // SetConfig.
    TConfig *m_previousConfig = nullptr;
};

TEST_F(TabEnterFromSettings, FollowsTheSettingsRow)
{
    ui::KeyPreview::setTabEnterSetting({});
    EXPECT_FALSE(ui::KeyPreview::tabEnterSetting()); // no settings row yet
    m_previousConfig = SetConfig(m_config.get());
    // With the config installed, the row's 'F' is read: still false.
    EXPECT_FALSE(ui::KeyPreview::tabEnterSetting());
    // Changed while the program runs: the next key sees it.
    m_config->Tab_Param()->edit();
    // The change sits only in the edit buffer, not posted, yet the next read already sees 'T'.
    m_config->Tab_Param()->fieldByName("ltab_enter")->setAsString("T");
    EXPECT_TRUE(ui::KeyPreview::tabEnterSetting());
    // Cancelling drops the edit, and the stored 'F' is read again.
    m_config->Tab_Param()->cancel();
    EXPECT_FALSE(ui::KeyPreview::tabEnterSetting());
}

} // namespace
