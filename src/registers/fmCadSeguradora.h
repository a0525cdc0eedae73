#pragma once

// The insurer register window ("Cadastro de Seguradoras", rights key
// "SEGURADORA"): name and CNPJ of the insurers, shared by all companies. F3
// in the code, or the search button, runs the insurer search.
//
//     TfrmCadSeguradora::Abrir(mdiArea);   // "Acesso negado" without access

#include "src/registers/fmCadMDFe.h"

class QLabel;
class QMdiArea;

namespace ui {
class DbEdit;
}

class TfrmCadSeguradora : public TfrmCadMDFe
{
    Q_OBJECT

public:
    explicit TfrmCadSeguradora(QWidget *parent = nullptr);
    ~TfrmCadSeguradora() override;

    // Opens the register as a child window of the area.
    static TfrmCadSeguradora *Abrir(QMdiArea *area);

    QLabel *lblCNPJ = nullptr;
    ui::DbEdit *edtCNPJ = nullptr;

    void FormCreate() override;

protected:
    std::shared_ptr<TCadastroMDFe> CriarCadastro() override;
    QString CampoDescricao() const override { return QStringLiteral("NOME"); }
    [[noreturn]] void RegistroNaoEncontrado() override;
};
