// ctest-labels: gui
// The printer configuration on a private station file and an in-memory print
// system: what a purpose shows when it was never configured, the model rules
// and the layouts of simple and complete purposes, and that the file changes
// only on OK, once the copies and the lines passed their checks.

#include "lib/core/ui/ModalResult.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"
#include "src/registers/fmDlgConfigImpressoras.h"
#include "src/registers/frConfigImpressora.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/print/MemoryPrintSystem.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// Tests the printer configuration dialog against pd_config.ini in a temporary folder, and against
// an in-memory print system with three printers, Laser being the default. SetUp points the
// executable path into that folder, resets the configuration singletons, and writes Estacao/ID so
// the station file exists. Each test opens the dialog with abrir, picks a purpose by its combo
// index with escolher, works on the embedded frame, and presses OK through ok. chave reads keys
// back and returns "<sem>" when a key is missing, so a test can show that nothing was written; the
// scripted UI records the message boxes of the refused cases.
class ConfigImpressoras : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below lives in this folder, so the folder has to exist.
        ASSERT_TRUE(m_pasta.isValid());
        // The dialog's settings are then read from and written to pd_config.ini in the same
        // folder, which ini() opens.
        platform::os::setExecutablePath(m_pasta.filePath(QStringLiteral("mdfe")));
        // Both caches are reset, so nothing loaded by an earlier test carries over.
        ResetArquivoConfiguracoes();
        ResetLocalConfig();
        // The station file exists, as the start-up requires.
        ini().writeString(QStringLiteral("Estacao"), QStringLiteral("ID"), QStringLiteral("1"));
    }

    void TearDown() override
    {
        // The dialog goes first, while the configuration it uses still exists.
        m_dialogo.reset();
        ResetLocalConfig();
        // The empty path undoes the redirection done in SetUp.
        platform::os::setExecutablePath(QString());
    }

    platform::os::IniFile ini() const
    {
        // A new IniFile is opened on each call, so reads see what the dialog wrote on OK.
        return platform::os::IniFile(m_pasta.filePath(QStringLiteral("pd_config.ini")));
    }
    QString chave(const char *secao, const char *chave) const
    {
        return ini().readString(QLatin1String(secao), QLatin1String(chave), QStringLiteral("<sem>"));
    }

    TfrmDlgConfigImpressoras &abrir()
    {
        // Replaces any earlier dialog. Calling it again starts fresh from the file's current
        // contents.
        m_dialogo = TfrmDlgGeneric::Create<TfrmDlgConfigImpressoras>();
        m_dialogo->show();
        return *m_dialogo;
    }
    TfmeConfigImpressora &frame() { return *m_dialogo->fmeImpressora; }
    // Changing the index triggers the purpose change, which loads and shows that purpose's values.
    void escolher(int finalidade) { m_dialogo->cboFinalidade->setCurrentIndex(finalidade); }
    void ok()
    {
        m_dialogo->btnOk->Click();
        // processEvents lets the work queued by the click finish before the checks.
        QApplication::processEvents();
    }

    // Printers in list order: 0 Laser, 1 Termica, 2 Matricial. Index 1 is stored as "Termica" and
    // index 2 as "Matricial" below.
    testsupport::print::MemoryPrintSystemScope m_impressoras{
        {QStringLiteral("Laser"), QStringLiteral("Termica"), QStringLiteral("Matricial")},
        QStringLiteral("Laser")};
    testsupport::ScriptedUserInterfaceScope m_ui;
    QTemporaryDir m_pasta;
    std::unique_ptr<TfrmDlgConfigImpressoras> m_dialogo;
};

TEST_F(ConfigImpressoras, ListsThePurposesAndThePrintersWithNothingChosen)
{
    abrir();
    QStringList itens;
    for (int i = 0; i < m_dialogo->cboFinalidade->count(); ++i)
        itens.append(m_dialogo->cboFinalidade->itemText(i));
    // 19 purposes, and the labels keep their trailing spaces as they are.
    EXPECT_EQ(itens.size(), 19);
    EXPECT_EQ(itens.at(2), QStringLiteral("Comandas "));
    EXPECT_EQ(itens.at(14), QStringLiteral("Ordem de Serviço em Pdf/Email - Service "));
    EXPECT_EQ(itens.at(15), QStringLiteral("Ordem de Serviço Técnica Bobina - Service  "));
    // No purpose is chosen when the dialog opens.
    EXPECT_EQ(m_dialogo->cboFinalidade->currentIndex(), -1);
    EXPECT_EQ(m_dialogo->lblImpressora->text(), QStringLiteral("Impressora Padrão Para "));
    EXPECT_EQ(m_dialogo->windowTitle(), QStringLiteral("Configuração de Impressoras"));
    ASSERT_EQ(frame().cboImpPadrao()->count(), 3);
    EXPECT_EQ(frame().cboImpPadrao()->itemText(1), QStringLiteral("Termica"));
    // The frame's own start (3 lines) is cleared by the load of no purpose.
    EXPECT_EQ(frame().GetQtdeLinhasAvancar(), 0);
    testsupport::gui::saveScreenshot(m_dialogo.get(), QStringLiteral("fmDlgConfigImpressoras"));
}

TEST_F(ConfigImpressoras, APurposeNeverConfiguredShowsTheDefaults)
{
    abrir();
    escolher(3); // "Crédito"
    EXPECT_EQ(m_dialogo->lblImpressora->text(), QStringLiteral("Impressora Padrão Para Crédito"));
    EXPECT_EQ(frame().cboModeloImpressora()->currentText(), QStringLiteral("Daruma Térmica"));
    EXPECT_TRUE(frame().radSerial()->isChecked());
    EXPECT_EQ(frame().GetVelocidade(), QStringLiteral("9600"));
    EXPECT_EQ(frame().GetPorta(), QString());
    EXPECT_EQ(frame().GetQtdeLinhasAvancar(), 5);
    EXPECT_TRUE(frame().IsAtivarGuilhotina());
    // The stored preview and copies win over what the thermal model sets.
    EXPECT_TRUE(frame().IsPreVisualizar());
    EXPECT_EQ(frame().GetQtdeVias(), 1);
    // The preview box shows checked but is disabled for this model.
    EXPECT_FALSE(frame().chkPreVisualizar()->isEnabled());
    testsupport::gui::saveScreenshot(m_dialogo.get(), QStringLiteral("fmDlgConfigImpressoras-completa"));
}

TEST_F(ConfigImpressoras, ModelRulesAndTheirStoredValues)
{
    abrir();
    escolher(6); // "Orçamentos - Pedidos", stored in ImpressoraOrcamento
    // Index 0 is the generic driver. It unchecks and disables the serial line, disables lines and
    // copies, and enables preview.
    frame().cboModeloImpressora()->setCurrentIndex(0);
    EXPECT_FALSE(frame().radSerial()->isChecked());
    EXPECT_FALSE(frame().radSerial()->isEnabled());
    EXPECT_FALSE(frame().edtQtdeLinhasAvancar()->isEnabled());
    EXPECT_FALSE(frame().edtQtdeVias()->isEnabled());
    EXPECT_TRUE(frame().chkPreVisualizar()->isEnabled());
    EXPECT_TRUE(frame().IsPreVisualizar());
    // The click unchecks preview, and the file is still untouched.
    frame().chkPreVisualizar()->click();
    EXPECT_FALSE(frame().IsPreVisualizar());

    // Nothing reaches the file before OK.
    EXPECT_EQ(chave("ImpressoraOrcamento", "Modelo"), QStringLiteral("<sem>"));

    frame().cboModeloImpressora()->setCurrentIndex(3); // Bematech
    // Switching to this model keeps the unchecked preview and one copy, and enables the copies
    // field.
    EXPECT_FALSE(frame().IsPreVisualizar());
    EXPECT_EQ(frame().GetQtdeVias(), 1);
    EXPECT_TRUE(frame().edtQtdeVias()->isEnabled());
    frame().cboImpPadrao()->setCurrentIndex(2);
    ok();
    EXPECT_EQ(m_dialogo->ModalResult(), ui::mrOk);
    // Combo index 3 is stored as 2, and the generic driver at index 0 is stored as -1 in the next
    // test, so the stored value is the index minus one in both cases.
    EXPECT_EQ(chave("ImpressoraOrcamento", "Modelo"), QStringLiteral("2"));
    // An unchecked preview is written as "0".
    EXPECT_EQ(chave("ImpressoraOrcamento", "PreVisualizar"), QStringLiteral("0"));
    EXPECT_EQ(chave("ImpressoraOrcamento", "QtdeVias"), QStringLiteral("1"));
    EXPECT_EQ(chave("ImpressoraOrcamento", "Nome_Imp_Padrao"), QStringLiteral("Matricial"));
    // The generic driver unchecked the serial line; the thermal model does not check it again.
    EXPECT_EQ(chave("ImpressoraOrcamento", "Tipo_Comunicacao"), QStringLiteral("1"));
    // The speed shown when the purpose opened is kept.
    EXPECT_EQ(chave("ImpressoraOrcamento", "Velocidade"), QStringLiteral("9600"));
}

TEST_F(ConfigImpressoras, TheGenericDriverIsStoredAsMinusOne)
{
    abrir();
    escolher(13); // "Ordem de Serviço - Service": its model key is spelled ImpressoraServiceOs
    frame().cboModeloImpressora()->setCurrentIndex(0);
    ok();
    // Read through GetLocalConfig under this key spelling. The default of 99 shows whether the key
    // was written at all.
    EXPECT_EQ(GetLocalConfig().ReadInteger(QStringLiteral("ImpressoraServiceOs.Modelo"), 99), -1);
    // The file section is spelled ImpressoraServiceOS, and Tipo_Comunicacao "1" matches the serial
    // line being off.
    EXPECT_EQ(chave("ImpressoraServiceOS", "Tipo_Comunicacao"), QStringLiteral("1"));
}

TEST_F(ConfigImpressoras, ASimplePurposeFixesTheGenericSpoolerAndStoresTwoKeys)
{
    abrir();
    escolher(4); // "Etiquetas"
    // A simple purpose forces model 0 and the spooler, disables both, and turns the guillotine
    // off.
    EXPECT_EQ(frame().GetModelo(), 0);
    EXPECT_FALSE(frame().cboModeloImpressora()->isEnabled());
    EXPECT_TRUE(frame().radSpooler()->isChecked());
    EXPECT_FALSE(frame().radSpooler()->isEnabled());
    EXPECT_FALSE(frame().IsAtivarGuilhotina());
    frame().cboImpPadrao()->setCurrentIndex(1);
    ok();
    // A simple purpose writes exactly these two keys and no others.
    EXPECT_EQ(ini().readSection(QStringLiteral("ImpressoraEtiquetaCodBarra")),
              (QStringList{QStringLiteral("Nome_Imp_Padrao"), QStringLiteral("PreVisualizar")}));
    EXPECT_EQ(chave("ImpressoraEtiquetaCodBarra", "Nome_Imp_Padrao"), QStringLiteral("Termica"));

    // Going back to a complete purpose gives the model and spooler back.
    m_dialogo.reset();
    abrir();
    escolher(4);
    // Leaving simple purpose 4 for 8 enables the model and spooler again.
    escolher(8);
    EXPECT_TRUE(frame().cboModeloImpressora()->isEnabled());
    EXPECT_TRUE(frame().radSpooler()->isEnabled());
}

TEST_F(ConfigImpressoras, AStoredPrinterThatIsNotInstalledKeepsTheListAsItWas)
{
    // This name is not among the three installed printers.
    ini().writeString(QStringLiteral("ImpressoraPedidos"), QStringLiteral("Nome_Imp_Padrao"),
                      QStringLiteral("Removida"));
    abrir();
    escolher(6);
    frame().cboImpPadrao()->setCurrentIndex(1);
    // Purpose 8 stores a printer that is not installed, so the printer list keeps Termica, the one
    // chosen under purpose 6.
    escolher(8); // "DAV - Pedidos"
    EXPECT_EQ(frame().GetNomeImpPadrao(), QStringLiteral("Termica"));
    frame().chkAtivarGuilhotina()->click();
    ok();
    // OK writes the shown Termica over the stored "Removida".
    EXPECT_EQ(chave("ImpressoraPedidos", "Nome_Imp_Padrao"), QStringLiteral("Termica"));
}

TEST_F(ConfigImpressoras, RefusedCopiesOrLinesKeepTheDialogOpenAndStoreNothing)
{
    struct Caso
    {
        const char *nome;
        int vias;
        int linhas;
        const char *mensagem;
    };
    const Caso casos[] = {
        {"four copies", 4, 5,
         "Erro: Informe um valor entre 1 e 3 para quantidade de vias e tente novamente"},
        {"no copy", 0, 5,
         "Erro: Informe um valor entre 1 e 3 para quantidade de vias e tente novamente"},
        {"copies first", 0, 21,
         "Erro: Informe um valor entre 1 e 3 para quantidade de vias e tente novamente"},
        {"21 lines", 3, 21,
         "Erro: Informe um valor entre 0 e 20 para quantidade de linhas à avançar e tente "
         "novamente"},
        {"negative lines", 1, -1,
         "Erro: Informe um valor entre 0 e 20 para quantidade de linhas à avançar e tente "
         "novamente"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The record is cleared for each case, so exactly one message box is expected.
        m_ui->clearRecord();
        abrir();
        escolher(10); // "Pré-Venda - Pedidos", thermal by default
        frame().SetQtdeVias(caso.vias);
        frame().SetQtdeLinhasAvancar(caso.linhas);
        ok();
        // A refusal leaves the dialog open, with no OK result.
        EXPECT_TRUE(m_dialogo->isVisible());
        EXPECT_NE(m_dialogo->ModalResult(), ui::mrOk);
        ASSERT_EQ(m_ui->messageBoxes().size(), 1);
        EXPECT_EQ(m_ui->messageBoxes().at(0).text, QString::fromUtf8(caso.mensagem));
        // The section is missing, so a refused OK writes nothing.
        EXPECT_FALSE(ini().sectionExists(QStringLiteral("ImpressoraPreVenda")));
    }

    // The limits themselves pass.
    abrir();
    escolher(10);
    frame().SetQtdeVias(3);
    frame().SetQtdeLinhasAvancar(20);
    ok();
    EXPECT_EQ(m_dialogo->ModalResult(), ui::mrOk);
    EXPECT_EQ(chave("ImpressoraPreVenda", "QtdeVias"), QStringLiteral("3"));
    EXPECT_EQ(chave("ImpressoraPreVenda", "QtdeLinhasAvancar"), QStringLiteral("20"));
}

TEST_F(ConfigImpressoras, ARefusedPurposeLeftEarlierIsShownAndNothingIsStored)
{
    abrir();
    escolher(5);
    // Purpose 5 is left holding 4 copies, then purpose 16 is chosen and given a printer.
    frame().SetQtdeVias(4);
    escolher(16);
    frame().cboImpPadrao()->setCurrentIndex(1);
    ok();
    EXPECT_NE(m_dialogo->ModalResult(), ui::mrOk);
    // OK brings back purpose 5, which failed the check, still showing 4 copies, and writes neither
    // section.
    EXPECT_EQ(m_dialogo->cboFinalidade->currentIndex(), 5);
    EXPECT_EQ(frame().GetQtdeVias(), 4);
    EXPECT_FALSE(ini().sectionExists(QStringLiteral("ImpressoraPedidoCompra")));
    EXPECT_FALSE(ini().sectionExists(QStringLiteral("ImpressoraServiceOrcamento")));

    // Once purpose 5 is corrected, one OK stores both purposes.
    frame().SetQtdeVias(2);
    ok();
    EXPECT_EQ(m_dialogo->ModalResult(), ui::mrOk);
    EXPECT_EQ(chave("ImpressoraPedidoCompra", "QtdeVias"), QStringLiteral("2"));
    EXPECT_EQ(chave("ImpressoraServiceOrcamento", "Nome_Imp_Padrao"), QStringLiteral("Termica"));
}

TEST_F(ConfigImpressoras, CancelLeavesTheFileAsItWas)
{
    abrir();
    escolher(18);
    frame().cboModeloImpressora()->setCurrentIndex(0);
    frame().SetQtdeVias(2);
    // Cancel closes with mrCancel and writes nothing, not even for the model and copies changed
    // above.
    m_dialogo->btnCancela->Click();
    QApplication::processEvents();
    EXPECT_EQ(m_dialogo->ModalResult(), ui::mrCancel);
    EXPECT_FALSE(ini().sectionExists(QStringLiteral("ImpressoraCarne")));
}

TEST_F(ConfigImpressoras, ThePickingListFallsBackOnTheOlderPrinterKey)
{
    // Purpose 12 has no key of its own, so the printer comes from RomaneioSeparacao in the
    // Impressoras section.
    ini().writeString(QStringLiteral("Impressoras"), QStringLiteral("RomaneioSeparacao"),
                      QStringLiteral("Matricial"));
    abrir();
    escolher(12);
    EXPECT_EQ(frame().GetNomeImpPadrao(), QStringLiteral("Matricial"));
}

} // namespace
