#pragma once

// The ground of the start-up tests: a database made as a new installation
// (schema and seed), a private program folder with its station file naming
// that database, the scripted user interface, a log that keeps its lines,
// and every process-wide object of the start-up forgotten before and after
// each test. The start-up itself (Tdm1 or the whole entry sequence) runs in
// the test, as the program runs it, with the steps that need windows left
// out or replaced.

#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"
#include "src/controls/ErrorHandling.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmImageLists.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"
#include "src/shell/dm1_ger.h"
#include "src/shell/fmMain.h"
#include "src/shell/fmMainAberturas.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uInicializacao.h"
#include "src/shell/uTemaSistema.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/logging/CapturingAppender.h"
#include "tests/support/services/ServicesDatabase.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace programa {

class ProgramaTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { s_banco = testsupport::services::makeSeededDatabase(); }
    static void TearDownTestSuite() { s_banco.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pasta.isValid());
        platform::os::setExecutablePath(m_pasta.filePath(QStringLiteral("mdfe")));
        apontarBanco(banco().path());
        esquecerTudo();
        ui::setUserInterface(m_ui);
        ResetLogger();
        m_log = std::make_shared<testsupport::CapturingAppender>();
        GetLogger()->GetAppenders().Add(m_log);
        GetLogger()->SetLevel(LogLevel::All);
    }

    void TearDown() override
    {
        m_dm1.reset();
        esquecerTudo();
        ResetLogger();
        ui::setUserInterface(nullptr);
        platform::os::setExecutablePath(QString());
    }

    static testsupport::db::TestDatabase &banco() { return *s_banco; }
    testsupport::ScriptedUserInterface &ui() { return *m_ui; }
    const QStringList &log() const { return m_log->lines; }
    QString pasta() const { return m_pasta.path(); }
    QString arquivoEstacao() const { return m_pasta.filePath(QStringLiteral("pd_config.ini")); }

    void escreverEstacao(const QString &secao, const QString &chave, const QString &valor)
    {
        platform::os::IniFile(arquivoEstacao()).writeString(secao, chave, valor);
    }
    void apontarBanco(const QString &caminho)
    {
        escreverEstacao(QStringLiteral("Data Location"), QStringLiteral("pradelo"), caminho);
        escreverEstacao(QStringLiteral("Data Location"),
                        QStringLiteral("servername"),
                        QStringLiteral("embedded"));
    }

    // The station file read and a start-up data module made, not yet run.
    Tdm1 &novoDm1()
    {
        CarregarArquivoConfiguracoes();
        m_dm1 = std::make_unique<Tdm1>();
        return *m_dm1;
    }
    // novoDm1 and its start-up as the entry runs it: an error that escapes
    // goes to the application's error handler. True when it completed.
    bool iniciarDm1(std::function<QDateTime()> relogio = {})
    {
        Tdm1 &dm1 = novoDm1();
        dm1.Relogio = std::move(relogio);
        ui::runGuarded([&dm1] { dm1.dm1Create(); });
        return InicializacaoOk();
    }
    // The start-up of station 1 with the main window the program makes: the
    // window, or null when the start-up did not complete.
    TfrmMain *iniciarComJanelaPrincipal()
    {
        RestaurarAberturasMain();
        escreverEstacao(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("1"));
        Tdm1 &dm1 = novoDm1();
        dm1.CriarJanelas = TPassosPrograma::Padrao().CriarJanelas;
        ui::runGuarded([&dm1] { dm1.dm1Create(); });
        if (!InicializacaoOk())
            return nullptr;
        return qobject_cast<TfrmMain *>(Aplicacao().MainForm());
    }
    // Its shutdown, as the application frees it.
    void encerrarDm1() { m_dm1.reset(); }

    // The entry sequence without windows: no splash, no main window; the
    // logon answers as told.
    static TPassosPrograma passosSemJanelas(std::function<bool()> logon)
    {
        TPassosPrograma passos;
        passos.CarregarConfiguracao = [] {
            CarregarArquivoConfiguracoes();
        };
        passos.LerTema = [] {
            return TTemaSistema().LerTemaSistema();
        };
        passos.Logon = std::move(logon);
        return passos;
    }

    QStringList textosDeCaixas() const
    {
        QStringList textos;
        for (const auto &caixa : m_ui->messageBoxes())
            textos << caixa.text;
        return textos;
    }

    std::unique_ptr<Tdm1> m_dm1;

private:
    static void esquecerTudo()
    {
        ReiniciarAplicacao();
        TTemaSistema::LiberarConexao();
        SetConnection(nullptr);
        SetConfig(nullptr);
        SetEmpresas(nullptr);
        SetUsuarios(nullptr);
        SetImageLists(nullptr);
        ResetArquivoConfiguracoes();
        ResetLocalConfig();
        ui::resetTermination();
        ui::setExceptionHandler({});
        SetInicializacaoOk(false);
        SetTemaSistema(0);
        SetMonAttachmentId(0);
    }

    static inline std::unique_ptr<testsupport::db::TestDatabase> s_banco;
    QTemporaryDir m_pasta;
    std::shared_ptr<testsupport::ScriptedUserInterface> m_ui
        = std::make_shared<testsupport::ScriptedUserInterface>();
    std::shared_ptr<testsupport::CapturingAppender> m_log;
};

} // namespace programa
