// ctest-labels: gui db
// The search of collection agents on a seeded database: by name without
// regard to case or accents, by code, and the chosen agent handed back with
// its code as text.

#include "src/registers/fmDlgPesquisaAgentesCobranca.h"

#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/data/kxIBQuery.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/SearchDialog.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;
using testsupport::gui::pesquisar;

namespace {

// A search dialog on agents seeded once for the suite. Every case starts without a saved column
// layout and drives the modal dialog through a queued handler.
class PesquisaAgentesCobranca : public testsupport::services::ServicesTest
{
public:
    // The base runs first so the database exists before the inserts. Two of the three agents
    // contain COBRAN, and only one starts with it once case and accents are set aside.
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        for (const char *sql :
             {"insert into bancos (acodbanco, adescricao) values ('237', 'BRADESCO')",
              "insert into agentes_cobranca (codigo, acodbanco, nome) values (12, '237', "
              "'COBRANÇA BRADESCO')",
              "insert into agentes_cobranca (codigo, acodbanco, nome) values (7, '001', "
              "'CARTEIRA SIMPLES BB')",
              "insert into agentes_cobranca (codigo, acodbanco, nome) values (30, '104', "
              "'CAIXA COBRANÇA REGISTRADA')"})
            database().execute(QString::fromUtf8(sql));
    }

protected:
    // The base SetUp runs before the layout file is removed.
    void SetUp() override
    {
        ServicesTest::SetUp();
        // No column layout of an earlier case: the dialog's own.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                      + QStringLiteral("/PesquisaAgentesCobranca.col"));
    }

    // The nome column of the dialog's current result, in grid order.
    static QStringList nomes(TfrmDlgPesquisa &d)
    {
        return testsupport::gui::colunaDoResultado(d, QStringLiteral("nome"));
    }

    // Handlers queued on driver run against the dialog when Execute shows it, so each case queues
    // before calling Execute.
    ModalDriverScope driver;
};

TEST_F(PesquisaAgentesCobranca, PorNomeEPorCodigoDevolveOCodigoComoTexto)
{
    driver->queue([](QDialog &dialog) {
        // The handler gets the dialog as a QDialog and casts it to the agents dialog it opens.
        auto &d = static_cast<TfrmDlgPesquisaAgentesCobranca &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa de agentes de cobrança"));
        EXPECT_EQ(d.cboCampo->currentIndex(), 1) << "the name first";
        EXPECT_EQ(d.cboCampo->itemText(0), QStringLiteral("Código"));
        EXPECT_EQ(d.cboCampo->itemText(1), QStringLiteral("Nome"));

        // Field 1 is the name.
        pesquisar(d, 1, QStringLiteral("cobranca"));
        EXPECT_EQ(nomes(d), QStringList{QStringLiteral("COBRANÇA BRADESCO")})
            << "case and accents aside, the start of the name";
        // With % at both ends the text matches anywhere: COBRANÇA BRADESCO and CAIXA COBRANÇA
        // REGISTRADA.
        pesquisar(d, 1, QStringLiteral("%cobran%"));
        EXPECT_EQ(nomes(d).size(), 2);
        // Empty text lists all three agents.
        pesquisar(d, 1, QString());
        EXPECT_EQ(nomes(d).size(), 3);
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaAgentesCobranca"));

        // Field 0 is the code; 12 matches one agent.
        pesquisar(d, 0, QStringLiteral("12"));
        EXPECT_EQ(nomes(d), QStringList{QStringLiteral("COBRANÇA BRADESCO")});
        // processEvents lets the click's events be handled before the handler returns and the
        // dialog closes.
        d.btnOk->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    // Ok gives true, and the bundle text lists code and name as key=value lines ended by CRLF.
    ASSERT_TRUE(TfrmDlgPesquisaAgentesCobranca::Execute(resultado));
    EXPECT_EQ(resultado->GetText(), QStringLiteral("codigo=12\r\nnome=COBRANÇA BRADESCO\r\n"));
    EXPECT_EQ(resultado->GetString(QStringLiteral("codigo")), QStringLiteral("12"));
}

TEST_F(PesquisaAgentesCobranca, CanceladaNaoDevolveNada)
{
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaAgentesCobranca &>(dialog);
        pesquisar(d, 1, QStringLiteral("CAIXA"));
        d.reject();
    });
    std::shared_ptr<IBundle> resultado;
    // Cancel gives false, yet resultado is still set, to an empty bundle.
    EXPECT_FALSE(TfrmDlgPesquisaAgentesCobranca::Execute(resultado));
    ASSERT_TRUE(resultado);
    EXPECT_TRUE(resultado->GetText().isEmpty());
}

} // namespace
