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
    // The longest new password the operator's record can keep; 0: no limit.
    void SetTamanhoMaximo(int tamanho) { m_tamanhoMaximo = tamanho; }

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
    int m_tamanhoMaximo = 0;
};

// Runs the dialog; true with the new password when it closed with Ok. A new
// password longer than tamanhoMaximo (when not 0) is refused in the dialog.
bool ExecutarAlteracaoSenha(bool verificarSenhaAnterior,
                            const QString &senhaAtual,
                            QString &novaSenha,
                            int tamanhoMaximo = 0);
