// ctest-labels: gui db
// The operator search of the logon dialog on a seeded database: the option
// flags choose active operators, inactive ones and groups; a search by code
// needs a code; the chosen row comes back as "codigo" and "nome".

#include "src/shell/fmDlgPesquisaUsuario.h"

#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxButton.h"
#include "src/data/kxIBQuery.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/SearchDialog.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QComboBox>
#include <QCoreApplication>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;
using testsupport::gui::pesquisar;

namespace {

// Adds three operators next to the seeded one: an active user, an inactive user ('T') and an
// active group ('G'). All three names begin with "AN", so one search can show how the option flags
// filter them.
class PesquisaUsuario : public testsupport::services::ServicesTest
{
public:
    // Runs once for the whole suite, so these rows are shared by every test in it and no test may
    // change them.
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        // Operator 1 "ADMINISTRADOR" comes with the seed.
        database().execute(QStringLiteral(
            "insert into usuarios (acodusuario, anomeusuario, inativo, tipo) values "
            "(2, 'ANA MARIA', 'F', 'U')"));
        database().execute(QStringLiteral(
            "insert into usuarios (acodusuario, anomeusuario, inativo, tipo) values "
            "(3, 'ANTONIO INATIVO', 'T', 'U')"));
        database().execute(QStringLiteral(
            "insert into usuarios (acodusuario, anomeusuario, inativo, tipo) values "
            "(4, 'ANALISTAS', 'F', 'G')"));
    }

protected:
    // Reads the anomeusuario column of the result grid, in the grid's row order.
    static QStringList nomes(TfrmDlgPesquisa &d)
    {
        return testsupport::gui::colunaDoResultado(d, QStringLiteral("anomeusuario"));
    }

    ModalDriverScope driver;
};

// One row of the option table: opcoes is passed unchanged to PesquisarUsuario, and esperados lists
// the names in the order the grid shows them.
struct CasoOpcoes
{
    const char *nome;
    int opcoes;
    QStringList esperados;
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream &operator<<(std::ostream &os, const CasoOpcoes &c)
{
    return os << c.nome;
}

class OpcoesPesquisaUsuario : public PesquisaUsuario,
                              public ::testing::WithParamInterface<CasoOpcoes>
{
};

TEST_P(OpcoesPesquisaUsuario, ChooseWhoIsListed)
{
    const CasoOpcoes &caso = GetParam();
    QStringList achados;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaUsuario &>(dialog);
        // Searches by name (field index 1) for "an".
        pesquisar(d, 1, QStringLiteral("an"));
        achados = nomes(d);
        // Cancelling makes PesquisarUsuario return false, yet it still fills in resultado (checked
        // below).
        d.reject();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(PesquisarUsuario(resultado, caso.opcoes));
    ASSERT_TRUE(resultado);
    EXPECT_EQ(achados, caso.esperados);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela,
    OpcoesPesquisaUsuario,
    ::testing::Values(
        CasoOpcoes{"ActiveOfEitherKind", 0, {"ANA MARIA", "ANALISTAS"}},
        CasoOpcoes{"ActiveOperators", 4, {"ANA MARIA"}},
        CasoOpcoes{"OperatorsInactiveIncluded", 1 | 4, {"ANA MARIA", "ANTONIO INATIVO"}},
        CasoOpcoes{"GroupsOnly", 8, {"ANALISTAS"}}),
    [](const ::testing::TestParamInfo<CasoOpcoes> &info) {
        // Uses the case name as the test name.
        return std::string(info.param.nome);
    });

TEST_F(PesquisaUsuario, TheChosenOperatorComesBackWithCodeAndName)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaUsuario &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa Usuario"));
        EXPECT_EQ(d.cboCampo->currentIndex(), 1);
        // Searches by code (field index 0). The edit then accepts only digits, up to 10 of them.
        pesquisar(d, 0, QStringLiteral("2"));
        EXPECT_EQ(d.edtWhat->maxLength(), 10);
        EXPECT_EQ(d.edtWhat->Options(), TFilterEditOptions(foNumeric));
        EXPECT_EQ(nomes(d), QStringList{QStringLiteral("ANA MARIA")});
        EXPECT_EQ(d.edtCodigo->text(), QStringLiteral("2"));
        EXPECT_EQ(d.edtNome->text(), QStringLiteral("ANA MARIA"));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaUsuario"));
        d.btnOk->Click();
        // Runs the events queued by the Ok click before the callback returns.
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    // With option 4, Ok returns true, and the bundle carries the chosen row as "codigo" and
    // "nome".
    ASSERT_TRUE(PesquisarUsuario(resultado, 4));
    EXPECT_EQ(resultado->GetInteger(QStringLiteral("codigo")), 2);
    EXPECT_EQ(resultado->GetString(QStringLiteral("nome")), QStringLiteral("ANA MARIA"));
}

TEST_F(PesquisaUsuario, ABlankCodeIsAskedForAndTheGridKept)
{
    QStringList antes;
    QStringList depois;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaUsuario &>(dialog);
        pesquisar(d, 1, QStringLiteral("ana"));
        antes = nomes(d);
        // A blank code raises one "Aviso" box asking for a code and leaves the previous grid as it
        // was.
        pesquisar(d, 0, QStringLiteral("  "));
        depois = nomes(d);
        d.reject();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(PesquisarUsuario(resultado, 4));
    EXPECT_EQ(antes, QStringList{QStringLiteral("ANA MARIA")});
    EXPECT_EQ(depois, antes);
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(ui().messageBoxes()[0].text, QStringLiteral("Digite o código a pesquisar"));
    EXPECT_EQ(ui().messageBoxes()[0].caption, QStringLiteral("Aviso"));
    // After the cancel the bundle holds no text.
    EXPECT_TRUE(resultado->GetText().isEmpty());
}

} // namespace
