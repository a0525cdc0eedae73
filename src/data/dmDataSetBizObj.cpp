/*
 * A business object over a data set with cached updates. qryDados reads through the design
 * database and transaction, IBUpdateSQL1 writes its changes, and a provider can serve the same
 * rows to client data sets. Most methods act on whatever GetDataSet returns, which is qryDados
 * here, while GetSQL, SetSQL, Params, RowsAffected and Data always use qryDados. When the working
 * set is qryDados, each post or delete is applied at once and a cancel discards cached changes.
 * Save posts, checks for pending work and applies it, turning apply failures into exceptions.
 */
#include "src/data/dmDataSetBizObj.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "src/data/dmConnection.h"

using namespace platform::db;

void RegistrarErroAoAplicar(const platform::db::UpdateError &error)
{
    // Errors that Database::lostToTheCut accepts are logged once at info level, not as failures.
    // Any other error logs its message and, when the engine gave one, a second line with the
    // engine text.
    if (Database::lostToTheCut(std::make_exception_ptr(error))) {
        GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: alterações não "
                                         "gravadas (%1)")
                              .arg(error.message()));
        return;
    }
    GetLogger()->Error(error.message());
    if (!error.engineMessage().isEmpty())
        GetLogger()->Error(QStringLiteral("Banco de dados: %1").arg(error.engineMessage()));
}

TDataSetBizObj::TDataSetBizObj(QObject *owner)
    : TBizObj(owner)
    , qryDados(new TkxIBQuery(this))
    , IBUpdateSQL1(new UpdateSql(this))
    , qryFind(new QueryDataSet(this))
    , dspDados(new DataSetProvider(this))
    , trsConsulta(new Transaction(DesignDatabase(), this))
{
    qryDados->setObjectName(QStringLiteral("qryDados"));
    IBUpdateSQL1->setObjectName(QStringLiteral("IBUpdateSQL1"));
    qryFind->setObjectName(QStringLiteral("qryFind"));
    dspDados->setObjectName(QStringLiteral("dspDados"));
    trsConsulta->setObjectName(QStringLiteral("trsConsulta"));
    // trsConsulta gets the default session parameters and rolls back when ended implicitly; both
    // queries below use the design transaction, not this one.
    trsConsulta->setParams(TConnection::DefaultSessionParams());
    trsConsulta->setDefaultAction(Transaction::Action::Rollback);
    // The static_cast lets one initializer list hold both queries under a single type.
    for (QueryDataSet *q : {static_cast<QueryDataSet *>(qryDados), qryFind}) {
        q->setDatabase(DesignDatabase());
        q->setTransaction(DesignTransaction());
    }
    // Edits stay in the query's cache until applied, and IBUpdateSQL1 supplies the statements that
    // write them.
    qryDados->setCachedUpdates(true);
    qryDados->setUpdateObject(IBUpdateSQL1);
    // These hooks run after each post, delete and cancel of qryDados; the handlers act only when
    // qryDados is also the working data set.
    qryDados->afterPost = [this](platform::db::DataSet &ds) {
        qryDadosAfterPost(ds);
    };
    qryDados->afterDelete = [this](platform::db::DataSet &ds) {
        qryDadosAfterDelete(ds);
    };
    qryDados->afterCancel = [this](platform::db::DataSet &ds) {
        qryDadosAfterCancel(ds);
    };
    // An update error is neither retried nor skipped: it reaches the caller.
    qryDados->onUpdateError
        = [](QueryDataSet &, const Exception &, UpdateKind, UpdateAction &action) {
              action = UpdateAction::Fail;
          };
    dspDados->setDataSet(qryDados);
    // Before each record is applied, the provider's update mode is set from the kind of change.
    dspDados->beforeUpdateRecord = [this](DataSetProvider &p,
                                          platform::db::DataSet *source,
                                          ClientDataSet &delta,
                                          UpdateKind kind,
                                          bool &applied) {
        dspDadosBeforeUpdateRecord(p, source, delta, kind, applied);
    };
    dspDados->beforeApplyUpdates = [this](DataSetProvider &p) {
        dspDadosBeforeApplyUpdates(p);
    };
    dspDados->afterApplyUpdates = [this](DataSetProvider &p) {
        dspDadosAfterApplyUpdates(p);
    };
}

TDataSetBizObj::~TDataSetBizObj() = default;

void TDataSetBizObj::AfterConstruction()
{
    // With no criteria factory the module keeps a null criteria.
    m_criteria = GetCriteriaFactory() ? GetCriteriaFactory()->NewCriteria() : nullptr;
}

platform::db::DataSet *TDataSetBizObj::GetDataSet()
{
    return qryDados;
}

bool TDataSetBizObj::Find(const QVariant &)
{
    // Raises EAbstractError here, as FindAll and CheckExist do; Insert relies on Find to open the
    // data.
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

bool TDataSetBizObj::FindAll(const QString &)
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

bool TDataSetBizObj::CheckExist(const QVariant &)
{
    throw EAbstractError(QStringLiteral("Abstract Error"));
}

bool TDataSetBizObj::Eof()
{
    return GetDataSet()->eof();
}

bool TDataSetBizObj::Bof()
{
    return GetDataSet()->bof();
}

QStringList TDataSetBizObj::GetSQL()
{
    return qryDados->sql();
}

void TDataSetBizObj::SetSQL(const QStringList &lines)
{
    qryDados->setSql(lines);
}

const std::vector<Field *> &TDataSetBizObj::Fields()
{
    return GetDataSet()->fields();
}

ParamList &TDataSetBizObj::Params()
{
    return qryDados->params();
}

bool TDataSetBizObj::IsEmpty()
{
    return IsDataSetEmpty(*GetDataSet());
}

QVariant TDataSetBizObj::GetFieldValue(const QString &name)
{
    return GetDataSet()->fieldByName(name)->value();
}

void TDataSetBizObj::SetFieldValue(const QString &name, const QVariant &value)
{
    GetDataSet()->fieldByName(name)->setValue(value);
}

int TDataSetBizObj::RowsAffected()
{
    return int(qryDados->rowsAffected());
}

DataPacket TDataSetBizObj::Data()
{
    // Fetches a data packet through the provider with an empty command text and the current
    // parameters of qryDados.
    return dspDados->getData(QString(), qryDados->params());
}

void TDataSetBizObj::Refresh()
{
    GetDataSet()->refresh();
}

void TDataSetBizObj::Close()
{
    GetDataSet()->close();
}

void TDataSetBizObj::Execute()
{
    // Always raises EOperacaoInvalida; statements are not executed through this object.
    throw uAppCore::EOperacaoInvalida(
        QStringLiteral("Ainda não há suporte a essa função. Desculpe"));
}

void TDataSetBizObj::First()
{
    GetDataSet()->first();
}

void TDataSetBizObj::Last()
{
    GetDataSet()->last();
}

void TDataSetBizObj::Next()
{
    GetDataSet()->next();
}

void TDataSetBizObj::Prior()
{
    GetDataSet()->prior();
}

void TDataSetBizObj::Open()
{
    GetDataSet()->open();
}

void TDataSetBizObj::Edit()
{
    GetDataSet()->edit();
}

void TDataSetBizObj::Insert()
{
    // The query stays open behind the provider of a client data set, so
    // the working data set must be open too.
    if (!qryDados->active() || !GetDataSet()->active())
        Find(QVariant());
    GetDataSet()->insert();
}

void TDataSetBizObj::Delete()
{
    GetDataSet()->deleteRecord();
}

void TDataSetBizObj::Cancel()
{
    GetDataSet()->cancel();
}

void TDataSetBizObj::Save()
{
    platform::db::DataSet *ds = GetDataSet();
    // An edit in progress is posted first, so it counts as a pending change.
    if (IsDataSetEditing(*ds))
        ds->post();
    // A query without cached updates wrote each change on post, so nothing is left to apply.
    if (!UsesCachedUpdates())
        return;
    if (!HasPendingChanges())
        return;
    // A positive count means records failed. With no reconcile handler the first recorded error is
    // raised; otherwise EAbort is raised.
    if (ApplyUpdates() > 0) {
        auto *cds = qobject_cast<ClientDataSet *>(ds);
        if (cds && !cds->onReconcileError && !cds->lastApplyErrors().isEmpty())
            throw Exception(cds->lastApplyErrors().first());
        throw EAbort();
    }
}

int TDataSetBizObj::ApplyUpdates()
{
    platform::db::DataSet *ds = GetDataSet();
    // A query reports failure by raising, since its update error handler chooses Fail, so reaching
    // the return means 0 errors. A client data set returns its own count, and any other data set
    // applies nothing.
    if (auto *query = qobject_cast<QueryDataSet *>(ds)) {
        query->applyUpdates();
        return 0;
    }
    if (auto *cds = qobject_cast<ClientDataSet *>(ds))
        return cds->applyUpdates(0);
    return 0;
}

void TDataSetBizObj::CancelUpdates()
{
    GetDataSet()->cancelUpdates();
}

void TDataSetBizObj::EnableControls()
{
    GetDataSet()->enableControls();
}

void TDataSetBizObj::DisableControls()
{
    GetDataSet()->disableControls();
}

Field *TDataSetBizObj::FieldByName(const QString &name)
{
    return GetDataSet()->fieldByName(name);
}

Field *TDataSetBizObj::FindField(const QString &name)
{
    return GetDataSet()->findField(name);
}

Param &TDataSetBizObj::ParamByName(const QString &name)
{
    // Parameters belong to the working client data set when there is one, else to qryDados.
    if (auto *cds = qobject_cast<ClientDataSet *>(GetDataSet()))
        return cds->paramByName(name);
    return qryDados->paramByName(name);
}

int TDataSetBizObj::RecordCount()
{
    return GetDataSet()->recordCount();
}

IBizObjEditPtr TDataSetBizObj::GetBizObjEdit()
{
    // Shares ownership when the module is already held by a shared_ptr.
    if (std::shared_ptr<TDataSetBizObj> self = weak_from_this().lock())
        return self;
    // Made without Create/New, or owned with the reference Create returned
    // already gone: the module is freed by its owner or creator, so the
    // interface lends it without owning it.
    return IBizObjEditPtr(static_cast<IBizObjEdit *>(this), [](IBizObjEdit *) {});
}

bool TDataSetBizObj::HasPendingChanges()
{
    platform::db::DataSet *ds = GetDataSet();
    const bool editing = IsDataSetEditing(*ds);
    // Query and client data sets also count changes posted but not yet applied: one posted insert
    // gives changeCount 1 and true. Other data sets report only an edit in progress.
    if (qobject_cast<QueryDataSet *>(ds) || qobject_cast<ClientDataSet *>(ds))
        return editing || ds->changeCount() > 0;
    return editing;
}

bool TDataSetBizObj::UsesCachedUpdates()
{
    if (auto *query = qobject_cast<QueryDataSet *>(GetDataSet()))
        return query->cachedUpdates();
    // Data sets other than a query keep a change log, so they are treated as cached.
    return true;
}

void TDataSetBizObj::qryDadosAfterPost(platform::db::DataSet &)
{
    // With qryDados as the working set, each post is written at once; with another working data
    // set, changes wait for Save.
    if (UsesCachedUpdates() && GetDataSet() == qryDados)
        ApplyUpdates();
}

void TDataSetBizObj::qryDadosAfterDelete(platform::db::DataSet &)
{
    if (UsesCachedUpdates() && GetDataSet() == qryDados)
        ApplyUpdates();
}

void TDataSetBizObj::qryDadosAfterCancel(platform::db::DataSet &)
{
    // Discards the cached changes of qryDados, so a cancelled edit leaves nothing to apply.
    if (UsesCachedUpdates() && GetDataSet() == qryDados)
        CancelUpdates();
}

void TDataSetBizObj::dspDadosBeforeUpdateRecord(
    DataSetProvider &provider, platform::db::DataSet *, ClientDataSet &, UpdateKind kind, bool &)
{
    // A delete finds the row by its key alone; inserts and modifications use WhereChanged.
    provider.setUpdateMode(kind == UpdateKind::Delete ? UpdateMode::WhereKeyOnly
                                                      : UpdateMode::WhereChanged);
}

void TDataSetBizObj::dspDadosBeforeApplyUpdates(DataSetProvider &)
{
    // The provider works in the caller's transaction; the query transaction
    // is left alone while it does.
}

void TDataSetBizObj::dspDadosAfterApplyUpdates(DataSetProvider &)
{
    // Restores Rollback as the implicit end of trsConsulta after every apply, the same value the
    // constructor set.
    trsConsulta->setDefaultAction(Transaction::Action::Rollback);
}
