#pragma once

// The search of suppliers, manufacturers, representatives, carriers and
// sellers (table FORNECEDOR) by code, name, trade name or CPF/CNPJ. Which
// register types and whether inactive rows are listed come from the display
// options ("ExibirFornecedores", "ExibirFabricantes", "ExibirTransportadores",
// "ExibirRepresentantes", "ExibirVendedores", "ExibirInativos"); inactive
// rows are written in red.

#include "src/registers/fmDlgPesquisaPessoa.h"

#include <memory>
#include <optional>

class IBundle;
class TConfiguration;

class TfrmDlgPesquisaForn : public TfrmDlgPesquisaPessoa
{
    Q_OBJECT

public:
    explicit TfrmDlgPesquisaForn(QWidget *parent = nullptr);
    ~TfrmDlgPesquisaForn() override;

    // The display options, all false until Execute merges its own over them.
    TConfiguration &Configuracao() const { return *m_configuracao; }

    // Field 0 "Codigo", 1 "Nome", 2 "Nome Fantasia", 3 "CPF/CNPJ"; another
    // raises "Campo de Pesquisa não implementado".
    static TCriteriosPesquisa Criterios(int campo, const QString &texto, const IBundle &opcoes);

    // On Ok: "codigo" (integer), "nome", "tipo", "cpf_cnpj" and "ie". Without
    // options the program's supplier display options apply.
    static bool Execute(std::shared_ptr<IBundle> &Resultado,
                        const std::shared_ptr<IBundle> &Opcoes = nullptr);

    void MontarCriterios() override;
    void CampoAlterado() override;
    // Red for an inactive row; none otherwise.
    static std::optional<quint32> DBGrid1DrawColumnCell(platform::db::DataSet &linha);

private:
    std::shared_ptr<TConfiguration> m_configuracao;
};
