#pragma once

// The tabbed page control's page model: a control owning an ordered set of
// pages, showing one of them (the active page) and drawing a strip of tabs,
// one per shown page. TDCPageControl (DCPageControl.h) is the concrete
// control forms place; this unit holds what every page control shares.
//
// Building a control in code:
//
//   auto *pages = new TDCPageControl(form);
//   pages->BeginLoading();                 // as a form being loaded
//   auto *first = new TDCPage(pages);      // a page joins its parent control
//   first->SetCaption("&1. Informações do percurso");
//   first->SetTabOrder(0);
//   ...
//   pages->SetActivePage(first);
//   pages->EndLoading();                   // sorts by TabOrder, settles the active page
//
// Pages stay the parent control's children; a page given another parent
// page control (SetPageControl or QWidget::setParent) moves there. Hidden
// pages (SetPageVisible(false)) have no tab; hiding the active page keeps
// its content shown. Ctrl+Tab and Ctrl+Shift+Tab select the next and the
// previous page while the focus is inside the control, Left and Right do so
// while the control has the focus, and Alt with a caption's "&" letter
// activates that page from anywhere in its window.

#include "src/controls/DCDraw.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QImage;
class QPainter;
class TDCBrushImage;
class TDCCustomBrushImage;
class TDCCustomPageControl;
class TDCImageList;

// Component-state flags (loading a form, designing it, tearing it down).
enum TComponentStateFlag : unsigned {
    csLoading = 0x01,
    csReading = 0x02,
    csWriting = 0x04,
    csDestroying = 0x08,
    csDesigning = 0x10,
};
using TComponentState = unsigned;

// A custom-drawn widget with a background picture and a packed colour.
class TDCCustomControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)

public:
    explicit TDCCustomControl(QWidget *parent = nullptr);

    TDCBrushImage *BrushImage() const { return m_brushImage; }
    // Copies the settings of `value` into the owned picture.
    void SetBrushImage(const TDCCustomBrushImage &value);
    // Background colour (packed 0x00BBGGRR or a system colour).
    TColor Color() const { return m_color; }
    void SetColor(TColor value);

    TComponentState ComponentState() const { return m_componentState; }
    virtual bool Designing() const { return m_componentState & csDesigning; }
    void SetDesigning(bool value);

protected:
    // Runs when the background picture changed, before the repaint.
    virtual void BrushImageChanged() {}
    void paintEvent(QPaintEvent *event) override;

    TComponentState m_componentState = 0;

private:
    TDCBrushImage *m_brushImage;
    TColor m_color = clBtnFace;
};

// One page: a container of the form's controls with a caption, an image
// index and a tab on its control's strip.
class TDCCustomPage : public TDCCustomControl
{
    Q_OBJECT

public:
    // A page created with a page control as parent joins it.
    explicit TDCCustomPage(QWidget *parent = nullptr);
    ~TDCCustomPage() override;

    TDCCustomPageControl *PageControl() const { return m_pageControl; }
    // Moves the page to `control` (none: the page stands alone).
    void SetPageControl(TDCCustomPageControl *control);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value);
    // Position in the control's page list, -1 without a control. Setting a
    // value past the last index raises EListError; a negative one fails in
    // the list's move.
    int PageIndex() const;
    void SetPageIndex(int value);
    bool PageVisible() const { return m_pageVisible; }
    void SetPageVisible(bool value);
    // Place among the control's pages in tab order; loading sorts the pages
    // by it. -1 without a control.
    int TabOrder() const;
    void SetTabOrder(int value);
    int ImageIndex() const { return m_imageIndex; }

    // The tab's rectangle in the control (empty when it is not on the
    // strip) and whether the tab is shown without being cut.
    QRect TabRect() const { return m_tabRect; }
    bool FullyShown() const { return m_pageFlags & kFullyShown; }
    bool Removing() const { return m_pageFlags & kRemoving; }
    bool Designing() const override;

    std::function<void(QObject *sender)> OnShow;
    std::function<void(QObject *sender)> OnHide;

protected:
    virtual void DoShow();
    virtual void DoHide();
    void SetImageIndexValue(int value);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TDCCustomPageControl;
    friend class TDCPageControl;
    static constexpr quint32 kRemoving = 0x2;
    static constexpr quint32 kFullyShown = 0x4;

    void NotifyPageChanged();

    quint32 m_pageFlags = kFullyShown;
    int m_imageIndex = -1;
    TDCCustomPageControl *m_pageControl = nullptr;
    bool m_pageVisible = true;
    QRect m_tabRect;
    int m_tabOrder = -1;
    int m_position = -1;
    QString m_caption;
    bool m_reparenting = false;
};

class TDCPage : public TDCCustomPage
{
    Q_OBJECT

public:
    explicit TDCPage(QWidget *parent = nullptr);

    // Margin inside the page around its controls (default 2).
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    // Image of the control's image list drawn on the tab (-1: none).
    void SetImageIndex(int value);

private:
    int m_borderWidth = 2;
};

// The pages in page order, and the page indexes of the pages whose tab is
// shown, in strip order (the visible list).
class TPageList
{
public:
    explicit TPageList(TDCCustomPageControl *control);

    int Count() const { return int(m_pages.size()); }
    TDCCustomPage *Page(int index) const { return m_pages.value(index); }
    int IndexOf(const TDCCustomPage *page) const;
    void Add(TDCCustomPage *page);
    void Remove(TDCCustomPage *page);
    // Raises EListError for an index outside the list.
    void Move(int from, int to);
    // Stable sort by TabOrder.
    void SortByTabOrder();
    void Clear() { m_pages.clear(); m_visible.clear(); }

    int VisibleCount() const { return int(m_visible.size()); }
    // The page index at strip position `position`, -1 outside.
    int VisibleIndex(int position) const { return m_visible.value(position, -1); }
    // The strip position of page `pageIndex`, -1 when it has no tab.
    int VisiblePosition(int pageIndex) const { return int(m_visible.indexOf(pageIndex)); }
    void AddVisible(int pageIndex) { m_visible.append(pageIndex); }
    void RemoveVisible(int pageIndex) { m_visible.removeAll(pageIndex); }
    // Rebuilds the visible list from the page list (IsTabVisibleAt).
    void RebuildVisible();

private:
    TDCCustomPageControl *m_control;
    QList<TDCCustomPage *> m_pages;
    QList<int> m_visible;
};

class TDCCustomPageControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(uint Color READ Color WRITE SetColor)

public:
    explicit TDCCustomPageControl(QWidget *parent = nullptr);
    ~TDCCustomPageControl() override;

    // The shown page, or none. Setting a page of another control is
    // ignored; setting none hides the active page.
    TDCCustomPage *ActivePage() const { return m_activePage; }
    virtual void SetActivePage(TDCCustomPage *page);
    int PageCount() const { return m_pages.Count(); }
    TDCCustomPage *Page(int index) const { return m_pages.Page(index); }
    const TPageList &Pages() const { return m_pages; }
    // The first page whose objectName is `name`.
    TDCCustomPage *FindPage(const QString &name) const;

    bool TabVisible() const { return m_tabVisible; }
    virtual void SetTabVisible(bool value);
    TDCImageList *Images() const;
    virtual void SetImages(TDCImageList *list);
    TDCBrushImage *BrushImage() const { return m_brushImage; }
    void SetBrushImage(const TDCCustomBrushImage &value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    // Whether the control takes the focus with Tab.
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool value);

    // The strip's scroll offset: the strip position of the first tab shown.
    int FirstShown() const { return m_firstShown; }
    // The page whose tab is under the mouse.
    TDCCustomPage *HotPage() const { return m_hotPage; }
    // The strip rectangle (empty without tabs).
    QRect TabsRect() const { return m_tabsRect; }

    TComponentState ComponentState() const { return m_componentState; }
    bool Designing() const { return m_componentState & csDesigning; }
    void SetDesigning(bool value);
    // Loading a form: between the two the control and its pages only
    // gather their settings; EndLoading settles the page order and the
    // active page (Loaded).
    void BeginLoading();
    void EndLoading();

    // The next page after `start` (cyclic, in page order); with shownOnly
    // only pages with a tab that CanChange allows. None when every page
    // was tried.
    TDCCustomPage *FindNextPage(TDCCustomPage *start, bool forward, bool shownOnly);
    // Activates the next selectable page; true when one was found.
    bool SelectNextPage(bool forward);
    // The page whose tab contains the point (client coordinates).
    TDCCustomPage *PageAtPos(int x, int y) const;
    // Whether the active page may change to `page` (OnChanging).
    virtual bool CanChange(TDCCustomPage *page);
    virtual bool IsTabVisibleAt(int index) const;
    // The strip position of `page` by the tab-rectangle rules: its page
    // index while designing, else its visible-list position; -1 for a
    // page without a tab or scrolled out on the left.
    int TabPositionOf(const TDCCustomPage *page) const;

    // Fires after the active page changed (not while loading).
    std::function<void(QObject *sender)> OnChange;
    // Asked before the active page changes; clearing allowChange refuses.
    std::function<void(QObject *sender, bool &allowChange)> OnChanging;
    // Draws a tab instead of (or before) the built-in drawing; `position`
    // is the tab's strip position. Clear defaultDraw to skip the built-in.
    std::function<void(TDCCustomPageControl *control, QPainter &canvas, int position,
                       const QRect &rect, bool active, bool &defaultDraw)>
        OnDrawTab;

protected:
    friend class TDCCustomPage;
    friend class TPageList;

    virtual void ImageListChange();
    virtual void InsertPage(TDCCustomPage *page);
    virtual void RemovePage(TDCCustomPage *page);
    virtual void DrawTab(QPainter &canvas, const QRect &rect, bool active, TDCCustomPage *page,
                         int position);
    virtual void DrawBody(QPainter &canvas);
    virtual void DrawTabs(QPainter &canvas);
    virtual QRect GetPageRect() const;
    virtual QRect CalcTabRect(int position, TDCCustomPage *page, const QRect &previous);
    virtual QRect GetTabsRect() const;
    virtual void RepaintNow();
    virtual void UpdateTabs();
    virtual void ExcludeButtons(QPainter &canvas);
    virtual void UpdateMetrics();
    virtual void PageChanged(TDCCustomPage *page);
    virtual void ChangeActivePage(TDCCustomPage *page);
    virtual void Change();
    // The rectangle the pages are laid out in.
    virtual QRect AdjustClientRect() const;
    virtual void Loaded();
    // Paints after the strip and body (the concrete control's buttons).
    virtual void PaintOverlay(QPainter &canvas);
    // The mouse left the control's own surface: out of the control, or
    // onto one of its pages.
    virtual void MouseLeftSurface();

    void PageVisibilityChanged(int index, bool visible);
    // Recomputes every tab rectangle (the tab-rectangle loop).
    void CalcTabRects();
    // Lays the pages out again.
    void RealignPages();
    bool IsHandleAllocated() const { return !(m_componentState & csDestroying); }

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    TPageList m_pages;
    TDCCustomPage *m_activePage = nullptr;
    QRect m_tabsRect;
    QPointer<TDCImageList> m_images;
    bool m_tabVisible = true;
    int m_firstShown = 0;
    TDCCustomPage *m_hotPage = nullptr;
    QImage *m_stripBitmap;
    bool m_bufferedStrip = true;
    TDCBrushImage *m_brushImage;
    TColor m_color = clBtnFace;
    TComponentState m_componentState = 0;

private:
    bool HandleDialogKey(QKeyEvent *key);
    bool HandleDialogChar(QKeyEvent *key);
    TDCCustomPage *AcceleratedPage(QChar ch) const;
    bool AncestorHandlesDialogChar(QChar ch) const;
    bool AncestorTakesCtrlTab() const;
    void FocusFirstChild(QWidget *page);
    void FixTabOrder();
};

// True when `caption` marks `ch` as its accelerator ("&x", case-insensitive).
bool IsAccel(QChar ch, const QString &caption);
