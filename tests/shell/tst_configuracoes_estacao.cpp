// ctest-labels: db gui
// The configuration dialog as the main window opens it after a real logon:
// the pages a supervisor and a plain operator see, a first OK on the demo
// station made by scripts/prepare-demo.sh that saves without a word, and a
// refused check that lands on its own page, or is skipped when the operator
// cannot open that page. Also what ./run.sh does around the program: the
// demo station pointed at the authority stand-in, and the end signals the
// script gets passed on to the program it waits for.

#include "tests/shell/ProgramaFixture.h"

#include "lib/core/kxFunc.h"
#include "lib/core/uConstantes.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/EndSignals.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/kxButton.h"
#include "src/registers/fmDlgConfiguracoes.h"
#include "src/shell/fmDlgLogon.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using programa::ProgramaTest;
using testsupport::gui::ModalDriverScope;

namespace {

// The main window's F10.
const QString kOpcoesDaJanelaPrincipal = QStringLiteral("ExibirAbaFaturamento=True");

// Captions of the pages in tab order, as the dialog's documentation lists them.
const QStringList kSupervisor = {QStringLiteral("Geral"),
                                 QStringLiteral("Preferências"),
                                 QStringLiteral("Compras"),
                                 QStringLiteral("Vendas"),
                                 QStringLiteral("Faturamento"),
                                 QStringLiteral("Financeiro"),
                                 QStringLiteral("Email"),
                                 QStringLiteral("Reforma Tributária")};
const QStringList kOperador = {QStringLiteral("Preferências"),
                               QStringLiteral("Compras"),
                               QStringLiteral("Faturamento"),
                               QStringLiteral("Reforma Tributária")};

QStringList paginasVisiveis(TfrmDlgConfiguracoes &d)
{
    QStringList paginas;
    for (TDCPage *p : {d.tbsGeral, d.tbsPreferencias, d.tbsCompras, d.tbsVendas, d.tbsFaturamento,
                       d.tbsFinanceiro, d.tbsEmail, d.tbsReformaTributaria, d.tbsCustomizacao}) {
        if (p->PageVisible())
            paginas << p->Caption();
    }
    return paginas;
}

class ConfiguracoesDaEstacao : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        // The display options are made afresh, as at the program's start.
        FinalizarConstantes();
    }
    void TearDown() override
    {
        encerrarDm1();
        banco().execute(QStringLiteral("delete from usuarios where acodusuario = 30"));
        FinalizarConstantes();
        ProgramaTest::TearDown();
    }

    // The logon dialog, typed as the operator types it.
    void logon(const QString &codigo, const QString &senha)
    {
        ModalDriverScope driver;
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgLogon &>(dialog);
            d.edtCodigo->setFocus();
            d.edtCodigo->setText(codigo);
            d.edtSenha->setFocus();
            d.edtSenha->setText(senha);
            d.btnOk->Click();
        });
        ASSERT_TRUE(ExecutarLogon()) << textosDeCaixas().join('\n').toStdString();
        ASSERT_EQ(Usuarios()->GetCodigo().toString(), codigo);
    }

    // F10 with a script for the dialog; the modal result.
    int configurar(const std::function<void(TfrmDlgConfiguracoes &)> &script)
    {
        ModalDriverScope driver;
        driver->queue([&](QDialog &dialog) {
            QApplication::processEvents();
            script(static_cast<TfrmDlgConfiguracoes &>(dialog));
        });
        ShowConfigurationDialog(kOpcoesDaJanelaPrincipal);
        EXPECT_EQ(driver->shown().size(), 1);
        return driver->shown().isEmpty() ? -1 : driver->shown().first().result;
    }

    void novoOperador()
    {
        banco().execute(QStringLiteral(
                            "insert into usuarios (acodusuario, anomeusuario, asenha, lsupervisor, "
                            "acodempresa, inativo, tipo) values (30, 'BALCAO', ?, 'F', '1', 'F', "
                            "'U')"),
                        {QString::fromLatin1(ScrambleText(QStringLiteral("balcao")))});
    }

    // What the operator was told or asked, for a failure's message.
    std::string relato()
    {
        QStringList linhas = textosDeCaixas();
        for (const auto &c : ui().confirmations())
            linhas << c.caption + QStringLiteral("? ") + c.text;
        for (const auto &m : ui().messages())
            linhas << m.caption + QStringLiteral(": ") + m.text;
        return linhas.join('\n').toStdString();
    }
};

TEST_F(ConfiguracoesDaEstacao, TheLogonDecidesThePagesF10Shows)
{
    novoOperador();
    const struct
    {
        const char *nome;
        const char *codigo;
        const char *senha;
        QStringList paginas;
    } casos[] = {{"supervisor", "1", "admin", kSupervisor},
                 {"plain operator", "30", "balcao", kOperador}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        FinalizarConstantes();
        ASSERT_TRUE(iniciarDm1()) << textosDeCaixas().join('\n').toStdString();
        logon(QLatin1String(caso.codigo), QLatin1String(caso.senha));
        QStringList vistas;
        QString ativa;
        EXPECT_EQ(configurar([&](TfrmDlgConfiguracoes &d) {
                      vistas = paginasVisiveis(d);
                      ativa = d.pgcConfiguracoes->ActivePage()->Caption();
                  }),
                  ui::mrCancel);
        EXPECT_EQ(vistas, caso.paginas);
        EXPECT_EQ(ativa, caso.paginas.first());
        encerrarDm1();
    }
}

TEST_F(ConfiguracoesDaEstacao, ARefusedCheckLandsOnItsPageOrIsSkippedWhenThePageIsHidden)
{
    novoOperador();
    // A station that makes a backup on leaving but names no folder for it.
    escreverEstacao(QStringLiteral("Data Location"), QStringLiteral("fazer_bck_aosair"),
                    QStringLiteral("1"));
    escreverEstacao(QStringLiteral("Data Location"), QStringLiteral("Pradelo_bck"), QString());

    ASSERT_TRUE(iniciarDm1());
    logon(QStringLiteral("1"), QStringLiteral("admin"));
    QWidget *foco = nullptr;
    QString ativa;
    EXPECT_EQ(configurar([&](TfrmDlgConfiguracoes &d) {
                  d.pgcConfiguracoes->SetActivePage(d.tbsFaturamento);
                  d.btnOk->Click();
                  QApplication::processEvents();
                  ativa = d.pgcConfiguracoes->ActivePage()->Caption();
                  foco = d.focusWidget();
                  EXPECT_EQ(foco ? foco->objectName() : QString(), QStringLiteral("edtPastaBackup"));
              }),
              ui::mrCancel);
    EXPECT_EQ(ativa, QStringLiteral("Geral"));
    EXPECT_EQ(textosDeCaixas(),
              QStringList{QStringLiteral("A opção \"Realizar backup ao sair do sistema\" requer um "
                                         "diretório válido. Verifique e tente novamente.")});
    encerrarDm1();

    // The plain operator cannot open "Geral": that setting is not his to mend.
    ui().clearRecord();
    FinalizarConstantes();
    ASSERT_TRUE(iniciarDm1());
    logon(QStringLiteral("30"), QStringLiteral("balcao"));
    EXPECT_EQ(configurar([](TfrmDlgConfiguracoes &d) { d.btnOk->Click(); }), ui::mrOk) << relato();
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << relato();
    EXPECT_TRUE(ui().confirmations().isEmpty()) << relato();
}

// The demo station as ./run.sh prepares it on its first run.
class EstacaoDeDemonstracao : public ConfiguracoesDaEstacao
{
protected:
    void SetUp() override
    {
        ConfiguracoesDaEstacao::SetUp();
        ASSERT_TRUE(m_build.isValid());
        const QString fonte = QString::fromLocal8Bit(qgetenv("MDFE_SOURCE_DIR"));
        QProcess preparar;
        preparar.setProcessChannelMode(QProcess::MergedChannels);
        preparar.start(QStringLiteral("bash"),
                       {fonte + QStringLiteral("/scripts/prepare-demo.sh"), m_build.path()});
        ASSERT_TRUE(preparar.waitForFinished(120000));
        ASSERT_EQ(preparar.exitCode(), 0) << preparar.readAll().toStdString();
        platform::os::setExecutablePath(m_build.filePath(QStringLiteral("bin/mdfe")));
        ResetArquivoConfiguracoes();
        ResetLocalConfig();
    }
    QTemporaryDir m_build;
};

TEST_F(EstacaoDeDemonstracao, AFirstOkSavesWithoutARefusalOrAQuestion)
{
    ASSERT_TRUE(iniciarDm1()) << textosDeCaixas().join('\n').toStdString();
    logon(QStringLiteral("1"), QStringLiteral("admin"));
    QStringList vistas;
    QString nfce;
    EXPECT_EQ(configurar([&](TfrmDlgConfiguracoes &d) {
                  vistas = paginasVisiveis(d);
                  // Blank addresses stay blank: nothing is guessed for the user.
                  nfce = d.findChild<TkxEdit *>(QStringLiteral("edtWebserviceConsultaNFCeProd"))->text()
                         + d.findChild<TkxEdit *>(QStringLiteral("edtWebserviceConsultaNFCeHom"))->text();
                  d.btnOk->Click();
              }),
              ui::mrOk)
        << relato();
    EXPECT_EQ(vistas, kSupervisor);
    EXPECT_EQ(nfce, QString());
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << relato();
    EXPECT_TRUE(ui().confirmations().isEmpty()) << relato();
    EXPECT_TRUE(ui().messages().isEmpty()) << relato();
}

// The demo's database holds every municipality, named as the list spells
// them, accents and apostrophes included.
TEST_F(EstacaoDeDemonstracao, ItsDatabaseHoldsEveryMunicipality)
{
    platform::db::Database banco;
    banco.setDatabaseName(m_build.filePath(QStringLiteral("demo/mdfe.fdb")));
    banco.setParams(TConnection::DatabaseParams());
    banco.open();
    platform::db::Transaction tr(&banco);
    tr.start();
    platform::db::Statement st(banco, &tr);
    st.setSql(QStringLiteral("select count(*) from cidade"));
    st.execute();
    EXPECT_EQ(st.value(0).toInt(), 5570);
    st.close();
    st.setSql(QStringLiteral("select list(cidade_descricao, '|') from (select cidade_descricao "
                             "from cidade where cidade_cod_ibge in ('1100015', '3170206', "
                             "'5105507') order by cidade_cod_ibge)"));
    st.execute();
    EXPECT_EQ(st.value(0).toString().toStdString(),
              "ALTA FLORESTA D'OESTE|UBERLÂNDIA|VILA BELA DA SANTÍSSIMA TRINDADE");
    st.close();
    tr.commit();
    banco.close();
}

// What ./run.sh does to the station file before the program starts.
class AutoridadeDaDemonstracao : public EstacaoDeDemonstracao
{
protected:
    // demo_authority_start on the demo's build folder, then the stand-in stopped.
    void iniciarAutoridade()
    {
        const QString fonte = QString::fromLocal8Bit(qgetenv("MDFE_SOURCE_DIR"));
        const QString programa = QCoreApplication::applicationDirPath()
                                 + QStringLiteral("/../support/authority/authority-standin");
        const QString destino
            = m_build.filePath(QStringLiteral("tests/support/authority/authority-standin"));
        QDir().mkpath(QFileInfo(destino).absolutePath());
        QFile::link(QFileInfo(programa).canonicalFilePath(), destino);
        QProcess iniciar;
        iniciar.setProcessChannelMode(QProcess::MergedChannels);
        iniciar.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("source \"$1/scripts/demo-authority.sh\" && "
                                      "demo_authority_start \"$2\" && demo_authority_stop"),
                       QStringLiteral("run"), fonte, m_build.path()});
        ASSERT_TRUE(iniciar.waitForFinished(60000));
        ASSERT_EQ(iniciar.exitCode(), 0) << iniciar.readAll().toStdString();
        m_saida = QString::fromUtf8(iniciar.readAll());
    }
    QString estacao() const { return m_build.filePath(QStringLiteral("bin/pd_config.ini")); }
    QByteArray conteudo() const
    {
        QFile f(estacao());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString m_saida;
};

TEST_F(AutoridadeDaDemonstracao, PointsOnlyTheDemosOwnStationAtTheStandIn)
{
    ASSERT_NO_FATAL_FAILURE(iniciarAutoridade());
    platform::os::IniFile ini(estacao());
    const QString url = ini.readString(QStringLiteral("WebServices"), QStringLiteral("UrlMDFe"), {});
    EXPECT_TRUE(url.startsWith(QStringLiteral("https://127.0.0.1:"))) << m_saida.toStdString();
    EXPECT_EQ(ini.readString(QStringLiteral("WebServices"), QStringLiteral("UrlNFe"), {}), url);
    EXPECT_TRUE(QFileInfo(ini.readString(QStringLiteral("WebServices"), QStringLiteral("ArquivoCA"), {}))
                    .isFile());
    const QString loja = ini.readString(QStringLiteral("Certificados"), QStringLiteral("PastaUsuario"), {});
    const QString serie = ini.readString(QStringLiteral("NFe"), QStringLiteral("num_serie_cert"), {});
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("CertificadoCurrentUser"), {}),
              QStringLiteral("1"));
    EXPECT_EQ(QDir(loja).entryList({QStringLiteral("*.pfx")}, QDir::Files),
              QStringList{serie + QStringLiteral(".pfx")});

    // A later run points it at the new stand-in: the address of an earlier one is the demo's.
    ASSERT_NO_FATAL_FAILURE(iniciarAutoridade());
    EXPECT_NE(platform::os::IniFile(estacao()).readString(QStringLiteral("NFe"),
                                                          QStringLiteral("num_serie_cert"), {}),
              serie);

    // A station that names another authority, or another database, is left as it is.
    const struct
    {
        const char *nome;
        const char *secao;
        const char *chave;
        const char *valor;
    } alheias[] = {
        {"another authority", "WebServices", "UrlMDFe", "https://mdfe.autoridade.example.br"},
        {"another database", "Data Location", "pradelo", "/srv/dados/mdfe.fdb"},
    };
    for (const auto &caso : alheias) {
        SCOPED_TRACE(caso.nome);
        platform::os::IniFile arquivo(estacao());
        // Otherwise a station the demo would take.
        arquivo.writeString(QStringLiteral("WebServices"), QStringLiteral("UrlMDFe"), QString());
        arquivo.writeString(QStringLiteral("Data Location"), QStringLiteral("pradelo"),
                        m_build.filePath(QStringLiteral("demo/mdfe.fdb")));
        arquivo.writeString(QLatin1String(caso.secao), QLatin1String(caso.chave), QLatin1String(caso.valor));
        const QByteArray antes = conteudo();
        ASSERT_NO_FATAL_FAILURE(iniciarAutoridade());
        EXPECT_EQ(conteudo(), antes);
        EXPECT_TRUE(m_saida.contains(QStringLiteral("the stand-in is not started")))
            << m_saida.toStdString();
    }
}

// The end of ./run.sh (scripts/run-program.sh) on the demo's build folder,
// with a program in place of the application that notes the end signal it
// gets, whether the stand-in still answers then, and its runtime folder,
// works a second more and ends with a status of its own: the signal sent to
// the script (to the script alone, as kill does, or to the terminal's whole
// process group, as Ctrl+C and a closed terminal do) reaches the program,
// the stand-in outlives the program, and the script waits for the program,
// stops the stand-in and ends with the program's status, nothing of the
// program's job left.
struct CasoLancador
{
    const char *nome;
    int sinal;
    bool aoGrupo;  // to the terminal's process group, not to the script alone
    bool semTela;  // no display: the program runs under xvfb-run
    bool comPasta; // the caller gives XDG_RUNTIME_DIR
};

class LancadorDaDemonstracao : public AutoridadeDaDemonstracao,
                               public testing::WithParamInterface<CasoLancador>
{
protected:
    // Whatever the row's outcome, nothing the script started is left. A
    // script still running is first ended as a clerk ends it, so that it
    // stops what it started itself (the stand-in, which runs in a session of
    // its own; xvfb-run removes its folder then); what is left of its
    // session after that (the program, which runs in a process group of its
    // own, xvfb-run and its display) is ended, and killed when it does not
    // end. The test itself fails on what the script left.
    void TearDown() override
    {
        if (m_script.state() != QProcess::NotRunning) {
            m_script.terminate();
            m_script.waitForFinished(10000);
        }
        if (m_sessao > 0) {
            for (int sinal : {SIGTERM, SIGKILL}) {
                QDeadlineTimer prazo(5000);
                for (QList<pid_t> vivos = processosDaSessao(m_sessao);
                     !vivos.isEmpty() && !prazo.hasExpired();
                     vivos = processosDaSessao(m_sessao)) {
                    for (pid_t pid : vivos)
                        ::kill(pid, sinal);
                    QThread::msleep(100);
                }
            }
        }
        AutoridadeDaDemonstracao::TearDown();
    }

    // The script, started as the leader of a session of its own: the
    // session's id is its process id.
    QProcess m_script;
    pid_t m_sessao = 0;

    // The session's live processes.
    static QList<pid_t> processosDaSessao(pid_t sessao)
    {
        QList<pid_t> processos;
        const QDir proc(QStringLiteral("/proc"));
        for (const QString &nome : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numero = false;
            const pid_t pid = pid_t(nome.toInt(&numero));
            QFile stat(proc.filePath(nome + QStringLiteral("/stat")));
            if (!numero || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid pgrp session ...": the name may hold blanks.
            const QByteArray linha = stat.readAll();
            const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
            // A zombie is gone already; its parent collects it.
            if (campos.size() > 3 && campos.at(0) != "Z" && campos.at(3).toInt() == sessao)
                processos << pid;
        }
        return processos;
    }
};

TEST_P(LancadorDaDemonstracao, PassesTheEndSignalOnAndEndsWithTheProgram)
{
    const CasoLancador &caso = GetParam();
    if (caso.semTela && QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        MDFE_SKIP_OR_FAIL_IN_CI() << "xvfb-run is not installed";
    ASSERT_NO_FATAL_FAILURE(iniciarAutoridade());
    auto nota = [this](const char *nome) { return m_build.filePath(QLatin1String(nome)); };
    auto lerNota = [&nota](const char *nome) {
        QFile arquivo(nota(nome));
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()).trimmed()
                                                 : QString();
    };
    // The stand-in's port, written by the test once the script has pointed
    // the station at it.
    const QString porta = nota("porta");
    {
        QFile programa(m_build.filePath(QStringLiteral("bin/mdfe")));
        QFile::remove(programa.fileName());
        ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
        programa.write(QStringLiteral(
                           "#!/bin/bash\n"
                           "cd '%1'\n"
                           "echo \"$XDG_RUNTIME_DIR $(stat -c '%a %u' \"$XDG_RUNTIME_DIR\")\" "
                           "> pasta\n"
                           "fim() {\n"
                           "  echo $1 > sinal\n"
                           "  if (exec 3<>/dev/tcp/127.0.0.1/$(cat '%2')) 2>/dev/null; then\n"
                           "    echo atende > autoridade\n"
                           "  else\n"
                           "    echo calada > autoridade\n"
                           "  fi\n"
                           "  sleep 1\n"
                           "  touch terminou\n"
                           "  exit 7\n"
                           "}\n"
                           "for s in TERM INT HUP; do trap \"fim $s\" $s; done\n"
                           "touch rodando\n"
                           "while :; do sleep 0.1; done\n")
                           .arg(m_build.path(), porta)
                           .toUtf8());
        programa.close();
        programa.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString fonte = QString::fromLocal8Bit(qgetenv("MDFE_SOURCE_DIR"));
    m_script.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    if (caso.semTela) {
        for (const char *nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            ambiente.remove(QLatin1String(nome));
    } else {
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QTemporaryDir pastaDoChamador;
    if (caso.comPasta)
        ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), pastaDoChamador.path());
    else
        ambiente.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    m_script.setProcessEnvironment(ambiente);
    // As from a clerk's terminal: the three signals with their default
    // handling, and a session of its own, whose process group is the
    // terminal's.
    m_script.setChildProcessModifier([] {
        struct sigaction padrao = {};
        padrao.sa_handler = SIG_DFL;
        sigemptyset(&padrao.sa_mask);
        for (int sinal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(sinal, &padrao, nullptr);
        ::setsid();
    });
    m_script.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"),
                    QStringLiteral("set -euo pipefail; source \"$1/scripts/demo-authority.sh\"; "
                                   "source \"$1/scripts/run-program.sh\"; run_program \"$2\""),
                    QStringLiteral("run"),
                    fonte,
                    m_build.path()});
    ASSERT_TRUE(m_script.waitForStarted(10000));
    m_sessao = pid_t(m_script.processId());
    QDeadlineTimer prazo(60000);
    while (!QFileInfo::exists(nota("rodando")) && !prazo.hasExpired()
           && m_script.state() == QProcess::Running)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(nota("rodando"))) << m_script.readAll().toStdString();
    const QUrl autoridade(platform::os::IniFile(estacao()).readString(
        QStringLiteral("WebServices"), QStringLiteral("UrlMDFe"), {}));
    ASSERT_GT(autoridade.port(), 0);
    {
        QFile arquivo(porta);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(QByteArray::number(autoridade.port()));
    }

    ::kill(caso.aoGrupo ? -m_sessao : m_sessao, caso.sinal);
    ASSERT_TRUE(m_script.waitForFinished(60000)) << "still running a minute after the signal";
    // At once, before anything is cleaned up.
    const QList<pid_t> deixados = processosDaSessao(m_sessao);
    const bool terminou = QFileInfo::exists(nota("terminou"));
    const QString saida = QString::fromUtf8(m_script.readAll());
    EXPECT_TRUE(terminou) << "the script ended before the program" << saida.toStdString();
    EXPECT_EQ(deixados, QList<pid_t>()) << "left running by the script" << saida.toStdString();
    EXPECT_EQ(m_script.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(m_script.exitCode(), 7) << "not the program's status" << saida.toStdString();
    EXPECT_EQ(lerNota("sinal"), platform::os::endSignalName(caso.sinal).mid(3))
        << "the program never got the signal";
    EXPECT_EQ(lerNota("autoridade"), QStringLiteral("atende"))
        << "the stand-in was gone before the program";
    const QStringList pasta = lerNota("pasta").split(QLatin1Char(' '));
    ASSERT_EQ(pasta.size(), 3) << lerNota("pasta").toStdString();
    if (caso.comPasta) {
        EXPECT_EQ(pasta.first(), pastaDoChamador.path());
    } else {
        EXPECT_FALSE(pasta.first().isEmpty());
        EXPECT_EQ(pasta.at(1), QStringLiteral("700"));
        EXPECT_EQ(pasta.at(2), QString::number(::getuid()));
        EXPECT_FALSE(QFileInfo::exists(pasta.first())) << "its runtime folder left behind";
    }
    const int conexao = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(conexao, 0);
    sockaddr_in endereco = {};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(quint16(autoridade.port()));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool aceita
        = ::connect(conexao, reinterpret_cast<const sockaddr *>(&endereco), sizeof endereco) == 0;
    ::close(conexao);
    EXPECT_FALSE(aceita) << "the stand-in was left running";
}

INSTANTIATE_TEST_SUITE_P(
    Sinais,
    LancadorDaDemonstracao,
    testing::Values(CasoLancador{"SIGTERMComPastaDeExecucao", SIGTERM, false, false, true},
                    CasoLancador{"CtrlC", SIGINT, true, false, false},
                    CasoLancador{"TerminalFechado", SIGHUP, true, false, false},
                    CasoLancador{"SIGTERMSemTela", SIGTERM, false, true, false}),
    [](const testing::TestParamInfo<CasoLancador> &info) { return std::string(info.param.nome); });

} // namespace
