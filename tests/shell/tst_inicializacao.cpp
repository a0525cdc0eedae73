// ctest-labels: db
// The program's start-up without windows: the station file and the log
// level, the theme, the start-up data module's steps (attachment row, clock,
// version manager, printing-program warning, workstation) and its shutdown.

#include "tests/shell/ProgramaFixture.h"

#include "lib/core/kxFunc.h"
#include "lib/core/uConstantes.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/Host.h"
#include "src/registers/dmCEPs.h"
#include "src/registers/dmClientes.h"
#include "src/registers/dmContas.h"
#include "src/registers/dmFornecedores.h"
#include "src/shell/dmEstacoes.h"
#include "src/shell/uTemaSistema.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/db/SqlScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <ibase.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using programa::ProgramaTest;

namespace {

class Inicializacao : public ProgramaTest
{
protected:
    QVariantList linhaDaConexao(int id)
    {
        const auto linhas = banco().select(
            QStringLiteral("select mon_remote_process, mon_remote_process_version, "
                           "mon_remote_pid, mon_remote_address, mon_username, cod_empresa, "
                           "cod_usuario, mon_attachment_timestamp, mon_detachment_timestamp "
                           "from mon_attachments where mon_attachment_id = ?"),
            {id});
        return linhas.isEmpty() ? QVariantList() : linhas.first();
    }
};

TEST_F(Inicializacao, MissingStationFileEndsWithExitCodeOne)
{
    QFile::remove(arquivoEstacao());
    const int antes
        = banco().scalar(QStringLiteral("select count(*) from mon_attachments")).toInt();
    QCoreApplication::setApplicationName(QStringLiteral("mdfe"));

    EXPECT_EQ(ExecutarPrograma(passosSemJanelas([] { return true; })), 1);

    ASSERT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(ui().messageBoxes().first().text,
              QStringLiteral("Arquivo de configurações (pd_config.ini) não encontrado"));
    EXPECT_EQ(ui().messageBoxes().first().icon, ui::MessageIcon::Error);
    // The first box of a run already carries the program's title.
    EXPECT_EQ(ui().messageBoxes().first().caption,
              QStringLiteral("MDF-e - Emissão de Documentos Fiscais"));
    EXPECT_EQ(banco().scalar(QStringLiteral("select count(*) from mon_attachments")).toInt(),
              antes);
}

struct CasoNivel
{
    const char *nome;
    const char *valor; // nullptr: no key
    int saida;
    const char *linha; // the log line, or nullptr when the run ends first
};

class NivelDeLog : public Inicializacao, public ::testing::WithParamInterface<CasoNivel>
{
};

TEST_P(NivelDeLog, TheLevelComesFromTheStationFile)
{
    const CasoNivel &caso = GetParam();
    if (caso.valor)
        escreverEstacao(
            QStringLiteral("log"), QStringLiteral("log_level"), QString::fromLatin1(caso.valor));

    EXPECT_EQ(ExecutarPrograma(passosSemJanelas([] { return false; })), caso.saida);

    if (caso.linha) {
        EXPECT_TRUE(log().contains(QString::fromLatin1(caso.linha)))
            << log().join('\n').toStdString();
    } else {
        ASSERT_FALSE(ui().messageBoxes().isEmpty());
        EXPECT_EQ(ui().messageBoxes().first().text, QStringLiteral("LogLevel inválido"));
        EXPECT_FALSE(log().filter(QStringLiteral("LogLevel =")).size());
        EXPECT_FALSE(InicializacaoOk());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Niveis,
    NivelDeLog,
    ::testing::Values(CasoNivel{"Ausente", nullptr, 0, "INFO LogLevel = INFO"},
                      CasoNivel{"MinusculoAceito", "debug", 0, "INFO LogLevel = DEBUG"},
                      CasoNivel{"Recusado", "verboso", 1, nullptr}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Inicializacao, ThemeIsTheStoredNumberOrZero)
{
    CarregarArquivoConfiguracoes();
    for (const auto &[valor, esperado] :
         {std::pair{QVariant(1), 1}, std::pair{QVariant(), 0}, std::pair{QVariant(0), 0}}) {
        SCOPED_TRACE(valor.toString().toStdString());
        banco().execute(QStringLiteral("update tabparam set tema_sistema = ?"), {valor});
        EXPECT_EQ(TTemaSistema().LerTemaSistema(), esperado);
    }
    banco().execute(QStringLiteral("update tabparam set tema_sistema = 0"));
    EXPECT_FALSE(ui::terminationRequested());
}

TEST_F(Inicializacao, ThemeWithoutSettingsRowIsZero)
{
    testsupport::db::TestDatabase vazio;
    apontarBanco(vazio.path());
    CarregarArquivoConfiguracoes();
    EXPECT_EQ(TTemaSistema().LerTemaSistema(), 0);
    EXPECT_TRUE(ui().messageBoxes().isEmpty());
}

TEST_F(Inicializacao, ThemeQueryThatFailsIsShownAndEndsTheProgram)
{
    testsupport::db::TestDatabase semTabelas(testsupport::db::TestDatabase::Content::Empty);
    apontarBanco(semTabelas.path());
    CarregarArquivoConfiguracoes();

    EXPECT_EQ(TTemaSistema().LerTemaSistema(), 0);

    EXPECT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_TRUE(ui::terminationRequested());
    EXPECT_EQ(log().filter(QStringLiteral("ERROR ")).size(), 1);
}

TEST_F(Inicializacao, TheStartUpKeepsTheConnectionTheThemeWasReadThrough)
{
    CarregarArquivoConfiguracoes();
    EXPECT_EQ(TTemaSistema().LerTemaSistema(), 0);
    std::unique_ptr<TConnection> lida = TTemaSistema::TomarConexao();
    ASSERT_NE(lida, nullptr);
    EXPECT_TRUE(lida->GetDatabase()->isConnected());
    EXPECT_EQ(TTemaSistema::TomarConexao(), nullptr) << "handed over once";
    lida.reset();

    // In a run the data module takes it: none is left over, and it is the
    // connection of the whole run.
    bool tomada = false;
    TPassosPrograma passos = passosSemJanelas([] { return true; });
    passos.PrepararJanela = [&] {
        tomada = !TTemaSistema::TomarConexao() && Connection()
                 && Connection()->GetDatabase()->isConnected();
    };
    passos.LacoDeMensagens = [] {
        return 0;
    };
    EXPECT_EQ(ExecutarPrograma(passos), 0);
    EXPECT_TRUE(tomada);
}

TEST_F(Inicializacao, UnreachableDatabaseEndsTheProgramBeforeTheStartUp)
{
    apontarBanco(QDir(pasta()).filePath(QStringLiteral("nao-existe.fdb")));
    bool logon = false;

    EXPECT_EQ(ExecutarPrograma(passosSemJanelas([&] { return logon = true; })), 1);

    EXPECT_FALSE(logon);
    EXPECT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(Connection(), nullptr);
}

// A database the start-up cannot use, as the clerk meets it: said once, in
// Portuguese, with the database's path, its cause and what to do; logged
// with the engine's own words; the program ends without the logon.
enum class BancoRuim {
    Ausente,
    SemGravacao,
    SomenteLeitura,
    AbertoPorOutro,
    UsuarioRecusado,
    LoginNaoVerificado,
    SemDireitos,
    SemDireitoNoRegistroDasExecucoes,
    ArquivoQueOServidorNaoAbre,
    CopiaDeSegurancaNoServidor,
    BytesAleatorios,
    OutraVersaoDoFirebird,
    FechadoPeloAdministrador
};

struct CasoBancoRuim
{
    const char *nome;
    BancoRuim tipo;
    const char *aviso;     // the cause
    const char *oQueFazer; // what the clerk is told to do
    std::vector<const char *> textosDoMotor;
    // The administrator's script is the remedy: the box gives its whole
    // command, for this server and path.
    bool comandoDoScript = false;
};

class BancoInutilizavel : public Inicializacao, public ::testing::WithParamInterface<CasoBancoRuim>
{
protected:
    void TearDown() override
    {
        if (m_outroPrograma.state() != QProcess::NotRunning) {
            m_outroPrograma.closeWriteChannel();
            if (!m_outroPrograma.waitForFinished(10000))
                m_outroPrograma.kill();
        }
        if (!m_montagem.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_montagem});
        // The servers let go of the file before it goes.
        m_segundoServidor.reset();
        m_servidor.reset();
        m_semeado.reset();
        Inicializacao::TearDown();
    }

    // The database of the case, or an empty path with the reason it cannot
    // be made here; `daMaquina` when that reason is a limit of the machine
    // (no root to mount) rather than a missing program the CI provides.
    QString preparar(BancoRuim tipo, QString &porQueNao, bool &daMaquina)
    {
        switch (tipo) {
        case BancoRuim::Ausente:
            return QDir(pasta()).filePath(QStringLiteral("nao-existe.fdb"));
        case BancoRuim::SemGravacao: {
            // A read-only file system: the permissions root cannot override.
            m_montagem = QDir(pasta()).filePath(QStringLiteral("somente-leitura"));
            QDir().mkpath(m_montagem);
            if (QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"),
                                   QStringLiteral("tmpfs"),
                                   QStringLiteral("-o"),
                                   QStringLiteral("size=16m"),
                                   QStringLiteral("tmpfs"),
                                   m_montagem})
                != 0) {
                m_montagem.clear();
                porQueNao = QStringLiteral("no tmpfs can be mounted here (not root?)");
                daMaquina = true;
                return QString();
            }
            const QString arquivo = QDir(m_montagem).filePath(QStringLiteral("mdfe.fdb"));
            QFile::copy(banco().path(), arquivo);
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_montagem});
            return arquivo;
        }
        case BancoRuim::SomenteLeitura:
            return semeadoComGfix({QStringLiteral("-mode"), QStringLiteral("read_only")},
                                  QStringLiteral("mark the database read-only"),
                                  porQueNao);
        case BancoRuim::AbertoPorOutro:
            // Something else holding the file with its own embedded engine.
            m_semeado = testsupport::services::makeSeededDatabase();
            m_outroPrograma.start(QStringLiteral("isql-fb"),
                                  {QStringLiteral("-q"),
                                   QStringLiteral("-user"),
                                   QStringLiteral("SYSDBA"),
                                   m_semeado->path()});
            m_outroPrograma.write("select 'aberto' from rdb$database;\n");
            while (m_outroPrograma.waitForReadyRead(10000)) {
                if (m_outroPrograma.readAll().contains("aberto"))
                    return m_semeado->path();
            }
            porQueNao
                = QStringLiteral("isql-fb did not open the database (package firebird3.0-utils)");
            return QString();
        case BancoRuim::UsuarioRecusado: {
            // A server where the system's user has another password.
            m_semeado = testsupport::services::makeSeededDatabase();
            m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            if (!m_servidor->start()) {
                porQueNao = m_servidor->whyNot();
                return QString();
            }
            m_servidor->executeAsSysdba(
                m_semeado->path(), QStringLiteral("create or alter user PRADELO password 'outra'"));
            m_servidorDaEstacao = QStringLiteral("127.0.0.1/%1").arg(m_servidor->port());
            return m_semeado->path();
        }
        case BancoRuim::LoginNaoVerificado:
            // A second server of one installation, whose security database
            // the first holds since it checked its own start's login.
            m_semeado = testsupport::services::makeSeededDatabase();
            m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            m_segundoServidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            if (!m_servidor->start() || !m_segundoServidor->startBeside(*m_servidor)) {
                porQueNao = m_servidor->whyNot() + m_segundoServidor->whyNot();
                return QString();
            }
            m_servidorDaEstacao = QStringLiteral("127.0.0.1/%1").arg(m_segundoServidor->port());
            return m_semeado->path();
        case BancoRuim::SemDireitos: {
            // The server's administrator made the database himself and gave
            // the system's user, made as the README says, no rights on it.
            m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            if (!m_servidor->start()) {
                porQueNao = m_servidor->whyNot();
                return QString();
            }
            porQueNao
                = m_servidor->administer(QStringLiteral("create"),
                                         m_pastaDoServidor.filePath(QStringLiteral("do-site.fdb")));
            if (!porQueNao.isEmpty())
                return QString();
            const QString caminho
                = m_pastaDoServidor.filePath(QStringLiteral("do-administrador.fdb"));
            m_servidor->createAsSysdba(caminho, {testsupport::db::TestDatabase::schemaFile()});
            m_servidorDaEstacao = m_servidor->server();
            return caminho;
        }
        case BancoRuim::SemDireitoNoRegistroDasExecucoes: {
            // A database the server's administrator made, with the rights
            // the README's steps give, but for the table where each run is
            // recorded: the theme is read, the run cannot start.
            m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            if (!m_servidor->start()) {
                porQueNao = m_servidor->whyNot();
                return QString();
            }
            const QString caminho = m_pastaDoServidor.filePath(QStringLiteral("sem-registro.fdb"));
            m_servidor->createAsSysdba(caminho, {testsupport::db::TestDatabase::schemaFile()});
            porQueNao = m_servidor->administer(QStringLiteral("grant"), caminho);
            if (!porQueNao.isEmpty())
                return QString();
            m_servidor->executeAsSysdba(
                caminho, QStringLiteral("revoke all on mon_attachments from user PRADELO"));
            m_servidorDaEstacao = m_servidor->server();
            return caminho;
        }
        case BancoRuim::ArquivoQueOServidorNaoAbre: {
            // Copied into the server's folder by another user, who kept
            // it: the server, run as its own system user, may not open it.
            m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            m_servidor->setHeldToFilePermissions(true);
            if (!m_servidor->start()) {
                porQueNao = m_servidor->whyNot();
                return QString();
            }
            porQueNao
                = m_servidor->administer(QStringLiteral("create"),
                                         m_pastaDoServidor.filePath(QStringLiteral("do-site.fdb")));
            if (!porQueNao.isEmpty())
                return QString();
            const QString caminho = m_pastaDoServidor.filePath(QStringLiteral("copiado.fdb"));
            m_semeado = testsupport::services::makeSeededDatabase();
            const passwd *ninguem = ::getpwnam("nobody");
            const QByteArray local = QFile::encodeName(caminho);
            if (!QFile::copy(m_semeado->path(), caminho) || !ninguem
                || ::chown(local.constData(), ninguem->pw_uid, ninguem->pw_gid) != 0
                || ::chmod(local.constData(), 0640) != 0) {
                porQueNao
                    = QStringLiteral("cannot hand %1 to the user nobody (not root?)").arg(caminho);
                return QString();
            }
            m_servidorDaEstacao = m_servidor->server();
            return caminho;
        }
        case BancoRuim::CopiaDeSegurancaNoServidor: {
            // The site's gbak backup, beside the database on the server,
            // chosen by mistake; the system's user set up as the README
            // says.
            m_servidor = std::make_unique<testsupport::db::FirebirdServerProcess>();
            if (!m_servidor->start()) {
                porQueNao = m_servidor->whyNot();
                return QString();
            }
            m_semeado = testsupport::services::makeSeededDatabase();
            porQueNao = m_servidor->administer(QStringLiteral("grant"), m_semeado->path());
            if (!porQueNao.isEmpty())
                return QString();
            const QString caminho = m_pastaDoServidor.filePath(QStringLiteral("mdfe.fbk"));
            if (QProcess::execute(QStringLiteral("gbak"),
                                  {QStringLiteral("-b"),
                                   QStringLiteral("-user"),
                                   QStringLiteral("SYSDBA"),
                                   m_semeado->path(),
                                   caminho})
                != 0) {
                porQueNao = QStringLiteral("gbak made no backup (package firebird3.0-utils)");
                return QString();
            }
            m_servidorDaEstacao = m_servidor->server();
            return caminho;
        }
        case BancoRuim::BytesAleatorios: {
            const QString caminho = QDir(pasta()).filePath(QStringLiteral("aleatorio.fdb"));
            QFile arquivo(caminho);
            if (!arquivo.open(QIODevice::WriteOnly)) {
                porQueNao = QStringLiteral("cannot write %1").arg(caminho);
                return QString();
            }
            // Always the same bytes: the case does not depend on its luck.
            QRandomGenerator gerador(58);
            QByteArray bytes(64 * 1024, '\0');
            gerador.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            arquivo.write(bytes);
            return caminho;
        }
        case BancoRuim::OutraVersaoDoFirebird: {
            // The header of a database of the previous on-disk structure
            // (ODS 11, Firebird 2.5): the version word of the header page
            // with the engine's flag, 0x8000.
            m_semeado = testsupport::services::makeSeededDatabase();
            const QString caminho = QDir(pasta()).filePath(QStringLiteral("ods11.fdb"));
            QFile arquivo(caminho);
            if (!QFile::copy(m_semeado->path(), caminho) || !arquivo.open(QIODevice::ReadWrite)
                || !arquivo.seek(18) || arquivo.read(2) != QByteArray("\x0c\x80", 2)
                || !arquivo.seek(18) || arquivo.write(QByteArray("\x0b\x80", 2)) != 2) {
                porQueNao = QStringLiteral("the header of %1 is not an ODS 12 one").arg(caminho);
                return QString();
            }
            return caminho;
        }
        case BancoRuim::FechadoPeloAdministrador:
            // Shut down for a restore that takes its place.
            return semeadoComGfix({QStringLiteral("-shut"),
                                   QStringLiteral("full"),
                                   QStringLiteral("-force"),
                                   QStringLiteral("0")},
                                  QStringLiteral("shut the database down"),
                                  porQueNao);
        }
        return QString();
    }

    // A seeded database changed by gfix as its administrator would.
    QString semeadoComGfix(QStringList argumentos, const QString &oQue, QString &porQueNao)
    {
        m_semeado = testsupport::services::makeSeededDatabase();
        argumentos << QStringLiteral("-user") << QStringLiteral("SYSDBA") << m_semeado->path();
        if (QProcess::execute(QStringLiteral("gfix"), argumentos) != 0) {
            porQueNao
                = QStringLiteral("gfix cannot %1 (package firebird3.0-utils)").arg(oQue);
            return QString();
        }
        return m_semeado->path();
    }

    // The station's server for the case, empty for the embedded engine.
    const QString &servidorDaEstacao() const { return m_servidorDaEstacao; }

private:
    QProcess m_outroPrograma;
    std::unique_ptr<testsupport::db::TestDatabase> m_semeado;
    std::unique_ptr<testsupport::db::FirebirdServerProcess> m_servidor;
    std::unique_ptr<testsupport::db::FirebirdServerProcess> m_segundoServidor;
    QString m_servidorDaEstacao;
    QString m_montagem;
    // Paths as a server's: no blanks, no accents (the application's name
    // that names temporary folders has both).
    QTemporaryDir m_pastaDoServidor{QDir::tempPath() + QStringLiteral("/mdfe-servidor-XXXXXX")};
};

TEST_P(BancoInutilizavel, IsSaidOnceInPortugueseWithItsPathAndLogged)
{
    const CasoBancoRuim &caso = GetParam();
    QString porQueNao;
    bool daMaquina = false;
    const QString caminho = preparar(caso.tipo, porQueNao, daMaquina);
    if (caminho.isEmpty()) {
        if (daMaquina)
            GTEST_SKIP() << porQueNao.toStdString();
        MDFE_SKIP_OR_FAIL_IN_CI() << porQueNao.toStdString();
    }
    apontarBanco(caminho);
    if (!servidorDaEstacao().isEmpty())
        escreverEstacao(
            QStringLiteral("Data Location"), QStringLiteral("servername"), servidorDaEstacao());
    const QString aviso = QString::fromUtf8(caso.aviso);
    auto ditoUmaVez = [&](qsizetype linhasAntes) {
        ASSERT_EQ(ui().messageBoxes().size(), 1) << textosDeCaixas().join('\n').toStdString();
        const QString texto = ui().messageBoxes().first().text;
        EXPECT_TRUE(texto.contains(caminho)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(aviso)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(caso.oQueFazer))) << texto.toStdString();
        for (const char *doMotor : caso.textosDoMotor)
            EXPECT_FALSE(texto.contains(QLatin1String(doMotor))) << texto.toStdString();
        if (caso.comandoDoScript) {
            const QString comando = platform::db::DbError::grantScriptCommand(
                servidorDaEstacao() + QLatin1Char(':') + caminho);
            EXPECT_TRUE(comando.startsWith(QStringLiteral("scripts/server-database.sh grant ")
                                           + servidorDaEstacao() + QLatin1Char(' ')))
                << comando.toStdString();
            EXPECT_TRUE(texto.contains(comando)) << texto.toStdString();
        }
        const QStringList erros = log().mid(linhasAntes).filter(QStringLiteral("ERROR "));
        EXPECT_FALSE(erros.filter(aviso).isEmpty()) << erros.join('\n').toStdString();
        // The engine's words reach the log, for whoever mends it.
        EXPECT_FALSE(erros.filter(QLatin1String(caso.textosDoMotor.front())).isEmpty())
            << erros.join('\n').toStdString();
    };
    bool logon = false;

    EXPECT_EQ(ExecutarPrograma(passosSemJanelas([&] { return logon = true; })), 1)
        << "a start-up that could not use its database ended as a success";

    EXPECT_FALSE(logon);
    {
        SCOPED_TRACE("the whole start-up");
        ditoUmaVez(0);
    }
    EXPECT_EQ(Connection(), nullptr);

    // The start-up data module's own attachment, when no theme read came
    // before it, says the same.
    ui().clearRecord();
    ui::resetTermination();
    ResetArquivoConfiguracoes();
    ResetLocalConfig();
    const qsizetype linhas = log().size();
    EXPECT_FALSE(iniciarDm1());
    {
        SCOPED_TRACE("the start-up data module");
        ditoUmaVez(linhas);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos,
    BancoInutilizavel,
    ::testing::Values(CasoBancoRuim{"Ausente",
                                    BancoRuim::Ausente,
                                    "não foi encontrado",
                                    "Verifique o caminho do banco de dados",
                                    {"I/O error", "No such file"}},
                      CasoBancoRuim{"ArquivoSemPermissaoDeGravacao",
                                    BancoRuim::SemGravacao,
                                    "não pode ser aberto para leitura e gravação",
                                    "Verifique as permissões do arquivo",
                                    {"no permission"}},
                      CasoBancoRuim{"BancoMarcadoComoSomenteLeitura",
                                    BancoRuim::SomenteLeitura,
                                    "somente leitura",
                                    "gfix -mode read_write",
                                    {"attempted update"}},
                      CasoBancoRuim{"AbertoPorOutroPrograma",
                                    BancoRuim::AbertoPorOutro,
                                    "aberto por outro programa",
                                    "Feche o outro programa",
                                    {"Database already opened", "I/O error"}},
                      CasoBancoRuim{"ServidorRecusaUsuarioESenha",
                                    BancoRuim::UsuarioRecusado,
                                    "recusou o usuário e a senha",
                                    "cadastre esse usuário com a senha do sistema",
                                    {"Your user name and password are not defined",
                                     "database administrator"}, true},
                      CasoBancoRuim{"ServidorNaoVerificaOLogin",
                                    BancoRuim::LoginNaoVerificado,
                                    "não conseguiu verificar o login",
                                    "Peça ao administrador do servidor que verifique o "
                                    "registro do servidor (arquivo firebird.log)",
                                    {"Error occurred during login", "please check server"}},
                      CasoBancoRuim{"ServidorNaoDaDireitosAoUsuario",
                                    BancoRuim::SemDireitos,
                                    "(PRADELO) não tem permissão para usar o banco de dados",
                                    "Peça ao administrador do servidor que dê a esse usuário, "
                                    "nesse banco de dados, todos os direitos sobre as tabelas e "
                                    "visões (GRANT ALL), o uso dos geradores (GRANT USAGE), a "
                                    "execução dos procedimentos (GRANT EXECUTE) e o direito "
                                    "ALTER ANY TABLE",
                                    {"no permission for", "Effective user"}, true},
                      CasoBancoRuim{"SemDireitoNoRegistroDasExecucoes",
                                    BancoRuim::SemDireitoNoRegistroDasExecucoes,
                                    "(PRADELO) não tem permissão para usar o banco de dados",
                                    "falta-lhe a permissão de INSERT na tabela MON_ATTACHMENTS",
                                    {"no permission for", "Effective user"}, true},
                      CasoBancoRuim{"ArquivoQueOServidorNaoAbre",
                                    BancoRuim::ArquivoQueOServidorNaoAbre,
                                    "O servidor de banco de dados não tem permissão para abrir o "
                                    "arquivo do banco de dados",
                                    "Chame o administrador do servidor: o arquivo deve pertencer "
                                    "ao usuário do sistema com que o servidor Firebird é "
                                    "executado (chown firebird:firebird no arquivo)",
                                    {"Permission denied", "I/O error"}},
                      CasoBancoRuim{"CopiaDeSegurancaNoServidor",
                                    BancoRuim::CopiaDeSegurancaNoServidor,
                                    "não é um banco de dados que o servidor Firebird consiga "
                                    "abrir: pode ser uma cópia de segurança",
                                    "o administrador a restaura num arquivo novo (gbak -c)",
                                    {"is not a valid database"}},
                      CasoBancoRuim{"BytesAleatorios",
                                    BancoRuim::BytesAleatorios,
                                    "não é um banco de dados que este sistema consiga abrir: "
                                    "pode ser uma cópia de segurança",
                                    "Verifique o caminho do banco de dados",
                                    {"is not a valid database"}},
                      CasoBancoRuim{"OutraVersaoDoFirebird",
                                    BancoRuim::OutraVersaoDoFirebird,
                                    "não é um banco de dados que este sistema consiga abrir: é "
                                    "um banco de dados de outra versão do Firebird",
                                    "cópia de segurança feita na versão dele (gbak -b) e "
                                    "restaurada nesta (gbak -c)",
                                    {"unsupported on-disk structure"}},
                      CasoBancoRuim{"FechadoPeloAdministrador",
                                    BancoRuim::FechadoPeloAdministrador,
                                    "está fechado pelo administrador",
                                    "tente novamente quando o administrador o reabrir",
                                    {"shutdown"}}),
    [](const auto &info) { return std::string(info.param.nome); });

// The other ways a server refuses the login end in the same message as the
// one reproduced above: its own check failed. The clerk is sent to the
// server's administrator, who gets the hints: nothing there is the clerk's
// to mend.
TEST_F(Inicializacao, EveryLoginTheServerCouldNotCheckPointsAtItsLog)
{
    escreverEstacao(
        QStringLiteral("Data Location"), QStringLiteral("servername"), QStringLiteral("servidor"));
    CarregarArquivoConfiguracoes();
    for (const ISC_STATUS codigo : {isc_login_error,
                                    isc_auth_handshake_limit,
                                    isc_login_changed,
                                    isc_wirecrypt_incompatible,
                                    isc_miss_wirecrypt}) {
        SCOPED_TRACE(codigo);
        const ISC_STATUS vetor[] = {isc_arg_gds, codigo, isc_arg_end};
        const auto erro
            = platform::db::DbError::fromStatusVector(reinterpret_cast<const intptr_t *>(vetor));
        ASSERT_FALSE(erro.engineMessage().isEmpty());
        const QString texto = MensagemBancoIndisponivel(erro);
        EXPECT_TRUE(texto.startsWith(QStringLiteral("O servidor do banco de dados \"servidor:")
                                     + banco().path()
                                     + QStringLiteral("\" não conseguiu verificar o login")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("\nPeça ao administrador do servidor que "
                                                  "verifique o registro do servidor (arquivo "
                                                  "firebird.log)")))
            << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(QStringLiteral("Depois tente novamente.")))
            << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("Corrija"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(erro.engineMessage())) << texto.toStdString();
        // Said so outside the start-up too.
        EXPECT_TRUE(erro.message().contains(QStringLiteral("Peça ao administrador do servidor")))
            << erro.what();
    }
}

// The version check's corrections attach on their own. A server that refuses
// that login once the start-up's own attachment went through is said as the
// start-up says it, with the engine's text in the log, and the start-up
// goes on.
TEST_F(Inicializacao, ARefusalMetByTheCorrectionsConnectionIsShownAndLogged)
{
    testsupport::db::FirebirdServerProcess servidor;
    if (!servidor.start())
        MDFE_SKIP_OR_FAIL_IN_CI() << servidor.whyNot().toStdString();
    // No correction recorded yet: the first one opens its own connection.
    auto semeado = testsupport::services::makeSeededDatabase();
    const QString porQueNao = servidor.administer(QStringLiteral("grant"), semeado->path());
    ASSERT_TRUE(porQueNao.isEmpty()) << porQueNao.toStdString();
    apontarBanco(semeado->path());
    escreverEstacao(
        QStringLiteral("Data Location"), QStringLiteral("servername"), servidor.server());
    // The workstation's clock is read once the start-up is attached, before
    // the version check: then the system's password changes on the server.
    bool trocada = false;
    auto relogio = [&] {
        if (!trocada) {
            trocada = true;
            servidor.executeAsSysdba(semeado->path(),
                                     QStringLiteral("alter user PRADELO password 'outra'"));
        }
        return QDateTime::currentDateTime();
    };

    EXPECT_TRUE(iniciarDm1(relogio)) << textosDeCaixas().join('\n').toStdString();

    ASSERT_TRUE(trocada);
    ASSERT_EQ(ui().messageBoxes().size(), 1) << textosDeCaixas().join('\n').toStdString();
    const QString texto = ui().messageBoxes().first().text;
    EXPECT_TRUE(texto.contains(servidor.databaseName(semeado->path()))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("recusou o usuário e a senha")))
        << texto.toStdString();
    const QStringList erros = log().filter(QStringLiteral("ERROR "));
    EXPECT_FALSE(erros.filter(QStringLiteral("recusou o usuário e a senha")).isEmpty())
        << log().join('\n').toStdString();
    EXPECT_FALSE(
        erros.filter(QStringLiteral("Your user name and password are not defined")).isEmpty())
        << log().join('\n').toStdString();
    encerrarDm1();
}

TEST_F(Inicializacao, AFullRunRecordsTheAttachmentAndItsEnd)
{
    int preparada = 0;
    int laco = 0;
    TPassosPrograma passos = passosSemJanelas([] { return true; });
    passos.PrepararJanela = [&] {
        ++preparada;
        // The start-up left everything the main window needs.
        ASSERT_NE(Connection(), nullptr);
        ASSERT_NE(Config(), nullptr);
        ASSERT_NE(Empresas(), nullptr);
        ASSERT_NE(Usuarios(), nullptr);
        ASSERT_NE(ImageLists(), nullptr);
        // The suite's registers, each in its process-wide variable.
        ASSERT_NE(Contas(), nullptr);
        ASSERT_NE(CEPS(), nullptr);
        ASSERT_NE(Fornecedores(), nullptr);
        ASSERT_NE(Clientes(), nullptr);
    };
    passos.LacoDeMensagens = [&] {
        ++laco;
        EXPECT_FALSE(ui::terminationRequested());
        return 0;
    };

    EXPECT_EQ(ExecutarPrograma(passos), 0);

    EXPECT_EQ(preparada, 1);
    EXPECT_EQ(laco, 1);
    EXPECT_TRUE(ui().messageBoxes().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("INFO Inicialização concluída com sucesso")));
    const QVariantList linha = linhaDaConexao(MonAttachmentId());
    ASSERT_EQ(linha.size(), 9);
    EXPECT_EQ(linha[0].toString(), platform::os::executablePath());
    EXPECT_EQ(linha[1].toString(),
              QStringLiteral("mdfe_") + GetFileVersionText(platform::os::executablePath()));
    EXPECT_EQ(linha[2].toLongLong(), platform::os::processId());
    EXPECT_EQ(linha[3].toString(), GetLocalComputerName());
    EXPECT_TRUE(linha[4].isNull());
    EXPECT_TRUE(linha[5].isNull());
    EXPECT_TRUE(linha[6].isNull());
    EXPECT_FALSE(linha[7].isNull());
    EXPECT_FALSE(linha[8].isNull());
    // Everything the start-up made is gone.
    EXPECT_EQ(Connection(), nullptr);
    EXPECT_EQ(Config(), nullptr);
    EXPECT_EQ(Usuarios(), nullptr);
    EXPECT_EQ(Contas(), nullptr);
    EXPECT_EQ(CEPS(), nullptr);
    EXPECT_EQ(Fornecedores(), nullptr);
    EXPECT_EQ(Clientes(), nullptr);
    QStringList registros;
    for (const TRegistroGlobal &registro : RegistrosGlobais())
        registros << registro.nome;
    EXPECT_EQ(registros, QStringList({"TContas", "TCEPS", "TFornecedores", "TClientes"}));
}

TEST_F(Inicializacao, AFailedStartUpStillRecordsTheEndOfTheRun)
{
    escreverEstacao(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("99"));
    bool logon = false;
    bool preparada = false;
    bool laco = false;
    TPassosPrograma passos = passosSemJanelas([&] { return logon = true; });
    passos.PrepararJanela = [&] {
        preparada = true;
    };
    passos.LacoDeMensagens = [&] {
        laco = true;
        EXPECT_TRUE(ui::terminationRequested());
        return 0;
    };

    EXPECT_EQ(ExecutarPrograma(passos), 0);

    EXPECT_FALSE(logon);
    EXPECT_FALSE(preparada);
    EXPECT_TRUE(laco);
    EXPECT_EQ(textosDeCaixas(),
              QStringList{QStringLiteral(
                  "Não é possível continuar. A estação não está registrada no sistema")});
    const QVariantList linha = linhaDaConexao(MonAttachmentId());
    ASSERT_EQ(linha.size(), 9);
    EXPECT_FALSE(linha[8].isNull());
}

TEST_F(Inicializacao, ShutdownWithoutAConnectionIsQuiet)
{
    apontarBanco(QDir(pasta()).filePath(QStringLiteral("nao-existe.fdb")));

    EXPECT_FALSE(iniciarDm1());
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    encerrarDm1();

    EXPECT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(Connection(), nullptr);
}

TEST_F(Inicializacao, WorkstationClockAMinuteOffIsRefused)
{
    EXPECT_FALSE(iniciarDm1([] { return QDateTime::currentDateTime().addSecs(61); }));
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    const QString texto = ui().messageBoxes().first().text;
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral("A data/hora da estação não coincide com a do servidor (Servidor: ")));
    EXPECT_TRUE(
        texto.endsWith(QStringLiteral(").\r\nCorrija a data/hora do sistema e tente novamente")));
    encerrarDm1();

    ui().clearRecord();
    EXPECT_TRUE(iniciarDm1([] { return QDateTime::currentDateTime().addSecs(-50); }))
        << textosDeCaixas().join('\n').toStdString();
}

TEST(RelogioDaEstacao, AWholeMinuteOfDifferenceIsRefused)
{
    const QDateTime servidor(QDate(2024, 3, 10), QTime(14, 0, 0));
    const struct
    {
        qint64 ms;
        bool recusado;
    } casos[] = {{0, false},
                 {59999, false},
                 {-59999, false},
                 {60000, true},
                 {-60000, true},
                 {61000, true},
                 {-3600000, true}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.ms);
        EXPECT_EQ(Tdm1::RelogiosDivergem(servidor, servidor.addMSecs(caso.ms)), caso.recusado);
    }
}

TEST_F(Inicializacao, AttachmentRowThatFailsIsShownAndEndsTheProgramAfterTheStartUp)
{
    auto banco = testsupport::services::makeSeededDatabase();
    banco->execute(QStringLiteral("drop generator gen_mon_attachments_id"));
    apontarBanco(banco->path());

    EXPECT_TRUE(iniciarDm1());

    EXPECT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_TRUE(ui::terminationRequested());
    encerrarDm1();
    EXPECT_EQ(ui().messageBoxes().size(), 1);
}

TEST_F(Inicializacao, WorkstationMustBeRegisteredAndInASector)
{
    banco().execute(QStringLiteral(
        "insert into estacoes (id, nome_desc, acodempresa, setor_id) values (2, 'SEM SETOR', '1', "
        "null)"));
    banco().execute(QStringLiteral(
        "insert into estacoes (id, nome_desc, acodempresa, setor_id) values (0, 'ZERO', '1', 1)"));
    const struct
    {
        const char *id; // nullptr: no key, workstation 1
        const char *mensagem;
    } casos[] = {
        {nullptr, nullptr},
        {"0", nullptr},
        {"99", "Não é possível continuar. A estação não está registrada no sistema"},
        {"2", "Não é possível continuar. A estação não está ligada a um setor"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.id ? caso.id : "(sem chave)");
        if (caso.id)
            escreverEstacao(
                QStringLiteral("Estacao"), QStringLiteral("ID"), QString::fromLatin1(caso.id));
        ui().clearRecord();
        SetInicializacaoOk(false);
        EXPECT_EQ(iniciarDm1(), caso.mensagem == nullptr);
        EXPECT_EQ(textosDeCaixas(),
                  caso.mensagem ? QStringList{QString::fromUtf8(caso.mensagem)} : QStringList());
        encerrarDm1();
        ResetArquivoConfiguracoes();
        ResetLocalConfig();
    }
    banco().execute(QStringLiteral("delete from estacoes where id in (0, 2)"));
}

TEST_F(Inicializacao, RegisteredWorkstationIsFoundByNumber)
{
    ASSERT_TRUE(iniciarDm1());
    auto estacoes = TBizObj::New<TEstacoes>(nullptr);
    EXPECT_TRUE(estacoes->Find(1));
    EXPECT_EQ(estacoes->FieldByName(QStringLiteral("nome_desc"))->asString(),
              QStringLiteral("ESTACAO 1"));
    EXPECT_FALSE(estacoes->Find(7));
    EXPECT_TRUE(estacoes->CheckExist(1));
    // A key that is no number is refused by the database, never run as SQL.
    EXPECT_ANY_THROW(estacoes->CheckExist(QStringLiteral("1' or '1' = '1")));
    EXPECT_TRUE(estacoes->FindAll(QString()));
}

enum class Programa { Nenhum, BesideTheProgram, InTheFolder };

struct CasoImpressor
{
    const char *nome;
    const char *emiteMdfe;
    const char *serie;    // certificate serial of the station
    const char *pasta;    // NFe.PastaUNIDANFE; nullptr: the default folder
    Programa programa;    // where the printing program is
    const char *mensagem; // nullptr: no warning; %1 the folder named
    // MDFe.ProgramaDAMDFE; nullptr: the default (the program built with the
    // application, beside the executable, by its full path)
    const char *programaEstacao = nullptr;
    bool nomeiaPastaDoExecutavel = false; // %1 is the executable's folder
};

class ImpressorDANFE : public Inicializacao, public ::testing::WithParamInterface<CasoImpressor>
{
};

TEST_P(ImpressorDANFE, AMissingPrintingProgramIsAWarningOnly)
{
    const CasoImpressor &caso = GetParam();
    banco().execute(QStringLiteral("update tabparam set tem_emissao_mdfe = ?"),
                    {QString::fromLatin1(caso.emiteMdfe)});
    escreverEstacao(
        QStringLiteral("NFe"), QStringLiteral("num_serie_cert"), QString::fromLatin1(caso.serie));
    QString pasta = caso.pasta ? QString::fromLatin1(caso.pasta) : QString();
    if (caso.programa == Programa::BesideTheProgram) {
        QFile programa(QDir(this->pasta()).filePath(QStringLiteral("mdfe-damdfe")));
        ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
    } else if (caso.programa == Programa::InTheFolder) {
        pasta = QDir(this->pasta()).filePath(QStringLiteral("impressor"));
        QDir().mkpath(pasta);
        QFile programa(pasta + QStringLiteral("/imprimir-damdfe"));
        ASSERT_TRUE(programa.open(QIODevice::WriteOnly));
        escreverEstacao(QStringLiteral("MDFe"),
                        QStringLiteral("ProgramaDAMDFE"),
                        QStringLiteral("imprimir-damdfe"));
    }
    if (!pasta.isNull())
        escreverEstacao(QStringLiteral("NFe"), QStringLiteral("PastaUNIDANFE"), pasta);
    if (caso.programaEstacao)
        escreverEstacao(QStringLiteral("MDFe"),
                        QStringLiteral("ProgramaDAMDFE"),
                        QString::fromLatin1(caso.programaEstacao));

    EXPECT_TRUE(iniciarDm1());

    banco().execute(QStringLiteral("update tabparam set tem_emissao_mdfe = 'T'"));
    if (!caso.mensagem) {
        EXPECT_TRUE(ui().messageBoxes().isEmpty()) << textosDeCaixas().join('\n').toStdString();
        return;
    }
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    const auto &caixa = ui().messageBoxes().first();
    const QString pastaNomeada = caso.nomeiaPastaDoExecutavel ? QDir(this->pasta()).absolutePath()
                                                              : GetLocalConfig().GetPastaUNIDANFE();
    EXPECT_EQ(caixa.text, QString::fromUtf8(caso.mensagem).arg(pastaNomeada));
    EXPECT_EQ(caixa.caption, QStringLiteral("Impressor NF-e"));
    EXPECT_EQ(caixa.buttons, ui::MessageButtons::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Casos,
    ImpressorDANFE,
    ::testing::Values(
        CasoImpressor{"EmissaoDesligada", "F", "1A2B", nullptr, Programa::Nenhum, nullptr},
        CasoImpressor{"SemCertificado", "T", "", nullptr, Programa::Nenhum, nullptr},
        CasoImpressor{
            "ProgramaJuntoAoExecutavel", "T", "1A2B", nullptr, Programa::BesideTheProgram, nullptr},
        CasoImpressor{
            "ProgramaDaEstacaoNaPasta", "T", "1A2B", nullptr, Programa::InTheFolder, nullptr},
        CasoImpressor{"ProgramaAusente",
                      "T",
                      "1A2B",
                      "/opt/sem-impressor",
                      Programa::Nenhum,
                      "O aplicativo de impressão de NF-e \rnão foi localizado no diretório "
                      "especificado (%1).",
                      "imprimir-damdfe"},
        // The default program does not live in the folder: the message names
        // where it was looked for.
        CasoImpressor{"ProgramaPadraoAusente",
                      "T",
                      "1A2B",
                      "/opt/sem-impressor",
                      Programa::Nenhum,
                      "O aplicativo de impressão de NF-e \rnão foi localizado no diretório "
                      "especificado (%1).",
                      nullptr,
                      true},
        CasoImpressor{"PastaEmBranco",
                      "T",
                      "1A2B",
                      "  ",
                      Programa::Nenhum,
                      "O diretorio da localização do aplicativo de impressão de NF-e não foi "
                      "informado",
                      "imprimir-damdfe"},
        // Printing does not use a folder the program is not in.
        CasoImpressor{
            "PastaEmBrancoSemUso", "T", "1A2B", "  ", Programa::BesideTheProgram, nullptr}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Inicializacao, RightsOfTheOperatorAdjustTheDisplayOptions)
{
    FinalizarConstantes();
    banco().execute(QStringLiteral(
        "insert into usuarios (acodusuario, anomeusuario, asenha, lsupervisor, acodempresa, "
        "inativo, tipo) values (0, 'MESTRE', null, 'F', '1', 'F', 'U')"));
    ASSERT_TRUE(iniciarDm1());
    IConfigurationPtr abas = OpcoesTelaConfiguracoes();

    ASSERT_TRUE(Usuarios()->Find(1)); // supervisor without VER_FONECEL_CLI
    for (const char *aba : {"ExibirAbaGeral",
                            "ExibirAbaPreferencias",
                            "ExibirAbaVendas",
                            "ExibirAbaFaturamento",
                            "ExibirAbaFinanceiro",
                            "ExibirAbaEmail"})
        EXPECT_TRUE(abas->GetBoolean(QString::fromLatin1(aba))) << aba;
    EXPECT_FALSE(abas->GetBoolean(QStringLiteral("ExibirAbaCustomizacao")));
    EXPECT_FALSE(OpcoesTelaClientes()->GetBoolean(QStringLiteral("ExibirFone")));

    ASSERT_TRUE(Usuarios()->Find(0)); // every right, no supervisor
    EXPECT_TRUE(abas->GetBoolean(QStringLiteral("ExibirAbaCustomizacao")));
    EXPECT_TRUE(abas->GetBoolean(QStringLiteral("ExibirAbaGeral")));
    EXPECT_TRUE(OpcoesTelaClientes()->GetBoolean(QStringLiteral("ExibirFone")));

    encerrarDm1();
    banco().execute(QStringLiteral("delete from usuarios where acodusuario = 0"));
    FinalizarConstantes();
}

TEST(ParametrosTransacao, AreTheDelimitedTextOfTheStationKey)
{
    const struct
    {
        const char *texto;
        QStringList itens;
    } casos[] = {
        {"read_committed,no_rec_version,wait", {"read_committed", "no_rec_version", "wait"}},
        {"read_committed, rec_version  nowait", {"read_committed", "rec_version", "nowait"}},
        {"\"read committed\",wait", {"read committed", "wait"}},
        {"a,\"b\"\"c\"", {"a", "b\"c"}},
        {"read_committed,", {"read_committed", ""}},
        {"", {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(Tdm1::ParametrosTransacao(QString::fromLatin1(caso.texto)), caso.itens);
    }
}

} // namespace
