/*
 * Runs the program's start-up and shutdown against the database. dm1Create runs numbered steps in
 * a fixed order: it opens the connection, records this run as a row in mon_attachments, compares
 * clocks, loads the configuration, checks the database version, creates the companies, users and
 * other process-wide objects, and finally sets the start-up as successful. Any step that throws
 * stops the sequence before that final flag. DataModuleDestroy undoes the work in reverse: it
 * records the detachment on the same row, clears each process-wide variable that still points at
 * an object of this module, and closes the connection. ParametrosTransacao parses the transaction
 * parameter text from the local configuration.
 */
#include "src/shell/dm1_ger.h"

#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"
#include "platform/os/Host.h"
#include "src/controls/ColorUtil.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmAjuda.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmImageLists.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uDatabaseManager.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uDAMDFe.h"
#include "src/registers/dmCEPs.h"
#include "src/registers/dmClientes.h"
#include "src/registers/dmContas.h"
#include "src/registers/dmFornecedores.h"
#include "src/registers/dmUtilities.h"
#include "src/shell/Splash.h"
#include "src/shell/dmEstacoes.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uEncerramento.h"
#include "src/shell/uInicializacao.h"
#include "src/shell/uTemaSistema.h"

#include <QFileInfo>
#include <QWidget>

namespace {

// Set by RegistrarConexao from the database generator, and used by every later update to find this
// run's row; it stays 0 until then.
int g_monAttachmentId = 0;

// Three parameter lines separated by CR LF. With nowait, a lock conflict fails at once instead of
// waiting.
const QString kParametrosSessao = QStringLiteral("read_committed\r\nrec_version\r\nnowait");

QString nomeBanco()
{
    // Also compared in dm1Create to decide whether the connection taken from the theme can be
    // reused.
    return DatabaseServer() + DatabasePath();
}

QString versaoExecutavel()
{
    return GetFileVersionText(platform::os::executablePath());
}

// A step of the start-up: shown on the splash, and named for the log of an
// end that finds it (which stops the start-up here).
void etapa(const QString &texto)
{
    EtapaDaInicializacao(texto);
    SetSplashMessage(texto);
}

// A failure of the closing database work. On the way out of an end asked
// for, a connection cut or found lost is what the end met, not a fault: the
// caller says what could not be done.
void registrarFalhaNoFim(const std::exception &error)
{
    // A cut connection, or one lost while an end is under way, is only a warning. Any other
    // failure is logged as an exception.
    const auto *erroBanco = dynamic_cast<const platform::db::DbError *>(&error);
    if (platform::db::Database::connectionsCut()
        || (EncerramentoEmCurso() && erroBanco && erroBanco->connectionLost()))
        GetLogger()->Warn(QString::fromUtf8(error.what()));
    else
        GetLogger()->LogException(error);
}

} // namespace

std::unique_ptr<TConnection> NovaConexaoDaInicializacao()
{
    auto conexao = std::make_unique<TConnection>();
    conexao->SetDatabaseName(nomeBanco());
    // The parameter text from the local configuration is split into items by ParametrosTransacao.
    conexao->GetTransaction()->setParams(
        Tdm1::ParametrosTransacao(GetLocalConfig().GetTransactionParams()));
    return conexao;
}

int MonAttachmentId()
{
    return g_monAttachmentId;
}

void SetMonAttachmentId(int id)
{
    g_monAttachmentId = id;
}

namespace {

// Builds a record of name, creator and releaser. The creator makes a new object, makes it the
// process-wide one through definir, and returns it so the caller holds it. The releaser clears the
// variable only while it still points at that object, so an object installed there since is left
// alone.
template<class T>
TRegistroGlobal registroGlobal(const char *nome, T *(*definir)(T *), T *(*atual)())
{
    return {QString::fromLatin1(nome),
            [definir] {
                std::shared_ptr<T> registro = TBizObj::New<T>(nullptr);
                definir(registro.get());
                return std::static_pointer_cast<QObject>(registro);
            },
            [definir, atual](QObject *registro) {
                if (atual() == registro)
                    definir(nullptr);
            }};
}

} // namespace

const std::vector<TRegistroGlobal> &RegistrosGlobais()
{
    // The order matters: dm1Create creates the objects in this order, and DataModuleDestroy
    // releases them by the same index in reverse.
    static const std::vector<TRegistroGlobal> registros{
        registroGlobal<TContas>("TContas", &SetContas, &Contas),
        registroGlobal<TCEPS>("TCEPS", &SetCEPS, &CEPS),
        registroGlobal<TFornecedores>("TFornecedores", &SetFornecedores, &Fornecedores),
        registroGlobal<TClientes>("TClientes", &SetClientes, &Clientes),
    };
    return registros;
}

// ---------------------------------------------------------------- Tdm1

Tdm1::Tdm1(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("dm1"));
    // Both hooks are set here and cleared in the destructor, after DataModuleDestroy has run.
    ui::setExceptionHandler(&Tdm1::ApplicationEvents1Exception);
    Aplicacao().OnShowHint = &Tdm1::ApplicationEvents1ShowHint;
}

Tdm1::~Tdm1()
{
    DataModuleDestroy();
    Aplicacao().OnShowHint = nullptr;
    ui::setExceptionHandler(nullptr);
}

QDateTime Tdm1::Agora() const
{
    // Relogio, when set, replaces the system clock for the clock check and its message.
    return Relogio ? Relogio() : QDateTime::currentDateTime();
}

void Tdm1::dm1Create()
{
    // 1
    auto bundle = std::make_shared<TBundle>();
    bundle->SetString(QStringLiteral("VERSAO"), versaoExecutavel());
    bundle->SetString(QStringLiteral("LOCAL"), platform::os::executablePath());
    GetLogger()->Info(QStringLiteral("Inicialização do sistema iniciada"), bundle);

    // 2
    etapa(QStringLiteral("Conectando ao Banco de Dados... Aguarde."));
    GetLogger()->Debug(QStringLiteral("Inicialização: Conectando ao banco de dados \"%s\""),
                       {nomeBanco()});

    // 3: the connection the theme was read through, when it is this database's.
    m_connection = TTemaSistema::TomarConexao();
    // The theme's connection is kept only when it points at this same server and path; otherwise a
    // new one is made.
    if (!m_connection || m_connection->GetDatabase()->databaseName() != nomeBanco())
        m_connection = NovaConexaoDaInicializacao();
    // Made the process-wide connection before it opens. DataModuleDestroy clears it only while it
    // is still this one.
    SetConnection(m_connection.get());
    try {
        m_connection->Open();
    } catch (const platform::db::DbError &error) {
        LevantarBancoIndisponivel(error);
    }

    // 4
    RegistrarConexao();

    // 5
    VerificarRelogio();

    // 6
    etapa(QStringLiteral("Configurando os parametros do sistema..."));
    GetLogger()->Debug(QStringLiteral("Inicialização: Configurando os parametros do sistema"));
    // m_config must be loaded here, before VerificarImpressorDANFE at step 14 reads it.
    m_config = TBizObj::New<TConfig>(nullptr);
    SetConfig(m_config.get());
    m_config->Reload();

    // 7
    VerificarVersaoBanco();

    // 8
    SetSplashVersion(versaoExecutavel());

    // 9
    etapa(QStringLiteral("Ajustando parametros da Empresa..."));
    GetLogger()->Debug(QStringLiteral("Inicialização: Criando objeto de acesso à Empresa"));
    m_empresas = TBizObj::New<TEmpresas>(nullptr);
    SetEmpresas(m_empresas.get());
    m_empresas->FindAll(QString());

    // 10
    etapa(QStringLiteral("Configurando Usuário..."));
    GetLogger()->Debug(QStringLiteral("Inicialização: Criando Usuario"));
    m_usuarios = TBizObj::New<TUsuarios>(nullptr);
    SetUsuarios(m_usuarios.get());
    // Each load of a user's permissions recomputes the screen options in UsuarioChanged.
    m_usuarios->SetOnPermissoesCarregadas([this](QObject *) { UsuarioChanged(); });

    // 11
    etapa(QStringLiteral("Configurando o Caixa..."));
    etapa(QStringLiteral("Verificando Configuração Personalizada..."));

    // 12
    GetLogger()->Debug(QStringLiteral("Inicialização: inicializando outros objetos globais"));
    etapa(QStringLiteral("Configurando outros aspectos do sistema...Aguarde."));
    for (const TRegistroGlobal &registro : RegistrosGlobais())
        m_registros.push_back(registro.criar());

    // 13
    etapa(QStringLiteral("Abrindo demais tabelas..."));
    SetImageLists(Aplicacao().Adotar(std::make_unique<TImageLists>()));

    // 14
    VerificarImpressorDANFE();

    // 15
    Aplicacao().Adotar(std::make_unique<TUtilities>());
    // An optional callback, called only when one was set.
    if (CriarJanelas)
        CriarJanelas();

    // 16
    etapa(QStringLiteral("Verificando demais parâmetros..."));
    ConfigurarAplicacao();

    // 17
    etapa(QStringLiteral("Configurando o Setor..."));
    GetLogger()->Debug(QStringLiteral("Inicialização: Configurando o setor..."));
    CheckWorkstation(GetLocalConfig().GetEstacaoId());

    // 18
    GetLogger()->Info(QStringLiteral("Inicialização concluída com sucesso"));
    // Reached only when none of the steps above threw.
    SetInicializacaoOk(true);
}

void Tdm1::RegistrarConexao()
{
    // A session and transaction of its own, separate from the connection's default one, committed
    // or rolled back here.
    IConnectionSessionPtr session = m_connection->NewSession(kParametrosSessao);
    session->StartTransaction();
    IConsultaPtr query;
    try {
        query = session->NewConsulta();
        query->GetSQL().SetText(
            QStringLiteral("select gen_id(gen_mon_attachments_id, 1) from rdb$database"));
        query->Open();
        // The generator's next value becomes this run's id and the key of the row inserted below.
        g_monAttachmentId = query->Fields().at(0)->asInteger();
        query->Close();

        query->GetSQL().SetLines(
            {QStringLiteral("insert into mon_attachments"),
             QStringLiteral("(mon_attachment_id, mon_attachment_timestamp, mon_remote_address, "
                            "mon_remote_process, mon_remote_process_version, mon_remote_pid, "
                            "mon_username, cod_empresa, cod_usuario)"),
             QStringLiteral("values"),
             QStringLiteral("(:mon_attachment_id, current_timestamp, :mon_remote_address, "
                            ":mon_remote_process, :mon_remote_process_version, :mon_remote_pid, "
                            ":mon_username, NULL, NULL)")});
        const QString executavel = platform::os::executablePath();
        query->ParamByName(QStringLiteral("mon_attachment_id")).setAsInteger(g_monAttachmentId);
        query->ParamByName(QStringLiteral("mon_remote_address"))
            .setAsString(GetLocalComputerName());
        query->ParamByName(QStringLiteral("mon_remote_process")).setAsString(executavel);
        // Stored as the executable's base name, an underscore and its file version.
        query->ParamByName(QStringLiteral("mon_remote_process_version"))
            .setAsString(QFileInfo(executavel).completeBaseName() + QLatin1Char('_')
                         + versaoExecutavel());
        query->ParamByName(QStringLiteral("mon_remote_pid")).setAsInt64(platform::os::processId());
        // The user name goes in as null, and the company and user codes are written as NULL in the
        // statement.
        query->ParamByName(QStringLiteral("mon_username")).clear();
        query->Execute();
        session->Commit();
    } catch (const std::exception &error) {
        try {
            // A failing rollback is ignored so that the original error is the one handled.
            session->Rollback();
        } catch (...) {
        }
        query.reset();
        // Cut off by the end asked for: the start-up's interruption.
        if (ui::quietTerminationRequested())
            throw;
        const auto *erroBanco = dynamic_cast<const platform::db::DbError *>(&error);
        const QString mensagem = erroBanco ? MensagemBancoIndisponivel(*erroBanco) : QString();
        // An error with no database-unavailable message is logged and shown, and termination is
        // requested. The method then returns normally, and dm1Create goes on to its next step.
        if (mensagem.isEmpty()) {
            GetLogger()->LogException(error);
            ui::showException(std::current_exception());
            ui::requestTermination();
            return;
        }
        // A database the program cannot write to fails every later step
        // too: it is said once and the start-up ends here.
        MarcarBancoInutilizavel();
        RegistrarTextoDoMotor(*erroBanco);
        GetLogger()->Error(mensagem);
        ui::showException(std::make_exception_ptr(Exception(mensagem)));
        ui::requestTermination();
        throw EAbort();
    }
}

bool Tdm1::RelogiosDivergem(const QDateTime &servidor, const QDateTime &local)
{
    const qint64 diferenca = qAbs(servidor.msecsTo(local));
    // Whole minutes of difference count. For example, 59,999 ms gives 0 and passes, while 60,000
    // ms gives 1 and fails the start-up.
    return diferenca / 60000 != 0;
}

void Tdm1::VerificarRelogio()
{
    IConsultaPtr query = ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText(QStringLiteral("select current_timestamp from rdb$database"));
    query->Open();
    const QDateTime servidor = query->Fields().at(0)->asDateTime();
    query->Close();
    if (RelogiosDivergem(servidor, Agora()))
        throw uAppCore::EValidationError(
            QStringLiteral("A data/hora da estação não coincide com a do servidor (Servidor: %s, "
                           "Local: %s).\r\nCorrija a data/hora do sistema e tente novamente"),
            {DateTimeToStr(servidor), DateTimeToStr(Agora())});
}

void Tdm1::VerificarVersaoBanco()
{
    etapa(QStringLiteral("Checando versão do Banco de Dados..."));
    const bool permite = GetLocalConfig().IsPermiteVersaoDiferente();
    GetLogger()->Debug(QStringLiteral("Inicialização: Verificando versão do banco de dados. "
                                      "PermiteVersaoDiferente = ")
                       + (permite ? QStringLiteral("True") : QStringLiteral("False")));
    TPDDatabaseManager manager(m_connection.get());
    // CheckDatabaseVersion and UpdateProgramCatalogue are outside the try, so their errors stop
    // the start-up; only ApplyCorrections is caught.
    manager.CheckDatabaseVersion(permite);
    manager.UpdateProgramCatalogue();
    // A correction that fails is said, logged, and the start-up goes on. A
    // right they lack is named with what the administrator grants. The first
    // ones attach on their own: a server that refuses that login is said as
    // the start-up's own attachment says it.
    try {
        manager.ApplyCorrections();
    } catch (const platform::db::DbError &erro) {
        // Cut off by the end asked for: the start-up's interruption.
        if (ui::quietTerminationRequested())
            throw;
        // The corrections message is preferred, then the unavailable-database one, and otherwise
        // the generic handler.
        QString mensagem = MensagemCorrecoesNaoFeitas(erro);
        if (mensagem.isEmpty())
            mensagem = MensagemBancoIndisponivel(erro);
        if (mensagem.isEmpty()) {
            ApplicationEvents1Exception(std::current_exception());
            return;
        }
        RegistrarTextoDoMotor(erro);
        GetLogger()->Error(mensagem);
        ui::showException(std::make_exception_ptr(Exception(mensagem)));
    } catch (...) {
        if (ui::quietTerminationRequested())
            throw;
        ApplicationEvents1Exception(std::current_exception());
    }
}

void Tdm1::VerificarImpressorDANFE()
{
    // Nothing is checked unless NF-e or MDF-e emission is on and a certificate serial is set.
    if (!(m_config->IsEmiteNfe() || m_config->HasEmissaoMdfe())
        || GetLocalConfig().GetNumSerieCert().isEmpty())
        return;
    etapa(QStringLiteral("Verificando existência do aplicativo impressor de NF-e"));
    const QString pasta = GetLocalConfig().GetPastaUNIDANFE();
    const QString programaEstacao = GetLocalConfig().GetProgramaDAMDFE();
    // A program named by its full path (the one built with the application,
    // by default) is printed with whatever the folder says: a blank one is
    // no fault then.
    const bool usaPasta = ProgramaDAMDFeUsaPasta(programaEstacao);
    if (usaPasta && pasta.trimmed().isEmpty()) {
        GetLogger()->Warn(QStringLiteral("Pasta do UniDANFE não foi informada"));
        // Only a warning: the start-up goes on after the message.
        ui::messageBox(
            QStringLiteral(
                "O diretorio da localização do aplicativo de impressão de NF-e não foi informado"),
            QStringLiteral("Impressor NF-e"),
            ui::MessageButtons::Ok,
            ui::MessageIcon::Question);
        return;
    }
    // The program the DAMDFE is printed with: the station's own, or the one
    // built with the application, in that folder.
    const QString programa = CaminhoProgramaDAMDFe(pasta, programaEstacao);
    if (QFileInfo(programa).isFile())
        return;
    // The folder named is where the program was looked for.
    const QString onde = usaPasta ? pasta : QFileInfo(programa).absolutePath();
    GetLogger()->Warn(QStringLiteral("unidanfe.exe não localizado na pasta \"%s\""), {onde});
    ui::messageBox(Format(QStringLiteral("O aplicativo de impressão de NF-e \rnão foi localizado "
                                         "no diretório especificado (%s)."),
                          {onde}),
                   QStringLiteral("Impressor NF-e"),
                   ui::MessageButtons::Ok,
                   ui::MessageIcon::Question);
}

void Tdm1::DataModuleDestroy()
{
    // Guards a second run, since the destructor calls this method as well.
    if (m_destruido)
        return;
    m_destruido = true;
    TTrabalhoFinalNoBanco trabalhoFinal;
    // Runs first because the detachment update needs the connection still open.
    RegistrarDesconexao();

    // Each object leaves its process-wide variable before it goes.
    while (!m_registros.empty()) {
        // m_registros.size() - 1 indexes the matching record. With four objects the first pass
        // releases TClientes at index 3, and the last releases TContas at index 0.
        RegistrosGlobais()[m_registros.size() - 1].soltar(m_registros.back().get());
        m_registros.pop_back();
    }
    if (m_config && Config() == m_config.get())
        SetConfig(nullptr);
    m_config.reset();
    if (m_usuarios && Usuarios() == m_usuarios.get())
        SetUsuarios(nullptr);
    m_usuarios.reset();
    if (m_empresas && Empresas() == m_empresas.get())
        SetEmpresas(nullptr);
    m_empresas.reset();
    if (m_connection) {
        try {
            // A failure to close is logged by registrarFalhaNoFim and not thrown, so the pointers
            // below are still cleared.
            m_connection->Close();
        } catch (const std::exception &error) {
            registrarFalhaNoFim(error);
        }
        if (Connection() == m_connection.get())
            SetConnection(nullptr);
        m_connection.reset();
    }
}

void Tdm1::RegistrarDesconexao()
{
    RegistrarFimDaExecucao(m_connection.get());
}

void RegistrarFimDaExecucao(TConnection *conexao)
{
    // Nothing to record when the start-up never reached the database.
    if (!conexao || !conexao->GetDatabase()->isConnected())
        return;
    // Failures are already logged inside; the warning adds which row was left without its end
    // time.
    if (!AtualizarRegistroDaConexao(
            conexao,
            {QStringLiteral("update mon_attachments set"),
             QStringLiteral(" mon_detachment_timestamp = current_timestamp"),
             QStringLiteral("where "),
             QStringLiteral(" mon_attachment_id = :mon_attachment_id")}))
        GetLogger()->Warn(QStringLiteral("O fim desta execução (mon_attachments %1) não pôde ser "
                                         "registrado no banco de dados")
                              .arg(g_monAttachmentId));
}

// Every statement passed must use :mon_attachment_id, because that parameter is always set;
// parametros may set more. Returns true only after a commit. A failure to open the session is
// caught by the outer try and one during the statement by the inner try, and either way the result
// is false.
bool AtualizarRegistroDaConexao(TConnection *conexao,
                                const QStringList &sql,
                                const std::function<void(IConsulta &)> &parametros)
{
    try {
        IConnectionSessionPtr session = conexao->NewSession(kParametrosSessao);
        session->StartTransaction();
        try {
            IConsultaPtr query = session->NewConsulta();
            query->GetSQL().SetLines(sql);
            query->ParamByName(QStringLiteral("mon_attachment_id")).setAsInteger(g_monAttachmentId);
            if (parametros)
                parametros(*query);
            query->Execute();
            session->Commit();
            return true;
        } catch (const std::exception &error) {
            try {
                session->Rollback();
            } catch (...) {
            }
            registrarFalhaNoFim(error);
        }
    } catch (const std::exception &error) {
        registrarFalhaNoFim(error);
    }
    return false;
}

void Tdm1::ApplicationEvents1Exception(const std::exception_ptr &error)
{
    // The wait cursor is turned off first, so it does not stay on behind the message.
    ui::userInterface().setWaitCursor(false);
    // A message said for the clerk in Portuguese: the engine's words too.
    ui::logException(error);
    ui::showException(error);
}

void Tdm1::ApplicationEvents1ShowHint(THintInfo &info)
{
    info.HintMaxWidth = 200;
}

void Tdm1::ConfigurarAplicacao()
{
    TAplicacao &aplicacao = Aplicacao();
    aplicacao.HintColor = ui::toQColor(0xDFFFFF);
    aplicacao.HintHidePause = 8000;
    // The help is a folder of pages beside the executable, shown by the
    // program's own help window.
    aplicacao.HelpFile = AddTrailingBackslash(GetExeFolder()) + QStringLiteral("help/");
    // Each help request opens the topic of its context from that folder.
    SetSistemaAjuda([](int contexto) { MostrarAjudaTopico(Aplicacao().HelpFile, contexto); });
}

void Tdm1::UsuarioChanged()
{
    std::shared_ptr<ILogger> logger = GetLogger();
    logger->Enter(QStringLiteral("Tdm1.UsuarioChanged"));
    logger->Debug(QStringLiteral("Usuário alterado"));
    TUsuarios *usuarios = Usuarios();
    if (usuarios) {
        // The phone is shown only to users with the VER_FONECEL_CLI permission.
        OpcoesTelaClientes()->SetBoolean(
            QStringLiteral("ExibirFone"),
            usuarios->Permissoes().PodeAcessar(QStringLiteral("VER_FONECEL_CLI")));
        IConfigurationPtr opcoes = OpcoesTelaConfiguracoes();
        // Supervisors get all six tabs turned on; for other users these options are left as they
        // are.
        if (usuarios->IsSupervisor()) {
            for (const char *aba : {"ExibirAbaGeral",
                                    "ExibirAbaPreferencias",
                                    "ExibirAbaVendas",
                                    "ExibirAbaFaturamento",
                                    "ExibirAbaFinanceiro",
                                    "ExibirAbaEmail"})
                opcoes->SetBoolean(QString::fromLatin1(aba), true);
        }
        const QVariant codigo = usuarios->GetCodigo();
        // Only user code 0 sees the customization tab, and a null code counts as no.
        opcoes->SetBoolean(QStringLiteral("ExibirAbaCustomizacao"),
                           !codigo.isNull() && codigo.toInt() == 0);
    }
    // Repainted so the main form reflects the new options.
    if (QWidget *principal = Aplicacao().MainForm())
        principal->update();
    logger->Exit();
}

QStringList Tdm1::ParametrosTransacao(const QString &text)
{
    QStringList itens;
    const qsizetype tamanho = text.size();
    auto separador = [&](qsizetype i) {
        // Characters 1 to 32 (controls and space) separate items; NUL does not.
        return i < tamanho && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 32;
    };
    qsizetype i = 0;
    while (separador(i))
        ++i;
    while (i < tamanho) {
        QString item;
        // A quoted item runs to the closing quote, and a doubled quote inside stands for one quote
        // character.
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < tamanho) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < tamanho && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            const qsizetype inicio = i;
            // An unquoted item ends at a comma or a separator, so "a,,b" gives "a", an empty item
            // and "b".
            while (i < tamanho && text.at(i) != QLatin1Char(',') && !separador(i))
                ++i;
            item = text.mid(inicio, i - inicio);
        }
        itens << item;
        while (separador(i))
            ++i;
        if (i < tamanho && text.at(i) == QLatin1Char(',')) {
            ++i;
            // A comma at the very end adds one empty item. For example, read_committed, "a""b" ,
            // gives read_committed, a"b and an empty item.
            if (i == tamanho)
                itens << QString();
            while (separador(i))
                ++i;
        }
    }
    return itens;
}
