#pragma once

// The vehicle register (table mdfe_veiculos): the traction units (tipo 0)
// and trailers (tipo 1) a manifest's road modal names, with their owner when
// the vehicle is not the company's. Codes come from the company's counter
// ult_veiculo. The owner shown with a vehicle (nome_proprietario) is the
// owner of that code in the vehicle's own company.
//
// Before a row is posted: a plate of exactly 7 characters, a state, and a
// plate that no other vehicle of the company has.

#include "src/registers/dmCadastroMDFe.h"

class TVeiculos : public TCadastroMDFe
{
    Q_OBJECT

public:
    explicit TVeiculos(QObject *owner = nullptr);
    ~TVeiculos() override;

    // Not offered: raises uTypes::EPDApplicationError.
    bool FindAll(const QString &order) override;
    // True when a vehicle of any company has the plate (a null key is an
    // empty plate).
    bool CheckExist(const QVariant &key) override;

    // Writes codigo_proprietario (null clears it).
    void SetCodigoProprietario(const QVariant &codigo);

protected:
    void Validar() override;
    void NovoRegistro() override;
    void PrepararCampos() override;
};
