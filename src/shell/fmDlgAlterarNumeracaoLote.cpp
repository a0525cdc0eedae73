/*
 * Shows and sets the last batch number kept for one fiscal document model (NF-e, MDF-e or NFC-e)
 * of the company returned by EmpresaMDFe. Choosing a model reads its current value through a
 * sequence session and shows it in the edit field. The + and - buttons and FormKeyDown step that
 * value. OK asks for confirmation, writes the value back through the matching Set call and shows
 * what was stored. ShowBatchNumberingDialog builds the dialog, preselects the model, loads its
 * value and runs it modally.
 */
#include "src/shell/fmDlgAlterarNumeracaoLote.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uAppCore.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/kxButton.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/shell/uFerramentasMDFe.h"

#include <QComboBox>
#include <QLabel>

TfrmDlgAlterarNumeracaoLote::TfrmDlgAlterarNumeracaoLote(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
{
    setWindowTitle(QStringLiteral("Alterar Numeração Lote"));
    // Wide enough for the longest model name whole at the program's font.
    resize(336, 178);

    lblModelo = new QLabel(QStringLiteral("Modelo"), this);
    lblModelo->setGeometry(8, 50, 320, 14);
    cboModelo = new QComboBox(this);
    cboModelo->setObjectName(QStringLiteral("cboModelo"));
    cboModelo->setGeometry(8, 66, 320, 21);
    // Item order matters: ShowBatchNumberingDialog maps code "58" to index 1 and "65" to index 2,
    // and both handlers pick the sequence by comparing currentIndex with MDFe and NFCe.
    cboModelo->addItems({QStringLiteral("55. Nota Fiscal Eletrônica (NF-e)"),
                         QStringLiteral("58. Manifesto Eletrônico de Documentos Fiscais (MDF-e)"),
                         QStringLiteral("65. Nota Fiscal Eletrônica ao Consumidor (NFC-e)")});
    cboModelo->setCurrentIndex(0);

    lblUltNumLote = new QLabel(QStringLiteral("Nº Lote"), this);
    lblUltNumLote->setGeometry(8, 94, 200, 14);
    edtUltNumLote = new TkxEdit(this);
    edtUltNumLote->setObjectName(QStringLiteral("edtUltNumLote"));
    edtUltNumLote->setGeometry(8, 110, 120, 21);
    // Integer-only input; the ten-character limit is one more than the nine-digit width used for
    // display and stepping.
    edtUltNumLote->SetEditStyle(esInteger);
    edtUltNumLote->setMaxLength(10);
    btnAdicionar = new TkxButton(QStringLiteral("+"), this);
    btnAdicionar->setObjectName(QStringLiteral("btnAdicionar"));
    btnAdicionar->setGeometry(136, 108, 30, 25);
    btnSubtrair = new TkxButton(QStringLiteral("-"), this);
    btnSubtrair->setObjectName(QStringLiteral("btnSubtrair"));
    btnSubtrair->setGeometry(169, 108, 30, 25);
    // The Help button inherited from the base dialog is not used here.
    btnAjuda->setVisible(false);

    setTabOrder(cboModelo, edtUltNumLote);
    setTabOrder(edtUltNumLote, btnAdicionar);
    setTabOrder(btnAdicionar, btnSubtrair);

    // Both buttons share Somar and differ only in the sign of the step.
    connect(btnAdicionar, &TkxButton::clicked, this, ui::guarded([this] { Somar(1); }));
    connect(btnSubtrair, &TkxButton::clicked, this, ui::guarded([this] { Somar(-1); }));
    connect(cboModelo, &QComboBox::activated, this, ui::guarded([this] { cboModeloChange(); }));
    connect(btnOk, &TkxButton::clicked, this, [this] { btnOkClick(); });
}

TfrmDlgAlterarNumeracaoLote::~TfrmDlgAlterarNumeracaoLote() = default;

// Any index other than MDFe or NFCe falls to the NF-e sequence, so index 0 and any unexpected
// value both read NF-e.
void TfrmDlgAlterarNumeracaoLote::cboModeloChange()
{
    const QVariant empresa = EmpresaMDFe().GetCodigo();
    const int modelo = cboModelo->currentIndex();
    int lote = 0;
    EmSessaoSequencias([&](TSequencias &sequencias) {
        switch (modelo) {
        case MDFe:
            lote = sequencias.NextMDFeLot(empresa, 0);
            break;
        case NFCe:
            lote = sequencias.NextNFCeLot(empresa, 0);
            break;
        default:
            lote = sequencias.NextNFeLot(empresa, 0);
            break;
        }
    });
    // The label is updated with the field so the user can see which model's sequence the number
    // belongs to.
    edtUltNumLote->setText(NumeroComZeros(lote, 9));
    lblUltNumLote->setText(modelo == MDFe   ? QStringLiteral("Nº Lote (MDF-e)")
                           : modelo == NFCe ? QStringLiteral("Nº Lote (NFC-e)")
                                            : QStringLiteral("Nº Lote (NF-e)"));
}

void TfrmDlgAlterarNumeracaoLote::Somar(int passo)
{
    // Uses width 9, the same width used when the value is loaded and saved.
    SomarAoCampo(edtUltNumLote, passo, 9);
}

void TfrmDlgAlterarNumeracaoLote::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    // The base handler runs first; the arrow-style stepping is then applied to the same key.
    TfrmDlgOkCancelHelpApp::FormKeyDown(sender, key, shift);
    TeclaSomarAoCampo(edtUltNumLote, key, 9);
}

void TfrmDlgAlterarNumeracaoLote::btnOkClick()
{
    // Returning closes the dialog (No included); a refusal or a failure
    // raises, which keeps it open with what was typed.
    const qint64 valor = edtUltNumLote->GetAsInteger();
    // Zero passes this check; only values below zero are refused.
    if (valor < 0)
        throw uAppCore::EValidationError(
            QStringLiteral("O número do lote não pode ser negativo"));
    // Answering No returns without writing, which still closes the dialog.
    if (!ConfirmarSimNao(
            QStringLiteral("Atenção, essa operação requer muita atenção, pois no periodo em que a "
                           "tela de configurações ficou aberta, \ro número do lote pode ter sido "
                           "alterado por outro usuário ou emissão de documento fiscal\rDeseja "
                           "continuar mesmo assim?"),
            QStringLiteral("Atualizar Número do Lote")))
        return;
    const QVariant empresa = EmpresaMDFe().GetCodigo();
    const int modelo = cboModelo->currentIndex();
    int lido = 0;
    EmSessaoSequencias([&](TSequencias &sequencias) {
        switch (modelo) {
        case MDFe:
            lido = sequencias.SetMDFeLot(empresa, int(valor));
            break;
        case NFCe:
            lido = sequencias.SetNFCeLot(empresa, int(valor));
            break;
        default:
            lido = sequencias.SetNFeLot(empresa, int(valor));
            break;
        }
    });
    // Shows the value the Set call returned rather than the typed one, so the field holds what was
    // actually stored.
    edtUltNumLote->setText(NumeroComZeros(lido, 9));
    MensagemSimples(QStringLiteral("Alteração realizada com sucesso"));
}

void ShowBatchNumberingDialog(const QString &codigoModelo)
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgAlterarNumeracaoLote>();
    const QString codigo = codigoModelo.trimmed();
    // Any other code, including an empty one, selects index 0 (NF-e).
    dialog->cboModelo->setCurrentIndex(codigoModelo == QLatin1String("58")   ? 1
                                       : codigoModelo == QLatin1String("65") ? 2
                                                                             : 0);
    // The model can be changed only when no model code was given.
    dialog->cboModelo->setEnabled(codigo.isEmpty());
    // Called directly because QComboBox::activated is emitted only on user choice, not on
    // setCurrentIndex, so the field would otherwise stay empty.
    dialog->cboModeloChange();
    dialog->ShowModal();
}
