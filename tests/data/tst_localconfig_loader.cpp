/*
 * Tests how the station configuration file pd_config.ini is loaded from the directory of the
 * executable path: it throws when the file is absent, fills the database server and path, writes
 * missing keys back with defaults, and feeds the shared local-config object. The fixture points
 * the executable path into a fresh temporary directory. It resets both global configuration states
 * before and after each test, so no test sees a file loaded by another. Each test writes the
 * station file itself before calling CarregarArquivoConfiguracoes.
 */
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"

#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Loader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary directory could not be created, the test stops here instead of writing
        // into an invalid path.
        ASSERT_TRUE(m_dir.isValid());
        // The file "mdfe" never exists; only its directory matters, because the loader looks for
        // pd_config.ini beside it, as ConfigFileName() == path() confirms.
        platform::os::setExecutablePath(m_dir.filePath(QStringLiteral("mdfe")));
        ResetArquivoConfiguracoes();
        ResetLocalConfig();
    }
    void TearDown() override
    {
        // Teardown undoes SetUp in reverse order, and clears the executable path so that later
        // tests cannot reach the deleted temporary directory.
        ResetLocalConfig();
        ResetArquivoConfiguracoes();
        platform::os::setExecutablePath(QString());
    }
    QString path() const { return m_dir.filePath(QStringLiteral("pd_config.ini")); }
    // An ASSERT inside this void helper only leaves the helper, so a failed open lets the calling
    // test carry on with no file.
    void write(const QByteArray &content)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray read() const
    {
        QFile f(path());
        // Returns an empty array when the file is missing, which MissingFileStopsTheStart relies
        // on.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// A missing file throws with the file name in the message, leaves ConfigFileName() and
// DatabaseServer() empty, and does not create the file.
TEST_F(Loader, MissingFileStopsTheStart)
{
    try {
        CarregarArquivoConfiguracoes();
        // This is reached only if loading returned without throwing.
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Arquivo de configurações (pd_config.ini) não encontrado");
    }
    EXPECT_EQ(ConfigFileName(), "");
    EXPECT_EQ(DatabaseServer(), "");
    EXPECT_FALSE(QFile::exists(path()));
}

struct LoadCase
{
    const char *name;
    QByteArray file;
    // The expected server carries a trailing ':' so it can be prefixed directly onto the path.
    const char *server;   // DatabaseServer()
    const char *path;     // DatabasePath()
    QByteArray fileAfter; // the station file after loading
};

class LoaderCases : public Loader, public ::testing::WithParamInterface<LoadCase>
{
};

// Key lookup ignores letter case, as the lowercase "pradelo" and "servername" cases show. Keys
// that exist keep their spelling, and other content and comments are kept byte for byte.
TEST_P(LoaderCases, ReadsWhereTheDatabaseIs)
{
    const LoadCase &c = GetParam();
    write(c.file);
    EXPECT_TRUE(CarregarArquivoConfiguracoes());
    EXPECT_EQ(ConfigFileName(), path());
    EXPECT_EQ(DatabaseServer(), QLatin1String(c.server));
    EXPECT_EQ(DatabasePath(), QLatin1String(c.path));
    EXPECT_EQ(read(), c.fileAfter);
}

// The cases show the write-back rules. A missing ServerName becomes "servername=localhost",
// inserted after the section's last key and before the blank line. An empty ServerName is filled
// in place with its spelling kept. A missing Pradelo is written empty. A missing section is
// appended after a blank line. "embedded" is returned like any other server.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    LoaderCases,
    ::testing::Values(
        LoadCase{"ServerAndPath",
                 "[Data Location]\nPradelo=/dados/MDFE.FDB\nServerName=srv01\n",
                 "srv01:",
                 "/dados/MDFE.FDB",
                 "[Data Location]\nPradelo=/dados/MDFE.FDB\nServerName=srv01\n"},
        LoadCase{"ServerMissing",
                 "; estação\n[Data Location]\npradelo=/dados/MDFE.FDB\n\n[Estacao]\nID=2\n",
                 "localhost:",
                 "/dados/MDFE.FDB",
                 "; estação\n[Data Location]\npradelo=/dados/MDFE.FDB\nservername=localhost\n\n"
                 "[Estacao]\nID=2\n"},
        LoadCase{"ServerEmpty",
                 "[Data Location]\nPradelo=MDFE\nServerName=\n",
                 "localhost:",
                 "MDFE",
                 "[Data Location]\nPradelo=MDFE\nServerName=localhost\n"},
        LoadCase{"PathMissing",
                 "[Data Location]\nservername=srv01\n",
                 "srv01:",
                 "",
                 "[Data Location]\nservername=srv01\npradelo=\n"},
        LoadCase{"SectionMissing",
                 "[Estacao]\nID=1\n",
                 "localhost:",
                 "",
                 "[Estacao]\nID=1\n\n[Data Location]\npradelo=\nservername=localhost\n"},
        LoadCase{"Embedded",
                 "[Data Location]\nPradelo=/var/lib/mdfe/MDFE.FDB\nServerName=embedded\n",
                 "embedded:",
                 "/var/lib/mdfe/MDFE.FDB",
                 "[Data Location]\nPradelo=/var/lib/mdfe/MDFE.FDB\nServerName=embedded\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// resolveName keeps "server:path" for a named server but drops an "embedded:" prefix, leaving the
// bare path. The second load re-reads the overwritten file.
TEST_F(Loader, DatabaseNameJoinsServerAndPath)
{
    write("[Data Location]\nPradelo=/dados/MDFE.FDB\nServerName=srv01\n");
    CarregarArquivoConfiguracoes();
    EXPECT_EQ(DatabaseServer() + DatabasePath(), "srv01:/dados/MDFE.FDB");
    EXPECT_EQ(platform::db::Database::resolveName(DatabaseServer() + DatabasePath()),
              "srv01:/dados/MDFE.FDB");

    // "embedded" opens the path itself with the embedded engine.
    write("[Data Location]\nPradelo=/dados/MDFE.FDB\nServerName=embedded\n");
    CarregarArquivoConfiguracoes();
    EXPECT_EQ(platform::db::Database::resolveName(DatabaseServer() + DatabasePath()),
              "/dados/MDFE.FDB");
}

TEST_F(Loader, StationSettingsUseTheLoadedFile)
{
    write("[Data Location]\nPradelo=MDFE\nServerName=embedded\n[Estacao]\nID=4\n");
    CarregarArquivoConfiguracoes();
    // GetLocalConfig hands back the same object on every call, and that object reads the station
    // ID and Data Location keys from the file just loaded.
    TLocalConfig &local = GetLocalConfig();
    EXPECT_EQ(&local, &GetLocalConfig());
    EXPECT_EQ(local.GetEstacaoId(), 4);
    EXPECT_EQ(local.GetServerName(), "embedded");
    EXPECT_EQ(local.GetDataLocationPradelo(), "MDFE");
    // No settings row loaded: customer code 0.
    EXPECT_EQ(local.GetImprimirCupomCaixa(), 1);
}

} // namespace
