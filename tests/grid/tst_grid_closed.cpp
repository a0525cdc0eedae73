// ctest-labels: gui
// The grid paints safely while its data set is closed or being rebuilt
// inside an update bracket: a repaint then draws the empty grid and never
// reads the fields of the closed data set.

#include "GridFixture.h"

#include "src/grid/XDBGridTotals.h"

#include <gtest/gtest.h>

using namespace gridtest;

TEST(GridClosed, PaintsWhileItsDataSetIsClosedInsideAnUpdate)
{
    GridWindow w(20);
    addFormColumns(*w.grid);
    w.grid->SetOptionsEx(w.grid->OptionsEx() | TXDBGridOptionsEx{dgTotalValues});
    w.grid->SetDataSource(&w.source);
    w.show();
    w.dataSet.setRecNo(4);
    w.grid->Columns().Items(0)->Title()->SetCaption(QStringLiteral("Código"));

    w.grid->BeginUpdate();
    w.dataSet.close();
    // A sibling's synchronous repaint (a status bar) paints the grid at once.
    w.grid->viewport()->repaint();
    const QImage closed = w.grab();
    EXPECT_FALSE(closed.isNull());

    // Reopened with other fields while still suspended: the columns name
    // fields the data set no longer has.
    FieldDefs other{FieldDef::of(QStringLiteral("nome"), FieldType::String, 20)};
    w.dataSet.createDataSet(other);
    w.dataSet.appendRecord({QStringLiteral("Serra Azul")});
    w.dataSet.first();
    w.grid->viewport()->repaint();
    w.dataSet.close();
    w.grid->viewport()->repaint();
    w.grid->EndUpdate();
    QApplication::processEvents();
    w.grid->viewport()->repaint();

    // Opened again with its own fields, the grid shows the records.
    w.dataSet.createDataSet(vehicleDefs());
    fillVehicles(w.dataSet, 5);
    w.dataSet.first();
    QApplication::processEvents();
    EXPECT_EQ(w.grid->DataLink().recordCount(), 5);
    EXPECT_EQ(w.grid->Columns().Items(1)->BoundField(), w.field("placa"));
    screenshot(w.window, QStringLiteral("grid-reopened"));
}
