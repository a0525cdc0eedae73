// ctest-labels: db gui
// A site with a Firebird server, set up as the README's "A site with a
// Firebird server" has its administrator do it: the commands of that section,
// as they are written there, run against a server of the test's own (its
// address and a database path put in for "servidor" and "/srv/mdfe/mdfe.fdb"),
// the station file the section shows, and the program's start-up on it as a
// station runs it, up to operator 1's logon. A new database, and existing
// ones: made by a station's embedded engine and copied to the server, or
// made by the server's administrator. Then what goes wrong at such a site:
// a right the administrator took back, met by the clerk's actions, and the
// script's own words when the server refuses one of its steps.

#include "tests/shell/ProgramaFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxButton.h"
#include "src/registers/fmCadCondutorVeiculo.h"
#include "src/shell/fmDlgLogon.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/db/ServerDatabaseScript.h"
#include "tests/support/db/SqlScript.h"
#include "tests/support/gui/ModalDriver.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using programa::ProgramaTest;
using testsupport::gui::ModalDriverScope;

namespace {

const QString kServidorDoLeiame = QStringLiteral("servidor");
const QString kCaminhoDoLeiame = QStringLiteral("/srv/mdfe/mdfe.fdb");
const QString kSenhaDoLeiame = QStringLiteral("<SYSDBA password>");

// The README's section for a site with a server.
QString secaoDoLeiame()
{
    QFile leiame(qEnvironmentVariable("MDFE_SOURCE_DIR") + QStringLiteral("/README.md"));
    if (!leiame.open(QIODevice::ReadOnly))
        return {};
    const QString texto = QString::fromUtf8(leiame.readAll());
    const qsizetype inicio = texto.indexOf(QStringLiteral("\n### A site with a Firebird server\n"));
    if (inicio < 0)
        return {};
    static const QRegularExpression proximoTitulo(QStringLiteral("\n##+ "));
    const qsizetype fim = texto.indexOf(proximoTitulo, inicio + 1);
    return texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

// The command line of the section that runs the script in the given mode.
QString comandoDoLeiame(const QString &modo)
{
    const QString marca = QStringLiteral("scripts/server-database.sh ") + modo + QLatin1Char(' ');
    for (const QString &linha : secaoDoLeiame().split(QLatin1Char('\n'))) {
        if (linha.contains(marca))
            return linha.trimmed();
    }
    return {};
}

// The keys of the station file the section shows.
QList<std::pair<QString, QString>> estacaoDoLeiame(QString &secao)
{
    const QString texto = secaoDoLeiame();
    const qsizetype inicio = texto.indexOf(QStringLiteral("```ini\n"));
    const qsizetype fim = texto.indexOf(QStringLiteral("```"), inicio + 7);
    QList<std::pair<QString, QString>> chaves;
    if (inicio < 0 || fim < 0)
        return chaves;
    for (QString linha : texto.mid(inicio + 7, fim - inicio - 7).split(QLatin1Char('\n'))) {
        linha = linha.trimmed();
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']')))
            secao = linha.mid(1, linha.size() - 2);
        else if (linha.contains(QLatin1Char('=')))
            chaves.append(
                {linha.section(QLatin1Char('='), 0, 0), linha.section(QLatin1Char('='), 1)});
    }
    return chaves;
}

enum class Banco {
    Novo,            // "create"
    DaEstacao,       // made by a station's embedded engine, then "grant"
    DoAdministrador, // made by the server's administrator, then "grant"
};

struct CasoSite
{
    const char *nome;
    Banco banco;
    const char *modo;
    int municipiosAntes; // in the table cidade before a station starts
};

// A server of the test's own and a database path on it.
class SiteComServidor : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        ASSERT_TRUE(m_pastaDoServidor.isValid());
        m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
        m_servidor->setHeldToFilePermissions(presoAsPermissoes());
        if (!m_servidor->start())
            MDFE_SKIP_OR_FAIL_IN_CI() << m_servidor->whyNot().toStdString();
        m_caminho = m_pastaDoServidor.filePath(QStringLiteral("mdfe.fdb"));
    }

    // A server that meets file permissions as one run by its own system
    // user does.
    virtual bool presoAsPermissoes() const { return false; }

    void TearDown() override
    {
        ProgramaTest::TearDown();
        m_servidor.reset();
    }

    // What was there before the script ran, as the case has it.
    void prepararBanco(Banco banco)
    {
        switch (banco) {
        case Banco::Novo:
            return;
        case Banco::DaEstacao: {
            auto daEstacao = testsupport::services::makeSeededDatabase();
            ASSERT_TRUE(QFile::copy(daEstacao->path(), m_caminho));
            return;
        }
        case Banco::DoAdministrador: {
            const QString fonte = qEnvironmentVariable("MDFE_SOURCE_DIR");
            m_servidor->createAsSysdba(
                m_caminho,
                {fonte + QStringLiteral("/db/schema.sql"), fonte + QStringLiteral("/db/seed.sql")});
            return;
        }
        }
    }

    // Runs the README's command line with this server, path and password.
    void executarComandoDoLeiame(const QString &modo)
    {
        QString comando = comandoDoLeiame(modo);
        ASSERT_FALSE(comando.isEmpty()) << "the README gives no command for " << modo.toStdString();
        for (const auto &[doLeiame, daqui] :
             {std::pair{QLatin1Char(' ') + kServidorDoLeiame + QLatin1Char(' '),
                        QLatin1Char(' ') + m_servidor->server() + QLatin1Char(' ')},
              std::pair{kCaminhoDoLeiame, m_caminho},
              std::pair{kSenhaDoLeiame, sysdbaPassword()}}) {
            ASSERT_TRUE(comando.contains(doLeiame))
                << comando.toStdString() << ": no " << doLeiame.toStdString();
            comando.replace(doLeiame, daqui);
        }
        QProcess shell;
        shell.setWorkingDirectory(qEnvironmentVariable("MDFE_SOURCE_DIR"));
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), comando});
        ASSERT_TRUE(shell.waitForFinished(180000));
        ASSERT_EQ(shell.exitCode(), 0) << comando.toStdString() << "\n"
                                       << shell.readAll().toStdString();
    }

    // The station file as the README shows it, for this server and path.
    void escreverEstacaoDoLeiame()
    {
        QString secao;
        const auto chaves = estacaoDoLeiame(secao);
        ASSERT_EQ(secao, QStringLiteral("Data Location"));
        ASSERT_EQ(chaves.size(), 2);
        for (auto [chave, valor] : chaves) {
            if (valor == kServidorDoLeiame)
                valor = m_servidor->server();
            else if (valor == kCaminhoDoLeiame)
                valor = m_caminho;
            else
                FAIL() << "unexpected " << chave.toStdString() << "=" << valor.toStdString();
            escreverEstacao(secao, chave, valor);
        }
    }

    // Hands a file or folder to another user than the one the server runs as.
    static void deOutroDono(const QString &caminho, int modo)
    {
        const passwd *ninguem = ::getpwnam("nobody");
        ASSERT_NE(ninguem, nullptr);
        const QByteArray local = QFile::encodeName(caminho);
        ASSERT_EQ(::chown(local.constData(), ninguem->pw_uid, ninguem->pw_gid), 0)
            << local.constData();
        ASSERT_EQ(::chmod(local.constData(), static_cast<mode_t>(modo)), 0) << local.constData();
    }

    QString sysdbaPassword() const
    {
        for (const QString &parametro : m_servidor->sysdbaParams())
            if (parametro.startsWith(QStringLiteral("password=")))
                return parametro.mid(9);
        return {};
    }

    // The rows of the table cidade of the site's database.
    int municipios()
    {
        platform::db::Database banco;
        banco.setDatabaseName(m_servidor->databaseName(m_caminho));
        banco.setParams(TConnection::DatabaseParams());
        banco.open();
        platform::db::Transaction tr(&banco);
        tr.start();
        platform::db::Statement st(banco, &tr);
        st.setSql(QStringLiteral("select count(*) from cidade"));
        st.execute();
        const int linhas = st.value(0).toInt();
        st.close();
        tr.commit();
        banco.close();
        return linhas;
    }

    std::unique_ptr<testsupport::db::FirebirdServerProcess> m_servidor;
    // A path as a server's: no blanks (the application's name has them).
    QTemporaryDir m_pastaDoServidor{QDir::tempPath() + QStringLiteral("/mdfe-servidor-XXXXXX")};
    QString m_caminho;
};

class ServidorDoSite : public SiteComServidor, public ::testing::WithParamInterface<CasoSite>
{
};

TEST_P(ServidorDoSite, TheReadmesStepsLetAStationStartAndLogOn)
{
    const CasoSite &caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepararBanco(caso.banco));
    ASSERT_NO_FATAL_FAILURE(executarComandoDoLeiame(QString::fromLatin1(caso.modo)));
    ASSERT_NO_FATAL_FAILURE(escreverEstacaoDoLeiame());
    EXPECT_EQ(municipios(), caso.municipiosAntes);

    ModalDriverScope driver;
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        d.edtCodigo->setFocus();
        d.edtCodigo->setText(QStringLiteral("1"));
        d.edtSenha->setFocus();
        d.edtSenha->setText(QStringLiteral("admin"));
        d.btnOk->Click();
    });
    TPassosPrograma passos = passosSemJanelas([] { return ExecutarLogon(); });
    QString usuarioDaConexao;
    passos.PrepararJanela = [&] {
        IConsultaPtr q = ConsultaFactory()->NewConsulta();
        q->GetSQL().SetText(QStringLiteral("select current_user from rdb$database"));
        q->Open();
        usuarioDaConexao = q->Fields().at(0)->asString().trimmed();
    };
    passos.LacoDeMensagens = [] {
        return 0;
    };

    EXPECT_EQ(ExecutarPrograma(passos), 0);

    // Every step of the start-up went through, the corrections included:
    // any of them refused would have said so in a box.
    EXPECT_TRUE(ui().messageBoxes().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("INFO Inicialização concluída com sucesso")))
        << log().join('\n').toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("INFO Sucesso de logon: usuário 001-ADMINISTRADOR")));
    EXPECT_EQ(usuarioDaConexao, QStringLiteral("PRADELO"));

    // The operator is recorded on the run's attachment row, on the server.
    platform::db::Database estacao;
    estacao.setDatabaseName(m_servidor->databaseName(m_caminho));
    estacao.setParams(TConnection::DatabaseParams());
    estacao.open();
    platform::db::Transaction tr(&estacao);
    tr.start();
    platform::db::Statement st(estacao, &tr);
    st.setSql(
        QStringLiteral("select mon_username from mon_attachments where mon_attachment_id = ?"));
    st.params()[0].setValue(MonAttachmentId());
    st.execute();
    ASSERT_FALSE(st.eof());
    EXPECT_EQ(st.value(0).toString(), QStringLiteral("ADMINISTRADOR"));
    st.close();

    // Every municipality, named as the list spells it, whoever made the
    // database: one made without them gets them from the start-up.
    st.setSql(
        QStringLiteral("select cidade_descricao from cidade where cidade_cod_ibge = '5105507'"));
    st.execute();
    EXPECT_EQ(st.value(0).toString().toStdString(), "VILA BELA DA SANTÍSSIMA TRINDADE");
    st.close();
    tr.commit();
    estacao.close();
    EXPECT_EQ(municipios(), 5570);
}

INSTANTIATE_TEST_SUITE_P(
    Bancos,
    ServidorDoSite,
    ::testing::Values(CasoSite{"Novo", Banco::Novo, "create", 5570},
                      CasoSite{"DaEstacaoEmbarcada", Banco::DaEstacao, "grant", 5570},
                      // Made from the schema and the seed alone.
                      CasoSite{"FeitoPeloAdministrador", Banco::DoAdministrador, "grant", 0}),
    [](const auto &info) { return std::string(info.param.nome); });

// A right the server's administrator took back after the set-up, met by
// what the clerk does: said once in Portuguese, naming the object and the
// grant that gives it back, in the box that action shows; the engine's text
// in the log only.
enum class Acao {
    Inicializacao,  // the start-up's corrections of the database
    AbrirVeiculos,  // the menu's "Veículos"
    SalvarCondutor, // a new driver saved in its register
};

struct CasoDireito
{
    const char *nome;
    const char *revogar; // the administrator's statement
    Acao acao;
    const char *titulo;    // the box's caption; nullptr for the application's error box
    const char *falta;     // the right and the object, as the box names them
    const char *concessao; // the statement the box gives
    const char *doMotor;   // the engine's words
};

class DireitoRetirado : public SiteComServidor, public ::testing::WithParamInterface<CasoDireito>
{
protected:
    // Every box shown, message boxes and messages alike: caption and text.
    QList<std::pair<QString, QString>> caixas()
    {
        QList<std::pair<QString, QString>> todas;
        for (const auto &caixa : ui().messageBoxes())
            todas.append({caixa.caption, caixa.text});
        for (const auto &mensagem : ui().messages())
            todas.append({mensagem.caption, mensagem.text});
        return todas;
    }
};

TEST_P(DireitoRetirado, IsNamedWithTheGrantAndTheEnginesTextGoesToTheLog)
{
    const CasoDireito &caso = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepararBanco(Banco::DoAdministrador));
    ASSERT_NO_FATAL_FAILURE(executarComandoDoLeiame(QStringLiteral("grant")));
    ASSERT_NO_FATAL_FAILURE(
        m_servidor->executeAsSysdba(m_caminho, QString::fromLatin1(caso.revogar)));
    ASSERT_NO_FATAL_FAILURE(escreverEstacaoDoLeiame());

    TfrmMain *principal = iniciarComJanelaPrincipal();
    ASSERT_NE(principal, nullptr) << textosDeCaixas().join('\n').toStdString();
    if (caso.acao != Acao::Inicializacao) {
        ASSERT_TRUE(caixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    }
    // Operator 1 logged on, the window prepared, shown and active.
    ASSERT_TRUE(Usuarios()->Find(1));
    principal->PrepararJanela();
    principal->show();
    QEvent ativacao(QEvent::WindowActivate);
    QCoreApplication::sendEvent(principal, &ativacao);
    auto janelaAberta = [principal]() -> QMdiSubWindow * {
        const QList<QMdiSubWindow *> janelas = principal->MdiArea->subWindowList();
        return janelas.isEmpty() ? nullptr : janelas.last();
    };

    switch (caso.acao) {
    case Acao::Inicializacao:
        break;
    case Acao::AbrirVeiculos:
        principal->actCadVeiculos->trigger();
        break;
    case Acao::SalvarCondutor: {
        principal->actCadCondutorVeiculo->trigger();
        auto *form = qobject_cast<TfrmCadCondutorVeiculo *>(janelaAberta());
        ASSERT_NE(form, nullptr) << textosDeCaixas().join('\n').toStdString();
        form->ClicarBotao(form->tbIncluir);
        form->edtDescricao->setFocus();
        QTest::keyClicks(form->edtDescricao, QStringLiteral("JOAO DA SILVA"));
        form->edtCPF->setFocus();
        QTest::keyClicks(form->edtCPF, QStringLiteral("123.456.789-09"));
        form->ClicarBotao(form->tbSalvar);
        break;
    }
    }

    const auto mostradas = caixas();
    ASSERT_EQ(mostradas.size(), 1);
    const auto &[titulo, texto] = mostradas.first();
    if (caso.titulo) {
        EXPECT_EQ(titulo, QString::fromUtf8(caso.titulo));
    }
    EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.falta))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.concessao))) << texto.toStdString();
    // The whole command, as the administrator types it for this site.
    EXPECT_TRUE(texto.contains(QStringLiteral("scripts/server-database.sh grant %1 %2")
                                   .arg(m_servidor->server(), m_caminho)))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("no permission"))) << texto.toStdString();
    const QStringList erros = log().filter(QStringLiteral("ERROR "));
    EXPECT_FALSE(erros.filter(QString::fromLatin1(caso.doMotor)).isEmpty())
        << log().join('\n').toStdString();

    if (caso.acao == Acao::Inicializacao) {
        // Said as what it is: the corrections did not run, and the clerk
        // goes on working.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("As correções que a inicialização faz")))
            << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("não tem permissão para usar o banco")))
            << texto.toStdString();
        EXPECT_TRUE(InicializacaoOk());
        principal->actCadVeiculos->trigger();
        EXPECT_EQ(caixas().size(), 1) << textosDeCaixas().join('\n').toStdString();
        EXPECT_NE(janelaAberta(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Direitos,
    DireitoRetirado,
    ::testing::Values(
        CasoDireito{"TabelaDosVeiculos",
                    "revoke all on mdfe_veiculos from user PRADELO",
                    Acao::AbrirVeiculos,
                    nullptr,
                    "permissão de SELECT na tabela MDFE_VEICULOS",
                    "grant all on MDFE_VEICULOS to user PRADELO",
                    "no permission for SELECT access to TABLE MDFE_VEICULOS"},
        CasoDireito{"GeradorDosCondutores",
                    "revoke usage on generator mdfe_condutor_veiculo_idgen from user PRADELO",
                    Acao::SalvarCondutor,
                    "Erro aplicando alterações",
                    "permissão de USAGE no gerador MDFE_CONDUTOR_VEICULO_IDGEN",
                    "grant usage on generator MDFE_CONDUTOR_VEICULO_IDGEN to user PRADELO",
                    "no permission for USAGE access to GENERATOR MDFE_CONDUTOR_VEICULO_IDGEN"},
        CasoDireito{"AlterarTabelasNasCorrecoes",
                    "revoke alter any table from user PRADELO",
                    Acao::Inicializacao,
                    nullptr,
                    "permissão de ALTER na tabela",
                    "grant alter any table to user PRADELO",
                    "no permission for ALTER access to TABLE"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The administrator's script, when the server refuses one of its steps:
// the first line is the script's own and says what to do, the server's text
// follows, and nothing is left on the server. The server meets file
// permissions as one run by its own system user does.
enum class Passo {
    CaminhoOcupado,
    ServidorInalcancavel,
    SenhaErrada,
    PastaSemGravacao,
    ArquivoDeOutroDono,
    CopiaDeSeguranca,
};

struct CasoScript
{
    const char *nome;
    Passo passo;
    const char *modo;
    const char *conselho; // how the script's first line starts
    const char *doMotor;  // the server's text, after it
};

class MensagensDoScript : public SiteComServidor, public ::testing::WithParamInterface<CasoScript>
{
protected:
    bool presoAsPermissoes() const override { return true; }
};

TEST_P(MensagensDoScript, LeadTheServersTextWithWhatToDo)
{
    const CasoScript &caso = GetParam();
    QString servidor = m_servidor->server();
    QString senha = sysdbaPassword();
    QString caminho = m_caminho;
    const QByteArray ocupante("not a database");
    switch (caso.passo) {
    case Passo::CaminhoOcupado: {
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(ocupante);
        break;
    }
    case Passo::ServidorInalcancavel:
        // Nothing listens on a privileged port of the loopback.
        servidor = QStringLiteral("127.0.0.1/1");
        break;
    case Passo::SenhaErrada:
        senha = QStringLiteral("errada");
        break;
    case Passo::PastaSemGravacao: {
        const QString pasta = m_pastaDoServidor.filePath(QStringLiteral("de-outro"));
        ASSERT_TRUE(QDir().mkpath(pasta));
        ASSERT_NO_FATAL_FAILURE(deOutroDono(pasta, 0755));
        caminho = pasta + QStringLiteral("/mdfe.fdb");
        break;
    }
    case Passo::ArquivoDeOutroDono: {
        // Copied into the server's folder by someone else, who kept it.
        auto daEstacao = testsupport::services::makeSeededDatabase();
        ASSERT_TRUE(QFile::copy(daEstacao->path(), caminho));
        ASSERT_NO_FATAL_FAILURE(deOutroDono(caminho, 0640));
        break;
    }
    case Passo::CopiaDeSeguranca: {
        // The site's gbak backup, given for the database by mistake.
        auto daEstacao = testsupport::services::makeSeededDatabase();
        ASSERT_EQ(QProcess::execute(QStringLiteral("gbak"),
                                    {QStringLiteral("-b"),
                                     QStringLiteral("-user"),
                                     QStringLiteral("SYSDBA"),
                                     daEstacao->path(),
                                     caminho}),
                  0);
        break;
    }
    }

    const QString saida = testsupport::db::runServerDatabaseScript(
        QString::fromLatin1(caso.modo), servidor, caminho, senha);

    ASSERT_FALSE(saida.isEmpty()) << "the script succeeded";
    // The helper's own first line names the command; the script's follow.
    const QString doScript = saida.section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(doScript.startsWith(QString::fromUtf8(caso.conselho))) << saida.toStdString();
    EXPECT_GT(doScript.indexOf(QString::fromLatin1(caso.doMotor)), 0) << saida.toStdString();
    if (caso.passo == Passo::CaminhoOcupado) {
        QFile arquivo(caminho);
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        EXPECT_EQ(arquivo.readAll(), ocupante) << "replaced";
    } else if (QLatin1String(caso.modo) == QLatin1String("create")) {
        EXPECT_FALSE(QFile::exists(caminho)) << "left on the server";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Passos,
    MensagensDoScript,
    ::testing::Values(CasoScript{"CaminhoOcupado",
                                 Passo::CaminhoOcupado,
                                 "create",
                                 "There is a file at ",
                                 "File exists"},
                      CasoScript{"ServidorInalcancavel",
                                 Passo::ServidorInalcancavel,
                                 "create",
                                 "Cannot reach the Firebird server 127.0.0.1/1: check that it runs",
                                 "Unable to complete network request"},
                      CasoScript{"SenhaDoAdministradorErrada",
                                 Passo::SenhaErrada,
                                 "create",
                                 "The server refused the login of SYSDBA: set ISC_USER",
                                 "user name and password are not defined"},
                      CasoScript{"PastaQueOServidorNaoGrava",
                                 Passo::PastaSemGravacao,
                                 "create",
                                 "The server cannot create ",
                                 "Permission denied"},
                      CasoScript{"ArquivoQueOServidorNaoAbre",
                                 Passo::ArquivoDeOutroDono,
                                 "grant",
                                 "The server cannot open ",
                                 "Permission denied"},
                      CasoScript{"CopiaDeSegurancaNoLugarDoBanco",
                                 Passo::CopiaDeSeguranca,
                                 "grant",
                                 "The server cannot use ",
                                 "is not a valid database"}),
    [](const auto &info) { return std::string(info.param.nome); });

// The right to create databases, lent to the system's user for the one
// creation, cannot be taken back (the server went away at that moment): the
// database made is not left behind, and the administrator is told to take
// the right back by hand.
class RevogacaoDoScript : public SiteComServidor
{
};

TEST_F(RevogacaoDoScript, ARightThatCannotBeTakenBackIsSaidAndTheDatabaseGoes)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    ASSERT_FALSE(isql.isEmpty());
    QTemporaryDir programas;
    ASSERT_TRUE(programas.isValid());
    {
        QFile falho(programas.filePath(QStringLiteral("isql-fb")));
        ASSERT_TRUE(falho.open(QIODevice::WriteOnly));
        falho.write(QStringLiteral("#!/bin/bash\n"
                                   "entrada=$(cat)\n"
                                   "case \"$entrada\" in *'revoke create database'*)\n"
                                   "  case \"$*\" in *'%1'*)\n"
                                   "    echo 'Statement failed, SQLSTATE = 08006' >&2\n"
                                   "    echo 'Unable to complete network request to host' >&2\n"
                                   "    exit 1 ;;\n"
                                   "  esac ;;\n"
                                   "esac\n"
                                   "printf '%s\\n' \"$entrada\" | exec %2 \"$@\"\n")
                        .arg(m_caminho, isql)
                        .toLocal8Bit());
        falho.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             | QFileDevice::ExeOwner);
    }
    const QByteArray caminhoAntes = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(programas.path()) + ':' + caminhoAntes);
    const QString saida = testsupport::db::runServerDatabaseScript(
        QStringLiteral("create"), m_servidor->server(), m_caminho, sysdbaPassword());
    qputenv("PATH", caminhoAntes);

    EXPECT_TRUE(saida.contains(
        QStringLiteral("PRADELO keeps the right to create databases on %1: take it back as "
                       "SYSDBA")
            .arg(m_servidor->server())))
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("revoke create database from user PRADELO;")))
        << saida.toStdString();
    EXPECT_FALSE(QFile::exists(m_caminho)) << "the database made is left behind";
}

} // namespace
