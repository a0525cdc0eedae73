#include "src/data/uSequencias.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uNFCeConfig.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <functional>

using platform::db::Database;
using platform::db::Transaction;

namespace {

const QString kFalhaGerarNumero = QStringLiteral("Falha ao gerar número da nota");

// Counter columns go into the statement text, so only plain identifiers pass.
QString CheckedColumn(const QString &column)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    const QString name = column.trimmed();
    if (!identifier.match(name).hasMatch())
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Nome de contador inválido: \"%1\"").arg(column));
    return name;
}

QString CurrentCompanyCode()
{
    return CodigoEmpresaAtual();
}

TConfig &Settings()
{
    TConfig *config = Config();
    if (!config)
        throw Exception(QStringLiteral("Os parâmetros do sistema não foram carregados"));
    return *config;
}

bool IsConflict(const platform::db::DbError &error)
{
    return error.category() == platform::db::DbError::Category::LockConflict
           || error.category() == platform::db::DbError::Category::Deadlock
           || error.category() == platform::db::DbError::Category::UniqueViolation;
}

// The error keeps its category and codes and says in words what happened.
platform::db::DbError HeldByAnother(const QString &counter, const platform::db::DbError &error)
{
    platform::db::DbError clear = error;
    clear.setMessage(QStringLiteral("O contador %1 está sendo alterado por outra estação de "
                                    "trabalho. Aguarde alguns instantes e tente novamente.\r\n%2")
                         .arg(counter, error.message()));
    return clear;
}

// Runs a statement that moves a counter. Another workstation holding the
// same counter row makes a "nowait" transaction fail at once (a "wait" one
// that may not read past its uncommitted version, with a read conflict);
// one that is creating the row at this moment makes the same creation here
// fail on the row's key.
template<typename Run>
void OnCounter(const QString &counter, Run run)
{
    try {
        run();
    } catch (const platform::db::DbError &error) {
        if (!IsConflict(error))
            throw;
        throw HeldByAnother(counter, error);
    }
}

// Takes a number, trying again when another workstation holds the counter:
// its save ends in a moment, and a clerk should not see a conflict that
// waiting a little would have solved. The pauses are short and random, so
// that stations meeting on the same row do not meet again at the same
// instant; after the last try the conflict goes up with its message. Each
// try starts over (a failed statement leaves nothing behind in the
// transaction), so a counter row another station has just created is read,
// not created twice.
template<typename Run>
auto Retrying(Run run) -> decltype(run())
{
    // A station saving manifest after manifest holds the row for most of
    // each save: the tries must be enough to meet the moments between, and
    // the pauses short enough to meet them (about five seconds at most).
    constexpr int kTries = 30;
    for (int attempt = 1;; ++attempt) {
        try {
            return run();
        } catch (const platform::db::DbError &error) {
            if (!IsConflict(error) || attempt == kTries)
                throw;
            const int ceiling = std::min(10 << std::min(attempt, 5), 250);
            QThread::msleep(ulong(QRandomGenerator::global()->bounded(5, ceiling + 1)));
        }
    }
}

int IntValue(const QVariant &value)
{
    return value.isNull() ? 0 : value.toInt();
}

// The model code in the placeholder "%.2d": its number when it has one,
// otherwise the code as given.
QString ModelMessage(const QString &pattern, const QString &model)
{
    bool ok = false;
    const int number = model.trimmed().toInt(&ok);
    if (ok)
        return Format(pattern, {number});
    QString text = pattern;
    return text.replace(QStringLiteral("%.2d"), model);
}

struct DocTable
{
    QString table;
    QString column;
    QString setFailure;
};

const DocTable &NFeDocTable()
{
    static const DocTable table{QStringLiteral("ultimos_numeros_nfe"),
                                QStringLiteral("num_nota"),
                                QStringLiteral("Falha ao atualizar o número do NF-e")};
    return table;
}

const DocTable &NFCeDocTable()
{
    static const DocTable table{QStringLiteral("ultimos_numeros_nfce"),
                                QStringLiteral("num_nota"),
                                QStringLiteral("Falha ao atualizar o número da nota")};
    return table;
}

const DocTable &MDFeDocTable()
{
    static const DocTable table{QStringLiteral("ultimos_numeros_mdfe"),
                                QStringLiteral("num_doc"),
                                QStringLiteral("Falha ao atualizar o número do MDF-e")};
    return table;
}

} // namespace

TSequencias::TSequencias(Database *database, Transaction *transaction)
    : m_database(database)
    , m_transaction(transaction)
{}

ISequenciasPtr TSequencias::Create(Database *database, Transaction *transaction)
{
    return std::make_shared<TSequencias>(database, transaction);
}

namespace {

// A counter row: the table it lives in, the condition that finds it, and
// the statement that makes it with every counter at 0.
struct CounterRow
{
    QString counter; // as messages name it
    QString table;
    QString key;
    QString insert;
    std::function<void(IConsulta &)> bind;
};

// Makes sure the counter row exists, in a short transaction of its own that
// is committed at once. A row made inside the caller's transaction would stay
// uncommitted for the whole save: another workstation making the same row
// meanwhile waits on it, and, with "wait", can end up waiting on each other
// until a time-out. Here nothing waits: another workstation making the row
// at the same moment is a conflict at once (Retrying tries again, and then
// finds the row). A row at 0 is the same as no row, so nothing is consumed
// when the caller's transaction is rolled back.
void EnsureCounterRow(Database *database, const CounterRow &row)
{
    Transaction own(database);
    own.setParams({QStringLiteral("read_committed"),
                   QStringLiteral("rec_version"),
                   QStringLiteral("nowait")});
    own.setDefaultAction(Transaction::Action::Rollback);
    own.start();
    {
        IConsultaPtr query = ConsultaFactory()->NewConsultaOn(database, &own);
        query->GetSQL().SetText(
            QStringLiteral("select 1 from %1 where %2").arg(row.table, row.key));
        row.bind(*query);
        OnCounter(row.counter, [&] { query->Open(); });
        const bool exists = !query->IsEmpty();
        query->Close();
        if (!exists) {
            query->GetSQL().SetText(row.insert);
            row.bind(*query);
            OnCounter(row.counter, [&] { query->Execute(); });
        }
    }
    own.commit();
}

// Runs a step on the counter row in the caller's transaction; the step
// answers false when it found no row. The row is then made (EnsureCounterRow)
// and the step runs again. A transaction that still does not see it (it
// deleted the row itself, or reads a snapshot older than the row) makes it
// in its own work, as a first use always did; when the row is there but out
// of its sight, that ends in a clear message instead of a wait.
template<typename Step>
void OnCounterRow(Database *database,
                  Transaction *transaction,
                  const CounterRow &row,
                  const QString &failure,
                  Step step)
{
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(database, transaction);
    if (step(*query))
        return;
    EnsureCounterRow(database, row);
    if (step(*query))
        return;
    query->GetSQL().SetText(row.insert);
    row.bind(*query);
    try {
        query->Execute();
    } catch (const platform::db::DbError &error) {
        if (error.category() != platform::db::DbError::Category::UniqueViolation) {
            if (IsConflict(error))
                throw HeldByAnother(row.counter, error);
            throw;
        }
        throw Exception(
            QStringLiteral("O contador %1 foi criado depois do início desta operação e ainda não "
                           "pode ser usado por ela. Tente novamente.\r\n%2")
                .arg(row.counter, error.message()));
    }
    if (!step(*query))
        throw Exception(failure);
}

// The rows of the document counters are keyed by environment and series.
void BindAmbienteSerie(IConsulta &query, int ambiente, int serie)
{
    query.ParamByName(QStringLiteral("ambiente")).setAsInteger(ambiente);
    query.ParamByName(QStringLiteral("num_serie")).setAsInteger(serie);
}

CounterRow DocumentRow(const DocTable &t, int serie, int ambiente)
{
    return {t.table,
            t.table,
            QStringLiteral("ambiente = :ambiente and num_serie = :num_serie"),
            QStringLiteral("insert into %1 \r\n(ambiente, num_serie, %2)\r\nvalues "
                           "\r\n(:ambiente, :num_serie, 0)")
                .arg(t.table, t.column),
            [ambiente, serie](IConsulta &query) {
                BindAmbienteSerie(query, ambiente, serie);
            }};
}

// Reads a counter column of the row; false when the row is not there.
bool ReadCounter(IConsulta &query, const CounterRow &row, const QString &column, int &value)
{
    query.GetSQL().SetText(
        QStringLiteral("select %1 from %2 where %3").arg(column, row.table, row.key));
    row.bind(query);
    OnCounter(row.counter, [&] { query.Open(); });
    const bool found = !query.IsEmpty();
    value = found ? IntValue(query.Fields().at(0)->value()) : 0;
    query.Close();
    return found;
}

// Adds the increment to a counter column of the row (a null counter counts
// from 0), or reads it when the increment is 0 or less; the value after.
int MoveCounter(Database *database,
                Transaction *transaction,
                const CounterRow &row,
                const QString &column,
                const QString &lockName,
                int increment)
{
    int value = 0;
    if (increment <= 0) {
        OnCounterRow(database, transaction, row, kFalhaGerarNumero, [&](IConsulta &query) {
            return ReadCounter(query, row, column, value);
        });
        return value;
    }
    OnCounterRow(database, transaction, row, kFalhaGerarNumero, [&](IConsulta &query) {
        query.GetSQL().SetText(QStringLiteral("update %1 set %2 = coalesce(%2, 0) + :incremento "
                                              "where %3")
                                   .arg(row.table, column, row.key));
        query.ParamByName(QStringLiteral("incremento")).setAsInteger(increment);
        row.bind(query);
        OnCounter(lockName, [&] { query.Execute(); });
        return query.RowsAffected() > 0;
    });
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(database, transaction);
    ReadCounter(*query, row, column, value);
    return value;
}

int DocumentNumber(Database *database,
                   Transaction *transaction,
                   const DocTable &t,
                   int serie,
                   int ambiente,
                   int increment)
{
    // A counter of an environment the authority does not have would number
    // manifests that can never be sent.
    if (&t == &MDFeDocTable())
        ValidarAmbienteMDFe(ambiente);
    const CounterRow row = DocumentRow(t, serie, ambiente);
    return Retrying(
        [&] { return MoveCounter(database, transaction, row, t.column, t.table, increment); });
}

void SetDocumentNumber(Database *database,
                       Transaction *transaction,
                       const DocTable &t,
                       int serie,
                       int ambiente,
                       int number)
{
    if (&t == &MDFeDocTable())
        ValidarAmbienteMDFe(ambiente);
    const CounterRow row = DocumentRow(t, serie, ambiente);
    Retrying([&] {
        OnCounterRow(database, transaction, row, t.setFailure, [&](IConsulta &query) {
            query.GetSQL().SetText(
                QStringLiteral("update %1 set %2 = :%2 where %3").arg(t.table, t.column, row.key));
            query.ParamByName(t.column).setAsInteger(number);
            row.bind(query);
            OnCounter(t.table, [&] { query.Execute(); });
            return query.RowsAffected() > 0;
        });
    });
}

} // namespace

int TSequencias::NextNFeNumber(int serie, int increment)
{
    return NFeNumber(serie, Settings().GetAmbiente(), increment);
}

int TSequencias::NFeNumber(int serie, int ambiente, int increment)
{
    return DocumentNumber(m_database, m_transaction, NFeDocTable(), serie, ambiente, increment);
}

int TSequencias::NextNFCeNumber(int serie, int increment)
{
    return NFCeNumber(serie, Settings().GetNFCeConfig().GetAmbiente(), increment);
}

int TSequencias::NFCeNumber(int serie, int ambiente, int increment)
{
    return DocumentNumber(m_database, m_transaction, NFCeDocTable(), serie, ambiente, increment);
}

int TSequencias::MDFeNumber(int serie, int ambiente, int increment)
{
    return DocumentNumber(m_database, m_transaction, MDFeDocTable(), serie, ambiente, increment);
}

namespace {

CounterRow CompanyRow(const QString &company)
{
    return {QStringLiteral("ultimos_numeros"),
            QStringLiteral("ultimos_numeros"),
            QStringLiteral("acodempresa = :acodempresa"),
            QStringLiteral(
                "insert into ultimos_numeros \r\n"
                "(acodempresa, ult_categoria, ult_classe, ult_cliente, ult_estacao, ult_fatura, "
                "ult_form_nf,\r\n"
                "ult_fornecedor, ult_nota, ult_pedido_compra, ult_pedido_venda, ult_produto, "
                "ult_romaneio,\r\n"
                "ult_selo_fiscal, ult_setor, ult_subclasse, ult_usuario, ult_vendedor, ult_cupom, "
                "ult_nfe,\r\n"
                "ult_num_lote, ult_prop_veiculo, ult_veiculo, ult_cond_veiculo, ult_mdfe, \r\n"
                "ult_pedido_os, ult_pedido_orcamento, ult_service_os, ult_service_orcamento)\r\n"
                "values \r\n"
                "(:acodempresa, 0, 0, 0, 0, 0, 0,\r\n"
                "0, 0, 0, 0, 0, 0,\r\n"
                "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, \r\n"
                "0, 0, 0, 0, 0)"),
            [company](IConsulta &query) {
                query.ParamByName(QStringLiteral("acodempresa")).setAsString(company);
            }};
}

CounterRow SequenceRow(const QString &name, const QString &company)
{
    return {name,
            QStringLiteral("tbl_sequencias"),
            QStringLiteral("acodempresa = :acodempresa and nome = :nome"),
            QStringLiteral("insert into tbl_sequencias (acodempresa, nome, valor) values "
                           "(:acodempresa, :nome, 0)"),
            [name, company](IConsulta &query) {
                query.ParamByName(QStringLiteral("acodempresa")).setAsString(company);
                query.ParamByName(QStringLiteral("nome")).setAsString(name);
            }};
}

} // namespace

int TSequencias::NextValue(const QString &column, int increment)
{
    const QString col = CheckedColumn(column);
    const CounterRow row = CompanyRow(CurrentCompanyCode());
    return Retrying(
        [&] { return MoveCounter(m_database, m_transaction, row, col, col, increment); });
}

void TSequencias::SetValueIfEqual(const QString &column, int newValue, int expected)
{
    const QString col = CheckedColumn(column);
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(m_database, m_transaction);
    query->GetSQL().SetText(
        QStringLiteral("update ultimos_numeros set %1 = :valor where acodempresa "
                       "= :acodempresa and %1 = :esperado")
            .arg(col));
    query->ParamByName(QStringLiteral("valor")).setAsInteger(newValue);
    query->ParamByName(QStringLiteral("acodempresa")).setAsString(CurrentCompanyCode());
    query->ParamByName(QStringLiteral("esperado")).setAsInteger(expected);
    OnCounter(col, [&] { query->Execute(); });
}

void TSequencias::SetValue(const QString &column, int value)
{
    const QString col = CheckedColumn(column);
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(m_database, m_transaction);
    query->GetSQL().SetText(
        QStringLiteral("update ultimos_numeros set %1 = :valor where acodempresa = :acodempresa")
            .arg(col));
    query->ParamByName(QStringLiteral("valor")).setAsInteger(value);
    query->ParamByName(QStringLiteral("acodempresa")).setAsString(CurrentCompanyCode());
    OnCounter(col, [&] { query->Execute(); });
}

int TSequencias::GetSequenceValue(const QString &name, const QString &companyCode, int increment)
{
    // The procedure makes a missing row itself, inside this transaction; it
    // finds it made already.
    const CounterRow row = SequenceRow(name, companyCode);
    return Retrying([&] {
        OnCounterRow(m_database, m_transaction, row, kFalhaGerarNumero, [&](IConsulta &query) {
            int value = 0;
            return ReadCounter(query, row, QStringLiteral("valor"), value);
        });
        IConsultaPtr query = ConsultaFactory()->NewConsultaOn(m_database, m_transaction);
        query->GetSQL().SetText(QStringLiteral(
            "select * from obter_valor_sequencia(:acodempresa, :nome, :incremento)"));
        query->ParamByName(QStringLiteral("acodempresa")).setAsString(companyCode);
        query->ParamByName(QStringLiteral("nome")).setAsString(name);
        query->ParamByName(QStringLiteral("incremento")).setAsInteger(increment);
        OnCounter(name, [&] { query->Open(); });
        const int value
            = query->IsEmpty() ? 0 : IntValue(query->GetFieldValue(QStringLiteral("valor")));
        query->Close();
        return value;
    });
}

int TSequencias::IncrementValue(const QString &column, int unused, int increment)
{
    Q_UNUSED(unused);
    return NextValue(column, increment);
}

QString TSequencias::CounterOfModel(const QString &model) const
{
    if (model == TModelosDocFiscal::Romaneio())
        return QStringLiteral("ult_romaneio");
    if (model == TModelosDocFiscal::NotaFiscal())
        return QStringLiteral("ult_nota");
    if (model == TModelosDocFiscal::CupomFiscal())
        return QStringLiteral("ult_cupom");
    return {};
}

namespace {

const QString kModeloLeitura = QStringLiteral("Sequencia p/ o Modelo de NF %.2d não implementado");
const QString kModeloGravacao
    = QStringLiteral("Sequencia p/ o Modelo de Documento %.2d não implementado");

// The counter table of an electronic document model; any other model raises
// EOperacaoInvalida with the message pattern given, before any statement runs.
const DocTable &DocTableOfModel(const QString &model, const QString &refusal)
{
    if (model == TModelosDocFiscal::NFe())
        return NFeDocTable();
    if (model == TModelosDocFiscal::NFCe())
        return NFCeDocTable();
    if (model == TModelosDocFiscal::MDFe())
        return MDFeDocTable();
    throw uAppCore::EOperacaoInvalida(ModelMessage(refusal, model));
}

// The environment a model's numbers come from when the caller names none.
int ConfiguredAmbiente(const QString &model)
{
    TConfig &settings = Settings();
    if (model == TModelosDocFiscal::NFCe())
        return settings.GetNFCeConfig().GetAmbiente();
    if (model == TModelosDocFiscal::MDFe())
        return settings.GetAmbienteMdfe();
    return settings.GetAmbiente();
}

} // namespace

int TSequencias::NextDocNumber(const QString &model, int serie, int increment)
{
    const QString counter = CounterOfModel(model);
    if (!counter.isEmpty())
        return NextValue(counter, increment);
    const DocTable &t = DocTableOfModel(model, kModeloLeitura);
    return DocumentNumber(
        m_database, m_transaction, t, serie, ConfiguredAmbiente(model), increment);
}

int TSequencias::DocNumber(const QString &model, int serie, int ambiente, int increment)
{
    const QString counter = CounterOfModel(model);
    if (!counter.isEmpty())
        return NextValue(counter, increment);
    const DocTable &t = DocTableOfModel(model, kModeloLeitura);
    return DocumentNumber(m_database, m_transaction, t, serie, ambiente, increment);
}

void TSequencias::SetDocNumber(const QString &model, int serie, int number)
{
    const QString counter = CounterOfModel(model);
    if (!counter.isEmpty()) {
        SetValue(counter, number);
        return;
    }
    const DocTable &t = DocTableOfModel(model, kModeloGravacao);
    SetDocumentNumber(m_database, m_transaction, t, serie, ConfiguredAmbiente(model), number);
}

void TSequencias::SetDocNumberForEnv(const QString &model, int serie, int ambiente, int number)
{
    const QString counter = CounterOfModel(model);
    if (!counter.isEmpty()) {
        SetValue(counter, number);
        return;
    }
    const DocTable &t = DocTableOfModel(model, kModeloGravacao);
    SetDocumentNumber(m_database, m_transaction, t, serie, ambiente, number);
}

int TSequencias::NextStationCouponNumber(int stationId, int increment)
{
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(m_database, m_transaction);
    if (increment > 0) {
        query->GetSQL().SetText(
            QStringLiteral("update estacoes set ult_cupom_nf = coalesce(ult_cupom_nf, 0) + "
                           ":incremento where id = :id"));
        query->ParamByName(QStringLiteral("incremento")).setAsInteger(increment);
        query->ParamByName(QStringLiteral("id")).setAsInteger(stationId);
        OnCounter(QStringLiteral("ult_cupom_nf"), [&] { query->Execute(); });
        if (query->RowsAffected() == 0)
            throw Exception(kFalhaGerarNumero);
    }
    query->GetSQL().SetText(QStringLiteral("select ult_cupom_nf from estacoes where id = :id"));
    query->ParamByName(QStringLiteral("id")).setAsInteger(stationId);
    query->Open();
    const int value = query->IsEmpty() ? 0 : IntValue(query->Fields().at(0)->value());
    query->Close();
    return value;
}

namespace {

// The text under which a company's batch counters are kept: the code as
// text, "1" when it is empty or null.
QString CompanyTextForLot(const QVariant &company)
{
    const QString text = company.isNull() ? QString() : company.toString();
    return text.isEmpty() ? QStringLiteral("1") : text;
}

} // namespace

int TSequencias::NextNFeLot(const QVariant &company, int increment)
{
    return GetSequenceValue(
        QStringLiteral("ult_num_lote_nfe"), CompanyTextForLot(company), increment);
}

int TSequencias::NextNFCeLot(const QVariant &company, int increment)
{
    return GetSequenceValue(
        QStringLiteral("ult_num_lote_nfce"), CompanyTextForLot(company), increment);
}

int TSequencias::NextMDFeLot(const QVariant &company, int increment)
{
    return GetSequenceValue(
        QStringLiteral("ult_num_lote_mdfe"), CompanyTextForLot(company), increment);
}

int TSequencias::SetLot(const QString &name,
                        const QVariant &company,
                        int value,
                        const QString &failure)
{
    const QString companyText = CompanyTextForLot(company);
    // Reading with increment 0 makes sure the counter row exists.
    int result = GetSequenceValue(name, companyText, 0);
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(m_database, m_transaction);
    if (value > 0) {
        query->GetSQL().SetText(
            QStringLiteral("update tbl_sequencias set valor = :valor where nome "
                           "= :nome and acodempresa = :acodempresa"));
        query->ParamByName(QStringLiteral("valor")).setAsInteger(value);
        query->ParamByName(QStringLiteral("nome")).setAsString(name);
        query->ParamByName(QStringLiteral("acodempresa")).setAsString(companyText);
        OnCounter(name, [&] { query->Execute(); });
        if (query->RowsAffected() == 0)
            throw Exception(failure);
    }
    query->GetSQL().SetText(QStringLiteral(
        "select valor from tbl_sequencias where nome = :nome and acodempresa = :acodempresa"));
    query->ParamByName(QStringLiteral("nome")).setAsString(name);
    query->ParamByName(QStringLiteral("acodempresa")).setAsString(companyText);
    query->Open();
    if (!query->IsEmpty()) {
        const QVariant read = query->Fields().at(0)->value();
        if (!read.isNull())
            result = read.toInt();
    }
    query->Close();
    return result;
}

int TSequencias::SetNFeLot(const QVariant &company, int value)
{
    return SetLot(QStringLiteral("ult_num_lote_nfe"),
                  company,
                  value,
                  QStringLiteral("Falha ao gerar número do lote da NF-e"));
}

int TSequencias::SetNFCeLot(const QVariant &company, int value)
{
    return SetLot(QStringLiteral("ult_num_lote_nfce"),
                  company,
                  value,
                  QStringLiteral("Falha ao gerar número do lote da NFC-e"));
}

int TSequencias::SetMDFeLot(const QVariant &company, int value)
{
    return SetLot(QStringLiteral("ult_num_lote_mdfe"),
                  company,
                  value,
                  QStringLiteral("Falha ao gerar número do lote da MDF-e"));
}
