/*
 * Chart-of-accounts register that edits through a client data set. qryDados builds the SQL,
 * dspDados names the table for updates and marks row_id as the key, and cdsDados is what
 * GetDataSet hands out, opening and applying through that provider. A new row gets its row_id from
 * GEN_CONTAS_CTB_ID in the provider's before-update step, and cdsDados refuses deletes of accounts
 * with child accounts or ledger entries. Static helpers map a CICC to an account's row_id and code
 * through a process-wide map filled on demand, and build per-person automatic accounts under two
 * fixed CICC parents, reusing an existing one before inserting.
 */
#include "src/registers/dmContasContabeis.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/data/dmConnection.h"
#include "src/registers/uConsultasSuite.h"

#include <map>

using namespace platform::db;

namespace {

// The process-wide CICC cache (row_id and codigo), keyed by the code as it
// was asked for.
std::map<QString, std::pair<int, QString>> &CacheCicc()
{
    // A function-local static, so the map is built on first use. It is keyed by the CICC exactly
    // as passed, so "1.1.02" and " 1.1.02" are separate entries even though both query the same
    // trimmed code.
    static std::map<QString, std::pair<int, QString>> cache;
    return cache;
}

} // namespace

TContasContabeis::TContasContabeis(QObject *owner)
    : TDataSetBizObj(owner)
    , cdsDados(new ClientDataSet(this))
{
    cdsDados->setObjectName(QStringLiteral("cdsDados"));
    qryDados->FieldList = QStringLiteral("*");
    qryDados->TableName = QStringLiteral("CONTAS_CONTABEIS");
    // With 1 = 0 the first open returns no rows; Find and FindAll replace the conditions.
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();
    // Required flags are cleared so an empty column does not stop a post on the client side;
    // row_id, for one, is only filled in when the provider applies an insert.
    qryDados->afterOpen = [](platform::db::DataSet &ds) {
        for (Field *f : ds.fields())
            f->setRequired(false);
    };
    dspDados->onGetTableName = [](DataSetProvider &, platform::db::DataSet *, QString &name) {
        name = QStringLiteral("CONTAS_CONTABEIS");
    };
    // Flagging row_id as update, where and key column makes the provider address each modified or
    // deleted row by row_id.
    dspDados->onUpdateData = [](DataSetProvider &, ClientDataSet &delta) {
        if (Field *f = delta.findField(QStringLiteral("row_id")))
            f->setProviderFlags(InUpdate | InWhere | InKey);
    };
    // cdsDados gets its rows through dspDados from qryDados and sends its changes back the same
    // way.
    cdsDados->setProvider(dspDados);
    cdsDados->afterOpen = [this](platform::db::DataSet &) {
        for (Field *f : cdsDados->fields())
            f->setRequired(false);
    };
    cdsDados->beforeDelete = [this](platform::db::DataSet &) {
        cdsDadosBeforeDelete();
    };
}

TContasContabeis::~TContasContabeis() = default;

platform::db::DataSet *TContasContabeis::GetDataSet()
{
    return cdsDados;
}

bool TContasContabeis::Find(const QVariant &key)
{
    // The client set is closed first so that the reopen uses the rebuilt SQL and the new
    // parameter; the order is cleared because a code names a single account.
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("codigo = :codigo")};
    qryDados->OrderBy.clear();
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("codigo"))
        .setValue(key.isNull() ? QVariant() : QVariant(key.toString()));
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TContasContabeis::FindAll(const QString &order)
{
    cdsDados->close();
    qryDados->Conditions.clear();
    // An empty order leaves the list unsorted; no company or other filter is applied.
    qryDados->OrderBy = order;
    qryDados->BuildSQL();
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TContasContabeis::CheckExist(const QVariant &key)
{
    bool ok = false;
    const int id = key.toString().trimmed().toInt(&ok);
    // This tests row_id while Find tests codigo, so the two take different keys; a key that does
    // not convert answers false without a query.
    return ok
           && ContarMaiorQueZero(
               qryDados->database(),
               qryDados->transaction(),
               QStringLiteral("select count(*) from contas_contabeis where row_id = :row_id"),
               {{QStringLiteral("row_id"), id}});
}

bool TContasContabeis::TemContasFilhas()
{
    // Both checks answer false on a closed or empty data set, so neither blocks a delete there.
    if (!cdsDados->active() || cdsDados->isEmpty())
        return false;
    return ContarMaiorQueZero(qryDados->database(),
                              qryDados->transaction(),
                              QStringLiteral("select count(*) from contas_contabeis "
                                             "where conta_mae_id = :conta_mae_id"),
                              {{QStringLiteral("conta_mae_id"),
                                cdsDados->fieldByName(QStringLiteral("row_id"))->value()}});
}

bool TContasContabeis::TemLancamentos()
{
    if (!cdsDados->active() || cdsDados->isEmpty())
        return false;
    // The join counts entries where the account is on either the debit or the credit side.
    return ContarMaiorQueZero(
        qryDados->database(),
        qryDados->transaction(),
        QStringLiteral("select count(*) from contas_contabeis cc inner join contas_contabeis_lanc "
                       "ccl on ((cc.row_id = ccl.conta_deb_id) or (cc.row_id = ccl.conta_cred_id)) "
                       "where cc.row_id = :id"),
        {{QStringLiteral("id"), cdsDados->fieldByName(QStringLiteral("row_id"))->value()}});
}

void TContasContabeis::cdsDadosBeforeDelete()
{
    // Children are checked before entries, so an account with both gets the child-account message.
    if (TemContasFilhas())
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Não será possível exluir. Há contas filhas desta conta"));
    if (TemLancamentos())
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Não é possível exluir. Há lançamentos feitos para esta conta"));
}

void TContasContabeis::dspDadosBeforeUpdateRecord(DataSetProvider &provider,
                                                  platform::db::DataSet *source,
                                                  ClientDataSet &delta,
                                                  UpdateKind kind,
                                                  bool &applied)
{
    // The base step runs for every kind; only inserts go on to receive a key.
    TDataSetBizObj::dspDadosBeforeUpdateRecord(provider, source, delta, kind, applied);
    if (kind != UpdateKind::Insert)
        return;
    Field *rowId = delta.fieldByName(QStringLiteral("row_id"));
    // A row_id that is null or only blank text is replaced from the generator; one typed in is
    // kept.
    if (rowId->isNull() || rowId->asString().trimmed().isEmpty())
        rowId->setNewValue(provider.generatorValue(QStringLiteral("GEN_CONTAS_CTB_ID")));
}

void TContasContabeis::CarregarCicc(const QString &cicc,
                                    Database *database,
                                    Transaction *transaction)
{
    // The connection's database and transaction are used only when no database was given and a
    // connection exists.
    if (!database && Connection()) {
        database = Connection()->GetDatabase();
        transaction = Connection()->GetTransaction();
    }
    const QVariantMap row = ConsultarLinha(
        database,
        transaction,
        QStringLiteral(
            "select row_id, codigo from contas_contabeis where codigo_cicc = :codigo_cicc"),
        {{QStringLiteral("codigo_cicc"), cicc.trimmed()}});
    // A code not in the chart leaves the cache untouched, so the next call queries again.
    if (row.isEmpty())
        return;
    // The result columns are read under upper-case names, and the entry is stored under the cicc
    // as passed, untrimmed.
    CacheCicc()[cicc] = {row.value(QStringLiteral("ROW_ID")).toInt(),
                         row.value(QStringLiteral("CODIGO")).toString()};
}

std::pair<int, QString>
TContasContabeis::ContaPorCicc(const QString &cicc, Database *database, Transaction *transaction)
{
    // Look up, load on a miss, look up again; a second miss means the chart lacks the code and
    // ends in ERecNotFoundError.
    auto found = CacheCicc().find(cicc);
    if (found == CacheCicc().end()) {
        CarregarCicc(cicc, database, transaction);
        found = CacheCicc().find(cicc);
    }
    if (found == CacheCicc().end())
        throw uAppCore::ERecNotFoundError(
            Format(QStringLiteral("Conta correspondente ao CICC %s não foi localizada. Por favor "
                                  "atualize o plano de contas e tente novamente"),
                   {cicc}));
    return found->second;
}

int TContasContabeis::IdPorCicc(const QString &cicc, Database *database, Transaction *transaction)
{
    return ContaPorCicc(cicc, database, transaction).first;
}

QString
TContasContabeis::CodigoPorCicc(const QString &cicc, Database *database, Transaction *transaction)
{
    return ContaPorCicc(cicc, database, transaction).second;
}

void TContasContabeis::LimparCacheCicc()
{
    CacheCicc().clear();
}

int TContasContabeis::ContaAutomaticaCliente(Database *database,
                                             Transaction *transaction,
                                             int codigo)
{
    return ContaAutomatica(database, transaction, TLadoConta::Cliente, codigo);
}

int TContasContabeis::ContaAutomaticaFornecedor(Database *database,
                                                Transaction *transaction,
                                                int codigo)
{
    return ContaAutomatica(database, transaction, TLadoConta::Fornecedor, codigo);
}

int TContasContabeis::ContaAutomatica(Database *database,
                                      Transaction *transaction,
                                      TLadoConta lado,
                                      int codigo)
{
    const bool cliente = lado == TLadoConta::Cliente;
    // The parents are fixed: customers hang under CICC 1.1.02 and suppliers under 2.1.01.
    const QString cicc = cliente ? QStringLiteral("1.1.02") : QStringLiteral("2.1.01");
    const auto [maeId, maeCodigo] = ContaPorCicc(cicc, database, transaction);
    // Example: a parent coded "1.1.02" and person 42 give "1.1.02.0000042"; the person code is
    // padded to seven digits.
    const QString codigoConta = Format(QStringLiteral("%s.%.7d"), {maeCodigo, codigo});
    const QString tabela = QStringLiteral("CONTAS_CONTABEIS");

    // An account already holding that code is returned as is, which is why a repeated call for the
    // same person yields the same row_id.
    const QVariant existente
        = ConsultarValor(database,
                         transaction,
                         QStringLiteral("select row_id from %1 where codigo = :codigo").arg(tabela),
                         {{QStringLiteral("codigo"), codigoConta}});
    if (!existente.isNull())
        return existente.toInt();

    // The insert sets classificacao 'A', sistema and invisivel 'T', dt_abertura current_date, tipo
    // "D" for customers and "C" for suppliers, and returns the new row_id through the returning
    // clause.
    return ConsultarValor(
               database,
               transaction,
               QStringLiteral("insert into %1 (codigo, nome, dt_abertura, tipo, classificacao, "
                              "conta_mae_id, sistema, invisivel) values (:codigo, :nome, "
                              "current_date, :tipo, 'A', :conta_mae_id, 'T', 'T') returning row_id")
                   .arg(tabela),
               {{QStringLiteral("codigo"), codigoConta},
                {QStringLiteral("nome"),
                 Format(cliente ? QStringLiteral("C-%.7d") : QStringLiteral("F-%.7d"), {codigo})},
                {QStringLiteral("tipo"), cliente ? QStringLiteral("D") : QStringLiteral("C")},
                {QStringLiteral("conta_mae_id"), maeId}})
        .toInt();
}
