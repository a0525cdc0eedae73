/*
 * Builds a white dialog whose Ajuda, Cancela and Ok buttons sit right to left along the bottom
 * edge and are placed again on every resize. Ok and Cancela close the dialog through their modal
 * results. Ajuda opens a help page only when HelpContext is nonzero. Ctrl+Enter presses Ok only
 * while it is enabled, and the generic key handling then runs with the same key.
 */
#include "src/controls/fmDlgOkCancelHelp.h"

#include "lib/core/ui/ModalRunner.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxButton.h"

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 5;

} // namespace

TfrmDlgOkCancelHelp::TfrmDlgOkCancelHelp(QWidget *parent)
    : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmDlgOkCancelHelp"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    SetKeyPreview(true);

    btnOk = new TkxButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetModalResult(ui::mrOk);
    btnCancela = new TkxButton(QStringLiteral("Cancela"), this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    btnCancela->SetCancel(true);
    btnCancela->SetModalResult(ui::mrCancel);
    btnAjuda = new TkxButton(QStringLiteral("Ajuda"), this);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    // HelpContext is read when the button is clicked, so a dialog may set it at any time after
    // construction; while it is 0 a click does nothing.
    connect(btnAjuda, &TkxButton::clicked, this, ui::guarded([this] {
                if (HelpContext != 0)
                    AbrirAjuda(HelpContext);
            }));
    placeButtons();
}

TfrmDlgOkCancelHelp::~TfrmDlgOkCancelHelp() = default;

void TfrmDlgOkCancelHelp::placeButtons()
{
    // The row is anchored to the bottom-right corner. In a 300 x 200 dialog, y = 200 - 8 - 25 =
    // 167. Ajuda goes to x = 300 - 8 - 75 = 217, Cancela to 217 - 80 = 137 and Ok to 57.
    const int y = height() - kMargin - 25;
    int x = width() - kMargin - 75;
    for (TkxButton *button : {btnAjuda, btnCancela, btnOk}) {
        button->setGeometry(x, y, 75, 25);
        x -= 75 + kGap;
    }
}

void TfrmDlgOkCancelHelp::resizeEvent(QResizeEvent *event)
{
    // The buttons are placed before the base handler runs, so whatever that handler does already
    // sees the new positions.
    placeButtons();
    TfrmDlgGeneric::resizeEvent(event);
}

void TfrmDlgOkCancelHelp::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    // A disabled Ok stays unclicked: its enabling rule is what guards it.
    if (ui::KeyPreview::isEnterKey(key) && (shift & Qt::ControlModifier) && btnOk->isEnabled())
        btnOk->Click();
    TfrmDlgGeneric::FormKeyDown(sender, key, shift);
}
