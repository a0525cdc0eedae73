/*
 * Builds the grid of manifests not yet closed and returns it as a plain QWidget, so callers never
 * include the grid headers. LarguraColunaNaoEncerrados reads a column width back by field name,
 * from this grid or any other TXDBGrid.
 */
#include "src/shell/uGradeNaoEncerrados.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGrids.h"

QWidget *CriarGradeNaoEncerrados(QWidget *parent, platform::db::DataSource *source)
{
    auto *grid = new TXDBGrid(parent);
    grid->SetOptions({dgTitles,
                      dgIndicator,
                      dgColumnResize,
                      dgColLines,
                      dgRowLines,
                      dgTabs,
                      dgRowSelect,
                      dgAlwaysShowSelection,
                      dgCancelOnExit});
    grid->SetReadOnly(true);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->SetDataSource(source);
    TXDBGridColumns &columns = grid->Columns();
    // BeginUpdate and EndUpdate bracket the Adds, so the column set is applied once rather than
    // after each column.
    columns.BeginUpdate();
    // Each entry holds the field, the title and the width in pixels. The array's order is the
    // left-to-right column order.
    const struct
    {
        const char *campo;
        const char *titulo;
        int largura;
    } colunas[] = {{"ChaveAcesso", "Chave de Acesso", 310},
                   {"NumProtocolo", "Nº Protocolo", 183},
                   {"Status", "Status", 278}};
    for (const auto &c : colunas) {
        TXColumn *column = columns.Add();
        column->SetFieldName(QString::fromUtf8(c.campo));
        column->Title()->SetCaption(QString::fromUtf8(c.titulo));
        column->SetWidth(c.largura);
        column->SetColor(0xFFFFFF);
        column->SetReadOnly(true);
    }
    columns.EndUpdate();
    return grid;
}

int LarguraColunaNaoEncerrados(QWidget *grid, const QString &campo)
{
    // Any widget that is not a TXDBGrid, null included, gives -1, the same as a missing field. The
    // name match ignores case, so "status" finds "Status".
    auto *g = qobject_cast<TXDBGrid *>(grid);
    if (!g)
        return -1;
    const TXDBGridColumns &columns = g->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.Items(i)->FieldName().compare(campo, Qt::CaseInsensitive) == 0)
            return columns.Items(i)->Width();
    return -1;
}
