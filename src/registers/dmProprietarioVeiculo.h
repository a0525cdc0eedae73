#pragma once

// The vehicle-owner register (table mdfe_proprietario_veiculo): the owner of
// a vehicle that is not the company's, with the CPF or CNPJ, state
// registration, state, RNTRC and owner type (tipo: 0 TAC agregado, 1 TAC
// independente, 2 outros) the manifest reports. Codes come from the
// company's counter ult_prop_veiculo.
//
// cpf_cnpj is stored without punctuation (a text set into it keeps only its
// digits and, for an alphanumeric CNPJ, its letters), shown with the CPF or
// CNPJ mask of its own length and edited without a mask.

#include "src/registers/dmCadastroMDFe.h"

class TProprietarioVeiculo : public TCadastroMDFe
{
    Q_OBJECT

public:
    explicit TProprietarioVeiculo(QObject *owner = nullptr);
    ~TProprietarioVeiculo() override;

    // Not offered: raise uTypes::EPDApplicationError.
    bool FindAll(const QString &order) override;
    bool CheckExist(const QVariant &key) override;

    QString GetNome();
    QString GetRntrc();

protected:
    void Validar() override;
    void NovoRegistro() override;
    void PrepararCampos() override;
};
