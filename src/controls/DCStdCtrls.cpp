/*
 * Gives custom-drawn widgets a colour or brush-picture background, and implements a tabbed page
 * control with its pages. A page registers with the page control that is its parent, and the
 * control, a friend, writes the page's back pointer, tab order, strip position and tab rectangle.
 * TPageList keeps the pages in page order plus a visible list of page indexes in strip order,
 * which must be rebuilt whenever indexes shift. Activation goes through SetActivePage,
 * ChangeActivePage and CanChange. Key presses reach every control through an application-wide
 * event filter. BeginLoading and EndLoading bracket a load, and Loaded then sorts by tab order,
 * renumbers the pages and settles the active page.
 */
#include "src/controls/DCStdCtrls.h"

#include "lib/core/Exception.h"
#include "src/controls/DCBrushImage.h"
#include "src/controls/DCImageList.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

// ------------------------------------------------------- custom control --

TDCCustomControl::TDCCustomControl(QWidget *parent)
    : QWidget(parent)
    , m_brushImage(new TDCBrushImage(this))
{
    // The BrushImageChanged hook runs before the repaint is scheduled, so a subclass sees the new
    // picture settings first.
    m_brushImage->OnChange = [this] {
        BrushImageChanged();
        update();
    };
}

void TDCCustomControl::SetBrushImage(const TDCCustomBrushImage &value)
{
    m_brushImage->Assign(value);
}

void TDCCustomControl::SetColor(TColor value)
{
    // An unchanged colour returns early and schedules no repaint.
    if (m_color == value)
        return;
    m_color = value;
    update();
}

void TDCCustomControl::SetDesigning(bool value)
{
    // Only the csDesigning bit changes; the other state bits are kept. The flag is also exposed as
    // the dynamic property "dcDesigning".
    m_componentState = value ? (m_componentState | csDesigning) : (m_componentState & ~csDesigning);
    setProperty("dcDesigning", value);
    update();
}

void TDCCustomControl::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    // Paint receives the painter with the colour already set as its brush.
    p.setBrush(ToQColor(m_color));
    // For a standalone control the picture is laid out against the widget's own rectangle; pages
    // pass a different origin rectangle (see the page's paintEvent).
    if (!m_brushImage->IsEmpty())
        m_brushImage->Paint(p, rect(), rect());
    else
        p.fillRect(rect(), ToQColor(m_color));
}

// ----------------------------------------------------------------- page --

TDCCustomPage::TDCCustomPage(QWidget *parent)
    : TDCCustomControl(parent)
{
    // A page paints all of itself, and a resize repaints only what it must.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    // qobject_cast yields null for any other parent, and the page then stands alone.
    if (auto *control = qobject_cast<TDCCustomPageControl *>(parent))
        control->InsertPage(this);
}

TDCCustomPage::~TDCCustomPage()
{
    // Unregistering keeps the control's list free of the deleted page. While the control itself is
    // being destroyed, m_pageControl is already null, so no call goes back to it.
    if (m_pageControl)
        m_pageControl->RemovePage(this);
}

void TDCCustomPage::SetPageControl(TDCCustomPageControl *control)
{
    if (m_pageControl == control)
        return;
    if (m_pageControl)
        m_pageControl->RemovePage(this);
    if (control) {
        // The flag keeps the ParentChange branch of changeEvent from inserting the page a second
        // time while it is moved here.
        m_reparenting = true;
        if (parentWidget() != control)
            setParent(control);
        m_reparenting = false;
        // With a null control the page only leaves its old control and keeps its current Qt
        // parent.
        control->InsertPage(this);
    }
}

bool TDCCustomPage::Designing() const
{
    // A page counts as designing when it is flagged itself or when its control is.
    return TDCCustomControl::Designing() || (m_pageControl && m_pageControl->Designing());
}

void TDCCustomPage::SetCaption(const QString &value)
{
    if (m_caption == value)
        return;
    m_caption = value;
    NotifyPageChanged();
}

void TDCCustomPage::NotifyPageChanged()
{
    // Hidden pages have no tab, so their caption, font or enabled changes do not touch the strip.
    if (m_pageControl && m_pageVisible)
        m_pageControl->PageChanged(this);
}

int TDCCustomPage::PageIndex() const
{
    return m_pageControl ? m_pageControl->m_pages.IndexOf(this) : -1;
}

void TDCCustomPage::SetPageIndex(int value)
{
    if (!m_pageControl)
        return;
    // The page belongs to this control, so the list holds at least one page. With 3 pages, last is
    // 2, and a value of 3 throws "...between 0 and 2".
    const int last = m_pageControl->m_pages.Count() - 1;
    if (value > last)
        throw EListError(
            QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be between 0 and %2")
                .arg(value)
                .arg(last));
    // A negative value is not checked here; TPageList::Move rejects it.
    m_pageControl->m_pages.Move(PageIndex(), value);
    // The strip follows the page order, hidden pages still left out.
    m_pageControl->m_pages.RebuildVisible();
    // The tab order follows the new page index, and the other pages close up around it.
    SetTabOrder(value);
    m_pageControl->UpdateTabs();
    m_pageControl->update();
}

void TDCCustomPage::SetPageVisible(bool value)
{
    if (m_pageVisible == value)
        return;
    m_pageVisible = value;
    // The flag is kept even without a control; with one, the control updates the visible list
    // through the page's index.
    if (m_pageControl)
        m_pageControl->PageVisibilityChanged(PageIndex(), value);
}

int TDCCustomPage::TabOrder() const
{
    return m_tabOrder;
}

void TDCCustomPage::SetTabOrder(int value)
{
    TDCCustomPageControl *control = m_pageControl;
    // While the control loads, the raw value is stored, because Loaded later sorts by it and
    // renumbers 0..n-1.
    if (!control || (control->m_componentState & (csLoading | csReading))) {
        m_tabOrder = value;
        return;
    }
    // Tab orders stay a sequence 0..n-1: the page moves, the others close up.
    QList<TDCCustomPage *> order;
    for (int i = 0; i < control->m_pages.Count(); ++i)
        order.append(control->m_pages.Page(i));
    // The stable sort keeps page-list order among equal tab orders, for example several pages
    // still at -1.
    std::stable_sort(order.begin(), order.end(), [](TDCCustomPage *a, TDCCustomPage *b) {
        return a->m_tabOrder < b->m_tabOrder;
    });
    order.removeAll(this);
    // Out-of-range values put the page last. With four pages, three remain after the removal, so a
    // value of 7 or -1 becomes 3.
    if (value < 0 || value > order.size())
        value = int(order.size());
    order.insert(value, this);
    // Renumbering example: pages A0 B1 C2 D3, and C.SetTabOrder(0) gives A B D, then C A B D, so
    // C=0, A=1, B=2, D=3.
    for (int i = 0; i < order.size(); ++i)
        order.at(i)->m_tabOrder = i;
}

void TDCCustomPage::SetImageIndexValue(int value)
{
    if (m_imageIndex == value)
        return;
    m_imageIndex = value;
    // A new image index recomputes the tab rectangles and repaints the strip.
    if (m_pageControl) {
        m_pageControl->UpdateTabs();
        m_pageControl->update();
    }
}

void TDCCustomPage::DoShow()
{
    // Both handlers are optional.
    if (OnShow)
        OnShow(this);
}

void TDCCustomPage::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TDCCustomPage::showEvent(QShowEvent *event)
{
    TDCCustomControl::showEvent(event);
    // Qt show and hide events drive OnShow and OnHide, so these fire whenever ChangeActivePage
    // shows or hides the page.
    DoShow();
}

void TDCCustomPage::hideEvent(QHideEvent *event)
{
    TDCCustomControl::hideEvent(event);
    DoHide();
}

void TDCCustomPage::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    QRect r = rect();
    // At design time a dotted navy frame marks the page, and the content area shrinks by one pixel
    // on each side.
    if (Designing()) {
        QPen pen(ToQColor(clNavy));
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        // The gaps between the dots take the page's colour.
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(ToQColor(Color()));
        p.setBrush(Qt::NoBrush);
        // The rectangle is shortened by one pixel, because a one-pixel pen outlines width+1 by
        // height+1 pixels.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(Color()));
    // Precedence: the page's own picture, then the control's picture, then plain colour.
    if (!BrushImage()->IsEmpty()) {
        BrushImage()->Paint(p, r, r);
    } else if (m_pageControl && !m_pageControl->BrushImage()->IsEmpty()) {
        // The control's picture runs on under its pages.
        const QRect origin(mapFrom(m_pageControl, QPoint(0, 0)), m_pageControl->size());
        m_pageControl->BrushImage()->Paint(p, r, origin);
    } else {
        p.fillRect(r, ToQColor(Color()));
    }
}

void TDCCustomPage::resizeEvent(QResizeEvent *event)
{
    TDCCustomControl::resizeEvent(event);
    // In design mode, or without a picture, the whole page is repainted, since the frame and the
    // fill cover all of it.
    if (!Designing() && !BrushImage()->IsEmpty()) {
        // Only the picture's old and new places need painting again.
        const QSize old = event->oldSize().isValid() ? event->oldSize() : QSize(0, 0);
        update(BrushImage()->PictureRegion(QRect(QPoint(0, 0), old)));
        update(BrushImage()->PictureRegion(rect()));
    } else {
        update();
    }
}

void TDCCustomPage::changeEvent(QEvent *event)
{
    TDCCustomControl::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        // When the active page becomes disabled relative to its control, the control moves to the
        // previous selectable page. This does not happen in design mode.
        if (m_pageControl && !isEnabledTo(m_pageControl) && m_pageControl->m_activePage == this
            && !Designing())
            m_pageControl->SelectNextPage(false);
        NotifyPageChanged();
        break;
    case QEvent::FontChange:
        NotifyPageChanged();
        break;
    case QEvent::ParentChange:
        // Only outside SetPageControl: a plain setParent moves the page between controls, and a
        // parent that is not a page control only removes it.
        if (!m_reparenting) {
            auto *control = qobject_cast<TDCCustomPageControl *>(parentWidget());
            if (control != m_pageControl) {
                if (m_pageControl)
                    m_pageControl->RemovePage(this);
                if (control)
                    control->InsertPage(this);
            }
        }
        break;
    default:
        break;
    }
}

TDCPage::TDCPage(QWidget *parent)
    : TDCCustomPage(parent)
{
    // The margins start at the default border width of 2.
    setContentsMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);
}

void TDCPage::SetBorderWidth(int value)
{
    if (m_borderWidth == value)
        return;
    m_borderWidth = value;
    if (Designing())
        update();
    setContentsMargins(value, value, value, value);
}

void TDCPage::SetImageIndex(int value)
{
    SetImageIndexValue(value);
}

// ------------------------------------------------------------ page list --

TPageList::TPageList(TDCCustomPageControl *control)
    : m_control(control)
{
}

int TPageList::IndexOf(const TDCCustomPage *page) const
{
    // const_cast is needed only because the list stores non-const pointers; an absent page gives
    // -1.
    return int(m_pages.indexOf(const_cast<TDCCustomPage *>(page)));
}

void TPageList::Add(TDCCustomPage *page)
{
    m_pages.append(page);
}

void TPageList::Remove(TDCCustomPage *page)
{
    // removeAll also drops duplicate entries of the same page.
    m_pages.removeAll(page);
}

void TPageList::Move(int from, int to)
{
    const int count = int(m_pages.size());
    // Both indexes are checked against the current count before moving; from equal to to is
    // accepted.
    if (from < 0 || from >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(from));
    if (to < 0 || to >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(to));
    m_pages.move(from, to);
}

void TPageList::SortByTabOrder()
{
    // Equal tab orders keep their current page order.
    std::stable_sort(m_pages.begin(), m_pages.end(), [](TDCCustomPage *a, TDCCustomPage *b) {
        return a->TabOrder() < b->TabOrder();
    });
}

void TPageList::RebuildVisible()
{
    m_visible.clear();
    // The visible list stores page indexes, so it must be rebuilt after any Move or Remove, or its
    // entries would point at the wrong pages.
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_control->IsTabVisibleAt(i))
            m_visible.append(i);
    }
}

// --------------------------------------------------------- page control --

TDCCustomPageControl::TDCCustomPageControl(QWidget *parent)
    : QWidget(parent)
    , m_pages(this)
    , m_stripBitmap(new QImage)
    , m_brushImage(new TDCBrushImage(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    // Tab reaches the control; a click on a tab does not take the focus
    // (a click on the active tab does, see TDCPageControl).
    setFocusPolicy(Qt::TabFocus);
    // Default size of a new control.
    resize(200, 100);
    // The control's picture only repaints the control itself; pages that reuse it repaint on their
    // own paint events.
    m_brushImage->OnChange = [this] { update(); };
    // The application-wide filter sees key presses sent to every widget, so Ctrl+Tab and Alt
    // accelerators work from any child. The destructor removes it.
    qApp->installEventFilter(this);
}

TDCCustomPageControl::~TDCCustomPageControl()
{
    // csDestroying is set first, so RemovePage returns at once and IsHandleAllocated turns false
    // for the rest of teardown.
    m_componentState |= csDestroying;
    qApp->removeEventFilter(this);
    // Clearing the back pointers stops the pages' destructors, which run later as Qt children,
    // from calling RemovePage.
    for (int i = 0; i < m_pages.Count(); ++i)
        m_pages.Page(i)->m_pageControl = nullptr;
    m_pages.Clear();
    delete m_stripBitmap;
}

TDCCustomPage *TDCCustomPageControl::FindPage(const QString &name) const
{
    for (int i = 0; i < m_pages.Count(); ++i) {
        // With duplicate object names, the first page in page order wins.
        if (m_pages.Page(i)->objectName() == name)
            return m_pages.Page(i);
    }
    return nullptr;
}

void TDCCustomPageControl::SetColor(TColor value)
{
    if (m_color == value)
        return;
    m_color = value;
    update();
}

void TDCCustomPageControl::SetTabStop(bool value)
{
    // Switching to Qt::NoFocus and back replaces any other focus policy with Qt::TabFocus.
    setFocusPolicy(value ? Qt::TabFocus : Qt::NoFocus);
}

void TDCCustomPageControl::SetBrushImage(const TDCCustomBrushImage &value)
{
    m_brushImage->Assign(value);
}

void TDCCustomPageControl::SetDesigning(bool value)
{
    m_componentState = value ? (m_componentState | csDesigning) : (m_componentState & ~csDesigning);
    setProperty("dcDesigning", value);
    // Design mode gives every page a tab (IsTabVisibleAt), so the strip is rebuilt.
    m_pages.RebuildVisible();
    UpdateTabs();
    update();
}

void TDCCustomPageControl::BeginLoading()
{
    // Loading keeps tab orders as loaded, lets CanChange allow any page, and suppresses OnChanging
    // and OnChange.
    m_componentState |= csLoading | csReading;
}

void TDCCustomPageControl::EndLoading()
{
    m_componentState &= ~(csLoading | csReading);
    // The flags are cleared before Loaded, so the activation it performs asks OnChanging and fires
    // OnChange normally.
    Loaded();
}

void TDCCustomPageControl::FixTabOrder()
{
    // Tab orders become the page indexes.
    for (int i = 0; i < m_pages.Count(); ++i)
        m_pages.Page(i)->m_tabOrder = i;
}

void TDCCustomPageControl::Loaded()
{
    // Order matters: sort by tab order, renumber, then rebuild the visible list for the new
    // indexes.
    m_pages.SortByTabOrder();
    FixTabOrder();
    m_pages.RebuildVisible();
    UpdateTabs();
    // In design mode the loaded active page is kept as it is.
    if (Designing())
        return;
    if (m_pages.VisibleCount() == 0) {
        SetActivePage(nullptr);
        return;
    }
    auto unusable = [this] {
        return !m_activePage || !m_activePage->PageVisible() || !m_activePage->isEnabledTo(this);
    };
    // Each page gets one try, so a handler that lets disabled pages through
    // cannot keep the search going.
    for (int tries = m_pages.Count(); unusable() && tries > 0; --tries) {
        // When no page can be selected, the first page with a tab is tried directly. CanChange may
        // still refuse it, for example when it is disabled. If the control itself held the focus,
        // the focus then moves on.
        if (!SelectNextPage(true)) {
            TDCCustomPage *first = nullptr;
            for (int i = 0; i < m_pages.Count() && !first; ++i) {
                if (IsTabVisibleAt(i))
                    first = m_pages.Page(i);
            }
            SetActivePage(first);
            QWidget *form = window();
            if (form && form->focusWidget() == this)
                focusNextChild();
            break;
        }
    }
}

void TDCCustomPageControl::ImageListChange()
{
    // Metrics first, so the tab rectangles use the new image sizes.
    UpdateMetrics();
    UpdateTabs();
}

void TDCCustomPageControl::InsertPage(TDCCustomPage *page)
{
    page->m_pageControl = this;
    m_pages.Add(page);
    // Outside loading a page always takes the last tab order; while loading it keeps a loaded
    // value unless it is still unset (-1).
    if (page->m_tabOrder < 0 || !(m_componentState & (csLoading | csReading)))
        page->m_tabOrder = m_pages.Count() - 1;
    // Every page except the active one is hidden on arrival.
    if (page != m_activePage)
        page->hide();
    page->setGeometry(AdjustClientRect());
    if (page->PageVisible()) {
        m_pages.AddVisible(m_pages.Count() - 1);
        // A newly inserted shown page becomes active whenever CanChange allows it, which it always
        // does while loading.
        ChangeActivePage(page);
    }
}

void TDCCustomPageControl::RemovePage(TDCCustomPage *page)
{
    if (m_componentState & csDestroying)
        return;
    // The successor is chosen before removal: the next page in page order, only among selectable
    // ones outside design mode. A page that finds only itself gets none.
    TDCCustomPage *next = FindNextPage(page, true, !Designing());
    if (next == page)
        next = nullptr;
    const bool wasVisible = page->PageVisible();
    page->m_pageFlags |= TDCCustomPage::kRemoving;
    // This runs while the back pointer is still set, so the control drops the page's index from
    // the visible list. The call does nothing if the page was already hidden.
    page->SetPageVisible(false);
    // Cleared before the list changes, so nothing called from here routes back to this control.
    page->m_pageControl = nullptr;
    if (m_hotPage == page)
        m_hotPage = nullptr;
    m_pages.Remove(page);
    // Removal shifts later indexes, so the visible list is rebuilt and tab orders are renumbered.
    m_pages.RebuildVisible();
    FixTabOrder();
    // The successor belongs to this control, so it passes SetActivePage; none hides the current
    // active page.
    SetActivePage(next);
    if (m_activePage == page) {
        // Refused by OnChanging: the page leaves all the same, and nothing
        // of it may stay reachable through the control.
        m_activePage = nullptr;
        page->hide();
    }
    // The page keeps its own setting for the control it joins next.
    page->m_pageVisible = wasVisible;
    page->m_pageFlags &= ~TDCCustomPage::kRemoving;
    CalcTabRects();
    update();
}

TDCImageList *TDCCustomPageControl::Images() const
{
    return m_images;
}

void TDCCustomPageControl::SetImages(TDCImageList *list)
{
    // Drops every connection from the old list to this control.
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = list;
    if (list) {
        connect(list, &TDCImageList::Change, this, [this] { ImageListChange(); });
        // When the list is deleted, the control forgets it; the QPointer also nulls it.
        connect(list, &QObject::destroyed, this, [this] {
            SetImages(nullptr);
            update();
        });
    }
    UpdateMetrics();
    UpdateTabs();
}

void TDCCustomPageControl::SetTabVisible(bool value)
{
    if (m_tabVisible == value)
        return;
    m_tabVisible = value;
    UpdateTabs();
}

bool TDCCustomPageControl::IsTabVisibleAt(int index) const
{
    const TDCCustomPage *page = m_pages.Page(index);
    // In design mode every index counts as shown, even one out of range. Outside it, an
    // out-of-range index gives a null page and false.
    return Designing() || (page && page->PageVisible());
}

// The base control draws nothing and reports an empty strip, so CalcTabRects and paintEvent
// produce no tabs until a subclass overrides these hooks.
void TDCCustomPageControl::DrawTab(QPainter &, const QRect &, bool, TDCCustomPage *, int)
{
}

void TDCCustomPageControl::DrawBody(QPainter &)
{
}

QRect TDCCustomPageControl::GetPageRect() const
{
    return rect();
}

QRect TDCCustomPageControl::CalcTabRect(int, TDCCustomPage *, const QRect &)
{
    return QRect();
}

QRect TDCCustomPageControl::GetTabsRect() const
{
    return QRect();
}

QRect TDCCustomPageControl::AdjustClientRect() const
{
    return rect();
}

void TDCCustomPageControl::RepaintNow()
{
    RealignPages();
    update();
}

void TDCCustomPageControl::RealignPages()
{
    const QRect r = AdjustClientRect();
    for (int i = 0; i < m_pages.Count(); ++i) {
        // Only changed geometry is set, which avoids needless resize events on pages that already
        // fit.
        if (m_pages.Page(i)->geometry() != r)
            m_pages.Page(i)->setGeometry(r);
    }
}

void TDCCustomPageControl::UpdateTabs()
{
    // During teardown the tab rectangles are left alone; the pages are still realigned.
    if (IsHandleAllocated())
        CalcTabRects();
    RepaintNow();
}

void TDCCustomPageControl::ExcludeButtons(QPainter &)
{
}

void TDCCustomPageControl::UpdateMetrics()
{
}

void TDCCustomPageControl::PageChanged(TDCCustomPage *)
{
    UpdateTabs();
}

int TDCCustomPageControl::TabPositionOf(const TDCCustomPage *page) const
{
    // Example: pages A (shown), B (hidden), C (shown) give a visible list of [0,2]. C is at
    // position 1, and with m_firstShown 1, A gives -1. Positions are not shifted by the scroll
    // offset.
    const int index = m_pages.IndexOf(page);
    if (index < 0)
        return -1;
    int position = -1;
    if (Designing())
        position = index;
    else if (IsTabVisibleAt(index))
        position = m_pages.VisiblePosition(index);
    if (position >= 0 && position < m_firstShown)
        position = -1;
    return position;
}

void TDCCustomPageControl::CalcTabRects()
{
    // With the strip off, page tab rectangles are not touched; PageAtPos and DrawTabs check
    // m_tabVisible themselves.
    if (!m_tabVisible) {
        m_tabsRect = QRect();
        return;
    }
    m_tabsRect = GetTabsRect();
    // The strip's right edge is exclusive.
    const int stripRight = m_tabsRect.left() + m_tabsRect.width();
    QRect previous;
    bool beyond = false;
    for (int i = 0; i < m_pages.Count(); ++i) {
        TDCCustomPage *page = m_pages.Page(i);
        // Once a tab starts at or past the strip's right edge, that tab keeps its rectangle and
        // every later page gets position -1 and an empty rectangle. With a strip from 0 and width
        // 300, a tab at x=310 ends the row.
        int position = beyond ? -1 : TabPositionOf(page);
        page->m_position = position;
        if (position < 0) {
            page->m_tabRect = QRect();
            continue;
        }
        // previous carries the last laid-out tab, so CalcTabRect can place the next one after it;
        // it starts empty.
        const QRect r = CalcTabRect(position, page, previous);
        page->m_tabRect = r;
        previous = r;
        if (r.left() >= stripRight)
            beyond = true;
    }
}

bool TDCCustomPageControl::CanChange(TDCCustomPage *page)
{
    // The default answer allows enabled targets, and any target while loading or designing.
    bool allow = (page && page->isEnabledTo(this))
                 || (m_componentState & (csLoading | csDesigning));
    // OnChanging is consulted only with no state flags set and an active page. It may also turn a
    // refusal into an allow.
    if (OnChanging && m_componentState == 0 && m_activePage)
        OnChanging(this, allow);
    return allow;
}

void TDCCustomPageControl::Change()
{
    if (OnChange)
        OnChange(this);
}

void TDCCustomPageControl::FocusFirstChild(QWidget *page)
{
    // Walks the focus chain after the page until it wraps back to the page. It focuses the first
    // descendant that takes Tab focus, is visible relative to the page and is enabled.
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TDCCustomPageControl::ChangeActivePage(TDCCustomPage *page)
{
    if (page == m_activePage)
        return;
    if (page && !CanChange(page))
        return;
    QWidget *form = window();
    // If the focus is inside the old page, it is first moved onto that page. If it does not land
    // there, the change is abandoned and nothing else happens.
    if (form && m_activePage && form->focusWidget()
        && m_activePage->isAncestorOf(form->focusWidget())) {
        m_activePage->setFocus(Qt::OtherFocusReason);
        if (form->focusWidget() != m_activePage)
            return;
    }
    TDCCustomPage *old = m_activePage;
    if (page) {
        // Geometry is set before showing, and raise puts the page above its sibling pages.
        page->setGeometry(AdjustClientRect());
        page->raise();
        page->show();
        // Focus that sat on the old page moves to the new one when that page is enabled and
        // visible, else to the control.
        if (form && old && form->focusWidget() == old) {
            if (page->isEnabled() && page->isVisible())
                page->setFocus(Qt::OtherFocusReason);
            else
                setFocus(Qt::OtherFocusReason);
        }
        m_activePage = page;
        RealignPages();
    } else {
        m_activePage = nullptr;
    }
    // The old page is hidden only after the new one is shown and has taken the focus.
    if (old)
        old->hide();
    // Focus that landed on the page passes on to its first Tab-focusable child.
    if (form && m_activePage && form->focusWidget() == m_activePage)
        FocusFirstChild(m_activePage);
    UpdateTabs();
    // OnChange fires only with no state flags set.
    if (m_componentState == 0)
        Change();
}

void TDCCustomPageControl::SetActivePage(TDCCustomPage *page)
{
    if (page && page->PageControl() != this)
        return;
    // While loading, the strip scrolls back to the first tab before the change.
    if (m_componentState & csLoading) {
        m_firstShown = 0;
        CalcTabRects();
    }
    ChangeActivePage(page);
}

TDCCustomPage *TDCCustomPageControl::FindNextPage(TDCCustomPage *start, bool forward,
                                                  bool shownOnly)
{
    const int count = m_pages.Count();
    if (count == 0)
        return nullptr;
    int i0 = m_pages.IndexOf(start);
    // An unknown start makes the first step land on the first page going forward (count-1 gives 0)
    // or on the last going backward (0 gives count-1).
    if (i0 < 0)
        i0 = forward ? count - 1 : 0;
    int i = i0;
    do {
        // Each index is tried once, with the start tried last. With 3 pages and a start at index 1
        // going forward, the order is 2, 0, 1.
        i = forward ? (i + 1) % count : (i - 1 + count) % count;
        TDCCustomPage *page = m_pages.Page(i);
        if (!shownOnly)
            return page;
        if (IsTabVisibleAt(i) && CanChange(page))
            return page;
    } while (i != i0);
    return nullptr;
}

bool TDCCustomPageControl::SelectNextPage(bool forward)
{
    TDCCustomPage *page = FindNextPage(m_activePage, forward, !Designing());
    // CanChange is asked again before activation, so OnChanging can run twice per step. The result
    // is true even when the found page is the active one or is refused here.
    if (page && page != m_activePage && CanChange(page))
        SetActivePage(page);
    return page != nullptr;
}

TDCCustomPage *TDCCustomPageControl::PageAtPos(int x, int y) const
{
    if (!m_tabVisible)
        return nullptr;
    for (int i = 0; i < m_pages.Count(); ++i) {
        TDCCustomPage *page = m_pages.Page(i);
        const QRect &r = page->m_tabRect;
        // The test is half-open: a point on the rectangle's right or bottom edge is outside.
        if (IsTabVisibleAt(i) && x >= r.left() && x < r.left() + r.width() && y >= r.top()
            && y < r.top() + r.height())
            return page;
    }
    return nullptr;
}

void TDCCustomPageControl::PageVisibilityChanged(int index, bool visible)
{
    // A shown page must be placed in strip order, so the list is rebuilt; a hidden one is simply
    // dropped.
    if (visible)
        m_pages.RebuildVisible();
    else
        m_pages.RemoveVisible(index);
    UpdateMetrics();
    UpdateTabs();
}

void TDCCustomPageControl::DrawTabs(QPainter &canvas)
{
    if (!m_tabVisible || m_pages.Count() == 0)
        return;
    // The clip box is in the painter's device coordinates; without clipping it is the whole
    // device.
    const QRect clipBox = canvas.hasClipping()
                              ? canvas.clipBoundingRect().toAlignedRect()
                              : QRect(0, 0, canvas.device()->width(), canvas.device()->height());
    // When buffered, the canvas is the strip bitmap, whose (0,0) is the strip's top-left corner.
    // With the strip at (2,0), a tab at (50,0) is drawn at (48,0).
    const QPoint origin = m_bufferedStrip ? m_tabsRect.topLeft() : QPoint(0, 0);
    for (int i = 0; i < m_pages.Count(); ++i) {
        TDCCustomPage *page = m_pages.Page(i);
        const int position = TabPositionOf(page);
        if (position < 0 || page->m_tabRect.isEmpty())
            continue;
        const QRect r = page->m_tabRect.translated(-origin);
        if (!r.intersects(clipBox))
            continue;
        bool defaultDraw = true;
        const bool active = page == m_activePage;
        if (OnDrawTab)
            OnDrawTab(this, canvas, position, r, active, defaultDraw);
        if (defaultDraw)
            DrawTab(canvas, r, active, page, position);
        ExcludeClipRegion(canvas, r);
    }
}

void TDCCustomPageControl::PaintOverlay(QPainter &)
{
}

void TDCCustomPageControl::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // All drawing is clipped to the region being updated.
    p.setClipRegion(event->region());
    if (m_bufferedStrip && !m_tabsRect.isEmpty()) {
        ExcludeButtons(p);
        // The buffer is reallocated only when the strip size changes, and it is refilled with the
        // control's colour on every paint.
        if (m_stripBitmap->size() != m_tabsRect.size())
            *m_stripBitmap = QImage(m_tabsRect.size(), QImage::Format_RGB32);
        m_stripBitmap->fill(ToQColor(m_color));
        {
            // The scoped painter ends before the bitmap is copied to the widget.
            QPainter strip(m_stripBitmap);
            strip.setFont(font());
            DrawTabs(strip);
        }
        p.drawImage(m_tabsRect.topLeft(), *m_stripBitmap);
    } else if (!m_tabsRect.isEmpty()) {
        DrawTabs(p);
    }
    DrawBody(p);
    // The clip is reset to the update region, since the drawing steps may have narrowed it, before
    // the overlay is painted.
    p.setClipRegion(event->region());
    PaintOverlay(p);
}

void TDCCustomPageControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    RealignPages();
    CalcTabRects();
}

void TDCCustomPageControl::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    // Keys a page's control left unhandled arrive here too: only the
    // control's own focus turns the pages.
    if (!m_tabVisible || !hasFocus()
        || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    if (event->key() == Qt::Key_Left) {
        SelectNextPage(false);
        event->accept();
    } else if (event->key() == Qt::Key_Right) {
        SelectNextPage(true);
        event->accept();
    }
}

void TDCCustomPageControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pt = event->position().toPoint();
        // A left click on a tab activates that page without taking the focus; clicks elsewhere go
        // to QWidget.
        if (TDCCustomPage *page = PageAtPos(pt.x(), pt.y())) {
            SetActivePage(page);
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

bool TDCCustomPageControl::AncestorTakesCtrlTab() const
{
    // The walk stops at the window, so controls in other windows do not count.
    for (QWidget *w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *control = qobject_cast<TDCCustomPageControl *>(w)) {
            if (control->m_tabVisible)
                return true;
        }
    }
    return false;
}

bool TDCCustomPageControl::HandleDialogKey(QKeyEvent *key)
{
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || !(key->modifiers() & Qt::ControlModifier) || !m_tabVisible)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus)))
        return false;
    // The outermost control with tabs answers, as the key reaches it first.
    if (AncestorTakesCtrlTab())
        return false;
    // Shift+Tab may arrive as Backtab, or as Tab with Shift held; either means the previous page.
    const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    SelectNextPage(!backward);
    return true;
}

bool IsAccel(QChar ch, const QString &caption)
{
    // A "&&" pair is literal and skipped, a trailing "&" is ignored, and only the first single "&"
    // decides. "Save && &Exit" matches 'e'; "&A &B" does not match 'b'.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper() == ch.toUpper();
    }
    return false;
}

TDCCustomPage *TDCCustomPageControl::AcceleratedPage(QChar ch) const
{
    if (!isVisible() || !isEnabled())
        return nullptr;
    for (int i = 0; i < m_pages.Count(); ++i) {
        TDCCustomPage *page = m_pages.Page(i);
        // Disabled pages can match here; CanChange decides later.
        if (IsTabVisibleAt(i) && IsAccel(ch, page->Caption()))
            return page;
    }
    return nullptr;
}

bool TDCCustomPageControl::AncestorHandlesDialogChar(QChar ch) const
{
    for (QWidget *w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *control = qobject_cast<TDCCustomPageControl *>(w)) {
            // Any enclosing page control with a matching page takes precedence.
            if (control->AcceleratedPage(ch))
                return true;
        }
    }
    return false;
}

bool TDCCustomPageControl::HandleDialogChar(QKeyEvent *key)
{
    // Alt must be held, Ctrl and Meta must not; Shift is allowed.
    if (!(key->modifiers() & Qt::AltModifier)
        || (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    QChar ch;
    // The event's text is preferred; otherwise a printable ASCII key code is used.
    if (!key->text().isEmpty())
        ch = key->text().at(0);
    else if (key->key() >= 0x20 && key->key() < 0x7F)
        ch = QChar(key->key());
    if (ch.isNull())
        return false;
    TDCCustomPage *page = AcceleratedPage(ch);
    if (!page || AncestorHandlesDialogChar(ch))
        return false;
    // The key is consumed even when CanChange refuses the page.
    if (CanChange(page))
        SetActivePage(page);
    return true;
}

void TDCCustomPageControl::MouseLeftSurface()
{
}

bool TDCCustomPageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    if (event->type() == QEvent::Enter) {
        // The mouse left the control's own surface for one of its pages.
        auto *entered = static_cast<QWidget *>(watched);
        // Only Enter events on this control's descendants count; the event is never consumed.
        if (entered != this && isAncestorOf(entered))
            MouseLeftSurface();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Every page control filters every key press, so only presses in its own window while visible
    // are handled. The ancestor checks make the outermost control answer whichever filter runs
    // first.
    if (target->window() != window() || !isVisible())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Returning true swallows the key before its target sees it; Ctrl+Tab is tried before
    // accelerators.
    return HandleDialogKey(key) || HandleDialogChar(key);
}
