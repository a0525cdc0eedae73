// ctest-labels: db
// The states register: a state's letters to its IBGE code, the rates that
// must lie within 0..100, the defaults of a new row and the look-ups that
// leave the working data set where it was.

#include "lib/core/uAppCore.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "src/registers/dmRegioes.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

using testsupport::services::ServicesTest;

namespace {

// Adds nothing to the inherited fixture, so every test here starts from the seeded states table
// that ServicesTest provides.
class Regioes : public ServicesTest
{
};

TEST_F(Regioes, LettersGiveTheStatesCode)
{
    // ObterCodigoUF is static, so it needs no instance; it returns the code as two-digit text, so
    // "CE" gives "23" and not a number.
    EXPECT_EQ(TRegioes::ObterCodigoUF(QStringLiteral("CE")), QStringLiteral("23"));
    EXPECT_EQ(TRegioes::ObterCodigoUF(QStringLiteral("SP")), QStringLiteral("35"));
    // Unknown letters give an empty string and no exception; callers must test isEmpty() rather
    // than catch.
    EXPECT_TRUE(TRegioes::ObterCodigoUF(QStringLiteral("XX")).isEmpty());
    // The letters are a value, never part of the statement.
    EXPECT_TRUE(TRegioes::ObterCodigoUF(QStringLiteral("CE' or '1'='1")).isEmpty());

    // LocalizarCodigoUF is the instance form: besides returning the code it moves the data set
    // onto the found row, which is why GetCodigoUF on the next line reads the same "33" from the
    // current record.
    auto regioes = TBizObj::New<TRegioes>(nullptr);
    EXPECT_EQ(regioes->LocalizarCodigoUF(QStringLiteral("RJ")), QStringLiteral("33"));
    EXPECT_EQ(regioes->GetCodigoUF(), QStringLiteral("33"));
    // A miss also returns empty; where the row is left after a miss is not checked here.
    EXPECT_TRUE(regioes->LocalizarCodigoUF(QStringLiteral("ZZ")).isEmpty());
}

TEST_F(Regioes, ExistenceCheckLeavesTheCurrentRow)
{
    auto regioes = TBizObj::New<TRegioes>(nullptr);
    // An empty filter lists every state, and 27 rows is the whole seeded set; the count check
    // fails if the seed or the filter changes.
    ASSERT_TRUE(regioes->FindAll(QString()));
    EXPECT_EQ(regioes->RecordCount(), 27);
    // Moving two rows off the first one means a CheckExist that quietly returned to the first row
    // would be caught by the compare below.
    regioes->Next();
    regioes->Next();
    const QString atual = regioes->FieldByName(QStringLiteral("auf"))->asString();
    EXPECT_TRUE(regioes->CheckExist(QStringLiteral("MG")));
    EXPECT_FALSE(regioes->CheckExist(QStringLiteral("QQ")));
    EXPECT_EQ(regioes->FieldByName(QStringLiteral("auf"))->asString(), atual);
}

TEST_F(Regioes, NewStateStartsAtZeroAndRatesStayWithinZeroToHundred)
{
    auto regioes = TBizObj::New<TRegioes>(nullptr);
    // Precondition: "EX" is not in the seed, so the inserted row carries only the defaults a new
    // row gets.
    ASSERT_FALSE(regioes->Find(QStringLiteral("EX")));
    regioes->Insert();
    // Each rate of a fresh row must read 0.0 and not null; SCOPED_TRACE names the rate that fails.
    for (const char *taxa : {"nicmsvenda",
                             "nicmscompra",
                             "nicmslocal",
                             "nicmsvenda_nc",
                             "nicmsvenda_imp",
                             "nicmsvenda_imp_nc",
                             "mva"}) {
        SCOPED_TRACE(taxa);
        EXPECT_EQ(regioes->FieldByName(QString::fromLatin1(taxa))->asFloat(), 0.0);
    }
    // The tax flag of a new row defaults to "F" (false), read as text.
    EXPECT_EQ(regioes->FieldByName(QStringLiteral("destacaimpostoprafora"))->asString(),
              QStringLiteral("F"));

    platform::db::Field *venda = regioes->FieldByName(QStringLiteral("nicmsvenda"));
    // The display label is what the validation messages quote in parentheses, so the expected
    // texts below depend on it.
    venda->setDisplayLabel(QStringLiteral("ICMS Venda"));
    // Each case either must be accepted (mensagem null) or must throw EValidationError with
    // exactly that text; the bounds are inclusive, so 100.0 and 0.0 pass while 100.01 and -0.01
    // fail, and a null value fails as a required field.
    const struct
    {
        QVariant valor;
        const char *mensagem; // nullptr: accepted
    } casos[] = {
        {100.0, nullptr},
        {0.0, nullptr},
        {100.01, "Valor fora da faixa para o campo (ICMS Venda). Faixa de valores válidos: 0..100"},
        {-0.01, "Valor fora da faixa para o campo (ICMS Venda). Faixa de valores válidos: 0..100"},
        {QVariant(), "Campo requerido (ICMS Venda). Faixa de valores válidos: 0..100"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.valor.toString().toStdString());
        try {
            // A rejected value throws from setValue itself, before any post, so a bad rate never
            // reaches the row buffer.
            venda->setValue(caso.valor);
            EXPECT_EQ(caso.mensagem, nullptr);
        } catch (const uAppCore::EValidationError &e) {
            // If an accepted value threw, ASSERT_NE stops this case and prints the unexpected
            // message.
            ASSERT_NE(caso.mensagem, nullptr) << e.message().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.mensagem));
        }
    }
    // The local rate has no rule.
    regioes->FieldByName(QStringLiteral("nicmslocal"))->setValue(150.0);
    // Cancel discards the unposted row, so this test writes nothing.
    regioes->Cancel();
}

TEST_F(Regioes, PostedStateIsWrittenAtOnce)
{
    auto regioes = TBizObj::New<TRegioes>(nullptr);
    ASSERT_FALSE(regioes->Find(QStringLiteral("EX")));
    regioes->Insert();
    regioes->SetFieldValue(QStringLiteral("auf"), QStringLiteral("EX"));
    regioes->SetFieldValue(QStringLiteral("acoduf"), QStringLiteral("99"));
    regioes->SetFieldValue(QStringLiteral("anomeuf"), QStringLiteral("EXTERIOR"));
    regioes->SetFieldValue(QStringLiteral("nicmsvenda"), 12.0);
    // Save writes through at once: scalar queries the table directly, so the checks see stored
    // values and not the data set's buffer.
    regioes->Save();
    EXPECT_EQ(scalar(QStringLiteral("select acoduf from regioes where auf = 'EX'")).toString(),
              QStringLiteral("99"));
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select nicmsvenda from regioes where auf = 'EX'")).toDouble(), 12.0);

    // Find positions on the saved row again, which GetIcmsVenda and the Edit below both work on.
    ASSERT_TRUE(regioes->Find(QStringLiteral("EX")));
    EXPECT_DOUBLE_EQ(regioes->GetIcmsVenda(), 12.0);
    regioes->Edit();
    regioes->SetFieldValue(QStringLiteral("anomeuf"), QStringLiteral("OUTROS"));
    regioes->Save();
    EXPECT_EQ(scalar(QStringLiteral("select anomeuf from regioes where auf = 'EX'")).toString(),
              QStringLiteral("OUTROS"));
    // Delete removes the row from the table as well; the count of 0 proves it and leaves "EX"
    // absent for the other tests' preconditions.
    regioes->Delete();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from regioes where auf = 'EX'")).toInt(), 0);
}

} // namespace
