/*
 * Implements the company register over CADEMP. Find and FindAll rebuild the conditions of qryDados
 * and reopen cdsDados, which reads through dspDados. qryCnae is the detail of qryDados through
 * DSMD, and its rows arrive in cdsDados as a nested field that cdsCnae is bound to after each
 * open. Typing an activity code looks it up in cnae to fill its id and description. While
 * applying, dspDados names the table of each source, sets key flags on the delta, gives new
 * activity rows the company code of their master row, and logs company deletions. A process-wide
 * pointer, set by SetEmpresas, serves the current company code.
 */
#include "src/data/dmEmpresas.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uValidador.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmDataSetBizObj.h"
#include "src/data/uEventos.h"

using namespace platform::db;

namespace {

TEmpresas *g_empresas = nullptr;

// Used both as the object name of qryCnae and as the name of the field in cdsDados (and in its
// delta) that holds the activity rows.
const QString kCnaeField = QStringLiteral("qryCnae");

// Attaches a handler that passes the field's display name and value to the check. A null field, as
// findField gives for an absent column, is skipped.
void Validate(Field *field, TValidarCampoEvent check)
{
    if (!field)
        return;
    field->onValidate = [check](Field &f) {
        check(TCampoValidado::DoValor(f.displayName(), f.value()));
    };
}

} // namespace

TEmpresas::TEmpresas(QObject *owner)
    : TPessoas(owner)
    , DSMD(new DataSource(this))
    , qryCnae(new QueryDataSet(this))
    , cdsDados(new ClientDataSet(this))
    , cdsCnae(new ClientDataSet(this))
    , DSCnae(new DataSource(this))
{
    DSMD->setObjectName(QStringLiteral("DSMD"));
    qryCnae->setObjectName(kCnaeField);
    cdsDados->setObjectName(QStringLiteral("cdsDados"));
    cdsCnae->setObjectName(QStringLiteral("cdsCnae"));
    DSCnae->setObjectName(QStringLiteral("DSCnae"));

    qryDados->FieldList = QStringLiteral("*");
    qryDados->TableName = QStringLiteral("CADEMP");
    qryDados->setSqlText(QStringLiteral("SELECT * FROM CADEMP"));

    // DSMD is the master source of qryCnae (set below), so the :acodemp parameter of qryCnae
    // follows the current company row of qryDados.
    DSMD->setDataSet(qryDados);
    // Same database and transaction as qryDados, so activity rows are read in the same transaction
    // as their companies.
    qryCnae->setDatabase(qryDados->database());
    qryCnae->setTransaction(qryDados->transaction());
    qryCnae->setSql({QStringLiteral("select ec.acodemp, ec.cnae_id, ec.principal, c.codigo, "
                                    "c.descricao from empresas_cnae ec inner join cnae c "
                                    "on(ec.cnae_id = c.id) where ec.acodemp = :acodemp"),
                     QStringLiteral("order by principal desc")});
    qryCnae->setDataSource(DSMD);
    qryCnae->afterOpen = [this](platform::db::DataSet &) {
        qryCnaeAfterOpen();
    };

    dspDados->setUpdateMode(UpdateMode::WhereChanged);
    dspDados->onGetTableName
        = [this](DataSetProvider &, platform::db::DataSet *source, QString &name) {
              // Rows from qryCnae go to EMPRESAS_CNAE. Every other source, qryDados included, goes
              // to CADEMP.
              name = source == qryCnae ? QStringLiteral("EMPRESAS_CNAE") : QStringLiteral("CADEMP");
          };
    dspDados->onUpdateData = [this](DataSetProvider &, ClientDataSet &delta) {
        dspDadosUpdateData(delta);
    };
    dspDados->afterUpdateRecord = [this](DataSetProvider &,
                                         platform::db::DataSet *source,
                                         ClientDataSet &delta,
                                         UpdateKind kind) {
        dspDadosAfterUpdateRecord(source, delta, kind);
    };

    // A company row is deleted by its old key alone.
    IBUpdateSQL1->deleteSql
        = QStringLiteral("delete from CADEMP\r\nwhere\r\n  ACODEMP = :OLD_ACODEMP");

    cdsDados->setProvider(dspDados);
    cdsDados->afterOpen = [this](platform::db::DataSet &) {
        cdsDadosAfterOpen();
    };
    cdsDados->afterScroll = [this](platform::db::DataSet &) {
        cdsDadosAfterScroll();
    };
    cdsDados->beforeDelete = [this](platform::db::DataSet &) {
        cdsDadosBeforeDelete();
    };
    // Because this handler exists, a failed Save ends in a silent abort after the error is logged
    // and shown, instead of raising the first error's message.
    cdsDados->onReconcileError
        = [](ClientDataSet &, const UpdateError &error, UpdateKind, ReconcileAction &action) {
              RegistrarErroAoAplicar(error);
              ui::userInterface().showMessage(ui::MessageKind::Error,
                                              QStringLiteral("Erro aplicando alterações"),
                                              error.message());
              action = ReconcileAction::Abort;
          };

    cdsCnae->afterOpen = [this](platform::db::DataSet &) {
        cdsCnaeAfterOpen();
    };
    // Removing an activity changes the company.
    cdsCnae->beforeDelete = [this](platform::db::DataSet &) {
        if (!IsDataSetEditing(*cdsDados))
            cdsDados->edit();
    };
    DSCnae->setDataSet(cdsCnae);
    // Only changes of the activity code do anything; see DSCnaeDataChange.
    DSCnae->onDataChange = [this](DataSource &, Field *field) {
        DSCnaeDataChange(field);
    };
}

TEmpresas::~TEmpresas() = default;

void TEmpresas::AfterConstruction()
{
    TPessoas::AfterConstruction();
    m_config = TBizObj::Create<TConfig>(this, qryDados->transaction(), qryDados->database());
}

platform::db::DataSet *TEmpresas::GetDataSet()
{
    return cdsDados;
}

bool TEmpresas::Find(const QVariant &key)
{
    // cdsDados is closed before the SQL of qryDados is rebuilt. Clearing Conditions drops whatever
    // a previous Find added, so only the key condition remains.
    cdsDados->close();
    qryDados->Conditions.clear();
    qryDados->Conditions << QStringLiteral("ACODEMP = :ACODEMP");
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("ACODEMP")).setValue(key);
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TEmpresas::FindAll(const QString &)
{
    cdsDados->close();
    qryDados->Conditions.clear();
    // By code, so that the current company (the first row) is the same at
    // every start, as the settings row is.
    qryDados->OrderBy = QStringLiteral("ACODEMP");
    qryDados->BuildSQL();
    // OrderBy is cleared once the SQL is built, so the order does not carry into the SQL that a
    // later Find builds.
    qryDados->OrderBy.clear();
    cdsDados->open();
    return !cdsDados->isEmpty();
}

bool TEmpresas::CheckExist(const QVariant &key)
{
    // A separate query is used, so cdsDados keeps its position and any pending edit while the
    // existence check runs.
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(QStringLiteral("select count(*) from cademp where acodemp = :acodemp"));
    query->ParamByName(QStringLiteral("acodemp")).setValue(key);
    query->Open();
    const bool exists = query->Fields().at(0)->asLargeInt() > 0;
    query->Close();
    return exists;
}

QVariant TEmpresas::GetCodigo()
{
    return GetDataSet()->fieldByName(QStringLiteral("ACodEmp"))->value();
}

void TEmpresas::SetCodigo(const QVariant &value)
{
    GetDataSet()->fieldByName(QStringLiteral("ACodEmp"))->setValue(value);
}

QString TEmpresas::GetNome()
{
    return GetText(QStringLiteral("arazaosocial"));
}

void TEmpresas::SetNome(const QString &value)
{
    SetText(QStringLiteral("arazaosocial"), value);
}

QString TEmpresas::GetFantasia()
{
    return GetText(QStringLiteral("ANomeFantasia"));
}

void TEmpresas::SetFantasia(const QString &value)
{
    SetText(QStringLiteral("ANomeFantasia"), value);
}

QString TEmpresas::GetSite()
{
    return GetText(QStringLiteral("AEnderecoWeb"));
}

void TEmpresas::SetSite(const QString &value)
{
    SetText(QStringLiteral("AEnderecoWeb"), value);
}

QString TEmpresas::GetIm()
{
    return GetText(QStringLiteral("IM"));
}

void TEmpresas::SetIm(const QString &value)
{
    SetText(QStringLiteral("IM"), value);
}

QString TEmpresas::GetCrt()
{
    return GetText(QStringLiteral("CRT"));
}

// Decodes into a local image and then assigns it. A missing or undecodable logo therefore still
// replaces the previous picture, with a null image.
void TEmpresas::CarregarFoto(QImage &picture)
{
    QImage loaded;
    loaded.loadFromData(GetDataSet()->fieldByName(QStringLiteral("GLogoTipo"))->asBytes());
    picture = loaded;
}

void TEmpresas::qryDadosAfterOpen(platform::db::DataSet &dataSet)
{
    TPessoas::qryDadosAfterOpen(dataSet);
    // Runs after the base handler and clears the required flag on every field of qryDados.
    for (Field *field : dataSet.fields())
        field->setRequired(false);
}

void TEmpresas::qryCnaeAfterOpen()
{
    for (Field *field : qryCnae->fields())
        field->setRequired(false);
    // Blank codes pass. Any other code must match at least one row of cnae, or validation fails
    // with an EValidationError.
    if (Field *codigo = qryCnae->findField(QStringLiteral("codigo"))) {
        codigo->onValidate = [this](Field &f) {
            const QString code = f.value().toString();
            if (code.trimmed().isEmpty())
                return;
            IConsultaPtr query
                = ConsultaFactory()->NewConsultaOn(qryCnae->database(), qryCnae->transaction());
            query->GetSQL().SetText(
                QStringLiteral("select count(*) from cnae where codigo = :codigo"));
            query->ParamByName(QStringLiteral("codigo")).setAsString(code);
            query->Open();
            const bool found = query->Fields().at(0)->asLargeInt() > 0;
            query->Close();
            if (!found)
                throw uAppCore::EValidationError(QStringLiteral(
                    "O CNAE informado não foi localizado, verifique e tente novamente"));
        };
    }
}

void TEmpresas::cdsDadosAfterOpen()
{
    // Done on every open, so cdsCnae follows the nested field of the data set that has just
    // opened.
    cdsCnae->setDataSetField(cdsDados->fieldByName(kCnaeField));
    Validate(cdsDados->findField(QStringLiteral("aemail")), &TValidadorCampos::ValidarEmail);
    Validate(cdsDados->findField(QStringLiteral("aenderecoweb")), &TValidadorCampos::ValidarURL);
    if (Field *municipio = cdsDados->findField(QStringLiteral("cod_municipio"))) {
        municipio->onValidate = [](Field &f) {
            const QString code = f.value().toString();
            // Only the length is checked. "3550308" (7 characters) passes, "355030" (6) fails, and
            // an empty value passes.
            if (!code.isEmpty() && code.size() != 7)
                throw uAppCore::EValidationError(
                    QStringLiteral("O código do município de ser com 7(sete) digitos, verifique e "
                                   "tente novamente."));
        };
    }
}

void TEmpresas::cdsDadosAfterScroll()
{
    // Does not fire for a row without a code, such as a freshly inserted company whose code is
    // still null.
    if (!cdsDados->fieldByName(QStringLiteral("acodemp"))->isNull() && m_onCompanyChanged)
        m_onCompanyChanged(this);
}

void TEmpresas::cdsDadosBeforeDelete()
{
    // Deleting each activity row first puts those deletions in the same apply as the company's own
    // deletion. Each deleteRecord removes the current row, so the loop ends when cdsCnae is empty.
    cdsCnae->first();
    while (!cdsCnae->isEmpty())
        cdsCnae->deleteRecord();
}

void TEmpresas::cdsCnaeAfterOpen()
{
    // The server side fills the keys: the activity rows' fields are not
    // required, as on qryCnae.
    for (Field *field : cdsCnae->fields())
        field->setRequired(false);
    if (Field *f = cdsCnae->findField(QStringLiteral("cnae_id")))
        f->setVisible(false);
    if (Field *f = cdsCnae->findField(QStringLiteral("acodemp")))
        f->setVisible(false);
    if (Field *f = cdsCnae->findField(QStringLiteral("codigo")))
        f->setDisplayLabel(QStringLiteral("Código"));
    if (Field *f = cdsCnae->findField(QStringLiteral("descricao")))
        f->setDisplayLabel(QStringLiteral("Descrição"));
}

void TEmpresas::DSCnaeDataChange(Field *field)
{
    // Returns early for other fields and for a null code. This covers the clear() calls and the
    // setValue calls below, which fire this handler again without looping.
    if (!field || field->fieldName().toLower() != QLatin1String("codigo") || field->isNull())
        return;
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(
        QStringLiteral("select id, descricao from cnae where codigo = :codigo"));
    query->ParamByName(QStringLiteral("codigo")).setAsString(field->asString());
    query->Open();
    // An unknown code clears the id, code and description of the activity row and tells the user.
    // The row itself stays.
    if (query->IsEmpty()) {
        query->Close();
        cdsCnae->fieldByName(QStringLiteral("cnae_id"))->clear();
        cdsCnae->fieldByName(QStringLiteral("codigo"))->clear();
        cdsCnae->fieldByName(QStringLiteral("descricao"))->clear();
        ui::userInterface().showMessage(
            ui::MessageKind::Information, QString(), QStringLiteral("CNAE não cadastrado"));
        return;
    }
    const QVariant id = query->GetFieldValue(QStringLiteral("id"));
    const QVariant descricao = query->GetFieldValue(QStringLiteral("descricao"));
    query->Close();
    cdsCnae->fieldByName(QStringLiteral("cnae_id"))->setValue(id);
    cdsCnae->fieldByName(QStringLiteral("descricao"))->setValue(descricao);
}

void TEmpresas::dspDadosUpdateData(ClientDataSet &delta)
{
    // acodemp, on the company and on its activity rows, and cnae_id are key columns used in
    // updates and WHERE clauses.
    const ProviderFlags key = InUpdate | InWhere | InKey;
    if (Field *f = delta.findField(QStringLiteral("acodemp")))
        f->setProviderFlags(key);
    Field *nested = delta.findField(kCnaeField);
    platform::db::DataSet *activities = nested ? nested->nestedDataSet() : nullptr;
    // Without the nested field, only the company's key flags are set.
    if (!activities)
        return;
    for (const char *name : {"cnae_id", "acodemp"})
        if (Field *f = activities->findField(QString::fromLatin1(name)))
            f->setProviderFlags(key);
    // codigo and descricao come from the joined cnae table, not from EMPRESAS_CNAE. Flags of 0
    // keep them out of the written SQL.
    for (const char *name : {"codigo", "descricao"})
        if (Field *f = activities->findField(QString::fromLatin1(name)))
            f->setProviderFlags(0);
}

void TEmpresas::dspDadosBeforeUpdateRecord(DataSetProvider &provider,
                                           platform::db::DataSet *source,
                                           ClientDataSet &delta,
                                           UpdateKind kind,
                                           bool &applied)
{
    // The base hook runs first, so rows are located as it decides. The activity insert then takes
    // its code from the master row: a new activity under company 7 is written with acodemp 7.
    TPessoas::dspDadosBeforeUpdateRecord(provider, source, delta, kind, applied);
    if (source == qryCnae && kind == UpdateKind::Insert) {
        platform::db::DataSet *company = delta.masterDataSet();
        if (company)
            delta.fieldByName(QStringLiteral("acodemp"))
                ->setNewValue(company->fieldByName(QStringLiteral("acodemp"))->value());
    }
}

void TEmpresas::dspDadosAfterUpdateRecord(platform::db::DataSet *source,
                                          ClientDataSet &delta,
                                          UpdateKind kind)
{
    // Only deletions of company rows are logged. Deletions of activity rows, including those made
    // by deleting a company, are not.
    if (source != qryDados || kind != UpdateKind::Delete)
        return;
    // The table's own key names the deleted company.
    const QVariant code = delta.fieldByName(QStringLiteral("acodemp"))->oldValue();
    TSysEventLogger logger(qryDados->database(), qryDados->transaction());
    // Logs an event of type 3 for the current user. The %.2d format pads the code to two digits,
    // so company 5 is logged as "CÓDIGO = 05".
    logger.LogEventOfCurrentUser(
        3, Format(QStringLiteral("EMPRESA EXCLUÍDA. CÓDIGO = %.2d"), {code.toInt()}));
}

TEmpresas *Empresas()
{
    return g_empresas;
}

TEmpresas *SetEmpresas(TEmpresas *empresas)
{
    // The pointer is not owned. The caller keeps the object alive and restores or clears the
    // pointer.
    TEmpresas *previous = g_empresas;
    g_empresas = empresas;
    return previous;
}

QString CodigoEmpresaAtual()
{
    // Empty while there is no company object, while its data set is closed or empty, and when the
    // current row's code is null.
    if (!g_empresas || !g_empresas->GetDataSet()->active() || g_empresas->GetDataSet()->isEmpty())
        return {};
    const QVariant code = g_empresas->GetCodigo();
    return code.isNull() ? QString() : code.toString();
}

QString CodigoEmpresaAtual(Database *database, Transaction *transaction)
{
    // Once the company object exists, its current row decides, and the given database and
    // transaction are not used.
    if (g_empresas)
        return CodigoEmpresaAtual();
    Statement st(*database, transaction);
    // Takes the lowest code, the same order FindAll uses, so the answer matches the company that
    // becomes current once the register is opened.
    st.setSql(QStringLiteral("SELECT FIRST 1 ACODEMP FROM CADEMP ORDER BY ACODEMP"));
    st.execute();
    // An empty CADEMP gives an empty string.
    const QVariant code = st.eof() ? QVariant() : st.value(0);
    st.close();
    return code.isNull() ? QString() : code.toString();
}
