#pragma once

// The insurer register (table mdfe_seguradora): name and CNPJ of the
// insurance companies a manifest's insurance rows name. Insurers are shared
// by all companies: the table has no company and a row is found by its code
// alone. The CNPJ is stored without punctuation, shown with its mask and
// edited without one; a CPF is refused, as the manifest's insurer takes a
// CNPJ only.
//
// Codes come from the current company's counter ult_seguradora, created
// with the company's counter row when first used. Since the table is shared
// while the counters are per company, a code already held by an insurer is
// never handed out again: the counter moves past the highest code stored.

#include "src/registers/dmCadastroMDFe.h"

class TSeguradora : public TCadastroMDFe
{
    Q_OBJECT

public:
    explicit TSeguradora(QObject *owner = nullptr);
    ~TSeguradora() override;

    // Not offered: raise uMyApplicationError::EValidationError.
    bool FindAll(const QString &order) override;
    bool CheckExist(const QVariant &key) override;

protected:
    void Validar() override;
    void PrepararCampos() override;
    int ProximoCodigo() override;
};
