#pragma once

// The logon dialog "Acesso ao Sistema": the operator's code and password,
// three attempts. A borderless window of 380 x 498 whose background colour
// is cut away (only the title strip and the rounded panel show), dragged
// from its background. Leaving the code field looks the operator up (his
// photo and name show; an inactive operator is refused); Ok looks him up
// again and compares the password exactly. The third wrong password closes
// the dialog as cancelled. A successful logon positions the process-wide
// users object on the operator (loading his rights) and records him and the
// company in this run's mon_attachments row.
//
// Also: the password change and the reminder by e-mail (links shown from
// version 8 on or for customer code 4), the operator search (F3 or the
// search button), and the access code "pixNOd" that opens the
// customer-personalisation chooser.

#include "src/controls/fmDlgOkCancelHelp.h"

#include <memory>

class QLabel;
class QToolButton;
class TImagem;
class TPanel;
class TShape;
class TUsuarios;
class TkxEdit;
class TkxGradient;
class TkxHyperLabel;
class TkxLabel;

// The placeholder the empty password field shows.
inline const QString kSenhaPlaceholder = QStringLiteral("Digite a senha aqui");
// The colour the dialog leaves transparent.
inline constexpr QRgb kCorTransparenteLogon = 0xFFFF0080;

class TfrmDlgLogon : public TfrmDlgOkCancelHelp
{
    Q_OBJECT

public:
    explicit TfrmDlgLogon(QWidget *parent = nullptr);
    ~TfrmDlgLogon() override;

    // The integer typed in the code field.
    int GetCodigoUsuario() const;
    // The password typed; empty while the field shows its placeholder.
    QString SenhaDigitada() const;
    // The attempt the next Ok makes (1 at creation).
    int Tentativa() const { return m_tentativa; }

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;
    void done(int result) override;

    TkxGradient *kxgTitulo = nullptr;
    TkxLabel *lblTituloLogon = nullptr;
    TShape *shpForm = nullptr;
    TImagem *imgFundo = nullptr;
    QToolButton *spdFechar = nullptr;
    TPanel *pnlFotoUsuario = nullptr;
    TImagem *imgFotoUsuario = nullptr;
    TkxLabel *lblCodigo = nullptr;
    TkxEdit *edtCodigo = nullptr;
    QToolButton *spdFindUsuario = nullptr;
    TkxEdit *edtNomeUsuario = nullptr;
    TkxLabel *lblSenha = nullptr;
    TkxEdit *edtSenha = nullptr;
    TkxHyperLabel *hypAlterarSenha = nullptr;
    TkxHyperLabel *hypEsqueciSenha = nullptr;
    TPanel *pnlInfoSuporte = nullptr;
    TkxLabel *lblNomeAplicativo = nullptr;
    TkxLabel *lblInfoSuporte = nullptr;

    // The handlers, as the controls call them.
    void edtCodigoExit();
    void edtSenhaEnter();
    void edtSenhaExit();
    void btnOkClick();
    void spdFindUsuarioClick();
    void spdFecharClick();
    void hypAlterarSenhaClick();
    void hypEsqueciSenhaClick();
    // Every character typed in the dialog, for the access code.
    void FormKeyPress(QChar key);

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    // Looks the typed code up in the private users object (photo, name,
    // links); true when found. Refuses an inactive operator.
    bool LocalizarOperador();
    void MostrarFotoPadrao();
    void RegistrarOperadorNaConexao();
    void posicionarBotoes();
    bool arrastavel(QWidget *widget) const;

    std::shared_ptr<TUsuarios> m_usuarios;
    int m_tentativa = 1;
    QString m_buffer;
    QPoint m_arrasto;
    bool m_arrastando = false;
};

// Runs the logon; true when an operator logged on (the process-wide users
// object is then positioned on him).
bool ExecutarLogon();
