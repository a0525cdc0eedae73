/*
 * Lays out and paints a page control whose tab strip can sit on any of the four sides. Strip and
 * page rectangles come from the tab position, the border style, and the caption and image sizes
 * that UpdateMetrics gathers. CalcTabRect places each tab relative to m_firstShown, the first tab
 * in view, and marks each page fully shown or clipped. The left and right scroll buttons, their
 * auto-repeat timer and ScrollBack all depend on those flags. Most setters run UpdateMetrics or
 * UpdateTabs, which re-realign the pages, recompute the tabs and refresh the buttons. Painting
 * fills the strip, draws each tab with its edges and a caption (plain text, or markup with an
 * image), and frames the body around the active page.
 */
#include "src/controls/DCPageControl.h"

#include "src/controls/DCEditButton.h"
#include "src/controls/DCImageList.h"
#include "src/controls/DCMarkup.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace {

// Margins of the strip around its tabs and of a tab around its caption.
constexpr int kStripLeft = 4;
constexpr int kStripTop = 6;
constexpr int kStripRight = 4;
constexpr int kStripBottom = 3;
constexpr int kCaptionLeft = 5;
constexpr int kCaptionTop = 3;
constexpr int kCaptionRight = 5;
constexpr int kCaptionBottom = 3;
// These are milliseconds between scroll steps while a scroll button is held. QTimer fires the
// first step only after one full interval.
constexpr int kRepeatInterval = 200;
// CloseButton looks the button up by this name in the button collection.
constexpr char kCloseButtonName[] = "$Close$";

int rightOf(const QRect &r)
{
    // This is one past the right edge, unlike QRect::right(), which is left + width - 1. All edges
    // in this file use this exclusive form.
    return r.left() + r.width();
}

int bottomOf(const QRect &r)
{
    return r.top() + r.height();
}

// A rectangle from its edges; the width may be zero or negative.
QRect fromEdges(int left, int top, int right, int bottom)
{
    // Example: fromEdges(5, 0, 3, 10) has width -2, and QRect::isEmpty() is true for it. That is
    // how a clipped tab shows up as empty.
    return QRect(left, top, right - left, bottom - top);
}

bool contains(const QRect &r, const QPoint &pt)
{
    // This is a half-open test that matches the exclusive edges of rightOf and bottomOf.
    return pt.x() >= r.left() && pt.x() < rightOf(r) && pt.y() >= r.top() && pt.y() < bottomOf(r);
}

// The strip is drawn on an image: captions are measured on one too, so the
// two agree whatever the screen's resolution.
QPaintDevice *measuringDevice()
{
    // A single static 1 by 1 image serves every control; only its metrics are used.
    static QImage device(1, 1, QImage::Format_RGB32);
    return &device;
}

} // namespace

TDCPageControl::TDCPageControl(QWidget *parent)
    : TDCCustomPageControl(parent)
{
    setMouseTracking(true);
    m_buttons = new TDCEditButtons(this);
    m_buttons->SetDefaultAnchor(0);
    // Buttons are placed in client coordinates.
    m_buttons->SetCreationFlags(m_buttons->CreationFlags() & ~1);

    // The scroll buttons are owned by the control and kept outside m_buttons. PlaceButtons,
    // ExcludeButtons and PaintOverlay therefore handle them separately from the collection's
    // buttons.
    auto makeScrollButton = [this](const char *glyph, void (TDCPageControl::*scroll)()) {
        auto *button = new TDCEditButton(this);
        button->SetWidth(13);
        button->SetBound(3, m_tabHeight);
        button->LoadGlyph(QLatin1String(glyph));
        button->SetColor(clBtnFace);
        button->OnClick = [this, scroll](TDCEditButton *) { (this->*scroll)(); };
        button->SetVisible(false);
        return button;
    };
    m_leftButton = makeScrollButton("DC_BTNLEFT", &TDCPageControl::ScrollTabsLeft);
    m_rightButton = makeScrollButton("DC_BTNRIGHT", &TDCPageControl::ScrollTabsRight);

    TDCEditButton *close = m_buttons->AddButton();
    close->SetName(QLatin1String(kCloseButtonName));
    close->SetWidth(16);
    close->SetBound(3, m_tabHeight);
    close->SetLayout(2);
    close->LoadGlyph(QStringLiteral("DC_BTNCLOSE"));
    close->SetColor(m_color);
    close->SetAnchorKind(0);
    close->SetCommandValue(0xBC01);
    // The close button has no action of its own.
    close->OnClick = [](TDCEditButton *) {};
    close->SetVisible(false);

    m_repeatTimer = new QTimer(this);
    m_repeatTimer->setObjectName(QStringLiteral("autoRepeat"));
    m_repeatTimer->setInterval(kRepeatInterval);
    connect(m_repeatTimer, &QTimer::timeout, this, [this] { AutoRepeatTick(); });

    m_buttons->Unhook();
    m_buttons->Hook();
    // This runs last, once m_leftButton exists, because UpdateMetrics and PlaceButtons return at
    // once while it is null.
    UpdateMetrics();
}

TDCPageControl::~TDCPageControl()
{
    // The pointers are nulled so that the methods testing m_leftButton or m_buttons for null
    // return early if they are reached later during destruction.
    delete m_buttons;
    m_buttons = nullptr;
    delete m_leftButton;
    m_leftButton = nullptr;
    delete m_rightButton;
    m_rightButton = nullptr;
}

TDCEditButton *TDCPageControl::CloseButton() const
{
    return m_buttons ? m_buttons->FindByName(QLatin1String(kCloseButtonName)) : nullptr;
}

bool TDCPageControl::TabColorIsLight() const
{
    // This compares the packed colour value as one integer, so exactly 0xC0C0C0 counts as light.
    return ColorToRGB(m_tabColor) >= 0xC0C0C0;
}

int TDCPageControl::TabCount() const
{
    // In design mode every page has a tab; otherwise only visible pages count.
    return Designing() ? m_pages.Count() : m_pages.VisibleCount();
}

// -------------------------------------------------------------- geometry --

QSize TDCPageControl::MeasureCaption(TDCCustomPage *page) const
{
    // With images, the caption is measured with the same markup the tab draws: image, a 5-pixel
    // gap, then the text. The faded /id form used by inactive tabs advances the pen by the same
    // width.
    if (m_images && page->ImageIndex() >= 0) {
        QImage device(1, 1, QImage::Format_RGB32);
        QPainter p(&device);
        p.setFont(font());
        QSize size;
        RenderMarkup(p, QStringLiteral("/im{%1}/ow{5}%2").arg(page->ImageIndex()).arg(page->Caption()),
                     QRect(0, 0, 0, 0), size, m_images, DT_SINGLELINE, false);
        return size;
    }
    // Without an image the size is the plain text advance and the font height.
    const QFontMetrics fm(font(), measuringDevice());
    return QSize(fm.horizontalAdvance(page->Caption()), fm.height());
}

void TDCPageControl::UpdateMetrics()
{
    if (!m_leftButton)
        return;
    const QFontMetrics fm(font(), measuringDevice());
    int h = fm.height();
    if (m_images)
        h = std::max(h, m_images->Height());
    m_captionHeight = h;
    // A tab height of 0 means automatic: strip margins plus caption height, e.g. 6 + 16 + 3 = 25
    // for a 16-pixel caption.
    int t = m_tabHeight > 0 ? m_tabHeight : kStripTop + h + kStripBottom;
    if (m_tabPosition == tbLeft || m_tabPosition == tbRight) {
        if (m_tabWidth > 0) {
            m_stripWidth = m_tabWidth;
        } else {
            int widest = 0;
            for (int i = 0; i < m_pages.Count(); ++i) {
                if (IsTabVisibleAt(i))
                    widest = std::max(widest, MeasureCaption(m_pages.Page(i)).width());
            }
            // With an automatic width the side strip fits the widest visible caption plus caption
            // and strip margins. A widest caption of 60 gives 60 + 5 + 5 + 4 + 4 = 78.
            m_stripWidth = widest + kCaptionLeft + kCaptionRight + kStripLeft + kStripRight;
        }
        // For side strips, m_stripThickness is the height of each stacked tab, not of the strip.
        if (m_tabHeight == 0)
            t = h + 7;
    }
    m_stripThickness = t;
    m_leftButton->SetBound(3, t - 4);
    m_rightButton->SetBound(3, t - 4);
    for (int i = 0; i < m_buttons->GetCount(); ++i)
        m_buttons->GetButton(i)->SetBound(3, t - 4);
    if (IsHandleAllocated())
        PlaceButtons();
    UpdateTabs();
}

QRect TDCPageControl::InnerRect() const
{
    // Normal styles have a 2-pixel border, flat and single styles 1, and no style 0.
    int border = 2;
    if (m_drawStyle == fsFlat || m_drawStyle == fsSingle)
        border = 1;
    else if (m_drawStyle == fsNone)
        border = 0;
    return rect().adjusted(border, border, -border, -border);
}

QRect TDCPageControl::GetTabsRect() const
{
    const QRect in = InnerRect();
    switch (m_tabPosition) {
    // The strip is a band along one side of the inner rectangle: m_stripThickness thick on top or
    // bottom, m_stripWidth wide on the left or right.
    case tbTop: return fromEdges(in.left(), in.top(), rightOf(in), in.top() + m_stripThickness);
    case tbBottom:
        return fromEdges(in.left(), bottomOf(in) - m_stripThickness, rightOf(in), bottomOf(in));
    case tbLeft: return fromEdges(in.left(), in.top(), in.left() + m_stripWidth, bottomOf(in));
    case tbRight: return fromEdges(rightOf(in) - m_stripWidth, in.top(), rightOf(in), bottomOf(in));
    }
    return in;
}

QRect TDCPageControl::GetPageRect() const
{
    const QRect in = InnerRect();
    int l = in.left(), t = in.top(), r = rightOf(in), b = bottomOf(in);
    switch (m_tabPosition) {
    case tbTop: t += m_stripThickness; break;
    case tbBottom: b -= m_stripThickness; break;
    case tbLeft: l += m_stripWidth; break;
    case tbRight: r -= m_stripWidth; break;
    }
    return fromEdges(l, t, r, b);
}

QRect TDCPageControl::AdjustClientRect() const
{
    // With tabs hidden, the client area is a fixed 2-pixel inset whatever the draw style.
    return m_tabVisible ? GetPageRect() : rect().adjusted(2, 2, -2, -2);
}

QRect TDCPageControl::CalcTabRect(int position, TDCCustomPage *page, const QRect &previous)
{
    // p is the tab's slot counted from the first tab in view.
    const int p = position - m_firstShown;
    const QRect strip = m_tabsRect;
    const bool tracksRight = m_options & pcTracksOnRightSide;
    const int h = m_captionHeight;
    if (m_tabPosition == tbTop || m_tabPosition == tbBottom) {
        // Unless the scroll buttons sit on the right, the first tab starts after the left scroll
        // button plus 2 pixels.
        const int leftReserve = tracksRight ? 2 : m_leftButton->GetWidth() + 2;
        int left = 0;
        int right = 0;
        if (m_tabWidth > 0) {
            left = strip.left() + kStripLeft + leftReserve + m_tabWidth * p;
            right = left + m_tabWidth;
        } else {
            // Variable-width tabs are chained to the previous tab's right edge. Example: strip
            // left 0 and a 13-wide left button put the first tab at 0 + 4 + 15 = 19; a 40-pixel
            // caption ends it at 19 + 40 + 10 = 69.
            left = p > 0 ? rightOf(previous) : strip.left() + kStripLeft + leftReserve;
            right = left + MeasureCaption(page).width() + kCaptionLeft + kCaptionRight;
        }
        int top = 0;
        int bottom = 0;
        if (m_tabPosition == tbTop) {
            bottom = bottomOf(strip);
            // Tabs hug the strip edge that faces the page: the bottom of a top strip, the top of a
            // bottom strip.
            top = bottom - h - kCaptionTop - kCaptionBottom;
        } else {
            top = strip.top();
            bottom = top + h + kCaptionTop + kCaptionBottom;
        }
        // Room is kept on the right for the collection's buttons, the right scroll button and 2
        // pixels, and also for the left button when both scroll buttons sit on the right.
        int rightReserve = m_buttons->GetButtonsRect().width() + m_rightButton->GetWidth() + 2;
        if (tracksRight)
            rightReserve += m_leftButton->GetWidth();
        const int limit = rightOf(strip) - kStripRight - rightReserve;
        // A tab crossing the limit is cut to it and loses kFullyShown. Its width may then be zero
        // or negative, and DrawTab skips such tabs.
        if (right > limit) {
            page->m_pageFlags &= ~TDCCustomPage::kFullyShown;
            right = limit;
        } else {
            page->m_pageFlags |= TDCCustomPage::kFullyShown;
        }
        return fromEdges(left, top, right, bottom);
    }
    // Side tabs stack below the left scroll button, each as tall as the strip thickness.
    const int top = strip.top() + kStripTop + m_leftButton->Height() + m_stripThickness * p;
    const int bottom = top + m_stripThickness;
    int left = strip.left();
    int right = rightOf(strip);
    if (m_tabPosition == tbLeft)
        left += kStripLeft;
    else
        right -= kStripRight;
    // A side tab reaching within 4 pixels of the strip bottom gets an empty rectangle instead of a
    // clipped one.
    if (bottom > bottomOf(strip) - 4) {
        page->m_pageFlags &= ~TDCCustomPage::kFullyShown;
        return QRect();
    }
    page->m_pageFlags |= TDCCustomPage::kFullyShown;
    return fromEdges(left, top, right, bottom);
}

void TDCPageControl::PlaceButtons()
{
    if (!m_leftButton)
        return;
    const QRect tabs = GetTabsRect();
    const int cw = m_buttons->GetButtonsRect().width();
    const int leftWidth = m_leftButton->GetWidth();
    const int rightWidth = m_rightButton->GetWidth();
    if (m_tabPosition == tbTop || m_tabPosition == tbBottom) {
        // Top and bottom strips place every button 2 pixels below the strip top.
        const int top = tabs.top() + 2;
        if (m_options & pcTracksOnRightSide) {
            // With the scroll buttons on the right, both sit side by side just left of the
            // collection's buttons.
            m_leftButton->SetBound(0, width() - leftWidth - rightWidth - cw - 4);
            m_leftButton->SetBound(1, top);
            m_rightButton->SetBound(0, m_leftButton->Left() + leftWidth);
        } else {
            m_leftButton->SetBound(0, tabs.left() + 2);
            m_leftButton->SetBound(1, top);
            m_rightButton->SetBound(0, width() - rightWidth - cw - 4);
        }
        m_rightButton->SetBound(1, top);
        int x = m_rightButton->Left() + rightWidth;
        // The collection's buttons follow the right scroll button, each advancing x by its bound
        // 2.
        for (int i = 0; i < m_buttons->GetCount(); ++i) {
            TDCEditButton *b = m_buttons->GetButton(i);
            b->SetBound(0, x);
            b->SetBound(1, top);
            x += b->GetBound(2);
        }
    } else {
        m_leftButton->SetBound(0, tabs.left() + 2);
        m_leftButton->SetBound(1, tabs.top() + 2);
        m_rightButton->SetBound(0, rightOf(tabs) - rightWidth - 2);
        m_rightButton->SetBound(1, tabs.top() + 2);
        for (int i = 0; i < m_buttons->GetCount(); ++i) {
            TDCEditButton *b = m_buttons->GetButton(i);
            // Side strips have no room for the collection's buttons, so they are moved to negative
            // coordinates, off the control.
            b->SetBound(0, -b->GetWidth());
            b->SetBound(1, -b->Height());
        }
    }
}

// ------------------------------------------------------------- scrolling --

void TDCPageControl::ScrollTabsLeft()
{
    // This only steps the index; tab rectangles and button visibility are then recomputed from it.
    --m_firstShown;
    CalcTabRects();
    UpdateScrollButtons();
}

void TDCPageControl::ScrollTabsRight()
{
    ++m_firstShown;
    CalcTabRects();
    UpdateScrollButtons();
}

void TDCPageControl::UpdateScrollButtons()
{
    if (!IsHandleAllocated() || !m_leftButton)
        return;
    const bool leftWas = m_leftButton->Visible();
    const bool rightWas = m_rightButton->Visible();
    if (m_tabVisible) {
        // The left button shows only while tabs are scrolled away on the left; the right button
        // follows UpdateRightButton.
        m_leftButton->SetVisible(m_firstShown > 0);
        UpdateRightButton();
    } else {
        m_leftButton->SetVisible(false);
        m_rightButton->SetVisible(false);
    }
    // If a button disappears while auto-repeat runs, the timer stops so a held mouse no longer
    // scrolls.
    const bool hidden = (leftWas && !m_leftButton->Visible()) || (rightWas && !m_rightButton->Visible());
    if (hidden && m_autoRepeat)
        m_repeatTimer->stop();
    // m_updating holds back the repaint while ScrollBack or Loaded scroll several steps.
    if (!m_updating)
        update();
}

void TDCPageControl::UpdateRightButton()
{
    if (!m_tabVisible) {
        m_rightButton->SetVisible(false);
        return;
    }
    // The strip rectangle is refreshed first, because a resize may have changed it.
    m_tabsRect = GetTabsRect();
    bool show = false;
    for (int i = 0; i < m_pages.Count() && !show; ++i) {
        const TDCCustomPage *page = m_pages.Page(i);
        // The right button is needed while any positioned page's tab is cut or empty, meaning more
        // tabs than fit.
        if (page->m_position >= 0 && (!page->FullyShown() || page->TabRect().isEmpty()))
            show = true;
    }
    m_rightButton->SetVisible(show);
}

void TDCPageControl::ScrollBack()
{
    // Called once the right button is hidden, i.e. everything from m_firstShown on fits.
    if (m_firstShown <= 0)
        return;
    const int old = m_firstShown;
    m_updating = true;
    // Scrolls left one step at a time until the right button would be needed again, then takes
    // that step back. Example: from 3, steps to 2 and 1 fit, and step 0 shows the right button, so
    // it ends at 1.
    while (m_firstShown > 0) {
        ScrollTabsLeft();
        if (m_rightButton->Visible()) {
            ScrollTabsRight();
            break;
        }
    }
    m_updating = false;
    if (m_firstShown != old)
        update();
}

void TDCPageControl::MakeActiveTabVisible()
{
    // The target is the active page's visible position, or its index among all pages in design
    // mode. With no active page it is 0.
    int target = 0;
    if (m_activePage) {
        const int index = m_pages.IndexOf(m_activePage);
        target = Designing() ? index : m_pages.VisiblePosition(index);
    }
    m_firstShown = -1;
    // Starting from 0, the strip scrolls right until the active tab is fully shown and non-empty,
    // or until the first tab in view is the active one.
    do {
        ++m_firstShown;
        CalcTabRects();
    } while (!(m_activePage && m_activePage->FullyShown() && !m_activePage->TabRect().isEmpty())
             && m_firstShown < target);
}

void TDCPageControl::PressScrollButtons(const QPoint &pt)
{
    m_mouseDown = true;
    m_leftButton->MouseState(pt.x(), pt.y(), false, true);
    m_rightButton->MouseState(pt.x(), pt.y(), false, true);
    // Both scroll buttons see the press, but the timer starts only when it landed on one of them.
    if (m_leftButton->State() == bsDown || m_rightButton->State() == bsDown)
        m_repeatTimer->start();
}

void TDCPageControl::AutoRepeatTick()
{
    // m_autoRepeat records that repeating has begun, which UpdateScrollButtons uses to stop the
    // timer. When both buttons report down, the right one wins.
    m_autoRepeat = true;
    if (m_rightButton->State() == bsDown)
        ScrollTabsRight();
    else if (m_leftButton->State() == bsDown)
        ScrollTabsLeft();
}

// ------------------------------------------------- activation and mouse --

void TDCPageControl::ChangeActivePage(TDCCustomPage *page)
{
    m_previousPage = m_activePage;
    // A two-tab repaint is only valid when both the old and the new tab are fully visible, since
    // the tab rectangles then need no recomputing.
    m_twoTabRepaint = m_previousPage && page && m_previousPage->FullyShown()
                      && !m_previousPage->TabRect().isEmpty() && page->FullyShown()
                      && !page->TabRect().isEmpty();
    if (m_focusTracking && m_componentState == 0 && page) {
        QWidget *form = window();
        // Selecting the page that is already active only takes focus and repaints its tab.
        if (page == m_activePage) {
            if (form && page->isEnabledTo(this) && form->focusWidget() != this && isVisible()
                && isEnabled()) {
                setFocus(Qt::MouseFocusReason);
                RepaintTab(m_activePage);
            }
            m_twoTabRepaint = false;
            return;
        }
        // CanChange can refuse the switch, and the active page then stays as it is.
        if (!CanChange(page)) {
            m_twoTabRepaint = false;
            return;
        }
        // When focus is inside the old page and the control itself lacks focus, focus moves to the
        // old page before the switch.
        if (!hasFocus() && form && m_activePage && form->focusWidget()
            && m_activePage->isAncestorOf(form->focusWidget()))
            m_activePage->setFocus(Qt::OtherFocusReason);
    }
    const TDCCustomPage *before = m_activePage;
    TDCCustomPageControl::ChangeActivePage(page);
    // If the base class left the active page unchanged, there is nothing to repaint tab by tab.
    if (m_activePage == before)
        m_twoTabRepaint = false;
}

void TDCPageControl::UpdateTabs()
{
    RealignPages();
    // A tab that is cut or empty forces a scroll to it; otherwise the tabs are recomputed unless a
    // two-tab repaint is pending.
    if (m_activePage && (!m_activePage->FullyShown() || m_activePage->TabRect().isEmpty()))
        MakeActiveTabVisible();
    else if (!m_twoTabRepaint)
        CalcTabRects();
    // The two-tab path repaints just the old and the new tab. The other path refreshes the
    // buttons, which repaints the whole control unless m_updating is set.
    if (m_twoTabRepaint && m_tabVisible) {
        RepaintTab(m_previousPage);
        RepaintTab(m_activePage);
        m_twoTabRepaint = false;
    } else {
        UpdateScrollButtons();
    }
}

void TDCPageControl::RepaintTab(TDCCustomPage *page)
{
    // A tab with an empty rectangle is off the strip and has nothing to repaint.
    if (!page || !m_tabVisible || page->TabRect().isEmpty())
        return;
    // One column more on the left: the active tab's edge lies there.
    update(page->TabRect().adjusted(-1, 0, 0, 0));
}

void TDCPageControl::ClearHotTab()
{
    TDCCustomPage *old = m_hotPage;
    m_hotPage = nullptr;
    RepaintTab(old);
}

void TDCPageControl::mousePressEvent(QMouseEvent *event)
{
    TDCCustomPageControl::mousePressEvent(event);
    // Only the left button scrolls, and not in design mode.
    if (event->button() == Qt::LeftButton && !Designing())
        PressScrollButtons(event->position().toPoint());
}

void TDCPageControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click presses the scroll buttons again, so quick clicks each count as a step. The
    // base class is skipped here in favour of QWidget.
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && !Designing())
        PressScrollButtons(event->position().toPoint());
}

void TDCPageControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pt = event->position().toPoint();
        // Releasing resets both scroll buttons and ends any auto-repeat.
        m_mouseDown = false;
        m_leftButton->MouseState(pt.x(), pt.y(), false, false);
        m_rightButton->MouseState(pt.x(), pt.y(), false, false);
        m_repeatTimer->stop();
        m_autoRepeat = false;
    }
    QWidget::mouseReleaseEvent(event);
}

void TDCPageControl::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = event->position().toPoint();
    // Moves are passed with the pressed state, so a button keeps its down look only while the
    // mouse stays over it.
    m_leftButton->MouseState(pt.x(), pt.y(), true, m_mouseDown);
    m_rightButton->MouseState(pt.x(), pt.y(), true, m_mouseDown);
    if (!Designing() && m_tabVisible) {
        TDCCustomPage *over = nullptr;
        // Only visible pages are scanned, in tab order; the first tab under the mouse becomes hot.
        for (int pos = 0; pos < m_pages.VisibleCount() && !over; ++pos) {
            TDCCustomPage *page = m_pages.Page(m_pages.VisibleIndex(pos));
            if (page && contains(page->TabRect(), pt))
                over = page;
        }
        if (over) {
            // Only a change of hot tab repaints, and then only the old and the new tab.
            if (over != m_hotPage) {
                TDCCustomPage *old = m_hotPage;
                m_hotPage = over;
                RepaintTab(old);
                RepaintTab(over);
            }
            // Over a tab the move is the strip's own, not the form's.
            event->accept();
            return;
        }
        ClearHotTab();
    }
    QWidget::mouseMoveEvent(event);
}

void TDCPageControl::leaveEvent(QEvent *event)
{
    MouseLeftSurface();
    QWidget::leaveEvent(event);
}

void TDCPageControl::MouseLeftSurface()
{
    ClearHotTab();
    // (-1, -1) lies outside every button, which clears their hover state.
    m_leftButton->MouseState(-1, -1, true, false);
    m_rightButton->MouseState(-1, -1, true, false);
}

void TDCPageControl::PostFocusRepaint()
{
    QPointer<TDCCustomPage> page = m_activePage;
    // The repaint is queued so it runs after the focus change has finished, when hasFocus already
    // gives the new state for DrawTab. QPointer becomes null if the page is deleted first, and
    // with this as the context the call is dropped if the control is gone.
    QMetaObject::invokeMethod(
        this,
        [this, page] {
            if (m_focusTracking && page)
                RepaintTab(page);
        },
        Qt::QueuedConnection);
}

void TDCPageControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus gain repaints only with visible tabs; focus loss always posts the repaint.
    if (m_tabVisible)
        PostFocusRepaint();
}

void TDCPageControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    PostFocusRepaint();
}

void TDCPageControl::changeEvent(QEvent *event)
{
    TDCCustomPageControl::changeEvent(event);
    // Caption heights, strip sizes and button bounds all derive from the font.
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        UpdateScrollButtons();
    }
}

void TDCPageControl::resizeEvent(QResizeEvent *event)
{
    TDCCustomPageControl::resizeEvent(event);
    // If everything now fits, ScrollBack brings earlier tabs back into view before the buttons are
    // placed.
    UpdateRightButton();
    if (!m_rightButton->Visible())
        ScrollBack();
    PlaceButtons();
    RepaintNow();
}

void TDCPageControl::Loaded()
{
    TDCCustomPageControl::Loaded();
    // m_updating holds back repaints while the loaded state is applied.
    m_updating = true;
    MakeActiveTabVisible();
    UpdateScrollButtons();
    // Side strip width depends on the captions of the pages just loaded.
    if (m_tabPosition == tbLeft || m_tabPosition == tbRight)
        UpdateMetrics();
    m_updating = false;
}

void TDCPageControl::PageChanged(TDCCustomPage *page)
{
    Q_UNUSED(page);
    UpdateTabs();
    UpdateRightButton();
    if (!m_rightButton->Visible())
        ScrollBack();
}

void TDCPageControl::RemovePage(TDCCustomPage *page)
{
    TDCCustomPageControl::RemovePage(page);
    // A removed page must not be repainted later as the previous tab, and its tab rectangle is
    // emptied.
    if (m_previousPage == page)
        m_previousPage = nullptr;
    page->m_tabRect = QRect();
}

// --------------------------------------------------------------- setters --

void TDCPageControl::SetDrawStyle(TControlStyle value)
{
    // Like the other setters, an unchanged value returns at once.
    if (m_drawStyle == value)
        return;
    m_drawStyle = value;
    UpdateTabs();
    PlaceButtons();
    update();
}

void TDCPageControl::SetTabPosition(TLiteTabPosition value)
{
    if (m_tabPosition == value)
        return;
    m_tabPosition = value;
    UpdateMetrics();
    UpdateTabs();
    update();
}

void TDCPageControl::SetTabColor(TColor value)
{
    if (m_tabColor == value)
        return;
    m_tabColor = value;
    UpdateButtonColors();
    UpdateTabs();
}

void TDCPageControl::SetTabWidth(int value)
{
    if (m_tabWidth == value)
        return;
    // Negative values are ignored, but the metrics are still recomputed. 0 means automatic sizing
    // in UpdateMetrics.
    if (value >= 0)
        m_tabWidth = value;
    UpdateMetrics();
}

void TDCPageControl::SetTabHeight(int value)
{
    if (m_tabHeight == value)
        return;
    if (value >= 0)
        m_tabHeight = value;
    UpdateMetrics();
}

void TDCPageControl::SetTabTracksStyle(TDCDrawingStyle value)
{
    if (m_tabTracksStyle == value)
        return;
    m_tabTracksStyle = value;
    UpdateButtonStyles();
}

void TDCPageControl::SetOptions(TPageControlOptions value)
{
    if (m_options == value)
        return;
    // XOR isolates the bits that differ, so the close button is only touched when its own flag
    // flips.
    const bool closeChanged = (m_options ^ value) & pcShowCloseButton;
    m_options = value;
    if (closeChanged) {
        if (TDCEditButton *close = CloseButton())
            close->SetVisible(value & pcShowCloseButton);
    }
    UpdateButtonStyles();
    UpdateMetrics();
}

void TDCPageControl::UpdateButtonStyles()
{
    // The normal, flat and XP styles map to button styles 0, 3 and 7 respectively.
    const int style = m_tabTracksStyle == dtNormal ? 0 : (m_tabTracksStyle == dtFlat ? 3 : 7);
    auto restyle = [&](TDCEditButton *b) {
        b->SetStyle(style);
        // XP style adds the inverted down glyph and hot frame; other styles clear both.
        quint16 options = b->Options();
        if (m_tabTracksStyle == dtXPStyle)
            options |= boInvertDownGlyph | boHotFrame;
        else
            options &= ~(boInvertDownGlyph | boHotFrame);
        b->SetOptions(options);
    };
    restyle(m_leftButton);
    restyle(m_rightButton);
    for (int i = 0; i < m_buttons->GetCount(); ++i)
        restyle(m_buttons->GetButton(i));
    const bool normal = m_tabTracksStyle == dtNormal;
    // Styles other than normal use the other pair of glyphs.
    m_leftButton->LoadGlyph(normal ? QStringLiteral("DC_BTNLEFT") : QStringLiteral("DC_BTNCLEFT"));
    m_rightButton->LoadGlyph(normal ? QStringLiteral("DC_BTNRIGHT") : QStringLiteral("DC_BTNCRIGHT"));
    UpdateButtonColors();
    UpdateTabs();
}

void TDCPageControl::UpdateButtonColors()
{
    // Normal buttons take the button face colour; other styles take the tab colour so the buttons
    // sit on the strip's colour.
    const TColor color = m_tabTracksStyle == dtNormal ? clBtnFace : m_tabColor;
    m_leftButton->SetColor(color);
    m_rightButton->SetColor(color);
    if (TDCEditButton *close = CloseButton())
        close->SetColor(color);
}

// -------------------------------------------------------------- painting --

void TDCPageControl::ExcludeButtons(QPainter &canvas)
{
    m_buttons->ExcludeButtons(canvas);
    // The visible scroll buttons are clipped out together with the collection's buttons, so later
    // strip painting leaves them alone.
    QRegion region;
    if (m_leftButton->Visible())
        region += m_leftButton->BoundsRect();
    if (m_rightButton->Visible())
        region += m_rightButton->BoundsRect();
    ExcludeClipRegion(canvas, region);
}

void TDCPageControl::PaintOverlay(QPainter &canvas)
{
    if (m_leftButton->Visible())
        m_leftButton->Paint(&canvas, QRegion(), false);
    if (m_rightButton->Visible())
        m_rightButton->Paint(&canvas, QRegion(), false);
}

void TDCPageControl::DrawTabs(QPainter &canvas)
{
    // A buffered strip is painted on an image whose origin is the strip's top-left, so the strip
    // lies at (0, 0) there.
    const bool buffered = m_bufferedStrip;
    if (!buffered)
        canvas.setClipRect(InnerRect(), Qt::IntersectClip);
    canvas.save();
    TDCCustomPageControl::DrawTabs(canvas);
    if (!buffered) {
        PaintOverlay(canvas);
        m_buttons->ExcludeButtons(canvas);
    }
    // The clip changes from the unbuffered path end at the restore below.
    const QRect strip = buffered ? QRect(QPoint(0, 0), m_tabsRect.size()) : m_tabsRect;
    canvas.fillRect(strip, ToQColor(m_tabColor));
    // A one-pixel line is drawn on the strip's page-facing edge: window colour for top and left
    // strips, dark shadow for bottom and right.
    switch (m_tabPosition) {
    case tbTop:
        canvas.fillRect(QRect(strip.left(), bottomOf(strip) - 1, strip.width(), 1), ToQColor(clWindow));
        break;
    case tbBottom:
        canvas.fillRect(QRect(strip.left(), strip.top(), strip.width(), 1), ToQColor(cl3DDkShadow));
        break;
    case tbLeft:
        canvas.fillRect(QRect(rightOf(strip) - 1, strip.top(), 1, strip.height()), ToQColor(clWindow));
        break;
    case tbRight:
        canvas.fillRect(QRect(strip.left(), strip.top(), 1, strip.height()), ToQColor(cl3DDkShadow));
        break;
    }
    canvas.restore();
    // The active tab's left edge is drawn after the restore, translated into the buffer's
    // coordinates when buffered. "first" compares the page's index among all pages with
    // m_firstShown.
    if (m_activePage && m_activePage->TabRect().width() > 0 && TabPositionOf(m_activePage) >= 0) {
        const QPoint origin = buffered ? m_tabsRect.topLeft() : QPoint(0, 0);
        DrawTabEdge(canvas, m_activePage->TabRect().translated(-origin),
                    m_pages.IndexOf(m_activePage) == m_firstShown, true);
    }
}

void TDCPageControl::DrawTab(QPainter &canvas, const QRect &rect, bool active, TDCCustomPage *page,
                             int position)
{
    // Tabs cut down to nothing by CalcTabRect are skipped.
    if (rect.width() <= 0)
        return;
    // The active tab takes the body colour so it joins the page; inactive tabs take the strip
    // colour.
    const QColor fill = ToQColor(active ? m_color : m_tabColor);
    canvas.fillRect(rect, fill);
    // A focused control shows a dotted frame inset 2 pixels at the sides and 1 at the top and
    // bottom.
    if (active && hasFocus()) {
        const QRect frame = fromEdges(rect.left() + 2, rect.top() + 1, rightOf(rect) - 2 - 1,
                                      bottomOf(rect) - 1 - 1);
        DrawDottedFrame(canvas, frame, fill);
    }
    const bool fully = page->FullyShown();
    const bool light = TabColorIsLight();
    switch (m_tabPosition) {
    case tbTop:
        if (active) {
            // The active tab gets a raised top, a raised left only on a light strip, and a raised
            // right only when fully shown.
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_TOP | (light ? BF_LEFT : 0u));
            if (fully)
                DrawEdge(canvas, rect, BDR_RAISEDOUTER, BF_RIGHT);
        } else {
            DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_BOTTOM);
            const QRect separator = fromEdges(rect.left(), rect.top() + 3, rightOf(rect),
                                              bottomOf(rect) - 1 - 3);
            // Separators are skipped after the last tab and after a cut tab.
            if (fully && position + 1 != TabCount())
                DrawEdge(canvas, separator, BDR_SUNKENINNER, BF_RIGHT | BF_FLAT);
        }
        break;
    case tbBottom:
        if (active) {
            DrawEdge(canvas, rect, BDR_RAISEDOUTER, fully ? (BF_BOTTOM | BF_RIGHT) : BF_BOTTOM);
            if (ColorToRGB(m_tabColor) > 0xC0C0C0)
                DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_LEFT);
        } else {
            DrawEdge(canvas, rect, BDR_SUNKENINNER, BF_TOP);
            const QRect separator = fromEdges(rect.left(), rect.top() + 1 + 3, rightOf(rect),
                                              bottomOf(rect) - 3);
            if (fully && position + 1 != TabCount())
                DrawEdge(canvas, separator, BDR_SUNKENINNER, BF_RIGHT | BF_FLAT);
        }
        break;
    case tbLeft:
        if (active) {
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_LEFT | (light ? BF_BOTTOM : 0u));
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_TOP);
        } else {
            DrawEdge(canvas, rect, BDR_SUNKENOUTER, BF_RIGHT);
        }
        break;
    case tbRight:
        if (active) {
            DrawEdge(canvas, rect, BDR_RAISEDOUTER, BF_BOTTOM | BF_RIGHT);
            DrawEdge(canvas, rect, BDR_RAISEDINNER, BF_TOP);
        } else {
            DrawEdge(canvas, rect, BDR_SUNKENINNER, BF_LEFT);
        }
        break;
    }
    DrawTabCaption(canvas, rect, active, page);
}

void TDCPageControl::DrawTabCaption(QPainter &canvas, const QRect &rect, bool active,
                                    TDCCustomPage *page)
{
    canvas.save();
    canvas.setFont(font());
    // Disabled captions are not greyed in design mode for the active tab; inactive tabs test
    // enablement on their own.
    const bool disabled = !page->isEnabledTo(this) && !Designing();
    TColor text = clWindowText;
    if (active) {
        canvas.setBrush(ToQColor(clBtnFace));
        text = disabled ? clBtnShadow : clWindowText;
    } else {
        canvas.setBrush(ToQColor(m_tabColor));
        const bool hot = page == m_hotPage;
        if (!TabColorIsLight())
            text = !page->isEnabledTo(this) ? TColor(0xC8C8C8) : (hot ? clCaptionText : TColor(0xE8EAEA));
        else
            text = !page->isEnabledTo(this) ? clGrayText : (hot ? TColor(0xA70000) : clMenuText);
    }
    canvas.setPen(ToQColor(text));
    canvas.setBackgroundMode(Qt::TransparentMode);
    // The text area is the tab minus the caption margins, widened by 1 on each side and 1 pixel
    // shorter at the bottom when an image list is set.
    QRect textRect = fromEdges(rect.left() + kCaptionLeft - 1, rect.top() + kCaptionTop - 1,
                               rightOf(rect) - kCaptionRight + 1,
                               bottomOf(rect) - kCaptionBottom + 1 - (m_images ? 1 : 0));
    // Cut tabs align left so the ellipsis falls at the visible end; fully shown tabs are centred.
    const unsigned format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS
                            | (page->FullyShown() ? DT_CENTER : DT_LEFT);
    const int index = page->ImageIndex();
    // An image is drawn only when the list's image is narrower than the text area; otherwise the
    // caption alone is drawn.
    if (!m_images || index < 0 || m_images->Width() >= textRect.width()) {
        DrawText(canvas, page->Caption(), textRect, format);
    } else {
        QString pattern;
        // The brush set above becomes the cell background of the list image. The active tab shows
        // the image plainly; inactive ones fade it with weight 100 when disabled and 170
        // otherwise.
        if (active)
            pattern = QStringLiteral("/im{%1}/ow{5}%2");
        else if (!page->isEnabledTo(this))
            pattern = QStringLiteral("/id{%1, 100}/ow{5}%2");
        else
            pattern = QStringLiteral("/id{%1, 170}/ow{5}%2");
        QSize size;
        RenderMarkup(canvas, pattern.arg(index).arg(page->Caption()), textRect, size, m_images,
                     format, true);
    }
    canvas.restore();
}

void TDCPageControl::DrawTabEdge(QPainter &canvas, const QRect &rect, bool first, bool active)
{
    if (m_tabPosition != tbTop && m_tabPosition != tbBottom)
        return;
    // For a bottom strip the column reaches one pixel further down.
    const int bottom = bottomOf(rect) - 1 + (m_tabPosition == tbBottom ? 1 : 0);
    // The column is the single pixel column just left of the tab.
    const QRect column = fromEdges(rect.left() - 1, rect.top() + 1, rect.left(), bottom);
    if (active) {
        DrawEdge(canvas, column, BDR_RAISEDINNER, BF_LEFT);
        return;
    }
    // For an inactive tab the column is filled with the strip colour, plus a short separator
    // unless the tab is first in view.
    canvas.fillRect(column, ToQColor(m_tabColor));
    if (!first) {
        const QRect separator = fromEdges(column.left(), column.top() + 2, rightOf(column),
                                          bottomOf(column) - 2 - 1);
        DrawEdge(canvas, separator, BDR_RAISEDINNER, BF_LEFT | BF_FLAT);
    }
}

void TDCPageControl::DrawBody(QPainter &canvas)
{
    const QColor color = ToQColor(m_color);
    // In design mode every page counts; otherwise only visible pages decide whether the body is
    // framed.
    const bool shown = Designing() ? m_pages.Count() > 0 : m_pages.VisibleCount() > 0;
    if (shown) {
        QRect frame = rect();
        if (m_tabVisible) {
            const QRect page = GetPageRect();
            int l = page.left(), t = page.top(), r = rightOf(page), b = bottomOf(page);
            // The frame grows 2 pixels past the page rectangle on every side except the one facing
            // the strip.
            if (m_tabPosition != tbLeft)
                l -= 2;
            if (m_tabPosition != tbTop)
                t -= 2;
            if (m_tabPosition != tbRight)
                r += 2;
            if (m_tabPosition != tbBottom)
                b += 2;
            frame = fromEdges(l, t, r, b);
        }
        FrameRect(canvas, frame, color);
        FrameRect(canvas, frame.adjusted(1, 1, -1, -1), color);
        // Only the band between the frame and the active page's widget is filled, so the page
        // paints its own area.
        QRegion between(frame.adjusted(2, 2, -2, -2));
        if (m_activePage && m_activePage->isVisible())
            between -= m_activePage->geometry();
        for (const QRect &r : between)
            canvas.fillRect(r, color);
    } else {
        canvas.fillRect(rect(), color);
    }
    // The outer border depends on the draw style, drawn over the whole control rectangle.
    QRect r = rect();
    switch (m_drawStyle) {
    case fcsNormal:
        DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RECT);
        DrawEdge(canvas, r.adjusted(1, 1, -1, -1), BDR_SUNKENINNER, BF_RECT);
        break;
    case fsFlat:
        DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST); // r shrinks
        DrawEdge(canvas, r, BDR_SUNKENINNER, BF_BOTTOM | BF_RIGHT);
        break;
    case fsNone:
        break;
    case fsSingle:
        FrameRect(canvas, r, ToQColor(clBtnShadow));
        break;
    }
}
