#pragma once

// The search of collection agents ("Pesquisa de agentes de cobrança") by
// code or by name, with which the configuration dialog chooses the default
// agent.

#include "src/search/fmDlgPesquisaCodDesc.h"

#include <memory>

class IBundle;

class TfrmDlgPesquisaAgentesCobranca : public TfrmDlgPesquisaCodDesc
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaAgentesCobranca(QWidget *parent = nullptr);

    QString CampoCodigo() override { return QStringLiteral("codigo"); }
    QString CampoDescricao() override { return QStringLiteral("nome"); }
    QString NomeTabela() override { return QStringLiteral("agentes_cobranca"); }

    // On Ok: "codigo" and "nome", both as text ("12", not 12).
    static bool Execute(std::shared_ptr<IBundle> &Resultado);

protected:
    // The columns CODIGO "Código" and NOME "Nome"; the name is the field
    // chosen first.
    void FormCreate() override;
};
