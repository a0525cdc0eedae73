// ctest-labels: gui
// The grid on screen: it shows its data set, follows the current record in
// both directions, marks the record's state in the indicator, draws
// check-box cells from their texts, lets a drawing handler colour rows, and
// puts multi-level headers and frozen columns where they belong.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XGridStyle.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

using namespace gridtest;

namespace {

void applyFormStyle(TXCustomDBGrid &grid)
{
    grid.GridStyle().SetVisualStyle(vsCustom);
    grid.GridStyle().SetDataRowSpace(4);
    grid.GridStyle().SetHeaderRowSpace(8);
    grid.GridStyle().SetTitleColMargin(1);
    grid.GridStyle().SetTitleRowSpace(5);
    grid.GridStyle().SetTotalColMargin(0);
    grid.GridStyle().SetTotalRowSpace(8);
    grid.SetIndicatorWidth(15);
}

QPoint cellCentre(TXCustomDBGrid &grid, int rawCol, int rawRow)
{
    return grid.CellRect(rawCol, rawRow).center();
}

void click(TXCustomDBGrid &grid, QPoint at)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

TEST(GridView, ShowsTheRecordsOfTheBufferWindowAndFollowsTheCursorBothWays)
{
    GridWindow w(40);
    addFormColumns(*w.grid);
    applyFormStyle(*w.grid);
    w.grid->SetDataSource(&w.source);
    w.show();

    TXCustomDBGrid &g = *w.grid;
    const int visible = g.DataRowCount();
    ASSERT_GT(visible, 3);
    ASSERT_LT(visible, 40) << "the grid holds only the rows that fit";
    EXPECT_EQ(g.DataLink().bufferCount(), visible);
    EXPECT_EQ(g.Row(), g.TitleOffset());

    // Data set to grid: moving the cursor moves the current row.
    w.dataSet.setRecNo(3);
    EXPECT_EQ(g.Row(), g.TitleOffset() + 2);
    // Past the window: the window scrolls, the current row is the last one.
    w.dataSet.setRecNo(visible + 5);
    EXPECT_EQ(g.Row(), g.TitleOffset() + visible - 1);
    EXPECT_EQ(g.DataLink().firstRecord(), 5);
    EXPECT_EQ(g.verticalScrollBar()->value(), visible + 5);

    // Grid to data set: a click on a row makes its record current.
    click(g, cellCentre(g, 2, g.TitleOffset() + 1));
    EXPECT_EQ(w.dataSet.recNo(), 7);
    EXPECT_EQ(g.Row(), g.TitleOffset() + 1);
    EXPECT_EQ(g.GetSelectedIndex(), 1);
    EXPECT_EQ(g.SelectedField()->fieldName(), QStringLiteral("placa"));
    screenshot(w.window, QStringLiteral("grid-browse"));
}

TEST(GridView, IndicatorShowsBrowseEditAndInsertGlyphs)
{
    GridWindow w(5);
    addFormColumns(*w.grid);
    w.grid->SetDataSource(&w.source);
    // Record code (0 for the new record) -> image index asked for its indicator.
    std::map<int, int> indexByCode;
    w.grid->OnCalcImageIndex = [&](TXCustomDBGrid *, TXColumn *column, int &index) {
        if (!column)
            indexByCode[w.field("codigo")->asInteger()] = index;
    };
    w.show();

    struct Case
    {
        const char *name;
        std::function<void()> act;
        int current; // code of the current record
        int expected;
    };
    const Case cases[] = {
        {"browse", [&] { w.dataSet.setRecNo(2); }, 2, 0},
        {"edit", [&] { w.dataSet.edit(); }, 2, 1},
        {"insert",
         [&] {
             w.dataSet.cancel();
             w.dataSet.insert();
         },
         0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        indexByCode.clear();
        w.grid->viewport()->repaint();
        ASSERT_TRUE(indexByCode.count(c.current));
        EXPECT_EQ(indexByCode[c.current], c.expected);
        for (const auto &[code, index] : indexByCode) {
            if (code != c.current) {
                EXPECT_EQ(index, -1) << "record " << code;
            }
        }
    }
    screenshot(w.window, QStringLiteral("grid-insert"));
}

TEST(GridView, CheckBoxColumnShowsItsTextsAsBoxes)
{
    GridWindow w(6);
    addFormColumns(*w.grid);
    TXColumn *active = w.grid->Columns().Items(5);
    active->SetCheckBox(true);
    active->SetCheckBoxValues(QStringLiteral("T;F"));
    w.grid->SetDataSource(&w.source);
    SetThemesActive(false);
    w.show();
    const QImage img = w.grab();
    SetThemesActive(true);

    // Rows 3 and 6 hold "F"; the others "T".
    auto darkPixels = [&](int dataRow) {
        const QRect cell = w.grid->CellRect(6, w.grid->TitleOffset() + dataRow);
        const QRect box(cell.center().x() - 4, cell.center().y() - 4, 9, 9);
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                n += qGray(img.pixel(x, y)) < 80 ? 1 : 0;
        return n;
    };
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        w.dataSet.setRecNo(row + 1);
        const bool checked = (row + 1) % 3 != 0;
        EXPECT_EQ(active->CheckBoxState(), checked ? 1 : 0);
        if (checked) {
            EXPECT_GT(darkPixels(row), 6) << "a check mark is drawn";
        } else {
            EXPECT_EQ(darkPixels(row), 0) << "an empty box";
        }
    }
    // A value that is neither text shows the third state.
    w.dataSet.setRecNo(1);
    w.dataSet.edit();
    w.field("ativo")->setAsString(QStringLiteral("X"));
    EXPECT_EQ(active->CheckBoxState(), 2);
    w.dataSet.cancel();
}

TEST(GridView, DrawColumnCellHandlerColoursRowsThroughTheDefaultDrawing)
{
    GridWindow w(8);
    addFormColumns(*w.grid);
    applyFormStyle(*w.grid);
    w.grid->SetDataSource(&w.source);
    // The emission form's handler: light grey for even records, white else.
    w.grid->OnDrawColumnCell = [&](TXCustomDBGrid *g, const QRect &rect, int dataCol,
                                   TXColumn *column, TGridDrawState state) {
        if (state.Contains(gdSelected))
            return;
        g->Canvas().Brush.Color = w.dataSet.fieldByName(QStringLiteral("codigo"))->asInteger() % 2
                                      ? clWhite
                                      : RGBColor(225, 225, 225);
        g->DefaultDrawColumnCell(rect, dataCol, column, state);
    };
    w.show();
    const QImage img = w.grab();
    const QRect grey = w.grid->CellRect(3, w.grid->TitleOffset() + 3); // record 4
    const QRect white = w.grid->CellRect(3, w.grid->TitleOffset() + 2); // record 3
    EXPECT_GT(colourShare(img, grey, qRgb(225, 225, 225)), 0.6);
    EXPECT_LT(colourShare(img, white, qRgb(225, 225, 225)), 0.01);
    EXPECT_GT(colourShare(img, white, qRgb(255, 255, 255)), 0.6);
    screenshot(w.window, QStringLiteral("grid-striped-by-handler"));
}

TEST(GridView, MultiLevelHeaderAndFrozenColumnDrawWhereTheyBelong)
{
    GridWindow w(30, QSize(420, 300));
    addFormColumns(*w.grid);
    applyFormStyle(*w.grid);
    TXCustomDBGrid &g = *w.grid;
    // "Veículo" over plate and owner, "Pesagem" over tara and uf.
    g.Columns().Items(1)->Title()->SetHeader(QStringLiteral("Veículo"));
    g.Columns().Items(2)->Title()->SetHeader(QStringLiteral("Veículo"));
    g.Columns().Items(3)->Title()->SetHeader(QStringLiteral("Pesagem"));
    g.Columns().Items(4)->Title()->SetHeader(QStringLiteral("Pesagem"));
    g.SetHeaderColor(RGBColor(200, 220, 240));
    g.SetFixedCols(1);
    g.Columns().Items(0)->SetColor(RGBColor(255, 250, 205));
    g.SetFixedTheme(ftNone);
    g.SetDataSource(&w.source);
    w.show();

    // The band spans both columns of its group, above their captions.
    const QRect plate = g.CellRect(2, 0);
    const QRect owner = g.CellRect(3, 0);
    const QRect band(plate.left() + 2, plate.top() + 2, owner.right() - plate.left() - 4,
                     g.HeaderRowHeight() - 6);
    QImage img = w.grab();
    EXPECT_GT(colourShare(img, band.adjusted(0, 0, 0, 0), qRgb(200, 220, 240)), 0.7)
        << "one band across the gap between the two columns";
    const QRect code = g.CellRect(1, 0);
    EXPECT_EQ(colourShare(img, QRect(code.left() + 2, code.top() + 2, code.width() - 4, 4),
                          qRgb(200, 220, 240)),
              0.0)
        << "a column without header has no band";
    screenshot(w.window, QStringLiteral("grid-header-bands"));

    // The frozen column stays at the left while the rest scrolls.
    const QRect frozenBefore = g.CellRect(1, g.TitleOffset());
    g.SetLeftCol(g.TCustomGrid::FixedCols() + 2);
    img = w.grab();
    EXPECT_EQ(g.CellRect(1, g.TitleOffset()), frozenBefore);
    EXPECT_TRUE(g.CellRect(2, g.TitleOffset()).isEmpty()) << "scrolled out";
    const QRect frozen = g.CellRect(1, g.TitleOffset() + 1);
    EXPECT_GT(colourShare(img, frozen.adjusted(1, 1, -1, -1), qRgb(255, 250, 205)), 0.5);
    screenshot(w.window, QStringLiteral("grid-frozen-scrolled"));
}

TEST(GridView, ScreenshotOfTwoLevelHeaderCheckBoxFrozenColumnAndSelectedRows)
{
    GridWindow w(25, QSize(640, 320));
    addFormColumns(*w.grid);
    applyFormStyle(*w.grid);
    TXCustomDBGrid &g = *w.grid;
    TXDBGridColumns &cols = g.Columns();
    // A group column over plate and owner gives a second title row.
    TXColumn *group = cols.Add();
    group->Title()->SetCaption(QStringLiteral("Veículo"));
    cols.Items(cols.Count() - 1)->SetIndex(1);
    group->SetExpandCols(2);
    cols.Items(4)->Title()->SetHeader(QStringLiteral("Carga"));
    cols.Items(5)->Title()->SetHeader(QStringLiteral("Carga"));
    TXColumn *active = cols.Items(6);
    active->SetCheckBox(true);
    active->SetCheckBoxValues(QStringLiteral("T;F"));
    g.SetFixedCols(1);
    g.SetOptions(g.Options() | TXDBGridOptions{dgMultiSelect});
    g.SetDataSource(&w.source);
    w.show();
    EXPECT_EQ(g.TitleOffset(), 2);
    for (int rec : {2, 3, 5}) {
        w.dataSet.setRecNo(rec);
        g.SelectedRows().SetCurrentRowSelected(true);
    }
    w.dataSet.setRecNo(4);
    g.setFocus();
    const QImage img = w.grab();
    EXPECT_EQ(g.SelectedRows().Count(), 3);

    // What the picture must show. Every caption of the last title row fits
    // its column.
    const QFontMetrics titulo(g.TitleFont().Font());
    const int linhaDeTitulo = g.TitleOffset() - 1;
    int mostradas = 0;
    for (size_t i = 0; i < g.ShowingColumns().size(); ++i) {
        const TXColumn *c = g.ShowingColumns().at(i);
        const QRect celula = g.CellRect(g.DataToRawColumn(c->Index()), linhaDeTitulo);
        if (celula.isEmpty())
            continue;
        ++mostradas;
        EXPECT_LE(titulo.horizontalAdvance(c->Title()->Caption()), celula.width())
            << c->Title()->Caption().toStdString() << " is cut";
        EXPECT_LE(titulo.height(), celula.height());
    }
    EXPECT_GE(mostradas, 5);
    // The group's title sits in the first title row over exactly its two
    // columns, which keep their own captions below it.
    const int colPlaca = g.DataToRawColumn(cols.Items(2)->Index());
    const int colProprietario = g.DataToRawColumn(cols.Items(3)->Index());
    const QRect placa = g.CellRect(colPlaca, linhaDeTitulo);
    const QRect proprietario = g.CellRect(colProprietario, linhaDeTitulo);
    EXPECT_EQ(cols.Items(2)->FieldName(), QStringLiteral("placa"));
    EXPECT_EQ(cols.Items(3)->FieldName(), QStringLiteral("proprietario"));
    EXPECT_GT(proprietario.left(), placa.right());
    EXPECT_LE(proprietario.left() - placa.right(), 2) << "side by side under one title";
    EXPECT_LT(g.CellRect(colPlaca, 0).top(), placa.top());
    EXPECT_LE(titulo.horizontalAdvance(QStringLiteral("Veículo")),
              proprietario.right() - placa.left());
    // The three selected rows share one colour, which the current and the
    // other rows do not have.
    // Read at the plate cell's right end, past its short text.
    const auto corDaLinha = [&](int registro) {
        const QRect r = g.CellRect(colPlaca, g.DataToRawRow(registro - 1));
        return img.pixel(r.right() - 3, r.center().y());
    };
    const QRgb selecionada = corDaLinha(2);
    EXPECT_EQ(corDaLinha(3), selecionada);
    EXPECT_EQ(corDaLinha(5), selecionada);
    EXPECT_NE(corDaLinha(1), selecionada);
    EXPECT_NE(corDaLinha(6), selecionada);
    // Every column, the check boxes last, is in view.
    const int colAtivo = g.DataToRawColumn(g.ShowingColumns().back()->Index());
    EXPECT_EQ(g.ShowingColumns().back()->FieldName(), QStringLiteral("ativo"));
    EXPECT_FALSE(g.CellRect(colAtivo, g.DataToRawRow(0)).isEmpty()) << "the last column is in view";
    EXPECT_LE(g.CellRect(colAtivo, linhaDeTitulo).right(), g.viewport()->width());
    screenshot(w.window, QStringLiteral("grid-overview"));
}
