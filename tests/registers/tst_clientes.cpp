// ctest-labels: db
// The customer register on an embedded database: defaults and numbering,
// the checks before a row is posted, the duplicate rules on CPF and on CNPJ
// with state registration, the automatic ledger account, the integrity
// digest of the row being written (pinned by golden values, the text taken
// as ISO-8859-1), and the copy of changed columns to the linked supplier.

#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/registers/dmClientes.h"
#include "tests/registers/SuiteFixture.h"

#include <gtest/gtest.h>

#include <QDate>

using testsupport::suite::falha;

namespace {

// Exercises the customer business object TClientes over a test database that SuiteTest provides.
// SetUp seeds three vendedores rows for the seller and broker lookups (an active seller 1, a
// broker 2 of type 'C', an inactive seller 3), then builds a fresh TClientes for each test. Tests
// drive it through Insert or Edit, write columns on its cdsDados dataset with set, read them back
// as text with s, call Save, and then check the table itself through the scalar and execute
// helpers. falha runs a callable and yields an optional error text, empty when nothing was thrown,
// so refused saves are compared by message. The ui() recorder keeps the message boxes that the
// duplicate checks look at.
class Clientes : public testsupport::suite::SuiteTest
{
protected:
    void SetUp() override
    {
        // The seed inserts below go through the base fixture's database, so the base SetUp has to
        // run first.
        SuiteTest::SetUp();
        // Seller 1, of type 'V' and active, is the valid seller, and it is also the wrong type
        // when given as a broker.
        execute(QStringLiteral("insert into vendedores (acodvendedor, anome, atipo_vendedor, "
                               "inativo) values (1, 'VENDEDOR', 'V', 'F')"));
        // Code 2 has type 'C', the broker: it is accepted in corretor_id and refused in
        // vendedor_id.
        execute(QStringLiteral("insert into vendedores (acodvendedor, anome, atipo_vendedor, "
                               "inativo) values (2, 'CORRETOR', 'C', 'F')"));
        // Code 3 is a 'V' row with inativo 'T', and it produces the "inativo" messages.
        execute(QStringLiteral("insert into vendedores (acodvendedor, anome, atipo_vendedor, "
                               "inativo) values (3, 'INATIVO', 'V', 'T')"));
        // The object is built only after the seed rows exist, with no owner.
        c = TBizObj::New<TClientes>(nullptr);
    }

    void TearDown() override
    {
        // The object is destroyed here, before the base TearDown runs, so it does not outlive the
        // fixture it works on.
        c.reset();
        SuiteTest::TearDown();
    }

    void set(const char *campo, const QVariant &valor)
    {
        // Writes to the current record, so a call to Insert or Edit has to come before it.
        c->cdsDados->fieldByName(QString::fromLatin1(campo))->setValue(valor);
    }
    QString s(const char *campo)
    {
        // The value comes back in its text form, so numeric defaults compare as "10" or "0".
        return c->cdsDados->fieldByName(QString::fromLatin1(campo))->asString();
    }

    // Inserts a customer with the given columns and saves it; its code.
    int gravar(std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        // Each call opens a new record, which lets a test chain several gravar calls. If Save
        // throws, the record is left pending, and recusado below cleans it up.
        c->Insert();
        for (const auto &[campo, valor] : campos)
            set(campo, valor);
        c->Save();
        // This is the code of the row just saved: either the one given in acodcliente or the one
        // taken from the generator.
        return c->GetCodigo().toInt();
    }

    QString md5Gravado(int codigo)
    {
        // Reads the md5 column from the table, not from the dataset, so it shows what was actually
        // written.
        return scalar(QStringLiteral("select md5 from cliente where acodcliente = :c"),
                      {{QStringLiteral("c"), codigo}})
            .toString();
    }

    std::shared_ptr<TClientes> c;
};

TEST_F(Clientes, NovoClienteDefaultsCodigoEDigest)
{
    // Insert alone has to fill in every default listed below, before any column is set.
    c->Insert();
    const struct
    {
        const char *campo;
        const char *valor;
    } padroes[] = {
        {"atipo", "F"},
        {"acodempresa", "1"},
        {"tipo_cadastro", "N"},
        {"lorgao_pub", "F"},
        {"classe_abc", "C"},
        {"lcliente_matriz", "T"},
        {"linativo", "F"},
        {"dia_pgto", "10"},
        {"cod_pais", "1058"},
        {"cod_pais2", "1058"},
        {"nnumero", "0"},
        {"nnumero2", "0"},
        {"bloqueado", "F"},
        {"crt", "3"},
        {"ind_ie", "9"},
        {"tipo_parcelamento", "S"},
        {"antecip_cr_auto_adm", "F"},
        {"nao_destac_ref_prod_nfe", "F"},
    };
    // SCOPED_TRACE names the field in any failure, so a single loop covers all the defaults.
    for (const auto &p : padroes) {
        SCOPED_TRACE(p.campo);
        EXPECT_EQ(s(p.campo), QString::fromLatin1(p.valor));
    }
    // dcadastro defaults to the current date, so it is compared with today's date at run time.
    EXPECT_EQ(c->cdsDados->fieldByName(QStringLiteral("dcadastro"))->asDate(),
              QDate::currentDate());
    EXPECT_EQ(c->cdsDados->fieldByName(QStringLiteral("nlimitecredito"))->asCurrency(), 0);
    // The display label and display format are metadata that the object puts on its fields.
    EXPECT_EQ(c->cdsDados->fieldByName(QStringLiteral("acodcliente"))->displayLabel(),
              QStringLiteral("Código"));
    EXPECT_EQ(c->cdsDados->fieldByName(QStringLiteral("nsaldo"))->displayFormat(),
              QStringLiteral("#,###,##0.00"));
    set("anome", QStringLiteral("ACME"));
    // No acodcliente is set, so Save has to take a code from the generator.
    c->Save();

    const int codigo = c->GetCodigo().toInt();
    EXPECT_GT(codigo, 0) << "from the generator";
    // Golden: MD5 of "K@pW7" followed by "ACME" (blank CNPJ and IE).
    EXPECT_EQ(md5Gravado(codigo), QStringLiteral("497AC60A0589ACD59E9D24DB0EF45383"));
    EXPECT_EQ(s("md5"), QStringLiteral("497AC60A0589ACD59E9D24DB0EF45383"))
        << "the row keeps what was written";

    // Edited: the digest of the row as written now; the accented name is
    // hashed as its ISO-8859-1 bytes.
    ASSERT_TRUE(c->Find(codigo));
    // Edits name, CNPJ (acgc) and IE (acgf), the same inputs
    // DigestDaLinhaGravadaNaoDaLinhaCorrente uses, so both tests pin the same golden value.
    c->Edit();
    set("anome", QStringLiteral("JOSÉ DA SILVA"));
    set("acgc", QStringLiteral("11222333000181"));
    set("acgf", QStringLiteral("0612345"));
    c->Save();
    EXPECT_EQ(md5Gravado(codigo), QStringLiteral("75D6B9A56D2BEFC6F1BCA7231514B6C5"));

    // Unchanged name, CNPJ and IE: the digest stays right.
    c->Edit();
    set("afone", QStringLiteral("8533334444"));
    // Only afone changed, and it is not one of the hashed columns, so the stored value must match
    // the one before this edit.
    c->Save();
    EXPECT_EQ(md5Gravado(codigo), QStringLiteral("75D6B9A56D2BEFC6F1BCA7231514B6C5"));
}

TEST_F(Clientes, DigestDaLinhaGravadaNaoDaLinhaCorrente)
{
    // The digest of the second row is taken before the edit, so the test can prove that Save
    // leaves that row alone.
    const int acme = gravar({{"anome", QStringLiteral("ACME")}});
    const int outro = gravar({{"anome", QStringLiteral("OUTRO")}});
    const QString digestOutro = md5Gravado(outro);

    // The edited row is written while the cursor stands on another one.
    c->FindAll(QStringLiteral("c.acodcliente"));
    // FindAll loads both rows, which lets locate move the cursor between them.
    ASSERT_TRUE(c->cdsDados->locate(QStringLiteral("acodcliente"), acme));
    c->Edit();
    set("anome", QStringLiteral("JOSÉ DA SILVA"));
    set("acgc", QStringLiteral("11222333000181"));
    set("acgf", QStringLiteral("0612345"));
    // post only puts the change into the dataset's change log; nothing is written until Save
    // applies it.
    c->cdsDados->post();
    // The cursor is moved to the untouched row on purpose. Save must hash the changed row from the
    // log, not the current one.
    ASSERT_TRUE(c->cdsDados->locate(QStringLiteral("acodcliente"), outro));
    c->Save();
    EXPECT_EQ(md5Gravado(acme), QStringLiteral("75D6B9A56D2BEFC6F1BCA7231514B6C5"));
    // The row under the cursor keeps its earlier digest.
    EXPECT_EQ(md5Gravado(outro), digestOutro);
}

TEST_F(Clientes, ChecagensAntesDePostar)
{
    const struct
    {
        const char *nome;
        const char *campo;
        // An empty QVariant stands for a null value.
        QVariant valor;
        const char *mensagem;
    } casos[] = {
        {"numero nulo",
         "nnumero",
         QVariant(),
         "O campo número é requerido. Coloque pelo menos um 0(zero)"},
        {"numero de cobranca nulo",
         "nnumero2",
         QVariant(),
         "O campo número é requerido. Coloque pelo menos um 0(zero)"},
        {"CNPJ",
         "acgc",
         QStringLiteral("11222333000182"),
         "CNPJ inválido. Corrija e tente novamente."},
        {"CPF", "acpf", QStringLiteral("12345678901"), "CPF inválido. Corrija e tente novamente."},
        {"vendedor inexistente",
         "vendedor_id",
         99,
         "Vendedor não cadastrado. Verifique e tente novamente"},
        {"vendedor que e corretor",
         "vendedor_id",
         2,
         "O código informado no campo VENDEDOR corresponde a um corretor. Verifique e tente "
         "novamente"},
        {"corretor inexistente",
         "corretor_id",
         99,
         "Corretor não cadastrado. Verifique e tente novamente"},
        {"corretor que e vendedor",
         "corretor_id",
         1,
         "O código informado no campo CORRETOR corresponde a um vendedor. Verifique e tente "
         "novamente"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        c->Insert();
        set("anome", QStringLiteral("RECUSADO"));
        set(caso.campo, caso.valor);
        // Each case sets one bad column on an otherwise minimal insert, and Save has to throw
        // exactly this text.
        EXPECT_EQ(falha([&] { c->Save(); }), QString::fromUtf8(caso.mensagem));
        // A change count of zero shows that the check runs before post, so the refused record
        // never entered the log.
        EXPECT_EQ(c->cdsDados->changeCount(), 0) << "nothing reached the change log";
        // With the skip flag set, post accepts the same record. The flag is cleared right after,
        // so the next case is checked again.
        c->SetPularValidacao(true);
        EXPECT_FALSE(falha([&] { c->cdsDados->post(); })) << "validation left out";
        c->SetPularValidacao(false);
        // CancelUpdates discards the record that was posted without checks, so each case starts
        // with an empty log.
        c->CancelUpdates();
    }

    // Negative numbers get past the digits-only validator only when it is
    // not hooked; the check before posting still refuses them.
    c->Insert();
    // Clearing onValidate removes the digits-only field validator so that -1 can be assigned at
    // all. The check at Save is then the only one that sees it.
    c->cdsDados->fieldByName(QStringLiteral("nnumero2"))->onValidate = nullptr;
    set("nnumero2", -1);
    EXPECT_EQ(falha([&] { c->Save(); }),
              QStringLiteral("Número do endereço de cobrança inválido. Caso não tenha número "
                             "informe 0(zero). Corrija e tente novamente."));
    // Cancel drops the insert that was never posted.
    c->Cancel();

    // The state registration is written with its digits only.
    c->Insert();
    // Without its validator, acgf takes the formatted "06.123.456-4", and Save stores only its
    // digits, "061234564".
    c->cdsDados->fieldByName(QStringLiteral("acgf"))->onValidate = nullptr;
    set("anome", QStringLiteral("INSCRITO"));
    set("acgf", QStringLiteral("06.123.456-4"));
    set("vendedor_id", 1);
    set("corretor_id", 2);
    // Seller 1 and broker 2 each match their type, so Save succeeds and only the IE rewrite is
    // under test.
    c->Save();
    EXPECT_EQ(s("acgf"), QStringLiteral("061234564"));
}

TEST_F(Clientes, ValidadoresDeVendedorECorretor)
{
    const struct
    {
        const char *nome;
        bool corretor;
        QVariant codigo;
        const char *mensagem; // null: accepted
    } casos[] = {
        {"vendedor", false, 1, nullptr},
        {"nulo", false, QVariant(), nullptr},
        {"inexistente", false, 99, "Vendedor não cadastrado e/ou inválido."},
        {"inativo", false, 3, "Vendedor inativo. Escolha outro e tente novamente."},
        {"corretor como vendedor",
         false,
         2,
         "O código informado não corresponde a um vendedor. Verifique e tente novamente."},
        {"corretor", true, 2, nullptr},
        {"corretor inexistente", true, 99, "Corretor não cadastrado e/ou inválido."},
        {"corretor inativo", true, 3, "Corretor inativo, escolha outro e tente novamente."},
        {"vendedor como corretor",
         true,
         1,
         "O código informado não corresponde a um corretor, verifique e tente novamente."},
    };
    // Insert makes the field editable. vendedor_id serves both validators, because each one judges
    // the value of the field it is given.
    c->Insert();
    platform::db::Field *campo = c->cdsDados->fieldByName(QStringLiteral("vendedor_id"));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        campo->setValue(caso.codigo);
        const auto erro = falha(
            [&] { caso.corretor ? c->ValidarCorretor(*campo) : c->ValidarVendedor(*campo); });
        if (caso.mensagem)
            EXPECT_EQ(erro, QString::fromUtf8(caso.mensagem));
        else
            EXPECT_FALSE(erro);
    }
    campo->setValue(99);
    // With the skip flag set, ValidarVendedor accepts 99, a code it refused in the loop above.
    c->SetPularValidacao(true);
    EXPECT_FALSE(falha([&] { c->ValidarVendedor(*campo); }));
    c->SetPularValidacao(false);
    // Cancel discards the insert and the value left in the field.
    c->Cancel();
}

TEST_F(Clientes, DuplicidadeDeCpfECnpj)
{
    const QString cnpj = QStringLiteral("98765432000198");
    const int primeiro
        = gravar({{"anome", QStringLiteral("PRIMEIRO")}, {"acpf", QStringLiteral("98765432100")}});
    const QString cpfDuplicado = QStringLiteral("Já existe um registro cadastrado com o mesmo CPF");
    const QString cnpjDuplicado = QStringLiteral(
        "Já existe um registro com o mesmo CNPJ e IE. Verifique e tente novamente");

    // Clears the recorded UI, tries gravar, and takes the last message shown. It then rolls back
    // both a pending insert (Cancel) and a posted but unapplied one (CancelUpdates). The result is
    // that text if gravar threw, and an empty string if the row was saved.
    const auto recusado = [&](std::initializer_list<std::pair<const char *, QVariant>> campos) {
        ui().clearRecord();
        const bool falhou = falha([&] { gravar(campos); }).has_value();
        // The duplicate text is read from the messages the UI recorded, not from falha's result.
        const QString texto = ui().messages().isEmpty() ? QString() : ui().messages().last().text;
        c->Cancel();
        c->CancelUpdates();
        return falhou ? texto : QString();
    };
    EXPECT_EQ(
        recusado({{"anome", QStringLiteral("SEGUNDO")}, {"acpf", QStringLiteral("98765432100")}}),
        cpfDuplicado);

    ASSERT_TRUE(c->Find(primeiro));
    c->Edit();
    set("afone", QStringLiteral("8533334444"));
    // Saving the first customer with its own CPF unchanged must not count as a duplicate, so the
    // duplicate check leaves out the row being edited.
    EXPECT_FALSE(falha([&] { c->Save(); })) << "its own CPF is no duplicate";

    gravar({{"anome", QStringLiteral("EMPRESA A")},
            {"atipo", QStringLiteral("J")},
            {"acgc", cnpj},
            {"acgf", QStringLiteral("111")}});
    // The same CNPJ with IE 222 against the stored 111 is accepted, so the rule compares CNPJ and
    // IE together. EMPRESA B is saved here and used again below.
    EXPECT_EQ(recusado({{"anome", QStringLiteral("EMPRESA B")},
                        {"acgc", cnpj},
                        {"acgf", QStringLiteral("222")}}),
              QString())
        << "the same CNPJ with another IE";
    EXPECT_EQ(recusado({{"anome", QStringLiteral("EMPRESA C")},
                        {"acgc", cnpj},
                        {"acgf", QStringLiteral("111")}}),
              cnpjDuplicado);

    const QString semIe = QStringLiteral("13579135000103");
    gravar({{"anome", QStringLiteral("SEM IE 1")}, {"acgc", semIe}});
    // Two rows with the same CNPJ and a null IE count as duplicates.
    EXPECT_EQ(recusado({{"anome", QStringLiteral("SEM IE 2")}, {"acgc", semIe}}), cnpjDuplicado)
        << "both IE blank";
    // Writes '' straight to the table, bypassing the object, so the stored row now has an empty
    // text instead of a null.
    execute(QStringLiteral("update cliente set acgf = '' where acgc = :c"),
            {{QStringLiteral("c"), semIe}});
    // A new null IE still matches the stored empty text.
    EXPECT_EQ(recusado({{"anome", QStringLiteral("SEM IE 3")}, {"acgc", semIe}}), cnpjDuplicado)
        << "an empty text is as blank as null";

    // A modified customer that takes another's CNPJ and IE.
    const int outro
        = gravar({{"anome", QStringLiteral("OUTRO")}, {"acgc", QStringLiteral("12345678000195")}});
    ASSERT_TRUE(c->Find(outro));
    // OUTRO takes the CNPJ and IE 222 of EMPRESA B, which was saved above, so an edit meets the
    // same rule as an insert.
    c->Edit();
    set("acgc", cnpj);
    set("acgf", QStringLiteral("222"));
    ui().clearRecord();
    EXPECT_TRUE(falha([&] { c->Save(); }));
    ASSERT_FALSE(ui().messages().isEmpty());
    EXPECT_EQ(ui().messages().last().text, cnpjDuplicado);
    // The caption shows that this refusal comes up while the changes are applied.
    EXPECT_EQ(ui().messages().last().caption, QStringLiteral("Erro aplicando alterações"));
}

TEST_F(Clientes, ContaContabilAutomatica)
{
    // With codCliente(4), saving a customer also creates its ledger account.
    codCliente(4);
    const int codigo = gravar({{"acodcliente", 123}, {"anome", QStringLiteral("CLIENTE 123")}});
    EXPECT_EQ(codigo, 123) << "a code given is kept";
    // For code 123 the account number ends in the code padded to seven digits, and the account is
    // named C-0000123, of type D, under kMaeClientes.
    EXPECT_EQ(scalar(QStringLiteral("select nome || '|' || tipo || '|' || conta_mae_id from "
                                    "contas_contabeis where codigo = '1.1.02.001.0000123'"))
                  .toString(),
              QStringLiteral("C-0000123|D|%1").arg(kMaeClientes));

    // With codCliente(0), no account is created.
    codCliente(0);
    const int semConta = gravar({{"anome", QStringLiteral("SEM CONTA")}});
    // arg pads the code to seven digits, so code 45 would give "C-0000045", the name pattern of
    // the account created above.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from contas_contabeis where nome = :n"),
                     {{QStringLiteral("n"),
                       QStringLiteral("C-%1").arg(semConta, 7, 10, QLatin1Char('0'))}})
                  .toInt(),
              0);
}

TEST_F(Clientes, CopiaParaOFornecedorVinculado)
{
    const int codigo
        = gravar({{"anome", QStringLiteral("CLIENTE")}, {"aapelido", QStringLiteral("CLI")}});
    // The supplier is inserted by SQL with old values and linked through cliente_id, so any copy
    // from the customer shows up.
    execute(QStringLiteral("insert into fornecedor (acodfornecedor, arazaosocial, afantasia, "
                           "aendereco, cliente_id) values (gen_id(fornecedores_idgen, 1), "
                           "'RAZAO ANTIGA', 'FANTASIA ANTIGA', 'RUA ANTIGA', :c)"),
            {{QStringLiteral("c"), codigo}});
    const QString fornecedor = QStringLiteral(
        "select arazaosocial || '|' || afantasia || '|' || aendereco from fornecedor where "
        "cliente_id = :c");

    ASSERT_TRUE(c->Find(codigo));
    c->Edit();
    set("linativo", QStringLiteral("T"));
    // Only linativo changed, and the supplier row is left as it was.
    c->Save();
    EXPECT_EQ(scalar(fornecedor, {{QStringLiteral("c"), codigo}}).toString(),
              QStringLiteral("RAZAO ANTIGA|FANTASIA ANTIGA|RUA ANTIGA"))
        << "no listed column changed: no update";

    c->Edit();
    set("anome", QStringLiteral("NOVO NOME"));
    set("aendereco", QStringLiteral("RUA NOVA"));
    // anome is copied to arazaosocial and aendereco to aendereco. afantasia keeps its old value
    // because aapelido was not edited.
    c->Save();
    EXPECT_EQ(scalar(fornecedor, {{QStringLiteral("c"), codigo}}).toString(),
              QStringLiteral("NOVO NOME|FANTASIA ANTIGA|RUA NOVA"));
}

TEST_F(Clientes, BuscasPorEmpresaETipo)
{
    // Company 2 and its customer are never listed by FindAll below, so the searches only return
    // the rows of the company the object uses.
    execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (2, 'OUTRA')"));
    const int fisica = gravar({{"anome", QStringLiteral("FISICA")}});
    const int juridica = gravar({{"anome", QStringLiteral("JURIDICA")},
                                 {"atipo", QStringLiteral("J")},
                                 {"tipo_cadastro", QStringLiteral("C")}});
    execute(QStringLiteral("insert into cliente (acodcliente, acodempresa, anome) values "
                           "(gen_id(clientes_idgen, 1), '2', 'DE OUTRA EMPRESA')"));

    EXPECT_TRUE(c->Find(fisica));
    // A null code and a non-numeric code both give false rather than an error.
    EXPECT_FALSE(c->Find(QVariant()));
    EXPECT_FALSE(c->Find(QStringLiteral("abc")));
    EXPECT_TRUE(c->CheckExist(juridica));

    // Flag 1 lists atipo F, flag 2 lists atipo J, and flag 4 lists tipo_cadastro C. Flag -1 lists
    // both rows. 4|1 lists nothing because no row is both C and F, so combined flags narrow the
    // search.
    const struct
    {
        int flags;
        QStringList nomes;
    } casos[] = {
        {-1, {"FISICA", "JURIDICA"}},
        {1, {"FISICA"}},
        {2, {"JURIDICA"}},
        {4, {"JURIDICA"}},
        {4 | 1, {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.flags);
        // Ordered by name, so FISICA comes before JURIDICA.
        c->FindAll(QStringLiteral("c.anome"), caso.flags);
        QStringList nomes;
        for (c->First(); !c->Eof(); c->Next())
            nomes << c->GetNome();
        EXPECT_EQ(nomes, caso.nomes);
    }
}

} // namespace
