// ctest-labels: gui
// The grid's model rules without looking at pixels: column defaults and
// property rules, title levels and band merging, sort markers, the layout
// engine's locks and measurements, the data links and the selected rows.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XGridStyle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>

#include <cmath>

using namespace gridtest;

namespace {

// A width below 0, the default -1, leaves the column's width to its default rules.
TXColumn *addColumn(TXCustomDBGrid &g, const char *field, int width = -1)
{
    TXColumn *c = g.Columns().Add();
    c->SetFieldName(QString::fromLatin1(field));
    if (width >= 0)
        c->SetWidth(width);
    return c;
}

// A data set that can only move forwards.
class ForwardOnlyDataSet : public ClientDataSet
{
public:
    // Reports the data set as forward-only, which SetDataSource rejects with EDatabaseError in
    // RefusedLinks.
    bool isUniDirectional() const override { return true; }
};

} // namespace

// --- columns -------------------------------------------------------------------------------

TEST(GridColumns, UnassignedValuesFollowTheFieldAndTheGrid)
{
    // The columns are added before the source is set, so their unassigned values resolve against
    // the fields once linked.
    GridWindow w(3);
    addColumn(*w.grid, "tara");
    TXColumn *plate = addColumn(*w.grid, "placa");
    w.grid->SetDataSource(&w.source);
    TXColumn *tara = w.grid->Columns().Items(0);

    // A numeric field aligns right, and the caption comes from the field's display label.
    EXPECT_EQ(tara->Alignment(), taRightJustify) << "numbers align right";
    EXPECT_EQ(plate->Alignment(), taLeftJustify);
    EXPECT_EQ(tara->Title()->Caption(), QStringLiteral("Tara (kg)"));
    // Colour and read-only state follow the grid until written on the column. A read-only field
    // also makes its column read-only.
    w.grid->SetColor(RGBColor(1, 2, 3));
    EXPECT_EQ(tara->Color(), RGBColor(1, 2, 3));
    EXPECT_FALSE(tara->ReadOnly());
    w.grid->SetReadOnly(true);
    EXPECT_TRUE(tara->ReadOnly());
    w.grid->SetReadOnly(false);
    w.field("placa")->setReadOnly(true);
    EXPECT_TRUE(plate->ReadOnly());

    // The default width holds as many digits as the field's display width,
    // as the text is laid out (fractional advances add up).
    const qreal zero = QFontMetricsF(plate->Font().Font()).horizontalAdvance(QLatin1Char('0'));
    w.grid->SetOptions(w.grid->Options().Exclude(dgTitles));
    EXPECT_EQ(plate->Width(), int(std::ceil(zero * 8)) + 4);
    // Adding up the rounded per-glyph advances must never give more than the width the column got.
    EXPECT_GE(plate->Width(),
              QFontMetrics(plate->Font().Font()).horizontalAdvance(QString(8, QLatin1Char('0'))) + 4);

    // Written values stay and are no longer followed.
    tara->SetColor(clRed);
    tara->SetAlignment(taCenter);
    w.grid->SetColor(clWhite);
    EXPECT_EQ(tara->Color(), clRed);
    EXPECT_EQ(tara->Alignment(), taCenter);
    EXPECT_TRUE(tara->IsAssigned(cvColor));
    EXPECT_FALSE(plate->IsAssigned(cvColor));
    tara->RestoreDefaults();
    EXPECT_EQ(tara->Color(), clWhite);
}

// The minimum and maximum clamp each other and the width.
TEST(GridColumns, WidthLimitsClampEachOtherAndTheWidth)
{
    GridWindow w(1);
    TXColumn *c = addColumn(*w.grid, "placa", 100);
    // With a maximum of 40, the width of 100 drops to 40. A minimum of 50 above the maximum is cut
    // to 40, and SetWidth(10) is raised back to 40.
    c->SetWidthMax(40);
    c->SetWidthMin(50);
    EXPECT_EQ(c->WidthMin(), 40);
    EXPECT_EQ(c->Width(), 40) << "the width came down to the new maximum";
    c->SetWidth(10);
    EXPECT_EQ(c->Width(), 40);
    c->SetWidthMin(-5);
    EXPECT_EQ(c->WidthMin(), 40) << "values below -1 are refused";
    // -1 removes both limits, so any width is taken.
    c->SetWidthMin(-1);
    c->SetWidthMax(-1);
    c->SetWidth(10);
    EXPECT_EQ(c->Width(), 10);
}

// A column naming an absent field has no field, an empty text, image -1 and the grid's default
// column width.
TEST(GridColumns, ColumnWithoutItsFieldShowsNothing)
{
    GridWindow w(2);
    TXColumn *c = addColumn(*w.grid, "nao_existe");
    w.grid->SetDataSource(&w.source);
    EXPECT_EQ(c->GetField(), nullptr);
    EXPECT_EQ(c->GetDisplayText(), QString());
    EXPECT_EQ(c->GetCellImageIndex(), -1);
    EXPECT_EQ(c->DefaultWidth(), w.grid->DefaultColWidth());
}

TEST(GridColumns, CheckBoxTextsAndGlyphs)
{
    GridWindow w(1);
    TXColumn *c = addColumn(*w.grid, "ativo");
    c->SetCheckBox(true);
    w.grid->SetDataSource(&w.source);
    struct Case
    {
        const char *values;
        const char *text;
        int state;
    };
    // With the single value "S", a match in any case reads 1 and an empty text 0, while any other
    // text reads 2. With "T;F", the second value reads 0, and empty reads 2.
    const Case cases[] = {
        {"S", "S", 1},   {"S", "s", 1},   {"S", "", 0},     {"S", "N", 2},
        {"T;F", "F", 0}, {"T;F", "t", 1}, {"T;F", "", 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.values) + " / " + k.text);
        c->SetCheckBoxValues(QString::fromLatin1(k.values));
        // Each case edits and cancels, so the record's value is restored before the next one.
        w.dataSet.edit();
        w.field("ativo")->setAsString(QString::fromLatin1(k.text));
        EXPECT_EQ(c->CheckBoxState(), k.state);
        w.dataSet.cancel();
    }
    c->SetCheckBoxValues(QString());
    EXPECT_EQ(c->CheckBoxValues(), QStringLiteral("True;False")) << "empty restores the default";

    // Cross glyphs (3..5) from a list of only three images wrap to 0..2.
    c->SetCheckBoxValues(QStringLiteral("T;F"));
    c->SetCheckBoxKind(ckCross);
    TXImageList three(13, 13);
    for (int i = 0; i < 3; ++i)
        three.Add(QPixmap(13, 13));
    c->SetImages(&three);
    EXPECT_EQ(c->CheckBoxImageIndex(), 1) << "checked cross is 4, shown as 4 mod 3";
    c->SetImages(nullptr);
    SetThemesActive(false);
    EXPECT_EQ(c->CheckBoxImageIndex(), 4) << "the built-in strip has all nine";
    SetThemesActive(true);
    // Tiling is refused for check boxes and replaced by idCenter.
    c->SetImageDraw(idTileGrid);
    EXPECT_EQ(c->ImageDraw(), idCenter) << "check boxes are placed, not tiled";
}

// Each toggle writes the other value of "T;F" and leaves the record in edit, and the cancel
// returns to Browse. On a read-only column the toggle writes nothing and does not enter edit.
TEST(GridColumns, CheckBoxToggleWritesTheOtherText)
{
    GridWindow w(2);
    TXColumn *c = addColumn(*w.grid, "ativo");
    c->SetCheckBox(true);
    c->SetCheckBoxValues(QStringLiteral("T;F"));
    w.grid->SetDataSource(&w.source);
    c->ToggleCheckBox();
    EXPECT_EQ(w.field("ativo")->asString(), QStringLiteral("F"));
    c->ToggleCheckBox();
    EXPECT_EQ(w.field("ativo")->asString(), QStringLiteral("T"));
    w.dataSet.cancel();
    c->SetReadOnly(true);
    c->ToggleCheckBox();
    EXPECT_EQ(w.field("ativo")->asString(), QStringLiteral("T")) << "read-only column";
    EXPECT_EQ(w.dataSet.state(), DataSetState::Browse);
}

// Default columns (csDefault) hold no values of their own. A caption or alignment written on them
// goes to the field, so it is not marked assigned on the column.
TEST(GridColumns, DefaultColumnsWriteTheirField)
{
    GridWindow w(2);
    w.grid->SetDataSource(&w.source);
    ASSERT_EQ(w.grid->Columns().State(), csDefault);
    ASSERT_EQ(w.grid->Columns().Count(), 6) << "one column per visible field";
    TXColumn *plate = w.grid->Columns().Items(1);
    plate->Title()->SetCaption(QStringLiteral("Placa do veículo"));
    EXPECT_EQ(w.field("placa")->displayLabel(), QStringLiteral("Placa do veículo"));
    EXPECT_FALSE(plate->IsAssigned(cvTitleCaption));
    EXPECT_EQ(plate->Title()->Caption(), QStringLiteral("Placa do veículo"));
    plate->SetAlignment(taCenter);
    EXPECT_EQ(w.field("placa")->alignment(), Alignment::Center);
}

// Closing leaves one empty column. A new opening rebuilds the columns from the new fields, here a
// and b.
TEST(GridColumns, DefaultColumnsFollowTheFieldsOfEachOpening)
{
    GridWindow w(2);
    w.grid->SetDataSource(&w.source);
    EXPECT_EQ(w.grid->Columns().Count(), 6);
    w.dataSet.close();
    EXPECT_EQ(w.grid->Columns().Count(), 1) << "an empty column while closed";
    w.dataSet.createDataSet({FieldDef::of(QStringLiteral("a"), FieldType::Integer),
                             FieldDef::of(QStringLiteral("b"), FieldType::String, 5)});
    ASSERT_EQ(w.grid->Columns().Count(), 2);
    EXPECT_EQ(w.grid->Columns().Items(1)->FieldName(), QStringLiteral("b"));
}

// With ExpandCols(2), placa carries the next two columns as a block of three. From
// codigo,placa,proprietario,tara,uf, index 4 puts the block last, after uf. Index 0 puts it first,
// and index 1 falls inside its own block, so nothing moves.
TEST(GridColumns, StoredColumnMovesWithItsSubColumns)
{
    GridWindow w(1);
    for (const char *f : {"codigo", "placa", "proprietario", "tara", "uf"})
        addColumn(*w.grid, f);
    TXDBGridColumns &cols = w.grid->Columns();
    TXColumn *group = cols.Items(1);
    group->SetExpandCols(2); // placa groups proprietario and tara
    auto order = [&] {
        QStringList names;
        for (int i = 0; i < cols.Count(); ++i)
            names << cols.Items(i)->FieldName();
        return names.join(QLatin1Char(','));
    };
    group->SetIndex(4);
    EXPECT_EQ(order(), QStringLiteral("codigo,uf,placa,proprietario,tara"));
    group->SetIndex(0);
    EXPECT_EQ(order(), QStringLiteral("placa,proprietario,tara,codigo,uf"));
    group->SetIndex(1);
    EXPECT_EQ(order(), QStringLiteral("placa,proprietario,tara,codigo,uf")) << "inside its block";
    EXPECT_EQ(cols.Items(2)->ParentColumn(), group);
    EXPECT_EQ(cols.Items(2)->Depth(), 1);
}

// --- titles and markers ------------------------------------------------------------------------

TEST(GridTitles, HeaderBandsJoinSiblingsWithEqualLeadingSegments)
{
    // Headers split at '|' into levels, and a level past the last reads empty. Columns join a band
    // at a level only while all their segments up to that level are equal: a and b share "Veículo"
    // but not level 1, while b and c share both.
    GridWindow w(1);
    TXColumn *a = addColumn(*w.grid, "codigo");
    TXColumn *b = addColumn(*w.grid, "placa");
    TXColumn *c = addColumn(*w.grid, "proprietario");
    TXColumn *d = addColumn(*w.grid, "tara");
    a->Title()->SetHeader(QStringLiteral("Veículo|Identificação"));
    b->Title()->SetHeader(QStringLiteral("Veículo|Registro"));
    c->Title()->SetHeader(QStringLiteral("Veículo|Registro"));
    d->Title()->SetHeader(QStringLiteral("Peso"));
    EXPECT_EQ(a->Title()->HeaderLevelCount(), 2);
    EXPECT_EQ(d->Title()->HeaderLevelCount(), 1);
    EXPECT_EQ(a->Title()->HeaderLevelText(1), QStringLiteral("Identificação"));
    EXPECT_EQ(a->Title()->HeaderLevelText(5), QString());

    EXPECT_EQ(a->Title()->NextHeaderColumn(0), b);
    EXPECT_EQ(a->Title()->NextHeaderColumn(1), nullptr) << "second segments differ";
    EXPECT_EQ(b->Title()->NextHeaderColumn(1), c);
    EXPECT_EQ(c->Title()->PrevHeaderColumn(0), b);
    EXPECT_EQ(c->Title()->NextHeaderColumn(0), nullptr);

    // A frozen column ends bands at the boundary. A hidden column is skipped, so a joins c once b
    // is hidden and nothing is frozen.
    w.grid->SetDataSource(&w.source);
    w.grid->SetFixedCols(1);
    EXPECT_EQ(a->Title()->NextHeaderColumn(0), nullptr) << "not across the frozen boundary";
    b->SetVisible(false);
    w.grid->SetFixedCols(0);
    EXPECT_EQ(a->Title()->NextHeaderColumn(0), c) << "hidden columns are skipped";
}

// Six named columns plus five more codigo columns make eleven, two more than the nine that can
// take part in the order.
TEST(GridTitles, MarkerClicksFollowTheSortOrderRules)
{
    GridWindow w(3);
    TXCustomDBGrid &g = *w.grid;
    std::vector<TXColumn *> cols;
    for (const char *f : {"codigo", "placa", "proprietario", "tara", "uf", "ativo"})
        cols.push_back(addColumn(g, f));
    for (int i = 0; i < 5; ++i)
        addColumn(g, "codigo");
    g.SetDataSource(&w.source);
    int orderChanges = 0;
    g.OnOrderChanged = [&](TXCustomDBGrid *) { ++orderChanges; };
    auto marker = [](TXColumn *c) { return c->Title()->Marker(); };

    // Numbered markers, clicks that keep the others (Ctrl held).
    cols[0]->Title()->ToggleMarker(false);
    cols[1]->Title()->ToggleMarker(false);
    EXPECT_EQ(cols[1]->Title()->MarkerIndex(), 4);
    const TMarker secondCycle[] = {tmDescend, tmNone, tmAscend};
    for (TMarker expected : secondCycle) {
        cols[1]->Title()->ToggleMarker(false);
        EXPECT_EQ(marker(cols[1]), expected);
    }
    EXPECT_EQ(g.OrderFields(), QStringLiteral("codigo,placa"));
    EXPECT_EQ(orderChanges, 5);
    // The only sorted column cycles ascending, descending, ascending.
    g.Columns().ClearMarkers();
    const TMarker onlyCycle[] = {tmAscend, tmDescend, tmAscend};
    for (TMarker expected : onlyCycle) {
        cols[2]->Title()->ToggleMarker(false);
        EXPECT_EQ(marker(cols[2]), expected);
    }
    // At most nine columns take part.
    g.Columns().ClearMarkers();
    for (int i = 0; i < g.Columns().Count(); ++i)
        g.Columns().Items(i)->Title()->ToggleMarker(false);
    EXPECT_EQ(g.Columns().OrderList().size(), 9u);
    EXPECT_EQ(g.Columns().Items(9)->Title()->Marker(), tmNone);

    // One sorted column: a click clears the others and flips its direction.
    g.SetOptions(g.Options().Include(dgMarkerAutoSwitch));
    EXPECT_EQ(g.Columns().OrderList().size(), 1u);
    cols[3]->Title()->ToggleMarker(false);
    EXPECT_EQ(marker(cols[3]), tmAscend);
    EXPECT_EQ(cols[3]->Title()->MarkerIndex(), 0);
    cols[3]->Title()->ToggleMarker(false);
    EXPECT_EQ(marker(cols[3]), tmDescend);
    EXPECT_EQ(marker(cols[0]), tmNone);
    cols[3]->Title()->ToggleMarker(false);
    EXPECT_EQ(marker(cols[3]), tmAscend);

    // Ascend only.
    g.SetOptions(g.Options().Exclude(dgMarkerAutoSwitch).Include(dgMarkerAscendOnly));
    cols[4]->Title()->SetMarker(tmDescend);
    EXPECT_EQ(marker(cols[4]), tmAscend);
    cols[4]->Title()->SetMarkerIndex(5);
    EXPECT_EQ(cols[4]->Title()->MarkerIndex() % 2, 0);

    // Outside a grid nothing changes.
    TXColumnTitle loose(nullptr);
    loose.SetMarker(tmAscend);
    loose.SetMarkerIndex(3);
    loose.SetOrderIndex(1);
    EXPECT_EQ(loose.Marker(), tmNone);
    EXPECT_EQ(loose.MarkerIndex(), -1);
}

TEST(GridTitles, OrderFieldsTextSetsNumberedMarkers)
{
    GridWindow w(3);
    TXCustomDBGrid &g = *w.grid;
    TXColumn *owner = addColumn(g, "proprietario");
    TXColumn *plate = addColumn(g, "placa");
    g.SetDataSource(&w.source);
    // The order text is trimmed and matched to field names case-insensitively. It is written back
    // with the field's own name and an upper-case DESC, and numbers the markers in order.
    g.SetOrderFields(QStringLiteral("  Proprietario desc ,  placa  "));
    EXPECT_EQ(owner->Title()->MarkerIndex(), 3);
    EXPECT_EQ(plate->Title()->MarkerIndex(), 4);
    EXPECT_EQ(g.OrderFields(), QStringLiteral("proprietario DESC,placa"));

    // Default columns of a closed data set keep the text for later.
    GridWindow closed(1);
    closed.dataSet.close();
    closed.grid->SetDataSource(&closed.source);
    closed.grid->SetOrderFields(QStringLiteral("tara DESC"));
    EXPECT_EQ(closed.grid->OrderFields(), QStringLiteral("tara DESC"));
}

// --- layout engine -------------------------------------------------------------------------------

TEST(GridLayout, SetterClampsAndOptionRules)
{
    GridWindow w(2);
    TXCustomDBGrid &g = *w.grid;
    // Indicator width has a minimum of 11. Lines count is at least 1, and raising the minimum
    // lifts the current count.
    g.SetIndicatorWidth(5);
    EXPECT_EQ(g.IndicatorWidth(), 11);
    g.SetLinesCount(0);
    EXPECT_EQ(g.LinesCount(), 1);
    g.SetLinesCountMin(3);
    EXPECT_EQ(g.LinesCount(), 3);
    // A maximum below the minimum is raised to it. -1 removes the maximum, and negative counts are
    // ignored.
    g.SetLinesCountMax(2);
    EXPECT_EQ(g.LinesCountMax(), 3) << "raised to the minimum";
    g.SetLinesCountMax(-1);
    g.SetLinesCount(7);
    EXPECT_EQ(g.LinesCount(), 7) << "no upper bound";
    g.SetLinesCount(-4);
    EXPECT_EQ(g.LinesCount(), 7) << "negative ignored";
    g.SetTitleLinesCount(-2);
    EXPECT_EQ(g.TitleLinesCount(), 1);
    g.SetWheelScrollRows(-5);
    EXPECT_EQ(g.WheelScrollRows(), -1);
    g.SetFixedCols(-3);
    EXPECT_EQ(g.FixedCols(), 0);
    // The two width options are dropped when set together with moving, and only roColumnMoving
    // stays.
    g.SetResizeOptions(TXResizeOptions{roOptimalWidth, roDefaultWidth, roColumnMoving});
    EXPECT_EQ(g.ResizeOptions(), TXResizeOptions{roColumnMoving});

    // Row selection turns editing off.
    g.SetOptions(g.Options().Include(dgRowSelect));
    EXPECT_FALSE(g.Options().Contains(dgEditing));

    // The filler colour follows the fixed colour until set, as does the totals colour. A header
    // colour once written stays when the fixed colour changes.
    g.SetFixedColor(RGBColor(10, 20, 30));
    EXPECT_EQ(g.FillerColor(), RGBColor(10, 20, 30)) << "follows until set";
    g.SetHeaderColor(clRed);
    g.SetFixedColor(clBtnFace);
    EXPECT_EQ(g.HeaderColor(), clRed);
    EXPECT_EQ(g.Totals().Color(), clBtnFace);
}

TEST(GridLayout, ChangesInsideOneLockRebuildOnce)
{
    GridWindow w(2);
    TXCustomDBGrid &g = *w.grid;
    g.SetDataSource(&w.source);
    // Three layout changes inside BeginUpdate/EndUpdate cause one rebuild, at EndUpdate.
    const int before = g.LayoutRebuilds();
    g.BeginUpdate();
    g.SetLinesCount(2);
    g.SetTitleLinesCount(2);
    g.GridStyle().SetDataRowSpace(9);
    EXPECT_EQ(g.LayoutRebuilds(), before);
    g.EndUpdate();
    EXPECT_EQ(g.LayoutRebuilds(), before + 1);

    // A rebuild that cannot run now comes back through the event queue once.
    g.BeginLayout();
    g.DeferLayout();
    g.BeginLayout();
    g.DeferLayout();
    EXPECT_EQ(g.LayoutLock(), 0);
    EXPECT_TRUE(g.LayoutDeferred());
    QCoreApplication::sendPostedEvents(&g, QEvent::User + 100);
    EXPECT_EQ(g.LayoutRebuilds(), before + 2);
    EXPECT_FALSE(g.LayoutDeferred());
}

TEST(GridLayout, RowHeightsComeFromTheStyleNumbers)
{
    GridWindow w(4);
    TXCustomDBGrid &g = *w.grid;
    addColumn(g, "placa")->Title()->SetHeader(QStringLiteral("Veículo"));
    addColumn(g, "uf");
    g.SetDataSource(&w.source);
    // Row heights are the font's line height plus the style's spaces. Standard gives data
    // 1+text+3, header text+4+1, and title row 0 text+4 plus the header row above it.
    const int text = QFontMetrics(g.Font().Font()).height();
    struct Case
    {
        const char *name;
        TVisualStyle style;
        int data, header, title;
    };
    const Case cases[] = {{"standard", vsStandard, 3, 4, 4}, {"xp", vsXPStyle, 4, 8, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g.GridStyle().SetVisualStyle(c.style);
        EXPECT_EQ(g.DefaultRowHeight(), 1 + text + c.data);
        EXPECT_EQ(g.HeaderRowHeight(), text + c.header + 1);
        EXPECT_EQ(g.TitleRowHeight(0), text + c.title + g.HeaderRowHeight());
    }
    // Two lines double the text part and keep the current style's data space of 4: 1+2*text+4.
    g.SetLinesCount(2);
    EXPECT_EQ(g.DefaultRowHeight(), 1 + 2 * text + 4);

    // A number written by hand makes the style custom and keeps the others.
    g.GridStyle().SetDataRowSpace(6);
    EXPECT_EQ(g.GridStyle().VisualStyle(), vsCustom);
    EXPECT_EQ(g.GridStyle().HeaderRowSpace(), 8);
    const int rebuilds = g.LayoutRebuilds();
    // Re-applying vsStandard rebuilds only on the first call, while vsDefault rebuilds on every
    // call: one plus two.
    g.GridStyle().SetVisualStyle(vsStandard);
    g.GridStyle().SetVisualStyle(vsStandard);
    EXPECT_EQ(g.LayoutRebuilds(), rebuilds + 1);
    g.GridStyle().SetVisualStyle(vsDefault);
    g.GridStyle().SetVisualStyle(vsDefault);
    EXPECT_EQ(g.LayoutRebuilds(), rebuilds + 3) << "the default preset always re-applies";
}

TEST(GridLayout, GroupsAddTitleLevelsAndHoldTheFrozenBoundary)
{
    GridWindow w(2);
    TXCustomDBGrid &g = *w.grid;
    // A column without a field serves as the group's heading over the next two columns.
    TXColumn *group = addColumn(g, "");
    group->Title()->SetCaption(QStringLiteral("Veículo"));
    for (const char *f : {"placa", "proprietario", "tara", "uf"})
        addColumn(g, f);
    group->SetExpandCols(2);
    g.SetDataSource(&w.source);
    // Expanded, the group adds a title level (offset 2) and shows its sub-columns instead of
    // itself. Collapsed, it shows as one column with one title level.
    EXPECT_EQ(g.TitleOffset(), 2);
    EXPECT_FALSE(group->Showing());
    group->SetExpanded(false);
    EXPECT_EQ(g.TitleOffset(), 1);
    EXPECT_TRUE(group->Showing());
    group->SetExpanded(true);
    EXPECT_EQ(g.TitleOffset(), 2);

    // Raw columns are group 0, placa 1, proprietario 2. Freezing 2 would split the group, so the
    // count grows to 3, and the underlying grid adds the indicator for 4.
    g.SetFixedCols(2); // would end inside the group
    EXPECT_EQ(g.FixedCols(), 3);
    EXPECT_EQ(g.TCustomGrid::FixedCols(), 4) << "indicator plus three";

    // A group that reaches the last column is left out of the frozen area.
    GridWindow last(2);
    addColumn(*last.grid, "codigo");
    TXColumn *tail = addColumn(*last.grid, "");
    addColumn(*last.grid, "placa");
    addColumn(*last.grid, "uf");
    tail->SetExpandCols(2);
    last.grid->SetDataSource(&last.source);
    last.grid->SetFixedCols(3);
    EXPECT_EQ(last.grid->FixedCols(), 1);
}

TEST(GridLayout, AColumnWithoutEditorEndsTheAlwaysShownEditor)
{
    GridWindow w(2);
    TXCustomDBGrid &g = *w.grid;
    addColumn(g, "placa");
    TXColumn *uf = addColumn(g, "uf");
    g.SetDataSource(&w.source);
    g.SetOptions(g.Options().Include(dgAlwaysShowEditor));
    ASSERT_TRUE(g.Options().Contains(dgAlwaysShowEditor));
    // One column without an editor clears dgAlwaysShowEditor for the whole grid.
    uf->SetShowEdit(false);
    EXPECT_FALSE(g.Options().Contains(dgAlwaysShowEditor));
}

TEST(GridLayout, WithoutDataSourceOneTitleAndOneEmptyRow)
{
    // With no data source the grid still shows one title row, one empty data row and one column.
    GridWindow w(0);
    w.show();
    EXPECT_EQ(w.grid->TitleOffset(), 1);
    EXPECT_EQ(w.grid->DataRowCount(), 1);
    EXPECT_EQ(w.grid->Columns().Count(), 1);
}

TEST(GridLayout, RefusedLinks)
{
    GridWindow a(1);
    GridWindow b(1);
    DataSource other;
    // A source already used by the totals is refused for the grid, and the grid's source is
    // refused for the totals.
    a.grid->Totals().SetDataSource(&other);
    EXPECT_THROW(a.grid->SetDataSource(&other), EInvalidGridOperation);
    a.grid->SetDataSource(&a.source);
    EXPECT_THROW(a.grid->Totals().SetDataSource(&a.source), EInvalidGridOperation);

    ForwardOnlyDataSet forward;
    DataSource forwardSource;
    forwardSource.setDataSet(&forward);
    // A forward-only data set is refused with EDatabaseError, and the grid keeps its previous
    // source, here none.
    EXPECT_THROW(b.grid->SetDataSource(&forwardSource), EDatabaseError);
    EXPECT_EQ(b.grid->DataSource(), nullptr) << "the previous source stays";

    // Setting a master records the follower on the master. Making the master follow its own
    // follower is refused, and clearing the master clears the follower link.
    b.grid->SetMasterGrid(a.grid);
    EXPECT_EQ(a.grid->FollowerGrid(), b.grid);
    EXPECT_THROW(a.grid->SetMasterGrid(b.grid), EInvalidGridOperation);
    b.grid->SetMasterGrid(nullptr);
    EXPECT_EQ(a.grid->FollowerGrid(), nullptr);
}

// --- data links and selected rows -------------------------------------------------------------

TEST(GridLinks, SelectedRowsStayInBookmarkOrder)
{
    GridWindow w(6);
    TXCustomDBGrid &g = *w.grid;
    g.SetDataSource(&w.source);
    std::vector<TSelectAction> actions;
    g.OnRowSelect = [&](TXCustomDBGrid *, TSelectAction a) { actions.push_back(a); };
    TXBookmarkList &rows = g.SelectedRows();
    // Records 5, 2 and 4 are selected out of order, but the list keeps them sorted by Compare.
    // Selecting 4 again changes nothing and reports no action.
    for (int rec : {5, 2, 4}) {
        w.dataSet.setRecNo(rec);
        rows.SetCurrentRowSelected(true);
    }
    rows.SetCurrentRowSelected(true); // already selected: nothing
    EXPECT_EQ(actions.size(), 3u);
    ASSERT_EQ(rows.Count(), 3);
    for (int i = 1; i < rows.Count(); ++i)
        EXPECT_LT(rows.Compare(rows.Items(i - 1), rows.Items(i)), 0);

    // Looking a bookmark up after the list changed gives its new place.
    w.dataSet.setRecNo(4);
    const QByteArray four = w.dataSet.bookmark();
    int index = -1;
    EXPECT_TRUE(rows.Find(four, index));
    EXPECT_EQ(index, 1);
    w.dataSet.setRecNo(1);
    rows.SetCurrentRowSelected(true);
    EXPECT_TRUE(rows.Find(four, index));
    EXPECT_EQ(index, 2);

    // DeleteSelected removes all four selected records from six, leaves two and reports saDelete
    // last.
    rows.DeleteSelected();
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(w.dataSet.recordCount(), 2);
    EXPECT_EQ(actions.back(), saDelete);
    // With the data set closed, CurrentRow throws.
    w.dataSet.close();
    EXPECT_THROW(rows.CurrentRow(), EInvalidGridOperation);
}

TEST(GridLinks, SelectionChangesReachTheGridOnceAfterTheDelay)
{
    // ManualTimers holds the grid's timers until fired, so the delay can be checked without
    // waiting.
    ManualTimers timers;
    GridWindow w(5);
    TXCustomDBGrid &g = *w.grid;
    g.SetDataSource(&w.source);
    int notified = 0;
    g.OnSelectedRowsChanged = [&](TXCustomDBGrid *) { ++notified; };
    // Inside BeginSelectionUpdate no timer starts. EndSelectionUpdate starts one timer of
    // GridNotifyDelay, and firing it notifies once and updates the totals.
    g.BeginSelectionUpdate();
    for (int rec : {1, 2, 3}) {
        w.dataSet.setRecNo(rec);
        g.SelectedRows().SetCurrentRowSelected(true);
    }
    EXPECT_EQ(timers.pending(), 0);
    g.EndSelectionUpdate();
    EXPECT_EQ(notified, 0);
    ASSERT_EQ(timers.pending(), 1);
    EXPECT_EQ(timers.timers.front()->interval, GridNotifyDelay);
    timers.fireAll();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(g.Totals().HasSelectedRows());

    // Without the delay option the notification comes at once.
    g.SetOptionsEx(g.OptionsEx().Exclude(dgDelaySelectedRows));
    g.SelectedRows().ClearBookmarks();
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(g.Totals().HasSelectedRows());
}

TEST(GridLinks, FieldMapAndTotalsBuffer)
{
    GridWindow w(3);
    TXGridDataLink &link = w.grid->DataLink();
    w.grid->SetDataSource(&w.source);
    // A sparse map keeps a null slot for a missing field, so later names keep their indexes.
    // Indexes past the end also give null. Without sparse mapping, a missing name throws
    // DataSetError.
    link.ClearMapping();
    link.SetSparseMap(true);
    link.AddMapping(QStringLiteral("nao_existe"));
    link.AddMapping(QStringLiteral("uf"));
    EXPECT_EQ(link.MappedField(0), nullptr);
    EXPECT_EQ(link.MappedField(1), w.field("uf"));
    EXPECT_EQ(link.MappedField(7), nullptr);
    link.SetSparseMap(false);
    EXPECT_THROW(link.AddMapping(QStringLiteral("nao_existe")), DataSetError);

    ClientDataSet totals;
    totals.createDataSet(vehicleDefs());
    fillVehicles(totals, 3);
    DataSource totalsSource;
    totalsSource.setDataSet(&totals);
    // The totals link buffers the smaller of DataMaxRow and the record count: 5 against 3 gives 3,
    // and 2 gives 2. 0 sets no limit, so all 3 records are buffered.
    w.grid->Totals().SetDataSource(&totalsSource);
    EXPECT_EQ(w.grid->Totals().DataLink()->bufferCount(), 3) << "DataMaxRow 5, three records";
    w.grid->Totals().SetDataMaxRow(2);
    EXPECT_EQ(w.grid->Totals().DataLink()->bufferCount(), 2);
    w.grid->Totals().SetDataMaxRow(0);
    EXPECT_EQ(w.grid->Totals().DataLink()->bufferCount(), 3);
}

// --- column copies, widths, field focus and data-set actions ----------------------------------

TEST(GridColumns, AssignCopiesTheFourTotalObjects)
{
    GridWindow w(3);
    addFormColumns(*w.grid);
    TXColumn *source = w.grid->Columns().Items(3);
    source->TotalHeader()->SetCaption(QStringLiteral("Tara"));
    TXColumnTotalValue *max = source->TotalValues()->Add();
    max->SetCalcValue(cvMax);
    max->SetFormat(QStringLiteral("#,##0"));
    source->TotalValues()->Add()->SetCalcValue(cvCount);
    source->TotalFields()->SetFieldName(QStringLiteral("tara_total"));
    source->TotalFooter()->SetCalcValue(cvAvg);
    TXColumn *copy = w.grid->Columns().Add();
    // Assign copies the header, every total value with its format, the fields and the footer into
    // new objects of the copy.
    copy->Assign(*source);
    EXPECT_EQ(copy->TotalHeader()->Caption(), QStringLiteral("Tara"));
    ASSERT_EQ(copy->TotalValues()->Count(), 2);
    EXPECT_EQ(copy->TotalValues()->Items(0)->CalcValue(), cvMax);
    EXPECT_EQ(copy->TotalValues()->Items(0)->Format(), QStringLiteral("#,##0"));
    EXPECT_EQ(copy->TotalValues()->Items(1)->CalcValue(), cvCount);
    EXPECT_NE(copy->TotalValues()->Items(0), max) << "copies, not shared cells";
    EXPECT_EQ(copy->TotalFields()->FieldName(), QStringLiteral("tara_total"));
    EXPECT_EQ(copy->TotalFooter()->CalcValue(), cvAvg);
}

// Optimal width is the text width plus 4. A column whose editor shows a button adds the scroll bar
// extent: a writable date for its calendar, a pick list, or an ellipsis.
TEST(GridColumns, OptimalWidthMakesRoomForTheButtonOfEveryColumnThatShowsOne)
{
    ClientDataSet ds;
    ds.createDataSet({FieldDef::of(QStringLiteral("texto"), FieldType::String, 10),
                      FieldDef::of(QStringLiteral("emissao"), FieldType::Date),
                      FieldDef::of(QStringLiteral("uf"), FieldType::String, 2)});
    ds.appendRecord({QStringLiteral("abc"), QDate(2024, 3, 1), QStringLiteral("SP")});
    ds.first();
    DataSource source;
    source.setDataSet(&ds);
    QWidget window;
    auto *grid = new TXDBGrid(&window);
    grid->resize(500, 200);
    for (const char *name : {"texto", "emissao", "uf", "texto", "emissao"})
        grid->Columns().Add()->SetFieldName(QString::fromLatin1(name));
    TXDBGridColumns &c = grid->Columns();
    c.Items(2)->SetPickList({QStringLiteral("SP"), QStringLiteral("MG")});
    c.Items(3)->SetButtonStyle(cbsEllipsis);
    // Read-only, this date column shows no calendar button, so no button width is added.
    c.Items(4)->SetReadOnly(true); // a read-only date gets no calendar
    grid->SetDataSource(&source);
    const int button = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto textWidth = [&](int i) {
        return grid->TextWidth(c.Items(i)->Font(), c.Items(i)->GetDisplayText()) + 4;
    };
    EXPECT_EQ(c.Items(0)->GetOptimalWidth(), textWidth(0));
    EXPECT_EQ(c.Items(1)->GetOptimalWidth(), textWidth(1) + button) << "the calendar's button";
    EXPECT_EQ(c.Items(2)->GetOptimalWidth(), textWidth(2) + button) << "the pick list's";
    EXPECT_EQ(c.Items(3)->GetOptimalWidth(), textWidth(3) + button) << "the ellipsis";
    EXPECT_EQ(c.Items(4)->GetOptimalWidth(), textWidth(4));
}

TEST(GridColumns, TheDefaultWidthFitsTheTitleAndTheMaskedValue)
{
    ClientDataSet ds;
    FieldDef cpf = FieldDef::of(QStringLiteral("cpf"), FieldType::String, 11);
    cpf.displayLabel = QStringLiteral("CPF");
    FieldDef modelo = FieldDef::of(QStringLiteral("modelo"), FieldType::String, 2);
    modelo.displayLabel = QStringLiteral("Modelo");
    ds.createDataSet({cpf, modelo});
    ds.fieldByName(QStringLiteral("cpf"))->setEditMask(QStringLiteral("999.999.999-99;0;_"));
    ds.appendRecord({QStringLiteral("38172945655"), QStringLiteral("55")});
    ds.first();
    DataSource source;
    source.setDataSet(&ds);
    QWidget window;
    auto *grid = new TXDBGrid(&window);
    grid->resize(500, 200);
    // Titles count unless the grid is told to size by the data alone.
    grid->SetOptions(grid->Options() - TXDBGridOptions{dgTitleWidthOff});
    grid->SetDataSource(&source);
    ASSERT_EQ(grid->Columns().Count(), 2);
    // Each default width fits the masked display text plus 4. It also fits the title with its
    // margins on both sides and the cell's edges.
    for (TXColumn *c : {grid->Columns().Items(0), grid->Columns().Items(1)}) {
        SCOPED_TRACE(c->FieldName().toStdString());
        const int text = grid->TextWidth(c->Font(), c->GetDisplayText());
        const int title = grid->TextWidth(c->Title()->Font(), c->Title()->Caption());
        EXPECT_GE(c->Width(), text + 4) << c->GetDisplayText().toStdString();
        // The title's text, its margins and the cell's edges.
        EXPECT_GE(c->Width(), title + 4 + 2 * grid->GridStyle().TitleColMargin());
    }
    EXPECT_EQ(grid->Columns().Items(0)->GetDisplayText(), QStringLiteral("381.729.456-55"));

    // A column that shows a text for each stored value fits the widest.
    auto *picked = new TXDBGrid(&window);
    TXColumn *modeloColumn = picked->Columns().Add();
    modeloColumn->SetFieldName(QStringLiteral("modelo"));
    modeloColumn->SetPickList({QStringLiteral("55"), QStringLiteral("57")});
    modeloColumn->SetPickText({QStringLiteral("55 - NFe"), QStringLiteral("57 - CTe")});
    picked->SetDataSource(&source);
    EXPECT_EQ(modeloColumn->GetDisplayText(), QStringLiteral("55 - NFe"));
    EXPECT_GE(modeloColumn->Width(),
              picked->TextWidth(modeloColumn->Font(), QStringLiteral("57 - CTe")) + 4);
}

TEST(GridColumns, FocusingAFieldGoesThroughTheColumnHandlersAndKeepsTheTypedText)
{
    GridWindow w(4);
    addFormColumns(*w.grid);
    w.grid->SetDataSource(&w.source);
    w.focus();
    std::vector<std::string> events;
    w.grid->OnColExit = [&](TXCustomDBGrid *g) {
        events.push_back("exit " + g->SelectedColumn()->FieldName().toStdString());
    };
    w.grid->OnColEnter = [&](TXCustomDBGrid *g) {
        events.push_back("enter " + g->SelectedColumn()->FieldName().toStdString());
    };
    // The editor opens on proprietario, and the events before that point are dropped.
    w.grid->GoToColumn(w.grid->DataToRawColumn(2), 0);
    events.clear();
    w.key(Qt::Key_Return);
    ASSERT_TRUE(w.editorShown());
    w.editor()->selectAll();
    w.type(QStringLiteral("Nova Transportadora"));
    // Focusing a field's control moves the grid to its column through OnColExit and then
    // OnColEnter. The pending editor text is written to the old field first.
    w.field("uf")->focusControl();
    EXPECT_EQ(events, (std::vector<std::string>{"exit proprietario", "enter uf"}));
    EXPECT_EQ(w.grid->SelectedColumn()->FieldName(), QStringLiteral("uf"));
    EXPECT_EQ(w.field("proprietario")->asString(), QStringLiteral("Nova Transportadora"))
        << "the pending text reached its field before the focus moved";
}

TEST(GridLinks, DataSetActionsGoToTheDataLink)
{
    GridWindow w(3);
    TXCustomDBGrid &g = *w.grid;
    bool enabled = true;
    // Without a data source the grid handles no action and reports false.
    EXPECT_FALSE(g.UpdateAction(daNext, enabled)) << "no data source, nothing handled";
    EXPECT_FALSE(g.ExecuteAction(daNext));
    g.SetDataSource(&w.source);
    w.show();
    struct Step
    {
        TXDataSetAction action;
        bool enabledBefore;
        int recNo; // after the action; 0: not checked
        DataSetState state;
    };
    // Each step checks whether the action is enabled and, if so, runs it. Post is disabled in
    // Browse and Edit is disabled in Edit.
    const Step steps[] = {
        {daFirst, false, 1, DataSetState::Browse},
        {daNext, true, 2, DataSetState::Browse},
        {daLast, true, 3, DataSetState::Browse},
        {daNext, false, 3, DataSetState::Browse},
        {daPrior, true, 2, DataSetState::Browse},
        {daPost, false, 2, DataSetState::Browse},
        {daEdit, true, 2, DataSetState::Edit},
        {daEdit, false, 2, DataSetState::Edit},
        {daCancel, true, 2, DataSetState::Browse},
        {daInsert, true, 0, DataSetState::Insert},
        {daCancel, true, 0, DataSetState::Browse},
        {daDelete, true, 0, DataSetState::Browse},
    };
    int i = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(i++);
        ASSERT_TRUE(g.UpdateAction(s.action, enabled));
        EXPECT_EQ(enabled, s.enabledBefore);
        // daNext on the last record is run even though it is disabled, to show the record stays at
        // 3.
        if (!enabled && s.action != daNext)
            continue;
        EXPECT_TRUE(g.ExecuteAction(s.action));
        if (s.recNo) {
            EXPECT_EQ(w.dataSet.recNo(), s.recNo);
        }
        EXPECT_EQ(w.dataSet.state(), s.state);
    }
    // Three records less the one deleted leave two.
    EXPECT_EQ(w.dataSet.recordCount(), 2) << "the delete removed one record";
    // Refresh is enabled only while the data set is open.
    ASSERT_TRUE(g.UpdateAction(daRefresh, enabled));
    EXPECT_TRUE(enabled);
    w.dataSet.close();
    ASSERT_TRUE(g.UpdateAction(daRefresh, enabled));
    EXPECT_FALSE(enabled);
}
