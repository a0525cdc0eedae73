/*
 * Runs the program's start-up and message loop as a sequence of replaceable steps
 * (TPassosPrograma), and turns database attach failures into messages for the clerk.
 * ExecutarPrograma drives the steps in order: configuration, log level, theme, splash, start-up
 * data module, logon, main window, then the loop. File-level flags for start-up success, theme and
 * an unusable database are shared between the steps and the message helpers.
 * MensagemBancoIndisponivel classifies a DbError by its Firebird codes, and
 * LevantarBancoIndisponivel raises that text and marks the run failed. InicializarUnidades and
 * FinalizarUnidades set up and tear down the global services around the whole run.
 */
#include "src/shell/uInicializacao.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/uBackgroundTasks.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uProductImages.h"
#include "lib/core/uValidador.h"
#include "lib/core/ui/ModalRunner.h"
#include "lib/ecf/uEcfDrivers.h"
#include "lib/ecf/uEcfFramework.h"
#include "platform/db/DbError.h"
#include "platform/fiscalcom/SoapClient.h"
#include "src/controls/Application.h"
#include "src/controls/ControlsUserInterface.h"
#include "src/controls/DCCpuInfo.h"
#include "src/controls/DCDraw.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmDlgGeneric.h"
#include "src/controls/fmDlgStatus.h"
#include "src/data/dmConnection.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/registers/fmQRPreview.h"
#include "src/shell/Splash.h"
#include "src/shell/dm1_ger.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmMain.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uEncerramento.h"
#include "src/shell/uTemaSistema.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cerrno>
#include <thread>

namespace {

// Starts false and is written through SetInicializacaoOk. If nothing sets it during the data
// module's creation, logon and the main window are skipped and termination is requested.
bool g_inicializacaoOk = false;
int g_temaSistema = 0;

const QString kTitulo = QStringLiteral("MDF-e - Emissão de Documentos Fiscais");

void ajustarNivelDeLog()
{
    // The default "INFO" applies only when the key is absent; any value found is handed as it is
    // to StrToLogLevel.
    const TLogLevel nivel = StrToLogLevel(
        GetLocalConfig().ReadString(QStringLiteral("log.log_level"), QStringLiteral("INFO")));
    std::shared_ptr<ILogger> logger = GetLogger();
    logger->SetLevel(nivel);
    logger->Info(QStringLiteral("LogLevel = ") + LogLevelToStr(nivel));
}

// What the web clients and the fiscal component take from the station file.
void aplicarConfiguracaoDaEstacao()
{
    // Both the CA bundle and the fiscal component settings come from the station file, so this
    // runs only after CarregarConfiguracao.
    net::SetCaBundle(GetLocalConfig().GetArquivoCA());
    AplicarConfiguracaoComponenteFiscal(GetLocalConfig());
}

// Frees what the application owns, whatever the way out.
class LiberarAoSair
{
public:
    LiberarAoSair() = default;
    // liberar is declared first in ExecutarPrograma, so it is destroyed last. This runs after the
    // start-up guard and the font thread are gone, on return and on exceptions alike.
    ~LiberarAoSair() { Aplicacao().LiberarObjetos(); }
    LiberarAoSair(const LiberarAoSair &) = delete;
    LiberarAoSair &operator=(const LiberarAoSair &) = delete;
};

// The font system's first look-up reads its whole configuration and font
// list, the dearest single piece of showing the first window. It needs
// nothing of the database, so it is done on a thread of its own while the
// first attach and the theme's read run; the splash waits for it. The font
// list is asked first: it is made under the font system's lock, so a box
// the main thread shows meanwhile finds it whole.
class PreparoDasFontes
{
public:
    PreparoDasFontes()
    {
        // Without a GUI application instance, for example a core-only one, no thread starts and
        // Esperar returns at once.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            m_thread = std::thread([] {
                QFontDatabase::families();
                FormFont(11);
            });
    }
    // The thread is also joined here because destroying a joinable std::thread terminates the
    // program. A start-up that raises before step 7 would otherwise abort instead of reporting.
    ~PreparoDasFontes() { Esperar(); }
    PreparoDasFontes(const PreparoDasFontes &) = delete;
    PreparoDasFontes &operator=(const PreparoDasFontes &) = delete;

    void Esperar()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

// The login the program's connections use, as the server's administrator
// must register it.
QString usuarioDoSistema()
{
    const QString chave = QStringLiteral("user_name=");
    // The first parameter starting with "user_name=", matched without case, wins. With none, the
    // name is empty and the messages show it blank.
    for (const QString &parametro : TConnection::DatabaseParams()) {
        if (parametro.startsWith(chave, Qt::CaseInsensitive))
            return parametro.mid(chave.size());
    }
    return {};
}

} // namespace

bool InicializacaoOk()
{
    return g_inicializacaoOk;
}

void SetInicializacaoOk(bool value)
{
    g_inicializacaoOk = value;
}

int TemaSistema()
{
    return g_temaSistema;
}

void SetTemaSistema(int value)
{
    g_temaSistema = value;
}

namespace {
bool g_bancoInutilizavel = false;
}

int ExecutarPrograma(const TPassosPrograma &passos)
{
    LiberarAoSair liberar;
    // The flag is file-level, so it is reset here to keep a flag from an earlier call from failing
    // this run.
    g_bancoInutilizavel = false;
    // Before anything can fail: every box of the run is captioned with it.
    QCoreApplication::setApplicationName(kTitulo);
    PreparoDasFontes fontes;
    try {
        // Its scope is the try block: steps 4 to 12 run under it, and the message loop does not.
        TInicializacaoEmCurso inicializacao;
        // 4, 5
        if (passos.CarregarConfiguracao)
            passos.CarregarConfiguracao();
        // The log level and the station settings are read only after the configuration step, since
        // both come from the files that step loads.
        ajustarNivelDeLog();
        aplicarConfiguracaoDaEstacao();

        // 6
        EtapaDaInicializacao(QStringLiteral("Lendo o tema do sistema"));
        // Without a LerTema step, the theme is 0.
        SetTemaSistema(passos.LerTema ? passos.LerTema() : 0);

        // 7, 8
        fontes.Esperar();
        if (passos.MostrarSplash)
            passos.MostrarSplash(TemaSistema());

        // 9
        auto *dm1 = Aplicacao().Adotar(std::make_unique<Tdm1>());
        dm1->CriarJanelas = passos.CriarJanelas;
        dm1->Relogio = passos.Relogio;
        // An interruption by an end signal is swallowed here, so the splash is still closed below.
        // The next EtapaDaInicializacao, if reached, raises EAbort again and the outer catch ends
        // the run. Any other error is rethrown and reaches the same catch as a failure.
        ui::runGuarded([dm1] {
            try {
                dm1->dm1Create();
            } catch (...) {
                if (!InicializacaoInterrompida(std::current_exception()))
                    throw;
            }
        });
        // LiberarConexao runs here on the normal path and again in the interruption catch below,
        // so the theme's connection is released either way.
        TTemaSistema::LiberarConexao();

        // 10
        if (passos.FecharSplash)
            passos.FecharSplash();

        // 11
        if (InicializacaoOk()) {
            EtapaDaInicializacao(QStringLiteral("Acesso ao sistema"));
            SetInicializacaoOk(passos.Logon ? passos.Logon() : false);
        }

        // 12
        if (InicializacaoOk()) {
            EtapaDaInicializacao(QStringLiteral("Preparando a janela principal"));
            if (passos.PrepararJanela)
                passos.PrepararJanela();
        } else {
            // A failed data module or a refused logon leaves the try normally with result 0. The
            // loop step then sees termination requested and does not show the main window.
            ui::requestTermination();
        }
    } catch (...) {
        // Cut off by the end asked for: said as such, and nothing shown.
        if (InicializacaoInterrompida(std::current_exception())) {
            TTemaSistema::LiberarConexao();
            ui::requestTermination();
            return 1;
        }
        // Shown and logged once: nothing before the start-up data module
        // has reported it.
        GetLogger()->Error(ui::exceptionMessage(std::current_exception()));
        ui::showException(std::current_exception());
        return 1;
    }

    // 13
    int resultado = 0;
    // With no LacoDeMensagens step, the result stays 0.
    if (passos.LacoDeMensagens)
        resultado = passos.LacoDeMensagens();
    // A database the start-up could not use ends the run as a failure,
    // whichever step met it and whatever its box said.
    if (g_bancoInutilizavel)
        return 1;
    // 14: the objects go with `liberar`.
    return resultado;
}

QString MensagemBancoIndisponivel(const platform::db::DbError &erro)
{
    // The order of the checks below decides the text. An error can carry several codes, and the
    // first case that matches wins.
    const QList<int> &codigos = erro.firebirdCodes();
    auto tem = [&codigos](ISC_STATUS codigo) {
        return codigos.contains(static_cast<int>(codigo));
    };
    QString banco = DatabaseServer() + DatabasePath();
    // For the embedded engine only the path is shown. For example, server "embedded:" with path
    // "/d/x.fdb" shows "/d/x.fdb", while a named server keeps its prefix.
    const bool embarcado = banco.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive);
    if (embarcado)
        banco = DatabasePath();
    const QString onde = QStringLiteral("O banco de dados \"%1\"").arg(banco);
    const QString caminho = QStringLiteral(
        "Verifique o caminho do banco de dados (seção [Data Location]) no arquivo pd_config.ini.");

    if (tem(isc_already_opened))
        return onde
               + QStringLiteral(
                   " está aberto por outro programa.\nFeche o outro programa que usa este banco "
                   "de dados e tente novamente, ou use um servidor Firebird (chave servername "
                   "do arquivo pd_config.ini) para que vários programas o usem ao mesmo tempo.");
    if (tem(isc_read_only_database))
        return onde
               + QStringLiteral(
                   " está marcado como somente leitura, e o sistema precisa gravar nele.\nPeça "
                   "ao administrador que o coloque de volta em leitura e gravação (gfix -mode "
                   "read_write) e tente novamente.");
    // Shut down by the administrator (gfix -shut), for a restore or repair
    // that takes its place: nothing for the clerk but to wait.
    if (tem(isc_shutdown) || tem(isc_shutinprog))
        return onde
               + QStringLiteral(
                   " está fechado pelo administrador (gfix -shut) para manutenção, e ninguém "
                   "pode usá-lo enquanto isso.\nAguarde e tente novamente quando o "
                   "administrador o reabrir (gfix -online).");
    // A backup chosen by mistake, a file of another kind, a database of
    // another on-disk structure: neither the embedded engine nor a server
    // opens it.
    if (tem(isc_bad_db_format) || tem(isc_wrong_ods))
        return QStringLiteral(
                   "O arquivo \"%1\" não é um banco de dados que %2 consiga abrir: %3.\nVerifique "
                   "o caminho do banco de dados (seção [Data Location]) no arquivo pd_config.ini. "
                   "Uma cópia de segurança feita pelo gbak não é usada diretamente: o "
                   "administrador a restaura num arquivo novo (gbak -c). Um banco de dados de "
                   "outra versão do Firebird passa para esta com uma cópia de segurança feita na "
                   "versão dele (gbak -b) e restaurada nesta (gbak -c). Depois tente novamente.")
            .arg(banco,
                 embarcado ? QStringLiteral("este sistema") : QStringLiteral("o servidor Firebird"),
                 tem(isc_wrong_ods)
                     ? QStringLiteral("é um banco de dados de outra versão do Firebird")
                     : QStringLiteral("pode ser uma cópia de segurança do banco de dados (feita "
                                      "pelo gbak) ou um arquivo de outro tipo"));
    // The administrator's script makes the system's user and gives it
    // every right it needs, whoever made the database.
    const QString script = platform::db::DbError::grantScriptCommand(banco);
    // A missing object right is checked before isc_no_priv, so the text can name the exact right
    // and the grant script rather than a file-permission cause.
    if (erro.objectRightMissing())
        return QStringLiteral(
                   "O usuário com que o sistema se conecta (%2) não tem permissão para usar o "
                   "banco de dados \"%1\": falta-lhe a %4.\nPeça ao administrador %3 que dê a "
                   "esse usuário, nesse banco de dados, todos os direitos sobre as tabelas e "
                   "visões (GRANT ALL), o uso dos geradores (GRANT USAGE), a execução dos "
                   "procedimentos (GRANT EXECUTE) e o direito ALTER ANY TABLE%5; depois tente "
                   "novamente.")
            .arg(banco,
                 usuarioDoSistema(),
                 embarcado ? QStringLiteral("do banco de dados") : QStringLiteral("do servidor"),
                 erro.missingRightText(),
                 script.isEmpty() ? QString()
                                  : QStringLiteral(" (o comando %1 dá todos eles)").arg(script));
    // An I/O error counts as a permission failure only when the system error is EACCES, EPERM or
    // EROFS. Other I/O errors fall through to the not-found or generic cases below.
    const bool semPermissao = tem(isc_no_priv)
                              || (tem(isc_io_error)
                                  && (erro.systemError() == EACCES || erro.systemError() == EPERM
                                      || erro.systemError() == EROFS));
    // A server opens the file as its own system user, whoever runs the
    // station: the file's owner is the server administrator's to mend.
    if (semPermissao && !embarcado)
        return QStringLiteral(
                   "O servidor de banco de dados não tem permissão para abrir o arquivo do banco "
                   "de dados \"%1\" para leitura e gravação.\nChame o administrador do "
                   "servidor: o arquivo deve pertencer ao usuário do sistema com que o servidor "
                   "Firebird é executado (chown firebird:firebird no arquivo), e esse usuário "
                   "precisa poder gravar na pasta do arquivo. Depois tente novamente.")
            .arg(banco);
    if (semPermissao)
        return onde
               + QStringLiteral(
                   " não pode ser aberto para leitura e gravação.\nVerifique as permissões do "
                   "arquivo e da sua pasta: o usuário que executa o sistema precisa poder ler e "
                   "gravar nele, e o disco não pode estar protegido contra gravação.");
    // ENOENT is tested only after the permission cases, so a missing file is reported as not found
    // with the path hint.
    if (tem(isc_io_error) && erro.systemError() == ENOENT)
        return onde + QStringLiteral(" não foi encontrado.\n") + caminho;
    if (tem(isc_login))
        return QStringLiteral("O servidor do banco de dados \"%1\" recusou o usuário e a senha com "
                              "que o sistema se conecta (usuário %2).\nPeça ao administrador do "
                              "servidor que cadastre esse usuário com a senha do sistema e lhe dê "
                              "acesso ao banco de dados%3; depois tente novamente.")
            .arg(banco,
                 usuarioDoSistema(),
                 script.isEmpty() ? QString()
                                  : QStringLiteral(" (o comando %1 faz as duas coisas)").arg(script));
    // loginRefused is tried only after isc_login, so a wrong user or password gets the
    // user-and-password text, not the server-setup one.
    if (erro.loginRefused())
        return QStringLiteral(
                   "O servidor do banco de dados \"%1\" não conseguiu verificar o login do "
                   "sistema.\nPeça ao administrador do servidor que verifique o registro do "
                   "servidor (arquivo firebird.log) e a instalação do Firebird: o banco de "
                   "segurança (security3.fdb) pode estar em uso por outra instância do Firebird, "
                   "ou a autenticação configurada no servidor (AuthServer e WireCrypt no "
                   "firebird.conf) pode não aceitar a do sistema. Depois tente novamente.")
            .arg(banco);
    // Network, rejection and unavailability codes all give the same reachability text, naming the
    // server key to check.
    if (tem(isc_network_error) || tem(isc_connect_reject) || tem(isc_unavailable))
        return QStringLiteral("Não foi possível conectar ao servidor do banco de dados \"%1\".\n"
                              "Verifique se o servidor está ligado e acessível pela rede e o "
                              "nome do servidor (chave servername) no arquivo pd_config.ini.")
            .arg(banco);
    if (tem(isc_io_error))
        return onde + QStringLiteral(" não pôde ser aberto.\n") + caminho;
    // Anything unclassified gives an empty string, which LevantarBancoIndisponivel takes as the
    // cue to rethrow the original error.
    return {};
}

void MarcarBancoInutilizavel()
{
    g_bancoInutilizavel = true;
}

QString MensagemCorrecoesNaoFeitas(const platform::db::DbError &erro)
{
    // Only a missing object right produces a text; every other error returns empty, and the caller
    // shows nothing.
    if (!erro.objectRightMissing())
        return {};
    QString banco = DatabaseServer() + DatabasePath();
    const bool embarcado = banco.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive);
    if (embarcado)
        banco = DatabasePath();
    const QString usuario = usuarioDoSistema();
    QString texto
        = QStringLiteral("As correções que a inicialização faz no banco de dados \"%1\" não "
                         "puderam ser executadas: o usuário com que o sistema se conecta (%2) não "
                         "tem %3.\nO sistema pode ser usado normalmente. Peça ao administrador %4 "
                         "que dê esse direito ao usuário")
              .arg(banco,
                   usuario,
                   erro.missingRightText(),
                   embarcado ? QStringLiteral("do banco de dados") : QStringLiteral("do servidor"));
    const QString grant = erro.grantStatement(usuario);
    // The grant statement and the script are each appended only when the error can produce them,
    // so the sentence reads whole with either, both or neither.
    if (!grant.isEmpty())
        texto += QStringLiteral(" (%1)").arg(grant);
    const QString script = platform::db::DbError::grantScriptCommand(banco);
    if (!script.isEmpty())
        texto += QStringLiteral(" ou que execute o comando %1").arg(script);
    texto += QStringLiteral("; as correções serão feitas na próxima vez que o sistema for "
                            "iniciado.");
    return texto;
}

void LevantarBancoIndisponivel(const platform::db::DbError &erro)
{
    // Cut off by the end asked for: the database is not at fault.
    if (ui::quietTerminationRequested())
        throw erro;
    const QString mensagem = MensagemBancoIndisponivel(erro);
    if (mensagem.isEmpty())
        throw erro;
    // The run is marked failed before the throw, so ExecutarPrograma returns 1 even if the box is
    // dismissed or a later step succeeds.
    MarcarBancoInutilizavel();
    RegistrarTextoDoMotor(erro);
    throw Exception(mensagem);
}

void RegistrarTextoDoMotor(const platform::db::DbError &erro)
{
    // The engine's own text is preferred, and the generic message is used when it is empty. Either
    // is folded onto one line by simplified().
    const QString motor
        = erro.engineMessage().isEmpty() ? erro.message() : erro.engineMessage();
    GetLogger()->Error(QStringLiteral("Banco de dados: %1").arg(motor.simplified()));
}

TPassosPrograma TPassosPrograma::Padrao()
{
    TPassosPrograma passos;
    // Each step is a separate callable, so a caller can replace or clear any of them.
    // ExecutarPrograma checks every step for emptiness before calling it.
    passos.CarregarConfiguracao = [] {
        CarregarArquivoConfiguracoes();
    };
    passos.LerTema = [] {
        return TTemaSistema().LerTemaSistema();
    };
    passos.MostrarSplash = [](int tema) {
        CreateSplash(tema);
        SetSplashApplicationName(QStringLiteral("MDF-e"));
        ShowSplash();
    };
    passos.FecharSplash = [] {
        HideSplash();
        FreeSplash();
    };
    passos.CriarJanelas = [] {
        // The main window is owned by the application and registered as its main form.
        // PrepararJanela and LacoDeMensagens later find it through MainForm().
        auto *principal = Aplicacao().Adotar(std::make_unique<TfrmMain>());
        Aplicacao().SetMainForm(principal);
    };
    passos.Logon = [] {
        return ExecutarLogon();
    };
    passos.PrepararJanela = [] {
        // PrepararJanela is skipped when the main form is missing or is not a TfrmMain.
        if (auto *principal = qobject_cast<TfrmMain *>(Aplicacao().MainForm()))
            principal->PrepararJanela();
    };
    passos.LacoDeMensagens = [] {
        // When an end was already requested, the window stays hidden and only the loop runs.
        if (!ui::terminationRequested()) {
            if (QWidget *principal = Aplicacao().MainForm()) {
                // Without a window manager a maximised window keeps its
                // size: it takes the screen's work area itself.
                if (QScreen *tela = principal->screen())
                    principal->setGeometry(tela->availableGeometry());
                principal->showMaximized();
            }
        }
        return ui::Application::run();
    };
    return passos;
}

void InicializarUnidades()
{
    RegistrarDriversEcf();
    RegistrarPreviewRelatorios();
    SelectBlendRoutines(DCCpuInfo().HasFeature(23));
    ui::setUserInterface(std::make_shared<ui::ControlsUserInterface>());
    // The status dialog's poll lets a transfer in progress notice an interruption.
    // FinalizarUnidades clears it first.
    platform::fiscalcom::setTransferPoll(&TfrmDlgStatus::PollInterruption);
}

void FinalizarUnidades()
{
    platform::fiscalcom::setTransferPoll({});
    ShutdownBackgroundTaskRunner();
    SetProductImagesServicesFactory(nullptr);
    ShutdownEcfFramework();
    TServicoValidador::Liberar();
    FinalizarConstantes();
    // The user interface is dropped last, after the other global services are shut down.
    ui::setUserInterface(nullptr);
}
