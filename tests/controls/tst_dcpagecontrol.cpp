// ctest-labels: gui
#include "lib/core/Exception.h"
#include "src/controls/DCBrushImage.h"
#include "src/controls/DCEditButton.h"
#include "src/controls/DCImageList.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/DCResources.h"
#include "tests/support/gui/LayoutChecks.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Writes a PNG of `widget` when MDFE_SCREENSHOTS names a folder.
void screenshot(QWidget &widget, const QString &name)
{
    // With the variable unset or empty, nothing is written. mkpath creates nested folders and also
    // succeeds when the folder already exists.
    const QString folder = qEnvironmentVariable("MDFE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QColor pixelAt(QWidget &widget, const QPoint &pt)
{
    // The widget is grabbed afresh on each call, and pt is in the widget's own coordinates.
    return widget.grab().toImage().pixelColor(pt);
}

int captionWidth(const QWidget &w, const QString &text)
{
    // Measures with the widget's font on an off-screen image, so the result does not depend on the
    // widget being shown.
    QImage device(1, 1, QImage::Format_RGB32);
    return QFontMetrics(w.font(), &device).horizontalAdvance(text);
}

// A window holding one page control with a page per caption, each page
// with a line edit, built as a form being loaded.
struct PageForm
{
    // Pages are created between BeginLoading and EndLoading, so they are added, ordered and
    // activated as one batch. Tab order follows the caption order.
    explicit PageForm(const QStringList &captions, QSize size = QSize(420, 240))
    {
        window.resize(size);
        auto *layout = new QVBoxLayout(&window);
        // The outside edit gives the focus and accelerator tests a widget that does not belong to
        // the page control.
        outside = new QLineEdit(&window);
        outside->setObjectName(QStringLiteral("outside"));
        layout->addWidget(outside);
        control = new TDCPageControl(&window);
        control->setObjectName(QStringLiteral("pgc"));
        // A stretch of 1 gives the control all the height the edit leaves.
        layout->addWidget(control, 1);
        control->BeginLoading();
        control->SetTabPosition(tbTop);
        for (int i = 0; i < captions.size(); ++i) {
            auto *page = new TDCPage(control);
            page->setObjectName(QStringLiteral("page%1").arg(i));
            page->SetCaption(captions.at(i));
            page->SetColor(clWhite);
            page->SetTabOrder(i);
            auto *edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("edit%1").arg(i));
            edit->move(10, 10);
            pages.append(page);
            edits.append(edit);
        }
        // With an empty caption list there is no page to activate, and none is set.
        if (!pages.isEmpty())
            control->SetActivePage(pages.first());
        control->EndLoading();
    }

    void show()
    {
        window.show();
        // The window is activated and events are processed, so the focus changes and key clicks in
        // the tests reach this window.
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    // TabRect is in the control's coordinates, so its centre serves as a click or hit-test point
    // on the control.
    QPoint tabCentre(int page) const { return pages.at(page)->TabRect().center(); }

    QWidget window;
    QLineEdit *outside = nullptr;
    TDCPageControl *control = nullptr;
    QList<TDCPage *> pages;
    QList<QLineEdit *> edits;
};

QStringList emissionCaptions()
{
    // Each caption puts & before its digit, so Alt with that digit reaches the page.
    return {QStringLiteral("&1. Informações do percurso"), QStringLiteral("&2. Rodoviário"),
            QStringLiteral("&3. Documentos"), QStringLiteral("&4. Totais"),
            QStringLiteral("&5. Informações adicionais")};
}

// More tabs than a 420-pixel strip holds.
QStringList twelveCaptions()
{
    QStringList captions;
    for (int i = 0; i < 12; ++i)
        captions << QStringLiteral("Página %1").arg(i);
    return captions;
}

} // namespace

// ------------------------------------------------------------ page model --

TEST(DCPageModel, LoadingSortsPagesByTabOrderAndKeepsTheStoredActivePage)
{
    QWidget window;
    auto *control = new TDCPageControl(&window);
    control->BeginLoading();
    // Pages are created with scrambled tab orders. EndLoading sorts them by TabOrder, so Page(i)
    // ends up with caption P<i>, index i and order i.
    const int stored[] = {3, 0, 8, 5, 1, 7, 2, 6, 4};
    QList<TDCPage *> created;
    for (int order : stored) {
        auto *page = new TDCPage(control);
        page->SetCaption(QStringLiteral("P%1").arg(order));
        page->SetTabOrder(order);
        created.append(page);
    }
    // The active page is held as a pointer, so it is still the same page after the sort moves it
    // to index 5.
    control->SetActivePage(created.at(3)); // "P5"
    control->EndLoading();
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(control->Page(i)->Caption(), QStringLiteral("P%1").arg(i));
        EXPECT_EQ(control->Page(i)->PageIndex(), i);
        EXPECT_EQ(control->Page(i)->TabOrder(), i);
    }
    EXPECT_EQ(control->ActivePage(), created.at(3));
}

TEST(DCPageModel, ControlWithoutPagesHasNoActivePageAndPaintsItsColour)
{
    QWidget window;
    window.resize(200, 120);
    auto *control = new TDCPageControl(&window);
    // With no pages, the whole area inside the border shows the control's colour.
    control->SetColor(clYellow);
    control->setGeometry(0, 0, 200, 120);
    control->BeginLoading();
    control->EndLoading();
    window.show();
    EXPECT_EQ(control->ActivePage(), nullptr);
    // Inside the border, the strip's place included, everything is the colour.
    EXPECT_EQ(pixelAt(*control, QPoint(100, 60)), QColor(Qt::yellow));
    // y = 115 is near the bottom, where the default bottom strip would be drawn.
    EXPECT_EQ(pixelAt(*control, QPoint(100, 115)), QColor(Qt::yellow));
}

TEST(DCPageModel, HidingTheActivePageRemovesItsTabButKeepsItsContent)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    form.show();
    TDCPageControl *pc = form.control;
    pc->SetActivePage(form.pages.at(1));
    const QRect cBefore = form.pages.at(2)->TabRect();

    // Hiding the active page keeps it active and its widget visible; only its tab leaves the
    // strip, which now holds 2 tabs.
    form.pages.at(1)->SetPageVisible(false);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(1));
    EXPECT_TRUE(form.pages.at(1)->isVisible());
    EXPECT_TRUE(form.pages.at(1)->TabRect().isEmpty());
    EXPECT_EQ(pc->Pages().VisibleCount(), 2);
    // C moved left into B's place at once.
    EXPECT_LT(form.pages.at(2)->TabRect().left(), cBefore.left());
    // Hit-testing at the new tab position finds C.
    EXPECT_EQ(pc->PageAtPos(form.tabCentre(2).x(), form.tabCentre(2).y()), form.pages.at(2));

    form.pages.at(1)->SetPageVisible(true);
    // VisibleIndex maps a strip position to a page index. With every page shown again the mapping
    // is the identity, and C's tab returns to its old rect.
    EXPECT_EQ(pc->Pages().VisibleIndex(0), 0);
    EXPECT_EQ(pc->Pages().VisibleIndex(1), 1);
    EXPECT_EQ(pc->Pages().VisibleIndex(2), 2);
    EXPECT_EQ(form.pages.at(2)->TabRect(), cBefore);
}

TEST(DCPageModel, PageIndexMovesThePageAndRefusesIndexesOutsideTheList)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    TDCPage *c = form.pages.at(2);
    // Moving C to index 0 renumbers TabOrder to match, giving the order C, A, B.
    c->SetPageIndex(0);
    EXPECT_EQ(form.control->Page(0), c);
    EXPECT_EQ(c->TabOrder(), 0);
    EXPECT_EQ(form.control->Page(1)->Caption(), QStringLiteral("A"));
    // The strip follows the new order, a hidden page still left out.
    form.control->Page(1)->SetPageVisible(false);
    form.pages.at(1)->SetPageIndex(1);
    EXPECT_EQ(form.control->Page(2)->Caption(), QStringLiteral("A"));
    EXPECT_EQ(form.control->Pages().VisibleCount(), 2);
    for (int pos = 0; pos < 2; ++pos)
        EXPECT_TRUE(form.control->Page(form.control->Pages().VisibleIndex(pos))->PageVisible());

    // An index outside 0..count-1 throws EListError with a message that states the allowed range;
    // with 3 pages, 3 and -1 both fail. The list is left as it was, so C stays at index 0.
    try {
        c->SetPageIndex(3);
        FAIL() << "no error for PageIndex 3";
    } catch (const EListError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("3 is an invalid PageIndex value.  PageIndex must be "
                                              "between 0 and 2"));
    }
    EXPECT_THROW(c->SetPageIndex(-1), EListError);
    EXPECT_EQ(form.control->Page(0), c);

    // A page with no control reports PageIndex -1 and ignores SetPageIndex.
    TDCPage alone;
    alone.SetPageIndex(5); // no control: ignored
    EXPECT_EQ(alone.PageIndex(), -1);
}

TEST(DCPageModel, ChangingVetoIsAskedAndFindNextPageSkipsRefusedAndHiddenPages)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                   QStringLiteral("D")});
    TDCPageControl *pc = form.control;
    int asked = 0;
    int changes = 0;
    pc->OnChange = [&](QObject *) { ++changes; };
    // The veto runs before the switch. Refusing while A is active keeps A active, and OnChange
    // never fires.
    pc->OnChanging = [&](QObject *, bool &allow) {
        ++asked;
        if (pc->ActivePage() == form.pages.at(0))
            allow = false;
    };
    pc->SetActivePage(form.pages.at(2));
    EXPECT_EQ(pc->ActivePage(), form.pages.at(0));
    EXPECT_GT(asked, 0);
    EXPECT_EQ(changes, 0);

    pc->OnChanging = nullptr;
    form.pages.at(1)->SetPageVisible(false);
    form.pages.at(2)->setEnabled(false);
    // With the third argument true, hidden B and disabled C are skipped: forward from A reaches D,
    // and backward wraps straight to D. With false, forward from A accepts the hidden B.
    EXPECT_EQ(pc->FindNextPage(form.pages.at(0), true, true), form.pages.at(3));
    EXPECT_EQ(pc->FindNextPage(form.pages.at(0), false, true), form.pages.at(3));
    EXPECT_EQ(pc->FindNextPage(form.pages.at(0), true, false), form.pages.at(1));
    // The start page is the last candidate of the cycle.
    form.pages.at(3)->SetPageVisible(false);
    // With D hidden as well, only A itself is left. Once A is disabled nothing qualifies, so the
    // result is nullptr and SelectNextPage returns false.
    EXPECT_EQ(pc->FindNextPage(form.pages.at(0), true, true), form.pages.at(0));
    form.pages.at(0)->setEnabled(false);
    EXPECT_EQ(pc->FindNextPage(form.pages.at(0), true, true), nullptr);
    EXPECT_FALSE(pc->SelectNextPage(true));

    // With the handler removed, one switch fires OnChange exactly once.
    pc->SetActivePage(form.pages.at(3));
    EXPECT_EQ(changes, 1);
}

TEST(DCPageModel, LoadingSkipsADisabledStoredPageAndStopsWhenEveryPageIsRefused)
{
    {
        PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        form.control->BeginLoading();
        // The stored active page is disabled, so EndLoading activates the next page, B, instead.
        form.pages.at(0)->setEnabled(false);
        form.control->SetActivePage(form.pages.at(0));
        form.control->EndLoading();
        EXPECT_EQ(form.control->ActivePage(), form.pages.at(1));
    }
    {
        // A handler letting disabled pages through cannot keep loading going.
        PageForm form({QStringLiteral("A"), QStringLiteral("B")});
        form.control->BeginLoading();
        for (TDCPage *p : form.pages)
            p->setEnabled(false);
        // Every page is disabled and the handler allows each switch; the check is only that
        // EndLoading returns with some page active.
        form.control->OnChanging = [](QObject *, bool &allow) { allow = true; };
        form.control->EndLoading();
        EXPECT_NE(form.control->ActivePage(), nullptr);
    }
}

TEST(DCPageModel, RemovingAPageActivatesTheNextAndAMovedPageKeepsItsTab)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    PageForm other({QStringLiteral("X")});
    TDCPage *b = form.pages.at(1);
    form.control->SetActivePage(b);
    // Moving the active B to another control makes the old control activate the next page, C. B
    // becomes a child of the other control and keeps a visible tab there.
    b->SetPageControl(other.control);
    EXPECT_EQ(form.control->PageCount(), 2);
    EXPECT_EQ(form.control->ActivePage(), form.pages.at(2));
    EXPECT_EQ(b->parentWidget(), other.control);
    EXPECT_EQ(other.control->PageCount(), 2);
    EXPECT_TRUE(b->PageVisible());
    EXPECT_EQ(other.control->Pages().VisibleCount(), 2);

    // Deleting the active C activates A, the only page left. Deleting A then leaves no active
    // page.
    delete form.pages.at(2);
    EXPECT_EQ(form.control->PageCount(), 1);
    EXPECT_EQ(form.control->ActivePage(), form.pages.at(0));
    delete form.pages.at(0);
    EXPECT_EQ(form.control->ActivePage(), nullptr);
}

TEST(DCPageModel, SwitchingShowsTheNewPageAndHidesTheOld)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B")});
    form.show();
    QStringList events;
    for (TDCPage *page : form.pages) {
        page->OnShow = [&events](QObject *p) { events << QStringLiteral("show ") + static_cast<TDCPage *>(p)->Caption(); };
        page->OnHide = [&events](QObject *p) { events << QStringLiteral("hide ") + static_cast<TDCPage *>(p)->Caption(); };
    }
    // The new page is shown before the old one is hidden.
    form.control->SetActivePage(form.pages.at(1));
    EXPECT_EQ(events, (QStringList{QStringLiteral("show B"), QStringLiteral("hide A")}));
    EXPECT_TRUE(form.pages.at(1)->isVisible());
    EXPECT_FALSE(form.pages.at(0)->isVisible());
    // Setting none hides the active page.
    form.control->SetActivePage(nullptr);
    EXPECT_FALSE(form.pages.at(1)->isVisible());
    // A page of another control is ignored.
    PageForm other({QStringLiteral("X")});
    // The active page is still null from the previous step, and the other control's page is not
    // taken.
    form.control->SetActivePage(other.pages.at(0));
    EXPECT_EQ(form.control->ActivePage(), nullptr);
}

TEST(DCPageModel, WhileDesigningEveryPageHasATabAndAnOutline)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // At run time the hidden page has no tab. SetDesigning(true) gives every page a tab, so C
    // moves from strip position 1 to 2.
    form.pages.at(1)->SetPageVisible(false);
    form.show();
    EXPECT_TRUE(form.pages.at(1)->TabRect().isEmpty());
    form.control->SetDesigning(true);
    EXPECT_FALSE(form.pages.at(1)->TabRect().isEmpty());
    EXPECT_EQ(form.control->TabPositionOf(form.pages.at(2)), 2);
    // The page's top row may hold only navy outline pixels and white, with navy on over a quarter
    // of the width. The middle, 5 pixels above the bottom, stays the page colour.
    const QImage page = form.pages.at(0)->grab().toImage();
    int navy = 0;
    for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, 0);
        navy += c == ToQColor(clNavy);
        ASSERT_TRUE(c == ToQColor(clNavy) || c == QColor(Qt::white)) << x;
    }
    EXPECT_GT(navy, page.width() / 4);
    EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() - 5), QColor(Qt::white));
    form.control->SetDesigning(false);
    EXPECT_TRUE(form.pages.at(1)->TabRect().isEmpty());
}

// --------------------------------------------------------- user actions --

TEST(DCPageControlInput, ClickCtrlTabArrowsAndAcceleratorsSwitchPages)
{
    // The window is wide enough for all five tabs to fit; page 2 is then hidden.
    PageForm form(emissionCaptions(), QSize(900, 260));
    form.show();
    TDCPageControl *pc = form.control;
    form.pages.at(2)->SetPageVisible(false);

    form.outside->setFocus();
    // A click on an inactive tab switches pages but leaves the focus where it was.
    QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, form.tabCentre(3));
    EXPECT_EQ(pc->ActivePage(), form.pages.at(3));
    EXPECT_EQ(QApplication::focusWidget(), form.outside);
    // A click on the active tab gives the control the focus.
    QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, form.tabCentre(3));
    EXPECT_EQ(QApplication::focusWidget(), pc);

    struct Step
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // The steps run in sequence, each from the page the previous one left. From page 3, Ctrl+Tab
    // goes to 4, then wraps to 0; Ctrl+Shift+Tab goes back to 4, then 3, then 1, skipping the
    // hidden page 2.
    const Step steps[] = {
        {"ctrl+tab", Qt::Key_Tab, Qt::ControlModifier, 4},
        {"ctrl+tab wraps", Qt::Key_Tab, Qt::ControlModifier, 0},
        {"ctrl+shift+tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4},
        {"ctrl+shift+tab skips the hidden page", Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, 3},
        {"ctrl+shift+tab again", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    // From inside a page the focus follows into the new page's first control.
    form.edits.at(3)->setFocus();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Each key goes to whichever widget has the focus, so it follows the focus into each new
        // page's edit.
        QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
        EXPECT_EQ(pc->ActivePage(), form.pages.at(s.expected));
        EXPECT_EQ(QApplication::focusWidget(), form.edits.at(s.expected));
    }

    // Arrows act while the control itself has the focus.
    pc->setFocus();
    // From page 1, Right skips the hidden page 2 and lands on 3, and Left returns to 1.
    QTest::keyClick(pc, Qt::Key_Right);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(3));
    QTest::keyClick(pc, Qt::Key_Left);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(1));
    // An arrow a page's control leaves unhandled does not turn the pages.
    auto *plain = new QWidget(form.pages.at(1));
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->show();
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Right);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(1));

    // Alt with the caption's letter, from a control outside the page control.
    form.outside->setFocus();
    // Alt+5 matches "&5." and selects page 4. Alt+3 names the hidden page 2 and is ignored.
    QTest::keyClick(form.outside, Qt::Key_5, Qt::AltModifier);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(4));
    // A hidden page's accelerator does nothing.
    QTest::keyClick(form.outside, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(4));
    // Ctrl+Tab outside the control is not the control's.
    QTest::keyClick(form.outside, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(4));
}

TEST(DCPageControlInput, NestedControlKeepsItsOwnActivePage)
{
    PageForm form({QStringLiteral("&Geral"), QStringLiteral("&Rodoviário")}, QSize(500, 320));
    // The inner control is a child of the outer control's second page.
    auto *inner = new TDCPageControl(form.pages.at(1));
    inner->setGeometry(10, 40, 400, 160);
    inner->BeginLoading();
    auto *veiculos = new TDCPage(inner);
    veiculos->SetCaption(QStringLiteral("&Veículos"));
    auto *condutores = new TDCPage(inner);
    condutores->SetCaption(QStringLiteral("&Condutores"));
    auto *innerEdit = new QLineEdit(condutores);
    inner->SetActivePage(veiculos);
    inner->EndLoading();
    form.show();

    form.control->SetActivePage(form.pages.at(1));
    // Alt+C from outside reaches the inner "&Condutores" while its parent page is active, and the
    // outer control keeps page 1.
    QTest::keyClick(form.outside, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(inner->ActivePage(), condutores);
    EXPECT_EQ(form.control->ActivePage(), form.pages.at(1));

    // Switching the outer control away and back does not reset the inner control's active page.
    form.control->SetActivePage(form.pages.at(0));
    form.control->SetActivePage(form.pages.at(1));
    EXPECT_EQ(inner->ActivePage(), condutores);

    // Ctrl+Tab inside the nested control switches the outer control's pages,
    // the one whose strip the key reaches first.
    innerEdit->setFocus();
    QTest::keyClick(innerEdit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form.control->ActivePage(), form.pages.at(0));
    EXPECT_EQ(inner->ActivePage(), condutores);
}

TEST(DCPageControlInput, OnDrawTabGetsTheStripPositionAndCanReplaceTheDrawing)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // With A hidden, B and C hold strip positions 0 and 1. The handler receives positions, not
    // page indexes, and replaces the drawing of position 1 (C) with green.
    form.pages.at(0)->SetPageVisible(false);
    form.show();
    QList<int> positions;
    form.control->OnDrawTab = [&](TDCCustomPageControl *, QPainter &canvas, int position,
                                  const QRect &rect, bool, bool &defaultDraw) {
        positions.append(position);
        if (position == 1) {
            canvas.fillRect(rect, Qt::green);
            defaultDraw = false;
        }
    };
    // repaint paints at once, so the handler has run before the checks.
    form.control->repaint();
    EXPECT_EQ(positions, (QList<int>{0, 1}));
    const QImage shot = form.control->grab().toImage();
    EXPECT_EQ(shot.pixelColor(form.tabCentre(2)), QColor(Qt::green));
}

// ------------------------------------------------------------ tab strip --

TEST(DCTabStrip, TabsAreLaidOutFromTheCaptionsAfterTheLeftButton)
{
    PageForm form({QStringLiteral("Um"), QStringLiteral("Dois"), QStringLiteral("Três")});
    form.show();
    TDCPageControl *pc = form.control;
    const QRect strip = pc->TabsRect();
    // With tabs on top, the strip starts at (2,2) inside the border, spans the width less 4, and
    // is StripThickness tall, which is 6 + CaptionHeight + 3.
    EXPECT_EQ(strip, QRect(2, 2, pc->width() - 4, pc->StripThickness()));
    EXPECT_EQ(pc->StripThickness(), 6 + pc->CaptionHeight() + 3);
    // The first tab starts 4 + 13 + 2 = 19 pixels into the strip, even while the left button is
    // hidden.
    int left = strip.left() + 4 + 13 + 2;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect r = form.pages.at(i)->TabRect();
        EXPECT_EQ(r.left(), left);
        // Each tab is its caption width plus 10 and CaptionHeight + 6 tall, sits on the strip's
        // bottom, and starts where the previous tab ends.
        EXPECT_EQ(r.width(), captionWidth(*pc, form.pages.at(i)->Caption()) + 10);
        EXPECT_EQ(r.top() + r.height(), strip.top() + strip.height());
        EXPECT_EQ(r.height(), pc->CaptionHeight() + 6);
        EXPECT_TRUE(form.pages.at(i)->FullyShown());
        left += r.width();
    }
    EXPECT_FALSE(pc->LeftButton()->Visible());
    EXPECT_FALSE(pc->RightButton()->Visible());

    // A fixed tab width, and tabs at the bottom (the default position).
    pc->SetTabWidth(60);
    // With a fixed width of 60, the third tab starts at left + 4 + 15 + 2·60, and its top is 3
    // below the strip's top: (6 + CaptionHeight + 3) − (CaptionHeight + 6) = 3.
    EXPECT_EQ(form.pages.at(2)->TabRect(), QRect(strip.left() + 4 + 15 + 120, strip.top() + 3, 60,
                                                 pc->CaptionHeight() + 6));
    TDCPageControl fresh;
    EXPECT_EQ(fresh.TabPosition(), tbBottom);
    pc->SetTabPosition(tbBottom);
    // At the bottom, the strip ends 2 pixels above the control's bottom, and the tabs line up with
    // the strip's top.
    EXPECT_EQ(pc->TabsRect().top() + pc->TabsRect().height(), pc->height() - 2);
    EXPECT_EQ(form.pages.at(0)->TabRect().top(), pc->TabsRect().top());
    // A negative height is ignored, and the height stays 0.
    pc->SetTabHeight(-5); // ignored
    EXPECT_EQ(pc->TabHeight(), 0);
}

TEST(DCTabStrip, LeftTabsStackFromTheTopAndTheStripFitsTheWidestCaption)
{
    PageForm form({QStringLiteral("Curto"), QStringLiteral("Um pouco mais longo")});
    TDCPageControl *pc = form.control;
    pc->SetTabPosition(tbLeft);
    const int widest = captionWidth(*pc, QStringLiteral("Um pouco mais longo"));
    // On the left, the strip is the widest caption plus 18 wide. StripThickness becomes
    // CaptionHeight + 7, which is also each tab's height.
    EXPECT_EQ(pc->StripWidth(), widest + 18);
    EXPECT_EQ(pc->StripThickness(), pc->CaptionHeight() + 7);
    const QRect strip = pc->TabsRect();
    const int buttonHeight = pc->StripThickness() - 4;
    // The second tab sits below a 6-pixel margin, a button StripThickness − 4 tall, and the first
    // tab. It starts 4 in from the strip's left and is the strip's width less 4 wide.
    EXPECT_EQ(form.pages.at(1)->TabRect(),
              QRect(strip.left() + 4, strip.top() + 6 + buttonHeight + pc->StripThickness(),
                    strip.width() - 4, pc->StripThickness()));
    // The page sits right of the strip.
    EXPECT_EQ(form.pages.at(0)->geometry().left(), strip.left() + strip.width());
}

TEST(DCTabStrip, TabsThatDoNotFitScrollWithTheButtonsAndTheTimer)
{
    PageForm form(twelveCaptions(), QSize(420, 200));
    form.show();
    TDCPageControl *pc = form.control;
    EXPECT_TRUE(pc->RightButton()->Visible());
    EXPECT_FALSE(pc->LeftButton()->Visible());
    int cut = -1;
    // cut is the first tab not fully shown. It must exist past the first tab, and its right edge
    // stays at least 4 pixels left of the right button.
    for (int i = 0; i < 12 && cut < 0; ++i) {
        if (!form.pages.at(i)->FullyShown())
            cut = i;
    }
    ASSERT_GT(cut, 0);
    const QRect rightButton = pc->RightButton()->BoundsRect();
    EXPECT_LE(form.pages.at(cut)->TabRect().right(), rightButton.left() - 4);

    // One click scrolls by one tab, and tab 0 leaves the strip with an empty rect.
    QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, rightButton.center());
    EXPECT_EQ(pc->FirstShown(), 1);
    EXPECT_TRUE(pc->LeftButton()->Visible());
    EXPECT_TRUE(form.pages.at(0)->TabRect().isEmpty());

    // Held down: each timer tick scrolls once more, the release once again.
    auto *timer = pc->findChild<QTimer *>(QStringLiteral("autoRepeat"));
    ASSERT_NE(timer, nullptr);
    QTest::mousePress(pc, Qt::LeftButton, Qt::NoModifier, rightButton.center());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 200);
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
    EXPECT_EQ(pc->FirstShown(), 2);
    QTest::mouseRelease(pc, Qt::LeftButton, Qt::NoModifier, rightButton.center());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(pc->FirstShown(), 3);

    const QRect leftButton = pc->LeftButton()->BoundsRect();
    // Three left clicks go from 3 back to 0, and the left button hides again.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, leftButton.center());
    EXPECT_EQ(pc->FirstShown(), 0);
    EXPECT_FALSE(pc->LeftButton()->Visible());

    // Activating a page beyond the strip scrolls it into view.
    pc->SetActivePage(form.pages.at(11));
    EXPECT_TRUE(form.pages.at(11)->FullyShown());
    EXPECT_FALSE(form.pages.at(11)->TabRect().isEmpty());
    EXPECT_GT(pc->FirstShown(), 0);

    // Growing the control scrolls back as far as every tab still fits.
    form.window.resize(2000, 200);
    QApplication::processEvents();
    EXPECT_EQ(pc->FirstShown(), 0);
    EXPECT_FALSE(pc->RightButton()->Visible());
    screenshot(form.window, QStringLiteral("pagecontrol-scrolled"));
}

TEST(DCTabStrip, GrowingScrollsBackOnlyUntilTheRightButtonWouldBeNeeded)
{
    PageForm form(twelveCaptions(), QSize(420, 200));
    form.show();
    TDCPageControl *pc = form.control;
    pc->SetActivePage(form.pages.at(11));
    const int scrolled = pc->FirstShown();
    ASSERT_GT(scrolled, 2);
    // Room for about one more tab.
    const int oneTab = form.pages.at(scrolled)->TabRect().width();
    form.window.resize(form.window.width() + oneTab + 10, 200);
    QApplication::processEvents();
    EXPECT_GT(pc->FirstShown(), 0);
    EXPECT_LT(pc->FirstShown(), scrolled);
    EXPECT_FALSE(pc->RightButton()->Visible());
}

TEST(DCTabStrip, CloseButtonShowsWithTheOptionAndTakesItsPlaceOnTheStrip)
{
    PageForm form({QStringLiteral("A"), QStringLiteral("B")});
    form.show();
    TDCPageControl *pc = form.control;
    TDCEditButton *close = pc->CloseButton();
    ASSERT_NE(close, nullptr);
    // The close button exists under the name $close$ from the start, 16 wide and hidden until the
    // option is set.
    EXPECT_EQ(close, pc->Buttons()->FindByName(QStringLiteral("$close$")));
    EXPECT_EQ(close->CommandValue(), 48129u);
    EXPECT_FALSE(close->Visible());
    EXPECT_EQ(close->GetWidth(), 16);

    pc->SetOptions(pcShowCloseButton);
    EXPECT_TRUE(close->Visible());
    // Once shown, it sits 4 pixels in from the right edge, 2 below the strip's top, and is
    // StripThickness − 4 tall.
    EXPECT_EQ(close->BoundsRect(),
              QRect(pc->width() - 16 - 4, pc->TabsRect().top() + 2, 16, pc->StripThickness() - 4));
    int clicks = 0;
    close->OnClick = [&](TDCEditButton *) { ++clicks; };
    // The click runs OnClick but does not change the active page.
    QTest::mouseClick(pc, Qt::LeftButton, Qt::NoModifier, close->BoundsRect().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pc->ActivePage(), form.pages.at(0));

    pc->SetOptions(0);
    EXPECT_FALSE(close->Visible());
}

TEST(DCTabStrip, ConfigurationStyleStripColoursAndHotTab)
{
    PageForm form({QStringLiteral("Geral"), QStringLiteral("Impressão"), QStringLiteral("E-mail")});
    TDCPageControl *pc = form.control;
    pc->SetDrawStyle(fsFlat);
    pc->SetTabColor(clSilver);
    pc->SetColor(clWhite);
    form.show();
    const QImage shot = pc->grab().toImage();
    const QRect active = form.pages.at(0)->TabRect();
    const QRect other = form.pages.at(1)->TabRect();
    // Sample away from the captions and the edges.
    EXPECT_EQ(shot.pixelColor(active.left() + 3, active.top() + 3), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(other.left() + 3, other.top() + 4), QColor(0xC0, 0xC0, 0xC0));
    // The rest of the strip is the tab colour too.
    const QRect strip = pc->TabsRect();
    EXPECT_EQ(shot.pixelColor(strip.right() - 3, strip.top() + 2), QColor(0xC0, 0xC0, 0xC0));
    // fsFlat: a one-pixel border.
    EXPECT_EQ(pc->InnerRect(), pc->rect().adjusted(1, 1, -1, -1));

    // Hovering a tab sets HotPage. Moving onto the bare strip, or into the page widget, clears it.
    QTest::mouseMove(pc, other.center());
    EXPECT_EQ(pc->HotPage(), form.pages.at(1));
    // Off the tabs on the strip, and down into the page.
    QTest::mouseMove(pc, QPoint(strip.right() - 3, strip.top() + 2));
    EXPECT_EQ(pc->HotPage(), nullptr);
    QTest::mouseMove(pc, other.center());
    EXPECT_EQ(pc->HotPage(), form.pages.at(1));
    QTest::mouseMove(form.pages.at(0), QPoint(50, 50));
    EXPECT_EQ(pc->HotPage(), nullptr);
}

TEST(DCTabStrip, TabImagesWidenTheTabsAndThePictureShowsUnderThePages)
{
    TDCImageList images(16, 16);
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The pixel at (0,0) is made fuchsia, so it is masked and the rest stays red.
    red.setPixel(0, 0, qRgb(255, 0, 255));
    images.AddMasked(red, clFuchsia);
    PageForm form({QStringLiteral("Imagem"), QStringLiteral("Outra")});
    TDCPageControl *pc = form.control;
    pc->SetImages(&images);
    form.pages.at(0)->SetImageIndex(0);
    const int text = captionWidth(*pc, QStringLiteral("Imagem"));
    // The tab grows by 16 + 5 for the image, and the text adds its width plus 1, as in the markup
    // measure, with the usual 10 on top.
    EXPECT_EQ(form.pages.at(0)->TabRect().width(), 16 + 5 + text + 1 + 10);
    // CaptionHeight is the larger of the image height and the font height.
    EXPECT_EQ(pc->CaptionHeight(), std::max(16, QFontMetrics(pc->font()).height()));
    form.show();
    const QImage shot = pc->grab().toImage();
    const QRect tab = form.pages.at(0)->TabRect();
    // The active tab's image is drawn unfaded left in the tab.
    EXPECT_EQ(shot.pixelColor(tab.left() + 4 + 8, tab.center().y()), QColor(Qt::red));

    // Destroying the list leaves the control without one.
    {
        TDCImageList temporary(8, 8);
        // The list is destroyed at the end of this scope, after which the control reports no list.
        pc->SetImages(&temporary);
    }
    EXPECT_EQ(pc->Images(), nullptr);
}

// ------------------------------------------------------------- gallery --

namespace {

// A plain widget the standalone buttons are painted on.
class ButtonPanel : public QWidget
{
public:
    explicit ButtonPanel(QWidget *parent)
        : QWidget(parent)
        , list(new TDCEditButtons(this))
    {
        // Filling the background gives the buttons a plain backdrop to be painted over.
        setAutoFillBackground(true);
        list->Hook();
    }
    TDCEditButtons *list;
};

} // namespace

// Builds four page controls with different tab positions, styles and pictures, plus a row of edit
// buttons. The layout rules are checked before the screenshot is written.
TEST(DCPageControlGallery, ScreenshotOfTheFamily)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Controles de páginas"));
    window.resize(900, 620);
    auto *grid = new QGridLayout(&window);

    // Top tabs with images, a close button, a disabled page and a picture.
    auto *top = new TDCPageControl(&window);
    top->BeginLoading();
    top->SetTabPosition(tbTop);
    top->SetTabColor(clSilver);
    top->SetColor(clWhite);
    top->SetImages(DCSmallImages());
    const QStringList topCaptions = {QStringLiteral("&Geral"), QStringLiteral("&Impressão"),
                                     QStringLiteral("&E-mail"), QStringLiteral("&Bloqueada")};
    QImage picture;
    LoadBitmapResource(QStringLiteral("DC_SMALL_IMAGE10"), picture);
    for (int i = 0; i < topCaptions.size(); ++i) {
        auto *page = new TDCPage(top);
        page->SetCaption(topCaptions.at(i));
        page->SetColor(clWhite);
        // The pages use images 4 to 7 of the small list.
        page->SetImageIndex(i + 4);
        if (i == 0) {
            page->BrushImage()->SetBitmap(picture.scaled(48, 48));
            page->BrushImage()->SetDisplay(pdBottomRight);
            auto *edit = new QLineEdit(QStringLiteral("Texto"), page);
            edit->move(12, 12);
        }
        if (i == 3)
            page->setEnabled(false);
    }
    // The close button option is set while loading, before EndLoading.
    top->SetOptions(pcShowCloseButton);
    top->EndLoading();
    grid->addWidget(top, 0, 0);

    // The emission form's look: default colours, tabs on top, scrolled.
    auto *scrolled = new TDCPageControl(&window);
    scrolled->BeginLoading();
    scrolled->SetTabPosition(tbTop);
    // Seven tabs in one grid cell are more than fit, so the strip scrolls.
    for (const QString &c : emissionCaptions() + QStringList{QStringLiteral("6. Seguro"),
                                                             QStringLiteral("7. Produto")}) {
        auto *page = new TDCPage(scrolled);
        page->SetCaption(c);
        page->SetColor(clWhite);
    }
    scrolled->EndLoading();
    grid->addWidget(scrolled, 0, 1);

    // Bottom tabs (the default) with the flat strip buttons, and a tiled
    // background picture on the control.
    auto *bottom = new TDCPageControl(&window);
    bottom->BeginLoading();
    bottom->SetTabTracksStyle(dtXPStyle);
    QImage tile(24, 24, QImage::Format_RGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            tile.setPixel(x, y, ((x / 12 + y / 12) % 2) ? qRgb(236, 240, 248) : qRgb(222, 230, 242));
    bottom->BrushImage()->SetBitmap(tile);
    // Fourteen pages make the bottom strip scroll.
    for (int i = 0; i < 14; ++i)
        (new TDCPage(bottom))->SetCaption(QStringLiteral("Aba %1").arg(i + 1));
    bottom->EndLoading();
    bottom->SetActivePage(bottom->Page(2));
    grid->addWidget(bottom, 1, 0);

    // Left tabs, single border.
    auto *left = new TDCPageControl(&window);
    left->BeginLoading();
    left->SetTabPosition(tbLeft);
    left->SetDrawStyle(fsSingle);
    for (const QString &c : {QStringLiteral("Veículos"), QStringLiteral("Condutores"),
                             QStringLiteral("Reboques")})
        (new TDCPage(left))->SetCaption(c);
    left->EndLoading();
    grid->addWidget(left, 1, 1);

    // Edit buttons in their styles, with markup captions.
    auto *panel = new ButtonPanel(&window);
    panel->setMinimumHeight(70);
    struct Sample
    {
        int style;
        const char *caption;
        int state;
        bool enabled;
    };
    // Each sample gives a style number, a markup caption, a state and an enabled flag; the
    // captions exercise the /b, /c, /u, /i, /im and /ow tags.
    const Sample samples[] = {
        {0, "/bNormal", bsUp, true},
        {0, "Pressionado", bsDown, true},
        {1, "/c{clRed}Estilo 1", bsHot, true},
        {3, "Plano /u/isublinhado", bsHot, true},
        {7, "Trilha", bsHot, true},
        {8, "/im{DC_BTNCLOSE}/ow{3}Fechar", bsUp, true},
        {0, "Desabilitado", bsUp, false},
    };
    int x = 6;
    for (const Sample &s : samples) {
        TDCEditButton *b = panel->list->AddButton();
        b->SetColor(clBtnFace);
        b->SetBound(0, x);
        b->SetBound(1, 8);
        // Buttons are 118 wide and x advances by 124, leaving 6 pixels between them; the seventh
        // ends at 6 + 6·124 + 118 = 868.
        b->SetWidth(118);
        b->SetBound(3, 26);
        b->SetLayout(0);
        b->LoadGlyph(QStringLiteral("DC_BTNRIGHT"));
        b->SetStyle(s.style);
        b->SetOptions(b->Options() | boHotFrame);
        b->SetCaption(QLatin1String(s.caption));
        b->SetEnabled(s.enabled);
        b->SetState(s.state);
        x += 124;
    }
    grid->addWidget(panel, 2, 0, 1, 2);

    window.show();
    QApplication::processEvents();
    // These pages are activated after the window has its final size, so the scrolling uses the
    // real strip widths.
    scrolled->SetActivePage(scrolled->Page(6));
    top->SetActivePage(top->Page(0));
    QApplication::processEvents();
    EXPECT_TRUE(scrolled->RightButton()->Visible() || scrolled->LeftButton()->Visible());
    EXPECT_TRUE(bottom->RightButton()->Visible());
    EXPECT_TRUE(top->CloseButton()->Visible());

    // What the picture must show: every control and its active page whole,
    // every tab shown wide enough for its caption (and image), the edit
    // buttons inside their panel, no control or text cut.
    for (TDCPageControl *pc : {top, scrolled, bottom, left}) {
        SCOPED_TRACE(pc->ActivePage()->Caption().toStdString());
        EXPECT_TRUE(window.rect().contains(pc->geometry()));
        EXPECT_TRUE(pc->ActivePage()->isVisible());
        EXPECT_TRUE(pc->rect().contains(pc->ActivePage()->geometry()));
        EXPECT_FALSE(pc->TabsRect().intersects(pc->ActivePage()->geometry()));
        // A strip that scrolls may end in a tab cut short with an ellipsis
        // before its scroll button; every tab before it is whole.
        int ultima = -1;
        for (int i = 0; i < pc->PageCount(); ++i)
            if (!pc->Page(i)->TabRect().isEmpty())
                ultima = i;
        const bool rola = pc->RightButton()->Visible() || pc->LeftButton()->Visible();
        int mostradas = 0;
        for (int i = 0; i < pc->PageCount(); ++i) {
            TDCCustomPage *page = pc->Page(i);
            if (page->TabRect().isEmpty() || (rola && i == ultima && page != pc->ActivePage()))
                continue;
            ++mostradas;
            // The minimum width is the caption's visible text, plus 16 + 5 when the control has a
            // list and the page an image.
            const int imagem = pc->Images() && page->ImageIndex() >= 0 ? 16 + 5 : 0;
            const int texto = captionWidth(*pc, testsupport::gui::visibleText(page->Caption()));
            EXPECT_GE(page->TabRect().width(), imagem + texto)
                << page->Caption().toStdString() << " is cut";
            EXPECT_TRUE(pc->TabsRect().intersects(page->TabRect()));
        }
        // Each control must show at least three whole tabs.
        EXPECT_GE(mostradas, 3);
    }
    EXPECT_TRUE(top->ActivePage()->findChild<QLineEdit *>()->isVisible());
    for (int i = 0; i < panel->list->GetCount(); ++i)
        EXPECT_TRUE(panel->rect().contains(panel->list->GetButton(i)->BoundsRect()))
            << panel->list->GetButton(i)->Caption().toStdString();
    // Comparing the joined list with an empty string makes a failure print every offending widget,
    // one per line.
    EXPECT_EQ(testsupport::gui::clippedChildren(&window).join(u'\n').toStdString(), "");
    EXPECT_EQ(testsupport::gui::cutTexts(&window).join(u'\n').toStdString(), "");
    screenshot(window, QStringLiteral("pagecontrol-gallery"));
}
