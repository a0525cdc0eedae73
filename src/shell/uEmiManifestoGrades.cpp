/*
 * Describes every data grid of the manifest emission form in one static table: name, hint, header
 * emphasis and columns. Criar looks up a placeholder's object name in that table and creates a
 * TXDBGrid under the same name. It styles the grid, adds the columns, binds the data source and
 * puts the grid where the placeholder stood. The other functions take any widget and act only when
 * it is a TXDBGrid, otherwise returning an empty result, false or 0. They select columns, read
 * shown texts, titles, cut columns and hints, scroll grids to the start and paint the drivers grid
 * by protocol.
 */
#include "src/shell/uEmiManifestoGrades.h"

#include "lib/core/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XFSGraph.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridStyle.h"
#include "src/grid/XInplaceEdit.h"
#include "src/registers/uCamposMDFe.h"

#include <QLayout>

#include <algorithm>

namespace gradesmanifesto {
namespace {

// One column: field, title, read-only flag, stored values with their shown texts paired by
// position, and whether it draws as a check box storing "T" or "F". Table entries may omit
// trailing members, which keep these defaults.
struct TColuna
{
    const char *campo;
    QString titulo;
    bool somenteLeitura = false;
    QStringList pickList = {};
    QStringList pickText = {};
    bool checkBox = false;
};

// nome is the key Criar matches against the placeholder's object name; dica becomes the grid's
// hint.
struct TGrade
{
    const char *nome;
    QString dica;
    // Header and totals in bold dark grey.
    bool destaque;
    std::vector<TColuna> colunas;
};

// Zero-padded numbers from de to ate inclusive: numeros(0, 5, 2) gives "00" to "05", numeros(1, 7,
// 1) gives "1" to "7".
QStringList numeros(int de, int ate, int largura)
{
    QStringList lista;
    for (int i = de; i <= ate; ++i)
        lista << QStringLiteral("%1").arg(i, largura, 10, QLatin1Char('0'));
    return lista;
}

// The static table is built on the first call only; the three QString locals exist to fill it and
// are unused afterwards.
const std::vector<TGrade> &grades()
{
    const QString lacre = QStringLiteral("Nº Lacre");
    const QString numeroLacre = QStringLiteral("Número Lacre");
    const QString cpfCnpj = QStringLiteral("CPF/CNPJ");
    // Lookups stop at the first matching name, so a duplicate name would leave the later entry
    // unreachable.
    static const std::vector<TGrade> tabela{
        {"dbgMunCarrega",
         QStringLiteral("Municípios de carregamento"),
         true,
         {{"cod_municipio", QStringLiteral("Município")},
          {"cidade_descricao", QStringLiteral("Nome município"), true}}},
        {"dbgInfPercurso",
         QStringLiteral("UFs de percurso"),
         true,
         {{"uf", QStringLiteral("UF")}, {"anomeuf", QStringLiteral("Nome"), true}}},
        {"dbgMunDescarega",
         QStringLiteral("Municípios de descarregamento"),
         true,
         {{"cod_municipio", QStringLiteral("Código")},
          {"cidade_descricao", QStringLiteral("Nome município"), true}}},
        {"dbgDocVinculado",
         QStringLiteral("Documentos vinculados ao município de descarregamento"),
         true,
         {{"modelo_documento",
           QStringLiteral("Modelo"),
           false,
           {QStringLiteral("55"), QStringLiteral("57"), QStringLiteral("58")},
           {QStringLiteral("55 - NFe"), QStringLiteral("57 - CTe"), QStringLiteral("58 - MDFe")}},
          {"chave_acesso", QStringLiteral("Chave de acesso **")},
          {"segundo_cod_barras", QStringLiteral("Segundo cód. barras")},
          {"indicador_reentrega", QStringLiteral("Indic. Reentrega"), false, {}, {}, true},
          {"valor_contabil", QStringLiteral("Vr Contábil")},
          {"npeso_bruto", QStringLiteral("Peso Bruto")}}},
        {"dbgUnidadesTransporte",
         QStringLiteral("Unidades de transporte do documento vinculado"),
         true,
         {{"tipo",
           QStringLiteral("Tipo"),
           false,
           numeros(1, 7, 1),
           {QStringLiteral("1 - Rodoviário Tração "),
            QStringLiteral("2 - Rodoviário Reboque"),
            QStringLiteral("3 - Navio"),
            QStringLiteral("4 - Balsa"),
            QStringLiteral("5 - Aeronave"),
            QStringLiteral("6 - Vagão"),
            QStringLiteral("7 - Outros")}},
          {"cod_identificacao", QStringLiteral("Código identificação")},
          {"qtde_rateada", QStringLiteral("Qtde rateada")}}},
        {"dbgLacresUnidadeTransp",
         QStringLiteral("Lacres da unidade de transporte"),
         false,
         {{"numero_lacre", lacre}}},
        {"dbgUnidadesCarga",
         QStringLiteral("Unidades de carga da unidade de transporte"),
         true,
         {{"tipo",
           QStringLiteral("Tipo"),
           false,
           numeros(1, 4, 1),
           {QStringLiteral("1 - Container "),
            QStringLiteral("2 - Carreta"),
            QStringLiteral("3 - Pallet"),
            QStringLiteral("4 - Outros")}},
          {"cod_identificacao", QStringLiteral("Código identificação")},
          {"qtde_rateada", QStringLiteral("Qtde rateada")}}},
        {"dbgLacresUnidadeCarga",
         QStringLiteral("Lacres da unidade de carga"),
         false,
         {{"numero_lacre", lacre}}},
        {"dbgPerigoso",
         QStringLiteral("Produtos perigosos do documento vinculado"),
         true,
         {{"numero_onu", QStringLiteral("Nº ONU")},
          {"nome_apropriado_embarque", QStringLiteral("Nome apropriado embarque")},
          {"classe_risco", QStringLiteral("Classe de Risco")},
          {"grupo_embalagem", QStringLiteral("Grupo Embalagem")},
          {"qtde_total_produto", QStringLiteral("Qtde Total Produto")},
          {"qtde_tipo_volumes", QStringLiteral("Qtde por Tipo de Produto")}}},
        {"dbgCondutores",
         QStringLiteral("Condutores do veículo de tração"),
         true,
         {{"cpf", QStringLiteral("CPF**"), true},
          {"nome", QStringLiteral("Nome")},
          {"fone", QStringLiteral("Fone")}}},
        {"dbgValePedagio",
         QStringLiteral("Vales-pedágio"),
         true,
         {{"cnpj_fornecedor", QStringLiteral("CNPJ Fornecedor")},
          {"cpf_cnpj_pagador", QStringLiteral("CNPJ Pagador")},
          {"numero_comprovante", QStringLiteral("Nº Comprovante")},
          {"valor", QStringLiteral("Valor")}}},
        {"dbgCIOT",
         QStringLiteral("CIOT"),
         true,
         {{"ciot", QStringLiteral("CIOT")},
          {"cpf_cnpj", QStringLiteral("CPF/CNPJ Responsável")}}},
        {"dbgContratantes",
         QStringLiteral("Contratantes do serviço de transporte"),
         false,
         {{"cpf_cnpj", cpfCnpj}}},
        {"dbgLacresRodo",
         QStringLiteral("Lacres do modal rodoviário"),
         false,
         {{"numero_lacre", numeroLacre}}},
        {"dbgReboques",
         QStringLiteral("Reboques do veículo de tração"),
         false,
         {{"placa", QStringLiteral("Placa **")},
          {"renavam", QStringLiteral("Renavam"), true},
          {"tara", QStringLiteral("Tara"), true},
          {"capacidade_kg", QStringLiteral("Cap. KG"), true},
          {"capacidade_m3", QStringLiteral("Cap. M3"), true},
          {"tipo_carroceria",
           QStringLiteral("Tipo carroceria"),
           true,
           numeros(0, 5, 2),
           {QStringLiteral("00. Não aplicável"),
            QStringLiteral("01. Aberta"),
            QStringLiteral("02. Fechada/Baú"),
            QStringLiteral("03. Granelera"),
            QStringLiteral("04. Porta Container"),
            QStringLiteral("05. Sider")}},
          {"uf", QStringLiteral("UF"), true},
          {"pertence_empresa", QStringLiteral("Pertence empresa"), true, {}, {}, true},
          {"prop_cpf_cnpj", QStringLiteral("CPF/CNPJ Prop."), true},
          {"prop_rntrc", QStringLiteral("RNTRC Prop."), true},
          {"prop_nome", QStringLiteral("Nome Prop."), true},
          {"prop_ie", QStringLiteral("IE Prop."), true},
          {"prop_uf", QStringLiteral("UF Prop."), true},
          {"prop_tipo_proprietario",
           QStringLiteral("Tipo Prop."),
           true,
           numeros(0, 2, 1),
           {QStringLiteral("0. TAC - Agregado"),
            QStringLiteral("1. TAC - Independente;"),
            QStringLiteral("2. Outros")}}}},
        {"dbgSeguroAverbacao",
         QStringLiteral("Averbações do seguro"),
         false,
         {{"numero_averbacao", QStringLiteral("Número Averbação")}}},
        {"dbgAutDownload",
         QStringLiteral("Autorizados a baixar o XML do MDF-e"),
         false,
         {{"cpf_cnpj", cpfCnpj}}},
        {"dbgLacres", QStringLiteral("Lacres do manifesto"), false, {{"numero_lacre", numeroLacre}}},
    };
    return tabela;
}

// The CPF and CNPJ columns show each value with the mask of its own length,
// longer than the field's size: a width taken from the field alone would cut
// the masked value ("381.729.45..."). These columns are as wide as the
// widest value they show, a masked CNPJ where one may stand: an
// alphanumeric one, whose first twelve characters may be capital letters,
// wider than digits.
QString maiorValorMostrado(const QString &campo)
{
    // The cpf column is sized by an 11-digit CPF with its mask.
    if (campo == QLatin1String("cpf"))
        return DocumentoComMascara(QString(11, QLatin1Char('0')));
    // Twelve capital W, a wide letter, followed by two digits give the widest fourteen-character
    // document the masked columns may hold.
    if (campo == QLatin1String("cpf_cnpj") || campo == QLatin1String("cnpj_fornecedor")
        || campo == QLatin1String("cpf_cnpj_pagador") || campo == QLatin1String("prop_cpf_cnpj"))
        return DocumentoComMascara(QString(12, QLatin1Char('W')) + QStringLiteral("00"));
    // Any other field gets an empty string, which Criar takes as keeping the column's default
    // width.
    return {};
}

const TGrade *gradePorNome(const QString &nome)
{
    // Linear search in table order, returning a pointer into the static table, valid for the
    // program's life.
    for (const TGrade &g : grades())
        if (nome == QLatin1String(g.nome))
            return &g;
    return nullptr;
}

TXDBGrid *grade(QWidget *widget)
{
    return qobject_cast<TXDBGrid *>(widget);
}

// Colours as TColor values: the dark grey for emphasised text, the light grey and white for driver
// rows.
constexpr TColor kCinzaEscuro = 5395026;
constexpr TColor kCinzaClaro = 14803425;
constexpr TColor kBranco = 16777215;

void aparencia(TXDBGrid &g, bool destaque)
{
    g.Gradient().SetActive(false);
    TXGridStyle &style = g.GridStyle();
    style.SetVisualStyle(vsCustom);
    style.SetDataRowSpace(4);
    style.SetHeaderRowSpace(8);
    style.SetTitleRowSpace(5);
    style.SetTitleColMargin(1);
    style.SetTotalRowSpace(8);
    style.SetTotalColMargin(0);
    g.SetIndicatorWidth(15);
    // Short codes under long titles ("Modelo", "Indic. Reentrega") would
    // otherwise show as a bare ellipsis.
    g.SetOptions(g.Options() - TXDBGridOptions{dgTitleWidthOff});
    // Only grids marked destaque get bold dark grey header and totals; the others keep the grid's
    // default fonts.
    if (destaque) {
        TFont header = g.HeaderFont();
        header.SetBold(true);
        header.SetColor(kCinzaEscuro);
        g.SetHeaderFont(header);
        TFont totals = g.Totals().Font();
        totals.SetBold(true);
        totals.SetColor(kCinzaEscuro);
        g.Totals().SetFont(totals);
    }
}

} // namespace

// The names in table order, gathered once on the first call.
const QStringList &NomesDasGrades()
{
    static const QStringList nomes = [] {
        QStringList l;
        for (const TGrade &g : grades())
            l << QLatin1String(g.nome);
        return l;
    }();
    return nomes;
}

QWidget *Criar(QWidget *placeholder, platform::db::DataSource *source)
{
    // An unknown name throws before anything is created, leaving the placeholder untouched.
    const TGrade *def = gradePorNome(placeholder->objectName());
    if (!def)
        throw Exception(QStringLiteral("Grade desconhecida: %1").arg(placeholder->objectName()));
    QWidget *parent = placeholder->parentWidget();
    // The grid is created in the placeholder's parent and given its name, so later lookups by name
    // find the grid.
    auto *g = new TXDBGrid(parent);
    g->setObjectName(placeholder->objectName());
    g->BeginLoading();
    aparencia(*g, def->destaque);
    g->SetHint(def->dica);
    TXDBGridColumns &columns = g->Columns();
    // The columns are added between BeginUpdate and EndUpdate, in table order.
    columns.BeginUpdate();
    for (const TColuna &c : def->colunas) {
        TXColumn *column = columns.Add();
        column->SetFieldName(QLatin1String(c.campo));
        column->Title()->SetCaption(c.titulo);
        column->SetReadOnly(c.somenteLeitura);
        if (!c.pickList.isEmpty())
            column->SetPickList(c.pickList);
        if (!c.pickText.isEmpty())
            column->SetPickText(c.pickText);
        if (c.checkBox) {
            column->SetCheckBox(true);
            column->SetCheckBoxValues(QStringLiteral("T;F"));
        }
        // A masked column is as wide as the larger of its widest value plus 4 and its title cell,
        // so a short title such as "CPF**" never narrows it below the value.
        if (const QString maior = maiorValorMostrado(column->FieldName()); !maior.isEmpty()) {
            column->SetWidth(std::max(g->TextWidth(column->Font(), maior) + 4,
                                      g->TitleCellWidth(column->Title()->Font(), c.titulo)));
        }
    }
    columns.EndUpdate();
    // The source is bound after the columns exist and before Loaded ends the loading phase.
    g->SetDataSource(source);
    g->Loaded();
    g->setFocusPolicy(Qt::StrongFocus);
    g->setMinimumSize(placeholder->minimumSize());
    g->setSizePolicy(placeholder->sizePolicy());
    // In a layout the grid takes the placeholder's slot and the layout item handed back is
    // deleted; without a layout it takes the placeholder's geometry.
    if (QLayout *layout = parent ? parent->layout() : nullptr) {
        delete layout->replaceWidget(placeholder, g, Qt::FindChildrenRecursively);
    } else {
        g->setGeometry(placeholder->geometry());
    }
    // The grid is put right after the placeholder in the tab chain, so it keeps the placeholder's
    // place once that is deleted.
    QWidget::setTabOrder(placeholder, g);
    // The placeholder is gone after this, so callers must keep the returned grid instead of their
    // old pointer.
    delete placeholder;
    return g;
}

void DefinirSomenteLeitura(QWidget *grid, bool somenteLeitura)
{
    if (TXDBGrid *g = grade(grid))
        g->SetReadOnly(somenteLeitura);
}

QWidget *GradeDe(QWidget *widget)
{
    // Walks up from the widget through its parents, stopping after the window; the first TXDBGrid
    // named in the table is returned, so an editor inside a grid leads to its grid.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (TXDBGrid *g = grade(w); g && gradePorNome(g->objectName()))
            return g;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void VoltarAoInicio(QWidget *raiz)
{
    if (!raiz)
        return;
    // Only grids named in the table are scrolled back to their first column; other TXDBGrids under
    // raiz are left alone.
    for (TXDBGrid *g : raiz->findChildren<TXDBGrid *>())
        if (gradePorNome(g->objectName()))
            g->ScrollToFirstColumn();
}

QString CampoSelecionado(QWidget *widget)
{
    TXDBGrid *g = grade(widget);
    TXColumn *column = g ? g->SelectedColumn() : nullptr;
    return column ? column->FieldName() : QString();
}

bool SelecionarCampo(QWidget *widget, const QString &campo)
{
    TXDBGrid *g = grade(widget);
    TXColumn *column = g ? g->FindColumnByFieldName(campo) : nullptr;
    if (!column)
        return false;
    g->SetSelectedIndex(column->Index());
    return true;
}

quint32 CorDaLinhaDoCondutor(const QString &numProtocolo)
{
    // Because of trimmed, a protocol of blanks counts as empty: "" and "   " give white, "123"
    // gives light grey.
    return numProtocolo.trimmed().isEmpty() ? quint32(kBranco) : quint32(kCinzaClaro);
}

void PintarCondutoresIncluidos(QWidget *widget)
{
    TXDBGrid *g = grade(widget);
    if (!g)
        return;
    g->OnDrawColumnCell = [](TXCustomDBGrid *grid,
                             const QRect &rect,
                             int dataCol,
                             TXColumn *column,
                             TGridDrawState state) {
        // Selected or focused cells keep the grid's own brush, so the selection still shows on
        // driver rows.
        if (!state.Contains(gdSelected) && !state.Contains(gdFocused)) {
            platform::db::DataSet *ds = grid->DataSet();
            // A dataset without num_protocolo paints every row white, since a missing field is
            // read as an empty string.
            platform::db::Field *f = ds ? ds->findField(QStringLiteral("num_protocolo")) : nullptr;
            grid->Canvas().Brush.Color = TColor(CorDaLinhaDoCondutor(f ? f->asString() : QString()));
        }
        grid->DefaultDrawColumnCell(rect, dataCol, column, state);
    };
    // Repaints at once so the new drawing handler applies to the rows already shown.
    g->update();
}

QString TextoDaCelula(QWidget *widget, const QString &campo)
{
    TXDBGrid *g = grade(widget);
    TXColumn *column = g ? g->FindColumnByFieldName(campo) : nullptr;
    return column ? column->GetDisplayText() : QString();
}

QStringList TextosDaColuna(QWidget *widget, const QString &campo)
{
    QStringList textos;
    TXDBGrid *g = grade(widget);
    TXColumn *column = g ? g->FindColumnByFieldName(campo) : nullptr;
    platform::db::DataSet *ds = g ? g->DataSet() : nullptr;
    // No such column, no dataset or an inactive link gives an empty list.
    if (!column || !ds || !g->DataLink().active())
        return textos;
    TXGridDataLink &link = g->DataLink();
    // The active record is kept for the editor step below, since the loop moves the link through
    // each of its rows.
    const int atual = link.activeRecord();
    if (!ds->isEmpty()) {
        try {
            // Rows 0 to recordCount - 1 of the link are read, each made active in turn so the
            // column shows that row's text.
            for (int i = 0; i < link.recordCount(); ++i) {
                link.setActiveRecord(i);
                textos << column->GetDisplayText();
            }
        } catch (...) {
            // The active record is set to -1 on both the failing and the normal path, and the
            // exception is passed on.
            link.setActiveRecord(-1);
            throw;
        }
        link.setActiveRecord(-1);
    }
    // The editor covers the current cell: its text is what shows there (the
    // blank row of an empty grid included).
    TInplaceEdit *editor = g->InplaceEditor();
    if (editor && editor->isVisible() && g->SelectedColumn() == column) {
        // With three rows and atual 1, the editor's text replaces textos[1]; with an empty grid
        // textos is empty and a non-empty editor text becomes its only entry.
        if (atual >= 0 && atual < textos.size())
            textos[atual] = editor->text();
        else if (!editor->text().isEmpty())
            textos << editor->text();
    }
    return textos;
}

QStringList Titulos(QWidget *widget)
{
    QStringList titulos;
    // Titles in column order, as shown; a widget that is not a grid gives an empty list.
    if (TXDBGrid *g = grade(widget))
        for (int i = 0; i < g->Columns().Count(); ++i)
            titulos << g->Columns()[i]->Title()->Caption();
    return titulos;
}

int ColunaAEsquerda(QWidget *widget)
{
    TXDBGrid *g = grade(widget);
    // LeftCol counts the fixed columns, so subtracting them gives 0 when the first data column is
    // at the left edge.
    return g ? g->LeftCol() - g->TCustomGrid::FixedCols() : 0;
}

QStringList ColunasCortadas(QWidget *widget)
{
    QStringList cortadas;
    TXDBGrid *g = grade(widget);
    if (!g)
        return cortadas;
    for (int i = 0; i < g->Columns().Count(); ++i) {
        TXColumn *c = g->Columns()[i];
        // The same measure Criar uses: a column counts as cut when its width is under the larger
        // of its title cell and the current record's shown text plus 4.
        const int titulo = g->TitleCellWidth(c->Title()->Font(), c->Title()->Caption());
        const int texto = g->TextWidth(c->Font(), c->GetDisplayText()) + 4;
        if (c->Width() < std::max(titulo, texto))
            cortadas << c->FieldName();
    }
    return cortadas;
}

QString Dica(QWidget *widget)
{
    TXDBGrid *g = grade(widget);
    // The hint Criar took from the table's dica, or empty for a widget that is not a grid.
    return g ? g->Hint() : QString();
}

} // namespace gradesmanifesto
