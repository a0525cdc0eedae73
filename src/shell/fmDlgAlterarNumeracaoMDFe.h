#pragma once

// Reads and overwrites the last MDF-e number of a series and environment;
// the next manifest saved gets the stored number plus one. The main window
// opens it from "Alterar numeração MDF-e":
//
//     ShowMdfeNumberingDialog();   // requires the right "ALT_NUM_MDFE"

#include "src/controls/fmDlgOkCancelHelpApp.h"

class QComboBox;
class QLabel;
class TkxEdit;

class TfrmDlgAlterarNumeracaoMDFe : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgAlterarNumeracaoMDFe(QWidget *parent = nullptr);
    ~TfrmDlgAlterarNumeracaoMDFe() override;

    void Recarregar();
    void CarregarNumero();
    void btnOkClick();
    // The environment chosen: 1 for the first item, 2 otherwise.
    int AmbienteSelecionado() const;
    // Adds the step (1 or -1) to the number shown.
    void Somar(int passo);

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    QLabel *lblAmbienteAtual = nullptr;
    TkxEdit *edtAmbienteAtual = nullptr;
    QLabel *lblSerieMDFeAtual = nullptr;
    TkxEdit *edtSerieMDFeAtual = nullptr;
    QLabel *lblAmbiente = nullptr;
    QComboBox *cboAmbiente = nullptr;
    QLabel *lblSerie = nullptr;
    TkxEdit *edtSerie = nullptr;
    QLabel *lblUltNumero = nullptr;
    TkxEdit *edtUltNumero = nullptr;
    TkxButton *btnAdicionar = nullptr;
    TkxButton *btnSubtrair = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
};

// Checks the right, then shows the dialog modally.
void ShowMdfeNumberingDialog();
