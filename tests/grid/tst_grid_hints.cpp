// ctest-labels: gui
// Hints and tool tips: a cut cell shows its full text exactly over the
// cell, titles, headers and totals give their hints, the application's
// handler may change or (by raising) empty a hint, and the grid's Hint
// carries the text even when nothing is displayed.

#include "GridFixture.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridHints.h"
#include "src/grid/XDBGridTotals.h"
#include "tests/support/gui/QtPrinters.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

using namespace gridtest;

namespace {

struct HintGrid : GridWindow
{
    TXColumn *plate;
    TXColumn *owner;
    TXColumn *active;

    HintGrid()
        : GridWindow(6, QSize(420, 260))
    {
        plate = add("placa", 90);
        owner = add("proprietario", 70);
        active = add("ativo", 40);
        active->SetCheckBox(true);
        active->SetCheckBoxValues(QStringLiteral("T;F"));
        grid->SetDataSource(&source);
        show();
    }
    TXColumn *add(const char *field, int width)
    {
        TXColumn *c = grid->Columns().Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->SetWidth(width);
        return c;
    }
    QRect cell(TXColumn *c, int dataRow) const
    {
        return grid->CellRect(grid->DataToRawColumn(c->Index()), grid->TitleOffset() + dataRow);
    }
    QRect title(TXColumn *c) const { return grid->CellRect(grid->DataToRawColumn(c->Index()), 0); }
    TXHintInfo ask(const QPoint &at, bool *shown = nullptr)
    {
        TXHintInfo info;
        const bool s = grid->HintRequest(at, info);
        if (shown)
            *shown = s;
        return info;
    }
};

} // namespace

TEST(GridHints, ACutCellShowsItsFullTextOverTheCell)
{
    HintGrid w;
    TXCustomDBGrid &g = *w.grid;
    const QRect r = w.cell(w.owner, 1);
    bool shown = false;
    const TXHintInfo info = w.ask(r.center(), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Cargas Pereira & Filhos"));
    EXPECT_TRUE(info.UseHintData);
    EXPECT_EQ(info.HintPos, g.viewport()->mapToGlobal(r.topLeft() - QPoint(1, 1)));
    EXPECT_EQ(info.HideTimeout, 2 * ApplicationHintPauses().HidePause);
    EXPECT_EQ(g.HintMode(), 1);
    EXPECT_TRUE(info.CursorRect.contains(r));

    // Shown through the grid's hint machinery: the window lies over the cell.
    TXGridHintControl &control = *g.HintControl();
    control.ShowHintAt(r.center());
    ASSERT_TRUE(control.HintVisible());
    const QRect hint = control.Window()->geometry();
    EXPECT_EQ(hint.topLeft(), info.HintPos);
    EXPECT_GT(hint.width(), r.width()) << "wide enough for the whole text";
    EXPECT_EQ(control.Window()->Caption(), info.HintStr);
    EXPECT_EQ(control.NextPause(), ApplicationHintPauses().ShortPause)
        << "after a tool tip the next one follows quickly";
    // The picture a user sees: the tool tip laid over the grid.
    QPixmap composed = w.window.grab();
    {
        QPainter p(&composed);
        p.drawPixmap(w.window.mapFromGlobal(hint.topLeft()), control.Window()->grab());
    }
    QLabel picture;
    picture.setPixmap(composed);
    picture.resize(composed.size());
    screenshot(picture, QStringLiteral("grid_hint_tooltip"));

    // A text that fits shows no tool tip, unless always asked for.
    const QRect fits = w.cell(w.plate, 1);
    w.ask(fits.center(), &shown);
    EXPECT_FALSE(shown);
    g.SetHintOptions(g.HintOptions().Include(hoAlwaysShowToolTips).Include(hoKeepShowToolTips));
    const TXHintInfo always = w.ask(fits.center(), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(always.HintStr, g.DataCellHintText(1, w.plate));
    EXPECT_EQ(always.HideTimeout, -1) << "kept while the mouse stays in the cell";

    // Leaving the grid gives the base hint back.
    g.SetHint(QStringLiteral("Veículos"));
    g.HintMouseLeave();
    EXPECT_EQ(g.HintMode(), 0);
    EXPECT_EQ(g.Hint(), QStringLiteral("Veículos"));
    control.HideHint();
}

TEST(GridHints, DataHintsAndPictureCells)
{
    HintGrid w;
    TXCustomDBGrid &g = *w.grid;
    g.SetHintOptions(TXHintOptions{hoDataHints, hoShowDataHints});
    bool shown = false;
    w.owner->SetToolTips(false);
    TXHintInfo info = w.ask(w.cell(w.owner, 0).center(), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Rodoviário Serra Azul")) << "the cell text";
    EXPECT_EQ(g.Hint(), info.HintStr);
    EXPECT_EQ(g.HintMode(), 2);
    EXPECT_EQ(g.HintPause(0), ApplicationHintPauses().Pause);
    w.owner->SetHint(QStringLiteral("Dono do veículo"));
    EXPECT_EQ(w.ask(w.cell(w.owner, 0).center()).HintStr, QStringLiteral("Dono do veículo"));

    // A check-box cell is a picture: text only with hoAllowForGraphics.
    EXPECT_TRUE(g.DataCellHintText(0, w.active).isEmpty());
    g.SetHintOptions(g.HintOptions().Include(hoAllowForGraphics));
    EXPECT_EQ(g.DataCellHintText(0, w.active), QStringLiteral("T"));
    EXPECT_EQ(g.DataCellHintText(99, w.active), QString()) << "no such window row";

    // Without hoShowDataHints the text is still the grid's Hint.
    g.SetHintOptions(TXHintOptions{hoDataHints});
    w.ask(w.cell(w.plate, 2).center(), &shown);
    EXPECT_FALSE(shown);
    EXPECT_EQ(g.Hint(), g.DataCellHintText(2, w.plate));
}

TEST(GridHints, TitlesHeadersAndTheApplicationsHandler)
{
    HintGrid w;
    TXCustomDBGrid &g = *w.grid;
    w.plate->Title()->SetCaption(QStringLiteral("Placa"));
    w.owner->Title()->SetHint(QStringLiteral("Quem é o dono"));
    w.owner->Title()->SetHeader(QStringLiteral("Cadastro"));
    w.owner->Title()->SetHeaderHint(QStringLiteral("Dados do cadastro"));
    w.plate->Title()->SetHeader(QStringLiteral("Cadastro"));
    w.plate->Title()->SetHeaderHint(QStringLiteral("Dados do cadastro"));
    QApplication::processEvents();
    struct Asked
    {
        TXColumn *column = nullptr;
        int index = -1;
        THintCell kind = hcData;
    } asked;
    g.OnCellHint = [&](TXCustomDBGrid *, TXColumn *c, int index, THintCell kind, QString &) {
        asked = {c, index, kind};
    };
    bool shown = false;
    const QRect plateTitle = w.title(w.plate);
    TXHintInfo info = w.ask(QPoint(plateTitle.center().x(), plateTitle.bottom() - 2), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Placa")) << "an empty title hint shows the caption";
    EXPECT_EQ(asked.kind, hcTitle);

    // On the header line: that line's part of the header hint, with its index,
    // for the band the two columns share.
    info = w.ask(QPoint(plateTitle.center().x(), plateTitle.top() + 2), &shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Dados do cadastro"));
    EXPECT_EQ(asked.kind, hcHeader);
    EXPECT_EQ(asked.index, 0);
    const QPoint ownerHeader(w.title(w.owner).center().x(), plateTitle.top() + 2);
    EXPECT_TRUE(info.CursorRect.contains(ownerHeader)) << "the band spans both columns";

    // The corner cell gives the filler hint.
    g.SetFillerHint(QStringLiteral("Opções"));
    info = w.ask(QPoint(3, 3));
    EXPECT_EQ(info.HintStr, QStringLiteral("Opções"));
    EXPECT_EQ(asked.kind, hcFiller);

    // Not displayed without hoShowTitleHints, but the grid's Hint has it.
    g.SetHintOptions(g.HintOptions().Exclude(hoShowTitleHints));
    const QRect ownerTitle = w.title(w.owner);
    w.ask(QPoint(ownerTitle.center().x(), ownerTitle.bottom() - 2), &shown);
    EXPECT_FALSE(shown);
    EXPECT_EQ(g.Hint(), QStringLiteral("Quem é o dono"));
    EXPECT_EQ(g.HintMode(), 1);

    // A raising handler empties the hint and goes no further.
    g.SetHintOptions(g.HintOptions().Include(hoShowTitleHints));
    g.OnCellHint = [](TXCustomDBGrid *, TXColumn *, int, THintCell, QString &) {
        throw std::runtime_error("falhou");
    };
    info = w.ask(QPoint(ownerTitle.center().x(), ownerTitle.bottom() - 2), &shown);
    EXPECT_TRUE(info.HintStr.isEmpty());
}

TEST(GridHints, TotalCellsGiveToolTipsAndHints)
{
    HintGrid w;
    TXCustomDBGrid &g = *w.grid;
    g.SetOptionsEx(g.OptionsEx().Include(dgTotalFooter));
    w.owner->TotalFooter()->SetCaption(QStringLiteral("Proprietários cadastrados"));
    w.plate->TotalFooter()->SetCaption(QStringLiteral("Total"));
    w.plate->TotalFooter()->SetHint(QStringLiteral("Total de veículos"));
    QApplication::processEvents();
    const int footerRow = g.RowCount() - 1;
    const QRect ownerTotal = g.CellRect(g.DataToRawColumn(w.owner->Index()), footerRow);
    bool shown = false;
    TXHintInfo info = w.ask(ownerTotal.center(), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Proprietários cadastrados"));
    EXPECT_TRUE(info.UseHintData);
    EXPECT_TRUE(ownerTotal.contains(info.CursorRect)) << "the inset total cell";

    // A total without tool tips passes the request on to the total hints.
    g.SetHintOptions(g.HintOptions().Include(hoTotalHints).Include(hoShowTotalHints));
    w.plate->TotalFooter()->SetToolTips(false);
    const QRect plateTotal = g.CellRect(g.DataToRawColumn(w.plate->Index()), footerRow);
    info = w.ask(plateTotal.center(), &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Total de veículos"));
    EXPECT_EQ(g.Hint(), info.HintStr);
    g.SetIndicatorHint(QStringLiteral("Totais"));
    info = w.ask(QPoint(3, plateTotal.center().y()), &shown);
    EXPECT_EQ(info.HintStr, QStringLiteral("Totais"));
}

// The hint control filters the viewport's events and asks the grid for its
// viewport; torn down after the grid's own destructor it called into an
// object that was no longer a grid. It goes first now.
TEST(GridHints, TheHintControlGoesBeforeTheGridsViewport)
{
    QStringList order;
    {
        HintGrid w;
        QObject::connect(w.grid->HintControl(), &QObject::destroyed,
                         [&] { order << QStringLiteral("hint control"); });
        QObject::connect(w.grid->viewport(), &QObject::destroyed,
                         [&] { order << QStringLiteral("viewport"); });
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("hint control"), QStringLiteral("viewport")}));
}
