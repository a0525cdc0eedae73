/*
 * Builds the generic code-and-description search. The constructor offers the two fields, Criterios
 * turns a field and a text into a query over the descendant's table, and MontarCriterios feeds it
 * the dialog's current state. The columns and the table come from three pure virtual functions, so
 * they are read in FormCreate and MontarCriterios, since a pure virtual function cannot be called
 * from the base constructor.
 */
#include "src/search/fmDlgPesquisaCodDesc.h"

#include "src/controls/CustomEdit.h"

#include <QComboBox>

namespace {

// The column a select list gives back for an expression "alias.column".
QString nomeDaColuna(const QString &campo)
{
    // The text after the last dot, trimmed: "c.codigo" gives "codigo", and a name without a dot
    // comes back whole, matching the column names the result carries.
    return campo.section(QLatin1Char('.'), -1).trimmed();
}

} // namespace

TfrmDlgPesquisaCodDesc::TfrmDlgPesquisaCodDesc(QWidget *parent)
    : TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaCodDesc"));
    cboCampo->clear();
    cboCampo->addItems({QStringLiteral("Código"), QStringLiteral("Descrição")});
}

TCriteriosPesquisa TfrmDlgPesquisaCodDesc::Criterios(const QString &campoCodigo,
                                                     const QString &campoDescricao,
                                                     const QString &nomeTabela,
                                                     int campo,
                                                     const QString &texto,
                                                     const QString &ordemAtual)
{
    IRestricoesFactoryPtr r = GetRestricoesFactory();
    ICriteriaPtr c = GetCriteriaFactory()->NewCriteria();
    if (!texto.trimmed().isEmpty()) {
        // A blank text adds no condition for either field. Field 1 casts the description to a
        // 100-character Latin-1 varchar collated PT_BR before the like, so the match follows that
        // collation's rules.
        if (campo == 0)
            c->Add(r->Eq(campoCodigo, CodigoDaPesquisa(texto), CritDataType::ftInteger));
        else if (campo == 1)
            c->Add(r->Like(QStringLiteral("(cast(") + campoDescricao
                               + QStringLiteral(" as varchar(100) character set ISO8859_1) "
                                                "collate PT_BR)"),
                           texto));
    }
    QString ordem = ordemAtual;
    // The chosen field replaces the order, so a title click's order lasts only until the next
    // search of field 0 or 1.
    if (campo == 0)
        ordem = campoCodigo;
    else if (campo == 1)
        ordem = campoDescricao;
    return TCriteriosPesquisa::De(
        campoCodigo + QStringLiteral(", ") + campoDescricao, nomeTabela, c, ordem);
}

void TfrmDlgPesquisaCodDesc::MontarCriterios()
{
    const QString texto = edtWhat->IsEmpty() ? QString() : edtWhat->text();
    DefinirCriterios(Criterios(
        CampoCodigo(), CampoDescricao(), NomeTabela(), cboCampo->currentIndex(), texto, Ordem));
}

void TfrmDlgPesquisaCodDesc::FormCreate()
{
    DefinirColunas({{nomeDaColuna(CampoCodigo()), QStringLiteral("Código")},
                    {nomeDaColuna(CampoDescricao()), QStringLiteral("Descrição")}});
    TfrmDlgPesquisa::FormCreate();
    cboCampo->setCurrentIndex(1);
    CampoAlterado();
}
