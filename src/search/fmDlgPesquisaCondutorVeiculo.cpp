/*
 * Provides the driver search. Criterios restricts the drivers to one company and applies the
 * chosen field, and MontarCriterios feeds it the field, the text and the current company.
 * Query1AfterOpen prepares the CPF display after each open, and Execute runs the dialog and copies
 * the chosen row.
 */
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"

#include "lib/core/uBundle.h"
#include "platform/db/DataSet.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uCpfCnpj.h"

#include <QComboBox>

TfrmDlgPesquisaCondutorVeiculo::TfrmDlgPesquisaCondutorVeiculo(QWidget *parent)
    : TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaCondutorVeiculo"));
    HelpContext = hcPesquisaCondutores;
    setWindowTitle(QStringLiteral("Pesquisa de condutor de veículo"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CPF")});
    // The four columns show side by side in the dialog's width.
    DefinirColunas({{QStringLiteral("codigo"), QStringLiteral("Código"), 50},
                    {QStringLiteral("nome"), QStringLiteral("Nome"), 180},
                    {QStringLiteral("cpf"), QStringLiteral("CPF"), 90},
                    {QStringLiteral("fone"), QStringLiteral("Fone"), 90}});
    resize(478, 456);
}

TCriteriosPesquisa
TfrmDlgPesquisaCondutorVeiculo::Criterios(int campo, const QString &texto, const QString &empresa)
{
    // The columns of fields 0 to 2 in order: the first is the code column and the rest are the
    // text columns. The chosen field's entry is also the order, so field 2 with "123%" gives o.cpf
    // like that text, ordered by o.cpf.
    static const QStringList ordens
        = {QStringLiteral("o.codigo"), QStringLiteral("o.nome"), QStringLiteral("o.cpf")};
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    // Every search keeps to the company given, whatever the field and the text.
    c->Add(r->Eq(QStringLiteral("o.acodempresa"), empresa, CritDataType::ftVariant));
    AdicionarCodigoOuTexto(*c, campo, texto, ordens.at(0), ordens.mid(1));
    return TCriteriosPesquisa::De(QStringLiteral("o.codigo, o.nome, o.cpf, o.fone"),
                                  QStringLiteral("mdfe_condutor_veiculo o"),
                                  c,
                                  ordens[campo]);
}

void TfrmDlgPesquisaCondutorVeiculo::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text(), CodigoEmpresaAtual()));
}

void TfrmDlgPesquisaCondutorVeiculo::Query1AfterOpen(platform::db::DataSet &DataSet)
{
    TfrmDlgPesquisa::Query1AfterOpen(DataSet);
    // Done on every open, after the base handler, on the cpf field of the result just opened.
    HookDocumentoGetText(DataSet.findField(QStringLiteral("cpf")));
}

bool TfrmDlgPesquisaCondutorVeiculo::Execute(std::shared_ptr<IBundle> &Resultado)
{
    // The bundle exists before the dialog shows, so the caller holds one whether Ok or cancel ends
    // the dialog.
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaCondutorVeiculo>();
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerInteiro(b, QStringLiteral("codigo"));
        dialog->LerTexto(b, QStringLiteral("nome"));
        dialog->LerTexto(b, QStringLiteral("cpf"));
        dialog->LerTexto(b, QStringLiteral("fone"));
    });
}
