/*
 * Runs the insurer search dialog: the constructor fills the field list and the columns, and
 * MontarCriterios turns the chosen field and text into criteria through the static Criterios.
 * Criterios works apart from any dialog, so the same query can be built from anywhere.
 * Query1AfterOpen formats the CNPJ column once the query is open. Execute shows the dialog and
 * copies the chosen row into a new bundle.
 */
#include "src/search/fmDlgPesquisaSeguradora.h"

#include "lib/core/uBundle.h"
#include "platform/db/DataSet.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/fmAjuda.h"
#include "src/data/uCpfCnpj.h"

#include <QComboBox>

TfrmDlgPesquisaSeguradora::TfrmDlgPesquisaSeguradora(QWidget *parent)
    : TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaSeguradora"));
    HelpContext = hcPesquisaSeguradoras;
    setWindowTitle(QStringLiteral("Pesquisa Seguradoras"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CNPJ")});
    // Opens on "Nome", field 1, rather than on the code.
    cboCampo->setCurrentIndex(1);
    DefinirColunas({{QStringLiteral("CODIGO"), QStringLiteral("Código"), 50},
                    {QStringLiteral("NOME"), QStringLiteral("Nome"), 300},
                    {QStringLiteral("CNPJ"), QString(), 120}});
    resize(593, 507);
}

TCriteriosPesquisa TfrmDlgPesquisaSeguradora::Criterios(int campo, const QString &texto)
{
    // The columns follow the order of cboCampo's items. The first is passed as the code column and
    // the rest as the text columns, and the same list gives the sort order for the chosen field.
    static const QStringList ordens
        = {QStringLiteral("o.codigo"), QStringLiteral("o.nome"), QStringLiteral("o.cnpj")};
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    AdicionarCodigoOuTexto(*c, campo, texto, ordens.at(0), ordens.mid(1));
    return TCriteriosPesquisa::De(QStringLiteral("o.codigo, o.nome, o.cnpj"),
                                  QStringLiteral("mdfe_seguradora o"),
                                  c,
                                  ordens[campo]);
}

void TfrmDlgPesquisaSeguradora::MontarCriterios()
{
    DefinirCriterios(Criterios(cboCampo->currentIndex(), edtWhat->text()));
}

void TfrmDlgPesquisaSeguradora::Query1AfterOpen(platform::db::DataSet &DataSet)
{
    // The base work runs first, so the cnpj field exists and is open when its display is hooked.
    TfrmDlgPesquisa::Query1AfterOpen(DataSet);
    HookDocumentoGetText(DataSet.findField(QStringLiteral("cnpj")));
}

void TfrmDlgPesquisaSeguradora::CampoAlterado()
{
    // The length and accepted characters are reset before the switch, so a field never keeps the
    // limits of the previously chosen one.
    edtWhat->setMaxLength(30);
    edtWhat->SetAcceptChars(QString());
    switch (cboCampo->currentIndex()) {
    case 0:
        edtWhat->SetOptions(foNumeric);
        edtWhat->setMaxLength(5);
        break;
    case 2:
        edtWhat->SetOptions(foNumeric | foChar);
        edtWhat->SetAcceptChars(QStringLiteral("/.-"));
        edtWhat->setMaxLength(19);
        break;
    default:
        edtWhat->SetOptions(foAlpha | foNumeric | foChar);
        break;
    }
}

bool TfrmDlgPesquisaSeguradora::Execute(std::shared_ptr<IBundle> &Resultado)
{
    // Resultado is replaced by a fresh bundle before the dialog shows, so it never carries a
    // caller's earlier values.
    Resultado = TBundle::Create();
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgPesquisaSeguradora>();
    return dialog->MostrarEPreencher(*Resultado, [&](IBundle &b) {
        dialog->LerInteiro(b, QStringLiteral("codigo"));
        dialog->LerTexto(b, QStringLiteral("nome"));
        dialog->LerTexto(b, QStringLiteral("cnpj"));
    });
}
