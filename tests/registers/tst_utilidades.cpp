// The canonical text of a field's value, pinned by golden texts (the
// customer's integrity digest is built from it, so a changed text would make
// every stored digest wrong), and the process-wide slots of the discount and
// surcharge factories.

#include "lib/core/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/registers/uUtilidades.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

using platform::db::ClientDataSet;
using platform::db::FieldDef;
using platform::db::FieldType;

namespace {

// Starts from `antes` so a test can tell whether ValorCampoTexto replaced the text or left it;
// returns std::string for gtest's messages.
std::string Texto(const ClientDataSet &ds, const char *campo, const QString &antes = QString())
{
    QString texto = antes;
    TUtilidades::ValorCampoTexto(ds.fieldByName(QString::fromLatin1(campo)), texto);
    return texto.toStdString();
}

// One data set with a field of each type and a single row, which every case edits in turn.
class ValorCampoTexto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // BCD with four decimals and fifteen digits of precision, the shape of the money fields.
        FieldDef valor = FieldDef::of(QStringLiteral("valor"), FieldType::BCD, 4);
        valor.precision = 15;
        ds.createDataSet({FieldDef::of(QStringLiteral("nome"), FieldType::String, 60),
                          FieldDef::of(QStringLiteral("obs"), FieldType::Memo),
                          FieldDef::of(QStringLiteral("inteiro"), FieldType::Integer),
                          FieldDef::of(QStringLiteral("pequeno"), FieldType::Smallint),
                          FieldDef::of(QStringLiteral("grande"), FieldType::LargeInt),
                          FieldDef::of(QStringLiteral("real"), FieldType::Float),
                          valor,
                          FieldDef::of(QStringLiteral("data"), FieldType::Date),
                          FieldDef::of(QStringLiteral("hora"), FieldType::Time),
                          FieldDef::of(QStringLiteral("quando"), FieldType::DateTime),
                          FieldDef::of(QStringLiteral("ativo"), FieldType::Boolean),
                          FieldDef::of(QStringLiteral("foto"), FieldType::Blob)});
        // Open, append and post leave one stored row with every field null, the starting point of
        // the null cases.
        ds.open();
        ds.append();
        ds.post();
    }

    // Edit and post each time so the value is stored, not pending; ValorPendenteAntesDoGravado
    // covers the pending case.
    void set(const char *campo, const QVariant &valor)
    {
        ds.edit();
        ds.fieldByName(QString::fromLatin1(campo))->setValue(valor);
        ds.post();
    }

    ClientDataSet ds;
};

TEST_F(ValorCampoTexto, TextoDeCadaTipo)
{
    const struct
    {
        const char *nome;
        const char *campo;
        QVariant valor;
        const char *texto;
    } casos[] = {
        {"texto", "nome", QStringLiteral("ACME Ltda"), "ACME Ltda"},
        {"texto nulo", "nome", QVariant(), ""},
        {"memo", "obs", QStringLiteral("linha 1\nlinha 2"), "linha 1\nlinha 2"},
        {"inteiro", "inteiro", 42, "000000000000000042"},
        {"inteiro negativo", "inteiro", -42, "-000000000000000042"},
        {"inteiro nulo", "inteiro", QVariant(), "000000000000000000"},
        {"inteiro pequeno", "pequeno", 7, "000000000000000007"},
        {"inteiro de 64 bits", "grande", qint64(3), "000000000000030000"},
        {"real", "real", 1.5, "000000000000015000"},
        {"real arredondado", "real", 0.00005, "000000000000000001"},
        {"real negativo", "real", -2.25, "-000000000000022500"},
        {"decimal", "valor", 1.5, "000000000000015000"},
        {"decimal com quatro casas", "valor", 1234.5678, "000000000012345678"},
        {"decimal nulo", "valor", QVariant(), "000000000000000000"},
        {"data", "data", QDate(2024, 3, 5), "20240305000000"},
        {"hora", "hora", QTime(13, 4, 59), "18991230130459"},
        {"data e hora",
         "quando",
         QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)),
         "20231231235958"},
        {"data nula", "quando", QVariant(), "18991230000000"},
    };
    // All cases share the one row; each set() overwrites the field before it is read, so the order
    // of cases does not matter.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        set(c.campo, c.valor);
        EXPECT_EQ(Texto(ds, c.campo), c.texto);
    }
}

// Boolean and blob fields have no canonical text: the text passed in comes back unchanged.
TEST_F(ValorCampoTexto, TiposSemTextoDeixamOTextoComoEstava)
{
    set("ativo", true);
    set("foto", QByteArray("\x89PNG"));
    EXPECT_EQ(Texto(ds, "ativo", QStringLiteral("antes")), "antes");
    EXPECT_EQ(Texto(ds, "foto", QStringLiteral("antes")), "antes");
    QString texto = QStringLiteral("antes");
    // A null field pointer also leaves the text as it was, with no exception.
    TUtilidades::ValorCampoTexto(nullptr, texto);
    EXPECT_EQ(texto, QStringLiteral("antes"));
}

TEST_F(ValorCampoTexto, ValorPendenteAntesDoGravado)
{
    set("nome", QStringLiteral("A"));
    // The row is left in edit state so the new value of "nome" is pending, not posted.
    ds.edit();
    ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("B"));
    // The pending edit is what is read, not the stored "A".
    EXPECT_EQ(Texto(ds, "nome"), "B") << "edited, not yet posted";
    EXPECT_EQ(Texto(ds, "inteiro"), "000000000000000000") << "an unedited field: its stored value";
    // After cancel the stored value comes back, so the text follows the field's current value at
    // each moment.
    ds.cancel();
    EXPECT_EQ(Texto(ds, "nome"), "A");
}

// AccessInstance(0) only reads the slot (null when empty), 1 returns the current object or creates
// one, and 2 empties the slot and returns null; each factory class has its own slot.
TEST(Fabricas, UmaInstanciaPorClasse)
{
    EXPECT_EQ(TDescontoFactory::AccessInstance(0), nullptr);
    TDescontoFactory *desconto = TDescontoFactory::AccessInstance(1);
    ASSERT_NE(desconto, nullptr);
    // A second request with 1 returns the same object rather than a new one.
    EXPECT_EQ(TDescontoFactory::AccessInstance(1), desconto);
    EXPECT_EQ(TDescontoFactory::AccessInstance(0), desconto);
    EXPECT_EQ(TAcrescimoFactory::AccessInstance(0), nullptr) << "each class its own slot";

    TDescontoFactory::ReleaseInstance();
    EXPECT_EQ(TDescontoFactory::AccessInstance(0), nullptr) << "freeing empties the slot";
    // Releasing an already empty slot must not fail.
    TDescontoFactory::ReleaseInstance();

    // Emptying the slot leaves the object alive; destroying an object that
    // is not the current one leaves the slot alone.
    TAcrescimoFactory *acrescimo = TAcrescimoFactory::AccessInstance(1);
    // Request 2 empties the slot but does not destroy the object, so `acrescimo` is still alive
    // and deleted below.
    EXPECT_EQ(TAcrescimoFactory::AccessInstance(2), nullptr);
    // With the slot empty, 1 creates a second object, now the current one.
    TAcrescimoFactory *outro = TAcrescimoFactory::AccessInstance(1);
    EXPECT_NE(outro, nullptr);
    // Deleting an object that is not the current one leaves the slot pointing at `outro`.
    delete acrescimo;
    EXPECT_EQ(TAcrescimoFactory::AccessInstance(0), outro);
    // Deleting the current object empties the slot, so both slots are empty for any later test.
    delete outro;
    EXPECT_EQ(TAcrescimoFactory::AccessInstance(0), nullptr);
}

TEST(Fabricas, PedidoInvalido)
{
    // Requests outside 0..2 throw Exception, whose message names the request; ADD_FAILURE marks a
    // request that did not throw.
    for (int pedido : {3, -1}) {
        try {
            TDescontoFactory::AccessInstance(pedido);
            ADD_FAILURE() << pedido;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Illegal request %1 in AccessInstance").arg(pedido));
        }
    }
    // The other factory class rejects a bad request the same way.
    EXPECT_THROW(TAcrescimoFactory::AccessInstance(3), Exception);
}

} // namespace
