#pragma once

// The grid of the search dialogs: the program's data grid (TXDBGrid), made
// and driven through these functions, so that the dialogs' headers stay free
// of the grid's.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QPoint;
class QWidget;

namespace platform::db {
class DataSet;
class DataSource;
} // namespace platform::db

// One column of a search grid, as the dialogs name it and as its layout is
// kept.
struct TColunaGrade
{
    QString FieldName;
    QString Caption;
    int Width = -1; // -1: the grid's default width for the field
    bool Visible = true;
    bool operator==(const TColunaGrade &) const = default;
};

namespace searchgrid {

// A grid on the data source with the search dialogs' look: colour 14540253,
// title font colour 2105376, titles, indicator, resizable columns, column
// and row lines, Tab between cells, the selection always shown; no editing.
QWidget *Criar(QWidget *parent, platform::db::DataSource *source);

// Replaces the columns (in order).
void DefinirColunas(QWidget *grid, const QList<TColunaGrade> &colunas);
// The width a column needs to show this title whole, margins included.
int LarguraDoTitulo(QWidget *grid, const QString &titulo);
QList<TColunaGrade> Colunas(QWidget *grid);

// Called when the grid reports a click on a column's title.
void SetOnTitleClick(QWidget *grid, std::function<void(const TColunaGrade &coluna)> handler);
// Called before each data cell is drawn as usual, with the data set on the
// cell's row: the colour of the row's text (a TColor), or none for the
// grid's own. An empty function removes the hook.
void SetCorDoTexto(QWidget *grid,
                   std::function<std::optional<quint32>(platform::db::DataSet &linha)> cor);
// Whether a point of the grid's viewport lies on a data row.
bool LinhaDeDadosEm(QWidget *grid, const QPoint &posicao);

// Changes between these reach the screen once, at the end.
void BeginUpdate(QWidget *grid);
void EndUpdate(QWidget *grid);

// The columns' layout (field names, titles, widths, order, visibility) as
// the bytes of a layout file, and back. Reading refuses (with the reason) a
// text that is no layout of this program, or one whose fields are not the
// grid's own columns; the grid is then left as it was.
QByteArray SalvarLayout(QWidget *grid);
bool CarregarLayout(QWidget *grid, const QByteArray &dados, QString &motivo);

} // namespace searchgrid
