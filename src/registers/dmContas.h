#pragma once

// The financial accounts (table contas): cash, bank and person accounts of
// the current company. An account is linked to at most one customer
// (cliente_id) or supplier (fornecedor_id); the supplier register opens one
// for every new supplier.
//
// The register works on qryDados itself (cached updates written through
// IBUpdateSQL1 at once after every post and delete, in the query's
// transaction; the caller commits). A new account takes its ID from the
// generator contasidgen when it is posted. It starts on an empty result.

#include "lib/core/Formatting.h"
#include "src/data/dmDataSetBizObj.h"

#include <QDate>
#include <QString>
#include <QVariant>

// A refused account operation.
MDFE_DECLARE_EXCEPTION(EContaError, Exception);

class TContas : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TContas(QObject *owner = nullptr);
    ~TContas() override;

    // A null key answers false and leaves the current result open.
    bool Find(const QVariant &key) override;
    // FindAll(order, -1).
    bool FindAll(const QString &order) override;
    // The current company's accounts in that order (an ORDER BY text of the
    // code). Flags -1 and 7 list them all; otherwise bit 8 keeps the accounts
    // linked to nobody, and bits 2 "D", 4 "C", 1 "G" keep those types.
    bool FindAll(const QString &order, int flags);
    bool CheckExist(const QVariant &key) override;

    // Inserts an account of the current company in the query's transaction
    // and opens it; its ID. A blank name raises EContaError "Nome de Conta
    // inválido". The type is "D" for a debit account, "C" otherwise; the
    // balance starts at the initial balance.
    int CriarConta(const QString &nome,
                   const QString &numero,
                   const QVariant &grupoId,
                   bool checkLimite,
                   Currency limite,
                   bool debito,
                   bool permiteSaldoNegativo,
                   Currency saldoInicial,
                   const QDate &dataCriacao);

    // 1 linked to a customer, 2 to a supplier, 0 to nobody.
    int TipoVinculo();
    // Links the current account to the supplier and writes it at once; an
    // account already linked raises EContaError "Esta conta já está vinculada".
    void VincularFornecedor(int codigoFornecedor);

protected:
    void AfterConstruction() override;
    // A refused delete shows why in a warning box, the account stays, and
    // the operation ends in a silent abort.
    void qryDadosAfterDelete(platform::db::DataSet &dataSet) override;

private:
    void qryDadosBeforePost();
};

// The process-wide instance the start-up makes and frees at exit (not
// owned here); null outside that time.
TContas *Contas();
// Sets the process-wide instance; returns the previous one.
TContas *SetContas(TContas *instance);
