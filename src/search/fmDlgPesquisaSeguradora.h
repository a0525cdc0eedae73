#pragma once

// The insurer search ("Pesquisa Seguradoras"): by code, name or CNPJ.
// Insurers are shared by all companies: no company condition. Each CNPJ (or
// CPF) shows with the mask of its own length; Ok hands it back as stored.

#include "src/search/fmDlgPesquisa.h"

class TfrmDlgPesquisaSeguradora : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaSeguradora(QWidget *parent = nullptr);

    // Search field 0 "Código", 1 "Nome", 2 "CNPJ"; another raises "Campo de
    // Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto);

    // On Ok: "codigo" (integer), "nome" and "cnpj".
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

    void MontarCriterios() override;
    void Query1AfterOpen(platform::db::DataSet &DataSet) override;
    // The search text takes what the field holds: a code of up to 5 digits,
    // a CNPJ of up to 19 characters with its punctuation, any text up to 30.
    void CampoAlterado() override;
};
