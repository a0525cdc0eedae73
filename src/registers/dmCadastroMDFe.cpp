/*
 * The constructor turns the Definicao into the builder query's field list, table text and an empty
 * starting condition, and routes the provider and client data set callbacks to the member
 * handlers. Find rebuilds the conditions around the code, and around the company when porEmpresa
 * is set, then reopens cdsDados. Every open records UltimoCodigo and calls PrepararCampos. When an
 * insert is applied, dspDadosBeforeUpdateRecord fills row_id from the generator if it is blank,
 * takes codigo from ProximoCodigo, and stores that code in UltimoCodigo.
 */
#include "src/registers/dmCadastroMDFe.h"

#include "platform/db/Field.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uSequencias.h"
#include "src/registers/uCamposMDFe.h"

#include <utility>

using namespace platform::db;

TCadastroMDFe::TCadastroMDFe(QObject *owner, Definicao definicao)
    : TDataSetBizObj(owner)
    , cdsDados(new ClientDataSet(this))
    , m_definicao(std::move(definicao))
{
    cdsDados->setObjectName(QStringLiteral("cdsDados"));
    // When tabelas is set it replaces the FROM text, for example a join, while tabela still names
    // the table that updates are written to.
    const QString tabela = m_definicao.tabelas.isEmpty() ? m_definicao.tabela : m_definicao.tabelas;
    qryDados->FieldList = m_definicao.campos.isEmpty()
                              ? QStringLiteral("*")
                              : m_definicao.campos.join(QStringLiteral(", "));
    qryDados->TableName = tabela;
    // Until the first Find the statement reads no row.
    qryDados->Conditions = {QStringLiteral("1 = 0")};
    qryDados->BuildSQL();
    // Clears the required flag on every field of the opened query; cdsDadosAfterOpen does the same
    // for the client data set's own fields.
    qryDados->afterOpen = [this](platform::db::DataSet &ds) {
        for (Field *f : ds.fields())
            f->setRequired(false);
    };

    dspDados->onGetTableName = [this](DataSetProvider &, platform::db::DataSet *, QString &name) {
        // The provider writes to the upper-cased tabela whatever FROM text qryDados uses.
        name = m_definicao.tabela.toUpper();
    };
    dspDados->onUpdateData = [this](DataSetProvider &, ClientDataSet &delta) {
        dspDadosUpdateData(delta);
    };

    cdsDados->setProvider(dspDados);
    cdsDados->afterOpen = [this](platform::db::DataSet &) {
        cdsDadosAfterOpen();
    };
    cdsDados->onNewRecord = [this](platform::db::DataSet &) {
        cdsDadosNewRecord();
    };
    cdsDados->beforePost = [this](platform::db::DataSet &) {
        Validar();
    };
    HookReconcileBox(*cdsDados);
}

TCadastroMDFe::~TCadastroMDFe() = default;

platform::db::DataSet *TCadastroMDFe::GetDataSet()
{
    return cdsDados;
}

QString TCadastroMDFe::Coluna(const QString &name) const
{
    // With alias "o", Coluna("codigo") gives "o.codigo"; with no alias it gives "codigo".
    return m_definicao.alias.isEmpty() ? name : m_definicao.alias + QLatin1Char('.') + name;
}

bool TCadastroMDFe::Find(const QVariant &key)
{
    cdsDados->close();
    qryDados->Conditions.clear();
    if (m_definicao.porEmpresa)
        qryDados->Conditions << Coluna(QStringLiteral("acodempresa"))
                                    + QStringLiteral(" = :acodempresa");
    qryDados->Conditions << Coluna(QStringLiteral("codigo")) + QStringLiteral(" = :codigo");
    qryDados->BuildSQL();
    if (m_definicao.porEmpresa)
        qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    bool ok = false;
    // " 12 " binds 12; "abc" leaves ok false and binds -1; a null key also leaves ok false, so -1
    // is bound either way.
    const int codigo = key.isNull() ? -1 : key.toString().trimmed().toInt(&ok);
    // A code that is not a number finds nothing, as a missing one does.
    qryDados->paramByName(QStringLiteral("codigo")).setValue(ok ? QVariant(codigo) : QVariant(-1));
    cdsDados->open();
    return !cdsDados->isEmpty();
}

int TCadastroMDFe::GetCodigo()
{
    if (!cdsDados->active() || cdsDados->isEmpty())
        return 0;
    return cdsDados->fieldByName(QStringLiteral("codigo"))->asInteger();
}

int TCadastroMDFe::GetUltimoCodigo() const
{
    return UltimoCodigo.isNull() ? 0 : UltimoCodigo.toInt();
}

QString TCadastroMDFe::Texto(const QString &field) const
{
    return cdsDados->fieldByName(field)->asString().trimmed();
}

int TCadastroMDFe::ProximoCodigo()
{
    TSequencias sequencias(qryDados->database(), qryDados->transaction());
    return sequencias.NextValue(m_definicao.contador, 1);
}

void TCadastroMDFe::cdsDadosAfterOpen()
{
    for (Field *f : cdsDados->fields())
        f->setRequired(false);
    // After the open, the current row is the first one, so its codigo becomes UltimoCodigo; an
    // empty result clears it to null.
    UltimoCodigo = cdsDados->isEmpty() ? QVariant()
                                       : cdsDados->fieldByName(QStringLiteral("codigo"))->value();
    PrepararCampos();
}

void TCadastroMDFe::cdsDadosNewRecord()
{
    if (m_definicao.porEmpresa)
        cdsDados->fieldByName(QStringLiteral("acodempresa"))->setAsString(CodigoEmpresaAtual());
    NovoRegistro();
}

void TCadastroMDFe::dspDadosUpdateData(ClientDataSet &delta)
{
    // row_id becomes the key the provider uses to locate the row; the calculated columns get no
    // flags, so they are neither written nor used in the WHERE clause.
    if (Field *f = delta.findField(QStringLiteral("row_id")))
        f->setProviderFlags(InUpdate | InWhere | InKey);
    for (const QString &name : m_definicao.calculados)
        if (Field *f = delta.findField(name))
            f->setProviderFlags(0);
}

void TCadastroMDFe::dspDadosBeforeUpdateRecord(DataSetProvider &provider,
                                               platform::db::DataSet *source,
                                               ClientDataSet &delta,
                                               UpdateKind kind,
                                               bool &applied)
{
    TDataSetBizObj::dspDadosBeforeUpdateRecord(provider, source, delta, kind, applied);
    // Only inserts get a row_id and a codigo; modifies and deletes end after the base handler.
    if (kind != UpdateKind::Insert)
        return;
    Field *rowId = delta.fieldByName(QStringLiteral("row_id"));
    // A row_id the client already filled in is kept; only a null or blank one is drawn from the
    // generator.
    if (rowId->isNull() || rowId->asString().trimmed().isEmpty())
        rowId->setNewValue(provider.generatorValue(m_definicao.gerador));
    // codigo is always replaced on insert, whatever value the client row held.
    const int codigo = ProximoCodigo();
    delta.fieldByName(QStringLiteral("codigo"))->setNewValue(codigo);
    UltimoCodigo = codigo;
}
