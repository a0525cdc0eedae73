/*
 * Brings the database in line with this build at start-up. It compares the stored version with the
 * program's, merges the permission catalogue into cadprog, and runs a fixed list of numbered
 * one-time corrections, each recorded in correcoes_db. The manager owns a session on the main
 * connection. Each correction runs either in that session (OnSession) or over a second connection
 * with its own transaction (OnPrivateConnection). Both paths go through RunOnce, which checks for
 * the record, does the work and writes the record in one transaction. Progress texts go to an
 * optional callback, and an empty text clears it.
 */
#include "src/data/uDatabaseManager.h"

#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uPermissoes.h"
#include "lib/core/uStringBuilder.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/BuildInfo.h"
#include "platform/os/IniFile.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uDesfazer.h"
#include "src/data/uImpressoraConfig.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uMunicipios.h"
#include "src/data/uSequencias.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <memory>

using platform::db::Database;
using platform::db::Statement;
using platform::db::Transaction;

namespace {

// Transaction parameter texts with one option per CR LF line. The two differ only in the last
// line: with wait a lock conflict waits for the other transaction, and with nowait it fails at
// once.
const QString kWait = QStringLiteral("read_committed\r\nrec_version\r\nwait");
const QString kNoWait = QStringLiteral("read_committed\r\nrec_version\r\nnowait");
// Shared as the commit log line by UpdateProgramCatalogue and by the corrections that change
// cadprog.
const QString kCommitCadprog
    = QStringLiteral("Inicialização: Comitando as alterações nos programas \"cadprog\"");

void Debug(const QString &text)
{
    GetLogger()->Debug(text);
}

// The step's log line without its "Inicialização: " prefix.
QString ProgressText(const QString &logLine)
{
    const QString prefix = QStringLiteral("Inicialização: ");
    // For example, "Inicialização: Corrigindo LayOut da NF-e" gives "Corrigindo LayOut da NF-e". A
    // line without the prefix comes back whole.
    return logLine.startsWith(prefix) ? logLine.mid(prefix.size()) : logLine;
}

// Runs sql with its named values bound and returns the first column of the
// first row (null when there is none).
QVariant Scalar(Database &database,
                Transaction &transaction,
                const QString &sql,
                const QVariantMap &params = {})
{
    // The statement runs in the caller's transaction, so its effects commit or roll back with the
    // caller's work.
    Statement st(database, &transaction);
    st.setSql(sql);
    // Each map key must name a :parameter in sql. Parameter checking stays on here, unlike in
    // ExecBlock.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st.param(it.key()).setValue(it.value());
    st.execute();
    // Only the first row is fetched. An update, insert or DDL statement returns no row, so the
    // result is null for those.
    const QVariant value = st.eof() ? QVariant() : st.value(0);
    st.close();
    return value;
}

void Exec(Database &database,
          Transaction &transaction,
          const QString &sql,
          const QVariantMap &params = {})
{
    // The same as Scalar with its result dropped; used for statements whose rows do not matter.
    Scalar(database, transaction, sql, params);
}

// An execute block goes to the server as it is: its ":variables" are its own.
void ExecBlock(Database &database, Transaction &transaction, const QStringList &lines)
{
    Statement st(database, &transaction);
    // With the check off, the block's :variables are not taken as parameters to bind, and nothing
    // is bound.
    st.setParamCheck(false);
    st.setSql(lines.join(QStringLiteral("\r\n")));
    st.execute();
    st.close();
}

// Builds a block that walks every tabperm row of program `from` and writes its six flags onto the
// same user's rows that match whereTarget. Both arguments are placed into the text as given rather
// than bound. Only target rows that already exist change; no row is inserted.
QStringList CopyRightsBlock(const QString &from, const QString &whereTarget)
{
    return {
        QStringLiteral("execute block"),
        QStringLiteral("as"),
        QStringLiteral("  declare variable acodusuario smallint;"),
        QStringLiteral("  declare variable lacessar bool_str;"),
        QStringLiteral("  declare variable lgravar bool_str;"),
        QStringLiteral("  declare variable lexcluir bool_str;"),
        QStringLiteral("  declare variable lincluir bool_str;"),
        QStringLiteral("  declare variable lconsultar bool_str;"),
        QStringLiteral("  declare variable limprimir bool_str;"),
        QStringLiteral("begin"),
        QStringLiteral(
            "  for select acodusuario, lacessar, lgravar, lexcluir, lincluir, lconsultar, "
            "limprimir"),
        QStringLiteral("  from tabperm"),
        QStringLiteral("  where acodprograma = '%1'").arg(from),
        QStringLiteral("  into :acodusuario, :lacessar, :lgravar, :lexcluir, :lincluir, "
                       ":lconsultar, :limprimir"),
        QStringLiteral("  do"),
        QStringLiteral("  begin"),
        QStringLiteral("    update tabperm set"),
        QStringLiteral("      lacessar = :lacessar,"),
        QStringLiteral("      lgravar = :lgravar,"),
        QStringLiteral("      lexcluir = :lexcluir,"),
        QStringLiteral("      lincluir = :lincluir,"),
        QStringLiteral("      lconsultar = :lconsultar,"),
        QStringLiteral("      limprimir = :limprimir"),
        QStringLiteral("    where acodusuario = :acodusuario and %1;").arg(whereTarget),
        QStringLiteral("  end"),
        QStringLiteral("end"),
    };
}

// Changes the settings row on the session's transaction and writes it back.
void EditarParametros(IConnectionSession &session, const std::function<void(TConfig &)> &change)
{
    // A fresh settings object bound to the session's transaction and database, so the change
    // commits together with the correction's record.
    std::shared_ptr<TConfig> row
        = TBizObj::Create<TConfig>(nullptr, session.GetTransaction(), session.GetDatabase());
    // Reload reads the current row before editing, so fields the change leaves alone keep their
    // stored values.
    row->Reload();
    row->Tab_Param()->edit();
    change(*row);
    row->Tab_Param()->post();
    // applyUpdates writes the posted row through the session's transaction. The commit is left to
    // OnSession.
    row->Tab_Param()->applyUpdates();
}

} // namespace

// True once any row for the code exists; more than one row also counts.
bool CorrecaoAplicada(Database &database, Transaction &transaction, int code)
{
    const QVariant count = Scalar(
        database,
        transaction,
        QStringLiteral("select count(*) from correcoes_db where cod_correcao = :cod_correcao"),
        {{QStringLiteral("cod_correcao"), code}});
    // A null result would convert to 0 and also give false.
    return count.toLongLong() > 0;
}

// The insert runs in the given transaction, so the record commits only with the work it marks.
void RegistrarCorrecao(Database &database, Transaction &transaction, int code)
{
    Exec(database,
         transaction,
         QStringLiteral("insert into correcoes_db (cod_correcao) values (:cod_correcao)"),
         {{QStringLiteral("cod_correcao"), code}});
}

// ------------------------------------------------------------------ manager

TPDDatabaseManager::TPDDatabaseManager(TConnection *connection)
    : m_connection(connection)
    , m_session(connection->NewSession(QString()))
    , m_programVersion(ProgramVersion())
{}

TPDDatabaseManager::~TPDDatabaseManager() = default;

void TPDDatabaseManager::Progress(const QString &text)
{
    // Progress is reported only when a callback is set. An empty text clears the display at the
    // end of each step.
    if (m_onProgress)
        m_onProgress(*this, text);
}

TVersaoBanco TPDDatabaseManager::ProgramVersion()
{
    const platform::os::BuildInfo &info = platform::os::buildInfo();
    // The build's three numbers, compared later with the ones stored in tabparam.
    return {info.major, info.minor, info.build};
}

// Reads in a transaction of its own and commits it. After a failure it still commits through
// DesfazerSemEncobrir before the exception is rethrown.
TVersaoBanco TPDDatabaseManager::GetDatabaseVersion()
{
    m_session->StartTransaction();
    TVersaoBanco version;
    try {
        IConsultaPtr query = m_session->NewConsulta();
        query->GetSQL().SetText(
            QStringLiteral("select ver_major, ver_minor, ver_build from tabparam "
                           "order by acodempresa"));
        query->Open();
        // Only the row of the lowest acodempresa is read. An empty tabparam leaves the version as
        // it was default-constructed.
        if (!query->IsEmpty()) {
            version.major = query->Fields().at(0)->value().toInt();
            version.minor = query->Fields().at(1)->value().toInt();
            version.build = query->Fields().at(2)->value().toInt();
        }
        query->Close();
    } catch (...) {
        DesfazerSemEncobrir([this] { m_session->Commit(); });
        throw;
    }
    m_session->Commit();
    return version;
}

void TPDDatabaseManager::VerificarVersoes(const TVersaoBanco &banco,
                                          const TVersaoBanco &programa,
                                          bool permiteVersaoDiferente)
{
    // Both messages take the six numbers in this order: the database's first, then the program's.
    const QVariantList numbers{
        banco.major, banco.minor, banco.build, programa.major, programa.minor, programa.build};
    if (!permiteVersaoDiferente) {
        // Strict mode: a difference in any of the three numbers fails.
        if (!(banco == programa))
            throw EDatabaseWrongVersion(
                Format(QStringLiteral(
                           "ATENÇÃO! A versão do seu Banco de Dados é: %d.%d.%d \r\nA sua versão "
                           "é: %d.%d.%d.\r\nPara executar o sistema as duas versões precisam "
                           "ser iguais."),
                       numbers));
        return;
    }
    // The database may be newer than the program, never older; the three
    // numbers are compared in order, as one version.
    const auto tuple = [](const TVersaoBanco &v) {
        return std::tie(v.major, v.minor, v.build);
    };
    // For example, database 2.5.10 against program 2.6.0 gives (2,6,0) > (2,5,10), so this throws.
    // Database 2.6.1 against program 2.6.0 passes.
    if (tuple(programa) > tuple(banco))
        throw EDatabaseWrongVersion(
            Format(QStringLiteral(
                       "ATENÇÃO! A versão do seu Banco de Dados é: %d.%d.%d \r\nA versão mínima "
                       "requerida para executar esta versão é: %d.%d.%d. "),
                   numbers));
}

void TPDDatabaseManager::CheckDatabaseVersion(bool permiteVersaoDiferente)
{
    // GetDatabaseVersion opens and commits its own transaction before the comparison.
    const TVersaoBanco banco = GetDatabaseVersion();
    const TVersaoBanco &programa = m_programVersion;
    GetLogger()->Debug(
        QStringLiteral("Inicialização: Versão do banco de dados: %d.%d.%d Versão do "
                       "sistema: %d.%d.%d"),
        {banco.major, banco.minor, banco.build, programa.major, programa.minor, programa.build});
    VerificarVersoes(banco, programa, permiteVersaoDiferente);
    // The warning is logged whenever different versions are allowed, even when the two versions
    // are equal.
    if (permiteVersaoDiferente)
        GetLogger()->Warn(QStringLiteral("Sistema com versão diferente da do banco de dados"));
}

void TPDDatabaseManager::UpdateProgramCatalogue()
{
    Database &database = *m_session->GetDatabase();
    // The whole catalogue update, including correction 5, runs in one wait-mode transaction on the
    // session.
    m_session->StartTransactionWithParams(kWait);
    Transaction &transaction = *m_session->GetTransaction();
    try {
        Progress(QStringLiteral("Atualizando todos os programas..."));
        Debug(QStringLiteral(
            "Inicialização: Verificando a necessidade de corrigir os programas \"cadprog\""));

        // Correction 5 is applied here rather than from Correcoes(). Its record is written in this
        // same transaction, so it commits with the first merge batch, or with the final commit
        // when no key is pending.
        if (!CorrecaoAplicada(database, transaction, 5)) {
            Debug(QStringLiteral(
                "Inicialização: Iniciando a correção de todos os programas \"cadprog\""));
            static const char *const removed[] = {
                "LANFATURAS",      "RELANAVENDAS",    "RELSINTVENDAS",   "CON_NF_ENT",
                "CON_NF_SAI",      "LAN_NFA_ENT_CPR", "LAN_NFA_ENT_OUT", "PRODSEMSAIDAN",
                "REL_VDA_VDR_SIN", "REL_RES_CP_SIT",  "REL_RES_CP_TPDC", "REL_RES_CP_CAT",
                "REL_RES_CR_SIT",  "REL_RES_CR_TPDC", "REL_RES_CR_CAT",  "REL_RES_CP_TDS",
                "REL_RES_CR_TDS",  "DEMO_FISCAL_EST", "EMI_NF_ESTN_SAI",
            };
            // Deleting a key that is absent changes nothing, so this loop is harmless on any
            // database.
            for (const char *key : removed)
                Exec(database,
                     transaction,
                     QStringLiteral("DELETE FROM CADPROG WHERE ACODPROGRAMA = :ACODPROGRAMA"),
                     {{QStringLiteral("ACODPROGRAMA"), QString::fromLatin1(key)}});
            // One statement text renames two keys in place; the new key comes first in each pair
            // of values.
            const QString rename = QStringLiteral(
                "UPDATE CADPROG SET ACODPROGRAMA = :NOVO WHERE ACODPROGRAMA = :ANTIGO");
            Exec(database,
                 transaction,
                 rename,
                 {{QStringLiteral("NOVO"), QStringLiteral("FZ_SUPRIMENTO")},
                  {QStringLiteral("ANTIGO"), QStringLiteral("FAZERREFORCO")}});
            Exec(database,
                 transaction,
                 rename,
                 {{QStringLiteral("NOVO"), QStringLiteral("FZ_SANGRIA")},
                  {QStringLiteral("ANTIGO"), QStringLiteral("FAZERSANGRIA")}});
            RegistrarCorrecao(database, transaction, 5);
        }

        Debug(QStringLiteral("Inicialização: Atualizando todos programas \"cadprog\""));
        // When m_catalogue is set, it takes the place of PermissoesCatalogo().
        const TPermissoes &catalogue = m_catalogue ? *m_catalogue : PermissoesCatalogo();
        // Each key is merged once, with the caption its rows leave when
        // merged in catalogue order (the last caption given; none keeps the
        // stored one), and only when the table lacks the key or holds
        // another caption: on an up-to-date database every start writes
        // nothing, even for a key the catalogue lists twice.
        QHash<QString, QString> stored;
        {
            Statement st(database, &transaction);
            st.setSql(QStringLiteral("select acodprograma, adescprograma from cadprog"));
            // Every stored key and caption is read once into memory, so later checks need no query
            // per key.
            for (st.execute(); !st.eof(); st.next())
                stored.insert(st.value(0).toString(), st.value(1).toString());
            st.close();
        }
        struct Merge
        {
            QString key;
            QString caption;
        };
        QList<Merge> merges;
        QHash<QString, qsizetype> mergeOf;
        // The loop keeps the first position of each key and its last non-empty caption. For
        // example, rows (A,"x"), (B,""), (A,""), (A,"y") give A with "y" first, then B with "".
        for (int i = 0; i < catalogue.Count(); ++i) {
            const IPermissaoPtr entry = catalogue.Get(i);
            const QString key = entry->GetKey();
            const auto known = mergeOf.constFind(key);
            if (known == mergeOf.cend()) {
                mergeOf.insert(key, merges.size());
                merges.append({key, entry->GetCaption()});
            } else if (!entry->GetCaption().isEmpty()) {
                merges[known.value()].caption = entry->GetCaption();
            }
        }
        QList<Merge> pending;
        for (const Merge &merge : std::as_const(merges)) {
            const auto found = stored.constFind(merge.key);
            // For example, a stored A with "y" skips A. A stored B whose merged caption is empty
            // skips B. A key absent from cadprog is always pending.
            if (found != stored.cend()
                && (merge.caption.isEmpty() || found.value() == merge.caption))
                continue;
            pending.append(merge);
        }
        // With 45 pending keys the loop builds three batches: 0–19, 20–39 and 40–44.
        const int total = int(pending.size());
        constexpr int batchSize = 20;
        for (int first = 0; first < total; first += batchSize) {
            const int last = std::min(first + batchSize, total);
            TStringBuilder builder;
            IStringBuilder *text = &builder;
            QVariantMap params;
            for (int i = first; i < last; ++i) {
                const Merge &entry = pending.at(i);
                // n restarts at 0 in every batch, so the parameter names stay within k0..k19 and
                // c0..c19.
                const int n = i - first;
                if (n > 0)
                    text->AppendLine(QStringLiteral("union"));
                // Each key becomes a one-row select from rdb$database, which holds exactly one
                // row. The casts give the union's columns fixed types.
                text->AppendLine(QStringLiteral("select cast(:k%1 as varchar(30)) acodprograma, "
                                                "cast(:c%1 as varchar(100)) adescprograma from "
                                                "rdb$database")
                                     .arg(n));
                params.insert(QStringLiteral("k%1").arg(n), entry.key);
                params.insert(QStringLiteral("c%1").arg(n), entry.caption);
            }
            // A key whose caption the program leaves empty keeps the caption
            // the database already holds.
            const QString merge
                = QStringLiteral("merge into cadprog d \r\n") + QStringLiteral("using (")
                  + text->ToString()
                  + QStringLiteral(") s on (d.acodprograma = s.acodprograma)\r\n"
                                   "when matched then update set acodprograma = s.acodprograma, "
                                   "adescprograma = coalesce(nullif(s.adescprograma, ''), "
                                   "d.adescprograma)\r\n"
                                   "when not matched then insert (acodprograma, adescprograma) "
                                   "values (s.acodprograma, s.adescprograma)");
            Exec(database, transaction, merge, params);
            // commitRetaining commits each batch and keeps the transaction open. A failure in a
            // later batch therefore rolls back only that batch; earlier batches stay written.
            transaction.commitRetaining();
        }

        Progress(QStringLiteral("Comitando alterações..."));
        Debug(kCommitCadprog);
        // The final commit also saves the last batch's state and, when no key was pending,
        // correction 5.
        m_session->Commit();
        Progress(QString());
    } catch (...) {
        // The rollback runs only while the transaction is still active. The display is cleared
        // before the failure is rethrown.
        if (transaction.inTransaction())
            DesfazerSemEncobrir([this] { m_session->Rollback(); });
        Progress(QString());
        throw;
    }
}

const QList<TPDDatabaseManager::Correcao> &TPDDatabaseManager::Correcoes()
{
    // The list order is the run order, not the code order: 3 runs before 2, and 29 runs before 23
    // and 22. Code 5 is not in the list; UpdateProgramCatalogue applies it.
    static const QList<Correcao> list{
        {3, &TPDDatabaseManager::Correcao3},   {2, &TPDDatabaseManager::Correcao2},
        {9, &TPDDatabaseManager::Correcao9},   {12, &TPDDatabaseManager::Correcao12},
        {13, &TPDDatabaseManager::Correcao13}, {14, &TPDDatabaseManager::Correcao14},
        {15, &TPDDatabaseManager::Correcao15}, {16, &TPDDatabaseManager::Correcao16},
        {17, &TPDDatabaseManager::Correcao17}, {20, &TPDDatabaseManager::Correcao20},
        {21, &TPDDatabaseManager::Correcao21}, {29, &TPDDatabaseManager::Correcao29},
        {23, &TPDDatabaseManager::Correcao23}, {22, &TPDDatabaseManager::Correcao22},
        {24, &TPDDatabaseManager::Correcao24}, {25, &TPDDatabaseManager::Correcao25},
        {26, &TPDDatabaseManager::Correcao26}, {27, &TPDDatabaseManager::Correcao27},
        {30, &TPDDatabaseManager::Correcao30}, {31, &TPDDatabaseManager::Correcao31},
        {32, &TPDDatabaseManager::Correcao32}, {33, &TPDDatabaseManager::Correcao33},
        {34, &TPDDatabaseManager::Correcao34}, {35, &TPDDatabaseManager::Correcao35},
        {36, &TPDDatabaseManager::Correcao36}, {37, &TPDDatabaseManager::Correcao37},
    };
    return list;
}

const QList<int> &TPDDatabaseManager::OrdemCorrecoes()
{
    // Built once from Correcoes(), so it always follows that list's order.
    static const QList<int> order = [] {
        QList<int> codes;
        for (const Correcao &correcao : Correcoes())
            codes << correcao.code;
        return codes;
    }();
    return order;
}

void TPDDatabaseManager::ApplyCorrections()
{
    Debug(QStringLiteral("Inicialização: Corrigindo Problemas no Banco de Dados"));
    // One read tells which corrections are recorded already: their frames
    // would only find the record again, some over a connection of their own.
    // Each frame still checks again before it works.
    QSet<int> registradas;
    {
        Transaction &transaction = *m_session->GetTransaction();
        // An active session transaction is used as it is. Otherwise a no-wait transaction is
        // started here and committed after the read.
        const bool propria = !transaction.inTransaction();
        if (propria)
            m_session->StartTransactionWithParams(kNoWait);
        try {
            Statement st(*m_session->GetDatabase(), &transaction);
            st.setSql(QStringLiteral("select cod_correcao from correcoes_db"));
            for (st.execute(); !st.eof(); st.next())
                registradas.insert(st.value(0).toInt());
            st.close();
        } catch (...) {
            if (propria && transaction.inTransaction())
                DesfazerSemEncobrir([this] { m_session->Rollback(); });
            throw;
        }
        if (propria)
            m_session->Commit();
    }
    // The snapshot exists only while the loop runs and is reset on success and on failure. Outside
    // ApplyCorrections, RegistradaAntes answers false and each frame relies on RunOnce's own
    // check.
    m_registradas = registradas;
    try {
        // Each entry is a member-function pointer called on this, in list order. The first
        // exception stops the corrections that follow.
        for (const Correcao &correcao : Correcoes())
            (this->*correcao.run)();
    } catch (...) {
        m_registradas.reset();
        throw;
    }
    m_registradas.reset();
}

bool TPDDatabaseManager::RegistradaAntes(int code) const
{
    // A code missing from the snapshot still goes through RunOnce, which checks correcoes_db
    // again.
    return m_registradas && m_registradas->contains(code);
}

// The work of a correction not yet recorded, and its record, in the
// transaction given; false when it was recorded already.
bool TPDDatabaseManager::RunOnce(Database &database,
                                 Transaction &transaction,
                                 int code,
                                 const QString &startLog,
                                 const std::function<void()> &work)
{
    // The check runs in the same transaction that will write the record.
    if (CorrecaoAplicada(database, transaction, code))
        return false;
    // An empty startLog gives neither a progress text nor a debug line at the start.
    if (!startLog.isEmpty()) {
        Progress(ProgressText(startLog));
        Debug(startLog);
    }
    work();
    // The record is written after the work in the same transaction. If the work throws, no record
    // is written and the next start tries again.
    RegistrarCorrecao(database, transaction, code);
    return true;
}

// A connection of its own to the same database, with the application's own
// login, for the corrections that change the schema or the settings row
// outside the main connection's transactions.
void TPDDatabaseManager::OnPrivateConnection(
    int code,
    const QString &startLog,
    const QString &commitLog,
    const std::function<void(Database &, Transaction &)> &work)
{
    // A code already recorded returns before any connection is opened.
    if (RegistradaAntes(code)) {
        Progress(QString());
        return;
    }
    Database *main = m_connection->GetDatabase();
    auto database = std::make_unique<Database>();
    // The main connection's parameters and database name are copied, so the second connection
    // reaches the same database with the same login.
    database->setParams(main->params());
    database->setDatabaseName(main->databaseName());
    database->open();
    auto transaction = std::make_unique<Transaction>(database.get());
    transaction->setParams(TConnection::SplitParams(kNoWait));
    // Rollback is set as the transaction's default action before it starts.
    transaction->setDefaultAction(Transaction::Action::Rollback);
    transaction->start();
    bool ran = false;
    try {
        // The work and its record share this private transaction and commit together on the next
        // line.
        ran = RunOnce(
            *database, *transaction, code, startLog, [&] { work(*database, *transaction); });
        transaction->commit();
    } catch (...) {
        if (transaction->inTransaction())
            DesfazerSemEncobrir([&] { transaction->rollback(); });
        // Nor may the closing hide it.
        DesfazerSemEncobrir([&] {
            // The transaction is released before its database is closed, the same order as on
            // success.
            transaction.reset();
            database->close();
        });
        Progress(QString());
        throw;
    }
    transaction.reset();
    database->close();
    // The commit log is written only when the work ran, not when RunOnce found the record already
    // there.
    if (ran && !commitLog.isEmpty())
        Debug(commitLog);
    Progress(QString());
}

void TPDDatabaseManager::OnSession(int code,
                                   const QString &params,
                                   bool startOnlyWhenIdle,
                                   const QString &startLog,
                                   const QString &commitLog,
                                   const std::function<void()> &work)
{
    if (RegistradaAntes(code)) {
        Progress(QString());
        return;
    }
    Transaction &transaction = *m_session->GetTransaction();
    // With startOnlyWhenIdle set, an active session transaction is used as it is, and the commit
    // below then also commits whatever that transaction held.
    if (!startOnlyWhenIdle || !transaction.inTransaction())
        m_session->StartTransactionWithParams(params);
    Database &database = *m_session->GetDatabase();
    bool ran = false;
    try {
        ran = RunOnce(database, transaction, code, startLog, work);
        // This commits even when RunOnce found the record, which ends the transaction started
        // above.
        m_session->Commit();
    } catch (...) {
        if (transaction.inTransaction())
            DesfazerSemEncobrir([this] { m_session->Rollback(); });
        Progress(QString());
        throw;
    }
    if (ran && !commitLog.isEmpty())
        Debug(commitLog);
    Progress(QString());
}

int TPDDatabaseManager::CodCliente(Database &database, Transaction &transaction)
{
    // Once a settings row is loaded, its value is used instead of the table.
    if (TConfig *config = Config())
        return config->GetCodCliente();
    // Before the settings row is loaded the column is read directly.
    return Scalar(database,
                  transaction,
                  QStringLiteral("select first 1 cod_cliente from tabparam order by acodempresa"))
        .toInt();
}

void TPDDatabaseManager::Correcao3()
{
    OnPrivateConnection(
        3,
        QStringLiteral("Inicialização: Deletando trigger mov caixa insert"),
        QStringLiteral("Inicialização: Deletando trigger mov caixa insert (comitando alterações)"),
        [](Database &database, Transaction &transaction) {
            // The trigger catalogue is checked first, so DROP runs only when the trigger exists.
            // Both sides are upper-cased before they are compared.
            const QVariant count = Scalar(
                database,
                transaction,
                QStringLiteral("select count(*) from rdb$triggers where upper(rdb$trigger_name) = "
                               "upper('MOVCAIXA_INSERT') "));
            if (count.toLongLong() > 0)
                Exec(database, transaction, QStringLiteral("DROP TRIGGER MOVCAIXA_INSERT"));
        });
}

void TPDDatabaseManager::Correcao2()
{
    OnPrivateConnection(
        2,
        QStringLiteral("Inicialização: Corrigindo LayOut da NF-e"),
        QStringLiteral("Inicialização: Corrigindo LayOut da NF-e (Comitando alterações)"),
        [](Database &database, Transaction &transaction) {
            // For example, a layout of 3 becomes 4, while 4 and above stay as they are.
            Exec(database,
                 transaction,
                 QStringLiteral("update tabparam set layout_nfe = 4 where layout_nfe < 4"));
        });
}

void TPDDatabaseManager::Correcao9()
{
    const QString log
        = QStringLiteral("Inicialização: Configurando parâmetro de descontos por peças");
    // The same text serves as both start log and commit log.
    OnPrivateConnection(9, log, log, [](Database &database, Transaction &transaction) {
        Exec(database,
             transaction,
             QStringLiteral("update tabparam set desconto_por_pecas = :desconto_por_pecas, "
                            "qtde_pecas_para_desconto = :qtde_pecas_para_desconto"),
             {{QStringLiteral("desconto_por_pecas"), QStringLiteral("F")},
              {QStringLiteral("qtde_pecas_para_desconto"), -1}});
    });
    // The station keys moved to the settings row; they go at every start.
    platform::os::IniFile &ini = GetLocalConfig().IniFile();
    // These deletions run after OnPrivateConnection returns, so a failure there skips them.
    ini.deleteKey(QStringLiteral("miscelaneas"), QStringLiteral("DescontoPorPecas"));
    ini.deleteKey(QStringLiteral("miscelaneas"), QStringLiteral("QtdePecasParaDesconto"));
}

void TPDDatabaseManager::Correcao12()
{
    OnSession(12, kNoWait, false, QString(), QString(), [this] {
        EditarParametros(*m_session, [](TConfig &config) {
            int modelo = 0;
            // Client code 20 gives model 1, codes 31 and 38 give 2, and any other code gives 0.
            // The same model goes to both service settings.
            switch (config.GetCodCliente()) {
            case 20:
                modelo = 1;
                break;
            case 31:
            case 38:
                modelo = 2;
                break;
            default:
                break;
            }
            config.SetModeloServiceOs(modelo);
            config.SetModeloServiceOrcamento(modelo);
        });
    });
}

void TPDDatabaseManager::Correcao13()
{
    OnPrivateConnection(
        13,
        QStringLiteral("Inicialização: Corrindo o LayOut do CFe"),
        QString(),
        [](Database &database, Transaction &transaction) {
            // Only the first row returned is read. The update has no where clause, so every
            // tabparam row takes the new text.
            const QString versao = Scalar(database,
                                          transaction,
                                          QStringLiteral("select versao_layout_mfe_cfe "
                                                         "from tabparam"))
                                       .toString();
            // For example, "00.07" becomes "0.07". Any other value, including null from an empty
            // table, is left alone.
            if (versao == QLatin1String("00.07"))
                Exec(database,
                     transaction,
                     QStringLiteral("update tabparam set versao_layout_mfe_cfe = '0.07'"));
            else if (versao == QLatin1String("00.08"))
                Exec(database,
                     transaction,
                     QStringLiteral("update tabparam set versao_layout_mfe_cfe = '0.08'"));
        });
}

void TPDDatabaseManager::Correcao14()
{
    OnSession(14, kNoWait, false, QString(), QString(), [this] {
        EditarParametros(*m_session, [](TConfig &config) {
            static const QList<int> tema1{4,  5,  11, 12, 15, 16, 17, 20, 23, 24, 25,
                                          30, 31, 32, 33, 34, 37, 38, 39, 40, 41};
            // Client codes in tema1 get theme 1; every other code gets 0.
            config.SetTemaSistema(tema1.contains(config.GetCodCliente()) ? 1 : 0);
        });
    });
}

void TPDDatabaseManager::Correcao15()
{
    OnPrivateConnection(
        15,
        QStringLiteral("Inicialização: Configurando Formas de pgto para emitirem romaneio"),
        QStringLiteral(
            "Inicialização: Banco de dados preparado com sucesso. (Comitando alterações)"),
        [this](Database &database, Transaction &transaction) {
            // Client code 6 enables every payment form. Any other code enables only the forms with
            // is_cash 'T'.
            if (CodCliente(database, transaction) == 6)
                Exec(database,
                     transaction,
                     QStringLiteral("update formas_pgto set pode_emitir_romaneio = 'T' "));
            else
                Exec(database,
                     transaction,
                     QStringLiteral("update formas_pgto set pode_emitir_romaneio = 'T' where "
                                    "is_cash = 'T'"));
        });
}

void TPDDatabaseManager::ApagarProgramas(const QStringList &keys)
{
    // The deletes use the session's current transaction, so the caller must already have started
    // one. A key that is absent deletes nothing.
    for (const QString &key : keys)
        Exec(*m_session->GetDatabase(),
             *m_session->GetTransaction(),
             QStringLiteral("DELETE FROM CADPROG WHERE ACODPROGRAMA = :ACODPROGRAMA"),
             {{QStringLiteral("ACODPROGRAMA"), key}});
}

void TPDDatabaseManager::Correcao16()
{
    OnSession(16,
              kWait,
              false,
              QStringLiteral("Inicialização: Apagando permissoes nao usadas, para cancelamento de "
                             "DAV e PV"),
              kCommitCadprog,
              [this] {
                  // Only the two cadprog rows are deleted; nothing is copied first.
                  ApagarProgramas({QStringLiteral("CANCELAR_DAV"), QStringLiteral("CANCELAR_PV")});
              });
}

void TPDDatabaseManager::Correcao17()
{
    OnSession(
        17,
        kWait,
        false,
        QStringLiteral(
            "Inicialização: Apagando permissoes nao usadas, para cancelamento de DAV e PV"),
        kCommitCadprog,
        [this] {
            // Reads each user's rights on S_CANC_ESTO_OS, ordered by user, so they can be copied
            // onto the two keys that replace it.
            IConsultaPtr rows = m_session->NewConsulta();
            rows->GetSQL().SetLines({QStringLiteral("select * from tabperm"),
                                     QStringLiteral("where acodprograma = :acodprograma order by "
                                                    "acodusuario")});
            rows->ParamByName(QStringLiteral("acodprograma"))
                .setAsString(QStringLiteral("S_CANC_ESTO_OS"));
            rows->Open();
            IConsultaPtr update = m_session->NewConsulta();
            // User 0 is excluded, so its rows on the two new keys keep their values. Only rows
            // that already exist are updated.
            update->GetSQL().SetLines({
                QStringLiteral("update tabperm "),
                QStringLiteral("set lacessar = :lacessar, "),
                QStringLiteral("    lgravar = :lgravar, "),
                QStringLiteral("    lexcluir = :lexcluir, "),
                QStringLiteral("    lincluir = :lincluir, "),
                QStringLiteral("    lconsultar = :lconsultar, "),
                QStringLiteral("    acategoria = :acategoria, "),
                QStringLiteral("    limprimir = :limprimir "),
                QStringLiteral("where (acodusuario = :acodusuario) and (acodusuario <> 0) and"),
                QStringLiteral("      (acodprograma in ('S_CANC_OS','S_ESTO_OS')) "),
            });
            // The column names double as parameter names, so each value moves by name from the row
            // to the statement.
            static const char *const columns[] = {"lacessar",
                                                  "lgravar",
                                                  "lexcluir",
                                                  "lincluir",
                                                  "lconsultar",
                                                  "acategoria",
                                                  "limprimir",
                                                  "acodusuario"};
            rows->First();
            while (!rows->Eof()) {
                for (const char *column : columns) {
                    const QString name = QString::fromLatin1(column);
                    update->ParamByName(name).setValue(rows->GetFieldValue(name));
                }
                update->Execute();
                rows->Next();
            }
            rows->Close();
            // The old key's cadprog row is deleted only after every user's rights have been
            // copied.
            ApagarProgramas({QStringLiteral("S_CANC_ESTO_OS")});
        });
}

void TPDDatabaseManager::Correcao20()
{
    OnSession(20,
              kWait,
              false,
              QStringLiteral(
                  "Inicialização: Verificando a necessidade de corrigir os programas \"cadprog\""),
              kCommitCadprog,
              [this] {
                  Debug(QStringLiteral(
                      "Inicialização: Iniciando a correção de todos os programas \"cadprog\""));
                  // Copies the rights of VER_HIST_CV_PRD to the same user's rows of both
                  // VER_HIST_CP_PRD and VER_HIST_VD_PRD. The old key is deleted only after the
                  // copy.
                  ExecBlock(
                      *m_session->GetDatabase(),
                      *m_session->GetTransaction(),
                      CopyRightsBlock(QStringLiteral("VER_HIST_CV_PRD"),
                                      QStringLiteral("acodprograma in "
                                                     "('VER_HIST_CP_PRD','VER_HIST_VD_PRD')")));
                  ApagarProgramas({QStringLiteral("VER_HIST_CV_PRD")});
              });
}

void TPDDatabaseManager::Correcao21()
{
    // Only the station file changes: the main connection's session checks
    // and records the correction, no other connection is opened. Re-running
    // it after a failure copies the same values again; the old keys are read
    // only while they exist, so a second run never blanks a printer name.
    OnSession(21,
              kNoWait,
              false,
              QStringLiteral(
                  "Inicialização: Configurando novas impressoras do Service (Orçamento e Ordem "
                  "de serviços)"),
              QStringLiteral(
                  "Inicialização: Configuração das impressoras do service (Orçamento e Ordem de "
                  "serviço) efetuadas com sucesso"),
              [] {
                  TLocalConfig &local = GetLocalConfig();
                  // Copies all seven settings of one full printer onto another.
                  auto copy
                      = [](const TImpressoraCompletaConfig &from, TImpressoraCompletaConfig &to) {
                            to.SetModelo(from.GetModelo());
                            to.SetPorta(from.GetPorta());
                            to.SetNomeImpPadrao(from.GetNomeImpPadrao());
                            to.SetTipoComunicacao(from.GetTipoComunicacao());
                            to.SetVelocidade(from.GetVelocidade());
                            to.SetQtdeLinhasAvancar(from.GetQtdeLinhasAvancar());
                            to.SetAtivarGuilhotina(from.GetAtivarGuilhotina());
                        };
                  // The order printer seeds the service-quote printer, and the DAV printer seeds
                  // the service-order printer.
                  copy(local.ImpressoraOrcamento(), local.ImpressoraServiceOrcamentos());
                  copy(local.ImpressoraDAV(), local.ImpressoraServiceOS());

                  platform::os::IniFile &ini = local.IniFile();
                  const QString section = QStringLiteral("Impressoras");
                  // A key missing from the old section leaves its target printer untouched. A
                  // present key sets the printer's name and turns preview on.
                  auto move = [&](const QString &key, TImpressoraSimplesConfig &to) {
                      if (!ini.valueExists(section, key))
                          return;
                      to.SetNomeImpPadrao(ini.readString(section, key, QString()));
                      to.SetPreVisualizar(true);
                  };
                  move(QStringLiteral("Relatorios"), local.ImpressoraRelatorios());
                  move(QStringLiteral("Bloquetos"), local.ImpressoraBloquetos());
                  move(QStringLiteral("Comandas"), local.ImpressoraComandas());
                  move(QStringLiteral("NotaFiscal"), local.ImpressoraNotaFiscal());
                  move(QStringLiteral("EtiquetaCodBarra"), local.ImpressoraEtiquetaCodBarra());
                  // The picking-list printer still reads its old key as its default;
                  // it is kept before the old section goes.
                  const QString romaneio = QStringLiteral("RomaneioSeparacao");
                  // The name is copied only while the new section has none, so a name already set
                  // is never overwritten.
                  if (ini.valueExists(section, romaneio)
                      && !ini.valueExists(QStringLiteral("ImpressoraRomaneioSep"),
                                          QStringLiteral("Nome_Imp_Padrao")))
                      local.ImpressoraRomaneioSep().SetNomeImpPadrao(
                          ini.readString(section, romaneio, QString()));
                  // The section is erased last, so a failure before this line leaves the old keys
                  // for the next run.
                  ini.eraseSection(section);
              });
}

void TPDDatabaseManager::Correcao23()
{
    OnSession(23,
              kNoWait,
              false,
              QStringLiteral(
                  "Inicialização: Configurando novas impressoras do Service (Orçamento e Ordem "
                  "de serviços)"),
              QStringLiteral(
                  "Inicialização: Configuração das impressoras para Pdf/Email (Pedidos, serviços "
                  "e orçamentos) efetuadas com sucesso"),
              [] {
                  TLocalConfig &local = GetLocalConfig();
                  // Each PDF/e-mail printer starts with the name and preview choice of the printer
                  // it pairs with.
                  auto copy
                      = [](const QString &nome, bool preVisualizar, TImpressoraSimplesConfig &to) {
                            to.SetNomeImpPadrao(nome);
                            to.SetPreVisualizar(preVisualizar);
                        };
                  copy(local.ImpressoraOrcamento().GetNomeImpPadrao(),
                       local.ImpressoraOrcamento().IsPreVisualizar(),
                       local.ImpressoraOrcamentoPdfEmail());
                  copy(local.ImpressoraDAV().GetNomeImpPadrao(),
                       local.ImpressoraDAV().GetPreVisualizar(),
                       local.ImpressoraDAVPdfEmail());
                  copy(local.ImpressoraPreVenda().GetNomeImpPadrao(),
                       local.ImpressoraPreVenda().GetPreVisualizar(),
                       local.ImpressoraPreVendaPdfEmail());
                  copy(local.ImpressoraServiceOrcamentos().GetNomeImpPadrao(),
                       local.ImpressoraServiceOrcamentos().GetPreVisualizar(),
                       local.ImpressoraServiceOrcamentosPdfEmail());
                  copy(local.ImpressoraServiceOS().GetNomeImpPadrao(),
                       local.ImpressoraServiceOS().GetPreVisualizar(),
                       local.ImpressoraServiceOSPdfEmail());
              });
}

void TPDDatabaseManager::Correcao22()
{
    OnSession(22,
              kWait,
              false,
              QStringLiteral("Inicialização: Renomeando a permissão de rejeição da solicitação de "
                             "compra"),
              kCommitCadprog,
              [this] {
                  Database &database = *m_session->GetDatabase();
                  Transaction &transaction = *m_session->GetTransaction();
                  // The rights of SOLIC_CPR_REJEI are copied onto SOLIC_CPR_RECUS before the old
                  // key's cadprog row is deleted.
                  ExecBlock(database,
                            transaction,
                            CopyRightsBlock(QStringLiteral("SOLIC_CPR_REJEI"),
                                            QStringLiteral("acodprograma = 'SOLIC_CPR_RECUS'")));
                  ApagarProgramas({QStringLiteral("SOLIC_CPR_REJEI")});
                  // The same copy-then-delete step for REJEIT_PED_COMP onto RECUS_PED_COMP.
                  ExecBlock(database,
                            transaction,
                            CopyRightsBlock(QStringLiteral("REJEIT_PED_COMP"),
                                            QStringLiteral("acodprograma = 'RECUS_PED_COMP'")));
                  ApagarProgramas({QStringLiteral("REJEIT_PED_COMP")});
              });
}

void TPDDatabaseManager::Correcao24()
{
    OnSession(24,
              kWait,
              false,
              QStringLiteral("Inicialização: Apagando permissoes nao usadas, para lançamento de nf "
                             "de entrada sem pedido..."),
              kCommitCadprog,
              [this] { ApagarProgramas({QStringLiteral("LAN_NFENT_S_PED")}); });
}

void TPDDatabaseManager::Correcao29()
{
    OnSession(29,
              kWait,
              false,
              QStringLiteral("Inicialização: Apagando permissoes nao usadas, para cálculo de custo "
                             "medio no cadastro de produtos..."),
              kCommitCadprog,
              [this] { ApagarProgramas({QStringLiteral("ATLZ_CUSTO_MED")}); });
}

void TPDDatabaseManager::Correcao25()
{
    // All rows are linked in the one transaction that records the
    // correction: a failure leaves no row half converted, whose order number
    // a second run would take for another order's number.
    OnSession(25, kNoWait, true, QString(), QString(), [this] {
        Progress(QStringLiteral("Obtendo dados para iniciar processamento de vinculação do pedido "
                                "de compra com as nfs..."));
        IConsultaPtr rows = m_session->NewConsulta();
        // Picks entry notes whose pedido_id matches a purchase order's numero, together with that
        // order's id.
        rows->GetSQL().SetLines({
            QStringLiteral("select "),
            QStringLiteral(" distinct n.id nota_id, p.id pedido_id, n.pedido_id pedido_id_nf "),
            QStringLiteral("from "),
            QStringLiteral(" notas n "),
            QStringLiteral(" inner join pedidos p on (n.pedido_id = p.numero) "),
            QStringLiteral("where "),
            QStringLiteral(" n.tipo = 'E' and "),
            QStringLiteral(" n.pedido_id is not null and "),
            QStringLiteral(" p.tipo = 'C' "),
        });
        rows->Open();
        // The first pass only counts the rows, so the progress text can show done out of total.
        int total = 0;
        rows->First();
        while (!rows->Eof()) {
            ++total;
            rows->Next();
        }
        IConsultaPtr update = m_session->NewConsulta();
        update->GetSQL().SetText(
            QStringLiteral("update notas set pedido_id = :pedido_id where id = :nota_id"));
        int done = 0;
        rows->First();
        while (!rows->Eof()) {
            // The note's pedido_id takes the order's id in place of its number.
            update->ParamByName(QStringLiteral("pedido_id"))
                .setValue(rows->GetFieldValue(QStringLiteral("pedido_id")));
            update->ParamByName(QStringLiteral("nota_id"))
                .setValue(rows->GetFieldValue(QStringLiteral("nota_id")));
            update->Execute();
            ++done;
            // For example, "Registros processados: 3/40".
            Progress(Format(QStringLiteral("Registros processados: %d/%d"), {done, total}));
            rows->Next();
        }
        rows->Close();
    });
}

void TPDDatabaseManager::Correcao26()
{
    OnSession(26, kNoWait, true, QString(), QString(), [this] {
        Database &database = *m_session->GetDatabase();
        Transaction &transaction = *m_session->GetTransaction();
        // The old counter of the company whose new sequence continues it.
        const QString empresa = CodigoEmpresaAtual(&database, &transaction);
        // A company with no ultimos_numeros row gives null, which .toInt() turns into 0.
        const int ultimo = Scalar(database,
                                  transaction,
                                  QStringLiteral("select u.ult_pedido_compra from ultimos_numeros "
                                                 "u where u.acodempresa = :acodempresa"),
                                  {{QStringLiteral("acodempresa"), empresa}})
                               .toInt();
        TSequencias sequencias(&database, &transaction);
        // The returned value is not used; the call is made only for its effect on the
        // pedidos_compra sequence.
        sequencias.GetSequenceValue(QStringLiteral("pedidos_compra"), empresa, ultimo);
    });
}

void TPDDatabaseManager::Correcao27()
{
    OnSession(27, kNoWait, true, QString(), QString(), [this] {
        // For example, a product with aembalagem null or 0 gets 1; other values stay.
        Exec(*m_session->GetDatabase(),
             *m_session->GetTransaction(),
             QStringLiteral("update produtos p set p.aembalagem = 1 where p.aembalagem is null or "
                            "p.aembalagem = 0"));
    });
}

void TPDDatabaseManager::Correcao30()
{
    OnSession(30, kNoWait, true, QString(), QString(), [this] {
        Database &database = *m_session->GetDatabase();
        Transaction &transaction = *m_session->GetTransaction();
        // For example, a validity of 400 becomes 365, and values of 365 or less stay.
        Exec(database,
             transaction,
             QStringLiteral("update pedidos p set p.validade = 365 where p.validade > 365"));
        // Null ind_intermed values become '0' and null ind_pres values become 1; set values are
        // kept.
        Exec(database,
             transaction,
             QStringLiteral(
                 "update pedidos p set p.ind_intermed = '0' where p.ind_intermed is null"));
        Exec(database,
             transaction,
             QStringLiteral("update pedidos p set p.ind_pres = 1 where p.ind_pres is null"));
    });
}

void TPDDatabaseManager::ExcluirArquivosColunas(int code, const QStringList &files)
{
    OnSession(code, kNoWait, true, QString(), QString(), [&files] {
        const QString folder = GetExeFolder();
        for (const QString &file : files) {
            // The file name is appended directly to GetExeFolder(). A missing file is skipped.
            const QString path = folder + file;
            // The result of QFile::remove is not checked, so the correction is recorded whether or
            // not the file went.
            if (QFile::exists(path))
                QFile::remove(path);
        }
    });
}

void TPDDatabaseManager::Correcao31()
{
    ExcluirArquivosColunas(31,
                           {QStringLiteral("DlgFerramentaCalcSugestaoCompra.col"),
                            QStringLiteral("ConAvanProdutos.col")});
}

void TPDDatabaseManager::Correcao32()
{
    // The same file also appears in correction 31. When 31 has removed it, this correction finds
    // it gone and only writes its record.
    ExcluirArquivosColunas(32, {QStringLiteral("DlgFerramentaCalcSugestaoCompra.col")});
}

void TPDDatabaseManager::Correcao33()
{
    ExcluirArquivosColunas(33, {QStringLiteral("ConPagamentos.col")});
}

namespace {

// The indexes a manifest history needs, for databases made before they were
// in db/schema.sql (keep the two alike).
struct IndiceHistorico
{
    // Compared with the catalogue's trimmed index names, so it is written in upper case.
    const char *nome;
    // The text that follows "CREATE " when the index is missing.
    const char *definicao;
};

const IndiceHistorico kIndicesHistorico[] = {
    {"IX_MDFE_DH_ENCERRAMENTO", "INDEX ix_mdfe_dh_encerramento ON mdfe (dh_encerramento)"},
    {"IX_MDFE_DH_CANCELAMENTO", "INDEX ix_mdfe_dh_cancelamento ON mdfe (dh_cancelamento)"},
    {"IX_MDFE_DOCUMENTO_DESC", "DESCENDING INDEX ix_mdfe_documento_desc ON mdfe (documento)"},
    {"IX_MDFE_MUN_CARREGA_PAI",
     "INDEX ix_mdfe_mun_carrega_pai ON mdfe_mun_carrega (mdfe_row_id, row_id)"},
    {"IX_MDFE_INF_PERCURSO_PAI",
     "INDEX ix_mdfe_inf_percurso_pai ON mdfe_inf_percurso (mdfe_row_id, row_id)"},
    {"IX_MDFE_MUN_DESCARREGA_PAI",
     "INDEX ix_mdfe_mun_descarrega_pai ON mdfe_mun_descarrega (mdfe_row_id, row_id)"},
    {"IX_MDFE_DOC_VINCULADO_PAI",
     "INDEX ix_mdfe_doc_vinculado_pai ON mdfe_doc_vinculado (mdfe_mun_descarrega_row_id, "
     "row_id)"},
    {"IX_MDFE_UNIDADE_TRANSP_PAI",
     "INDEX ix_mdfe_unidade_transp_pai ON mdfe_unidade_transp (mdfe_doc_vinculado_row_id, "
     "row_id)"},
    {"IX_MDFE_LACRE_UNID_TRANSP_PAI",
     "INDEX ix_mdfe_lacre_unid_transp_pai ON mdfe_lacre_unidade_transp "
     "(mdfe_unidade_transp_row_id, row_id)"},
    {"IX_MDFE_UNIDADE_CARGA_PAI",
     "INDEX ix_mdfe_unidade_carga_pai ON mdfe_unidade_carga (mdfe_unidade_transp_row_id, "
     "row_id)"},
    {"IX_MDFE_LACRE_UNID_CARGA_PAI",
     "INDEX ix_mdfe_lacre_unid_carga_pai ON mdfe_lacre_unidade_carga "
     "(mdfe_unidade_carga_row_id, row_id)"},
    {"IX_MDFE_PRODUTOS_PERIGOSOS_PAI",
     "INDEX ix_mdfe_produtos_perigosos_pai ON mdfe_produtos_perigosos "
     "(mdfe_doc_vinculado_row_id, row_id)"},
    {"IX_MDFE_AUT_DOWNLOAD_PAI",
     "INDEX ix_mdfe_aut_download_pai ON mdfe_aut_download (mdfe_row_id, row_id)"},
    {"IX_MDFE_LACRES_PAI", "INDEX ix_mdfe_lacres_pai ON mdfe_lacres (mdfe_row_id, row_id)"},
    {"IX_MDFE_MODAL_RODOVIARIO_PAI",
     "INDEX ix_mdfe_modal_rodoviario_pai ON mdfe_modal_rodoviario (mdfe_row_id, row_id)"},
    {"IX_MDFE_MODAL_RODO_REBOQUE_PAI",
     "INDEX ix_mdfe_modal_rodo_reboque_pai ON mdfe_modal_rodo_reboque "
     "(mdfe_modal_rodo_row_id, row_id)"},
    {"IX_MDFE_VALE_PEDAGIO_PAI",
     "INDEX ix_mdfe_vale_pedagio_pai ON mdfe_vale_pedagio (mdfe_modal_rodo_row_id, row_id)"},
    {"IX_MDFE_MODAL_RODO_CONDUTOR_PAI",
     "INDEX ix_mdfe_modal_rodo_condutor_pai ON mdfe_modal_rodo_condutor "
     "(mdfe_modal_rodo_row_id, row_id)"},
    {"IX_MDFE_MODAL_RODO_CIOT_PAI",
     "INDEX ix_mdfe_modal_rodo_ciot_pai ON mdfe_modal_rodo_ciot (mdfe_modal_rodo_row_id, "
     "row_id)"},
    {"IX_MDFE_RODO_CONTRATANTE_PAI",
     "INDEX ix_mdfe_rodo_contratante_pai ON mdfe_modal_rodo_contratante "
     "(mdfe_modal_rodo_row_id, row_id)"},
    {"IX_MDFE_MODAL_RODO_LACRES_PAI",
     "INDEX ix_mdfe_modal_rodo_lacres_pai ON mdfe_modal_rodo_lacres (mdfe_modal_rodo_row_id, "
     "row_id)"},
    {"IX_MDFE_SEGURO_PAI", "INDEX ix_mdfe_seguro_pai ON mdfe_seguro (mdfe_row_id, row_id)"},
    {"IX_MDFE_SEGURO_AVERBACAO_PAI",
     "INDEX ix_mdfe_seguro_averbacao_pai ON mdfe_seguro_averbacao (mdfe_seguro_row_id, "
     "row_id)"},
};

} // namespace

void TPDDatabaseManager::Correcao34()
{
    // Firebird keeps an index's selectivity as it was when the index was
    // made (an empty table, for a database made from the schema) until told
    // otherwise; a history grown since then is planned as if it were empty.
    OnPrivateConnection(
        34,
        QStringLiteral("Inicialização: Criando os índices do histórico de MDF-e e recalculando "
                       "suas estatísticas"),
        QStringLiteral("Inicialização: Índices do histórico de MDF-e atualizados (comitando "
                       "alterações)"),
        [](Database &database, Transaction &transaction) {
            QStringList existentes;
            {
                // Reads only the active user indexes of relations whose names start with MDFE.
                Statement st(database, &transaction);
                st.setSql(QStringLiteral(
                    "select trim(rdb$index_name) from rdb$indices where rdb$relation_name "
                    "starting with 'MDFE' and coalesce(rdb$system_flag, 0) = 0 and "
                    "coalesce(rdb$index_inactive, 0) = 0"));
                for (st.execute(); !st.eof(); st.next())
                    existentes << st.value(0).toString();
                st.close();
            }
            // A name read from the catalogue, quoted as the catalogue spells it.
            for (const QString &nome : existentes)
                Exec(database,
                     transaction,
                     QStringLiteral("SET STATISTICS INDEX \"%1\"")
                         .arg(QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\""))));
            // A new index gets its statistics as it is built, at the commit.
            for (const IndiceHistorico &indice : kIndicesHistorico)
                if (!existentes.contains(QLatin1String(indice.nome)))
                    Exec(database,
                         transaction,
                         QStringLiteral("CREATE ") + QLatin1String(indice.definicao));
        });
}

void TPDDatabaseManager::Correcao35()
{
    // Databases made before a new installation held every municipality of
    // Brazil have the state capitals only. A row the database has, renamed
    // or added by the site, stays as it is.
    OnPrivateConnection(
        35,
        QStringLiteral("Inicialização: Incluindo os municípios que faltam na tabela de cidades"),
        QString(),
        [](Database &database, Transaction &transaction) {
            // Returns how many municipalities were added, which the log line then reports.
            const int incluidos = IncluirMunicipiosQueFaltam(database, transaction);
            Debug(QStringLiteral("Inicialização: %1 municípios incluídos (comitando alterações)")
                      .arg(incluidos));
        });
}

namespace {

// Makes an object that db/schema.sql makes, in a database made before it
// was there: `existe` counts it in the catalogue.
void CriarSeFaltar(Database &database,
                   Transaction &transaction,
                   const QString &existe,
                   const QString &criar)
{
    // For example, a count of 0 runs criar, while 1 or more skips it.
    if (Scalar(database, transaction, existe).toInt() == 0)
        Exec(database, transaction, criar);
}

} // namespace

void TPDDatabaseManager::Correcao36()
{
    // The events of a manifest whose outcome is not known yet, for
    // databases made before the table was in db/schema.sql (keep the two
    // alike).
    OnPrivateConnection(
        36,
        QStringLiteral("Inicialização: Criando a tabela dos eventos de MDF-e sem resposta"),
        QStringLiteral("Inicialização: Tabela dos eventos de MDF-e sem resposta criada (comitando "
                       "alterações)"),
        [](Database &database, Transaction &transaction) {
            // The generator and the table are checked separately, so a database with one of them
            // gets only the other.
            CriarSeFaltar(database,
                          transaction,
                          QStringLiteral("select count(*) from rdb$generators where "
                                         "rdb$generator_name = 'MDFE_EVENTO_PENDENTE_IDGEN'"),
                          QStringLiteral("CREATE GENERATOR mdfe_evento_pendente_idgen"));
            CriarSeFaltar(database,
                          transaction,
                          QStringLiteral("select count(*) from rdb$relations where "
                                         "rdb$relation_name = 'MDFE_EVENTO_PENDENTE'"),
                          QStringLiteral("CREATE TABLE mdfe_evento_pendente ("
                                         "row_id INTEGER NOT NULL, "
                                         "chave_acesso VARCHAR(44) NOT NULL, "
                                         "tp_evento VARCHAR(6) NOT NULL, "
                                         "dh_pedido TIMESTAMP, "
                                         "estacao_id INTEGER, "
                                         "acodusuario INTEGER, "
                                         "justificativa VARCHAR(255), "
                                         "nome VARCHAR(60), "
                                         "cpf VARCHAR(11), "
                                         "fone VARCHAR(20), "
                                         "CONSTRAINT pk_mdfe_evento_pendente PRIMARY KEY "
                                         "(row_id))"));
        });
}

void TPDDatabaseManager::Correcao37()
{
    // The municipality pickers read a state's municipalities in a clerk's
    // alphabetical order (collate pt_br): without an index in that order the
    // engine sorts them on every choice of a state, for databases made
    // before the index was in db/schema.sql (keep the two alike).
    OnPrivateConnection(
        37,
        QStringLiteral("Inicialização: Criando o índice dos nomes de municípios"),
        QStringLiteral("Inicialização: Índice dos nomes de municípios criado (comitando "
                       "alterações)"),
        [](Database &database, Transaction &transaction) {
            // The name is compared as the catalogue stores it, in upper case. The index is
            // computed over the names in pt_br collation.
            CriarSeFaltar(database,
                          transaction,
                          QStringLiteral("select count(*) from rdb$indices where "
                                         "rdb$index_name = 'IX_CIDADE_NOME_PTBR'"),
                          QStringLiteral("CREATE INDEX ix_cidade_nome_ptbr ON cidade COMPUTED "
                                         "BY (cidade_descricao collate pt_br)"));
        });
}
