#pragma once

// The chart of accounts (table contas_contabeis): accounts addressed by
// their hierarchical code, the standard chart code (CICC) of the fixed
// accounts, and the automatic ledger account of every customer and supplier
// (created under the customer or supplier parent account when the suite
// keeps ledger accounts, that is when the configured customer code is 4).
//
// The CICC look-ups keep what they find in a process-wide cache, so a
// parent account is read from the database once per run; a code not found
// is not cached, so the next look-up reads again.

#include "src/data/dmDataSetBizObj.h"

#include <QString>
#include <QVariant>

#include <utility>

namespace platform::db {
class ClientDataSet;
class Database;
class Transaction;
} // namespace platform::db

class TContasContabeis : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TContasContabeis(QObject *owner = nullptr);
    ~TContasContabeis() override;

    platform::db::ClientDataSet *const cdsDados;

    platform::db::DataSet *GetDataSet() override;
    // The account of that hierarchical code ("1.1.02.001").
    bool Find(const QVariant &key) override;
    bool FindAll(const QString &order) override;
    // By row_id.
    bool CheckExist(const QVariant &key) override;

    // The current account has accounts below it / ledger entries.
    bool TemContasFilhas();
    bool TemLancamentos();

    // row_id and codigo of the account with that CICC; raise
    // uAppCore::ERecNotFoundError "Conta correspondente ao CICC <cicc> não foi
    // localizada. Por favor atualize o plano de contas e tente novamente" when
    // the chart has none. Read on the given database and transaction, or on the
    // connection's when none is given.
    static int IdPorCicc(const QString &cicc,
                         platform::db::Database *database = nullptr,
                         platform::db::Transaction *transaction = nullptr);
    static QString CodigoPorCicc(const QString &cicc,
                                 platform::db::Database *database = nullptr,
                                 platform::db::Transaction *transaction = nullptr);

    // The row_id of the person's automatic ledger account, created in the
    // given transaction when missing: "C-0000042" under CICC "1.1.02" (debit)
    // for customer 42, "F-0000042" under "2.1.01" (credit) for supplier 42,
    // coded as the parent's code followed by "." and the seven-digit person
    // code. Calling again for the same person finds the same account.
    static int ContaAutomaticaCliente(platform::db::Database *database,
                                      platform::db::Transaction *transaction,
                                      int codigo);
    static int ContaAutomaticaFornecedor(platform::db::Database *database,
                                         platform::db::Transaction *transaction,
                                         int codigo);

    // Empties the CICC cache (tests that change the chart under the program).
    static void LimparCacheCicc();

protected:
    enum class TLadoConta { Cliente, Fornecedor };

    // Reads the CICC from the chart and, when found, adds it to the cache.
    static void CarregarCicc(const QString &cicc,
                             platform::db::Database *database,
                             platform::db::Transaction *transaction);
    static int ContaAutomatica(platform::db::Database *database,
                               platform::db::Transaction *transaction,
                               TLadoConta lado,
                               int codigo);

    virtual void cdsDadosBeforeDelete();
    void dspDadosBeforeUpdateRecord(platform::db::DataSetProvider &provider,
                                    platform::db::DataSet *source,
                                    platform::db::ClientDataSet &delta,
                                    platform::db::UpdateKind kind,
                                    bool &applied) override;

private:
    // row_id and codigo of the CICC's account, from the cache or the chart.
    static std::pair<int, QString> ContaPorCicc(const QString &cicc,
                                                platform::db::Database *database,
                                                platform::db::Transaction *transaction);
};
