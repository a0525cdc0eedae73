#pragma once

// Address accessors over the working data set, so forms and reports read and
// write an address without knowing the register's column names. Descendants
// override single accessors where their columns differ.

#include "src/data/dmDataSetBizObj.h"

class TAddrBizObj : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TAddrBizObj(QObject *owner = nullptr);

    virtual void SetEndereco(const QString &value);
    virtual QString GetEndereco();
    virtual void SetBairro(const QString &value);
    virtual QString GetBairro();
    virtual void SetCidade(const QString &value);
    virtual QString GetCidade();
    virtual void SetUf(const QString &value);
    virtual QString GetUf();
    virtual void SetCep(const QString &value);
    virtual QString GetCep();
    virtual void SetFone(const QString &value);
    virtual QString GetFone();
    virtual void SetEmail(const QString &value);
    virtual QString GetEmail();
    virtual void SetSite(const QString &value);
    virtual QString GetSite();

    // Street number (nnumero) and the municipality code (cod_municipio).
    qint32 GetNumero();
    QString GetCodMunicipio();

protected:
    void SetText(const QString &field, const QString &value);
    QString GetText(const QString &field);
};
