// ctest-labels: db
// Several workstations on one database. Through the Firebird server that
// ./test.sh starts (scripts/firebird-server.sh; skipped with a message when
// none runs), two processes save and send 20 manifests each at the same
// time and get distinct manifest and batch numbers; two first saves and
// sends on counters nobody has used yet, started at the same instant, round
// after round, neither wait for each other nor show a message. A counter
// held by the other workstation's open transaction refuses a save or a send
// with the sequence service's message, on the server and on the embedded
// engine. On the server the database is one its administrator made, and the
// workstations log in as the system's user with the rights the README's
// script grants it.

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
#include "tests/support/db/ServerDatabaseScript.h"
#include "tests/support/db/SqlScript.h"
#include "tests/support/db/TestDatabase.h"
#include "tests/support/manifesto/ManifestoFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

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

// The server's administrator, who makes the database.
QStringList loginSysdba()
{
    return {QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD"),
            QStringLiteral("lc_ctype=ISO8859_1")};
}

// A workstation's: the program's own login.
QStringList loginDaEstacao()
{
    return TConnection::DatabaseParams();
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

// ---- rounds of two workstations' first saves on a fresh counter --------------------------------
//
// Two workstation processes and the test meet at files in a folder of
// their own: the test leaves "grava-<round>" when nobody has used the
// round's counters yet, each workstation saves and leaves
// "gravada-<round>-<name>" with what happened, and likewise "envia" and
// "enviada" for the send.

const char kPastaDasRodadas[] = "MDFE_CONTADOR_NOVO_PASTA";
const char kNomeDaEstacao[] = "MDFE_CONTADOR_NOVO_ESTACAO";
// Enough rounds to meet the moment both first saves create the counter.
constexpr int kRodadas = 20;
// Each round numbers a series of its own, 100 plus the round.
constexpr int kPrimeiraSerie = 100;
constexpr int kGravacoesPorEstacao = 2;
// A save or send that took longer waited for the other workstation.
constexpr qint64 kLimiteDeUmPassoMs = 10000;
// A workstation still at a step by then is stuck and is killed.
constexpr qint64 kPrazoDoPassoMs = 25000;

QString arquivoDaRodada(const QString &pasta,
                        const QString &passo,
                        int rodada,
                        const QString &estacao = QString())
{
    QString nome = passo + QLatin1Char('-') + QString::number(rodada);
    if (!estacao.isEmpty())
        nome += QLatin1Char('-') + estacao;
    return QDir(pasta).filePath(nome);
}

// Written whole before it appears, so whoever waits for it reads it complete.
void marcar(const QString &arquivo, const QStringList &linhas = QStringList())
{
    QFile temporario(arquivo + QStringLiteral(".tmp"));
    if (!temporario.open(QIODevice::WriteOnly))
        return;
    temporario.write(linhas.join(QLatin1Char('\n')).toUtf8());
    temporario.close();
    QFile::rename(temporario.fileName(), arquivo);
}

// Polled without sleeping for the first moments, so that two workstations
// waiting for the same file go within a fraction of a millisecond of each
// other; a longer wait sleeps between looks.
bool aguardarArquivo(const QString &arquivo, qint64 prazoMs)
{
    const QByteArray caminho = QFile::encodeName(arquivo);
    QElapsedTimer relogio;
    relogio.start();
    struct stat dados;
    while (::stat(caminho.constData(), &dados) != 0) {
        const qint64 decorrido = relogio.elapsed();
        if (decorrido > prazoMs)
            return false;
        if (decorrido < 3000)
            QThread::yieldCurrentThread();
        else
            QThread::usleep(500);
    }
    return true;
}

QStringList lerLinhas(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The two workstation processes of the rounds.
class EstacoesDasRodadas
{
public:
    EstacoesDasRodadas(const QString &banco, const QString &pasta)
        : m_pasta(pasta)
    {
        for (const QString &nome : {QStringLiteral("a"), QStringLiteral("b")}) {
            auto processo = std::make_unique<QProcess>();
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QLatin1String(kBancoDaSegunda), banco);
            ambiente.insert(QLatin1String(kPastaDasRodadas), pasta);
            ambiente.insert(QLatin1String(kNomeDaEstacao), nome);
            processo->setProcessEnvironment(ambiente);
            // Into a file: a full pipe would stop a workstation as surely as
            // a lock does.
            processo->setProcessChannelMode(QProcess::MergedChannels);
            processo->setStandardOutputFile(saida(nome));
            processo->start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=EstacaoDasRodadas.DISABLED_GravaEEnviaEmCadaRodada"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
            m_processos.push_back(std::move(processo));
            m_nomes << nome;
        }
    }

    ~EstacoesDasRodadas() { encerrar(); }

    const QStringList &nomes() const { return m_nomes; }

    // Empty once both workstations have left the step's file of the round;
    // otherwise, after killing both, what went wrong and what they wrote.
    QString aguardar(const QString &passo, int rodada)
    {
        QElapsedTimer relogio;
        relogio.start();
        for (;;) {
            bool todas = true;
            for (const QString &nome : std::as_const(m_nomes))
                todas = todas && QFileInfo::exists(arquivoDaRodada(m_pasta, passo, rodada, nome));
            if (todas)
                return {};
            for (size_t i = 0; i < m_processos.size(); ++i) {
                if (m_processos[i]->waitForFinished(1)) {
                    encerrar();
                    return QStringLiteral("workstation %1 ended before \"%2\" of round %3")
                               .arg(m_nomes.at(qsizetype(i)), passo)
                               .arg(rodada)
                           + saidas();
                }
            }
            if (relogio.elapsed() > kPrazoDoPassoMs) {
                encerrar();
                return QStringLiteral("a workstation was still before \"%1\" of round %2 after "
                                      "%3 ms, and was killed")
                           .arg(passo)
                           .arg(rodada)
                           .arg(kPrazoDoPassoMs)
                       + saidas();
            }
        }
    }

    // Empty when both ended well.
    QString concluir()
    {
        for (size_t i = 0; i < m_processos.size(); ++i) {
            if (!m_processos[i]->waitForFinished(int(kPrazoDoPassoMs))
                || m_processos[i]->exitStatus() != QProcess::NormalExit
                || m_processos[i]->exitCode() != 0) {
                encerrar();
                return QStringLiteral("workstation %1 did not end well")
                           .arg(m_nomes.at(qsizetype(i)))
                       + saidas();
            }
        }
        return {};
    }

private:
    QString saida(const QString &nome) const
    {
        return QDir(m_pasta).filePath(QStringLiteral("saida-") + nome);
    }

    void encerrar()
    {
        for (auto &processo : m_processos) {
            if (processo->state() != QProcess::NotRunning) {
                processo->kill();
                processo->waitForFinished(5000);
            }
        }
    }

    QString saidas() const
    {
        QString texto;
        for (const QString &nome : m_nomes) {
            QFile f(saida(nome));
            if (f.open(QIODevice::ReadOnly))
                texto += QStringLiteral("\n--- workstation %1:\n").arg(nome)
                         + QString::fromUtf8(f.readAll().right(4000));
        }
        return texto;
    }

    QString m_pasta;
    QStringList m_nomes;
    std::vector<std::unique_ptr<QProcess>> m_processos;
};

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
        const QString arquivo = s_pasta->filePath(QStringLiteral("estacoes.fdb"));
        platform::db::Database admin;
        admin.setDatabaseName(s_banco);
        // The schema's statements commit one by one: no disk flush for each.
        admin.setParams(loginSysdba()
                        << QStringLiteral("page_size=8192") << QStringLiteral("force_write=0"));
        admin.createDatabase();
        QFile schema(testsupport::db::TestDatabase::schemaFile());
        schema.open(QIODevice::ReadOnly);
        testsupport::db::runSqlScript(admin, QString::fromUtf8(schema.readAll()));
        semear(admin, s_pasta->path());
        admin.close();
        // Made by the administrator: the system's user gets its rights on it.
        s_porQueNao = testsupport::db::runServerDatabaseScript(
            QStringLiteral("grant"),
            servidor(),
            arquivo,
            qEnvironmentVariable("MDFE_FB_SYSDBA_PASSWORD"));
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
        ASSERT_TRUE(s_porQueNao.isEmpty()) << s_porQueNao.toStdString();
    }

    static inline std::unique_ptr<QTemporaryDir> s_pasta;
    static inline QString s_banco;
    static inline QString s_porQueNao;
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
                        loginDaEstacao(),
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
        Estacao estacao(s_banco, loginDaEstacao(), TConnection::DefaultSessionParams());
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
    Estacao estacao(s_banco, loginDaEstacao(), TConnection::DefaultSessionParams());
    TConnection outra;
    outra.Database1->setParams(loginDaEstacao());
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
                        loginDaEstacao(),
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
        Estacao estacao(banco, loginDaEstacao(), TConnection::DefaultSessionParams());
        documentos = gravar(estacao.ui(), 200, 50000);
    }
    QFile saida(qEnvironmentVariable(kSaidaDaSegunda));
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    for (const QString &d : std::as_const(documentos))
        saida.write(d.toLatin1() + '\n');
}

} // namespace

namespace {

// Both workstations save their first manifests of a series without a
// counter row and send the first while the company has no batch counter,
// each round starting within a millisecond of each other. Neither may wait
// long for the other, nor see a message; the round's numbers are 1 to 4 and
// its batches 1 and 2.
TEST_F(EstacoesNoServidor, PrimeirasGravacoesNumContadorNovoNaoEsperamNemAvisam)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // A third workstation of the site: it clears the counters between rounds
    // and holds their rows.
    platform::db::Database terceira;
    terceira.setDatabaseName(s_banco);
    terceira.setParams(loginDaEstacao());
    terceira.open();
    platform::db::Transaction tr(&terceira);
    auto executar = [&](const QString &sql, const QVariantList &params) {
        tr.start();
        platform::db::Statement st(terceira, &tr);
        st.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            st.params()[i].setValue(params.at(i));
        st.execute();
        const QVariant valor = st.isOpen() && !st.eof() ? st.value(0) : QVariant();
        tr.commit();
        return valor;
    };

    EstacoesDasRodadas estacoes(s_banco, pasta.path());
    QString falha = estacoes.aguardar(QStringLiteral("pronta"), 0);
    ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
    for (int rodada = 1; rodada <= kRodadas; ++rodada) {
        SCOPED_TRACE(rodada);
        ASSERT_EQ(executar(QStringLiteral("select count(*) from ultimos_numeros_mdfe where "
                                          "num_serie = ?"),
                           {kPrimeiraSerie + rodada})
                      .toInt(),
                  0);
        executar(QStringLiteral("delete from tbl_sequencias where nome = 'ult_num_lote_mdfe'"), {});

        // Every other round a third party holds the counter row uncommitted
        // for a moment and gives it up, as a workstation whose save failed:
        // the two workstations, waiting for it, go on at the same instant.
        const bool retida = rodada % 2 == 0;
        platform::db::Transaction retencao(&terceira);
        retencao.setParams({QStringLiteral("read_committed"),
                            QStringLiteral("no_rec_version"),
                            QStringLiteral("wait")});
        auto liberar
            = [&](const QString &passo, const QString &linhaRetida, const QVariant &chave) {
                  if (retida) {
                      retencao.start();
                      platform::db::Statement st(terceira, &retencao);
                      st.setSql(linhaRetida);
                      st.params()[0].setValue(chave);
                      st.execute();
                  }
                  marcar(arquivoDaRodada(pasta.path(), passo, rodada));
                  if (retida) {
                      QThread::msleep(300);
                      retencao.rollback();
                  }
              };

        liberar(QStringLiteral("grava"),
                QStringLiteral("insert into ultimos_numeros_mdfe (ambiente, num_serie, num_doc) "
                               "values (2, ?, 0)"),
                kPrimeiraSerie + rodada);
        falha = estacoes.aguardar(QStringLiteral("gravada"), rodada);
        ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();
        liberar(QStringLiteral("envia"),
                QStringLiteral("insert into tbl_sequencias (acodempresa, nome, valor) values (?, "
                               "'ult_num_lote_mdfe', 0)"),
                QStringLiteral("1"));
        falha = estacoes.aguardar(QStringLiteral("enviada"), rodada);
        ASSERT_TRUE(falha.isEmpty()) << falha.toStdString();

        QList<int> numeros;
        QList<int> lotes;
        for (const QString &nome : estacoes.nomes()) {
            const QStringList linhas
                = lerLinhas(arquivoDaRodada(pasta.path(), QStringLiteral("gravada"), rodada, nome))
                  + lerLinhas(
                      arquivoDaRodada(pasta.path(), QStringLiteral("enviada"), rodada, nome));
            for (const QString &linha : linhas) {
                const QStringList partes = linha.split(QLatin1Char(';'));
                if (partes.size() == 3 && partes.at(0) == QStringLiteral("documento"))
                    numeros << partes.at(1).toInt();
                else if (partes.size() == 3 && partes.at(0) == QStringLiteral("lote"))
                    lotes << partes.at(1).toInt();
                else {
                    ADD_FAILURE() << "workstation " << nome.toStdString() << ": "
                                  << linha.toStdString();
                    continue;
                }
                EXPECT_LE(partes.at(2).toLongLong(), kLimiteDeUmPassoMs)
                    << "workstation " << nome.toStdString() << " waited: " << linha.toStdString();
            }
        }
        std::sort(numeros.begin(), numeros.end());
        std::sort(lotes.begin(), lotes.end());
        EXPECT_EQ(numeros, (QList<int>{1, 2, 3, 4}));
        EXPECT_EQ(lotes, (QList<int>{1, 2}));
    }
    marcar(arquivoDaRodada(pasta.path(), QStringLiteral("fim"), 0));
    falha = estacoes.concluir();
    EXPECT_TRUE(falha.isEmpty()) << falha.toStdString();
    terceira.close();
}

// One workstation of the test above, in a process of its own, on the
// program's main transaction as a station file gives it (waiting for locks).
TEST(EstacaoDasRodadas, DISABLED_GravaEEnviaEmCadaRodada)
{
    const QString banco = qEnvironmentVariable(kBancoDaSegunda);
    const QString pasta = qEnvironmentVariable(kPastaDasRodadas);
    const QString nome = qEnvironmentVariable(kNomeDaEstacao);
    ASSERT_FALSE(banco.isEmpty() || pasta.isEmpty())
        << "a workstation of EstacoesNoServidor, run by it in a process of its own";
    Estacao estacao(banco,
                    loginDaEstacao(),
                    {QStringLiteral("read_committed"),
                     QStringLiteral("no_rec_version"),
                     QStringLiteral("wait")});
    qsizetype mensagensVistas = 0;
    auto mensagensNovas = [&](QStringList &linhas) {
        const auto &mensagens = estacao.ui().messages();
        for (; mensagensVistas < mensagens.size(); ++mensagensVistas)
            linhas << QStringLiteral("mensagem: ") + mensagens.at(mensagensVistas).text;
    };
    const int base = nome == QStringLiteral("a") ? 60000 : 70000;
    marcar(arquivoDaRodada(pasta, QStringLiteral("pronta"), 0, nome));

    for (int rodada = 1; rodada <= kRodadas; ++rodada) {
        const QString serie = QString::number(kPrimeiraSerie + rodada);
        QStringList linhas;
        int primeiro = 0;
        for (int i = 0; i < kGravacoesPorEstacao; ++i) {
            auto dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
            comporManifesto(*dm, base + rodada * 10 + i);
            dm->SetSerie(serie);
            // The first save goes at the same moment as the other's.
            if (i == 0) {
                ASSERT_TRUE(aguardarArquivo(arquivoDaRodada(pasta, QStringLiteral("grava"), rodada),
                                            10 * kPrazoDoPassoMs));
            }
            QElapsedTimer relogio;
            relogio.start();
            try {
                const int rowId = salvar(*dm);
                if (i == 0)
                    primeiro = rowId;
                linhas << QStringLiteral("documento;%1;%2")
                              .arg(dm->GetDocumento())
                              .arg(relogio.elapsed());
            } catch (const Exception &e) {
                linhas << QStringLiteral("save failed after %1 ms: %2")
                              .arg(relogio.elapsed())
                              .arg(e.message());
            }
        }
        mensagensNovas(linhas);
        marcar(arquivoDaRodada(pasta, QStringLiteral("gravada"), rodada, nome), linhas);

        linhas.clear();
        ASSERT_TRUE(aguardarArquivo(arquivoDaRodada(pasta, QStringLiteral("envia"), rodada),
                                    10 * kPrazoDoPassoMs));
        if (primeiro != 0) {
            QElapsedTimer relogio;
            relogio.start();
            try {
                enviar(primeiro);
                const qint64 ms = relogio.elapsed();
                IConsultaPtr q = ConsultaFactory()->NewConsulta();
                q->GetSQL().SetText(
                    QStringLiteral("select num_lote from mdfe where row_id = :row_id"));
                q->ParamByName(QStringLiteral("row_id")).setAsInteger(primeiro);
                q->Open();
                linhas << QStringLiteral("lote;%1;%2").arg(q->Fields().at(0)->asInteger()).arg(ms);
                q->Close();
            } catch (const Exception &e) {
                linhas << QStringLiteral("send failed after %1 ms: %2")
                              .arg(relogio.elapsed())
                              .arg(e.message());
            }
        }
        mensagensNovas(linhas);
        marcar(arquivoDaRodada(pasta, QStringLiteral("enviada"), rodada, nome), linhas);
    }
    ASSERT_TRUE(
        aguardarArquivo(arquivoDaRodada(pasta, QStringLiteral("fim"), 0), 10 * kPrazoDoPassoMs));
}

} // namespace
