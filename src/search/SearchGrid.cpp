/*
 * Builds and drives a read-only database grid behind a plain QWidget pointer, and turns its column
 * layout to and from JSON bytes. Each entry point recovers the concrete grid by cast and then
 * works on its column collection, its title clicks or its cell drawing. TColunaGrade is the one
 * shape in which columns are passed: Colunas and colunaDe read the grid into it, and
 * DefinirColunas writes it back. SalvarLayout writes these records as JSON. CarregarLayout checks
 * a saved layout against the grid's present columns before it calls DefinirColunas, so a rejected
 * file leaves the grid unchanged.
 */
#include "src/search/SearchGrid.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QSet>

namespace searchgrid {
namespace {

// Written into every saved layout and required to match exactly on load, so a file with any other
// value is refused as an unknown format.
constexpr int kFormato = 1;

TXDBGrid *gradeDe(QWidget *grid)
{
    return qobject_cast<TXDBGrid *>(grid);
}

// A hidden column, or one whose width is not positive, is reported with width -1, so a saved
// layout stores no width for it.
TColunaGrade colunaDe(TXColumn *column)
{
    TColunaGrade coluna;
    coluna.FieldName = column->FieldName();
    coluna.Caption = column->Title()->Caption();
    coluna.Visible = column->Visible();
    const int width = coluna.Visible ? column->Width() : -1;
    coluna.Width = width > 0 ? width : -1;
    return coluna;
}

// Lower-cases each field name into a set, so comparing two results ignores case, order and
// duplicates: "Nome","Cod" equals "COD","nome".
QSet<QString> nomes(const QList<TColunaGrade> &colunas)
{
    QSet<QString> set;
    for (const TColunaGrade &c : colunas)
        set.insert(c.FieldName.toLower());
    return set;
}

} // namespace

QWidget *Criar(QWidget *parent, platform::db::DataSource *source)
{
    // The grid is created read-only, with editing-related options like insert or edit left out of
    // the set below; it shows rows from source.
    auto *grid = new TXDBGrid(parent);
    grid->SetColor(14540253);
    TFont title = grid->TitleFont();
    title.SetColor(2105376);
    grid->SetTitleFont(title);
    grid->SetOptions({dgTitles,
                      dgIndicator,
                      dgColumnResize,
                      dgColLines,
                      dgRowLines,
                      dgTabs,
                      dgAlwaysShowSelection,
                      dgConfirmDelete,
                      dgCancelOnExit});
    grid->SetReadOnly(true);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->SetDataSource(source);
    return grid;
}

void DefinirColunas(QWidget *grid, const QList<TColunaGrade> &colunas)
{
    TXDBGrid *g = gradeDe(grid);
    TXDBGridColumns &columns = g->Columns();
    // Clearing and adding inside BeginUpdate/EndUpdate rebuilds the columns in one step. The list
    // order becomes the column order.
    columns.BeginUpdate();
    columns.Clear();
    for (const TColunaGrade &coluna : colunas) {
        TXColumn *column = columns.Add();
        column->SetFieldName(coluna.FieldName);
        // An empty caption falls back to the field name, so no title is left blank.
        column->Title()->SetCaption(coluna.Caption.isEmpty() ? coluna.FieldName : coluna.Caption);
        // Width -1 (or 0) leaves the grid's own width for the field.
        if (coluna.Width > 0)
            column->SetWidth(coluna.Width);
        column->SetVisible(coluna.Visible);
    }
    columns.EndUpdate();
}

int LarguraDoTitulo(QWidget *grid, const QString &titulo)
{
    TXDBGrid *g = gradeDe(grid);
    return g->TitleCellWidth(g->TitleFont(), titulo);
}

QList<TColunaGrade> Colunas(QWidget *grid)
{
    QList<TColunaGrade> colunas;
    const TXDBGridColumns &columns = gradeDe(grid)->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        colunas.append(colunaDe(columns.Items(i)));
    return colunas;
}

void SetOnTitleClick(QWidget *grid, std::function<void(const TColunaGrade &)> handler)
{
    TXDBGrid *g = gradeDe(grid);
    // An empty handler removes the hook rather than installing a wrapper around nothing.
    if (!handler) {
        g->OnTitleClick = nullptr;
        return;
    }
    g->OnTitleClick = [handler = std::move(handler)](TXColumn *column) {
        // Title clicks that the grid reports without a column are dropped.
        if (column)
            handler(colunaDe(column));
    };
}

void SetCorDoTexto(QWidget *grid,
                   std::function<std::optional<quint32>(platform::db::DataSet &linha)> cor)
{
    TXDBGrid *g = gradeDe(grid);
    if (!cor) {
        g->OnDrawColumnCell = nullptr;
        g->update();
        return;
    }
    // When cor returns a colour, the cell is drawn here through DefaultDrawColumnCell with that
    // font colour. When it returns none, this hook does nothing. The callback gets the grid's data
    // set, which the header describes as positioned on the cell's row.
    g->OnDrawColumnCell = [cor = std::move(cor)](TXCustomDBGrid *grade,
                                                 const QRect &rect,
                                                 int dataCol,
                                                 TXColumn *column,
                                                 TGridDrawState state) {
        platform::db::DataSet *ds = grade->DataSet();
        if (!ds)
            return;
        if (const std::optional<quint32> c = cor(*ds)) {
            grade->Canvas().Font.SetColor(TColor(*c));
            grade->DefaultDrawColumnCell(rect, dataCol, column, state);
        }
    };
    // Repaints so that already visible cells take the new hook at once.
    g->update();
}

bool LinhaDeDadosEm(QWidget *grid, const QPoint &posicao)
{
    TXDBGrid *g = gradeDe(grid);
    const TGridCoord cell = g->MouseCoord(posicao.x(), posicao.y());
    // Negative coordinates mean the point is outside any cell.
    if (cell.X < 0 || cell.Y < 0)
        return false;
    const int row = g->RawToDataRow(cell.Y);
    // The row must be inside both the drawn rows and the records held. For example, with 3 records
    // in a grid showing 10 rows, a click on data row 5 gives false.
    return row >= 0 && row < g->DataRowCount() && row < g->DataLink().recordCount();
}

void BeginUpdate(QWidget *grid)
{
    gradeDe(grid)->BeginUpdate();
}

void EndUpdate(QWidget *grid)
{
    gradeDe(grid)->EndUpdate();
}

QByteArray SalvarLayout(QWidget *grid)
{
    QJsonArray colunas;
    // Example output per column: {"campo":"NOME","titulo":"Nome","largura":120,"visivel":true},
    // with largura -1 for hidden or default-width columns.
    for (const TColunaGrade &c : Colunas(grid)) {
        QJsonObject o;
        o.insert(QStringLiteral("campo"), c.FieldName);
        o.insert(QStringLiteral("titulo"), c.Caption);
        o.insert(QStringLiteral("largura"), c.Width);
        o.insert(QStringLiteral("visivel"), c.Visible);
        colunas.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("formato"), kFormato);
    root.insert(QStringLiteral("colunas"), colunas);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool CarregarLayout(QWidget *grid, const QByteArray &dados, QString &motivo)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(dados, &erro);
    if (doc.isNull() || !doc.isObject()) {
        motivo = QStringLiteral("não é um arquivo de colunas (%1)").arg(erro.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("formato")).toInt() != kFormato) {
        motivo = QStringLiteral("formato desconhecido");
        return false;
    }
    QList<TColunaGrade> lidas;
    // An entry that is not an object reads as an empty object. Its empty field name then makes the
    // whole layout invalid.
    for (const QJsonValue &v : root.value(QStringLiteral("colunas")).toArray()) {
        const QJsonObject o = v.toObject();
        TColunaGrade c;
        c.FieldName = o.value(QStringLiteral("campo")).toString();
        c.Caption = o.value(QStringLiteral("titulo")).toString();
        // A missing width reads as -1 (grid default) and a missing visibility as shown.
        c.Width = o.value(QStringLiteral("largura")).toInt(-1);
        c.Visible = o.value(QStringLiteral("visivel")).toBool(true);
        if (c.FieldName.isEmpty() || c.Width < -1 || c.Width > 10000) {
            motivo = QStringLiteral("coluna inválida");
            return false;
        }
        lidas.append(c);
    }
    const QList<TColunaGrade> atuais = Colunas(grid);
    // The file must name exactly the grid's current fields, ignoring case and order. A layout of 4
    // columns loaded onto a grid of 5, or one with a different field, is refused. Each refusal
    // returns before DefinirColunas, so the grid is untouched.
    if (lidas.size() != atuais.size() || nomes(lidas) != nomes(atuais)) {
        motivo = QStringLiteral("as colunas não são as desta pesquisa");
        return false;
    }
    DefinirColunas(grid, lidas);
    return true;
}

} // namespace searchgrid
