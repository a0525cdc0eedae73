#pragma once

// The base of the one-table registers: the main query qryDados (a builder
// query with cached updates written through IBUpdateSQL1), the look-up query
// qryFind, the provider dspDados over qryDados (descendants that work
// through a client data set add cdsDados and return it from GetDataSet),
// and the query transaction trsConsulta. Forms drive any register through
// IDataSetBizObj and IBizObjEdit without knowing its class.
//
// Saving posts a pending edit and applies the pending changes. A failed
// apply never passes silently: when the client data set has a reconcile
// handler (which shows the error) Save ends in a silent abort, otherwise
// the first error's message is raised.

#include "lib/core/uCriteria.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Provider.h"
#include "src/data/dmBizObj.h"
#include "src/data/kxIBQuery.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace platform::db {
class UpdateError;
class UpdateSql;
} // namespace platform::db

// A register that does not offer an operation.
MDFE_DECLARE_EXCEPTION(EAbstractError, Exception);

// Logs a row the server refused while a data set was applied, as its
// reconcile handler shows it: the message, and the engine's own text when
// the message says it in Portuguese. A row cut off by the program's end is
// no refusal: it is said at INFO, as what the end interrupted.
void RegistrarErroAoAplicar(const platform::db::UpdateError &error);

class IBizObjEdit
{
public:
    virtual ~IBizObjEdit() = default;
    virtual void Edit() = 0;
    virtual void Save() = 0;
};
using IBizObjEditPtr = std::shared_ptr<IBizObjEdit>;

class IDataSetBizObj
{
public:
    virtual ~IDataSetBizObj() = default;
    virtual bool Eof() = 0;
    virtual bool Bof() = 0;
    virtual QStringList GetSQL() = 0;
    virtual void SetSQL(const QStringList &lines) = 0;
    virtual const std::vector<platform::db::Field *> &Fields() = 0;
    virtual platform::db::ParamList &Params() = 0;
    // Always null: forms bind through the module's own data sources.
    virtual platform::db::DataSet *DataSet() = 0;
    virtual bool IsEmpty() = 0;
    virtual QVariant GetFieldValue(const QString &name) = 0;
    virtual void SetFieldValue(const QString &name, const QVariant &value) = 0;
    virtual int RowsAffected() = 0;
    virtual platform::db::DataPacket Data() = 0;
    virtual void Refresh() = 0;
    virtual void Close() = 0;
    virtual void Execute() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Open() = 0;
    virtual void Prior() = 0;
    virtual void Edit() = 0;
    virtual void Insert() = 0;
    virtual void Delete() = 0;
    virtual void Cancel() = 0;
    virtual void Save() = 0;
    virtual int ApplyUpdates() = 0;
    virtual void EnableControls() = 0;
    virtual void DisableControls() = 0;
    virtual platform::db::Field *FieldByName(const QString &name) = 0;
    virtual platform::db::Field *FindField(const QString &name) = 0;
    virtual platform::db::Param &ParamByName(const QString &name) = 0;
    virtual int RecordCount() = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrior() = 0;
    virtual bool HasNext() = 0;
    virtual bool HasPrior() = 0;
    virtual IBizObjEditPtr GetBizObjEdit() = 0;
};
using IDataSetBizObjPtr = std::shared_ptr<IDataSetBizObj>;

class TDataSetBizObj : public TBizObj,
                       public IDataSetBizObj,
                       public IBizObjEdit,
                       public std::enable_shared_from_this<TDataSetBizObj>
{
    Q_OBJECT

public:
    explicit TDataSetBizObj(QObject *owner = nullptr);
    ~TDataSetBizObj() override;

    TkxIBQuery *const qryDados;
    platform::db::UpdateSql *const IBUpdateSQL1;
    platform::db::QueryDataSet *const qryFind;
    platform::db::DataSetProvider *const dspDados;
    platform::db::Transaction *const trsConsulta;

    // The criteria object taken from the criteria factory at construction.
    ICriteriaPtr Criteria() const { return m_criteria; }

    // The working data set: qryDados unless a descendant works through its
    // client data set.
    virtual platform::db::DataSet *GetDataSet();
    // Reopens the register on one key (a null key gives an empty result);
    // true when found. Abstract here.
    virtual bool Find(const QVariant &key);
    // Opens the whole register in the given order; true when not empty.
    virtual bool FindAll(const QString &order);
    virtual bool CheckExist(const QVariant &key);

    // IDataSetBizObj and IBizObjEdit
    bool Eof() override;
    bool Bof() override;
    QStringList GetSQL() override;
    void SetSQL(const QStringList &lines) override;
    const std::vector<platform::db::Field *> &Fields() override;
    platform::db::ParamList &Params() override;
    platform::db::DataSet *DataSet() override { return nullptr; }
    bool IsEmpty() override;
    QVariant GetFieldValue(const QString &name) override;
    void SetFieldValue(const QString &name, const QVariant &value) override;
    int RowsAffected() override;
    platform::db::DataPacket Data() override;
    void Refresh() override;
    void Close() override;
    void Execute() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Open() override;
    void Prior() override;
    void Edit() override;
    // Opens an empty result first (Find with a null key) when qryDados or
    // the working data set is closed.
    void Insert() override;
    void Delete() override;
    void Cancel() override;
    void Save() override;
    int ApplyUpdates() override;
    void EnableControls() override;
    void DisableControls() override;
    platform::db::Field *FieldByName(const QString &name) override;
    platform::db::Field *FindField(const QString &name) override;
    platform::db::Param &ParamByName(const QString &name) override;
    int RecordCount() override;
    void MoveFirst() override { First(); }
    void MoveLast() override { Last(); }
    void MoveNext() override { Next(); }
    void MovePrior() override { Prior(); }
    bool HasNext() override { return !Eof(); }
    bool HasPrior() override { return !Bof(); }
    // This same object, whatever way it was made, for its whole life: shared
    // with its owning reference when one exists, lent otherwise.
    IBizObjEditPtr GetBizObjEdit() override;

    // Editing, or changes not yet written.
    bool HasPendingChanges();
    // A query data set: its cached-updates setting; any other: true.
    bool UsesCachedUpdates();
    void CancelUpdates();

protected:
    void AfterConstruction() override;

    // Handlers of qryDados: writes at once after a post or delete, drops the
    // cache after a cancel.
    virtual void qryDadosAfterPost(platform::db::DataSet &dataSet);
    virtual void qryDadosAfterDelete(platform::db::DataSet &dataSet);
    virtual void qryDadosAfterCancel(platform::db::DataSet &dataSet);
    // Handlers of dspDados. The base record hook locates deleted rows by the
    // key alone and other rows by the key and the changed columns;
    // descendants call it first from their own.
    virtual void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                            platform::db::DataSet *source,
                                            platform::db::ClientDataSet &delta,
                                            platform::db::UpdateKind kind,
                                            bool &applied);
    virtual void dspDadosBeforeApplyUpdates(platform::db::DataSetProvider &provider);
    virtual void dspDadosAfterApplyUpdates(platform::db::DataSetProvider &provider);

private:
    ICriteriaPtr m_criteria;
};
