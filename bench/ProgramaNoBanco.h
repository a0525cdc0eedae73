#pragma once

// What the benchmarks that run the program's own code set up as the program
// does before its windows open: its folder with the station file, and its
// process-wide objects over a seeded database. The including program defines
// MDFE_SOURCE_DIR.

#include "lib/core/uAppCore.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uLocalConfig.h"
#include "tests/support/services/ServicesDatabase.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QTemporaryDir>

#include <memory>

namespace benchprograma {

// Before the application object: where the sources are (the schema and the
// seed the database is made from) and, unless told otherwise, no display.
inline void semJanelasNaTela()
{
    qputenv("MDFE_SOURCE_DIR", MDFE_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program "lives" in the folder: its station file (station 1) and the
// local settings read from it; messages and prompts go to a scripted user
// interface.
inline void instalarEm(const QTemporaryDir &pasta)
{
    platform::os::setExecutablePath(pasta.filePath(QStringLiteral("mdfe")));
    platform::os::IniFile(pasta.filePath(QStringLiteral("pd_config.ini")))
        .writeString(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("1"));
    ResetLocalConfig();
    ui::setUserInterface(std::make_shared<testsupport::ScriptedUserInterface>());
}

// The program's process-wide objects over a seeded database, as the start-up
// leaves them before the logon.
class Ambiente
{
public:
    Ambiente()
        : banco(testsupport::services::makeSeededDatabase())
    {
        conexao = std::make_unique<TConnection>();
        conexao->SetDatabaseName(QStringLiteral("embedded:") + banco->path());
        conexao->Open();
        SetConnection(conexao.get());
        config = TBizObj::New<TConfig>(nullptr);
        SetConfig(config.get());
        config->Reload();
        empresas = TBizObj::New<TEmpresas>(nullptr);
        SetEmpresas(empresas.get());
        empresas->FindAll(QString());
        usuarios = TBizObj::New<TUsuarios>(nullptr);
        SetUsuarios(usuarios.get());
    }
    ~Ambiente()
    {
        SetUsuarios(nullptr);
        SetEmpresas(nullptr);
        SetConfig(nullptr);
        SetConnection(nullptr);
    }
    Ambiente(const Ambiente &) = delete;
    Ambiente &operator=(const Ambiente &) = delete;

    std::unique_ptr<testsupport::db::TestDatabase> banco;
    std::unique_ptr<TConnection> conexao;
    std::shared_ptr<TConfig> config;
    std::shared_ptr<TEmpresas> empresas;
    std::shared_ptr<TUsuarios> usuarios;
};

} // namespace benchprograma
