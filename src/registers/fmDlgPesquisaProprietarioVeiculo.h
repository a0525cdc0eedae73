#pragma once

// The owner search ("Pesquisa de proprietário do veículo"): the current
// company's vehicle owners by code, name, CPF/CNPJ or RNTRC, used by the
// owner and vehicle registers. The texts are prefix searches ("%" is a wild
// card); a code search needs a code ("Digite o código a pesquisar"). The
// CPF/CNPJ column shows the CPF or the CNPJ mask after the first row's
// value.

#include "src/search/fmDlgPesquisa.h"

namespace Ui {
class DetalheProprietarioVeiculo;
}

class TfrmDlgPesquisaProprietarioVeiculo : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaProprietarioVeiculo(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaProprietarioVeiculo() override;

    ui::DbEdit *edtCodigo = nullptr;
    ui::DbEdit *edtNome = nullptr;
    ui::DbEdit *edtCPF_CNPJ = nullptr;
    ui::DbEdit *edtIE = nullptr;
    ui::DbEdit *edtRNTRC = nullptr;
    ui::DbEdit *edtUF = nullptr;

    // Search field 0 "Codigo", 1 "Nome", 2 "CPF / CNPJ", 3 "RNTRC"; another
    // raises "Campo de Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, const QString &empresa);

    // On Ok: "codigo" (integer) and "nome".
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

    void AntesPesquisar() override;
    void MontarCriterios() override;
    void Query1AfterOpen(platform::db::DataSet &DataSet) override;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<Ui::DetalheProprietarioVeiculo> m_detalhe;
};
