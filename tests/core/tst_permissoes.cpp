/*
 * Tests the permission entry and the permission list from uPermissoes. Each entry's Pode* queries
 * read one bit of its flags, and the list answers the same queries by key through Find. The list
 * tests pin Add's returned index, Find's exact first-match lookup and Get's EListError outside the
 * bounds. The Catalogo fixture builds a fresh catalogue with CriarPermissoes for each test and
 * checks its size, positions, captions and duplicate keys. It then shows that operator lists are
 * built by cloning catalogue entries and setting flags on the clones.
 */
#include "lib/core/uPermissoes.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

// GoogleTest uses this overload when it prints a QString in a failure message, so the text shows
// in quotes rather than as an object dump.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// One row of the bit table: the flags given to an entry and the answer each of the six Pode*
// queries must give for them. The name becomes the test's suffix through the lambda at the end of
// the instantiation.
struct BitCase
{
    const char *name;
    qint32 flags;
    // Expected answers in the order PodeAcessar, PodeAlterar, PodeConsultar, PodeExcluir,
    // PodeIncluir, PodeImprimir, which is also the brace order of each row below.
    bool acessar, alterar, consultar, excluir, incluir, imprimir;
};

class PermissaoBits : public testing::TestWithParam<BitCase>
{
};

TEST_P(PermissaoBits, EachTestReadsOnlyItsOwnBit)
{
    const BitCase &c = GetParam();
    // The caption is left empty, and the answers are checked against the flags alone.
    TPermissao entry(QStringLiteral("X"), c.flags, QString());
    EXPECT_EQ(entry.PodeAcessar(), c.acessar);
    EXPECT_EQ(entry.PodeAlterar(), c.alterar);
    EXPECT_EQ(entry.PodeConsultar(), c.consultar);
    EXPECT_EQ(entry.PodeExcluir(), c.excluir);
    EXPECT_EQ(entry.PodeIncluir(), c.incluir);
    EXPECT_EQ(entry.PodeImprimir(), c.imprimir);

    // The list tests give the same answers through the key.
    TPermissoes list;
    list.Add(std::make_shared<TPermissao>(QStringLiteral("X"), c.flags, QString()));
    EXPECT_EQ(list.PodeAcessar(QStringLiteral("X")), c.acessar);
    EXPECT_EQ(list.PodeAlterar(QStringLiteral("X")), c.alterar);
    EXPECT_EQ(list.PodeConsultar(QStringLiteral("X")), c.consultar);
    EXPECT_EQ(list.PodeExcluir(QStringLiteral("X")), c.excluir);
    EXPECT_EQ(list.PodeIncluir(QStringLiteral("X")), c.incluir);
    EXPECT_EQ(list.PodeImprimir(QStringLiteral("X")), c.imprimir);
}

// Flags 40 is 32 + 8, so only acessar and consultar hold. The value 64 | 128 | 4096 sets only bits
// above the six rights, so every query stays false. 2147483647 is the largest qint32 and sets all
// 31 low bits, so every query is true.
INSTANTIATE_TEST_SUITE_P(
    Flags,
    PermissaoBits,
    testing::Values(
        BitCase{"none", 0, false, false, false, false, false, false},
        BitCase{"incluir", 1, false, false, false, false, true, false},
        BitCase{"alterar", 2, false, true, false, false, false, false},
        BitCase{"excluir", 4, false, false, false, true, false, false},
        BitCase{"consultar", 8, false, false, true, false, false, false},
        BitCase{"imprimir", 16, false, false, false, false, false, true},
        BitCase{"acessar", 32, true, false, false, false, false, false},
        BitCase{"acessar_consultar", 40, true, false, true, false, false, false},
        BitCase{"higher_bits_only", 64 | 128 | 4096, false, false, false, false, false, false},
        BitCase{"supervisor", 2147483647, true, true, true, true, true, true}),
    [](const testing::TestParamInfo<BitCase> &info) { return std::string(info.param.name); });

// Pins the six flag accessors to the bit values that the table above uses, so those numbers keep
// their meaning.
TEST(Permissao, FlagConstantsAreTheRightBits)
{
    EXPECT_EQ(TPermissao::FlagIncluir(), 1);
    EXPECT_EQ(TPermissao::FlagAlterar(), 2);
    EXPECT_EQ(TPermissao::FlagExcluir(), 4);
    EXPECT_EQ(TPermissao::FlagConsultar(), 8);
    EXPECT_EQ(TPermissao::FlagImprimir(), 16);
    EXPECT_EQ(TPermissao::FlagAcessar(), 32);
}

TEST(Permissao, CloneIsIndependentOfItsSource)
{
    auto source = std::make_shared<TPermissao>(QStringLiteral("MDFE"), 8, QStringLiteral("Cap"));
    // The clone must carry the key, caption and flags, yet changing its flags must leave the
    // source at 8, which grants consultar only.
    IPermissaoPtr copy = source->Clone();
    EXPECT_EQ(copy->GetKey(), QStringLiteral("MDFE"));
    EXPECT_EQ(copy->GetCaption(), QStringLiteral("Cap"));
    EXPECT_EQ(copy->GetFlags(), 8);
    copy->SetFlags(TPermissao::FlagExcluir());
    EXPECT_EQ(source->GetFlags(), 8);
    EXPECT_TRUE(copy->PodeExcluir());
    EXPECT_FALSE(source->PodeExcluir());
}

TEST(Permissoes, FindIsExactAndReturnsTheFirstOfDuplicates)
{
    TPermissoes list;
    // Add returns the new entry's index, counting from 0 in insertion order. A second "A" is still
    // appended, at index 2.
    EXPECT_EQ(list.Add(std::make_shared<TPermissao>(QStringLiteral("A"), 1, QStringLiteral("one"))),
              0);
    EXPECT_EQ(
        list.Add(std::make_shared<TPermissao>(QStringLiteral("B "), 2, QStringLiteral("two"))), 1);
    EXPECT_EQ(
        list.Add(std::make_shared<TPermissao>(QStringLiteral("A"), 4, QStringLiteral("three"))), 2);

    IPermissaoPtr found;
    // The out-parameter form of Find returns whether it matched and yields the first entry with
    // that key. Here that is caption "one", not "three".
    ASSERT_TRUE(list.Find(QStringLiteral("A"), found));
    EXPECT_EQ(found->GetCaption(), QStringLiteral("one"));
    // Lookup is case sensitive. A miss also sets the out parameter to null instead of keeping the
    // earlier match.
    EXPECT_FALSE(list.Find(QStringLiteral("a"), found));
    EXPECT_EQ(found, nullptr);
    // Keys are compared as stored, so "B " with its trailing blank is not found as "B".
    EXPECT_EQ(list.Find(QStringLiteral("B")), nullptr);
    EXPECT_NE(list.Find(QStringLiteral("B ")), nullptr);
    // A key absent from the list grants nothing instead of failing.
    EXPECT_FALSE(list.PodeAcessar(QStringLiteral("missing")));
}

TEST(Permissoes, GetOutsideTheListRaisesTheIndexError)
{
    TPermissoes list;
    list.Add(std::make_shared<TPermissao>(QStringLiteral("A"), 0, QString()));
    EXPECT_EQ(list.Get(0)->GetKey(), QStringLiteral("A"));
    // Index -1, one past the last entry, and the catalogue size 640 all lie outside a one-entry
    // list.
    for (int index : {-1, 1, 640}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(list.Get(index), EListError);
    }
}

// Each test gets its own catalogue from CriarPermissoes, owned by the unique_ptr, so changes made
// in one test never reach another.
class Catalogo : public testing::Test
{
protected:
    std::unique_ptr<TPermissoes> catalogo = CriarPermissoes();

    // Positions here count from 1, as in the rows below, so position 1 reads Get(0).
    QString keyAt(int position) const { return catalogo->Get(position - 1)->GetKey(); }
    QString captionAt(int position) const { return catalogo->Get(position - 1)->GetCaption(); }
};

TEST_F(Catalogo, HoldsEveryEntryWithoutRights)
{
    // Every entry starts with flags 0, so the catalogue grants nothing until a copy's flags are
    // set.
    ASSERT_EQ(catalogo->Count(), 640);
    static const QRegularExpression keyForm(QStringLiteral("^[A-Z0-9_]{1,15}$"));
    // The set collapses repeated keys, so its size counts distinct keys: 640 entries less the 8
    // repeats leaves 632.
    QSet<QString> distinct;
    for (int i = 0; i < catalogo->Count(); ++i) {
        const IPermissaoPtr entry = catalogo->Get(i);
        SCOPED_TRACE(entry->GetKey().toStdString());
        EXPECT_EQ(entry->GetFlags(), 0);
        EXPECT_FALSE(catalogo->PodeAcessar(entry->GetKey()));
        EXPECT_FALSE(catalogo->PodeIncluir(entry->GetKey()));
        // Position 439 holds "PAUSAR_OP " with a trailing blank, which the key pattern rejects, so
        // that position is left out of the form check.
        if (i + 1 != 439) {
            EXPECT_TRUE(keyForm.match(entry->GetKey()).hasMatch());
        }
        distinct.insert(entry->GetKey());
    }
    // Eight keys occur twice.
    EXPECT_EQ(distinct.size(), 632);
}

TEST_F(Catalogo, KeysAndCaptionsStandAtTheirPositions)
{
    struct Row
    {
        int position;
        const char *key;
        const char *caption;
    };
    // Spot checks across the whole list. Several captions are empty. NOTASCOMPRA (190, 224) and
    // NRELPEDCOMPRA (511, 540) each keep a different caption at each of their two positions.
    const Row rows[] = {
        {1, "ABRIRCAIXA", ""},
        {2, "ALT_AMB_NFE", "Alterar ambiente de emissão NFe"},
        {3, "ALT_AMB_MDFE", "Alterar ambiente de emissão do MDF-e"},
        {47, "USUARIOS", "Cadastro de Usuários"},
        {80, "OPCOES", "Configurações do sistema"},
        {137, "EMPRESAS", "Cadastro de Empresas"},
        {140, "ESTACOES", "Cadastro de Estacoes de Trabalho"},
        {147, "EXPORT_MGV", ""},
        {149, "EXP_XML_NFE", ""},
        {156, "FORNECEDORES", "Fornecedores de Produtos e Servicos"},
        {190, "NOTASCOMPRA", "Lançamento de Notas Fiscais de Compra"},
        {207, "MANINVENTARIOS", "Manutenção de Inventários"},
        {224, "NOTASCOMPRA", "Lançamento de Notas de Compra"},
        {226, "NOTASSAIDA", "Lançamento de Notas de Saida"},
        {273, "PERMISSOES", "Permissoes"},
        {409, "VER_FONECEL_CLI", "Permitir visualizar telefone e celular na pesquisa do cliente"},
        {423, "CAD_AGENTES_COB", "Cadastro de agentes de cobrança"},
        {438, "INICIAR_OP", ""},
        {439, "PAUSAR_OP ", ""},
        {440, "APONTAR_OP", ""},
        {511, "NRELPEDCOMPRA", "Relatório de Pedido de Compra"},
        {521, "MDFE", "Cadastro de MDF-e"},
        {522, "VEICULO_PROP", "Cadastro de proprietário de veículo"},
        {523, "VEICULOS", "Cadastro de veículos"},
        {524, "CONDUTOR_VEIC", "Cadastro de condutor de veículo"},
        {525, "ENVIAR_MDFE", "Enviar o MDF-e para a SEFAZ"},
        {526, "INC_CONDUT_MDFE", "Incluir um condutor de veículo em um MDF-e já enviado"},
        {527, "ENCERRAR_MDFE", "Encerrar o MDF-e"},
        {528, "CANCELAR_MDFE", "Cancelar o MDF-e"},
        {529, "ALT_NUM_MDFE", "Permite alterar a numeração do MDF-e"},
        {535, "ALT_NUM_LOTE", "Alterar numeração do Lote (55.NFC-e, 58.MDF-e e 65.NFC-e)"},
        {539, "SEGURADORA", "Cadastro de Seguradoras"},
        {540, "NRELPEDCOMPRA", "Cadastro de Seguradoras"},
        {543, "MOTORISTAS", "Cadastro de Motoristas"},
        {544, "VEIC_TIPOS", "Cadastro de Tipos de Veículos"},
        {640, "BX_CFE_SEM_CONF", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.position);
        // fromUtf8 is used because the captions carry accented characters.
        EXPECT_EQ(keyAt(row.position), QString::fromUtf8(row.key));
        EXPECT_EQ(captionAt(row.position), QString::fromUtf8(row.caption));
    }
    // The row left open names a table export of its own, with a caption.
    EXPECT_FALSE(keyAt(148).isEmpty());
    EXPECT_FALSE(captionAt(148).isEmpty());
}

// For each key stored twice, both positions must hold it, and Find must return the same shared
// entry that Get gives for the first position.
TEST_F(Catalogo, FindReturnsTheFirstOfEachDuplicateKey)
{
    const struct
    {
        const char *key;
        int first, second;
    } duplicates[] = {{"PRC_PRA_MENOS", 14, 276},
                      {"EXPORT_BALANCO", 29, 144},
                      {"IMPORT_BALANCO", 30, 169},
                      {"ADM_CARTOES", 32, 530},
                      {"REGIOES", 45, 293},
                      {"NOTASCOMPRA", 190, 224},
                      {"CAD_INSTR_COB", 210, 424},
                      {"NRELPEDCOMPRA", 511, 540}};
    for (const auto &d : duplicates) {
        SCOPED_TRACE(d.key);
        const QString key = QString::fromLatin1(d.key);
        EXPECT_EQ(keyAt(d.first), key);
        EXPECT_EQ(keyAt(d.second), key);
        EXPECT_EQ(catalogo->Find(key), catalogo->Get(d.first - 1));
    }
    // So NRELPEDCOMPRA resolves to the caption at position 511, not the one at 540.
    EXPECT_EQ(catalogo->Find(QStringLiteral("NRELPEDCOMPRA"))->GetCaption(),
              QStringLiteral("Relatório de Pedido de Compra"));
}

TEST_F(Catalogo, FindHonoursCaseAndTrailingBlank)
{
    EXPECT_EQ(catalogo->Find(QStringLiteral("mdfe")), nullptr);
    EXPECT_NE(catalogo->Find(QStringLiteral("MDFE")), nullptr);
    EXPECT_EQ(catalogo->Find(QStringLiteral("PAUSAR_OP")), nullptr);
    // Get(438) is position 439, where the key is stored with its trailing blank.
    EXPECT_EQ(catalogo->Find(QStringLiteral("PAUSAR_OP ")), catalogo->Get(438));
}

// Each entry is cloned before its flags are set, so the operator list gets every right while the
// catalogue keeps flags 0.
TEST_F(Catalogo, OperatorListsAreClonesThatLeaveTheCatalogueUntouched)
{
    TPermissoes operador;
    for (int i = 0; i < catalogo->Count(); ++i) {
        IPermissaoPtr entry = catalogo->Get(i)->Clone();
        entry->SetFlags(TPermissao::TodasAsFlags());
        operador.Add(entry);
    }
    EXPECT_TRUE(operador.PodeExcluir(QStringLiteral("CANCELAR_MDFE")));
    EXPECT_TRUE(operador.PodeImprimir(QStringLiteral("MDFE")));
    EXPECT_FALSE(catalogo->PodeExcluir(QStringLiteral("CANCELAR_MDFE")));
}

} // namespace
