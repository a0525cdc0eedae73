#pragma once

// What the four MDF-e registers (vehicles, owners, drivers, insurers) share:
// the client data set cdsDados over the provider dspDados over the builder
// query qryDados, the row id drawn from the table's generator and the
// visible code from a counter of the sequence service when a new row is
// applied, the code of the last row opened or stored (UltimoCodigo), and
// the reconcile box of a refused apply.
//
// Each register's record check (Validar) runs before the row is posted, so
// a refused row never reaches the change log. A row is found by its code
// and, for the registers kept per company, by the current company.

#include "src/data/dmDataSetBizObj.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TCadastroMDFe : public TDataSetBizObj
{
    Q_OBJECT

public:
    ~TCadastroMDFe() override;

    platform::db::ClientDataSet *const cdsDados;

    // cdsDados.
    platform::db::DataSet *GetDataSet() override;
    // Reopens the register on the row of that code (a null key or -1 gives
    // an empty result); true when a row came back. The code is bound as a
    // parameter.
    bool Find(const QVariant &key) override;

    // codigo of the current row; 0 when empty.
    int GetCodigo();
    // The code of the row last opened or stored; 0 when there is none.
    int GetUltimoCodigo() const;

    QVariant UltimoCodigo;

    // How a register differs from the others.

    struct Definicao
    {
        QString tabela;         // "mdfe_veiculos"
        QString alias;          // the table's alias in qryDados ("o"), empty for none
        QString gerador;        // generator of row_id
        QString contador;       // counter of ultimos_numeros that gives codigo
        bool porEmpresa;        // rows belong to a company (acodempresa)
        QStringList campos;     // field list of qryDados ("*" when empty)
        QString tabelas;        // table text of qryDados (the table when empty)
        QStringList calculados; // columns read but never written
    };

protected:
    TCadastroMDFe(QObject *owner, Definicao definicao);

    const Definicao &definicao() const { return m_definicao; }

    // The record check of the register, run before every post; raises to
    // refuse the row.
    virtual void Validar() {}
    // Defaults of a new row beyond the company code.
    virtual void NovoRegistro() {}
    // Field hooks (validators, masks, text handlers) of a freshly opened
    // cdsDados.
    virtual void PrepararCampos() {}
    // The code of a row being stored; by default the next value of the
    // register's counter.
    virtual int ProximoCodigo();

    // Handler of cdsDados a register may extend (call the base first).
    virtual void cdsDadosAfterOpen();

    void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                    platform::db::DataSet *source,
                                    platform::db::ClientDataSet &delta,
                                    platform::db::UpdateKind kind,
                                    bool &applied) override;

    // The trimmed text of a field of the current row.
    QString Texto(const QString &field) const;

private:
    void cdsDadosNewRecord();
    void dspDadosUpdateData(platform::db::ClientDataSet &delta);
    QString Coluna(const QString &name) const;

    Definicao m_definicao;
};
