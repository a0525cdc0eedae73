// ctest-labels: db
// Several workstations on one database. Through the Firebird server that
// ./test.sh starts (scripts/firebird-server.sh; skipped with a message when
// none runs), two processes save and send 20 manifests each at the same
// time and get distinct manifest and batch numbers. A counter held by the
// other workstation's open transaction refuses a save or a send with the
// sequence service's message, on the server and on the embedded engine.

#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"
#include "src/data/IConsulta.h"
#include "src/data/dmBizObj.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/SqlScript.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/manifesto/ManifestoFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

using namespace manifesto;

namespace {

const char kBancoDaSegunda[] = "MDFE_SEGUNDA_ESTACAO_BANCO";
const char kSaidaDaSegunda[] = "MDFE_SEGUNDA_ESTACAO_SAIDA";
const QString kContadorManifesto = QStringLiteral(
    "O contador ultimos_numeros_mdfe está sendo alterado por outra estação de trabalho. Aguarde "
    "alguns instantes e tente novamente.");
const QString kContadorLote = QStringLiteral(
    "O contador ult_num_lote_mdfe está sendo alterado por outra estação de trabalho. Aguarde "
    "alguns instantes e tente novamente.");

QString servidor()
{
    return qEnvironmentVariable("MDFE_FB_SERVER");
}

QStringList loginSysdba()
{
    return {QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD"),
            QStringLiteral("lc_ctype=ISO8859_1")};
}

// The settings row, the company and the registers of a fresh database,
// with accepted replies kept in the given folder.
void semear(platform::db::Database &banco, const QString &pastaXml)
{
    platform::db::Transaction tr(&banco);
    auto executar = [&](const QString &sql, const QVariantList &params) {
        tr.start();
        platform::db::Statement st(banco, &tr);
        st.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            st.params()[i].setValue(params.at(i));
        st.execute();
        tr.commit();
    };
    executar(QStringLiteral("insert into tabparam (acodempresa, ambiente_mdfe, modo_emissao_mdfe, "
                            "gravar_xml_ws, pasta_xml_ws_mdfe) values ('1', 2, 0, 'T', ?)"),
             {pastaXml});
    executar(QStringLiteral("insert into cademp (acodemp, arazaosocial, auf, acgc) values (1, "
                            "'Transportes Ávila & Filhos Ltda', 'SP', ?)"),
             {mdfesvc::kCnpj});
    semearCadastros(executar);
}

// This process as one workstation of a shared database: its own station
// file and authority stand-in, its connection, settings row and company as
// the process-wide ones.
class Estacao
{
public:
    Estacao(const QString &banco, const QStringList &login, const QStringList &transacao)
    {
        mdfesvc::prepararEstacao(m_env, m_programa);
        m_env.install();
        m_conexao.Database1->setParams(login);
        m_conexao.IBTransaction1->setParams(transacao);
        m_conexao.SetDatabaseName(banco);
        m_conexao.Open();
        SetConnection(&m_conexao);
        m_config = TBizObj::New<TConfig>(nullptr);
        m_config->Reload();
        SetConfig(m_config.get());
        m_empresas = TBizObj::New<TEmpresas>(nullptr);
        m_empresas->Find(1);
        SetEmpresas(m_empresas.get());
    }

    ~Estacao()
    {
        SetEmpresas(nullptr);
        m_empresas.reset();
        SetConfig(nullptr);
        m_config.reset();
        SetConnection(nullptr);
        m_conexao.Close();
        ResetLocalConfig();
        platform::os::setExecutablePath(QString());
    }

    testsupport::ScriptedUserInterface &ui() { return *m_ui; }

private:
    authority::Environment m_env;
    QTemporaryDir m_programa;
    TConnection m_conexao;
    std::shared_ptr<TConfig> m_config;
    std::shared_ptr<TEmpresas> m_empresas;
    testsupport::ScriptedUserInterfaceScope m_ui;
};

struct Emitido
{
    QString documento;
    int lote = 0;
};

// Saves and sends n manifests on this workstation. A counter the other
// workstation holds makes a save or a send fail: the clerk tries again, and
// what the failure said must be the sequence service's message.
QList<Emitido> emitir(testsupport::ScriptedUserInterface &ui, int n, int base)
{
    QList<Emitido> emitidos;
    for (int i = 0; i < n; ++i) {
        int rowId = 0;
        for (int tentativa = 0; rowId == 0; ++tentativa) {
            if (tentativa == 200) {
                ADD_FAILURE() << "the manifest counter never came free";
                return emitidos;
            }
            auto dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
            comporManifesto(*dm, base + i);
            try {
                rowId = salvar(*dm);
            } catch (const EAbort &) {
                EXPECT_TRUE(!ui.messages().isEmpty()
                            && ui.messages().last().text.startsWith(kContadorManifesto))
                    << (ui.messages().isEmpty() ? std::string()
                                                : ui.messages().last().text.toStdString());
            }
        }
        for (int tentativa = 0;; ++tentativa) {
            if (tentativa == 200) {
                ADD_FAILURE() << "the batch counter never came free";
                return emitidos;
            }
            try {
                enviar(rowId);
                break;
            } catch (const Exception &e) {
                EXPECT_TRUE(e.message().startsWith(kContadorLote)) << e.what();
            }
        }
        IConsultaPtr q = ConsultaFactory()->NewConsulta();
        q->GetSQL().SetText(
            QStringLiteral("select documento, num_lote, status from mdfe where row_id = :row_id"));
        q->ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
        q->Open();
        EXPECT_EQ(q->Fields().at(2)->asString(), QStringLiteral("E"));
        emitidos.append({q->Fields().at(0)->asString(), q->Fields().at(1)->asInteger()});
        q->Close();
    }
    return emitidos;
}

// Saves n manifests on this workstation, each once, as the clerk's Gravar
// does: a counter the other workstation holds for a moment is waited out,
// never shown. The numbers the saves drew.
QStringList gravar(testsupport::ScriptedUserInterface &ui, int n, int base)
{
    QStringList documentos;
    for (int i = 0; i < n; ++i) {
        auto dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
        comporManifesto(*dm, base + i);
        try {
            salvar(*dm);
            documentos << dm->GetDocumento();
        } catch (const Exception &e) {
            ADD_FAILURE() << "save " << i << ": " << e.message().toStdString()
                          << (ui.messages().isEmpty() ? std::string()
                                                      : ui.messages().last().text.toStdString());
        }
    }
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().first().text.toStdString();
    return documentos;
}

// The other workstation's open transaction holds the manifest counter, then
// the batch counter: this workstation's save and send are refused with the
// sequence service's message and go through once the other lets go.
void contadorPresoPelaOutra(TConnection &outra, testsupport::ScriptedUserInterface &ui, int base)
{
    auto daOutra
        = TBizObj::Create<TManifestoDocFiscal>(nullptr, outra.IBTransaction1, outra.Database1);
    comporManifesto(*daOutra, base);
    daOutra->Save();

    auto dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
    comporManifesto(*dm, base + 1);
    EXPECT_THROW(salvar(*dm), EAbort);
    ASSERT_FALSE(ui.messages().isEmpty());
    EXPECT_EQ(ui.messages().last().caption, QStringLiteral("Erro aplicando alterações"));
    EXPECT_TRUE(ui.messages().last().text.startsWith(kContadorManifesto))
        << ui.messages().last().text.toStdString();
    outra.IBTransaction1->commitRetaining();
    const int rowId = salvar(*dm);
    EXPECT_NE(dm->GetDocumento(), daOutra->GetDocumento());

    TSequencias(outra.Database1, outra.IBTransaction1).NextMDFeLot(QStringLiteral("1"), 1);
    try {
        enviar(rowId);
        ADD_FAILURE() << "sent while the batch counter was held";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(kContadorLote)) << e.what();
    }
    IConsultaPtr q = ConsultaFactory()->NewConsulta();
    q->GetSQL().SetText(
        QStringLiteral("select status, chave_acesso from mdfe where row_id = :row_id"));
    q->ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
    q->Open();
    EXPECT_EQ(q->Fields().at(0)->asString(), QStringLiteral("A"));
    EXPECT_TRUE(q->Fields().at(1)->isNull());
    q->Close();
    outra.IBTransaction1->rollbackRetaining();
    EXPECT_NO_THROW(enviar(rowId));
}

// ---- the embedded engine: two attachments of one process ---------------------------------------

class EstacoesNoMesmoBanco : public ManifestoTest
{
};

TEST_F(EstacoesNoMesmoBanco, ContadorPresoPelaOutraEstacaoDaAMensagemDoServico)
{
    TConnection outra;
    outra.SetDatabaseName(QStringLiteral("embedded:") + db().path());
    outra.Open();
    contadorPresoPelaOutra(outra, *ui, 9901);
}

// ---- the Firebird server
// --------------------------------------------------------------------------

class EstacoesNoServidor : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (servidor().isEmpty() || qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD").isEmpty())
            return;
        s_pasta = std::make_unique<QTemporaryDir>();
        // The server process writes the database file and the workstations
        // keep the authority's replies here.
        QFile::setPermissions(s_pasta->path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                  | QFileDevice::WriteOther | QFileDevice::ExeOther);
        s_banco = servidor() + QLatin1Char(':') + s_pasta->filePath(QStringLiteral("estacoes.fdb"));
        platform::db::Database admin;
        admin.setDatabaseName(s_banco);
        admin.setParams(loginSysdba() << QStringLiteral("page_size=8192"));
        admin.createDatabase();
        QFile schema(testsupport::db::TestDatabase::schemaFile());
        schema.open(QIODevice::ReadOnly);
        testsupport::db::runSqlScript(admin, QString::fromUtf8(schema.readAll()));
        semear(admin, s_pasta->path());
        admin.close();
    }

    static void TearDownTestSuite()
    {
        if (!s_pasta)
            return;
        try {
            platform::db::Database admin;
            admin.setDatabaseName(s_banco);
            admin.setParams(loginSysdba());
            admin.open();
            admin.dropDatabase();
        } catch (const Exception &) {
        }
        s_pasta.reset();
    }

protected:
    void SetUp() override
    {
        if (!s_pasta)
            MDFE_SKIP_OR_FAIL_IN_CI()
                << "no Firebird server for the tests (MDFE_FB_SERVER not set; "
                   "./test.sh starts one through scripts/firebird-server.sh)";
    }

    static inline std::unique_ptr<QTemporaryDir> s_pasta;
    static inline QString s_banco;
};

TEST_F(EstacoesNoServidor, DuasEstacoesEmitemAoMesmoTempoSemRepetirNumeroNemLote)
{
    QTemporaryDir saida;
    const QString arquivo = saida.filePath(QStringLiteral("segunda.txt"));
    QProcess segunda;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QLatin1String(kBancoDaSegunda), s_banco);
    ambiente.insert(QLatin1String(kSaidaDaSegunda), arquivo);
    segunda.setProcessEnvironment(ambiente);
    segunda.setProcessChannelMode(QProcess::MergedChannels);
    segunda.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=SegundaEstacaoDoServidor.DISABLED_EmiteVinteManifestos"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(segunda.waitForStarted());

    QList<Emitido> emitidos;
    {
        // The start-up's transaction of the main connection waits for a lock.
        Estacao estacao(s_banco,
                        loginSysdba(),
                        {QStringLiteral("read_committed"),
                         QStringLiteral("no_rec_version"),
                         QStringLiteral("wait")});
        emitidos = emitir(estacao.ui(), 20, 10000);
    }
    ASSERT_TRUE(segunda.waitForFinished(600000));
    const QByteArray saidaSegunda = segunda.readAll();
    ASSERT_EQ(segunda.exitCode(), 0) << saidaSegunda.toStdString();
    QFile resultado(arquivo);
    ASSERT_TRUE(resultado.open(QIODevice::ReadOnly)) << saidaSegunda.toStdString();
    for (const QByteArray &linha : resultado.readAll().split('\n')) {
        const QList<QByteArray> partes = linha.split(';');
        if (partes.size() == 2)
            emitidos.append({QString::fromLatin1(partes.at(0)), partes.at(1).toInt()});
    }

    ASSERT_EQ(emitidos.size(), 40);
    QSet<QString> documentos;
    QSet<int> lotes;
    for (const Emitido &e : std::as_const(emitidos)) {
        documentos.insert(e.documento);
        lotes.insert(e.lote);
    }
    EXPECT_EQ(documentos.size(), 40);
    EXPECT_EQ(lotes.size(), 40);
}

TEST_F(EstacoesNoServidor, DuasEstacoesGravamDuzentosManifestosCadaSemErroNemBuraco)
{
    QTemporaryDir saida;
    const QString arquivo = saida.filePath(QStringLiteral("segunda.txt"));
    QProcess segunda;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QLatin1String(kBancoDaSegunda), s_banco);
    ambiente.insert(QLatin1String(kSaidaDaSegunda), arquivo);
    segunda.setProcessEnvironment(ambiente);
    segunda.setProcessChannelMode(QProcess::MergedChannels);
    segunda.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=SegundaEstacaoDoServidor.DISABLED_GravaDuzentosManifestos"),
         QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(segunda.waitForStarted());

    QStringList documentos;
    {
        // The program's own transaction: read committed, no waiting.
        Estacao estacao(s_banco, loginSysdba(), TConnection::DefaultSessionParams());
        documentos = gravar(estacao.ui(), 200, 40000);
    }
    ASSERT_TRUE(segunda.waitForFinished(600000));
    const QByteArray saidaSegunda = segunda.readAll();
    ASSERT_EQ(segunda.exitCode(), 0) << saidaSegunda.toStdString();
    QFile resultado(arquivo);
    ASSERT_TRUE(resultado.open(QIODevice::ReadOnly)) << saidaSegunda.toStdString();
    for (const QByteArray &linha : resultado.readAll().split('\n'))
        if (!linha.isEmpty())
            documentos << QString::fromLatin1(linha);

    ASSERT_EQ(documentos.size(), 400) << saidaSegunda.toStdString();
    QList<int> numeros;
    for (const QString &d : std::as_const(documentos))
        numeros << d.toInt();
    std::sort(numeros.begin(), numeros.end());
    for (int i = 1; i < numeros.size(); ++i)
        ASSERT_EQ(numeros.at(i), numeros.at(i - 1) + 1) << "a number repeated or skipped";
}

TEST_F(EstacoesNoServidor, ContadorPresoPelaOutraEstacaoDaAMensagemDoServico)
{
    Estacao estacao(s_banco, loginSysdba(), TConnection::DefaultSessionParams());
    TConnection outra;
    outra.Database1->setParams(loginSysdba());
    outra.SetDatabaseName(s_banco);
    outra.Open();
    contadorPresoPelaOutra(outra, estacao.ui(), 30000);
}

// Runs only as the second workstation of the test above, in a process of
// its own (disabled in the normal run: the parent asks for it by name).
TEST(SegundaEstacaoDoServidor, DISABLED_EmiteVinteManifestos)
{
    const QString banco = qEnvironmentVariable(kBancoDaSegunda);
    ASSERT_FALSE(banco.isEmpty()) << "run by EstacoesNoServidor only, in a process of its own";
    QList<Emitido> emitidos;
    {
        Estacao estacao(banco,
                        loginSysdba(),
                        {QStringLiteral("read_committed"),
                         QStringLiteral("no_rec_version"),
                         QStringLiteral("wait")});
        emitidos = emitir(estacao.ui(), 20, 20000);
    }
    QFile saida(qEnvironmentVariable(kSaidaDaSegunda));
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    for (const Emitido &e : std::as_const(emitidos))
        saida.write(e.documento.toLatin1() + ';' + QByteArray::number(e.lote) + '\n');
}

} // namespace

namespace {

// The second workstation of the two hundred saves, in a process of its own
// (disabled in the normal run, as the one above).
TEST(SegundaEstacaoDoServidor, DISABLED_GravaDuzentosManifestos)
{
    const QString banco = qEnvironmentVariable(kBancoDaSegunda);
    ASSERT_FALSE(banco.isEmpty()) << "run by EstacoesNoServidor only, in a process of its own";
    QStringList documentos;
    {
        Estacao estacao(banco, loginSysdba(), TConnection::DefaultSessionParams());
        documentos = gravar(estacao.ui(), 200, 50000);
    }
    QFile saida(qEnvironmentVariable(kSaidaDaSegunda));
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    for (const QString &d : std::as_const(documentos))
        saida.write(d.toLatin1() + '\n');
}

} // namespace
