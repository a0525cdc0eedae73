/*
 * Implements a password-change dialog with three masked fields, plus a function that runs it and
 * hands back the new password. Before ShowModal, the caller sets whether the old password is
 * checked, what the current password is, and the length limit. btnOkClick checks in turn the old
 * password, the confirmation, and the new password's length and characters. It sets the Ok result
 * only when all of them pass. After an Ok close, ExecutarAlteracaoSenha reads the new password
 * from the dialog.
 */
#include "src/shell/fmDlgAlterarSenha.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"

namespace {

// Creates a label at x 16 and a masked edit at x 150 on the same row. Both are stored through the
// reference parameters into the dialog's members.
void campo(QWidget *parent,
           TkxLabel *&label,
           TkxEdit *&edit,
           const char *nomeLabel,
           const char *nomeEdit,
           const QString &texto,
           int y)
{
    label = new TkxLabel(texto, parent);
    label->setObjectName(QString::fromLatin1(nomeLabel));
    label->SetTransparent(true);
    label->move(16, y + 3);
    edit = new TkxEdit(parent);
    edit->setObjectName(QString::fromLatin1(nomeEdit));
    edit->setGeometry(150, y, 160, 22);
    edit->SetPasswordChar(QLatin1Char('*'));
}

} // namespace

TfrmDlgAlterarSenha::TfrmDlgAlterarSenha(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
{
    setObjectName(QStringLiteral("frmDlgAlterarSenha"));
    HelpContext = hcAlteracaoSenha;
    setWindowTitle(QStringLiteral("Alteração de Senha"));
    resize(330, 190);
    campo(this,
          lblSenhaAnterior,
          edtSenhaAnterior,
          "lblSenhaAnterior",
          "edtSenhaAnterior",
          QStringLiteral("Senha Anterior:"),
          58);
    campo(this,
          lblNovaSenha,
          edtNovaSenha,
          "lblNovaSenha",
          "edtNovaSenha",
          QStringLiteral("Nova Senha:"),
          88);
    campo(this,
          lblConfirmeNovaSenha,
          edtConfirmeSenha,
          "lblConfirmeNovaSenha",
          "edtConfirmeSenha",
          QStringLiteral("Confirme a Nova Senha:"),
          118);
    // Ok no longer closes the dialog by itself. btnOkClick sets mrOk only after its checks, so a
    // refused entry leaves the dialog open with what was typed.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &TkxButton::clicked, this, [this] { btnOkClick(); });
}

TfrmDlgAlterarSenha::~TfrmDlgAlterarSenha() = default;

void TfrmDlgAlterarSenha::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    // All three fields are emptied when the form is created.
    edtSenhaAnterior->clear();
    edtNovaSenha->clear();
    edtConfirmeSenha->clear();
}

void TfrmDlgAlterarSenha::SetVerificarSenhaAnterior(bool verificar)
{
    m_verificar = verificar;
    // With checking off, the old-password field is disabled and btnOkClick skips the comparison.
    edtSenhaAnterior->setEnabled(verificar);
}

void TfrmDlgAlterarSenha::btnOkClick()
{
    // The comparison is exact and case-sensitive against the password given to SetSenhaAtual.
    if (m_verificar && edtSenhaAnterior->text() != m_senhaAtual) {
        ExibirAviso(QStringLiteral("Senha anterior não confere"));
        return;
    }
    if (edtNovaSenha->text() != edtConfirmeSenha->text()) {
        ExibirAviso(QStringLiteral("A senha não foi confirmada exatamente. Por favor, assegure-se "
                                   "de que a nova senha e a confirmação são exatamente iguais"));
        return;
    }
    // What the operator's record cannot keep is refused here, while the
    // typed passwords are still in the dialog.
    const QString nova = edtNovaSenha->text();
    QString recusa;
    // Length is counted in QChar units; a limit of 0 or less means no length check.
    if (m_tamanhoMaximo > 0 && nova.size() > m_tamanhoMaximo)
        recusa = QStringLiteral("A senha pode ter no máximo %1 caracteres").arg(m_tamanhoMaximo);
    for (const QChar c : nova) {
        // A character is checked only when no refusal has been found yet, so at most one message
        // is shown. For example, U+0101 is refused while U+00E9 passes.
        if (recusa.isEmpty() && c.unicode() > 0xFF)
            recusa = QStringLiteral("O caractere \"%1\" não pode ser gravado numa senha").arg(c);
    }
    if (!recusa.isEmpty()) {
        ExibirAviso(recusa);
        // Focus returns to the new password with its text selected, ready to be retyped.
        edtNovaSenha->setFocus();
        edtNovaSenha->selectAll();
        return;
    }
    SetModalResult(ui::mrOk);
}

bool ExecutarAlteracaoSenha(bool verificarSenhaAnterior,
                            const QString &senhaAtual,
                            QString &novaSenha,
                            int tamanhoMaximo)
{
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgAlterarSenha>();
    dialogo->SetVerificarSenhaAnterior(verificarSenhaAnterior);
    dialogo->SetSenhaAtual(senhaAtual);
    dialogo->SetTamanhoMaximo(tamanhoMaximo);
    // Any result other than mrOk, such as Cancel, returns false and leaves novaSenha untouched.
    if (dialogo->ShowModal() != ui::mrOk)
        return false;
    novaSenha = dialogo->edtNovaSenha->text();
    return true;
}
