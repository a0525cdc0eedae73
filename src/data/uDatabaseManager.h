#pragma once

// Guards the database at every start: the version check against this
// program's build, the merge of the permission catalogue into cadprog, and
// the numbered one-time corrections. Each correction runs only while its
// number is missing from correcoes_db and records its number in the same
// transaction as its changes, so it happens once per database; a correction
// that fails leaves nothing behind and runs again at the next start.

#include "lib/core/Exception.h"
#include "src/data/IConnectionSession.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TConnection;
class TPermissoes;

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

// The database and the program are of versions that may not run together.
MDFE_DECLARE_EXCEPTION(EDatabaseWrongVersion, Exception);

// A version as the check compares it: major, minor and build.
struct TVersaoBanco
{
    int major = 0;
    int minor = 0;
    int build = 0;

    friend bool operator==(const TVersaoBanco &, const TVersaoBanco &) = default;
};

class TPDDatabaseManager
{
public:
    // Called with a step's text, and with an empty text when the step ends.
    using ProgressEvent = std::function<void(TPDDatabaseManager &sender, const QString &text)>;

    // Keeps the connection (not owned) and opens a session of its own.
    explicit TPDDatabaseManager(TConnection *connection);
    ~TPDDatabaseManager();
    TPDDatabaseManager(const TPDDatabaseManager &) = delete;
    TPDDatabaseManager &operator=(const TPDDatabaseManager &) = delete;

    // Raises EDatabaseWrongVersion when the database's version (tabparam's
    // ver_major, ver_minor, ver_build) does not fit this program's (the
    // build version's first, second and fourth numbers). Strict: both equal.
    // permiteVersaoDiferente: the database may be newer, never older.
    void CheckDatabaseVersion(bool permiteVersaoDiferente);
    // Correction 5, then the catalogue merged into cadprog in batches of 20
    // keys: new keys are inserted, known ones take the program's caption
    // unless it is empty (a stored caption is then kept).
    void UpdateProgramCatalogue();
    // Every correction not yet recorded, in the fixed order; the first one
    // that fails raises and ends the run.
    void ApplyCorrections();

    // tabparam's version, read on the manager's session.
    TVersaoBanco GetDatabaseVersion();
    // This program's version for the check.
    static TVersaoBanco ProgramVersion();
    // The check itself, for a database and a program version.
    static void VerificarVersoes(const TVersaoBanco &banco,
                                 const TVersaoBanco &programa,
                                 bool permiteVersaoDiferente);
    // The corrections in the order ApplyCorrections runs them.
    static const QList<int> &OrdemCorrecoes();

    void SetOnProgress(ProgressEvent handler) { m_onProgress = std::move(handler); }
    // The catalogue to merge (not owned); the process-wide one by default.
    void SetCatalogue(const TPermissoes *catalogue) { m_catalogue = catalogue; }
    // The program's version for the check; this build's by default.
    void SetProgramVersion(const TVersaoBanco &version) { m_programVersion = version; }

private:
    void Progress(const QString &text);
    // The corrections in the order ApplyCorrections runs them, each with the
    // member that runs it.
    struct Correcao
    {
        int code;
        void (TPDDatabaseManager::*run)();
    };
    static const QList<Correcao> &Correcoes();

    // Frames of the corrections.
    bool RunOnce(platform::db::Database &database,
                 platform::db::Transaction &transaction,
                 int code,
                 const QString &startLog,
                 const std::function<void()> &work);
    void OnPrivateConnection(
        int code,
        const QString &startLog,
        const QString &commitLog,
        const std::function<void(platform::db::Database &, platform::db::Transaction &)> &work);
    void OnSession(int code,
                   const QString &params,
                   bool startOnlyWhenIdle,
                   const QString &startLog,
                   const QString &commitLog,
                   const std::function<void()> &work);

    void Correcao2();
    void Correcao3();
    void Correcao9();
    void Correcao12();
    void Correcao13();
    void Correcao14();
    void Correcao15();
    void Correcao16();
    void Correcao17();
    void Correcao20();
    void Correcao21();
    void Correcao22();
    void Correcao23();
    void Correcao24();
    void Correcao25();
    void Correcao26();
    void Correcao27();
    void Correcao29();
    void Correcao30();
    void Correcao31();
    void Correcao32();
    void Correcao33();
    void Correcao34();
    void Correcao35();
    void Correcao36();
    void Correcao37();
    void ExcluirArquivosColunas(int code, const QStringList &files);
    void ApagarProgramas(const QStringList &keys);

    int CodCliente(platform::db::Database &database, platform::db::Transaction &transaction);
    // Recorded when ApplyCorrections began: its frames skip these without
    // opening a transaction or a connection.
    bool RegistradaAntes(int code) const;

    TConnection *m_connection;
    IConnectionSessionPtr m_session;
    ProgressEvent m_onProgress;
    const TPermissoes *m_catalogue = nullptr;
    TVersaoBanco m_programVersion;
    std::optional<QSet<int>> m_registradas;
};

// Whether a correction is recorded, and recording it, in a transaction.
bool CorrecaoAplicada(platform::db::Database &database,
                      platform::db::Transaction &transaction,
                      int code);
void RegistrarCorrecao(platform::db::Database &database,
                       platform::db::Transaction &transaction,
                       int code);
