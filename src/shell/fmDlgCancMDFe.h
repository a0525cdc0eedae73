#pragma once

// The cancellation of an issued manifest at the authority. The emission
// form opens it for its current manifest, the main window with empty
// fields:
//
//     TfrmDlgCancMDFe::Execute(chave, protocolo);
//
// Execute requires the deletion right on "CANCELAR_MDFE" (ESecurityPolicyError
// "Acesso negado" otherwise). "Num. Prot." fills the protocol from the local
// manifest of the key; "Solicitar Canc." has the event services register the
// cancellation (the local row becomes "C" with the event's time, protocol
// and the justification) and then empties the fields for another key.

#include "src/controls/fmDlgGeneric.h"

#include <memory>

class QGroupBox;
class QLabel;
class TPanel;
class TShape;
class TkxButton;
class TkxEdit;
class TkxGradient;
class TkxLabel;

namespace Ui {
class frmDlgCancMDFe;
}

// The justification's initial text.
inline const QString kJustificativaInicial = QStringLiteral("CANCELAMENTO EM VIRTUDE DE ...");

class TfrmDlgCancMDFe : public TfrmDlgGeneric
{
    Q_OBJECT

public:
    explicit TfrmDlgCancMDFe(QWidget *parent = nullptr);
    ~TfrmDlgCancMDFe() override;

    // Checks the right, then shows the dialog modally with the two fields
    // filled.
    static void Execute(const QString &chave, const QString &protocolo);

    void btnAbrirClick();
    void btnCancelarClick();
    void ClearFields();

    TShape *shpQuadroBranco = nullptr;
    TkxLabel *lblCancMDFe = nullptr;
    TPanel *pnlTop = nullptr;
    TkxGradient *graLateral = nullptr;
    QLabel *lblMensagem = nullptr;
    TkxEdit *edtChave_Acesso = nullptr;
    TkxEdit *edtNumProt = nullptr;
    TkxButton *btnAbrir = nullptr;
    TkxEdit *edtJustif = nullptr;
    TkxButton *btnCancelar = nullptr;
    TkxButton *btnFechar = nullptr;
    QGroupBox *grpConfiguracoes = nullptr;
    QLabel *lblAmbiente = nullptr;
    QLabel *lblPastaSchemas = nullptr;
    QLabel *lblUF_SEFAZ = nullptr;
    QLabel *lblNumSerieCert = nullptr;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<Ui::frmDlgCancMDFe> m_ui;
};
