// ctest-labels: gui db
// The supplier, seller and inventory searches: the conditions each makes of
// its field, text and options (exact WHERE text, bound values, order), and
// the dialogs on a seeded database: who is listed under each option set,
// the row handed back on Ok, nothing on Cancel, a code search needing a
// code.

#include "src/registers/fmDlgPesquisaForn.h"
#include "src/registers/fmDlgPesquisaInventarios.h"
#include "src/registers/fmDlgPesquisaProprietarioVeiculo.h"
#include "src/registers/fmDlgPesquisaVendedor.h"
#include "src/registers/uServicosConfiguracao.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxButton.h"
#include "src/data/kxIBQuery.h"
#include "src/grid/XGraphics.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/SearchDialog.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

using testsupport::gui::ModalDriverScope;
using testsupport::gui::pesquisar;

namespace {

// --- conditions ----------------------------------------------------------------------------

std::shared_ptr<IBundle> opcoes(std::initializer_list<std::pair<const char *, bool>> valores)
{
    // Only the keys passed are set; an option left out stays unset in the bundle.
    auto b = TBundle::Create();
    for (const auto &[chave, valor] : valores)
        b->SetBoolean(QLatin1String(chave), valor);
    return b;
}

// All five register types, with the inactive ones shown only when asked.
std::shared_ptr<IBundle> todosOsTipos(bool inativos = false)
{
    return opcoes({{"ExibirFornecedores", true},
                   {"ExibirFabricantes", true},
                   {"ExibirTransportadores", true},
                   {"ExibirRepresentantes", true},
                   {"ExibirVendedores", true},
                   {"ExibirInativos", inativos}});
}

// One expected result: montar builds the criteria, where is the exact WHERE text, valores are the
// bound values in :critN order, and ordem is the ORDER BY text.
struct CasoCriterio
{
    const char *nome;
    std::function<TCriteriosPesquisa()> montar;
    QString where;
    QVariantList valores;
    QString ordem;
};

// Lets gtest print a case by its name.
std::ostream &operator<<(std::ostream &os, const CasoCriterio &c)
{
    return os << c.nome;
}

class CriteriosPesquisas : public ::testing::TestWithParam<CasoCriterio>
{
};

// Seller flags are 1 sellers, 2 brokers and 4 inactive ones too. 3 acts as sellers only, 7 and 6
// drop the type or activity filter as the table shows, and 0 keeps only the active ones.
TEST_P(CriteriosPesquisas, DaoACondicaoSeusValoresEAOrdem)
{
    const CasoCriterio &c = GetParam();
    const TCriteriosPesquisa r = c.montar();
    // Compared as exact text, so spacing, parentheses and placeholder numbering all count.
    EXPECT_EQ(r.Where, c.where);
    QVariantList valores;
    // Params are read by index, which is the :crit1, :crit2 order.
    for (int i = 0; i < r.Params.Count(); ++i)
        valores.append(r.Params.ValueAt(i));
    // A code becomes an int after trimming (" 42 " gives 42). Text gets a trailing % unless it
    // holds one, and is upper-cased, except the seller's nickname. The seller's name raises only
    // ASCII letters, so joão gives JOãO%.
    EXPECT_EQ(valores, c.valores);
    // The order is the searched field's column. The CPF-or-CNPJ search orders by column 5, and the
    // inventory ignores the order passed in.
    EXPECT_EQ(r.Ordem, c.ordem);
}

using F = TfrmDlgPesquisaForn;
using V = TfrmDlgPesquisaVendedor;
using I = TfrmDlgPesquisaInventarios;
using P = TfrmDlgPesquisaProprietarioVeiculo;

// Suppliers: the field condition first, then the type list, then linativo = F unless inactive ones
// are shown. Blank text leaves the field out, so with inactive ones shown and all types chosen the
// WHERE is empty. Field 3 ORs CNPJ and CPF with the same prefix value. Owners put the company
// first and turn a blank RNTRC into %.
INSTANTIATE_TEST_SUITE_P(
    Tabela,
    CriteriosPesquisas,
    ::testing::Values(
        // Suppliers: the field, then the register types, then the inactive ones.
        CasoCriterio{"FornCodigo",
                     [] { return F::Criterios(0, " 42 ", *todosOsTipos()); },
                     "(o.acodfornecedor = :crit1) and (o.linativo = :crit2)",
                     {42, "F"},
                     "o.acodfornecedor"},
        CasoCriterio{"FornNomeEmMaiusculas",
                     [] { return F::Criterios(1, "joão", *todosOsTipos()); },
                     "(o.arazaosocial like :crit1) and (o.linativo = :crit2)",
                     {"JOÃO%", "F"},
                     "o.arazaosocial"},
        CasoCriterio{"FornFantasiaComCoringa",
                     [] { return F::Criterios(2, "%mercado%", *todosOsTipos()); },
                     "(o.afantasia like :crit1) and (o.linativo = :crit2)",
                     {"%MERCADO%", "F"},
                     "o.afantasia"},
        CasoCriterio{"FornCpfOuCnpjOrdenaPelaQuintaColuna",
                     [] { return F::Criterios(3, "123", *todosOsTipos()); },
                     "((o.acgc like :crit1) or (o.acpf like :crit2)) and (o.linativo = :crit3)",
                     {"123%", "123%", "F"},
                     "5"},
        CasoCriterio{"FornTextoEmBrancoSoFiltros",
                     [] { return F::Criterios(0, "  ", *todosOsTipos()); },
                     "(o.linativo = :crit1)",
                     {"F"},
                     "o.acodfornecedor"},
        CasoCriterio{"FornComInativos",
                     [] { return F::Criterios(1, "", *todosOsTipos(true)); },
                     "",
                     {},
                     "o.arazaosocial"},
        CasoCriterio{"FornSoRepresentantes",
                     [] { return F::Criterios(1, "", *opcoes({{"ExibirRepresentantes", true}})); },
                     "(o.atipocadastro in (:crit1)) and (o.linativo = :crit2)",
                     {"R", "F"},
                     "o.arazaosocial"},
        CasoCriterio{"FornTiposNaOrdemFBRTV",
                     [] {
                         // The types are bound in the fixed order F, B, R, T, V whatever order the
                         // bundle was built in, so V, T, F gives F, T, V.
                         return F::Criterios(1,
                                             "",
                                             *opcoes({{"ExibirVendedores", true},
                                                      {"ExibirTransportadores", true},
                                                      {"ExibirFornecedores", true},
                                                      {"ExibirInativos", true}}));
                     },
                     "(o.atipocadastro in (:crit1,:crit2,:crit3))",
                     {"F", "T", "V"},
                     "o.arazaosocial"},
        CasoCriterio{"FornNenhumTipoMostraTodos",
                     [] { return F::Criterios(1, "", *opcoes({})); },
                     "(o.linativo = :crit1)",
                     {"F"},
                     "o.arazaosocial"},
        // Sellers: the type and the inactive ones from the flags, then the field.
        CasoCriterio{"VendedorNomeSoAsciiEmMaiusculas",
                     [] { return V::Criterios(1, "joão", 1); },
                     "(atipo_vendedor = :crit1) and (inativo = :crit2) and (o.anome like :crit3)",
                     {"V", "F", "JOãO%"},
                     "o.anome"},
        CasoCriterio{"VendedorCorretoresComInativos",
                     [] { return V::Criterios(0, "7", 2 | 4); },
                     "(atipo_vendedor = :crit1) and (o.acodvendedor = :crit2)",
                     {"C", 7},
                     "o.acodvendedor"},
        CasoCriterio{"VendedorSeteNaoFiltra",
                     [] { return V::Criterios(2, "Jo", 7); },
                     "(o.aapelido like :crit1)",
                     {"Jo%"},
                     "o.aapelido"},
        CasoCriterio{"VendedorTresSoVendedores",
                     [] { return V::Criterios(3, "10", 3); },
                     "(atipo_vendedor = :crit1) and (inativo = :crit2) and (o.acodcorretor = "
                     ":crit3)",
                     {"V", "F", 10},
                     "o.acodcorretor"},
        CasoCriterio{"VendedorSemTipoSoAtivos",
                     [] { return V::Criterios(1, "", 0); },
                     "(inativo = :crit1)",
                     {"F"},
                     "o.anome"},
        // Vehicle owners: the current company, then the field (prefix searches
        // on the stored digits and letters).
        CasoCriterio{"ProprietarioCodigo",
                     [] { return P::Criterios(0, " 7 ", QStringLiteral("1")); },
                     "(o.acodempresa = :crit1) and (o.codigo = :crit2)",
                     {"1", 7},
                     "o.codigo"},
        CasoCriterio{"ProprietarioNomeEmMaiusculas",
                     [] { return P::Criterios(1, "joão", QStringLiteral("1")); },
                     "(o.acodempresa = :crit1) and (o.nome like :crit2)",
                     {"1", "JOÃO%"},
                     "o.nome"},
        CasoCriterio{"ProprietarioCpfCnpjPeloInicio",
                     [] { return P::Criterios(2, "111444", QStringLiteral("2")); },
                     "(o.acodempresa = :crit1) and (o.cpf_cnpj like :crit2)",
                     {"2", "111444%"},
                     "o.cpf_cnpj"},
        CasoCriterio{"ProprietarioCnpjAlfanumericoEmMaiusculas",
                     [] { return P::Criterios(2, "12abc", QStringLiteral("1")); },
                     "(o.acodempresa = :crit1) and (o.cpf_cnpj like :crit2)",
                     {"1", "12ABC%"},
                     "o.cpf_cnpj"},
        CasoCriterio{"ProprietarioRntrcComCoringa",
                     [] { return P::Criterios(3, "%0012", QStringLiteral("1")); },
                     "(o.acodempresa = :crit1) and (o.rntrc like :crit2)",
                     {"1", "%0012"},
                     "o.rntrc"},
        CasoCriterio{"ProprietarioRntrcEmBrancoListaTodos",
                     [] { return P::Criterios(3, "", QStringLiteral("1")); },
                     "(o.acodempresa = :crit1) and (o.rntrc like :crit2)",
                     {"1", "%"},
                     "o.rntrc"},
        // Inventories.
        CasoCriterio{"InventarioCodigo",
                     [] { return I::Criterios(0, "12", QString()); },
                     "(id = :crit1)",
                     {12},
                     "id"},
        CasoCriterio{"InventarioDescricaoEmMaiusculas",
                     [] { return I::Criterios(1, "balanço", QString()); },
                     "(descricao like :crit1)",
                     {"BALANÇO%"},
                     "descricao"},
        CasoCriterio{"InventarioEmBrancoListaTodos",
                     [] { return I::Criterios(1, " ", QStringLiteral("id DESC")); },
                     "",
                     {},
                     "descricao"}),
    [](const ::testing::TestParamInfo<CasoCriterio> &info) {
        // The case name becomes the test name, so each name must be unique and made of letters and
        // digits only.
        return std::string(info.param.nome);
    });

// A field index outside the list (4 or -1) raises EOperacaoInvalida. A code that is not a whole
// number raises Exception.
TEST(CriteriosPesquisasErros, CampoForaDaListaOuCodigoQueNaoENumero)
{
    EXPECT_THROW(F::Criterios(4, "x", *todosOsTipos()), uAppCore::EOperacaoInvalida);
    EXPECT_THROW(V::Criterios(4, "x", 1), uAppCore::EOperacaoInvalida);
    EXPECT_THROW(P::Criterios(4, "x", QStringLiteral("1")), uAppCore::EOperacaoInvalida);
    EXPECT_THROW(P::Criterios(-1, "x", QStringLiteral("1")), uAppCore::EOperacaoInvalida);
    EXPECT_THROW(P::Criterios(0, "7a", QStringLiteral("1")), Exception);
    EXPECT_THROW(I::Criterios(0, "12a", QString()), Exception);
    EXPECT_THROW(F::Criterios(0, "abc", *todosOsTipos()), Exception);
}

// --- dialogs ----------------------------------------------------------------------------------

class PesquisasPessoas : public testsupport::services::ServicesTest
{
public:
    // Suppliers 1 to 5 hold the types F, B, R, T and V, and only 4 is inactive. Supplier 2 has a
    // blank CNPJ and a CPF. Sellers: 1 an active seller with broker code 10, 2 a broker, 3 an
    // inactive seller. Two inventories.
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        for (const char *sql : {
                 "insert into fornecedor (acodfornecedor, arazaosocial, afantasia, atipo, acgc, "
                 "acgf, atipocadastro, linativo) values (1, 'ALFA DISTRIBUIDORA', 'ALFA', 'J', "
                 "'12345678000190', '110042490114', 'F', 'F')",
                 "insert into fornecedor (acodfornecedor, arazaosocial, atipo, acgc, acpf, "
                 "atipocadastro, linativo) values (2, 'BETA FABRICA', 'F', '', '12398765400', "
                 "'B', 'F')",
                 "insert into fornecedor (acodfornecedor, arazaosocial, atipo, acgc, "
                 "atipocadastro, linativo) values (3, 'GAMA REPRESENTACOES', 'J', "
                 "'99888777000166', 'R', 'F')",
                 "insert into fornecedor (acodfornecedor, arazaosocial, atipo, acgc, "
                 "atipocadastro, linativo) values (4, 'DELTA TRANSPORTES', 'J', "
                 "'12300000000100', 'T', 'T')",
                 "insert into fornecedor (acodfornecedor, arazaosocial, atipo, acpf, "
                 "atipocadastro, linativo) values (5, 'EPSILON VENDAS', 'F', '55566677788', 'V', "
                 "'F')",
                 "insert into vendedores (acodvendedor, anome, aapelido, acodcorretor, "
                 "atipo_vendedor, inativo) values (1, 'JOAO VENDEDOR', 'Jota', 10, 'V', 'F')",
                 "insert into vendedores (acodvendedor, anome, aapelido, atipo_vendedor, inativo) "
                 "values (2, 'MARIA CORRETORA', 'Mari', 'C', 'F')",
                 "insert into vendedores (acodvendedor, anome, aapelido, atipo_vendedor, inativo) "
                 "values (3, 'PEDRO ANTIGO', 'Pedrão', 'V', 'T')",
                 "insert into inventarios (id, descricao, data, observacoes) values (1, "
                 "'INVENTARIO ANUAL 2025', '2025-12-31', 'Contagem geral do estoque')",
                 "insert into inventarios (id, descricao, data) values (2, 'BALANÇO MENSAL', "
                 "'2026-01-31')"})
            database().execute(QString::fromUtf8(sql));
    }

protected:
    // The named column of the current result, in grid order.
    static QStringList coluna(TfrmDlgPesquisa &d, const char *campo)
    {
        return testsupport::gui::colunaDoResultado(d, QLatin1String(campo));
    }

    // Walks Query1 from the first row and stops on the first row whose field equals valor, leaving
    // the cursor there for the row checks that follow. It returns false after passing the last
    // row.
    static bool posicionar(TfrmDlgPesquisa &d, const char *campo, const QString &valor)
    {
        for (d.Query1->first(); !d.Query1->eof(); d.Query1->next())
            if (d.Query1->fieldByName(QLatin1String(campo))->asString() == valor)
                return true;
        return false;
    }

    ModalDriverScope driver;
};

// A null opcoes calls Execute without options, so the dialog's defaults apply.
struct CasoOpcoesForn
{
    const char *nome;
    std::shared_ptr<IBundle> opcoes; // none: the program's own
    QStringList esperados;
};

std::ostream &operator<<(std::ostream &os, const CasoOpcoesForn &c)
{
    return os << c.nome;
}

class OpcoesPesquisaForn : public PesquisasPessoas,
                           public ::testing::WithParamInterface<CasoOpcoesForn>
{
};

// The names listed for an empty search under each option set, then Cancel, which gives false and
// an empty bundle.
TEST_P(OpcoesPesquisaForn, EscolhemQuemEListado)
{
    const CasoOpcoesForn &caso = GetParam();
    QStringList achados;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaForn &>(dialog);
        pesquisar(d, 1, QString());
        achados = coluna(d, "arazaosocial");
        d.reject();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(TfrmDlgPesquisaForn::Execute(resultado, caso.opcoes));
    ASSERT_TRUE(resultado);
    EXPECT_TRUE(resultado->GetText().isEmpty());
    EXPECT_EQ(achados, caso.esperados);
}

// The default shows every type but hides DELTA, the inactive one. All types set to false is the
// same as no type condition, and inactive ones stay hidden. Transporters with inactive ones list
// DELTA alone.
INSTANTIATE_TEST_SUITE_P(
    Tabela,
    OpcoesPesquisaForn,
    ::testing::Values(
        CasoOpcoesForn{"PadraoTodosOsTiposSemInativos",
                       nullptr,
                       {"ALFA DISTRIBUIDORA", "BETA FABRICA", "EPSILON VENDAS",
                        "GAMA REPRESENTACOES"}},
        CasoOpcoesForn{"SoRepresentantes",
                       opcoes({{"ExibirRepresentantes", true}}),
                       {"GAMA REPRESENTACOES"}},
        CasoOpcoesForn{"NenhumTipoMostraTodos",
                       opcoes({{"ExibirFornecedores", false}, {"ExibirFabricantes", false}}),
                       {"ALFA DISTRIBUIDORA", "BETA FABRICA", "EPSILON VENDAS",
                        "GAMA REPRESENTACOES"}},
        CasoOpcoesForn{"TransportadoresComInativos",
                       opcoes({{"ExibirTransportadores", true}, {"ExibirInativos", true}}),
                       {"DELTA TRANSPORTES"}}),
    [](const ::testing::TestParamInfo<CasoOpcoesForn> &info) {
        return std::string(info.param.nome);
    });

// With inactive suppliers shown, one supplier dialog covers the inactive row drawn in red, the
// CPF-or-CNPJ search, the edit limits of each field, the detail fields and the row returned on Ok.
TEST_F(PesquisasPessoas, FornInativosEmVermelhoCpfCnpjPeloInicioEOkDevolveALinha)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaForn &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa Fornecedor, Fabricante, Representante..."));
        EXPECT_EQ(d.cboCampo->currentIndex(), 1);
        EXPECT_TRUE(d.Configuracao().GetBoolean(QStringLiteral("ExibirInativos")));
        EXPECT_FALSE(d.Configuracao().GetBoolean(QStringLiteral("ExibirFabricantes")))
            << "the options given are merged over the dialog's own, all false";

        pesquisar(d, 1, QString());
        // All five suppliers, DELTA among them.
        EXPECT_EQ(coluna(d, "arazaosocial").size(), 5);
        ASSERT_TRUE(posicionar(d, "acodfornecedor", QStringLiteral("4")));
        // Only DELTA is flagged Sim.
        EXPECT_EQ(coluna(d, "descr_inativo").count(QStringLiteral("Sim")), 1);
        // The row is placed again before the row-level checks read the cursor.
        ASSERT_TRUE(posicionar(d, "acodfornecedor", QStringLiteral("4")));
        // DrawColumnCell gives red for the inactive row and no color for an active one.
        EXPECT_EQ(TfrmDlgPesquisaForn::DBGrid1DrawColumnCell(*d.Query1), quint32(clRed));
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("descr_tipo_cadastro"))->asString(),
                  QStringLiteral("Transportador"));
        ASSERT_TRUE(posicionar(d, "acodfornecedor", QStringLiteral("1")));
        EXPECT_EQ(TfrmDlgPesquisaForn::DBGrid1DrawColumnCell(*d.Query1), std::nullopt);

        // Prefix 123 matches DELTA's and ALFA's CNPJ and BETA's CPF, as BETA's CNPJ is blank. They
        // come ordered by the combined column. In this field the edit takes 14 characters and
        // accepts %.
        pesquisar(d, 3, QStringLiteral("123"));
        EXPECT_EQ(d.edtWhat->maxLength(), 14);
        EXPECT_EQ(d.edtWhat->AcceptChars(), QStringLiteral("%"));
        EXPECT_EQ(coluna(d, "cpf_cnpj"),
                  (QStringList{"12300000000100", "12345678000190", "12398765400"}))
            << "the CNPJ or else the CPF, ordered by it";
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaForn"));

        // The code field takes up to 10 characters, digits only. A single match fills the detail
        // edits.
        pesquisar(d, 0, QStringLiteral("1"));
        EXPECT_EQ(d.edtWhat->maxLength(), 10);
        EXPECT_EQ(d.edtWhat->Options(), TFilterEditOptions(foNumeric));
        EXPECT_EQ(d.edtCodigo->text(), QStringLiteral("1"));
        EXPECT_EQ(d.edtNome->text(), QStringLiteral("ALFA DISTRIBUIDORA"));
        // Field 2 is the trade name: al finds ALFA. It allows 55 characters and no extra
        // characters.
        pesquisar(d, 2, QStringLiteral("al"));
        EXPECT_EQ(d.edtWhat->maxLength(), 55);
        EXPECT_TRUE(d.edtWhat->AcceptChars().isEmpty());
        EXPECT_EQ(coluna(d, "arazaosocial"), QStringList{QStringLiteral("ALFA DISTRIBUIDORA")});
        d.btnOk->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    // Ok returns the current row as five keys.
    ASSERT_TRUE(TfrmDlgPesquisaForn::Execute(resultado, opcoes({{"ExibirInativos", true}})));
    EXPECT_EQ(resultado->GetInteger(QStringLiteral("codigo")), 1);
    EXPECT_EQ(resultado->GetString(QStringLiteral("nome")), QStringLiteral("ALFA DISTRIBUIDORA"));
    EXPECT_EQ(resultado->GetString(QStringLiteral("tipo")), QStringLiteral("J"));
    EXPECT_EQ(resultado->GetString(QStringLiteral("cpf_cnpj")), QStringLiteral("12345678000190"));
    EXPECT_EQ(resultado->GetString(QStringLiteral("ie")), QStringLiteral("110042490114"));
    EXPECT_EQ(resultado->Count(), 5);
}

struct CasoFiltroVendedor
{
    const char *nome;
    int filtro;
    QStringList esperados;
};

std::ostream &operator<<(std::ostream &os, const CasoFiltroVendedor &c)
{
    return os << c.nome;
}

class FiltroPesquisaVendedor : public PesquisasPessoas,
                               public ::testing::WithParamInterface<CasoFiltroVendedor>
{
};

TEST_P(FiltroPesquisaVendedor, EscolheQuemEListado)
{
    const CasoFiltroVendedor &caso = GetParam();
    QStringList achados;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVendedor &>(dialog);
        pesquisar(d, 1, QString());
        achados = coluna(d, "anome");
        d.reject();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(TfrmDlgPesquisaVendedor::Execute(resultado, caso.filtro));
    ASSERT_TRUE(resultado);
    EXPECT_TRUE(resultado->GetText().isEmpty());
    EXPECT_EQ(achados, caso.esperados);
}

// 1 and 3 list only the active seller, 2 only the broker, 5 (1|4) both sellers including the
// inactive one, and 7 everyone.
INSTANTIATE_TEST_SUITE_P(
    Tabela,
    FiltroPesquisaVendedor,
    ::testing::Values(
        CasoFiltroVendedor{"UmVendedoresAtivos", 1, {"JOAO VENDEDOR"}},
        CasoFiltroVendedor{"TresSoVendedores", 3, {"JOAO VENDEDOR"}},
        CasoFiltroVendedor{"DoisCorretores", 2, {"MARIA CORRETORA"}},
        CasoFiltroVendedor{"CincoVendedoresComInativos", 5, {"JOAO VENDEDOR", "PEDRO ANTIGO"}},
        CasoFiltroVendedor{"SeteTodos", 7, {"JOAO VENDEDOR", "MARIA CORRETORA", "PEDRO ANTIGO"}}),
    [](const ::testing::TestParamInfo<CasoFiltroVendedor> &info) {
        return std::string(info.param.nome);
    });

// The nickname is matched as typed: jo misses Jota and Jo finds it. The broker code field is
// numeric. The name field takes 45 characters, and Ok returns code, broker code and name.
TEST_F(PesquisasPessoas, VendedorPorApelidoComoDigitadoEOkDevolveALinha)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVendedor &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa Vendedor/Corretor"));
        EXPECT_EQ(d.cboCampo->currentIndex(), 1);
        EXPECT_EQ(d.cboCampo->count(), 4);
        pesquisar(d, 2, QStringLiteral("jo"));
        EXPECT_EQ(d.edtWhat->maxLength(), 30);
        EXPECT_TRUE(coluna(d, "anome").isEmpty()) << "the nickname as typed";
        pesquisar(d, 3, QStringLiteral("10"));
        EXPECT_EQ(d.edtWhat->Options(), TFilterEditOptions(foNumeric));
        EXPECT_EQ(coluna(d, "anome"), QStringList{QStringLiteral("JOAO VENDEDOR")});
        pesquisar(d, 2, QStringLiteral("Jo"));
        EXPECT_EQ(coluna(d, "anome"), QStringList{QStringLiteral("JOAO VENDEDOR")});
        EXPECT_EQ(d.edtCodigo->text(), QStringLiteral("1"));
        EXPECT_EQ(d.edtNome->text(), QStringLiteral("JOAO VENDEDOR"));
        EXPECT_EQ(d.edtApelido->text(), QStringLiteral("Jota"));
        EXPECT_EQ(d.edtCodCorretor->text(), QStringLiteral("10"));
        pesquisar(d, 1, QStringLiteral(""));
        EXPECT_EQ(d.edtWhat->maxLength(), 45);
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaVendedor"));
        pesquisar(d, 1, QStringLiteral("joao"));
        d.btnOk->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaVendedor::Execute(resultado, 7));
    EXPECT_EQ(resultado->GetText(),
              QStringLiteral("codigo=1\r\ncodigo_corretor=10\r\nnome=JOAO VENDEDOR\r\n"));
}

// An empty code search warns once with a message box and leaves the rows of the previous search in
// the grid.
TEST_F(PesquisasPessoas, CodigoEmBrancoPedeOCodigoEMantemAGrade)
{
    struct Caso
    {
        const char *nome;
        const char *coluna;
        const char *texto;
        std::function<bool(std::shared_ptr<IBundle> &)> executar;
    };
    // executar wraps each dialog's Execute so both run through the same loop body.
    const Caso casos[] = {
        {"fornecedor", "arazaosocial", "a", [](auto &r) { return TfrmDlgPesquisaForn::Execute(r); }},
        {"vendedor", "anome", "j", [](auto &r) { return TfrmDlgPesquisaVendedor::Execute(r, 7); }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Cleared per case so messageBoxes() holds only this case's warning.
        ui().clearRecord();
        QStringList antes;
        QStringList depois;
        // The handler captures antes and depois by reference; Execute runs it before it returns,
        // within the same iteration.
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisa &>(dialog);
            pesquisar(d, 1, QLatin1String(caso.texto));
            antes = coluna(d, caso.coluna);
            // A code of two spaces counts as empty.
            pesquisar(d, 0, QStringLiteral("  "));
            depois = coluna(d, caso.coluna);
            d.reject();
        });
        std::shared_ptr<IBundle> resultado;
        EXPECT_FALSE(caso.executar(resultado));
        EXPECT_FALSE(antes.isEmpty());
        EXPECT_EQ(depois, antes);
        ASSERT_EQ(ui().messageBoxes().size(), 1);
        EXPECT_EQ(ui().messageBoxes()[0].text, QStringLiteral("Digite o código a pesquisar"));
        EXPECT_EQ(ui().messageBoxes()[0].caption, QStringLiteral("Aviso"));
    }
}

// The inventory dialog shows the code padded to six digits and the date as day/month/year. It
// orders by description, so BALANÇO comes before INVENTARIO. Ok returns the description under both
// nome and descricao.
TEST_F(PesquisasPessoas, InventarioPorDescricaoEPorCodigoEOkDevolveALinha)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaInventarios &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa de Inventários"));
        EXPECT_EQ(d.cboCampo->currentIndex(), 1);
        pesquisar(d, 1, QStringLiteral("inv"));
        EXPECT_EQ(coluna(d, "descricao"), QStringList{QStringLiteral("INVENTARIO ANUAL 2025")});
        EXPECT_EQ(d.edtCodigo->text(), QStringLiteral("000001"));
        EXPECT_EQ(d.edtData->text(), QStringLiteral("31/12/2025"));
        EXPECT_EQ(d.memObservacoes->toPlainText(), QStringLiteral("Contagem geral do estoque"));
        pesquisar(d, 1, QString());
        EXPECT_EQ(coluna(d, "descricao"),
                  (QStringList{"BALANÇO MENSAL", "INVENTARIO ANUAL 2025"}));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaInventarios"));
        pesquisar(d, 0, QStringLiteral("2"));
        EXPECT_EQ(coluna(d, "descricao"), QStringList{QStringLiteral("BALANÇO MENSAL")});
        d.btnOk->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaInventarios::Execute(resultado));
    EXPECT_EQ(resultado->GetText(),
              QStringLiteral("codigo=2\r\nnome=BALANÇO MENSAL\r\ndescricao=BALANÇO MENSAL\r\n"));
}

// Each service opens its dialog, which the object names prove, and a rejected dialog gives false.
TEST_F(PesquisasPessoas, AConfiguracaoAbreAsPesquisasDeVerdade)
{
    const TServicosConfiguracao s = ServicosConfiguracaoPadrao();
    QStringList abertas;
    // One handler per dialog, consumed in the order the three services open them.
    for (int i = 0; i < 3; ++i)
        driver->queue([&](QDialog &dialog) {
            abertas << dialog.objectName();
            dialog.reject();
        });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(s.PesquisarFornecedor(resultado));
    EXPECT_FALSE(s.PesquisarVendedor(resultado, 1));
    EXPECT_FALSE(s.PesquisarInventario(resultado));
    EXPECT_EQ(abertas,
              (QStringList{"frmDlgPesquisaForn", "frmDlgPesquisaVendedor",
                           "frmDlgPesquisaInventarios"}));
}

// An owner whose CNPJ, state registration and RNTRC are as long as they
// come shows whole, every column beside the others in the dialog's width.
TEST_F(PesquisasPessoas, ProprietarioMostraTodasAsColunasInteiras)
{
    // Row 90 is added for this case only and deleted once the dialog has closed.
    database().execute(QStringLiteral(
        "insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, nome, cpf_cnpj, "
        "ie, uf, rntrc) values (90, 99999, '1', 'TRANSPORTES LONGA VIAGEM', '11222333000181', "
        "'12345678901234', 'MG', '87654321')"));
    // The dialog's own widths, not those an earlier case kept.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                  + QStringLiteral("/PesquisaProprietarioVeiculo.col"));
    QStringList cortes;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaProprietarioVeiculo &>(dialog);
        pesquisar(d, 1, QStringLiteral("TRANSPORTES LONGA"));
        EXPECT_EQ(coluna(d, "codigo"), QStringList{QStringLiteral("99999")});
        // Cells cut short and columns past the grid's edge are collected together; the list must
        // end up empty.
        cortes = testsupport::grid::cutCells(d.DBGrid1)
                 + testsupport::grid::columnsPastEdge(d.DBGrid1);
        // Cancel closes the dialog, so Execute gives false.
        d.btnCancela->Click();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(TfrmDlgPesquisaProprietarioVeiculo::Execute(resultado));
    database().execute(QStringLiteral("delete from mdfe_proprietario_veiculo where row_id = 90"));
    // The findings are joined into one string so a failure prints every cut cell at once.
    EXPECT_EQ(cortes.join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
