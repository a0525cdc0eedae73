// ctest-labels: db
// The supplier register on an embedded database. A save writes the supplier
// with its contacts and supplies in the module's own transaction and commits
// it, so every check below reads what was committed (through a connection of
// its own where it matters): codes and ids from the generators, the
// financial and ledger accounts, the duplicate rules by register type, the
// class look-ups of the supplies, the copy to the linked customer, the
// delete with its details and its log line.

#include "lib/core/Formatting.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/registers/dmFornecedores.h"
#include "tests/registers/SuiteFixture.h"

#include <gtest/gtest.h>

#include <QDate>

using testsupport::suite::falha;

namespace {

// Fixture for the supplier register. novo gives a fresh module, set and s reach a field by its
// Latin-1 name, gravar inserts and saves in one call, and committed reads through the suite's own
// connection.
class Fornecedores : public testsupport::suite::SuiteTest
{
protected:
    // Each call builds a separate TFornecedores through TBizObj::New with a null argument, so
    // modules made in one test share no cursor or pending changes.
    std::shared_ptr<TFornecedores> novo() { return TBizObj::New<TFornecedores>(nullptr); }

    // campo must name a field of ds; the C string is turned into a QString on each call.
    static void set(platform::db::DataSet &ds, const char *campo, const QVariant &valor)
    {
        ds.fieldByName(QString::fromLatin1(campo))->setValue(valor);
    }
    static QString s(platform::db::DataSet &ds, const char *campo)
    {
        return ds.fieldByName(QString::fromLatin1(campo))->asString();
    }

    // Inserts a supplier and saves it; its code.
    int gravar(TFornecedores &f,
               const QString &nome,
               const QString &tipoCadastro = QStringLiteral("F"),
               const QString &cnpj = {},
               const QString &ie = {},
               const QString &cpf = {})
    {
        // Insert opens a new row on cdsDados with the module's defaults (atipo J, atipocadastro F,
        // cod_pais 1058 and the rest checked in the first test). Only the fields below are then
        // overwritten.
        f.Insert();
        set(*f.cdsDados, "arazaosocial", nome);
        set(*f.cdsDados, "atipocadastro", tipoCadastro);
        // An empty argument sets nothing, so the field keeps whatever the insert gave it; the same
        // holds for the IE and CPF below.
        if (!cnpj.isEmpty())
            set(*f.cdsDados, "acgc", cnpj);
        if (!ie.isEmpty())
            set(*f.cdsDados, "acgf", ie);
        // A CPF belongs to atipo F, so the person type is switched before the CPF is set. Without
        // a CPF the insert's default J stays.
        if (!cpf.isEmpty()) {
            set(*f.cdsDados, "atipo", QStringLiteral("F"));
            set(*f.cdsDados, "acpf", cpf);
        }
        // Save writes and commits, and throws when a rule refuses the row; callers that expect a
        // refusal wrap gravar in falha.
        f.Save();
        // GetCodigo is read after the save, so it is the generator's code and not any value typed
        // before.
        return f.GetCodigo().toInt();
    }

    // Read through a connection of its own: only committed work shows.
    QVariant committed(const QString &sql, const QVariantList &params = {})
    {
        // Yields the first column of the first row. The params bind the ? placeholders in order.
        return database().scalar(sql, params);
    }
};

// One supplier saved with three contacts: the insert defaults, the code and contact ids replaced
// on save, the financial and ledger accounts, and the reload with its display settings.
TEST_F(Fornecedores, NovoFornecedorComContatosCodigosContaEContabilidade)
{
    codCliente(4);
    // The contacts generator is committed at 1000 before the module exists, so every id it gives
    // on save is above 1000 and cannot be mistaken for the provisional ids 1 to 3.
    commitar(QStringLiteral("set generator gen_fornecedores_contatos_id to 1000"));
    auto f = novo();
    f->Insert();
    // Defaults the insert puts on a new row, before any field is set.
    EXPECT_EQ(s(*f->cdsDados, "atipo"), QStringLiteral("J"));
    EXPECT_EQ(s(*f->cdsDados, "atipocadastro"), QStringLiteral("F"));
    EXPECT_EQ(s(*f->cdsDados, "cod_pais"), QStringLiteral("1058"));
    EXPECT_EQ(s(*f->cdsDados, "ind_ie"), QStringLiteral("9"));
    EXPECT_EQ(s(*f->cdsDados, "nao_destac_ref_prod_nfe"), QStringLiteral("T"));
    EXPECT_EQ(s(*f->cdsDados, "acodempresa"), QStringLiteral("1"));
    // The delivery term starts at 1 and the register date at the current date.
    EXPECT_EQ(f->cdsDados->fieldByName(QStringLiteral("prz_entrg"))->asInteger(), 1);
    EXPECT_EQ(f->cdsDados->fieldByName(QStringLiteral("dcadastro"))->asDate(),
              QDate::currentDate());

    set(*f->cdsDados, "acodfornecedor", 555555);
    set(*f->cdsDados, "arazaosocial", QStringLiteral("DISTRIBUIDORA NORTE"));
    set(*f->cdsDados, "acgc", QStringLiteral("44555666000181"));
    // Each contact is appended and posted in turn; the id column is left to the module.
    for (const char *nome : {"ANA", "BETO", "CAIO"}) {
        f->cdsContatos->append();
        set(*f->cdsContatos, "nome", QString::fromLatin1(nome));
        f->cdsContatos->post();
    }
    // last() puts the cursor on the third contact. Its provisional id of 3 is one more than the
    // two rows present when it was appended.
    f->cdsContatos->last();
    EXPECT_EQ(f->cdsContatos->fieldByName(QStringLiteral("id"))->asInteger(), 3)
        << "provisional ids count up from the rows present";
    // Contacts are written with the supplier in the same save.
    f->Save();

    const int codigo = f->GetCodigo().toInt();
    // The 555555 typed into acodfornecedor is replaced by the code from the generator.
    EXPECT_NE(codigo, 555555) << "the generator's code, not the typed one";
    // fornecedor_id carries the same value as the code.
    EXPECT_EQ(s(*f->cdsDados, "fornecedor_id").toInt(), codigo);
    EXPECT_EQ(
        committed(QStringLiteral("select arazaosocial from fornecedor where acodfornecedor = ?"),
                  {codigo}),
        QVariant(QStringLiteral("DISTRIBUIDORA NORTE")))
        << "the save is committed";
    // select returns every row as a QVariantList, columns in select order.
    const auto contatos = database().select(
        QStringLiteral("select id, fornecedor_id from fornecedores_contatos where fornecedor_id = "
                       "? order by id"),
        {codigo});
    // All three contacts reached the table under the new code.
    ASSERT_EQ(contatos.size(), 3);
    for (const QVariantList &c : contatos)
        EXPECT_GT(c.at(0).toInt(), 1000) << "generator ids replace the provisional ones";

    // The financial account is named F/ plus the code padded to four digits, numbered with the
    // code, of type C. Code 7 gives F/0007|7|C; a code of 12345 needs more than four digits and
    // stays F/12345.
    EXPECT_EQ(committed(QStringLiteral("select nome || '|' || numero || '|' || tipo from contas "
                                       "where fornecedor_id = ?"),
                        {codigo}),
              QVariant(Format(QStringLiteral("F/%.4d|%d|C"), {codigo, codigo})));
    // The ledger account is F- plus the code padded to seven digits, under the suppliers' parent
    // account. Code 7 gives F-0000007.
    EXPECT_EQ(committed(QStringLiteral("select count(*) from contas_contabeis where nome = ? and "
                                       "conta_mae_id = ?"),
                        {Format(QStringLiteral("F-%.7d"), {codigo}), int(kMaeFornecedores)})
                  .toInt(),
              1)
        << "one ledger account, whatever the number of rows saved";

    // Reopened, the tree comes back with its details.
    ASSERT_TRUE(f->Find(codigo));
    // Find reloads the contacts with the supplier. The id column comes back hidden and the code
    // shows with five digits.
    EXPECT_EQ(f->cdsContatos->recordCount(), 3);
    EXPECT_FALSE(f->cdsContatos->fieldByName(QStringLiteral("id"))->visible());
    EXPECT_EQ(f->cdsDados->fieldByName(QStringLiteral("acodfornecedor"))->displayFormat(),
              QStringLiteral("00000"));
}

// The CNPJ and IE pair is refused only within one register type. The CPF is refused across types,
// and a row being edited is not compared with itself.
TEST_F(Fornecedores, DuplicidadePorTipoDeCadastro)
{
    auto f = novo();
    const QString cnpj = QStringLiteral("77888999000181");
    // The reference row: type F, this CNPJ and IE 12345.
    gravar(*f, QStringLiteral("FABRICA A"), QStringLiteral("F"), cnpj, QStringLiteral("12345"));

    // Each case saves a new row with the same CNPJ; only the register type and the IE vary.
    const struct
    {
        const char *nome;
        const char *tipo;
        const char *ie;
        const char *mensagem; // null: accepted
    } casos[] = {
        {"outro tipo", "B", "12345", nullptr},
        {"mesmo tipo e IE",
         "F",
         "12345",
         "Já existe um registro com o mesmo CNPJ e IE. Verifique e tente novamente"},
        {"mesmo tipo, outra IE", "F", "99999", nullptr},
    };
    // The same module f serves every case, so a refused row has to be cancelled before the next
    // gravar calls Insert.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the recorded messages so that messages() counts only what this case raised.
        ui().clearRecord();
        // falha runs the save and yields its failure message, or nothing when the save goes
        // through.
        const auto erro = falha([&] {
            gravar(*f,
                   QString::fromLatin1(c.nome),
                   QString::fromLatin1(c.tipo),
                   cnpj,
                   QString::fromLatin1(c.ie));
        });
        if (!c.mensagem) {
            // The text after << is built only when the check fails, that is only when erro holds a
            // message, so it is read only then.
            EXPECT_FALSE(erro) << erro->toStdString();
            continue;
        }
        // The refusal shows up as one message under the caption "Erro aplicando alterações", while
        // the save itself ends without a message of its own.
        EXPECT_TRUE(erro) << "the save ends in a silent abort";
        ASSERT_EQ(ui().messages().size(), 1);
        EXPECT_EQ(ui().messages()[0].caption, QStringLiteral("Erro aplicando alterações"));
        EXPECT_EQ(ui().messages()[0].text, QString::fromUtf8(c.mensagem));
        // Cancel drops the open edit and CancelUpdates drops the refused row's pending changes
        // before the next case inserts.
        f->Cancel();
        f->CancelUpdates();
    }
    // Three rows with this CNPJ: the reference row, the row of type B and the row with IE 99999.
    // The refused row was never stored.
    EXPECT_EQ(
        committed(QStringLiteral("select count(*) from fornecedor where acgc = ?"), {cnpj}).toInt(),
        3);
    // Each of the three stored suppliers has one account, joined through the supplier code.
    EXPECT_EQ(committed(QStringLiteral("select count(*) from contas c join fornecedor f on "
                                       "f.acodfornecedor = c.fornecedor_id where f.acgc = ?"),
                        {cnpj})
                  .toInt(),
              3)
        << "a refused save leaves no account behind";

    // The CPF once in the register; a modified row is compared with the
    // other rows of its type.
    const QString cpf = QStringLiteral("31415926590");
    // The first holder of the CPF, type F.
    const int primeiro = gravar(*f, QStringLiteral("JOAO"), QStringLiteral("F"), {}, {}, cpf);
    ui().clearRecord();
    EXPECT_TRUE(
        falha([&] { gravar(*f, QStringLiteral("JOAO 2"), QStringLiteral("T"), {}, {}, cpf); }));
    ASSERT_EQ(ui().messages().size(), 1);
    EXPECT_EQ(ui().messages()[0].text,
              QStringLiteral("Já existe um registro cadastrado com o mesmo CPF"));
    // Only the pending changes are dropped here; the failed save left no edit open.
    f->CancelUpdates();

    // A second supplier with a CPF of its own is stored first; it is then edited so that its CPF
    // matches the first one.
    const int outro = gravar(
        *f, QStringLiteral("MARIA"), QStringLiteral("F"), {}, {}, QStringLiteral("55566677720"));
    ASSERT_TRUE(f->Find(outro));
    f->Edit();
    set(*f->cdsDados, "acpf", cpf);
    ui().clearRecord();
    // An edited row is checked like a new one: taking an existing CPF is refused.
    EXPECT_TRUE(falha([&] { f->Save(); }));
    ASSERT_EQ(ui().messages().size(), 1);
    EXPECT_EQ(ui().messages()[0].text,
              QStringLiteral("Já existe um registro cadastrado com o mesmo CPF"));
    f->CancelUpdates();
    // The CPF's own holder is edited on an unrelated field and must save.
    ASSERT_TRUE(f->Find(primeiro));
    f->Edit();
    set(*f->cdsDados, "afone", QStringLiteral("8533334444"));
    EXPECT_NO_THROW(f->Save()) << "its own CPF is no duplicate";
}

// Supplies name a class or a subclass by id. A known id fills its description, an id already on
// another row of the supplier is refused with both fields cleared, and an unknown id gives a
// warning. A row keeping its own id is no duplicate.
TEST_F(Fornecedores, ClassesFornecidas)
{
    // update or insert ... matching keeps the seed from failing when the row is already there, and
    // commitar commits it so the module's look-up sees it.
    commitar(QStringLiteral("update or insert into classes (acodclasse, adescricao) values (10, "
                            "'PARAFUSOS') matching (acodclasse)"));
    commitar(QStringLiteral("update or insert into subclasses (acodsubclasse, adescricao) values "
                            "(20, 'SEXTAVADOS') matching (acodsubclasse)"));
    auto f = novo();
    f->Insert();
    set(*f->cdsDados, "arazaosocial", QStringLiteral("FERRAGENS"));
    // fc aliases the supplies detail of the module; it is written with the supplier on Save.
    platform::db::ClientDataSet &fc = *f->cdsFornecimentos;

    // conhecido is the seeded id of the look-up; the two texts are the duplicate error and the
    // not-found warning for that field.
    const struct
    {
        const char *nome;
        const char *campo;
        const char *descricao;
        int conhecido;
        const char *jaCadastrada;
        const char *naoCadastrada;
    } casos[] = {
        {"classe",
         "classe_id",
         "desc_classe",
         10,
         "Classe já cadastrada!",
         "Classe não cadastrada!"},
        {"subclasse",
         "subclasse_id",
         "desc_subclasse",
         20,
         "Sub Classe já cadastrada!",
         "Sub-Classe não cadastrada!"},
    };
    // Each pass leaves one posted row behind, so the supplier ends with one class row and one
    // subclass row.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Setting a known id fills the description from the look-up at once, before post.
        fc.append();
        set(fc, c.campo, c.conhecido);
        // The expected description is chosen by the seeded id: 10 is PARAFUSOS, 20 is SEXTAVADOS.
        EXPECT_EQ(s(fc, c.descricao),
                  c.conhecido == 10 ? QStringLiteral("PARAFUSOS") : QStringLiteral("SEXTAVADOS"));
        fc.post();

        // A second row with an id the first row already holds raises the duplicate message and
        // clears the id and its description.
        fc.append();
        EXPECT_EQ(falha([&] { set(fc, c.campo, c.conhecido); }), QString::fromUtf8(c.jaCadastrada));
        EXPECT_TRUE(fc.fieldByName(QString::fromLatin1(c.campo))->isNull());
        EXPECT_TRUE(fc.fieldByName(QString::fromLatin1(c.descricao))->isNull());

        // An unknown id is set outside falha, so it raises nothing: it records one "Aviso" message
        // and clears the field.
        ui().clearRecord();
        set(fc, c.campo, 999);
        ASSERT_EQ(ui().messages().size(), 1);
        EXPECT_EQ(ui().messages()[0].caption, QStringLiteral("Aviso"));
        EXPECT_EQ(ui().messages()[0].text, QString::fromUtf8(c.naoCadastrada));
        EXPECT_TRUE(fc.fieldByName(QString::fromLatin1(c.campo))->isNull());
        // The second row is cancelled, so only the posted row of this pass stays.
        fc.cancel();
    }
    // The row keeps its own class when edited.
    fc.first();
    // Re-setting the class the row already holds is not counted as a duplicate of itself.
    fc.edit();
    EXPECT_FALSE(falha([&] { set(fc, "classe_id", 10); }));
    fc.post();
    f->Save();
    const int codigo = f->GetCodigo().toInt();
    // Two rows: the class row and the subclass row posted in the loop.
    EXPECT_EQ(committed(QStringLiteral("select count(*) from fornecedores_classes where "
                                       "fornecedor_id = ?"),
                        {codigo})
                  .toInt(),
              2);
    // After reload the description is looked up again from the stored id, and the id column
    // carries its label.
    ASSERT_TRUE(f->Find(codigo));
    f->cdsFornecimentos->first();
    EXPECT_EQ(s(*f->cdsFornecimentos, "desc_classe"), QStringLiteral("PARAFUSOS"));
    EXPECT_EQ(f->cdsFornecimentos->fieldByName(QStringLiteral("classe_id"))->displayLabel(),
              QStringLiteral("Cod. Classe"));
}

// Deleting a supplier also deletes its contacts and writes a log line with its document numbers
// and phones. The log names CNPJ and IE for a legal person and CPF and RG for a natural one.
TEST_F(Fornecedores, ExclusaoLevaOsContatosEDeixaRegistroNoLog)
{
    // %1 is filled with the code padded to five digits: code 42 gives 00042-ATACADO SUL.
    const struct
    {
        const char *nome;
        const char *atipo;
        const char *log;
    } casos[] = {
        {"juridica",
         "J",
         "Fornecedor Excluído: %1-ATACADO SUL CNPJ: 12345678000195 IE: 777 Fone: 8532221111 / "
         "85999990000 / "},
        {"fisica",
         "F",
         "Fornecedor Excluído: %1-ATACADO SUL CPF: 22233344405 RG: 2002 Fone: 8532221111 / "
         "85999990000 / "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new module per case, so nothing pending from the other case is carried over.
        auto f = novo();
        f->Insert();
        set(*f->cdsDados, "arazaosocial", QStringLiteral("ATACADO SUL"));
        set(*f->cdsDados, "atipo", QString::fromLatin1(c.atipo));
        // Only the documents of the chosen person type are set, matching what the log text lists.
        if (QLatin1String(c.atipo) == QLatin1String("J")) {
            set(*f->cdsDados, "acgc", QStringLiteral("12345678000195"));
            set(*f->cdsDados, "acgf", QStringLiteral("777"));
        } else {
            set(*f->cdsDados, "acpf", QStringLiteral("22233344405"));
            set(*f->cdsDados, "arg", QStringLiteral("2002"));
        }
        set(*f->cdsDados, "afone", QStringLiteral("8532221111"));
        set(*f->cdsDados, "acelular", QStringLiteral("85999990000"));
        // Contacts are saved with the supplier so the delete has details to take with it.
        for (int i = 0; i < 3; ++i) {
            f->cdsContatos->append();
            set(*f->cdsContatos, "nome", QStringLiteral("CONTATO %1").arg(i));
            f->cdsContatos->post();
        }
        f->Save();
        const int codigo = f->GetCodigo().toInt();

        // Delete acts on the current record, so the supplier is found first; the second Save
        // commits the delete.
        ASSERT_TRUE(f->Find(codigo));
        f->Delete();
        f->Save();
        EXPECT_EQ(
            committed(QStringLiteral("select count(*) from fornecedor where acodfornecedor = ?"),
                      {codigo})
                .toInt(),
            0);
        EXPECT_EQ(committed(QStringLiteral("select count(*) from fornecedores_contatos where "
                                           "fornecedor_id = ?"),
                            {codigo})
                      .toInt(),
                  0);
        // The newest log_sys row by id: type 03, and the text with the padded code.
        EXPECT_EQ(committed(QStringLiteral("select first 1 tipo || '|' || observacoes from log_sys "
                                           "order by id desc")),
                  QVariant(QStringLiteral("03|")
                           + QString::fromUtf8(c.log).arg(codigo, 5, 10, QLatin1Char('0'))));
        // The CPF and CNPJ are free again.
        f->CancelUpdates();
    }
}

// A supplier linked to a customer copies its changed columns onto that customer on save. A save
// that changes none of the copied columns leaves the customer as it was.
TEST_F(Fornecedores, CopiaParaOClienteVinculado)
{
    // The customer exists before the supplier points at it through cliente_id.
    commitar(QStringLiteral("update or insert into cliente (acodcliente, acodempresa, anome, "
                            "aapelido, afone, linativo) values (880001, '1', 'NOME DO CLIENTE', "
                            "'APELIDO', '1111', 'F') matching (acodcliente)"));
    auto f = novo();
    f->Insert();
    set(*f->cdsDados, "arazaosocial", QStringLiteral("NOME DO FORNECEDOR"));
    set(*f->cdsDados, "cliente_id", 880001);
    f->Save();
    const int codigo = f->GetCodigo().toInt();
    const QString cliente = QStringLiteral(
        "select anome || '|' || aapelido || '|' || afone from cliente where acodcliente = 880001");

    // linativo alone is changed first, and it is not among the copied columns.
    ASSERT_TRUE(f->Find(codigo));
    f->Edit();
    set(*f->cdsDados, "linativo", QStringLiteral("T"));
    f->Save();
    EXPECT_EQ(committed(cliente), QVariant(QStringLiteral("NOME DO CLIENTE|APELIDO|1111")))
        << "no listed column changed: the customer is left alone";

    // The module still holds the saved record, so Edit works without another Find.
    f->Edit();
    set(*f->cdsDados, "arazaosocial", QStringLiteral("NOVA RAZAO"));
    set(*f->cdsDados, "afone", QStringLiteral("2222"));
    f->Save();
    // arazaosocial goes to the customer's anome and afone to afone. aapelido has no changed
    // counterpart and keeps APELIDO.
    EXPECT_EQ(committed(cliente), QVariant(QStringLiteral("NOVA RAZAO|APELIDO|2222")))
        << "only the changed columns, under the customer's names";
}

// Look-ups under a type filter, FindAll by type, the representative check, field validators, the
// required country and a blank CNPJ stored as null.
TEST_F(Fornecedores, BuscasRegrasEValidadores)
{
    // A second company for the seller's acodempresa to point at.
    commitar(QStringLiteral("update or insert into cademp (acodemp, arazaosocial) values (2, "
                            "'OUTRA') matching (acodemp)"));
    auto f = novo();
    const int representante = gravar(*f, QStringLiteral("REPRESENTANTE"), QStringLiteral("R"));
    const int vendedor = gravar(*f, QStringLiteral("VENDEDOR"), QStringLiteral("V"));
    // The seller is on company 2 only while the transporter is saved; it is back on company 1
    // before any look-up below.
    commitar(QStringLiteral("update fornecedor set acodempresa = '2' where acodfornecedor = ?"),
             {vendedor});
    const int transportador = gravar(*f, QStringLiteral("TRANSPORTES"), QStringLiteral("T"));
    commitar(QStringLiteral("update fornecedor set acodempresa = '1' where acodfornecedor = ?"),
             {vendedor});

    EXPECT_TRUE(f->Find(representante));
    EXPECT_TRUE(f->Find(vendedor)) << "the whole filter, no type condition";
    // Filter 2 admits representatives and not transporters.
    f->SetFiltroTipos(2);
    EXPECT_TRUE(f->Find(representante));
    EXPECT_FALSE(f->Find(transportador));
    // 1|2|8, that is 11, admits transporters but not sellers.
    f->SetFiltroTipos(1 | 2 | 8);
    EXPECT_TRUE(f->Find(transportador));
    EXPECT_FALSE(f->Find(vendedor)) << "sellers are in no type of the filter";
    f->SetFiltroTipos(15);
    // A null code finds nothing.
    EXPECT_FALSE(f->Find(QVariant()));
    // CheckExist finds the seller while filter 15 is set.
    EXPECT_TRUE(f->CheckExist(vendedor));

    // FindAll ordered by the code column; with 4 every row listed is a representative.
    f->FindAll(QStringLiteral("f.acodfornecedor"), 4);
    for (f->First(); !f->Eof(); f->Next())
        EXPECT_EQ(f->GetTipoCadastro(), QStringLiteral("R"));
    EXPECT_GE(f->RecordCount(), 1);

    // The representative must be one.
    f->Insert();
    // SetRepresentante accepts only a code of a type R supplier; the transporter's code is refused
    // with this message.
    EXPECT_EQ(falha([&] { f->SetRepresentante(transportador); }),
              QStringLiteral("Representante não cadastrado, verifique e tente novamente."));
    EXPECT_FALSE(falha([&] { f->SetRepresentante(representante); }));
    // Each validator raises its message as soon as the bad value is set, before any save.
    const struct
    {
        const char *campo;
        QVariant valor;
        const char *mensagem;
    } validadores[] = {
        {"aemail", QStringLiteral("sem arroba"), "E-mail inválido"},
        {"acep", QStringLiteral("6015016"), "CEP inválido"},
        {"cod_municipio",
         QStringLiteral("23044"),
         "O código do município deve ter 7(sete) dígitos. Verifique e tente novamente."},
        {"ncomissao_varejo",
         101,
         "Valor fora da faixa para o campo (NCOMISSAO_VAREJO). Faixa de valores válidos: 0..100"},
        {"afone",
         QStringLiteral("85 abc"),
         "Valor informado para o Nº Telefone é inválido. Só serão permitidos números, parêntesis, "
         "traços e barras."},
    };
    // Every value is set on the one inserted row; each set is refused, so the field keeps its
    // earlier value.
    for (const auto &v : validadores) {
        SCOPED_TRACE(v.campo);
        EXPECT_EQ(falha([&] { set(*f->cdsDados, v.campo, v.valor); }),
                  QString::fromUtf8(v.mensagem));
    }
    set(*f->cdsDados, "arazaosocial", QStringLiteral("SEM PAIS"));
    set(*f->cdsDados, "acgc", QStringLiteral("  "));
    set(*f->cdsDados, "cod_pais", QString());
    // An empty country code is refused on save, not when set.
    EXPECT_EQ(falha([&] { f->Save(); }), QStringLiteral("O Código do País é requerido"));
    set(*f->cdsDados, "cod_pais", QStringLiteral("1058"));
    f->Save();
    // The two spaces typed as CNPJ reach the table as null.
    EXPECT_TRUE(committed(QStringLiteral("select acgc from fornecedor where acodfornecedor = ?"),
                          {f->GetCodigo()})
                    .isNull())
        << "a blank CNPJ is stored as null";
}

} // namespace
