/*
 * Binds the workstation business object to the estacoes table and checks that the running station
 * may start. The constructor sets the data query and the refresh, modify, insert and delete
 * statements. Find rebuilds the query with one condition on id, and FindAll rebuilds it with none.
 * CheckExist counts rows on a separate query that shares the data query's database and
 * transaction. CheckWorkstation is free-standing: it reads on a new query and raises when the
 * station row is missing or has no sector.
 */
#include "src/shell/dmEstacoes.h"

#include "lib/core/uAppCore.h"
#include "platform/db/Field.h"
#include "platform/db/UpdateSql.h"
#include "src/data/IConsulta.h"

namespace {

// The insert statement uses this list after id. The modify statement spells out the same columns,
// so a new column has to be added to both.
const QString kColunas
    = QStringLiteral("nome_desc, computer_name, tipo, acodempresa, setor_id, ecf_id, ult_cupom_nf");

} // namespace

TEstacoes::TEstacoes(QObject *owner)
    : TDataSetBizObj(owner)
{
    setObjectName(QStringLiteral("Estacoes"));
    // The refresh, modify and delete statements key on id, and modify and delete match the row by
    // :old_id. A row whose id was edited is therefore still found by the value it had when it was
    // read.
    qryDados->setSql({QStringLiteral("select * from estacoes")});
    IBUpdateSQL1->refreshSql = QStringLiteral("select * from estacoes where id = :id");
    IBUpdateSQL1->modifySql = QStringLiteral(
        "update estacoes set id = :id, nome_desc = :nome_desc, computer_name = :computer_name, "
        "tipo = :tipo, acodempresa = :acodempresa, setor_id = :setor_id, ecf_id = :ecf_id, "
        "ult_cupom_nf = :ult_cupom_nf where id = :old_id");
    IBUpdateSQL1->insertSql = QStringLiteral("insert into estacoes (id, ") + kColunas
                              + QStringLiteral(") values (:id, :nome_desc, :computer_name, :tipo, "
                                               ":acodempresa, :setor_id, :ecf_id, :ult_cupom_nf)");
    IBUpdateSQL1->deleteSql = QStringLiteral("delete from estacoes where id = :old_id");
    qryDados->FieldList = QStringLiteral("*");
    qryDados->TableName = QStringLiteral("ESTACOES");
}

TEstacoes::~TEstacoes() = default;

// The query is closed before its conditions change so that the rebuilt SQL takes effect on the
// next open.
bool TEstacoes::Find(const QVariant &key)
{
    qryDados->close();
    qryDados->Conditions.clear();
    // A null key cannot be bound as an integer, so it becomes an "is null" test with no parameter.
    // Any other key is read with toInt, so "12" gives 12 and a non-numeric key gives 0.
    qryDados->Conditions << (key.isNull() ? QStringLiteral("id is null")
                                          : QStringLiteral("id = :id"));
    qryDados->BuildSQL();
    if (!key.isNull())
        qryDados->paramByName(QStringLiteral("id")).setAsInteger(key.toInt());
    qryDados->open();
    return !qryDados->isEmpty();
}

// The order argument is ignored: clearing the conditions leaves the base "select * from estacoes",
// in whatever order the server returns it.
bool TEstacoes::FindAll(const QString &)
{
    qryDados->close();
    qryDados->Conditions.clear();
    qryDados->BuildSQL();
    qryDados->open();
    return !qryDados->isEmpty();
}

bool TEstacoes::CheckExist(const QVariant &key)
{
    // A separate query is used so that the data query's open rows and position stay untouched.
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(QStringLiteral("select count(*) from estacoes where id = :id"));
    // The key is bound as text here, whereas Find binds it as an integer.
    query->ParamByName(QStringLiteral("id")).setAsString(key.toString());
    query->Open();
    // True for one matching row or more; zero rows gives false.
    const bool existe = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return existe;
}

void CheckWorkstation(int id)
{
    IConsultaPtr query = ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText(QStringLiteral("select * from estacoes where id = :id"));
    query->ParamByName(QStringLiteral("id")).setAsInteger(id);
    query->Open();
    // An empty result means the station number from the station file has no row, so the start-up
    // stops here.
    if (query->IsEmpty())
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Não é possível continuar. A estação não está registrada no sistema"));
    // A row exists, but a null setor_id means it is bound to no sector, which is refused as well.
    if (query->FieldByName(QStringLiteral("setor_id"))->isNull())
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Não é possível continuar. A estação não está ligada a um setor"));
    query->Close();
}
