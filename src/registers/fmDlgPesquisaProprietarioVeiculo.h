#pragma once

// The owner search ("Pesquisa de proprietário do veículo"), a person
// search: the current company's vehicle owners by code, name, CPF/CNPJ or
// RNTRC, used by the owner and vehicle registers. The texts are prefix
// searches ("%" is a wild card); a code search needs a code ("Digite o
// código a pesquisar", from the person-search base). Each CPF or CNPJ shows
// with the mask of its own length, in the grid and in the detail.

#include "src/registers/fmDlgPesquisaPessoa.h"

namespace Ui {
class DetalheProprietarioVeiculo;
}

class TfrmDlgPesquisaProprietarioVeiculo : public TfrmDlgPesquisaPessoa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaProprietarioVeiculo(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaProprietarioVeiculo() override;

    // edtCodigo and edtNome are the person-search base's.
    ui::DbEdit *edtCPF_CNPJ = nullptr;
    ui::DbEdit *edtIE = nullptr;
    ui::DbEdit *edtRNTRC = nullptr;
    ui::DbEdit *edtUF = nullptr;

    // Search field 0 "Codigo", 1 "Nome", 2 "CPF / CNPJ", 3 "RNTRC"; another
    // raises "Campo de Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, const QString &empresa);

    // On Ok: "codigo" (integer) and "nome".
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

    void MontarCriterios() override;
    void Query1AfterOpen(platform::db::DataSet &DataSet) override;


private:
    std::unique_ptr<Ui::DetalheProprietarioVeiculo> m_detalhe;
};
