#pragma once

// The search of sellers and brokers (table VENDEDORES) by code, name,
// nickname or broker code. Filter flags: 1 sellers only, 2 brokers only,
// 4 inactive ones too; 7 lists everyone.

#include "src/registers/fmDlgPesquisaPessoa.h"

#include <memory>

class IBundle;

class TfrmDlgPesquisaVendedor : public TfrmDlgPesquisaPessoa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaVendedor(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaVendedor() override;

    ui::DbEdit *edtApelido = nullptr;
    ui::DbEdit *edtCodCorretor = nullptr;

    int Filtro = 1;

    // Field 0 "Codigo", 1 "Nome", 2 "Apelido", 3 "Corretor"; another raises
    // "Campo de Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, int filtro);

    // On Ok: "codigo" (integer), "codigo_corretor" (text) and "nome".
    static bool Execute(std::shared_ptr<IBundle> &Resultado, int Filtro = 1);

    void MontarCriterios() override;
    void CampoAlterado() override;
};
