#pragma once

// The vehicle-owner register window ("Cadastro do Proprietário de Veículo ",
// rights key "VEICULO_PROP"): name, CPF or CNPJ, state registration, state,
// RNTRC and the owner type the manifest reports (0 TAC agregado, 1 TAC
// independente, 2 outros). F3 in the code, or the search button, runs the
// owner search. Saving without an RNTRC asks first.
//
//     TfrmCadProprietarioVeiculo::Abrir(mdiArea);   // "Acesso negado" without access

#include "src/registers/fmCadMDFe.h"

class QLabel;
class QMdiArea;
class TProprietarioVeiculo;

namespace ui {
class DbEdit;
class DbLookupComboBox;
class DbRadioGroup;
} // namespace ui

class TfrmCadProprietarioVeiculo : public TfrmCadMDFe
{
    Q_OBJECT

public:
    explicit TfrmCadProprietarioVeiculo(QWidget *parent = nullptr);
    ~TfrmCadProprietarioVeiculo() override;

    // Opens the register as a child window of the area.
    static TfrmCadProprietarioVeiculo *Abrir(QMdiArea *area);

    QLabel *lblCPF_CNPJ = nullptr;
    ui::DbEdit *edtCPF_CNPJ = nullptr;
    QLabel *lblIE = nullptr;
    ui::DbEdit *edtIE = nullptr;
    QLabel *lblRNTRC = nullptr;
    ui::DbEdit *edtRNTRC = nullptr;
    QLabel *lblUF = nullptr;
    ui::DbLookupComboBox *lkEditUF = nullptr;
    ui::DbRadioGroup *rgTipo = nullptr;

    TProprietarioVeiculo *Proprietarios() const;

    void FormCreate() override;

protected:
    std::shared_ptr<TCadastroMDFe> CriarCadastro() override;
    QString CampoDescricao() const override { return QStringLiteral("NOME"); }
    // Without an RNTRC: "o RNTRC não informado deseja continuar mesmo
    // assim?".
    bool ConfirmarGravacao() override;
    [[noreturn]] void RegistroNaoEncontrado() override;
};
