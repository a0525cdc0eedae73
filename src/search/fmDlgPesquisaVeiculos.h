#pragma once

// The vehicle search ("Pesquisa de Veículos"): by code, plate or RENAVAM,
// among the current company's vehicles, optionally of one kind only.

#include "src/search/fmDlgPesquisa.h"

namespace Ui {
class DetalheVeiculos;
}

class TfrmDlgPesquisaVeiculos : public TfrmDlgPesquisa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaVeiculos(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaVeiculos() override;

    // Bit 0: traction units ("tipo" 0), bit 1: trailers ("tipo" 1); 3 or -1
    // list both.
    int TiposVeiculo = -1;

    // Search field 0 "Código", 1 "Placa", 2 "Renavam"; another raises
    // "Campo de Pesquisa não implementado".
    static TCriteriosPesquisa
    Criterios(int campo, const QString &texto, int tiposVeiculo, const QString &empresa);

    // On Ok: "codigo" (integer) and "placa".
    static bool Execute(std::shared_ptr<IBundle> &Resultado, int TiposVeiculo);

    void MontarCriterios() override;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<Ui::DetalheVeiculos> m_detalhe;
};
