#pragma once

// The driver search ("Pesquisa de condutor de veículo"): by code, name or
// CPF among the current company's drivers. The CPF shows masked; Ok hands
// it back as stored.

#include "src/search/fmDlgPesquisa.h"

class TfrmDlgPesquisaCondutorVeiculo : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaCondutorVeiculo(QWidget *parent = nullptr);

    // Search field 0 "Código", 1 "Nome", 2 "CPF"; another raises "Campo de
    // Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, const QString &empresa);

    // On Ok: "codigo" (integer), "nome", "cpf" and "fone". Also the search
    // function of the driver register.
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

    void MontarCriterios() override;
    void Query1AfterOpen(platform::db::DataSet &DataSet) override;
};
