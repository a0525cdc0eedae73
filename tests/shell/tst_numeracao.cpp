// ctest-labels: db gui
// The MDF-e numbering and batch numbering dialogs on an embedded database:
// they read the counters, move them with "+" and "-", store them only after
// the confirmation, and refuse a negative number.

#include "lib/core/uPermissoes.h"
#include "lib/core/ui/ModalResult.h"
#include "lib/core/uTypes.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/shell/fmDlgAlterarNumeracaoLote.h"
#include "src/shell/fmDlgAlterarNumeracaoMDFe.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/mdfesvc/DialogosFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTest>

using testsupport::gui::ModalDriverScope;

namespace {

// Converts to UTF-8 std::string so EXPECT_EQ can compare against the UTF-8 literals below and
// print both sides readably when a check fails.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Expected word for word, including the carriage returns that split it into three lines; the first
// test compares it with the text of the one confirmation asked on Ok.
const QString kConfirmacaoNumero
    = QStringLiteral("Atenção, essa operação requer muita atenção, pois no periodo em que a tela "
                     "de configurações ficou aberta, \ro registro pode ter sido alterado por outro "
                     "usuario, emissão e/ou venda no caixa de NFe. \rDeseja continuar mesmo assim?");

// Each test starts with no counter rows, MDF-e series 1 and the ALT_NUM_MDFE access right, so the
// MDF-e dialog opens with a known counter.
class Numeracao : public mdfesvc::DialogosTest
{
protected:
    void SetUp() override
    {
        mdfesvc::DialogosTest::SetUp();
        // With no rows, a counter read through numero() comes back as a null QVariant until a
        // dialog creates the row.
        db().execute(QStringLiteral("delete from ultimos_numeros_mdfe"));
        // Series 1 is what the dialog shows as "001" in its current-series field.
        db().execute(QStringLiteral("update tabparam set serie_mdfe = 1"));
        // Without this right the dialog does not open, as WithoutTheRightTheNumberingDoesNotOpen
        // shows after novoOperador().
        conceder(QStringLiteral("ALT_NUM_MDFE"), TPermissao::FlagAcessar());
    }

    // Reads num_doc for one environment and series. A missing row gives an invalid QVariant, and
    // toInt() turns that into 0, so a check for 0 passes both for a stored 0 and for no row at
    // all.
    QVariant numero(int ambiente, int serie) const
    {
        const QList<QVariantList> rows = db().select(
            QStringLiteral("select num_doc from ultimos_numeros_mdfe where ambiente = ? and "
                           "num_serie = ?"),
            {ambiente, serie});
        return rows.isEmpty() ? QVariant() : rows.first().first();
    }
};

// ---- MDF-e numbering ---------------------------------------------------------------------------

TEST_F(Numeracao, ReadsMovesAndStoresTheNumberOfTheChosenEnvironment)
{
    // Seeds environment 2 at 41. The dialog opens on that environment (combo index 1) and shows
    // the counter zero-padded to nine digits: "000000041".
    db().execute(QStringLiteral("insert into ultimos_numeros_mdfe (ambiente, num_serie, num_doc) "
                                "values (2, 1, 41)"));
    // Answers Yes to the single confirmation that Ok asks before anything is stored.
    ui->queueConfirmation(true);
    ModalDriverScope driver;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgAlterarNumeracaoMDFe &>(dialog);
        EXPECT_EQ(s(d.windowTitle()), "Alterar Numeração da MDF-e");
        EXPECT_EQ(s(d.edtAmbienteAtual->text()), "2. Homologação");
        EXPECT_TRUE(d.edtAmbienteAtual->isReadOnly());
        EXPECT_EQ(s(d.edtSerieMDFeAtual->text()), "001");
        EXPECT_EQ(d.cboAmbiente->currentIndex(), 1);
        EXPECT_EQ(s(d.edtUltNumero->text()), "000000041");
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgAlterarNumeracaoMDFe"));

        // The other environment: its own counter, made with 0, nothing stored.
        d.cboAmbiente->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make the
        // dialog load the other environment's counter.
        Q_EMIT d.cboAmbiente->activated(0);
        EXPECT_EQ(s(d.edtUltNumero->text()), "000000000");
        EXPECT_EQ(numero(1, 1).toInt(), 0);
        EXPECT_EQ(numero(2, 1).toInt(), 41);

        // Worked trace: from 0, two adds and one subtract give 1, and the two "+" keys below give
        // 3, shown as "000000003".
        d.btnAdicionar->Click();
        d.btnAdicionar->Click();
        d.btnSubtrair->Click();
        ASSERT_TRUE(testsupport::gui::showActive(&d));
        d.edtUltNumero->setFocus();
        QTest::keyClick(d.edtUltNumero, Qt::Key_Plus);
        QTest::keyClick(d.edtUltNumero, Qt::Key_Plus);
        EXPECT_EQ(s(d.edtUltNumero->text()), "000000003");
        // The typed 500 replaces the 3; only environment 1, the one now chosen, receives it, so
        // environment 2 keeps 41.
        d.edtUltNumero->setText(QStringLiteral("500"));
        d.btnOk->Click();
    });
    ShowMdfeNumberingDialog();

    // The result is recorded by the modal driver for the first dialog it handled.
    EXPECT_EQ(driver->shown().first().result, ui::mrOk);
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(s(ui->confirmations()[0].text), s(kConfirmacaoNumero));
    EXPECT_EQ(s(ui->confirmations()[0].caption), "Atualizar números NFe");
    EXPECT_EQ(numero(1, 1).toInt(), 500);
    EXPECT_EQ(numero(2, 1).toInt(), 41);
    EXPECT_TRUE(ui->messageTexts().contains(QStringLiteral("Alteração realizada com sucesso")));
}

TEST_F(Numeracao, AnotherSeriesIsReadAndNoStoresNothing)
{
    ModalDriverScope driver;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgAlterarNumeracaoMDFe &>(dialog);
        d.edtSerie->setText(QStringLiteral("7"));
        // Called directly because setText emits no signal that would reload the counter for the
        // typed series.
        d.CarregarNumero();
        EXPECT_EQ(s(d.edtUltNumero->text()), "000000000");
        d.edtUltNumero->setText(QStringLiteral("90"));
        d.btnOk->Click();
    });
    ShowMdfeNumberingDialog();

    // A series without a counter gets one at 0; the answer No stores nothing.
    EXPECT_EQ(numero(2, 7).toInt(), 0);
    // Ok still asks once even though no answer was queued. The dialog closes with mrOk, yet no
    // success message appears (checked on the next line).
    EXPECT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(driver->shown().first().result, ui::mrOk);
    EXPECT_TRUE(ui->messageTexts().isEmpty());
}

TEST_F(Numeracao, ANegativeNumberIsRefusedAndTheDialogStays)
{
    ModalDriverScope driver;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgAlterarNumeracaoMDFe &>(dialog);
        // One subtract from 0 gives -1: the buttons do not stop at zero, and the check only
        // happens on Ok.
        d.btnSubtrair->Click();
        EXPECT_EQ(s(d.edtUltNumero->text()), "-1");
        d.btnOk->Click();
        // Ok with a negative number leaves the dialog open and records the error, and no
        // confirmation is asked (checked after the dialog returns).
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(s(erros().join(QLatin1Char('|'))), "O número do MDF-e não pode ser negativo");
        EXPECT_EQ(s(d.edtUltNumero->text()), "-1");
    });
    ShowMdfeNumberingDialog();
    EXPECT_TRUE(ui->confirmations().isEmpty());
    // Nothing was stored; 0 here also covers the counter row being absent.
    EXPECT_EQ(numero(2, 1).toInt(), 0);
}

TEST_F(Numeracao, WithoutTheRightTheNumberingDoesNotOpen)
{
    // After novoOperador the right granted in SetUp does not apply, so opening the dialog throws.
    novoOperador();
    ModalDriverScope driver;
    try {
        ShowMdfeNumberingDialog();
        ADD_FAILURE() << "no exception";
    } catch (const uTypes::ESecurityPolicyError &e) {
        EXPECT_EQ(s(e.message()), "Acesso negado");
    }
    // The refusal happens before any dialog is shown.
    EXPECT_TRUE(driver->shown().isEmpty());
}

// ---- batch numbering ---------------------------------------------------------------------------

TEST_F(Numeracao, BatchDialogFromTheMainWindowStaysOnMdfeAndStores)
{
    // Remembers the MDF-e batch counter before the dialog opens, to compare with what the field
    // shows.
    const int antes = loteAtual();
    ui->queueConfirmation(true);
    ModalDriverScope driver;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgAlterarNumeracaoLote &>(dialog);
        EXPECT_EQ(s(d.windowTitle()), "Alterar Numeração Lote");
        // Although the caller passes "58", the dialog stays on MDF-e and locks the model combo.
        EXPECT_EQ(d.cboModelo->currentIndex(), TfrmDlgAlterarNumeracaoLote::MDFe);
        EXPECT_FALSE(d.cboModelo->isEnabled());
        EXPECT_EQ(s(d.lblUltNumLote->text()), "Nº Lote (MDF-e)");
        EXPECT_EQ(d.edtUltNumLote->GetAsInteger(), antes);
        // The counter is shown zero-padded to nine characters.
        EXPECT_EQ(d.edtUltNumLote->text().size(), 9);
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgAlterarNumeracaoLote"));
        // Worked trace: 120 plus one add gives 121, which is stored once the queued Yes is given.
        d.edtUltNumLote->setText(QStringLiteral("120"));
        d.btnAdicionar->Click();
        d.btnOk->Click();
    });
    ShowBatchNumberingDialog(QStringLiteral("58"));

    EXPECT_EQ(loteAtual(), 121);
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(s(ui->confirmations()[0].caption), "Atualizar Número do Lote");
    EXPECT_TRUE(ui->messageTexts().contains(QStringLiteral("Alteração realizada com sucesso")));
}

TEST_F(Numeracao, BatchDialogWithoutAModelLetsTheModelChange)
{
    ModalDriverScope driver;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgAlterarNumeracaoLote &>(dialog);
        // Called with a blank model, the combo stays enabled and the label starts on NF-e.
        EXPECT_TRUE(d.cboModelo->isEnabled());
        EXPECT_EQ(s(d.lblUltNumLote->text()), "Nº Lote (NF-e)");
        d.cboModelo->setCurrentIndex(TfrmDlgAlterarNumeracaoLote::NFCe);
        // Sent by hand as in the MDF-e test, so the label follows the new model.
        Q_EMIT d.cboModelo->activated(TfrmDlgAlterarNumeracaoLote::NFCe);
        EXPECT_EQ(s(d.lblUltNumLote->text()), "Nº Lote (NFC-e)");

        // A negative batch is refused before anything is asked.
        d.edtUltNumLote->setText(QStringLiteral("0"));
        // 0 minus 1 gives -1, which Ok refuses.
        d.btnSubtrair->Click();
        d.btnOk->Click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(s(erros().join(QLatin1Char('|'))), "O número do lote não pode ser negativo");
        EXPECT_TRUE(ui->confirmations().isEmpty());
    });
    ShowBatchNumberingDialog(QStringLiteral("  "));
    // The dialog was shown once and the refusal did not reopen it.
    EXPECT_EQ(driver->shown().size(), 1);
}

} // namespace
