// ctest-labels: gui
// Total cells and the totals calculation: what each kind of total computes
// over all and over the selected rows, how nulls count, how values become
// text, the captions that follow the selection, and the recalculation that
// follows an edit once it is posted.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XFSGraph.h"
#include "lib/core/Formatting.h"
#include "platform/db/Decimal.h"

#include <gtest/gtest.h>

#include <QDate>

using namespace gridtest;

namespace {

// An invalid QVariant, appended as a record value, leaves that field null.
QVariant null()
{
    return QVariant();
}

// A grid over one column "valor" with a footer total, recalculated at once.
struct TotalsGrid
{
    ClientDataSet ds;
    DataSource source;
    QWidget window;
    TXDBGrid *grid;
    TXColumn *column;

    // The data set, source, window and column are built in order. The grid is never shown, because
    // CalcTotals and the totals' values can be read without painting.
    explicit TotalsGrid(const QVariantList &values,
                        FieldDef valor = FieldDef::of(QStringLiteral("valor"), FieldType::Integer))
    {
        ds.createDataSet({FieldDef::of(QStringLiteral("codigo"), FieldType::Integer), valor});
        int code = 1;
        for (const QVariant &v : values)
            ds.appendRecord({code++, v});
        ds.first();
        source.setDataSet(&ds);
        window.resize(400, 260);
        grid = new TXDBGrid(&window);
        grid->setGeometry(0, 0, 400, 260);
        column = grid->Columns().Add();
        column->SetFieldName(QStringLiteral("valor"));
        // Multi-select enables selected rows. Turning off both delay options makes totals and
        // selection changes take effect synchronously, which the tests read right away.
        grid->SetOptions(grid->Options().Include(dgMultiSelect));
        grid->SetOptionsEx(grid->OptionsEx()
                               .Include(dgTotalFooter)
                               .Exclude(dgDelayUpdateTotals)
                               .Exclude(dgDelaySelectedRows));
        footer()->SetTotalResult(trCalcValue);
        grid->SetDataSource(&source);
    }
    TXColumnTotalValue *footer() const { return column->TotalFooter(); }
    // Sets the kind and null rule on the footer, recalculates, and returns the footer's value.
    QVariant calc(TCalcValue kind, TNullValue nulls = nvExclude)
    {
        footer()->SetCalcValue(kind);
        footer()->SetNullValue(nulls);
        grid->CalcTotals(false);
        return footer()->Value();
    }
    // Record numbers start at 1. Each one becomes current and is then selected. The Begin/End pair
    // wraps all the selections as one update.
    void select(std::initializer_list<int> recNos)
    {
        grid->BeginSelectionUpdate();
        for (int r : recNos) {
            ds.setRecNo(r);
            grid->SelectedRows().SetCurrentRowSelected(true);
        }
        grid->EndSelectionUpdate();
    }
};

// True only for a typed null: a valid QVariant that is null. An empty QVariant is invalid and
// counts as empty instead.
bool isNullValue(const QVariant &v)
{
    return v.isValid() && v.isNull();
}

} // namespace

TEST(GridTotals, EachKindOverTheWholeDataSetWithItsNullRule)
{
    struct Case
    {
        const char *name;
        QVariantList values;
        TCalcValue kind;
        TNullValue nulls;
        QVariant expected; // invalid: empty; "null": the typed null
        bool expectNull = false;
    };
    // Worked averages over 10, null, 20: excluding nulls gives 30/2 = 15, including nulls gives
    // 30/3 = 10, and null as zero also gives 30/3 = 10. Unique over differing values yields a
    // typed null. Every kind over no records, count included, stays empty.
    const Case cases[] = {
        {"sum skips nulls", {10, null(), 20}, cvSum, nvExclude, 30},
        {"average of 10, null, 20 excluding", {10, null(), 20}, cvAvg, nvExclude, 15.0},
        {"average including null in the divisor", {10, null(), 20}, cvAvg, nvInclude, 10.0},
        {"average with null as zero", {10, null(), 20}, cvAvg, nvAsZero, 10.0},
        {"count excluding nulls", {10, null(), 20}, cvCount, nvExclude, 2},
        {"count including nulls", {10, null(), 20}, cvCount, nvInclude, 3},
        {"maximum", {10, null(), 30, 20}, cvMax, nvExclude, 30},
        {"minimum", {10, null(), 3, 20}, cvMin, nvExclude, 3},
        {"first", {null(), 7, 8}, cvFirst, nvExclude, 7},
        {"last", {7, 8, null()}, cvLast, nvExclude, 8},
        {"unique of equal values", {5, 5, 5}, cvUnique, nvExclude, 5},
        {"unique of differing values", {5, 6, 5}, cvUnique, nvExclude, {}, true},
        {"sum of nulls only", {null(), null()}, cvSum, nvExclude, {}},
        {"sum of nulls as zero", {null(), null()}, cvSum, nvAsZero, 0},
        {"sum of nothing", {}, cvSum, nvExclude, {}},
        {"count of nothing stays empty", {}, cvCount, nvExclude, {}},
        {"average of nothing", {}, cvAvg, nvExclude, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TotalsGrid t(c.values);
        const QVariant v = t.calc(c.kind, c.nulls);
        if (c.expectNull) {
            EXPECT_TRUE(isNullValue(v));
        } else if (!c.expected.isValid()) {
            // An expected value that is invalid means the total must stay empty.
            EXPECT_FALSE(v.isValid()) << v.toString().toStdString();
        } else if (c.expected.typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
        } else {
            // Integers are compared as long long, so it does not matter whether the total comes
            // back as int or qlonglong.
            EXPECT_EQ(v.toLongLong(), c.expected.toLongLong());
        }
        // After each calculation, the caption must be the formatted value.
        EXPECT_EQ(t.footer()->Caption(), t.footer()->FormatValue(v));
    }
}

TEST(GridTotals, DecimalAmountsStayExactAndAverageToFourPlaces)
{
    // A BCD field with scale 2 and precision 15, so the values are held as Decimal rather than
    // double.
    FieldDef price = FieldDef::of(QStringLiteral("valor"), FieldType::BCD, 2);
    price.precision = 15;
    TotalsGrid t({QStringLiteral("0.10"), QStringLiteral("0.20"), QStringLiteral("0.40")}, price);
    const QVariant sum = t.calc(cvSum);
    ASSERT_EQ(sum.metaType(), QMetaType::fromType<platform::db::Decimal>());
    EXPECT_EQ(sum.value<platform::db::Decimal>(), platform::db::Decimal(70, 2))
        << "0.1 + 0.2 + 0.4 without binary rounding";
    // The caption uses a comma as the decimal separator and keeps both places.
    EXPECT_EQ(t.footer()->Caption(), QStringLiteral("0,70"));

    const QVariant avg = t.calc(cvAvg);
    ASSERT_EQ(avg.metaType(), QMetaType::fromType<platform::db::Decimal>());
    // 0.70 / 3 = 0.2333…, held to four places as 2333 with scale 4.
    EXPECT_EQ(avg.value<platform::db::Decimal>(), platform::db::Decimal(2333, 4));
}

TEST(GridTotals, SelectedRowsAndTheAreasBoundToThem)
{
    // The values sum to 15. Selecting records 2 and 4 gives 2 + 8 = 10.
    TotalsGrid t({1, 2, 4, 8});
    TXColumnTotalValue *whole = t.column->TotalValues()->Add();
    whole->SetTotalResult(trCalcValue);
    whole->SetCalcApply(caWholeDataSet);
    TXColumnTotalValue *selectedOnly = t.column->TotalValues()->Add();
    selectedOnly->SetTotalResult(trCalcValue);
    selectedOnly->SetCalcApply(caSelectedRows);
    t.grid->SetOptionsEx(t.grid->OptionsEx().Include(dgTotalValues));
    // With no rows selected, the selection-bound total is never accumulated.
    t.grid->CalcTotals(false);
    EXPECT_EQ(t.footer()->Value().toInt(), 15) << "nothing selected: the whole data set";
    EXPECT_EQ(whole->Value().toInt(), 15);
    EXPECT_FALSE(selectedOnly->Value().isValid()) << "keeps its reset value";

    // With dgDelaySelectedRows off, the selection change recalculates at once.
    t.select({2, 4});
    EXPECT_EQ(t.footer()->Value().toInt(), 10) << "the selection changed the totals at once";
    EXPECT_FALSE(whole->Value().isValid()) << "reset and finalised, no record accumulated";
    EXPECT_EQ(selectedOnly->Value().toInt(), 10);

    // A footer bound to the selection accumulates selected records only,
    // while the header of the same walk takes them all.
    t.column->TotalHeader()->SetTotalResult(trCalcValue);
    t.grid->SetOptionsEx(t.grid->OptionsEx()
                             .Include(dgTotalHeader)
                             .Include(dgTotalFooterSelected)
                             .Exclude(dgSelectedAutoHidden));
    EXPECT_FALSE(t.grid->OptionsEx().Contains(dgCalcSelectedRows)) << "removed by the twin option";
    // Header and footer share one walk over the records. The header accumulates every record,
    // giving 15, while the footer accumulates only the selected ones, giving 10.
    t.grid->CalcTotals(false);
    EXPECT_EQ(t.column->TotalHeader()->Value().toInt(), 15);
    EXPECT_EQ(t.footer()->Value().toInt(), 10);
}

TEST(GridTotals, ApplicationHandlersJoinTheCalculation)
{
    TotalsGrid t({1, 2, 3});
    // Refusing every record leaves the reset value, which is empty.
    t.grid->OnTotalCalcQuery = [](TXCustomDBGrid *, DataSet *, bool &accept) { accept = false; };
    EXPECT_FALSE(t.calc(cvSum).isValid()) << "no record accepted: the reset value stays";

    t.grid->OnTotalCalcQuery = nullptr;
    std::vector<TCalcPass> passes;
    // The handler's cpReset value of 100 replaces the start. Each record's value is doubled before
    // it is added, giving 100 + 2 + 4 + 6 = 112.
    t.grid->OnTotalCalcValue = [&](TXColumnTotalValue *, TCalcPass pass, QVariant &value) {
        passes.push_back(pass);
        if (pass == cpReset)
            value = 100;
        if (pass == cpCalcRec)
            value = value.toInt() * 2;
    };
    EXPECT_EQ(t.calc(cvSum).toInt(), 100 + 2 + 4 + 6);
    // One reset, one pass per record, and one final pass, in that order.
    EXPECT_EQ(passes, (std::vector<TCalcPass>{cpReset, cpCalcRec, cpCalcRec, cpCalcRec, cpFinal}));

    // A handler that raises ends the calculation; the error reaches the caller.
    t.grid->OnTotalCalcValue = [](TXColumnTotalValue *, TCalcPass pass, QVariant &) {
        if (pass == cpCalcRec)
            throw Exception(QStringLiteral("falhou"));
    };
    int updated = 0;
    t.grid->OnTotalsUpdated = [&](TXCustomDBGrid *) { ++updated; };
    // The current record is moved to 2 so the test can show it is restored after the failure.
    t.ds.setRecNo(2);
    EXPECT_THROW(t.grid->CalcTotals(false), Exception);
    // The failed run never reaches OnTotalsUpdated, yet the data set's controls are enabled again.
    EXPECT_EQ(updated, 0);
    EXPECT_EQ(t.ds.recNo(), 2) << "the current record came back";
    EXPECT_FALSE(t.ds.controlsDisabled());
    t.grid->OnTotalCalcValue = nullptr;
    // A clean run afterwards completes and reports, showing the failure left no calculation marked
    // as running.
    t.grid->CalcTotals(false);
    EXPECT_EQ(updated, 1) << "the running flag was cleared";
}

TEST(GridTotals, ValuesBecomeTextByTheirTypeAndFormat)
{
    struct Case
    {
        const char *name;
        QVariant value;
        const char *format;
        bool asFloat;
        QString expected;
    };
    // 12345000 scaled by ten thousand is 1234.5, shown with a currency prefix and two places.
    const QVariant currency = QVariant::fromValue(Currency::fromScaled(12345000));
    // Dates are formatted with the text between the first and last % as the date pattern. Without
    // two % signs, the default date text is used. Booleans take "true;false" between % signs, and
    // a missing false text yields empty. A format that does not fit the value leaves the plain
    // text.
    const Case cases[] = {
        {"empty", QVariant(), "", false, QString()},
        {"null", QVariant(QMetaType::fromType<std::nullptr_t>()), "%d", false, QString()},
        {"integer with a format", 42, "%d un.", false, QStringLiteral("42 un.")},
        {"64-bit integer", QVariant(qlonglong(5000000000LL)), "%d", false,
         QStringLiteral("5000000000")},
        {"float with a format", 2.5, "%.2f", false, QStringLiteral("2,50")},
        {"float without format", 2.5, "", false, QStringLiteral("2,5")},
        {"amount without format", currency, "", false, QStringLiteral("R$ 1.234,50")},
        {"decimal with a format goes through float",
         QVariant::fromValue(platform::db::Decimal(1255, 2)), "%.1f", false,
         QStringLiteral("12,6")},
        {"decimal without format", QVariant::fromValue(platform::db::Decimal(1250, 2)), "", false,
         QStringLiteral("12,50")},
        {"text with one placeholder", QStringLiteral("SP"), "UF: %s", false,
         QStringLiteral("UF: SP")},
        {"text as float", QStringLiteral("12,5"), "%.2f", true, QStringLiteral("12,50")},
        {"text that is no float", QStringLiteral("abc"), "%.2f", true, QStringLiteral("abc")},
        {"date", QDate(2024, 3, 5), "Em %dd/mm/yyyy%!", false, QStringLiteral("Em 05/03/2024!")},
        {"date without two %", QDate(2024, 3, 5), "%dd/mm", false, QStringLiteral("05/03/2024")},
        {"true", true, "[%Sim;Não%]", false, QStringLiteral("[Sim]")},
        {"false", false, "[%Sim;Não%]", false, QStringLiteral("[Não]")},
        {"false without false text", false, "%Sim%", false, QString()},
        {"a format that does not fit", QStringLiteral("x"), "%d", false, QStringLiteral("x")},
    };
    // One ownerless total is reused for every case. Format and asFloat are both set on each pass,
    // so nothing carries over between cases.
    TXColumnTotalValue total(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        total.SetFormat(QString::fromUtf8(c.format));
        total.SetFormatAsFloat(c.asFloat);
        EXPECT_EQ(total.FormatValue(c.value), c.expected);
    }
}

TEST(GridTotals, CaptionsFollowTheSelectionAndValues)
{
    TotalsGrid t({1, 2, 3});
    TXColumnTotalValue *header = t.column->TotalHeader();
    t.grid->SetOptionsEx(t.grid->OptionsEx().Include(dgTotalHeader));
    // The text before | is shown with no selection, and the text after it once rows are selected.
    header->SetCaption(QStringLiteral("Total|Selecionados"));
    EXPECT_EQ(header->TotalText(), QStringLiteral("Total"));
    t.select({1});
    EXPECT_EQ(header->TotalText(), QStringLiteral("Selecionados"));

    TXColumnTotalValue *f = t.footer();
    f->SetTotalResult(trCaption);
    f->SetValue(5);
    f->SetCaption(QStringLiteral("Fixo"));
    // Writing a caption after a value drops the value.
    EXPECT_FALSE(f->Value().isValid()) << "a written caption drops the value";
    EXPECT_EQ(f->TotalText(), QStringLiteral("Fixo"));
    f->SetFormat(QStringLiteral("%d itens"));
    // With a format set, a new value yields formatted text, and the caption no longer counts as
    // assigned.
    f->SetValue(7);
    EXPECT_EQ(f->TotalText(), QStringLiteral("7 itens"));
    EXPECT_FALSE(f->CaptionAssigned());

    // Display names of the collection editors.
    f->SetTotalResult(trCalcValue);
    f->SetCalcValue(cvAvg);
    EXPECT_EQ(f->DisplayName(), QStringLiteral("Avg(valor)"));
    f->SetTotalResult(trDataField);
    EXPECT_EQ(f->DisplayName(), QStringLiteral("ColumnData: valor"));
    f->SetTotalResult(trNone);
    EXPECT_EQ(f->DisplayName(), QStringLiteral("<None>"));
}

TEST(GridTotals, TotalsDataSetRowsAndTheCircularLink)
{
    TotalsGrid t({1, 2});
    // Pointing the totals at the grid's own source is rejected. The inner catch checks the message
    // and rethrows, so EXPECT_THROW still sees the exception's type.
    EXPECT_THROW(
        {
            try {
                t.grid->Totals().SetDataSource(&t.source);
            } catch (const EInvalidGridOperation &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Circular datalinks are not allowed"));
                throw;
            }
        },
        EInvalidGridOperation);

    ClientDataSet totals;
    totals.createDataSet({FieldDef::of(QStringLiteral("rotulo"), FieldType::String, 20)});
    totals.appendRecord({QStringLiteral("primeiro")});
    totals.appendRecord({QStringLiteral("segundo")});
    totals.first();
    DataSource totalsSource;
    totalsSource.setDataSet(&totals);
    t.grid->Totals().SetDataSource(&totalsSource);
    TXColumnTotalValue *f = t.footer();
    f->SetFieldName(QStringLiteral("rotulo"));
    // trTotalField reads the field rotulo from record TotalRecNo of the totals data set, here the
    // second record.
    f->SetTotalResult(trTotalField);
    f->SetTotalRecNo(2);
    QString text;
    const int footerRow = t.grid->TotalRowCount() - 2; // after the blank row
    t.grid->GetTotalText(t.column, footerRow, text, tkDisplay);
    EXPECT_EQ(text, QStringLiteral("segundo"));
    EXPECT_EQ(f->TotalText(), QStringLiteral("segundo"));
    EXPECT_EQ(totals.recNo(), 1) << "reading another record leaves the current one";
    EXPECT_EQ(f->DisplayName(), QStringLiteral("TotalField: rotulo[2]"));

    // The handler changes only display text, wrapping it in angle brackets.
    t.grid->OnTotalGetText = [](TXColumn *, int, QString &s, TTextKind kind) {
        if (kind == tkDisplay)
            s = QStringLiteral("<") + s + QStringLiteral(">");
    };
    t.grid->GetTotalText(t.column, footerRow, text, tkDisplay);
    EXPECT_EQ(text, QStringLiteral("<segundo>"));
}

TEST(GridTotalsOnScreen, AnEditRecalculatesOnceItIsPosted)
{
    // ManualTimers holds the grid's delayed timers until fireAll runs them, so the test controls
    // when recalculation happens.
    ManualTimers timers;
    GridWindow w(4);
    TXCustomDBGrid &g = *w.grid;
    for (const char *name : {"placa", "tara"}) {
        TXColumn *c = g.Columns().Add();
        c->SetFieldName(QString::fromLatin1(name));
    }
    TXColumn *tara = g.Columns().Items(1);
    tara->TotalFooter()->SetTotalResult(trCalcValue);
    tara->TotalFooter()->SetFormat(QStringLiteral("%d kg"));
    g.Columns().Items(0)->TotalFooter()->SetCaption(QStringLiteral("Total"));
    g.SetOptionsEx(g.OptionsEx().Include(dgTotalFooter));
    g.SetDataSource(&w.source);
    w.show();
    timers.fireAll();
    // The tara values of the fixture's four records. Record 2 holds 7074.
    const int sum = (7037 + 7074 + 7111 + 7148);
    EXPECT_EQ(tara->TotalFooter()->Value().toInt(), sum);

    w.dataSet.setRecNo(2);
    w.dataSet.edit();
    // The edit is not yet posted, so firing the timers must not change the total.
    w.field("tara")->setValue(8000);
    timers.fireAll();
    EXPECT_EQ(tara->TotalFooter()->Value().toInt(), sum) << "no recalculation while editing";
    w.dataSet.post();
    EXPECT_EQ(timers.pending(), 1) << "the post asks for one delayed recalculation";
    EXPECT_EQ(timers.timers.front()->interval, GridNotifyDelay);
    timers.fireAll();
    // 7074 is replaced by 8000. The caption carries the "%d kg" format.
    EXPECT_EQ(tara->TotalFooter()->Value().toInt(), sum - 7074 + 8000);
    EXPECT_EQ(tara->TotalFooter()->Caption(), QStringLiteral("%1 kg").arg(sum - 7074 + 8000));
    // The recalculation walks every record but leaves record 2 current.
    EXPECT_EQ(w.dataSet.recNo(), 2);
    screenshot(w.window, QStringLiteral("grid_totals_footer"));
}

TEST(GridTotals, TheTotalsFontFollowsTheParentsFontUntilSet)
{
    GridWindow w(1);
    TXCustomDBGrid &g = *w.grid;
    ASSERT_TRUE(g.ParentFont());
    QFont bigger = w.window.font();
    bigger.setPointSize(bigger.pointSize() + 3);
    w.window.setFont(bigger);
    QApplication::processEvents();
    EXPECT_TRUE(g.ParentFont()) << "copying the parent's font is no font of its own";
    EXPECT_EQ(g.Totals().Font().Font().pointSize(), bigger.pointSize());
    TFont own(QFont(QStringLiteral("DejaVu Sans"), 7));
    // Giving the totals a font of their own clears the grid's ParentFont.
    g.Totals().SetFont(own);
    EXPECT_FALSE(g.ParentFont());
}

TEST(GridTotalsOnScreen, TotalCellsMergeWithoutTotalColumnLines)
{
    const bool themed = ThemesActive();
    SetThemesActive(false);
    {
        GridWindow w(3);
        addFormColumns(*w.grid);
        TXCustomDBGrid &g = *w.grid;
        const TColor face = RGBColor(210, 230, 210);
        g.Gradient().SetActive(false); // plain faces, as every grid of the program
        g.Totals().SetColor(face);
        g.SetFixedStyle(fsDefault);
        // The footer is turned on and its box turned off. Without dgTotalColLines, neighbouring
        // total cells are painted as one face.
        g.SetOptionsEx((g.OptionsEx() | TXDBGridOptionsEx{dgTotalFooter})
                       - TXDBGridOptionsEx{dgTotalFooterBox});
        g.SetDataSource(&w.source);
        w.show();
        const int footer = g.RowCount() - 1;
        const QRect cell = g.CellRect(3, footer);
        // The pixel just right of the cell, where a column line would be drawn. The 0xFFFFFF mask
        // drops alpha before comparing.
        const QPoint line(cell.right() + 1, cell.center().y());
        const QRgb faceRgb = ColorToQColor(face, g.palette()).rgb();
        ASSERT_TRUE(g.Options().Contains(dgColLines));
        EXPECT_EQ(w.grab().pixel(line) & 0xFFFFFF, faceRgb & 0xFFFFFF)
            << "no column line between the totals";
        EXPECT_EQ(w.grab().pixel(cell.right(), cell.center().y()) & 0xFFFFFF, faceRgb & 0xFFFFFF)
            << "nor a right edge inside the cell";
        screenshot(w.window, QStringLiteral("grid_totals_merged"));

        // Adding dgTotalColLines brings the separating line back between the totals.
        g.SetOptionsEx(g.OptionsEx() | TXDBGridOptionsEx{dgTotalColLines});
        EXPECT_NE(w.grab().pixel(line) & 0xFFFFFF, faceRgb & 0xFFFFFF)
            << "with total column lines the line is back";
    }
    SetThemesActive(themed);
}

TEST(GridTotalsOnScreen, RightToLeftTheFirstTotalRowHasItsLineOnTheLeft)
{
    const bool themed = ThemesActive();
    SetThemesActive(false);
    for (const TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(int(mode));
        GridWindow w(3);
        addFormColumns(*w.grid);
        TXCustomDBGrid &g = *w.grid;
        g.SetFixedStyle(fsSoft);
        g.Gradient().SetActive(false);
        g.SetOptionsEx(g.OptionsEx() | TXDBGridOptionsEx{dgTotalFooter, dgTotalColLines});
        g.SetBiDiMode(mode);
        g.SetDataSource(&w.source);
        w.show();
        const QRect cell = g.CellRect(3, g.RowCount() - 1);
        const QImage picture = w.grab();
        const QRgb line = ColorToQColor(cl3DDkShadow, g.palette()).rgb() & 0xFFFFFF;
        const int y = cell.center().y();
        // The line drawn in cl3DDkShadow sits on the cell's left edge in right-to-left mode and on
        // its right edge in left-to-right mode.
        EXPECT_EQ((picture.pixel(cell.left(), y) & 0xFFFFFF) == line, mode == bdRightToLeft);
        EXPECT_EQ((picture.pixel(cell.right(), y) & 0xFFFFFF) == line, mode == bdLeftToRight);
    }
    SetThemesActive(themed);
}
