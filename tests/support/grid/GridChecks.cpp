/*
 * Checks data grids the way a clerk sees them, and drives them through the keyboard. dataGrid
 * turns a widget into a TXCustomDBGrid or adds an error line. cutCells measures every shown title
 * and each record's display text against the column width. columnsPastEdge scrolls to the first
 * column and compares column extents with the viewport width. The cell functions locate a field's
 * column through columnOfField. typeIntoColumn and endRow send keys with QTest and process events
 * so the grid's editor follows.
 */
#include "tests/support/grid/GridChecks.h"

#include "platform/db/DataSet.h"
#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <utility>

namespace testsupport::grid {

namespace {

TXCustomDBGrid *dataGrid(QWidget *widget, QStringList &findings)
{
    auto *grid = qobject_cast<TXCustomDBGrid *>(widget);
    if (!grid)
        findings << QStringLiteral("%1 is no data grid")
                        .arg(widget ? widget->objectName() : QStringLiteral("(none)"));
    return grid;
}

// The data grid and the column that shows the field (none when it has no
// such column), and the viewport its cells are drawn in.
std::pair<TXCustomDBGrid *, TXColumn *> columnOfField(QWidget *widget,
                                                       const QString &field,
                                                       QWidget **viewport)
{
    // The error line is dropped here; callers see a widget that is no grid as a null column.
    QStringList unused;
    TXCustomDBGrid *grid = dataGrid(widget, unused);
    TXColumn *column = grid ? grid->FindColumnByFieldName(field) : nullptr;
    if (column && viewport)
        *viewport = grid->viewport();
    return {grid, column};
}

} // namespace

QStringList cutCells(QWidget *widget)
{
    QStringList cut;
    TXCustomDBGrid *grid = dataGrid(widget, cut);
    if (!grid)
        return cut;
    auto measure = [&](TXColumn *column,
                       const QString &text,
                       const QFont &font,
                       int width,
                       const char *what,
                       int extra) {
        // For example, a cell text 50 pixels wide needs 53, so a column of 52 pixels reports it. A
        // title also adds twice its style's title margin.
        const int needed = QFontMetrics(font).horizontalAdvance(text) + kCellMargins + extra;
        if (needed > width)
            cut << QStringLiteral("%1 %2 \"%3\": %4 pixels wide, needs %5")
                       .arg(column->FieldName(), QLatin1String(what), text)
                       .arg(width)
                       .arg(needed);
    };
    // Raw positions before IndicatorOffset() are never measured. Columns of width zero or less are
    // skipped, so hidden columns are not reported.
    const int first = grid->IndicatorOffset();
    const int titleMargins = 2 * grid->GridStyle().TitleColMargin();
    for (int raw = first; raw < grid->ColCount(); ++raw) {
        TXColumn *column = grid->ColumnAtRaw(raw);
        if (column && grid->ColWidths(raw) > 0)
            measure(column,
                    column->Title()->Caption(),
                    column->Title()->Font().Font(),
                    grid->ColWidths(raw),
                    "title",
                    titleMargins);
    }
    platform::db::DataSet *ds = grid->DataSet();
    // With no active records only the titles are checked.
    if (!ds || !ds->active() || ds->isEmpty())
        return cut;
    // GetDisplayText reads the current record, so the data set cursor is moved through every
    // record. It is left on the first record afterwards, not where it was before.
    for (ds->first(); !ds->eof(); ds->next())
        for (int raw = first; raw < grid->ColCount(); ++raw) {
            TXColumn *column = grid->ColumnAtRaw(raw);
            if (column && grid->ColWidths(raw) > 0)
                measure(column,
                        column->GetDisplayText(),
                        column->Font().Font(),
                        grid->ColWidths(raw),
                        "cell",
                        0);
        }
    ds->first();
    return cut;
}

QStringList columnsPastEdge(QWidget *widget)
{
    QStringList past;
    TXCustomDBGrid *grid = dataGrid(widget, past);
    if (!grid)
        return past;
    // Scrolling first makes ColLeft give positions at the first scroll position; the grid stays
    // scrolled there.
    grid->ScrollToFirstColumn();
    const int edge = grid->viewport()->width();
    for (int raw = grid->IndicatorOffset(); raw < grid->ColCount(); ++raw) {
        TXColumn *column = grid->ColumnAtRaw(raw);
        const int left = grid->ColLeft(raw);
        // A column starting left of the viewport or at or past its edge is not counted. For
        // example, with an edge of 400, a column at 350 that is 80 wide ends at 430 and is
        // reported.
        if (column && grid->ColWidths(raw) > 0 && left >= 0 && left < edge
            && left + grid->ColWidths(raw) > edge)
            past << QStringLiteral("%1: from %2 to %3 pixels, the grid shows %4")
                        .arg(column->FieldName())
                        .arg(left)
                        .arg(left + grid->ColWidths(raw))
                        .arg(edge);
    }
    return past;
}

QRect cellOfField(QWidget *widget, const QString &field, QWidget **viewport)
{
    const auto [grid, column] = columnOfField(widget, field, viewport);
    if (!column)
        return {};
    // Selecting makes the column current and scrolls it into view, so Col() below is its raw
    // position.
    grid->SetSelectedIndex(column->Index());
    return grid->CellRect(grid->Col(), grid->Row());
}

QRect visibleCellOfField(QWidget *widget, const QString &field, QWidget **viewport)
{
    const auto [grid, column] = columnOfField(widget, field, viewport);
    if (!column)
        return {};
    // DataToRawColumn gives the raw position without changing the selection. The intersection is
    // empty when the column is scrolled out of the viewport.
    return grid->CellRect(grid->DataToRawColumn(column->Index()), grid->Row())
        .intersected(grid->viewport()->rect());
}

bool typeIntoColumn(QWidget *widget, const QString &field, const QString &text, bool newRow)
{
    // Insert is sent before the column lookup, so an unknown field returns false with the new row
    // already open.
    if (newRow)
        QTest::keyClick(widget, Qt::Key_Insert);
    const auto [grid, column] = columnOfField(widget, field, nullptr);
    if (!column)
        return false;
    grid->SetSelectedIndex(column->Index());
    for (QChar ch : text) {
        // The focus is looked up for each character because the first key opens the cell's editor,
        // which then takes the keys.
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClicks(focused ? focused : widget, QString(ch));
    }
    QApplication::processEvents();
    return true;
}

void endRow(QWidget *widget, platform::db::DataSet &rows)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : widget, Qt::Key_Return);
    QApplication::processEvents();
    // Posted only when Enter has left the data set still editing.
    if (platform::db::isEditing(rows))
        rows.post();
    QApplication::processEvents();
}

} // namespace testsupport::grid
