/*
 * Builds the contingency-reason dialog in code: a label and an edit field above the inherited Ok,
 * Cancel and Help buttons. AskContingencyReason runs it modally and returns the typed text.
 */
#include "src/shell/fmDlgEntrarModoContingMdfe.h"

#include "lib/core/ui/ModalResult.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"

TfrmDlgEntrarModoContingMdfe::TfrmDlgEntrarModoContingMdfe(QWidget *parent)
    : TfrmDlgOkCancelHelp(parent)
{
    setObjectName(QStringLiteral("frmDlgEntrarModoContingMdfe"));
    HelpContext = hcModoContingencia;
    setWindowTitle(QStringLiteral("Entrar em modo de contingência"));
    resize(492, 94);
    Label1
        = new TkxLabel(QStringLiteral("Entrada no Modo de Contingência em decorrência de:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->SetTransparent(true);
    Label1->move(10, 10);
    edtJustif = new TkxEdit(this);
    edtJustif->setObjectName(QStringLiteral("edtJustif"));
    edtJustif->setGeometry(10, 28, 472, 22);
    edtJustif->SetCharCase(ecUpperCase);
    edtJustif->setMaxLength(80);
    // Tab moves from the reason to Ok, then Cancel, then Help.
    setTabOrder(edtJustif, btnOk);
    setTabOrder(btnOk, btnCancela);
    setTabOrder(btnCancela, btnAjuda);
}

TfrmDlgEntrarModoContingMdfe::~TfrmDlgEntrarModoContingMdfe() = default;

void TfrmDlgEntrarModoContingMdfe::showEvent(QShowEvent *event)
{
    // The base show runs first; the focus is moved afterwards.
    TfrmDlgOkCancelHelp::showEvent(event);
    edtJustif->setFocus(Qt::OtherFocusReason);
}

bool AskContingencyReason(QString &motivo)
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgEntrarModoContingMdfe>();
    // Cancel or closing the window returns false and leaves motivo unchanged.
    if (dialogo->ShowModal() != ui::mrOk)
        return false;
    motivo = dialogo->edtJustif->text();
    return true;
}
