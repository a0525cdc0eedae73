#pragma once

// The states register (table REGIOES, one row per Brazilian state, keyed by
// its two letters). Its main use in the MDF-e side is turning a state's
// letters into its IBGE code (ObterCodigoUF). Rows are edited directly in
// qryDados, whose cached changes are written at once after each post or
// delete. The three rates the suite relies on (sales, purchases, added-value
// margin) must lie within 0..100.

#include "src/data/dmDataSetBizObj.h"

class TRegioes : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TRegioes(QObject *owner = nullptr);
    ~TRegioes() override;

    // The state of those letters; true when found.
    bool Find(const QVariant &key) override;
    bool FindAll(const QString &order) override;
    // Counts in a query of its own: qryDados does not move.
    bool CheckExist(const QVariant &key) override;

    // Columns of the current row.
    double GetIcmsVenda();
    QString GetCodigoUF();
    // The IBGE code of the state, empty when the letters have no row.
    QString LocalizarCodigoUF(const QString &uf);
    // The same through a module of its own, freed whatever happens.
    static QString ObterCodigoUF(const QString &uf);

private:
    void qryDadosAfterOpenRegioes();
    void qryDadosNewRecord();
};
