// ctest-labels: db
// Financial accounts and the chart of accounts on an embedded database:
// accounts created, found and linked to a supplier, the listing filters, a
// refused delete that keeps the account, the CICC look-ups and their cache,
// the automatic ledger accounts (one per person however often asked for),
// and the deletes the chart refuses.

#include "lib/core/uAppCore.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "src/registers/dmContas.h"
#include "src/registers/dmContasContabeis.h"
#include "tests/registers/SuiteFixture.h"

#include <gtest/gtest.h>

#include <QDate>

#include <set>

using testsupport::suite::falha;

namespace {

class Contas : public testsupport::suite::SuiteTest
{
protected:
    // Returns a TContas made through TBizObj::New with a null owner; each test keeps the returned
    // pointer and drives every step through that one object.
    std::shared_ptr<TContas> contas() { return TBizObj::New<TContas>(nullptr); }

    // Reads a field of the current record as text, so flags and codes compare as strings such as
    // "D" or "F".
    QString campo(TContas &c, const char *name)
    {
        return c.FieldByName(QString::fromLatin1(name))->asString();
    }

    // Creates an account through CriarConta with fixed extra arguments and returns its id. debito
    // picks the side, which the first test reads back as tipo "D" for the default true. The
    // opening value 1234500 is scaled, 123,45 as the inline note says.
    int criar(TContas &c, const QString &nome, bool debito = true)
    {
        return c.CriarConta(nome,
                            QStringLiteral("123"),
                            QVariant(),
                            false,
                            Currency(),
                            debito,
                            false,
                            Currency::fromScaled(1234500), // 123,45
                            QDate(2024, 5, 6));
    }
};

TEST_F(Contas, CriarEncontrarEVincular)
{
    auto c = contas();
    EXPECT_TRUE(c->IsEmpty()) << "starts on an empty result";
    // A name made only of blanks is refused; falha runs the call and yields the text of the error
    // it raised, compared here as a whole.
    EXPECT_EQ(falha([&] { criar(*c, QStringLiteral("   ")); }),
              QStringLiteral("Nome de Conta inválido"));

    const int id = criar(*c, QStringLiteral("CAIXA"));
    EXPECT_GT(id, 0);
    ASSERT_FALSE(c->IsEmpty()) << "opened on the new account";
    EXPECT_EQ(c->FieldByName(QStringLiteral("id"))->asInteger(), id);
    EXPECT_EQ(campo(*c, "tipo"), QStringLiteral("D"));
    EXPECT_EQ(campo(*c, "bloqueada"), QStringLiteral("F"));
    EXPECT_EQ(campo(*c, "acodempresa"), QStringLiteral("1"));
    // saldo and saldoinicial both read back the scaled value passed to criar, with no conversion.
    EXPECT_EQ(c->FieldByName(QStringLiteral("saldo"))->asCurrency(), 1234500);
    EXPECT_EQ(c->FieldByName(QStringLiteral("saldoinicial"))->asCurrency(), 1234500);
    EXPECT_EQ(c->FieldByName(QStringLiteral("datacriacao"))->asDate(), QDate(2024, 5, 6));
    // A new account has link type 0; linking a supplier moves it to 2.
    EXPECT_EQ(c->TipoVinculo(), 0);

    c->VincularFornecedor(77);
    EXPECT_EQ(c->TipoVinculo(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select fornecedor_id from contas where id = :id"),
                     {{QStringLiteral("id"), id}}),
              QVariant(77))
        << "the link is written at once";
    // Once linked, the account refuses a second link, even to another supplier.
    EXPECT_EQ(falha([&] { c->VincularFornecedor(78); }),
              QStringLiteral("Esta conta já está vinculada"));

    EXPECT_TRUE(c->CheckExist(id));
    // CheckExist takes a QVariant key: a text that is not a number finds nothing, and the call
    // returns false.
    EXPECT_FALSE(c->CheckExist(QStringLiteral("x")));
    ASSERT_TRUE(c->Find(id));
    EXPECT_FALSE(c->Find(QVariant())) << "a null key";
    EXPECT_FALSE(c->IsEmpty()) << "a null key leaves the result as it was";
    // A negative id matches no account.
    EXPECT_FALSE(c->Find(-5));
}

TEST_F(Contas, ContaNovaPeloRegistroGanhaIdDoGerador)
{
    auto c = contas();
    // Insert without an id: Save fills id from the generator, and the record holds it once saved.
    c->Insert();
    c->FieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("BANCO"));
    c->FieldByName(QStringLiteral("acodempresa"))->setValue(QStringLiteral("1"));
    c->Save();
    const int id = c->FieldByName(QStringLiteral("id"))->asInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("select nome from contas where id = :id"),
                     {{QStringLiteral("id"), id}}),
              QVariant(QStringLiteral("BANCO")));
}

TEST_F(Contas, FiltrosDaListagem)
{
    // A second company, so a row of company 2 can show that the listing keeps to company 1.
    execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (2, 'OUTRA')"));
    const struct
    {
        const char *nome;
        const char *tipo;
        const char *empresa;
        bool vinculada;
    } linhas[] = {
        {"DEBITO", "D", "1", false},
        {"CREDITO", "C", "1", false},
        {"GRUPO", "G", "1", false},
        {"CLIENTE", "D", "1", true},
        {"OUTRA EMPRESA", "D", "2", false},
    };
    // Rows written straight in SQL, ids drawn from contasidgen; cliente_id 5 marks the one linked
    // row, the others get null.
    for (const auto &l : linhas)
        execute(QStringLiteral("insert into contas (id, nome, tipo, acodempresa, cliente_id) "
                               "values (gen_id(contasidgen, 1), :nome, :tipo, :empresa, :cliente)"),
                {{QStringLiteral("nome"), QString::fromLatin1(l.nome)},
                 {QStringLiteral("tipo"), QString::fromLatin1(l.tipo)},
                 {QStringLiteral("empresa"), QString::fromLatin1(l.empresa)},
                 {QStringLiteral("cliente"), l.vinculada ? QVariant(5) : QVariant()}});

    // FindAll flags as the expected sets bear out: 1 keeps G, 2 keeps D, 4 keeps C, 8 drops
    // accounts linked to a client, and -1 lists the same as 7. Example: 8 | 2 is 10, D rows with
    // no client link, so only DEBITO; CLIENTE is a D row but linked. OUTRA EMPRESA is in no set.
    const struct
    {
        int flags;
        std::set<QString> nomes;
    } casos[] = {
        {-1, {"DEBITO", "CREDITO", "GRUPO", "CLIENTE"}},
        {7, {"DEBITO", "CREDITO", "GRUPO", "CLIENTE"}},
        {8, {"DEBITO", "CREDITO", "GRUPO"}},
        {2, {"DEBITO", "CLIENTE"}},
        {4, {"CREDITO"}},
        {1, {"GRUPO"}},
        {6, {"DEBITO", "CREDITO", "CLIENTE"}},
        {8 | 2, {"DEBITO"}},
    };
    auto c = contas();
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.flags);
        // The result is read into a set, so the order FindAll gives does not matter to the check.
        c->FindAll(QStringLiteral("nome"), caso.flags);
        std::set<QString> nomes;
        for (c->First(); !c->Eof(); c->Next())
            nomes.insert(campo(*c, "nome"));
        EXPECT_EQ(nomes, caso.nomes);
    }
}

TEST_F(Contas, ExclusaoRecusadaMostraAvisoEMantemAConta)
{
    // The table references contas, so the movement row inserted below ties USADA down and its
    // delete is refused.
    commitar(
        QStringLiteral("recreate table mov_conta_teste (conta_id integer references contas (id))"));
    auto c = contas();
    const int usada = criar(*c, QStringLiteral("USADA"));
    execute(QStringLiteral("insert into mov_conta_teste (conta_id) values (:id)"),
            {{QStringLiteral("id"), usada}});
    ASSERT_TRUE(c->Find(usada));
    // Delete shows one warning and throws EAbort; afterwards the account is still current, the
    // result not empty and no change left pending.
    EXPECT_THROW(c->Delete(), EAbort);
    ASSERT_EQ(ui().messages().size(), 1);
    EXPECT_EQ(ui().messages()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(ui().messages()[0].text,
              QStringLiteral(
                  "Não é possível excluir este registro. Ele está sendo usado em outras tabelas"));
    EXPECT_FALSE(c->IsEmpty()) << "the account is back in the result";
    EXPECT_EQ(c->qryDados->changeCount(), 0);
    EXPECT_TRUE(c->CheckExist(usada));

    // An account no row refers to is deleted, with no Save call afterwards.
    const int livre = criar(*c, QStringLiteral("LIVRE"));
    ASSERT_TRUE(c->Find(livre));
    c->Delete();
    EXPECT_FALSE(c->CheckExist(livre));
}

class ContasContabeis : public testsupport::suite::SuiteTest
{
};

TEST_F(ContasContabeis, CiccLidoUmaVezEGuardado)
{
    // IdPorCicc and CodigoPorCicc are static; the chart maps 1.1.02 to kMaeClientes and to code
    // 1.1.02.001.
    EXPECT_EQ(TContasContabeis::IdPorCicc(QStringLiteral("1.1.02")), kMaeClientes);
    EXPECT_EQ(TContasContabeis::CodigoPorCicc(QStringLiteral("1.1.02")),
              QStringLiteral("1.1.02.001"));

    // Once looked up, the code is answered without reading the chart again.
    execute(QStringLiteral("update contas_contabeis set codigo = '9.9' where row_id = 9102"));
    // The answer for 1.1.02 is the one looked up before the update, for the code and the id alike.
    EXPECT_EQ(TContasContabeis::CodigoPorCicc(QStringLiteral("1.1.02")),
              QStringLiteral("1.1.02.001"));
    EXPECT_EQ(TContasContabeis::IdPorCicc(QStringLiteral("1.1.02")), kMaeClientes);

    const QString semConta = QStringLiteral(
        "Conta correspondente ao CICC 3.3.03 não foi localizada. Por favor atualize o plano de "
        "contas e tente novamente");
    // An unknown CICC throws ERecNotFoundError whose message names the code; ADD_FAILURE marks the
    // case where nothing is thrown.
    try {
        TContasContabeis::IdPorCicc(QStringLiteral("3.3.03"));
        ADD_FAILURE();
    } catch (const uAppCore::ERecNotFoundError &e) {
        EXPECT_EQ(e.message(), semConta);
    }
    // A code not found is looked for again next time.
    execute(QStringLiteral("insert into contas_contabeis (codigo, nome, codigo_cicc) values "
                           "('3.3.03.001', 'RECEITAS', '3.3.03')"));
    // The failed look-up kept nothing, so the row inserted after it is found.
    EXPECT_EQ(TContasContabeis::CodigoPorCicc(QStringLiteral("3.3.03")),
              QStringLiteral("3.3.03.001"));
}

TEST_F(ContasContabeis, ContaAutomaticaUmaPorPessoa)
{
    // Both sides share one check: lado names the trace, criar makes or finds the account for a
    // person id through the test's db() and tr(), and mae, codigo, nome and tipo are what the
    // account must carry.
    const struct
    {
        const char *lado;
        std::function<int(int)> criar;
        int mae;
        const char *codigo;
        const char *nome;
        const char *tipo;
    } casos[] = {
        {"cliente",
         [this](int c) { return TContasContabeis::ContaAutomaticaCliente(db(), tr(), c); },
         kMaeClientes,
         "1.1.02.001.0000042",
         "C-0000042",
         "D"},
        {"fornecedor",
         [this](int c) { return TContasContabeis::ContaAutomaticaFornecedor(db(), tr(), c); },
         kMaeFornecedores,
         "2.1.01.001.0000042",
         "F-0000042",
         "C"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.lado);
        // For person 42 the code is the mother's code plus the id padded to seven digits, 0000042,
        // and the name C- or F- plus the same digits.
        const int id = c.criar(42);
        // A second request returns the account made by the first; the count below shows no
        // duplicate row was written.
        EXPECT_EQ(c.criar(42), id) << "asked again: the same account";
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from contas_contabeis where codigo = :c"),
                         {{QStringLiteral("c"), QString::fromLatin1(c.codigo)}})
                      .toInt(),
                  1);
        // All the columns in one string: nome, tipo, mother id, then classificacao, sistema and
        // invisivel side by side, then the opening date, expected as ATT and today's date in ISO
        // form.
        EXPECT_EQ(scalar(QStringLiteral("select nome || '|' || tipo || '|' || conta_mae_id || '|' "
                                        "|| classificacao || sistema || invisivel || '|' || "
                                        "dt_abertura from contas_contabeis where row_id = :id"),
                         {{QStringLiteral("id"), id}})
                      .toString(),
                  QStringLiteral("%1|%2|%3|ATT|%4")
                      .arg(QString::fromLatin1(c.nome), QString::fromLatin1(c.tipo))
                      .arg(c.mae)
                      .arg(QDate::currentDate().toString(Qt::ISODate)));
    }
}

TEST_F(ContasContabeis, ExclusaoRecusadaAntesDeQualquerComando)
{
    // A mother 9300 with child 9301, and 9302 with one entry debited to it: each case below meets
    // one refusal.
    execute(QStringLiteral("insert into contas_contabeis (row_id, codigo, nome, conta_mae_id) "
                           "values (9300, '5', 'MAE', null)"));
    execute(QStringLiteral("insert into contas_contabeis (row_id, codigo, nome, conta_mae_id) "
                           "values (9301, '5.1', 'FILHA', 9300)"));
    execute(QStringLiteral("insert into contas_contabeis (row_id, codigo, nome) values "
                           "(9302, '6', 'MOVIMENTADA')"));
    execute(QStringLiteral("insert into contas_contabeis_lanc (row_id, conta_deb_id, valor) values "
                           "(1, 9302, 10)"));
    auto c = TBizObj::New<TContasContabeis>(nullptr);

    const struct
    {
        const char *codigo;
        const char *mensagem;
    } casos[] = {
        {"5", "Não será possível exluir. Há contas filhas desta conta"},
        {"6", "Não é possível exluir. Há lançamentos feitos para esta conta"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.codigo);
        ASSERT_TRUE(c->Find(QString::fromLatin1(caso.codigo)));
        // Each refusal carries its own message and leaves no pending change in cdsDados and the
        // row still current.
        EXPECT_EQ(falha([&] { c->Delete(); }), QString::fromUtf8(caso.mensagem));
        EXPECT_EQ(c->cdsDados->changeCount(), 0);
        EXPECT_FALSE(c->IsEmpty());
    }

    ASSERT_TRUE(c->Find(QStringLiteral("5.1")));
    EXPECT_FALSE(c->TemContasFilhas());
    // The child has no children, so Delete passes; here Save follows it before the check.
    c->Delete();
    c->Save();
    EXPECT_FALSE(c->CheckExist(9301));
    ASSERT_TRUE(c->Find(QStringLiteral("5")));
    EXPECT_FALSE(c->TemContasFilhas()) << "its only child is gone";
}

TEST_F(ContasContabeis, ContaNovaGanhaRowIdDoGerador)
{
    auto c = TBizObj::New<TContasContabeis>(nullptr);
    // New row with row_id unset: Save draws it, and the row is found again by codigo 7.
    c->Insert();
    c->FieldByName(QStringLiteral("codigo"))->setValue(QStringLiteral("7"));
    c->FieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("NOVA"));
    c->Save();
    ASSERT_TRUE(c->Find(QStringLiteral("7")));
    EXPECT_FALSE(c->FieldByName(QStringLiteral("row_id"))->isNull());
    EXPECT_TRUE(c->CheckExist(c->FieldByName(QStringLiteral("row_id"))->value()));
    // FindAll sorted by codigo returns at least three rows, the new one among those the chart
    // already holds.
    c->FindAll(QStringLiteral("codigo"));
    EXPECT_GE(c->RecordCount(), 3);
}

} // namespace
