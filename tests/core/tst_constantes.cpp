/*
 * Tests for the fiscal-document constant tables and the global option bundles. The table functions
 * map an index to a code or a description and throw EValidationError for indices outside the
 * table, with a message naming the table, its range and the index. The named code functions must
 * agree with the table entries at fixed indices. The global accessors return shared configuration
 * objects; the Globals fixture calls FinalizarConstantes before and after each test, so each test
 * sees the bundles in their starting state, and a test can call it again to show that changes are
 * discarded.
 */
#include "lib/core/uConstantes.h"

#include "lib/core/uAppCore.h"

#include <gtest/gtest.h>

// Lets Google Test print QString values as quoted text in failure messages.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The counts fix the table sizes, and the cases sample the first, a middle and the last index of
// each table.
TEST(DocFiscal, StatesAndModelsByIndex)
{
    EXPECT_EQ(TStatusDocFiscal::Count(), 10);
    EXPECT_EQ(TModelosDocFiscal::Count(), 19);
    const struct
    {
        // A function pointer lets Codigo and Descricao share one list of cases.
        QString (*get)(int);
        int index;
        const char *expected;
    } cases[] = {
        {TStatusDocFiscal::Codigo, 0, "E"},
        {TStatusDocFiscal::Descricao, 0, "Regular"},
        {TStatusDocFiscal::Codigo, 5, "A"},
        {TStatusDocFiscal::Descricao, 5, "Ag. Autorização"},
        {TStatusDocFiscal::Codigo, 9, "P"},
        {TStatusDocFiscal::Descricao, 9, "Pendente"},
        {TModelosDocFiscal::Codigo, 0, "00"},
        {TModelosDocFiscal::Descricao, 0, "Romaneio"},
        {TModelosDocFiscal::Codigo, 4, "1B"},
        {TModelosDocFiscal::Descricao, 9, "Conhecim. de Transp. Eletrônico"},
        {TModelosDocFiscal::Codigo, 10, "58"},
        {TModelosDocFiscal::Descricao, 10, "Manifesto Eletrônico de Doc. Fiscais"},
        {TModelosDocFiscal::Codigo, 18, "83"},
        {TModelosDocFiscal::Descricao, 18, "Relatório Gerencial"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.get(c.index), QString::fromUtf8(c.expected));
    }
}

// Each named model function must return the same code as Codigo at its index.
TEST(DocFiscal, NamedCodesMatchTheTable)
{
    const struct
    {
        QString (*named)();
        int index;
    } models[] = {{TModelosDocFiscal::Romaneio, 0},
                  {TModelosDocFiscal::NotaFiscal, 1},
                  {TModelosDocFiscal::NotaConsumidor, 2},
                  {TModelosDocFiscal::CupomFiscal, 7},
                  {TModelosDocFiscal::NFe, 8},
                  {TModelosDocFiscal::CTe, 9},
                  {TModelosDocFiscal::MDFe, 10},
                  {TModelosDocFiscal::CFe, 11},
                  {TModelosDocFiscal::NFCe, 12}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.index);
        EXPECT_EQ(m.named(), TModelosDocFiscal::Codigo(m.index));
    }
    const QString tipos[] = {TTiposDocFiscal::Venda(),
                             TTiposDocFiscal::Compra(),
                             TTiposDocFiscal::DevolucaoVenda(),
                             TTiposDocFiscal::DevolucaoCompra(),
                             TTiposDocFiscal::TransferenciaSaida(),
                             TTiposDocFiscal::TransferenciaEntrada(),
                             TTiposDocFiscal::OutrasEntradas(),
                             TTiposDocFiscal::OutrasSaidas(),
                             TTiposDocFiscal::SimplesEmissao()};
    // The transaction types run "01" to "09" in declared order: i = 0 gives "01" and i = 8 gives
    // "09".
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(tipos[i], QStringLiteral("0%1").arg(i + 1));
}

// The expected messages give the range as 0..Count()-1, so 19 for models and 10 for states are the
// first indices past the end.
TEST(DocFiscal, IndexOutsideTheTableIsAValidationError)
{
    const struct
    {
        QString (*get)(int);
        int index;
        const char *message;
    } cases[] = {
        {TModelosDocFiscal::Descricao, 19, "ModelosDocFiscal: Indice fora da faixa (0..18): 19"},
        {TModelosDocFiscal::Codigo, -1, "ModelosDocFiscal: Indice fora da faixa (0..18): -1"},
        {TStatusDocFiscal::Codigo, -1, "StatusDocFiscal: Indice fora da faixa (0..9): -1"},
        {TStatusDocFiscal::Descricao, 10, "StatusDocFiscal: Indice fora da faixa (0..9): 10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.get(c.index);
            // ADD_FAILURE instead of FAIL so that the loop goes on to the remaining cases.
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

// Finalizing before and after each test keeps changes made to the shared globals from leaking
// between tests.
class Globals : public testing::Test
{
protected:
    void SetUp() override { FinalizarConstantes(); }
    void TearDown() override { FinalizarConstantes(); }
};

// GetBooleanDef returning false despite a default of true shows the two keys exist with a false
// value; ExibirAbertos is stored as the text "True".
TEST_F(Globals, OptionBundlesStartWithTheirSwitches)
{
    EXPECT_FALSE(OpcoesTitulos()->GetBooleanDef(QStringLiteral("ExibirBaixados"), true));
    EXPECT_FALSE(OpcoesTitulos()->GetBooleanDef(QStringLiteral("ExibirCancelados"), true));
    EXPECT_TRUE(OpcoesTitulos()->GetBoolean(QStringLiteral("ExibirAbertos")));
    EXPECT_EQ(OpcoesTitulos()->GetString(QStringLiteral("ExibirAbertos")), QStringLiteral("True"));

    const struct
    {
        IConfigurationPtr bundle;
        QStringList keys;
    } bundles[] = {
        {OpcoesClientes(),
         {"ExibirClientes", "ExibirConvenios", "ExibirClientesDeCheque", "ExibirAdmCartao"}},
        {OpcoesFornecedores(),
         {"ExibirFornecedores",
          "ExibirFabricantes",
          "ExibirTransportadores",
          "ExibirRepresentantes",
          "ExibirVendedores"}},
        {OpcoesContas(),
         {"ExibirCtasAnaliticas", "ExibirCtasSinteticas", "ExibirCtasDebito", "ExibirCtasCredito"}},
        {OpcoesConfiguracao(), {"ExibirAbaPreferencias"}},
    };
    // Each bundle holds only its listed switches, in the listed order, all true.
    for (const auto &b : bundles) {
        SCOPED_TRACE(b.keys.first().toStdString());
        ASSERT_EQ(b.bundle->Count(), b.keys.size());
        for (int i = 0; i < b.keys.size(); ++i) {
            EXPECT_EQ(b.bundle->KeyAt(i), b.keys.at(i));
            EXPECT_TRUE(b.bundle->GetBoolean(b.keys.at(i)));
        }
    }
    EXPECT_EQ(ConfiguracaoApp()->Count(), 0);
    EXPECT_EQ(PermissoesCatalogo().Count(), 640);
}

// The alias accessors return the very same objects, so a change made through one name is visible
// through the other.
TEST_F(Globals, AliasesAreTheSameObjectsAndChangesAreShared)
{
    EXPECT_EQ(OpcoesTelaClientes(), OpcoesClientes());
    EXPECT_EQ(OpcoesTelaConfiguracoes(), OpcoesConfiguracao());
    EXPECT_EQ(OpcoesPesquisaFornecedor(), OpcoesFornecedores());

    OpcoesTelaClientes()->SetBoolean(QStringLiteral("ExibirFone"), true);
    EXPECT_TRUE(OpcoesClientes()->GetBoolean(QStringLiteral("ExibirFone")));
    ConfiguracaoApp()->SetText(QStringLiteral("a=1;b=2"));
    EXPECT_EQ(ConfiguracaoApp()->GetInteger(QStringLiteral("b")), 2);

    // After finalizing, the next access yields the starting state: the added switch and the app
    // settings are gone.
    FinalizarConstantes();
    EXPECT_FALSE(OpcoesClientes()->Contains(QStringLiteral("ExibirFone")));
    EXPECT_EQ(ConfiguracaoApp()->Count(), 0);
}

} // namespace
