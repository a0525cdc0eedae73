/*
 * Sets up the collection-agent search on the code-and-description search. The constructor gives
 * the title, help context, the Código/Nome field list and the size, and creation adds the columns.
 * Execute reads the chosen row into a new bundle.
 */
#include "src/registers/fmDlgPesquisaAgentesCobranca.h"

#include "lib/core/uBundle.h"
#include "src/controls/fmAjuda.h"

#include <QComboBox>

TfrmDlgPesquisaAgentesCobranca::TfrmDlgPesquisaAgentesCobranca(QWidget *parent)
    : TfrmDlgPesquisaCodDesc(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaAgentesCobranca"));
    HelpContext = hcPesquisaAgentesCobranca;
    setWindowTitle(QStringLiteral("Pesquisa de agentes de cobrança"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Código"), QStringLiteral("Nome")});
    resize(520, 420);
}

void TfrmDlgPesquisaAgentesCobranca::FormCreate()
{
    // The code-and-description base names its second column "Descrição";
    // here it is the agent's name.
    DefinirColunas({{QStringLiteral("CODIGO"), QStringLiteral("Código"), 60},
                    {QStringLiteral("NOME"), QStringLiteral("Nome"), 360}});
    TfrmDlgPesquisa::FormCreate();
    // Index 1 is "Nome"; CampoAlterado is called so that the edit's input rules follow the field
    // chosen here.
    cboCampo->setCurrentIndex(1);
    CampoAlterado();
}

bool TfrmDlgPesquisaAgentesCobranca::Execute(std::shared_ptr<IBundle> &Resultado)
{
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaAgentesCobranca>();
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerTexto(b, QStringLiteral("codigo"));
        dialog->LerTexto(b, QStringLiteral("nome"));
    });
}
