#pragma once

// The number and counter service: document numbers per model, series and
// environment, the per-company counters of the registers' visible codes, the
// per-station coupon counter and the batch ("lote") numbers of the
// electronic documents.
//
// The service keeps only the database and the transaction it was made on;
// every counter moves inside that transaction and the caller decides when it
// commits. A number drawn on a transaction that is rolled back is given back.
// A counter row that does not exist yet is made with 0 in a short
// transaction of its own, committed at once, before the counter moves: two
// workstations making the same row never wait for each other's saves. A
// transaction that cannot see a row made after it began (a snapshot) gets a
// plain exception saying so.
// Two workstations drawing from the same counter meet on the row lock of the
// update: taking a number tries again, up to thirty times, after a short
// random pause, and only when the other workstation still holds the row does
// it fail with a lock conflict (platform::db::DbError, LockConflict) whose
// message says so. With "wait" the statement itself waits first.

#include <QString>
#include <QVariant>

#include <memory>

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

class ISequencias
{
public:
    virtual ~ISequencias() = default;

    virtual int NextNFeNumber(int serie, int increment) = 0;
    virtual int NFeNumber(int serie, int ambiente, int increment) = 0;
    virtual int NextNFCeNumber(int serie, int increment) = 0;
    virtual int NFCeNumber(int serie, int ambiente, int increment) = 0;
    virtual int NextValue(const QString &column, int increment) = 0;
    virtual void SetValueIfEqual(const QString &column, int newValue, int expected) = 0;
    virtual void SetValue(const QString &column, int value) = 0;
    virtual int GetSequenceValue(const QString &name, const QString &companyCode, int increment)
        = 0;
    virtual int IncrementValue(const QString &column, int unused, int increment) = 0;
    virtual int NextDocNumber(const QString &model, int serie, int increment) = 0;
    virtual int DocNumber(const QString &model, int serie, int ambiente, int increment) = 0;
    virtual void SetDocNumber(const QString &model, int serie, int number) = 0;
    virtual void SetDocNumberForEnv(const QString &model, int serie, int ambiente, int number) = 0;
    virtual int NextStationCouponNumber(int stationId, int increment) = 0;
    virtual int NextNFeLot(const QVariant &company, int increment) = 0;
    virtual int NextNFCeLot(const QVariant &company, int increment) = 0;
    virtual int NextMDFeLot(const QVariant &company, int increment) = 0;
    virtual int SetNFeLot(const QVariant &company, int value) = 0;
    virtual int SetNFCeLot(const QVariant &company, int value) = 0;
    virtual int SetMDFeLot(const QVariant &company, int value) = 0;
};
using ISequenciasPtr = std::shared_ptr<ISequencias>;

class TSequencias : public ISequencias
{
public:
    // Neither is owned; the transaction must be active when a number is drawn.
    TSequencias(platform::db::Database *database, platform::db::Transaction *transaction);

    static ISequenciasPtr Create(platform::db::Database *database,
                                 platform::db::Transaction *transaction);

    // Document numbers of NF-e, on the environment of the settings row
    // (column ambiente) unless one is given.
    int NextNFeNumber(int serie, int increment) override;
    int NFeNumber(int serie, int ambiente, int increment) override;
    // NFC-e, on the NFC-e environment (column nfce_ambiente) unless given.
    int NextNFCeNumber(int serie, int increment) override;
    int NFCeNumber(int serie, int ambiente, int increment) override;
    // MDF-e numbers of an environment and series.
    int MDFeNumber(int serie, int ambiente, int increment);

    // The counter column of the current company's row of ultimos_numeros,
    // after adding the increment (0 or less only reads it). The row is
    // created with every counter at 0 when the company has none. A column
    // name that is not a plain identifier raises uAppCore::EArgumentoInvalido.
    int NextValue(const QString &column, int increment) override;
    void SetValueIfEqual(const QString &column, int newValue, int expected) override;
    void SetValue(const QString &column, int value) override;
    // The named counter of tbl_sequencias through obter_valor_sequencia.
    int GetSequenceValue(const QString &name, const QString &companyCode, int increment) override;
    int IncrementValue(const QString &column, int unused, int increment) override;

    // By model code: "00", "01", "37" the company counters ult_romaneio,
    // ult_nota, ult_cupom (series ignored); "55" NF-e, "65" NFC-e, "58" MDF-e.
    // Model 58 uses the MDF-e environment of the settings row (column
    // ambiente_mdfe), so the numbering dialog and saving share one counter.
    // Any other model raises uAppCore::EOperacaoInvalida before any statement.
    int NextDocNumber(const QString &model, int serie, int increment) override;
    int DocNumber(const QString &model, int serie, int ambiente, int increment) override;
    void SetDocNumber(const QString &model, int serie, int number) override;
    void SetDocNumberForEnv(const QString &model, int serie, int ambiente, int number) override;

    int NextStationCouponNumber(int stationId, int increment) override;

    // Batch counters of a company ("1" when the company is empty or null).
    int NextNFeLot(const QVariant &company, int increment) override;
    int NextNFCeLot(const QVariant &company, int increment) override;
    int NextMDFeLot(const QVariant &company, int increment) override;
    // Sets the company's batch counter (a value of 0 or less changes nothing)
    // and returns it as read back for that same company.
    int SetNFeLot(const QVariant &company, int value) override;
    int SetNFCeLot(const QVariant &company, int value) override;
    int SetMDFeLot(const QVariant &company, int value) override;

    platform::db::Database *database() const { return m_database; }
    platform::db::Transaction *transaction() const { return m_transaction; }

private:
    int SetLot(const QString &name, const QVariant &company, int value, const QString &failure);
    QString CounterOfModel(const QString &model) const;

    platform::db::Database *m_database;
    platform::db::Transaction *m_transaction;
};
