#pragma once

// What a clerk reads in a data grid: the cells whose text the grid cuts
// with "..." ("381.729.45..." for a CPF) and the titles it cuts. Every
// record of the grid's data set is measured, each shown column with its own
// font, against the width the column has on the screen less the margins
// the grid keeps when it draws (2 pixels at the left, 1 at the right; a
// title also keeps its grid style's title margins). Each finding names the
// column, the text and both widths.
//
//     EXPECT_EQ(testsupport::grid::cutCells(grid).join(u'\n').toStdString(), "");
//
// The grid is passed as a widget, so that tests of forms whose headers keep
// the grid's away can use it too.

#include <QRect>
#include <QStringList>

class QWidget;

namespace platform::db {
class DataSet;
}

namespace testsupport::grid {

// Room a cell keeps free beside its text, left and right together.
constexpr int kCellMargins = 3;

// The cut texts of a data grid (TXCustomDBGrid); an error line for any
// other widget.
QStringList cutCells(QWidget *grid);

// The columns of a data grid shown at its first scroll position that begin
// inside the grid's visible area and end past its right edge: the clerk
// sees them cut by the edge. For grids meant to show all their columns.
QStringList columnsPastEdge(QWidget *grid);

// Where a clerk clicks to reach a cell: the rectangle of the current
// record's cell in the column of that field, in the coordinates of the
// widget returned (the grid's viewport). Makes the column current and
// shows it; an empty rectangle when the grid has no such column.
QRect cellOfField(QWidget *grid, const QString &field, QWidget **viewport);

// The part of that cell the clerk sees now, in the same coordinates, for
// clicking it where it shows: the current column and the scroll stay as
// they are. Empty when the column does not show.
QRect visibleCellOfField(QWidget *grid, const QString &field, QWidget **viewport);

// Types into the field's column of a data grid with the focus as a clerk
// does, a key each character (the first one opens the cell's editor), on a
// new row (Insert) when asked; the text stays pending in the editor. False
// when the grid has no such column.
bool typeIntoColumn(QWidget *grid, const QString &field, const QString &text, bool newRow);

// Ends the row typed into as moving on to another row does: Enter in the
// cell's editor, then the row posted.
void endRow(QWidget *grid, platform::db::DataSet &rows);

} // namespace testsupport::grid
