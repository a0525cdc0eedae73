// ctest-labels: db gui
// A site with a Firebird server, set up as the README's "A site with a
// Firebird server" has its administrator do it: the commands of that section,
// as they are written there, run against a server of the test's own (its
// address and a database path put in for "servidor" and "/srv/mdfe/mdfe.fdb"),
// the station file the section shows, and the program's start-up on it as a
// station runs it, up to operator 1's logon. A new database, and existing
// ones: made by a station's embedded engine and copied to the server, or
// made by the server's administrator.

#include "tests/shell/ProgramaFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/shell/fmDlgLogon.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/db/SqlScript.h"
#include "tests/support/gui/ModalDriver.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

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

class ServidorDoSite : public ProgramaTest, public ::testing::WithParamInterface<CasoSite>
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        ASSERT_TRUE(m_pastaDoServidor.isValid());
        m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
        if (!m_servidor->start())
            MDFE_SKIP_OR_FAIL_IN_CI() << m_servidor->whyNot().toStdString();
        m_caminho = m_pastaDoServidor.filePath(QStringLiteral("mdfe.fdb"));
    }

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
            platform::db::Database admin;
            admin.setDatabaseName(m_servidor->databaseName(m_caminho));
            admin.setParams(m_servidor->sysdbaParams()
                            << QStringLiteral("page_size=8192") << QStringLiteral("force_write=0"));
            admin.createDatabase();
            for (const char *arquivo : {"/db/schema.sql", "/db/seed.sql"}) {
                QFile script(qEnvironmentVariable("MDFE_SOURCE_DIR") + QLatin1String(arquivo));
                ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << arquivo;
                testsupport::db::runSqlScript(admin, QString::fromUtf8(script.readAll()));
            }
            admin.close();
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

} // namespace
