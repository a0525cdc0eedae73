#pragma once

// Rebuilds the access key of an NF-e, NFC-e or MDF-e from its parts, for a
// user who knows a document's number but not its key. The status query opens
// it with F2 in its key field:
//
//     QString chave;
//     if (GenerateAccessKeyDialog(UsuarioMestreLogado(), chave))
//         edtChaveAcesso->setText(chave);

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class TkxEdit;

namespace Ui {
class frmDlgGerarChaveAcesso;
}

class TfrmDlgGerarChaveAcesso : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    enum Modelo { NFe = 0, NFCe = 1, MDFe = 2 };

    explicit TfrmDlgGerarChaveAcesso(QWidget *parent = nullptr);
    ~TfrmDlgGerarChaveAcesso() override;

    // Shows or hides the state and CNPJ fields with their labels.
    void MostrarUFeCNPJ(bool mostrar);
    int ModeloSelecionado() const;
    void SelecionarModelo(int modelo);
    int TipoEmissaoSelecionado() const;
    void SelecionarTipoEmissao(int item);

    void radModeloClick();
    void edtCNPJChange();
    void btnGerarClick();

    QLabel *lblAno = nullptr;
    TkxEdit *edtDataEmissao = nullptr;
    QLabel *lblSerie = nullptr;
    TkxEdit *edtSerie = nullptr;
    QLabel *lblNumero = nullptr;
    TkxEdit *edtNumero = nullptr;
    QLabel *lblUF = nullptr;
    TkxEdit *edtUF = nullptr;
    QLabel *lblCNPJ = nullptr;
    TkxEdit *edtCNPJ = nullptr;
    QGroupBox *radModelo = nullptr;
    QGroupBox *radTipoEmissao = nullptr;
    TkxButton *btnGerar = nullptr;
    TkxEdit *edtChaveAcesso = nullptr;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PreencherTiposEmissao();
    void radTipoEmissaoEnter();
    void radTipoEmissaoExit();

    std::unique_ptr<Ui::frmDlgGerarChaveAcesso> m_ui;
    QButtonGroup *m_modelos = nullptr;
    QButtonGroup *m_tiposEmissao = nullptr;
};

// Empties chave, shows the dialog (with the state and CNPJ fields when
// mostrarUFeCNPJ); on OK answers true with the key built (empty when none
// was), otherwise false.
bool GenerateAccessKeyDialog(bool mostrarUFeCNPJ, QString &chave);
