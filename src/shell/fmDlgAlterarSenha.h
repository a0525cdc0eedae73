#pragma once

// "Alteração de Senha": the old password (checked when asked), the new one
// and its confirmation, all masked. Ok closes only when the checks pass;
// an empty new password is accepted.

#include "src/controls/fmDlgOkCancelHelpApp.h"

class TkxEdit;
class TkxLabel;

class TfrmDlgAlterarSenha : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgAlterarSenha(QWidget *parent = nullptr);
    ~TfrmDlgAlterarSenha() override;

    // Whether the old password is checked, and the password it must match.
    void SetVerificarSenhaAnterior(bool verificar);
    void SetSenhaAtual(const QString &senha) { m_senhaAtual = senha; }

    void btnOkClick();

    TkxLabel *lblSenhaAnterior = nullptr;
    TkxEdit *edtSenhaAnterior = nullptr;
    TkxLabel *lblNovaSenha = nullptr;
    TkxEdit *edtNovaSenha = nullptr;
    TkxLabel *lblConfirmeNovaSenha = nullptr;
    TkxEdit *edtConfirmeSenha = nullptr;

protected:
    void FormCreate() override;

private:
    bool m_verificar = true;
    QString m_senhaAtual;
};

// Runs the dialog; true with the new password when it closed with Ok.
bool ExecutarAlteracaoSenha(bool verificarSenhaAnterior,
                            const QString &senhaAtual,
                            QString &novaSenha);
