#pragma once

// Identity, tax-number and bank accessors of the person and company
// registers, the photo loader and the CNPJ/CPF edit masks. The code and the
// name are the descendant's columns.

#include "src/data/dmAddrBizObj.h"

#include <QImage>

class TPessoas : public TAddrBizObj
{
    Q_OBJECT

public:
    explicit TPessoas(QObject *owner = nullptr);

    virtual QVariant GetCodigo() = 0;
    virtual QString GetNome() = 0;
    virtual void SetCodigo(const QVariant &value) = 0;
    virtual void SetNome(const QString &value) = 0;

    virtual void SetRazaoSocial(const QString &value);
    virtual QString GetRazaoSocial();
    virtual void SetFantasia(const QString &value);
    virtual QString GetFantasia();
    virtual void SetApelido(const QString &value);
    virtual QString GetApelido();
    virtual void SetTipo(const QString &value);
    virtual QString GetTipo();
    virtual void SetCgc(const QString &value);
    virtual QString GetCgc();
    virtual void SetCgf(const QString &value);
    virtual QString GetCgf();
    virtual void SetCpf(const QString &value);
    virtual QString GetCpf();
    virtual void SetRg(const QString &value);
    virtual QString GetRg();
    virtual void SetObservacoes(const QString &value);
    virtual QString GetObservacoes();
    virtual void SetCodBanco(const QString &value);
    virtual QString GetCodBanco();
    virtual void SetAgencia(const QString &value);
    virtual QString GetAgencia();
    virtual void SetConta(const QString &value);
    virtual QString GetConta();

    // The photo of the active record (blob GFoto), or the placeholder image
    // when it has none.
    virtual void CarregarFoto(QImage &picture);

protected:
    // After qryDados opens: the CNPJ and CPF masks on the fields present.
    virtual void qryDadosAfterOpen(platform::db::DataSet &dataSet);
};
