#pragma once

// The start-up data module. Creating it runs the start-up (dm1Create):
// the connection, the record of this run in mon_attachments, the clock
// check, the settings row, the database version manager, the company and
// users objects, the image lists, the printing-program warning, the main
// window and the workstation check; InicializacaoOk becomes true only when
// every step completed. Destroying it records the end of the run and frees
// what the start-up made, whatever the start-up reached (also nothing).
//
// It also carries the application's error handler (installed while it
// lives), the hint width of the show-hint event, and the listener that
// adjusts the display options when an operator's rights are loaded.
//
// Process-wide objects it owns for the whole run, each reachable through its
// accessor: Connection(), Config(), Empresas(), Usuarios() (src/data) and
// the suite registers of RegistrosGlobais(). The image lists, the main
// window and what CriarJanelas makes belong to the application object
// (uAplicacao.h).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class IConsulta;
class TConfig;
class TConnection;
class TEmpresas;
class TUsuarios;
struct THintInfo;

// A register of the suite that the start-up makes for the whole run (step
// 12): criar makes it and sets its process-wide variable, soltar clears that
// variable when it still names the object. Made in the order of the list,
// freed in reverse at shutdown.
struct TRegistroGlobal
{
    QString nome;
    std::function<std::shared_ptr<QObject>()> criar;
    std::function<void(QObject *)> soltar;
};
// TContas, TCEPS, TFornecedores and TClientes, in that order (Contas(),
// CEPS(), Fornecedores() and Clientes() while the program runs).
const std::vector<TRegistroGlobal> &RegistrosGlobais();

class Tdm1 : public QObject
{
    Q_OBJECT

public:
    explicit Tdm1(QObject *owner = nullptr);
    // Runs DataModuleDestroy.
    ~Tdm1() override;
    Tdm1(const Tdm1 &) = delete;
    Tdm1 &operator=(const Tdm1 &) = delete;

    // The steps that reach beyond the data layer. The program's entry fills
    // them; left empty, the step does nothing (headless use).
    // Step 15: the utilities module and the main window, through the
    // application object.
    std::function<void()> CriarJanelas;
    // The workstation's clock for the clock check (the local time by default).
    std::function<QDateTime()> Relogio;

    // The start-up; an error that escapes ends it (InicializacaoOk stays false).
    void dm1Create();
    // The shutdown; runs once, never raises.
    void DataModuleDestroy();

    // The application's error handler: default cursor, ERROR log of the
    // message, the application's error box.
    static void ApplicationEvents1Exception(const std::exception_ptr &error);
    // Hints at most 200 pixels wide.
    static void ApplicationEvents1ShowHint(THintInfo &info);
    // Hint colour, hint hide pause and help folder of the application, and
    // the help system the Ajuda buttons call.
    static void ConfigurarAplicacao();
    // The users object loaded an operator's rights.
    void UsuarioChanged();

    // The comma-separated transaction parameters of the station file as the
    // delimited text of a string list: items end at a comma, a blank or a
    // control character; a double-quoted item may hold them (a doubled quote
    // stands for one); a trailing comma adds an empty item.
    static QStringList ParametrosTransacao(const QString &text);
    // The clocks differ by a whole minute or more.
    static bool RelogiosDivergem(const QDateTime &servidor, const QDateTime &local);

private:
    void RegistrarConexao();
    void VerificarRelogio();
    void VerificarVersaoBanco();
    void VerificarImpressorDANFE();
    void RegistrarDesconexao();
    QDateTime Agora() const;

    std::unique_ptr<TConnection> m_connection;
    std::shared_ptr<TConfig> m_config;
    std::shared_ptr<TEmpresas> m_empresas;
    std::shared_ptr<TUsuarios> m_usuarios;
    std::vector<std::shared_ptr<QObject>> m_registros;
    bool m_destruido = false;
};

// The start-up's connection to the station's database, with the station's
// transaction parameters, not yet open.
std::unique_ptr<TConnection> NovaConexaoDaInicializacao();

// The mon_attachments row of this run (0 before the start-up drew it).
int MonAttachmentId();
void SetMonAttachmentId(int id);
// Records the end of this run in its mon_attachments row (the detachment
// time), as the shutdown does, in a transaction of its own; nothing when the
// connection is not open. It never raises.
void RegistrarFimDaExecucao(TConnection *conexao);
// Runs an update of this run's mon_attachments row (its id bound as
// :mon_attachment_id) in a short transaction of its own: committed (true), or
// rolled back and logged (false); it never raises.
bool AtualizarRegistroDaConexao(TConnection *conexao,
                                const QStringList &sql,
                                const std::function<void(IConsulta &)> &parametros = {});
