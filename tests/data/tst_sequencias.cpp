// ctest-labels: db
// The number and counter service on a real database: company counters,
// document numbers per model, environment and series, the station coupon
// counter and the batch numbers, inside the caller's transaction.

#include "lib/core/uAppCore.h"
#include "platform/db/DbError.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/uSequencias.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using platform::db::DbError;
using testsupport::services::ServicesTest;

namespace {

// Tests for TSequencias, run against a real database through the ServicesTest fixture. Each check
// builds a fresh service over db() and tr(), so draws run inside the fixture's transaction and are
// read back with plain SQL. The checks cover company counters in ultimos_numeros, document numbers
// routed by model either to those company columns or to per-environment and per-series tables, the
// station coupon counter, and batch numbers kept in tbl_sequencias. The later tests open a second
// attachment with read_committed, rec_version and nowait transactions. These produce row-lock
// conflicts, short waits, committed row creation and snapshot visibility cases.
class Sequencias : public ServicesTest
{
protected:
    // A new service bound to the fixture's database and current transaction. Tests call this again
    // for each draw instead of keeping one object.
    TSequencias seq() { return TSequencias(db(), tr()); }

    // Reads a company counter column, and only for company '1'. Tests that switch company read
    // their own rows with their own SQL.
    int counter(const QString &column)
    {
        return scalar(QStringLiteral("select %1 from ultimos_numeros where acodempresa = '1'")
                          .arg(column))
            .toInt();
    }

    QVariant mdfeCounter(int ambiente, int serie)
    {
        // Returns a QVariant so a missing row can be told apart from a zero. isValid() is false
        // when no row matches the environment and series.
        return scalar(QStringLiteral("select num_doc from ultimos_numeros_mdfe where ambiente = "
                                     ":a and num_serie = :s"),
                      {{"a", ambiente}, {"s", serie}});
    }

    // The MDF-e and NF-e environments of the settings row, reloaded.
    void setEnvironments(int ambiente, int ambienteMdfe)
    {
        // Changes every settings row: ambiente is the NF-e environment and ambiente_mdfe the MDF-e
        // one. The reload below lets the service pick up the new values.
        execute(QStringLiteral("update tabparam set ambiente = :a, ambiente_mdfe = :m"),
                {{"a", ambiente}, {"m", ambienteMdfe}});
        m_config->Reload();
    }
};

TEST_F(Sequencias, FirstDrawCreatesTheCompanyRowWithEveryCounterAtZero)
{
    // With the table empty, the first draw has to insert the company row itself.
    execute(QStringLiteral("delete from ultimos_numeros"));
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 1), 1);
    // Exactly one row is created for the company, not one per counter.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ultimos_numeros")).toInt(), 1);
    // ult_cliente was never drawn yet reads 0, so the created row starts its other counters at
    // zero rather than null.
    EXPECT_EQ(counter(QStringLiteral("ult_cliente")), 0);
    // The second draw updates that same row: 1 + 1 = 2.
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 1), 2);
}

TEST_F(Sequencias, RegisterCountersCountFromZero)
{
    // ult_seguradora is not in the row the service creates; its column
    // default keeps it from staying null (and every insurer code 0).
    for (const char *column :
         {"ult_veiculo", "ult_cond_veiculo", "ult_prop_veiculo", "ult_seguradora"}) {
        SCOPED_TRACE(column);
        // The table is emptied for each column, so every column's first draw on a new row gives 1
        // and its second gives 2.
        execute(QStringLiteral("delete from ultimos_numeros"));
        EXPECT_EQ(seq().NextValue(QLatin1String(column), 1), 1);
        EXPECT_EQ(seq().NextValue(QLatin1String(column), 1), 2);
    }
}

TEST_F(Sequencias, ZeroIncrementReadsWithoutChanging)
{
    execute(QStringLiteral("delete from ultimos_numeros"));
    // Increment 0 on an empty table still creates the row, as the count below shows, and returns
    // the stored 0.
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_mdfe"), 0), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ultimos_numeros")).toInt(), 1);
    seq().NextValue(QStringLiteral("ult_mdfe"), 5);
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_mdfe"), 0), 5);
    // A negative increment acts like zero: the counter stays at 5 and is not lowered to 2.
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_mdfe"), -3), 5);
    // The result is 5 + 2 = 7; the middle argument 999 does not set the counter here.
    EXPECT_EQ(seq().IncrementValue(QStringLiteral("ult_mdfe"), 999, 2), 7);
}

TEST_F(Sequencias, NullCounterCountsFromZero)
{
    // A null stored counter is read as 0, so the next draw gives 1.
    execute(QStringLiteral("update ultimos_numeros set ult_veiculo = null"));
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 1), 1);
    execute(QStringLiteral("update ultimos_numeros_mdfe set num_doc = null"));
    // Arguments are model, series, environment and increment. The nulled MDF-e row for environment
    // 2, series 1 also counts from zero.
    EXPECT_EQ(seq().DocNumber(QStringLiteral("58"), 1, 2, 1), 1);
}

TEST_F(Sequencias, CounterNamesAreIdentifiersOnly)
{
    // A column name carrying SQL text is refused with EArgumentoInvalido, both when drawing and
    // when setting.
    EXPECT_THROW(seq().NextValue(QStringLiteral("ult_veiculo = 0 where 1=1 --"), 1),
                 uAppCore::EArgumentoInvalido);
    EXPECT_THROW(seq().SetValue(QStringLiteral("ult_nota; drop table mdfe"), 1),
                 uAppCore::EArgumentoInvalido);
}

TEST_F(Sequencias, SetValueAndSetValueIfEqual)
{
    seq().SetValue(QStringLiteral("ult_nota"), 40);
    EXPECT_EQ(counter(QStringLiteral("ult_nota")), 40);
    // The third argument is the value expected in the counter. 39 does not match the stored 40, so
    // nothing changes.
    seq().SetValueIfEqual(QStringLiteral("ult_nota"), 50, 39);
    EXPECT_EQ(counter(QStringLiteral("ult_nota")), 40);
    // The stored 40 matches, so the counter takes 50.
    seq().SetValueIfEqual(QStringLiteral("ult_nota"), 50, 40);
    EXPECT_EQ(counter(QStringLiteral("ult_nota")), 50);
}

TEST_F(Sequencias, CompanyCountersAreKeptPerCompany)
{
    // A second company. m_empresas->Find makes a company current, and company counters follow it.
    execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (2, 'SEGUNDA')"));
    ASSERT_TRUE(m_empresas->Find(1));
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 1), 1);
    ASSERT_TRUE(m_empresas->Find(2));
    // Company 2 starts its own row: 1, then 2. Company 1's counter is left alone.
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 1), 1);
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 1), 2);
    ASSERT_TRUE(m_empresas->Find(1));
    // Back on company 1, a zero-increment read still gives 1.
    EXPECT_EQ(seq().NextValue(QStringLiteral("ult_veiculo"), 0), 1);
}

// Which company counter each fiscal model of the company counters draws.
TEST_F(Sequencias, CompanyModelsDrawTheirCounters)
{
    // Models 00, 01 and 37 draw the company columns ult_romaneio, ult_nota and ult_cupom.
    const struct
    {
        const char *model;
        const char *column;
    } cases[] = {{"00", "ult_romaneio"}, {"01", "ult_nota"}, {"37", "ult_cupom"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        seq().SetValue(QLatin1String(c.column), 10);
        // With series 7 the draw goes to the company column: set 10, next 11. DocNumber with
        // increment 1 then gives 12.
        EXPECT_EQ(seq().NextDocNumber(QLatin1String(c.model), 7, 1), 11);
        EXPECT_EQ(seq().DocNumber(QLatin1String(c.model), 7, 1, 1), 12);
        // SetDocNumber writes the same company column the draws read.
        seq().SetDocNumber(QLatin1String(c.model), 7, 30);
        EXPECT_EQ(counter(QLatin1String(c.column)), 30);
    }
}

// Model 58 numbers follow the MDF-e environment setting, per environment
// and series, whatever the NF-e environment is.
TEST_F(Sequencias, MDFeNumbersPerEnvironmentAndSeries)
{
    // ambiente is the NF-e environment and ambienteMdfe the MDF-e one. The cases run in order and
    // share the counters, so later expectations build on earlier draws.
    const struct
    {
        const char *name;
        int ambiente;
        int ambienteMdfe;
        int serie;
        int draws;
        int expected;
    } cases[] = {
        {"homologacao serie 1", 1, 2, 1, 1, 1},
        {"homologacao serie 1 again", 1, 2, 1, 2, 3},
        {"producao serie 1 counts alone", 2, 1, 1, 1, 1},
        {"homologacao serie 2 counts alone", 1, 2, 2, 1, 1},
        {"homologacao serie 1 keeps its count", 2, 2, 1, 1, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setEnvironments(c.ambiente, c.ambienteMdfe);
        int number = 0;
        for (int i = 0; i < c.draws; ++i)
            number = seq().NextDocNumber(QStringLiteral("58"), c.serie, 1);
        EXPECT_EQ(number, c.expected);
        // The stored row is found by the MDF-e environment, not the NF-e one.
        EXPECT_EQ(mdfeCounter(c.ambienteMdfe, c.serie).toInt(), c.expected);
    }
}

TEST_F(Sequencias, MissingMDFeRowIsCreatedWithZero)
{
    setEnvironments(1, 2);
    // No row exists yet for environment 2, series 9.
    EXPECT_FALSE(mdfeCounter(2, 9).isValid());
    // Increment 0 creates the missing row with 0 and returns 0. The next draw then gives 1.
    EXPECT_EQ(seq().NextDocNumber(QStringLiteral("58"), 9, 0), 0);
    EXPECT_EQ(mdfeCounter(2, 9).toInt(), 0);
    EXPECT_EQ(seq().NextDocNumber(QStringLiteral("58"), 9, 1), 1);
}

TEST_F(Sequencias, SettingAnMDFeNumberUsesTheSameCounterAsDrawing)
{
    setEnvironments(1, 2);
    // SetDocNumber takes its environment from the settings (2 here), so it writes the same row
    // that NextDocNumber draws from.
    seq().SetDocNumber(QStringLiteral("58"), 1, 100);
    EXPECT_EQ(mdfeCounter(2, 1).toInt(), 100);
    EXPECT_EQ(seq().NextDocNumber(QStringLiteral("58"), 1, 1), 101);
    // The numbering dialog names the environment; a missing row is inserted.
    seq().SetDocNumberForEnv(QStringLiteral("58"), 5, 1, 42);
    EXPECT_EQ(seq().DocNumber(QStringLiteral("58"), 5, 1, 0), 42);
    // The value is written as given, even -1.
    seq().SetDocNumberForEnv(QStringLiteral("58"), 5, 1, -1);
    EXPECT_EQ(seq().DocNumber(QStringLiteral("58"), 5, 1, 0), -1);
}

// For model 58, an MDF-e environment of 0, 3 or 255 is refused by all four entry points with the
// same validation message.
TEST_F(Sequencias, MDFeNumbersRefuseAnEnvironmentOtherThanOneOrTwo)
{
    for (int ambiente : {0, 3, 255}) {
        SCOPED_TRACE(ambiente);
        setEnvironments(1, ambiente);
        const QString message
            = QStringLiteral("O ambiente do MDF-e configurado é inválido (%1). Informe 1 "
                             "(Produção) ou 2 (Homologação) nas configurações e tente novamente")
                  .arg(ambiente);
        // The message includes the configured value, so each loop builds its own expected text.
        const std::function<void()> calls[] = {
            [&] { seq().NextDocNumber(QStringLiteral("58"), 1, 1); },
            [&] { seq().SetDocNumber(QStringLiteral("58"), 1, 10); },
            [&] { seq().DocNumber(QStringLiteral("58"), 1, ambiente, 0); },
            [&] { seq().SetDocNumberForEnv(QStringLiteral("58"), 1, ambiente, 10); },
        };
        for (const auto &call : calls) {
            try {
                call();
                // ADD_FAILURE, unlike FAIL, lets the remaining calls in the list still be checked.
                ADD_FAILURE() << "no exception";
            } catch (const uAppCore::EValidationError &e) {
                EXPECT_EQ(e.message(), message);
            }
        }
        // A refused call leaves no counter row behind for that environment.
        EXPECT_FALSE(mdfeCounter(ambiente, 1).isValid()) << "no counter row was made";
    }
    // The NF-e counters know no such rule.
    setEnvironments(3, 2);
    // NF-e model 55 with environment 3 does not raise.
    EXPECT_NO_THROW(seq().DocNumber(QStringLiteral("55"), 1, 3, 0));
}

TEST_F(Sequencias, NFeAndNFCeNumbersUseTheirOwnEnvironments)
{
    // NF-e follows ambiente (1) and NFC-e (model 65) follows nfce_ambiente (2). Each gets its row
    // in its own table under its own environment.
    execute(QStringLiteral("update tabparam set ambiente = 1, nfce_ambiente = 2"));
    m_config->Reload();
    EXPECT_EQ(seq().NextNFeNumber(1, 1), 1);
    EXPECT_EQ(scalar(QStringLiteral("select num_nota from ultimos_numeros_nfe where ambiente = 1 "
                                    "and num_serie = 1"))
                  .toInt(),
              1);
    EXPECT_EQ(seq().NextDocNumber(QStringLiteral("65"), 1, 1), 1);
    EXPECT_EQ(scalar(QStringLiteral("select num_nota from ultimos_numeros_nfce where ambiente = 2 "
                                    "and num_serie = 1"))
                  .toInt(),
              1);
    // Model 55's set and draw use the NF-e row: set 9, next 10.
    seq().SetDocNumber(QStringLiteral("55"), 1, 9);
    EXPECT_EQ(seq().NextDocNumber(QStringLiteral("55"), 1, 1), 10);
}

TEST_F(Sequencias, UnknownModelsAreRefusedBeforeAnyStatement)
{
    // The table is emptied so the count below can show that no company row was created.
    execute(QStringLiteral("delete from ultimos_numeros"));
    try {
        seq().NextDocNumber(QStringLiteral("57"), 1, 1);
        FAIL() << "no error";
    } catch (const uAppCore::EOperacaoInvalida &e) {
        // The draw path's message speaks of a "Modelo de NF", while the set-for-environment path
        // below speaks of a "Modelo de Documento".
        EXPECT_EQ(e.message(), QStringLiteral("Sequencia p/ o Modelo de NF 57 não implementado"));
    }
    try {
        seq().SetDocNumberForEnv(QStringLiteral("02"), 1, 1, 5);
        FAIL() << "no error";
    } catch (const uAppCore::EOperacaoInvalida &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Sequencia p/ o Modelo de Documento 02 não implementado"));
    }
    // Zero rows: neither refused call inserted the company row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ultimos_numeros")).toInt(), 0);
}

TEST_F(Sequencias, StationCouponCounter)
{
    // The second argument is the increment: 1, then 1 + 2 = 3, then increment 0 reads 3.
    EXPECT_EQ(seq().NextStationCouponNumber(1, 1), 1);
    EXPECT_EQ(seq().NextStationCouponNumber(1, 2), 3);
    EXPECT_EQ(seq().NextStationCouponNumber(1, 0), 3);
    try {
        // With first argument 99, a draw with increment 1 fails with this message, while increment
        // 0 returns 0.
        seq().NextStationCouponNumber(99, 1);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Falha ao gerar número da nota"));
    }
    EXPECT_EQ(seq().NextStationCouponNumber(99, 0), 0);
}

TEST_F(Sequencias, BatchNumbersPerCompanyAndKind)
{
    // The first argument is the company. A null QVariant and an empty string both draw company
    // '1''s counter, which is why this and the next draw give 1 and 2.
    EXPECT_EQ(seq().NextMDFeLot(QVariant(), 1), 1);
    EXPECT_EQ(seq().NextMDFeLot(QStringLiteral(""), 1), 2);
    // Company 1 reads the same counter: still 2 with increment 0.
    EXPECT_EQ(seq().NextMDFeLot(1, 0), 2); // "1", the same counter
    // NF-e and NFC-e batches have counters of their own, as does company 2's MDF-e batch.
    EXPECT_EQ(seq().NextNFeLot(1, 1), 1);
    EXPECT_EQ(seq().NextNFCeLot(1, 1), 1);
    EXPECT_EQ(seq().NextMDFeLot(2, 1), 1);
    // The MDF-e batch is stored under the name ult_num_lote_mdfe, with company '1' at 2.
    EXPECT_EQ(scalar(QStringLiteral("select valor from tbl_sequencias where acodempresa = '1' and "
                                    "nome = 'ult_num_lote_mdfe'"))
                  .toInt(),
              2);
}

TEST_F(Sequencias, SettingABatchNumberReadsBackTheCompanyGiven)
{
    // Company 7 is not the current company (1): the value read back is 7's.
    EXPECT_EQ(seq().NextMDFeLot(1, 5), 5);
    // SetMDFeLot returns the value read back for company 7, not for the current company.
    EXPECT_EQ(seq().SetMDFeLot(7, 50), 50);
    // Company 7 continues from the set value: 50 + 1 = 51.
    EXPECT_EQ(seq().NextMDFeLot(7, 1), 51);
    // Company 1's counter stays at 5.
    EXPECT_EQ(seq().NextMDFeLot(1, 0), 5);
    // 0 (or less) changes nothing and answers the stored value.
    EXPECT_EQ(seq().SetMDFeLot(7, 0), 51);
    // SetNFeLot and SetNFCeLot also return the stored value. A null company for the NFC-e set
    // writes company 1, as the next read of 8 shows.
    EXPECT_EQ(seq().SetNFeLot(7, 3), 3);
    EXPECT_EQ(seq().SetNFCeLot(QVariant(), 8), 8);
    EXPECT_EQ(seq().NextNFCeLot(1, 0), 8);
}

TEST_F(Sequencias, RollbackGivesTheNumberBackButACommittedBatchStaysUsed)
{
    setEnvironments(1, 2);
    const int first = seq().NextDocNumber(QStringLiteral("58"), 3, 1);
    // rollbackRetaining undoes the MDF-e draw, so the same number is drawn again.
    tr()->rollbackRetaining();
    EXPECT_EQ(seq().NextDocNumber(QStringLiteral("58"), 3, 1), first);

    // The batch number is drawn in a session of its own and committed at
    // once: the caller's later rollback does not give it back.
    const QString company = QStringLiteral("rb");
    // A separate session and transaction, committed at once, stands for the draw done in a session
    // of its own.
    IConnectionSessionPtr session = connection().NewSession(QString());
    session->StartTransaction();
    const int lot = TSequencias(db(), session->GetTransaction()).NextMDFeLot(company, 1);
    session->Commit();
    // Rolling back the fixture's transaction does not touch the committed batch, so the next draw
    // gives lot + 1.
    tr()->rollbackRetaining();
    session->StartTransaction();
    EXPECT_EQ(TSequencias(db(), session->GetTransaction()).NextMDFeLot(company, 1), lot + 1);
    session->Rollback();
}

TEST_F(Sequencias, TwoWorkstationsWithNowaitMeetALockConflict)
{
    // A second workstation: its own attachment and a "nowait" transaction.
    auto other = database().connect();
    platform::db::Transaction otherTr(other.get());
    // nowait makes the second station's blocked update fail at once instead of waiting.
    otherTr.setParams({"read_committed", "rec_version", "nowait"});

    IConnectionSessionPtr mine = connection().NewSession(QString());
    mine->StartTransaction();
    // A zero-increment draw, committed, creates the row first. The conflict below then comes from
    // the row lock, not from creating the row.
    TSequencias(db(), mine->GetTransaction()).NextMDFeLot(QStringLiteral("lock"), 0);
    mine->Commit();

    mine->StartTransaction();
    otherTr.start();
    // This station's draw holds the updated row in its open transaction.
    TSequencias(db(), mine->GetTransaction()).NextMDFeLot(QStringLiteral("lock"), 1);
    try {
        TSequencias(other.get(), &otherTr).NextMDFeLot(QStringLiteral("lock"), 1);
        FAIL() << "no lock conflict";
    } catch (const DbError &e) {
        // The error is classed as a lock conflict, and its message names the counter.
        EXPECT_EQ(e.category(), DbError::Category::LockConflict);
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O contador ult_num_lote_mdfe está sendo alterado por outra estação")))
            << e.message().toStdString();
    }
    // Both rollbacks leave the counter at its committed value.
    otherTr.rollback();
    mine->Rollback();

    // Once the first station commits, the second draws the next number.
    mine->StartTransaction();
    const int drawn
        = TSequencias(db(), mine->GetTransaction()).NextMDFeLot(QStringLiteral("lock"), 1);
    mine->Commit();
    otherTr.start();
    // After the first station commits, the second sees that number and draws drawn + 1.
    EXPECT_EQ(TSequencias(other.get(), &otherTr).NextMDFeLot(QStringLiteral("lock"), 1), drawn + 1);
    otherTr.rollback();
    other->close();
}

TEST_F(Sequencias, ACounterTheOtherWorkstationLetsGoSoonIsTakenWithoutAnError)
{
    // The other workstation holds each counter in its open transaction (on
    // the counter's first use, creating its row) and commits a moment later:
    // the draw here waits it out and takes the next number.
    setEnvironments(2, 2);
    const struct
    {
        const char *name;
        // Each case takes the service by rvalue so one lambda can draw through either attachment.
        std::function<int(TSequencias &&)> draw;
        bool firstUse;
    } cases[] = {
        {"document number",
         [](TSequencias &&s) { return s.MDFeNumber(41, 2, 1); },
         false},
        {"document number, first use",
         [](TSequencias &&s) { return s.MDFeNumber(42, 2, 1); },
         true},
        {"batch", [](TSequencias &&s) { return s.NextMDFeLot(QStringLiteral("espera"), 1); }, false},
        {"company counter",
         [](TSequencias &&s) { return s.NextValue(QStringLiteral("ult_veiculo"), 1); },
         false},
    };
    auto other = database().connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        platform::db::Transaction otherTr(other.get());
        otherTr.setParams({"read_committed", "rec_version", "nowait"});
        // In the other cases a committed first draw makes sure the row exists, so the hold is on
        // an existing row.
        if (!c.firstUse) {
            otherTr.start();
            c.draw(TSequencias(other.get(), &otherTr));
            otherTr.commit();
        }
        otherTr.start();
        // The other station draws and holds that change in its open transaction.
        const int theirs = c.draw(TSequencias(other.get(), &otherTr));
        // The thread commits after 150 ms. It captures otherTr by reference and is joined before
        // otherTr goes out of scope.
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            otherTr.commit();
        });
        int mine = 0;
        try {
            // The draw through the fixture's transaction is expected to wait for that commit and
            // not raise.
            mine = c.draw(seq());
        } catch (const DbError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        letGo.join();
        // It takes the number after the other station's.
        EXPECT_EQ(mine, theirs + 1);
        // Undoes this side's draw so the next case starts from committed values only.
        tr()->rollbackRetaining();
    }
    other->close();
}

TEST_F(Sequencias, AFreshCounterTheOtherWorkstationDrewFirstGivesTheSameMessage)
{
    // Neither counter exists yet: the first workstation draws from both in
    // its open transaction (the rows themselves are made and committed at
    // once), and the second meets them on the row lock.
    auto other = database().connect();
    platform::db::Transaction otherTr(other.get());
    otherTr.setParams({"read_committed", "rec_version", "nowait"});
    // The MDF-e environment is set to 2 before either station draws.
    setEnvironments(2, 2);

    IConnectionSessionPtr mine = connection().NewSession(QString());
    mine->StartTransaction();
    // This station draws a new batch counter and a new MDF-e number for series 77 in its open
    // transaction.
    TSequencias(db(), mine->GetTransaction()).NextMDFeLot(QStringLiteral("novo"), 1);
    TSequencias(db(), mine->GetTransaction()).MDFeNumber(77, 2, 1);
    otherTr.start();
    const struct
    {
        const char *counter;
        std::function<void()> draw;
    } cases[] = {
        {"ult_num_lote_mdfe",
         [&] {
             TSequencias(other.get(), &otherTr).NextMDFeLot(QStringLiteral("novo"), 1);
         }},
        {"ultimos_numeros_mdfe",
         [&] {
             TSequencias(other.get(), &otherTr).MDFeNumber(77, 2, 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.counter);
        try {
            c.draw();
            ADD_FAILURE() << "no conflict";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("O contador %1 está sendo alterado por outra estação")
                    .arg(QLatin1String(c.counter))))
                << e.message().toStdString();
        }
    }
    otherTr.rollback();
    mine->Rollback();
    other->close();
}

// A counter row the caller's transaction needs is made and committed at
// once, with 0, in a transaction of its own: another workstation making the
// same row never waits for the caller's save. What the draw adds stays in
// the caller's transaction and is given back by its rollback.
TEST_F(Sequencias, AFreshCounterRowIsCommittedAtOnceAndTheDrawStaysInTheTransaction)
{
    setEnvironments(1, 2);
    const struct
    {
        const char *name;
        std::function<int()> draw;
        const char *row; // the counter as committed, from another attachment
        int drawn;
    } cases[] = {
        {"MDF-e number",
         [&] { return seq().NextDocNumber(QStringLiteral("58"), 61, 1); },
         "select num_doc from ultimos_numeros_mdfe where ambiente = 2 and num_serie = 61",
         1},
        {"NF-e number",
         [&] { return seq().NFeNumber(61, 1, 1); },
         "select num_nota from ultimos_numeros_nfe where ambiente = 1 and num_serie = 61",
         1},
        {"NFC-e number",
         [&] { return seq().NFCeNumber(61, 2, 1); },
         "select num_nota from ultimos_numeros_nfce where ambiente = 2 and num_serie = 61",
         1},
        {"MDF-e number set",
         [&] {
             seq().SetDocNumberForEnv(QStringLiteral("58"), 62, 2, 500);
             return seq().DocNumber(QStringLiteral("58"), 62, 2, 0);
         },
         "select num_doc from ultimos_numeros_mdfe where ambiente = 2 and num_serie = 62",
         500},
        {"company counter",
         [&] {
             // Each rollback below takes the company away again.
             execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (3, "
                                    "'TERCEIRA')"));
             EXPECT_TRUE(m_empresas->Find(3));
             return seq().NextValue(QStringLiteral("ult_veiculo"), 1);
         },
         "select ult_veiculo from ultimos_numeros where acodempresa = '3'",
         1},
        {"batch",
         [&] { return seq().NextMDFeLot(QStringLiteral("fresca"), 1); },
         "select valor from tbl_sequencias where acodempresa = 'fresca' and nome = "
         "'ult_num_lote_mdfe'",
         1},
    };
    auto other = database().connect();
    // Reads through another attachment in a transaction of its own, so it sees only committed
    // data. A missing row gives an invalid QVariant.
    auto committed = [&](const char *sql) {
        platform::db::Transaction otherTr(other.get());
        otherTr.setParams({"read_committed", "rec_version", "nowait"});
        otherTr.start();
        platform::db::Statement st(*other, &otherTr);
        st.setSql(QLatin1String(sql));
        st.execute();
        const QVariant value = st.eof() ? QVariant() : st.value(0);
        otherTr.commit();
        return value;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No row before the draw.
        EXPECT_FALSE(committed(c.row).isValid());
        EXPECT_EQ(c.draw(), c.drawn);
        // After the draw, the committed row holds 0. The draw's own increment is still uncommitted
        // in the fixture's transaction.
        EXPECT_EQ(committed(c.row), QVariant(0));
        tr()->rollbackRetaining();
        // After rollback, the same number is drawn again from the committed 0.
        EXPECT_EQ(c.draw(), c.drawn) << "the rolled-back number is given back";
        tr()->rollbackRetaining();
        // Restores company 1, which the company-counter case switched to 3.
        ASSERT_TRUE(m_empresas->Find(1));
    }
    // The rows stay committed at 0, which counts as no row at all.
    platform::db::Transaction otherTr(other.get());
    // The committed rows outlive the fixture's rollbacks, so they are deleted here and committed.
    otherTr.start();
    platform::db::Statement st(*other, &otherTr);
    for (const char *sql : {"delete from ultimos_numeros_mdfe where num_serie in (61, 62)",
                            "delete from ultimos_numeros_nfe where num_serie = 61",
                            "delete from ultimos_numeros_nfce where num_serie = 61",
                            "delete from ultimos_numeros where acodempresa = '3'",
                            "delete from tbl_sequencias where acodempresa = 'fresca'"}) {
        st.setSql(QLatin1String(sql));
        st.execute();
    }
    otherTr.commit();
    other->close();
}

// A transaction reading a snapshot older than a counter row another
// workstation made cannot use that row: it says so, rather than waiting or
// taking the row for one being altered.
TEST_F(Sequencias, ACounterMadeAfterTheSnapshotBeganEndsInAClearMessage)
{
    setEnvironments(1, 2);
    execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (4, 'QUARTA')"));
    ASSERT_TRUE(m_empresas->Find(4));
    const struct
    {
        const char *counter;
        std::function<int(TSequencias &&)> draw;
    } cases[] = {
        {"ultimos_numeros_mdfe",
         [](TSequencias &&s) {
             return s.MDFeNumber(63, 2, 1);
         }},
        {"ultimos_numeros",
         [](TSequencias &&s) {
             return s.NextValue(QStringLiteral("ult_veiculo"), 1);
         }},
        {"ult_num_lote_mdfe",
         [](TSequencias &&s) {
             return s.NextMDFeLot(QStringLiteral("snap"), 1);
         }},
    };
    auto other = database().connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.counter);
        platform::db::Transaction snapshot(db());
        // concurrency gives this transaction a snapshot taken at start(), before the other station
        // creates the row.
        snapshot.setParams({"concurrency", "wait"});
        // The default action is rollback.
        snapshot.setDefaultAction(platform::db::Transaction::Action::Rollback);
        snapshot.start();
        platform::db::Transaction otherTr(other.get());
        otherTr.setParams({"read_committed", "rec_version", "nowait"});
        otherTr.start();
        // The counter is new, so the other station's first draw gives 1, and it is committed.
        EXPECT_EQ(c.draw(TSequencias(other.get(), &otherTr)), 1);
        otherTr.commit();
        try {
            // The snapshot cannot see the committed row.
            c.draw(TSequencias(db(), &snapshot));
            ADD_FAILURE() << "drew from a row the snapshot cannot see";
        } catch (const DbError &e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("O contador %1 foi criado depois do início desta operação e ainda "
                               "não pode ser usado por ela. Tente novamente.")
                    .arg(QLatin1String(c.counter))))
                << e.message().toStdString();
        }
        // Each case starts a new snapshot before the next row is made.
        snapshot.rollback();
    }
    other->close();
    // Restores company 1 after the switch to company 4 above.
    ASSERT_TRUE(m_empresas->Find(1));
}

} // namespace
