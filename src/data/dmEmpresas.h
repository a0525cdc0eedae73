#pragma once

// The register of the companies that use the system (table CADEMP), each
// with its economic activity codes (EMPRESAS_CNAE, resolved against the
// reference table cnae) nested in its row. The process-wide instance,
// positioned on the current company, is where the whole system takes the
// current company from: its code enters the queries of most modules, the
// counters of the sequence service and new operators; its state feeds the
// MDF-e controller.
//
// Companies are edited in cdsDados and its nested cdsCnae and saved in one
// apply (company rows first, activity rows as nested changes). Deleting a
// company deletes its activity rows in the same apply and logs one event of
// type 3.

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "src/data/dmPessoas.h"

#include <functional>
#include <memory>

class TConfig;

class TEmpresas : public TPessoas
{
    Q_OBJECT

public:
    using CompanyChangedEvent = std::function<void(QObject *sender)>;

    explicit TEmpresas(QObject *owner = nullptr);
    ~TEmpresas() override;

    platform::db::DataSource *const DSMD;
    platform::db::QueryDataSet *const qryCnae;
    platform::db::ClientDataSet *const cdsDados;
    platform::db::ClientDataSet *const cdsCnae;
    platform::db::DataSource *const DSCnae;

    platform::db::DataSet *GetDataSet() override;
    // The company of the code, bound as a parameter; true when found.
    bool Find(const QVariant &key) override;
    // Every company by code (the first is the current one); the order
    // argument plays no part.
    bool FindAll(const QString &order = QString()) override;
    bool CheckExist(const QVariant &key) override;

    QVariant GetCodigo() override;
    void SetCodigo(const QVariant &value) override;
    QString GetNome() override;
    void SetNome(const QString &value) override;
    QString GetFantasia() override;
    void SetFantasia(const QString &value) override;
    QString GetSite() override;
    void SetSite(const QString &value) override;
    // Municipal registration.
    virtual QString GetIm();
    virtual void SetIm(const QString &value);
    // Tax regime code (CRT) as text.
    QString GetCrt();
    // The logo (GLogoTipo) as the blob gives it: empty without one.
    void CarregarFoto(QImage &picture) override;

    void SetOnCompanyChanged(CompanyChangedEvent handler)
    {
        m_onCompanyChanged = std::move(handler);
    }

    // The module's private settings row, on qryDados' database and transaction.
    TConfig *GetConfig() const { return m_config.get(); }

protected:
    void AfterConstruction() override;
    void qryDadosAfterOpen(platform::db::DataSet &dataSet) override;
    void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                    platform::db::DataSet *source,
                                    platform::db::ClientDataSet &delta,
                                    platform::db::UpdateKind kind,
                                    bool &applied) override;

private:
    void cdsDadosAfterOpen();
    void cdsDadosAfterScroll();
    void cdsDadosBeforeDelete();
    void qryCnaeAfterOpen();
    void cdsCnaeAfterOpen();
    void DSCnaeDataChange(platform::db::Field *field);
    void dspDadosUpdateData(platform::db::ClientDataSet &delta);
    void dspDadosAfterUpdateRecord(platform::db::DataSet *source,
                                   platform::db::ClientDataSet &delta,
                                   platform::db::UpdateKind kind);

    std::shared_ptr<TConfig> m_config;
    CompanyChangedEvent m_onCompanyChanged;
};

// The process-wide company object (null until the start-up makes it).
TEmpresas *Empresas();
// Sets it (not owned); returns the previous one.
TEmpresas *SetEmpresas(TEmpresas *empresas);

// The current company's code as text: the process-wide company object's
// code, empty while there is none.
QString CodigoEmpresaAtual();
// The same, or, before the company object exists, the code of the company
// the start-up will make current (the first row of CADEMP), read in the
// given transaction.
QString CodigoEmpresaAtual(platform::db::Database *database,
                           platform::db::Transaction *transaction);
