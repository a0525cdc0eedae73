#pragma once

// The driver register (table mdfe_condutor_veiculo): name, CPF (stored as
// its 11 digits, shown with the CPF mask) and telephone of the drivers a
// manifest's road modal lists. Codes come from the company's counter
// ult_cond_veiculo.

#include "src/registers/dmCadastroMDFe.h"

class TCondutorVeiculo : public TCadastroMDFe
{
    Q_OBJECT

public:
    explicit TCondutorVeiculo(QObject *owner = nullptr);
    ~TCondutorVeiculo() override;

    // Not offered: raise uTypes::EPDApplicationError.
    bool FindAll(const QString &order) override;
    bool CheckExist(const QVariant &key) override;

protected:
    void Validar() override;
    void PrepararCampos() override;
};
