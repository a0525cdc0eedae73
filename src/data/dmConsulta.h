#pragma once

// The query object (TConsulta) and the process-wide factory that makes them.
//
// Three layers, as the query objects have always been built: qryDados runs
// the statement, the provider dspDados passes rows and commands between it
// and the client data set (the client may replace the statement text), and
// cdsDados holds the rows in memory with their change log; every IConsulta
// operation acts on cdsDados. Changing the SQL text closes cdsDados and
// makes the statement's named parameters available through Params() and
// ParamByName(). The select builder (GetSQLObj(), dialect 0) writes its
// text into the SQL list whenever it builds.

#include "src/data/IConsulta.h"

#include <QObject>

#include <memory>

namespace platform::db {
class ClientDataSet;
class DataSetProvider;
class QueryDataSet;
} // namespace platform::db

class TConsulta : public QObject, public IConsulta
{
    Q_OBJECT

public:
    // Binds the query to the given database and transaction. With an owner,
    // the owner frees the object and Interface() does not; without one, the
    // last reference from Interface() frees it.
    TConsulta(QObject *owner,
              platform::db::Transaction *transaction,
              platform::db::Database *database);
    ~TConsulta() override;

    // A new query object without owner, held by the returned reference.
    static IConsultaPtr New(platform::db::Database *database,
                            platform::db::Transaction *transaction);
    // A reference to this object; for an owned object it never frees it.
    IConsultaPtr Interface();
    bool IsOwned() const { return m_owned; }

    platform::db::QueryDataSet *const qryDados;
    platform::db::DataSetProvider *const dspDados;
    platform::db::ClientDataSet *const cdsDados;

    // IConsulta
    bool Eof() override;
    bool Bof() override;
    TSQLStrings &GetSQL() override { return m_sql; }
    void SetSQL(const QStringList &lines) override;
    const std::vector<platform::db::Field *> &Fields() override;
    platform::db::ParamList &Params() override;
    platform::db::ClientDataSet *DataSet() override { return cdsDados; }
    bool IsEmpty() override;
    QVariant GetFieldValue(const QString &name) override;
    void SetFieldValue(const QString &name, const QVariant &value) override;
    int RowsAffected() override { return m_rowsAffected; }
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
    void Insert() override;
    void Delete() override;
    void Cancel() override;
    void Post() override;
    int ApplyUpdates() override;
    void DisableControls() override;
    void EnableControls() override;
    platform::db::Field *FieldByName(const QString &name) override;
    platform::db::Field *FindField(const QString &name) override;
    platform::db::Param &ParamByName(const QString &name) override;
    ISQLObjPtr GetSQLObj() override { return m_sqlObj; }

private:
    void SQLChanged();

    TSQLStrings m_sql;
    ISQLObjPtr m_sqlObj;
    std::weak_ptr<IConsulta> m_self;
    int m_rowsAffected = 0;
    bool m_owned;
};

class TConsultaFactory : public IConsultaFactory
{
public:
    IConsultaPtr NewConsulta() override;
    IConsultaPtr CreateConsulta() override;
    IConsultaPtr NewConsultaOn(platform::db::Database *database,
                               platform::db::Transaction *transaction) override;
};
