#pragma once

// The driver register window ("Cadastro de condutor de veículo", rights key
// "CONDUTOR_VEIC"): name, CPF and telephone. F3 in the code, or the search
// button, runs the driver search.
//
//     TfrmCadCondutorVeiculo::Abrir(mdiArea);   // "Acesso negado" without access

#include "src/registers/fmCadMDFe.h"

class QLabel;
class QMdiArea;

namespace ui {
class DbEdit;
}

class TfrmCadCondutorVeiculo : public TfrmCadMDFe
{
    Q_OBJECT

public:
    explicit TfrmCadCondutorVeiculo(QWidget *parent = nullptr);
    ~TfrmCadCondutorVeiculo() override;

    // Opens the register as a child window of the area.
    static TfrmCadCondutorVeiculo *Abrir(QMdiArea *area);

    QLabel *lblCPF = nullptr;
    ui::DbEdit *edtCPF = nullptr;
    QLabel *lblFone = nullptr;
    ui::DbEdit *edtFone = nullptr;

    void FormCreate() override;

protected:
    std::shared_ptr<TCadastroMDFe> CriarCadastro() override;
    QString CampoDescricao() const override { return QStringLiteral("nome"); }
    [[noreturn]] void RegistroNaoEncontrado() override;
};
