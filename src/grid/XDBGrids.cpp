/*
 * Implements TXCustomDBGrid. It builds the grid and its owned helper objects, applies property
 * changes, links grids into master and follower chains, keeps column sort markers, tracks the row
 * selection, and reacts to the data link's reports. Most setters follow one pattern: clamp or
 * adjust the value, store it only if it changed, then request a layout, repaint, or refresh the
 * editor. Notifications for the selection, sequence and totals can be postponed through one
 * single-shot timer per kind. Grids linked to a master form a ring of m_follower pointers, and
 * SyncLinkedGrid copies column widths and visibility along that ring.
 */
#include "src/grid/XDBGrids.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridHints.h"
#include "src/grid/XDBGridResources.h"
#include "src/grid/XDBGridSettings.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XFSGraph.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridStyle.h"
#include "src/grid/XInplaceEdit.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;

// --- delayed notifications --------------------------------------------------------------

namespace {

// Left empty unless SetGridTimerFactory stores a factory. While it is empty, makeTimer falls back
// to QtGridTimer.
GridTimerFactory g_timerFactory;

class QtGridTimer : public IGridTimer
{
public:
    // Single-shot, so each Start produces at most one timeout.
    QtGridTimer() { m_timer.setSingleShot(true); }
    void Start(int ms, std::function<void()> onTimeout) override
    {
        // Dropping the earlier connection means that a restarted timer runs only the newest
        // callback, once, with the delay counted again from this call.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
        m_timer.start(ms);
    }
    void Stop() override { m_timer.stop(); }
    bool Active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// A factory may return null. StartDelayed then runs its handler at once, with no delay.
std::unique_ptr<IGridTimer> makeTimer()
{
    if (g_timerFactory)
        return g_timerFactory();
    return std::make_unique<QtGridTimer>();
}

} // namespace

// Reads the system locale, not the widget's. Initialize turns on dgAlwaysShowEditor on such
// systems, and LinkRecordChanged waits for m_koreanEscape there.
bool IsKoreanSystem()
{
    return QLocale::system().language() == QLocale::Korean;
}

bool IsFarEastSystem()
{
    const QLocale::Language l = QLocale::system().language();
    return l == QLocale::Korean || l == QLocale::Japanese || l == QLocale::Chinese;
}

void SetGridTimerFactory(GridTimerFactory factory)
{
    g_timerFactory = std::move(factory);
}

// Keeps one timer and one handler per kind. A second call before the timeout replaces the handler
// and restarts the delay, so a burst of requests collapses into one call to the last handler.
// Example: two EndSelectionUpdate calls in quick succession produce a single SelectedRowsChanged,
// GridNotifyDelay after the second call.
void TXCustomDBGrid::StartDelayed(TGridTimerKind kind, std::function<void()> handler)
{
    auto &timer = m_timers[kind];
    if (!timer)
        timer = makeTimer();
    // With no timer available, the notification is delivered synchronously rather than lost.
    if (!timer) {
        handler();
        return;
    }
    m_timerHandlers[kind] = std::move(handler);
    // Capturing this is bounded by ownership: the timer lives in m_timers, and the destructor
    // resets m_timers.
    timer->Start(GridNotifyDelay, [this, kind] { GridGuarded([&] { FireDelayed(kind); }); });
}

// Pending only while both the timer and the handler exist. FireDelayed clears both before it runs
// the handler.
bool TXCustomDBGrid::DelayPending(TGridTimerKind kind) const
{
    return m_timers[kind] && m_timerHandlers[kind];
}

void TXCustomDBGrid::FireDelayed(TGridTimerKind kind)
{
    // The handler is taken out and its slot emptied before the handler runs. A handler that calls
    // StartDelayed for the same kind then schedules a fresh timer instead of having it wiped right
    // afterwards.
    std::function<void()> handler = std::move(m_timerHandlers[kind]);
    m_timerHandlers[kind] = nullptr;
    // The timer exists only while its notification is pending.
    if (m_timers[kind]) {
        m_timers[kind]->Stop();
        m_timers[kind].reset();
    }
    if (handler)
        handler();
}

// --- creation and destruction -----------------------------------------------------------

TXCustomDBGrid::TXCustomDBGrid(QWidget *parent)
    : TXCustomDBGrid(parent, true)
{}

// Passing false skips Initialize and leaves the call to the code that constructed the grid.
TXCustomDBGrid::TXCustomDBGrid(QWidget *parent, bool initialize)
    : TCustomGrid(parent)
{
    if (initialize)
        Initialize();
}

void TXCustomDBGrid::Initialize()
{
    // The built-in indicator strip has 16x16 images and the check-box strip 13x13.
    // IndicatorImageList falls back to m_indicators when no m_indicatorImages list is assigned.
    m_indicators = std::make_unique<TXImageList>(16, 16);
    m_indicators->AddStrip(LoadGridBitmap(QStringLiteral("XDBINDICATORS")), clOlive);
    m_checkBoxes = std::make_unique<TXImageList>(13, 13);
    m_checkBoxes->AddStrip(LoadGridBitmap(QStringLiteral("XDBCHECKBOXES")), clOlive);
    m_titleOffset = 1;
    m_indicatorOffset = 1;
    // Default options. dgRowSelect is absent, so editing stays enabled.
    m_options = TXDBGridOptions{dgEditing,         dgTitles,          dgIndicator,
                                dgColumnResize,    dgColLines,        dgRowLines,
                                dgTabs,            dgConfirmDelete,   dgCancelOnExit,
                                dgExtendedSelect,  dgInternalSelect,  dgRowResize,
                                dgRowScroll,       dgHotButtons,      dgTitleButtons,
                                dgTitleHeaders,    dgTitleWidthOff,   dgMarkerAutoAlign,
                                dgMarkerAutoToggle};
    if (IsKoreanSystem())
        m_options.Include(dgAlwaysShowEditor);
    // By default no total row is shown. Their box options and the automatic and delayed updates of
    // the sequence, totals and selection are on from the start.
    m_optionsEx = TXDBGridOptionsEx{dgTotalHeaderBox,     dgTotalValuesBox,
                                    dgTotalFieldsBox,     dgTotalFooterBox,
                                    dgAutoAscendOrder,    dgAutoUpdateSequence,
                                    dgDelayUpdateSequence, dgAutoUpdateTotals,
                                    dgDelayUpdateTotals,  dgCalcWholeDataSet,
                                    dgCalcSelectedRows,   dgDelaySelectedRows,
                                    dgSelectedAutoHidden};
    // Both scroll-bar policies are set before applyBaseOptions passes the option set to the base
    // grid.
    SetHorzScrollBarEnabled(ScrollHasHorizontal(m_scrollBars));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applyBaseOptions();

    // The title and header fonts start as copies of the grid font. Each OnChange is assigned after
    // its copy, so every font reports to its own handler.
    m_font = TFont(QWidget::font(), clWindowText);
    m_font.OnChange = [this] { fontChanged(); };
    m_titleFont = m_font;
    m_titleFont.OnChange = [this] { titleFontChanged(); };
    m_headerFont = m_font;
    m_headerFont.OnChange = [this] { headerFontChanged(); };

    // m_totals comes from CreateOwnedObjects, so it must run before the totals font is touched
    // below.
    CreateOwnedObjects();
    SetColCount(2);
    SetRowCount(2);
    m_totals->Font().AssignSilently(m_font);
    // Flat scroll bars are used only without themes, outside the scroll properties' XP mode, and
    // in left-to-right layout.
    m_flatScrollBars = !ThemesActive() && !m_scrollProp->WinXPMode()
                       && !UseRightToLeftAlignment();
    m_scrollProp->ScrollPropChanged();
    UpdateCtl3D(false);
    ApplyFrame();
    HideEditor();
    // Every scroll-bar action goes through GridGuarded.
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        GridGuarded([&] { VerticalScrollAction(action); });
    });
    // The thumb's position on release: a tracking bar has already taken it
    // as its value while dragged, so Qt reports no move then.
    QObject::connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        GridGuarded([&] { VerticalScrollAction(QAbstractSlider::SliderMove); });
    });
    // The destructor deletes this control explicitly, ahead of the base classes.
    m_hintControl = new TXGridHintControl(this);
    // Leaving the grid (or its editor) for another control settles the cell.
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget *old, QWidget *now) { focusChanged(old, now); });
    setAttribute(Qt::WA_InputMethodEnabled);
    setContextMenuPolicy(Qt::PreventContextMenu);
    RequestLayout();
}

// Creation order: the gradient button gets its OnChange handler as soon as it exists, and the
// totals object is created last. The grid owns all of these objects through unique_ptr members.
void TXCustomDBGrid::CreateOwnedObjects()
{
    m_columns = CreateColumns();
    m_dataLink = std::make_unique<TXGridDataLink>(this);
    m_selectedRows = std::make_unique<TXBookmarkList>(this);
    m_gridStyle = CreateGridStyle();
    m_scrollProp = CreateScrollProp();
    m_settings = CreateSettings();
    m_gradient = CreateGradient();
    m_gradient->OnChange = [this] { RequestLayout(); };
    m_totals = CreateTotals();
}

// The default factories below each build the stock class bound to this grid. The gradient button
// alone is built without the grid.
std::unique_ptr<TXDBGridColumns> TXCustomDBGrid::CreateColumns()
{
    return std::make_unique<TXDBGridColumns>(this);
}

std::unique_ptr<TXGridStyle> TXCustomDBGrid::CreateGridStyle()
{
    return std::make_unique<TXGridStyle>(this);
}

std::unique_ptr<TXScrollProp> TXCustomDBGrid::CreateScrollProp()
{
    return std::make_unique<TXScrollProp>(this);
}

std::unique_ptr<TXDBGridSettings> TXCustomDBGrid::CreateSettings()
{
    return std::make_unique<TXDBGridSettings>(this);
}

std::unique_ptr<TXFGradientButton> TXCustomDBGrid::CreateGradient()
{
    return std::make_unique<TXFGradientButton>();
}

std::unique_ptr<TXDBGridTotals> TXCustomDBGrid::CreateTotals()
{
    return std::make_unique<TXDBGridTotals>(this);
}

// With m_destroying set, DoRowSelect stops calling OnRowSelect for the rest of the teardown.
TXCustomDBGrid::~TXCustomDBGrid()
{
    m_destroying = true;
    // A data source the grid owns goes with the grid's children, after
    // this destructor: it must not call back into the grid then.
    if (platform::db::DataSource *source = DataSource())
        QObject::disconnect(source, &QObject::destroyed, this, nullptr);
    // Freeing the timers first keeps any pending delayed notification from firing into a grid that
    // is being destroyed.
    for (auto &t : m_timers)
        t.reset();
    // The hint control filters the viewport's events and asks this grid for
    // its viewport; the viewport goes with the base classes, after this
    // object is no longer a grid, so the control goes first.
    delete m_hintControl;
    m_hintControl = nullptr;
    // The layout is stored only while settings are active. Errors are passed to the grid's
    // handlers, because an exception must not leave a destructor.
    if (m_settings && m_settings->Active()) {
        try {
            m_settings->StoreLayout();
        } catch (const std::exception &e) {
            GridHandleException(e);
        } catch (...) {
            GridHandleUnknownException();
        }
    }
    // Leaves its own master's chain first, then detaches a follower whose master is this grid. Any
    // error here is swallowed for the same reason.
    try {
        SetMasterGrid(nullptr);
        if (m_follower && m_follower->m_masterGrid == this)
            m_follower->SetMasterGrid(nullptr);
    } catch (...) {
    }
    // Columns are freed here, while the grid's other members still exist.
    m_columns.reset();
}

TXDBGrid::TXDBGrid(QWidget *parent)
    : TXCustomDBGrid(parent)
{}

// --- data source -------------------------------------------------------------------------

bool TXCustomDBGrid::LinkActive() const
{
    return m_dataLink && m_dataLink->active() && m_dataLink->dataSource()
           && m_dataLink->dataSet();
}

platform::db::DataSource *TXCustomDBGrid::DataSource() const
{
    return m_dataLink->dataSource();
}

DataSet *TXCustomDBGrid::DataSet() const
{
    return m_dataLink->dataSet();
}

// Returns immediately for the same source, so reassigning it keeps the selection.
void TXCustomDBGrid::SetDataSource(platform::db::DataSource *source)
{
    if (source == DataSource())
        return;
    // Using the totals' own source for the grid data would form a circular link. While loading
    // this is skipped silently; otherwise it throws.
    if (source && source == m_totals->DataSource()) {
        if (m_loading)
            return;
        throw EInvalidGridOperation(QString::fromLatin1(xgrid::kCircularDataLink));
    }
    // Uni-directional data sets are rejected before any state changes.
    if (source && source->dataSet() && source->dataSet()->isUniDirectional())
        throw EDatabaseError(QString::fromLatin1(xgrid::kUniDirectional));
    // Bookmarks belong to the old data set, so the selection is dropped before switching.
    if (m_selectedRows->LinkActive())
        m_selectedRows->ClearBookmarks();
    // Only one destroyed connection is kept at a time, always to the current source.
    if (platform::db::DataSource *old = DataSource())
        QObject::disconnect(old, &QObject::destroyed, this, nullptr);
    m_dataLink->setDataSource(source);
    if (source) {
        QObject::connect(source, &QObject::destroyed, this, [this] {
            // The source went away under the link: the data is gone.
            GridGuarded([&] { DataLinkActiveChanged(false); });
        });
    }
    RequestLayout();
}

// --- simple property setters ------------------------------------------------------------

void TXCustomDBGrid::SetColumns(const TXDBGridColumns &columns)
{
    m_columns->Assign(columns);
}

void TXCustomDBGrid::applyBaseOptions()
{
    // The fixed lines are listed here, but the two Set calls below then recompute them from
    // dgColLines and dgRowLines.
    TGridOptions o{goFixedVertLine, goFixedHorzLine};
    o.Set(goVertLine, m_options.Contains(dgColLines));
    o.Set(goHorzLine, m_options.Contains(dgRowLines));
    o.Set(goFixedVertLine, m_options.Contains(dgColLines));
    o.Set(goFixedHorzLine, m_options.Contains(dgRowLines));
    // Column sizing and column moving both need dgColumnResize together with the matching resize
    // option.
    o.Set(goColSizing, m_options.Contains(dgColumnResize) && m_resizeOptions.Contains(roColumnResize));
    o.Set(goColMoving, m_options.Contains(dgColumnResize) && m_resizeOptions.Contains(roColumnMoving));
    o.Set(goRowSizing, m_options.Contains(dgRowResize));
    o.Set(goTabs, m_options.Contains(dgTabs));
    o.Set(goRowSelect, m_options.Contains(dgRowSelect));
    o.Set(goEditing, m_options.Contains(dgEditing));
    o.Set(goAlwaysShowEditor, m_options.Contains(dgAlwaysShowEditor));
    o.Set(goThumbTracking, m_options.Contains(dgThumbTracking));
    SetGridOptions(o);
}

// Row selection excludes editing. Example: {dgRowSelect, dgEditing, dgTabs} is stored as
// {dgRowSelect, dgTabs}. The comparison happens after this adjustment, so such a call can be a
// no-op.
void TXCustomDBGrid::SetOptions(TXDBGridOptions v)
{
    if (v.Contains(dgRowSelect))
        v.Exclude(dgEditing).Exclude(dgAlwaysShowEditor);
    if (v == m_options)
        return;
    // changed is taken before the assignment; the follow-up steps below act only on the members
    // whose state actually flipped.
    const TXDBGridOptions changed = m_options.Changed(v);
    const bool multiRemoved = m_options.Contains(dgMultiSelect) && !v.Contains(dgMultiSelect);
    m_options = v;
    // m_suppressResize stays raised for the rest of the setter. Lower's destructor lowers it
    // again, even when a step throws.
    ++m_suppressResize;
    struct Lower
    {
        int &c;
        ~Lower() { --c; }
    } lower{m_suppressResize};
    // Turning multi-select off clears the selected rows and the anchor.
    if (multiRemoved)
        ClearSelection();
    applyBaseOptions();
    if (changed.Contains(dgForceSequence))
        RequestSequence(false);
    const TXDBGridOptions layoutSet{dgEditing,         dgAlwaysShowEditor, dgTitles,
                                    dgIndicator,       dgColLines,         dgRowLines,
                                    dgRowSelect,       dgAlwaysShowSelection,
                                    dgMultiSelect,     dgInternalSelect,   dgTitleHeaders,
                                    dgTitleWidthOff,   dgIndicatorMarkOff, dgMarkerAutoAlign,
                                    dgForceSequence};
    if (changed.Intersects(layoutSet))
        RequestLayout();
    if (changed.Intersects(
            TXDBGridOptions{dgTitles, dgIndicator, dgColLines, dgRowLines, dgTitleHeaders}))
        InvalidateEditor();
    if (changed.Intersects(TXDBGridOptions{dgIndicator, dgColLines, dgTitleWidthOff}))
        StretchColumns();
    // Renumbering happens between BeginOrderUpdate and EndOrderUpdate, and the end call also runs
    // on an exception, so the bracket is always balanced.
    if (changed.Intersects(
            TXDBGridOptions{dgMarkerAutoSwitch, dgMarkerAutoToggle, dgMarkerAscendOnly})) {
        BeginOrderUpdate();
        try {
            m_columns->RenumberMarkers();
        } catch (...) {
            EndOrderUpdate();
            throw;
        }
        EndOrderUpdate();
    }
    if (changed.Intersects(TXDBGridOptions{dgColLines, dgRowLines}))
        UpdateCtl3D(true);
}

// With dgSelectedAutoHidden, each total row that has its *Selected twin set is shown only while
// rows are selected. Example: v = {dgSelectedAutoHidden, dgTotalFooter, dgTotalFooterSelected}
// with no selected rows drops dgTotalFooter.
void TXCustomDBGrid::SetOptionsEx(TXDBGridOptionsEx v)
{
    if (v.Contains(dgSelectedAutoHidden)) {
        const bool selected = m_selectedRows->Count() > 0;
        const std::pair<TXDBGridOptionEx, TXDBGridOptionEx> twins[] = {
            {dgTotalHeader, dgTotalHeaderSelected},
            {dgTotalValues, dgTotalValuesSelected},
            {dgTotalFooter, dgTotalFooterSelected},
        };
        for (const auto &[row, twin] : twins)
            if (v.Contains(twin))
                v.Set(row, selected);
    }
    // Any shown total row forces dgBlankRow on.
    if (v.Intersects(
            TXDBGridOptionsEx{dgTotalHeader, dgTotalValues, dgTotalFields, dgTotalFooter}))
        v.Include(dgBlankRow);
    // A *Selected option covers selected rows itself, so dgCalcSelectedRows is removed.
    if (v.Intersects(TXDBGridOptionsEx{dgTotalHeaderSelected, dgTotalValuesSelected,
                                       dgTotalFooterSelected}))
        v.Exclude(dgCalcSelectedRows);
    if (v == m_optionsEx)
        return;
    const TXDBGridOptionsEx old = m_optionsEx;
    const TXDBGridOptionsEx changed = old.Changed(v);
    m_optionsEx = v;
    if (changed.Intersects(TXDBGridOptionsEx{dgLoadCurrentOrder, dgAutoUpdateOrder,
                                             dgAutoAscendOrder}))
        OrderOptionsChanged();
    if (changed.Contains(dgAutoUpdateSequence))
        RequestSequence(true);
    const TXDBGridOptionsEx totalRows{dgTotalHeader, dgTotalValues, dgTotalFields, dgTotalFooter,
                                      dgCalcInvisibleRows};
    // Totals are recalculated when a total row or dgCalcInvisibleRows is newly switched on;
    // switching them off needs no recalculation. Any flip of the calculation options also triggers
    // it.
    if ((v - old).Intersects(totalRows)
        || changed.Intersects(TXDBGridOptionsEx{dgAutoUpdateTotals, dgCalcWholeDataSet,
                                                dgCalcSelectedRows, dgTotalHeaderSelected,
                                                dgTotalValuesSelected, dgTotalFooterSelected}))
        RequestTotals(true);
    // The mask 0x7FF covers positions 0 to 10, dgBlankRow through dgTotalDataBoxOnly.
    if ((changed.bits() & ((1u << 11) - 1)) != 0)
        RequestLayout();
    // The mask 0x1F covers positions 0 to 4, dgBlankRow through dgTotalFooter.
    if ((changed.bits() & ((1u << 5) - 1)) != 0)
        InvalidateEditor();
}

// The flag is set even when the colour is unchanged. From then on, SetFixedColor no longer
// overwrites the filler colour.
void TXCustomDBGrid::SetFillerColor(TColor c)
{
    m_fillerColorSet = true;
    if (c == m_fillerColor)
        return;
    m_fillerColor = c;
    if (m_options.Contains(dgTitles) && m_options.Contains(dgIndicator))
        InvalidateColumnTitle(nullptr);
}

void TXCustomDBGrid::SetFillerIndex(int index)
{
    if (index == m_fillerIndex)
        return;
    m_fillerIndex = index;
    if (m_options.Contains(dgTitles) && m_options.Contains(dgIndicator))
        InvalidateColumnTitle(nullptr);
}

// The filler and header colours follow the fixed colour until they are set explicitly, and the
// totals do the same through FollowFixedColor.
void TXCustomDBGrid::SetFixedColor(TColor c)
{
    if (c == m_fixedColor)
        return;
    m_fixedColor = c;
    if (!m_fillerColorSet)
        m_fillerColor = c;
    if (!m_headerColorSet)
        m_headerColor = c;
    m_totals->FollowFixedColor(c);
    RequestLayout();
}

void TXCustomDBGrid::SetFixedCols(int count)
{
    // Negative counts become 0. A follower grid receives the new count through SyncLinkedGrid.
    count = std::max(count, 0);
    if (count == m_fixedColsOwn)
        return;
    m_fixedColsOwn = count;
    RequestLayout();
    InvalidateEditor();
    SyncLinkedGrid();
}

void TXCustomDBGrid::SetFixedStyle(TFixedStyle style)
{
    if (style == m_fixedStyle)
        return;
    m_fixedStyle = style;
    // While the scroll properties take their style from the parent, they are re-derived from the
    // new fixed style.
    if (m_scrollProp->ParentStyle())
        m_scrollProp->StyleFromFixedStyle();
    RequestLayout();
    UpdateCtl3D(true);
    UpdateRowCount();
}

void TXCustomDBGrid::SetFixedTheme(TFixedTheme theme)
{
    if (theme == m_fixedTheme)
        return;
    // Only a change between ftNone and a themed value counts. The grid style's vsDefault is then
    // assigned again.
    const bool switched = (theme == ftNone) != (m_fixedTheme == ftNone);
    m_fixedTheme = theme;
    if (switched && m_gridStyle->VisualStyle() == vsDefault)
        m_gridStyle->SetVisualStyle(vsDefault);
    RequestLayout();
    UpdateCtl3D(true);
}

// Each generated setter stores the value and requests a layout, but only when the value changed.
#define XGRID_REPAINT_SETTER(Name, Type, member)                                                  \
    void TXCustomDBGrid::Set##Name(Type v)                                                        \
    {                                                                                              \
        if (v == member)                                                                           \
            return;                                                                                \
        member = v;                                                                                \
        RequestLayout();                                                                           \
    }
XGRID_REPAINT_SETTER(FocusRect, TFocusRect, m_focusRect)
XGRID_REPAINT_SETTER(HotButtons, THotButtons, m_hotButtons)
XGRID_REPAINT_SETTER(ListBorder, TListBorder, m_listBorder)
XGRID_REPAINT_SETTER(MarkerStyle, TMarkerStyle, m_markerStyle)
XGRID_REPAINT_SETTER(MarkerTransparent, TMarkerTransparent, m_markerTransparent)
XGRID_REPAINT_SETTER(StripeColor, TColor, m_stripeColor)
XGRID_REPAINT_SETTER(SelectCellColor, TColor, m_selectCellColor)
XGRID_REPAINT_SETTER(SelectionColor, TColor, m_selectionColor)
XGRID_REPAINT_SETTER(SelectRowColor, TColor, m_selectRowColor)
#undef XGRID_REPAINT_SETTER

void TXCustomDBGrid::SetHeaderColor(TColor c)
{
    // As with the filler colour, setting the header colour marks it explicit, so it stops
    // following the fixed colour.
    m_headerColorSet = true;
    if (c == m_headerColor)
        return;
    m_headerColor = c;
    if (m_options.Contains(dgTitles) && m_options.Contains(dgTitleHeaders))
        RequestLayout();
}

void TXCustomDBGrid::SetHeaderLinesCount(int count)
{
    // Zero or negative counts become 1. The layout and the editor react only while header rows are
    // shown.
    count = count <= 0 ? 1 : count;
    if (count == m_headerLinesCount)
        return;
    m_headerLinesCount = count;
    if (m_options.Contains(dgTitles) && m_options.Contains(dgTitleHeaders)) {
        RequestLayout();
        InvalidateEditor();
    }
}

void TXCustomDBGrid::SetTitleLinesCount(int count)
{
    count = count <= 0 ? 1 : count;
    if (count == m_titleLinesCount)
        return;
    m_titleLinesCount = count;
    if (m_options.Contains(dgTitles)) {
        RequestLayout();
        InvalidateEditor();
    }
}

void TXCustomDBGrid::SetIndicatorImages(TXImageList *images)
{
    if (images == m_indicatorImages)
        return;
    m_indicatorImages = images;
    if (m_options.Contains(dgIndicator))
        RequestLayout();
}

void TXCustomDBGrid::SetTitleImages(TXImageList *images)
{
    if (images == m_titleImages)
        return;
    m_titleImages = images;
    if (m_options.Contains(dgTitles))
        RequestLayout();
}

void TXCustomDBGrid::SetTitleMarkers(TXImageList *images)
{
    if (images == m_titleMarkers)
        return;
    m_titleMarkers = images;
    if (m_options.Contains(dgTitles))
        RequestLayout();
}

TXImageList *TXCustomDBGrid::IndicatorImageList() const
{
    // An assigned list takes precedence over the built-in strip.
    return m_indicatorImages ? m_indicatorImages.data() : m_indicators.get();
}

void TXCustomDBGrid::SetIndicatorWidth(int width)
{
    // Widths below 11 become 11. The follower is synced even while the indicator is hidden.
    width = std::max(width, 11);
    if (width == m_indicatorWidth)
        return;
    m_indicatorWidth = width;
    SyncLinkedGrid();
    if (m_options.Contains(dgIndicator)) {
        RequestLayout();
        InvalidateEditor();
    }
}

// Negative counts are ignored, 0 becomes 1, and the result is clamped into [min, max], where a max
// of -1 means no limit. Example: with min 2 and max 4, a count of 0 becomes 2 and a count of 7
// becomes 4.
void TXCustomDBGrid::SetLinesCount(int count)
{
    if (count < 0)
        return;
    if (count == 0)
        count = 1;
    if (count < m_linesCountMin)
        count = m_linesCountMin;
    if (m_linesCountMax != -1 && count > m_linesCountMax)
        count = m_linesCountMax;
    if (count == m_linesCount)
        return;
    m_linesCount = count;
    RequestLayout();
    InvalidateEditor();
}

// -1 removes the limit. A lower maximum is raised to the minimum, and a current count above the
// new maximum is lowered to it.
void TXCustomDBGrid::SetLinesCountMax(int count)
{
    if (count < -1)
        return;
    if (count != -1)
        count = std::max(count, m_linesCountMin);
    m_linesCountMax = count;
    if (count != -1 && m_linesCount > count)
        SetLinesCount(count);
}

// The minimum cannot exceed a set maximum. A current count below the new minimum is raised to it.
void TXCustomDBGrid::SetLinesCountMin(int count)
{
    if (count < 0)
        return;
    if (count == 0)
        count = 1;
    if (m_linesCountMax != -1)
        count = std::min(count, m_linesCountMax);
    m_linesCountMin = count;
    if (m_linesCount < count)
        SetLinesCount(count);
}

// lbAuto resolves from the fixed style, and only when both column and row lines are shown.
// Example: fsGray with both lines gives lbGray; fsGray without row lines gives lbDefault.
TListBorder TXCustomDBGrid::EffectiveListBorder() const
{
    if (m_listBorder != lbAuto)
        return m_listBorder;
    if (!(m_options.Contains(dgColLines) && m_options.Contains(dgRowLines)))
        return lbDefault;
    if (IsFixedThemed() || m_fixedStyle == fsFine || m_fixedStyle == fsMild)
        return lbMild;
    if (m_fixedStyle == fsSoft || m_fixedStyle == fsGreat || m_fixedStyle == fsGray)
        return lbGray;
    return lbDefault;
}

void TXCustomDBGrid::SetReadOnly(bool v)
{
    if (v == m_readOnly)
        return;
    m_readOnly = v;
    RequestLayout();
}

void TXCustomDBGrid::SetResizeOptions(TXResizeOptions options)
{
    // The optimal-width and default-width options have no effect without column resizing, so they
    // are dropped.
    if (!options.Contains(roColumnResize))
        options.Exclude(roOptimalWidth).Exclude(roDefaultWidth);
    m_resizeOptions = options;
    applyBaseOptions();
}

void TXCustomDBGrid::SetScrollBars(TScrollStyle bars)
{
    if (bars == m_scrollBars)
        return;
    m_scrollBars = bars;
    // In stretch mode with AutoStretch, the horizontal bar stays hidden whatever the style says.
    const bool horz = ScrollHasHorizontal(bars) && !(m_stretchMode && m_scrollProp->AutoStretch());
    SetHorzScrollBarEnabled(horz);
    setVerticalScrollBarPolicy(ScrollHasVertical(bars) ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
    UpdateVerticalScrollBar();
    StretchColumns();
}

void TXCustomDBGrid::SetStretchMode(bool v)
{
    // A grid with a master cannot stretch. Turning stretch on for it is ignored.
    if (v && m_masterGrid)
        return;
    if (v == m_stretchMode)
        return;
    m_stretchMode = v;
    // Stretched columns fill the width, so the view scrolls back to the first non-fixed column.
    if (v && m_scrollProp->AutoStretch()) {
        SetHorzScrollBarEnabled(false);
        SetLeftCol(FixedCols());
    }
    // Stretching is active only while the data link is active. DataLinkActiveChanged updates this
    // again.
    SetStretchActive(m_stretchMode && LinkActive());
    if (!v) {
        SetHorzScrollBarEnabled(ScrollHasHorizontal(m_scrollBars));
        UpdateHorzScrollBar();
    }
    InvalidateEditor();
    if (!m_loading)
        UpdateRowCount();
}

// On activation, each column's width (the assigned one, or its default) is saved in m_widthBase
// before stretching. On deactivation these widths come back as assigned widths, applied in one
// batched update.
void TXCustomDBGrid::SetStretchActive(bool active)
{
    if (active == m_stretchActive)
        return;
    if (active) {
        for (int i = 0; i < m_columns->Count(); ++i) {
            TXColumn *c = m_columns->Items(i);
            c->m_widthBase = c->IsAssigned(cvWidth) ? c->m_width : c->DefaultWidth();
        }
        m_stretchActive = true;
        StretchColumns();
        return;
    }
    m_stretchActive = false;
    m_columns->BeginUpdate();
    for (int i = 0; i < m_columns->Count(); ++i) {
        TXColumn *c = m_columns->Items(i);
        c->m_width = c->m_widthBase;
        c->m_assigned.Include(cvWidth);
    }
    m_columns->Update(nullptr);
    m_columns->EndUpdate();
}

void TXCustomDBGrid::SetStretchLeftOver(int width, int sum)
{
    m_stretchWidth = width;
    m_stretchSum = sum;
}

// -1 means no limit. A maximum is kept at or above the minimum.
void TXCustomDBGrid::SetStretchWidthMax(int v)
{
    if (v < -1)
        return;
    if (v != -1)
        v = std::max(v, m_stretchWidthMin);
    if (v == m_stretchWidthMax)
        return;
    m_stretchWidthMax = v;
    StretchColumns();
    if (m_stretchActive)
        RequestLayout();
}

// The minimum is capped by a set maximum, so the two never cross.
void TXCustomDBGrid::SetStretchWidthMin(int v)
{
    if (v < -1)
        return;
    if (v != -1 && m_stretchWidthMax != -1)
        v = std::min(v, m_stretchWidthMax);
    if (v == m_stretchWidthMin)
        return;
    m_stretchWidthMin = v;
    StretchColumns();
    if (m_stretchActive)
        RequestLayout();
}

// Setting the 3-D look directly turns off its automatic choice.
void TXCustomDBGrid::SetCtl3D(bool v)
{
    m_ctl3DAuto = false;
    if (v == m_ctl3D)
        return;
    m_ctl3D = v;
    ApplyFrame();
    UpdateRowCount();
}

void TXCustomDBGrid::SetCtl3DAuto(bool v)
{
    if (v == m_ctl3DAuto)
        return;
    m_ctl3DAuto = v;
    // Automatic choice and following the parent exclude each other.
    if (v) {
        m_parentCtl3D = false;
        UpdateCtl3D(false);
    }
    UpdateRowCount();
}

void TXCustomDBGrid::SetParentCtl3D(bool v)
{
    if (v == m_parentCtl3D)
        return;
    m_parentCtl3D = v;
    if (v)
        m_ctl3DAuto = false;
}

// In automatic mode, the 3-D look is chosen by the theme (any fixed theme) or, without themes, by
// fsDefault and fsSoft. The window is recreated only when nothing changed here and the frame is a
// flat single border.
void TXCustomDBGrid::UpdateCtl3D(bool recreate)
{
    bool unchanged = true;
    if (m_ctl3DAuto) {
        const bool want = ThemesActive() ? m_fixedTheme != ftNone
                                         : (m_fixedStyle == fsDefault || m_fixedStyle == fsSoft);
        if (want != m_ctl3D) {
            m_ctl3D = want;
            unchanged = false;
            ApplyFrame();
        }
    }
    if (unchanged && recreate && m_borderStyle == bsSingle && !m_ctl3D)
        RecreateGridWindow();
}

void TXCustomDBGrid::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    ApplyFrame();
}

// Three cases: no border, a sunken styled panel for 3-D, or a plain box whose line is 2 pixels
// wide for the flat fixed styles.
void TXCustomDBGrid::ApplyFrame()
{
    if (m_borderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
        return;
    }
    if (m_ctl3D) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return;
    }
    // A single flat border; the flat frame of the fixed style may paint a
    // two-pixel 3-D edge over it.
    const bool flat = m_options.Contains(dgColLines) && m_options.Contains(dgRowLines)
                      && (IsFixedThemed() || m_fixedStyle == fsFine || m_fixedStyle == fsMild
                          || m_fixedStyle == fsSoft || m_fixedStyle == fsGreat
                          || m_fixedStyle == fsGray);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(flat ? 2 : 1);
}

// Followers form a ring that leads back to the master. The equality check above ends the walk once
// the mode has gone all the way round.
void TXCustomDBGrid::SetBiDiMode(TBiDiMode mode)
{
    if (mode == m_biDiMode)
        return;
    m_biDiMode = mode;
    setLayoutDirection(mode == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
    RecreateGridWindow();
    InvalidateEditor();
    if (m_follower && m_follower != this)
        m_follower->SetBiDiMode(mode);
}

void TXCustomDBGrid::SetColor(TColor c)
{
    if (c == m_color)
        return;
    m_color = c;
    // Each column is told of the change with Changed(false) before the whole grid repaints.
    for (int i = 0; i < m_columns->Count(); ++i)
        m_columns->Items(i)->Changed(false);
    InvalidateGrid();
}

void TXCustomDBGrid::SetParentFont(bool v)
{
    if (v == m_parentFont)
        return;
    m_parentFont = v;
    // Clears the widget's own font so that it inherits from its parent again.
    if (v) {
        QWidget::setFont(QFont());
        setAttribute(Qt::WA_SetFont, false);
    }
}

// A change made directly (not copied from the parent) ends parent-font following and applies the
// font to the widget. The columns' default fonts are then refreshed inside one layout bracket,
// which is closed even on an exception.
void TXCustomDBGrid::fontChanged()
{
    if (!m_copyingParentFont) {
        m_parentFont = false;
        QWidget::setFont(m_font.Font());
    }
    BeginLayout();
    try {
        for (int i = 0; i < m_columns->Count(); ++i) {
            TXColumn *c = m_columns->Items(i);
            c->RefreshDefaultFont();
            c->Title()->RefreshDefaultFont();
            c->Changed(false);
        }
    } catch (...) {
        EndLayout();
        throw;
    }
    EndLayout();
}

void TXCustomDBGrid::titleFontChanged()
{
    if (!m_copyingParentFont)
        m_parentFont = false;
    for (int i = 0; i < m_columns->Count(); ++i)
        m_columns->Items(i)->Title()->RefreshDefaultFont();
    if (m_options.Contains(dgTitles)) {
        RequestLayout();
        InvalidateEditor();
    }
}

void TXCustomDBGrid::headerFontChanged()
{
    if (!m_copyingParentFont)
        m_parentFont = false;
    if (m_options.Contains(dgTitles) && m_options.Contains(dgTitleHeaders)) {
        RequestLayout();
        InvalidateEditor();
    }
}

void TXCustomDBGrid::changeEvent(QEvent *event)
{
    TCustomGrid::changeEvent(event);
    // Only a real font change while following the parent is handled. Each of the four fonts takes
    // the new face but keeps its own colour.
    if (event->type() == QEvent::FontChange && m_parentFont && m_font.Font() != QWidget::font()) {
        // The flag stops the fonts' change handlers from turning m_parentFont off while they copy.
        m_copyingParentFont = true;
        GridGuarded([&] {
            const TFont parent(QWidget::font(), m_font.Color());
            m_font.Assign(parent);
            m_titleFont.Assign(TFont(QWidget::font(), m_titleFont.Color()));
            m_headerFont.Assign(TFont(QWidget::font(), m_headerFont.Color()));
            m_totals->Font().Assign(TFont(QWidget::font(), m_totals->Font().Color()));
            RequestLayout();
            InvalidateEditor();
        });
        m_copyingParentFont = false;
    } else if (event->type() == QEvent::EnabledChange) {
        InvalidateGrid();
    }
}

// --- master grids --------------------------------------------------------------------------

TXCustomDBGrid *TXCustomDBGrid::tail()
{
    // Each follower's m_masterGrid is the grid before it in the ring, so the walk stops at the
    // last grid before one with no master, or before this grid. Example: in M→A→B→M, A's tail is
    // B.
    TXCustomDBGrid *t = this;
    while (t->m_follower && t->m_follower != this && t->m_follower->m_masterGrid)
        t = t->m_follower;
    return t;
}

void TXCustomDBGrid::linkFollower(TXCustomDBGrid *follower)
{
    if (follower == this)
        follower = nullptr;
    // A master with followers no longer keeps default columns: they are marked customized.
    if (follower && m_columns->State() == csDefault)
        m_columns->SetState(csCustomized);
    m_follower = follower;
}

void TXCustomDBGrid::SetMasterGrid(TXCustomDBGrid *master)
{
    if (master == m_masterGrid)
        return;
    // Walking up the masters finds cycles. During loading a cycle is skipped silently; otherwise
    // it throws.
    for (TXCustomDBGrid *g = master; g; g = g->m_masterGrid) {
        if (g == this) {
            if (master->m_loading)
                return;
            throw EInvalidGridOperation(QString::fromLatin1(xgrid::kCircularDataLink));
        }
    }
    // The grid takes its own followers along when it leaves. Example: removing A from M→A→B→M
    // leaves M with no follower and forms the ring A→B→A.
    if (m_masterGrid) {
        // Cut this grid and its followers out of the old chain.
        TXCustomDBGrid *old = m_masterGrid;
        TXCustomDBGrid *t = tail();
        TXCustomDBGrid *next = t->m_follower;
        old->linkFollower(next == old ? nullptr : next);
        t->m_follower = t == this ? nullptr : this;
        m_masterGrid = nullptr;
    }
    if (!master)
        return;
    // A follower cannot stretch.
    SetStretchMode(false);
    TXCustomDBGrid *t = tail();
    // This grid's run of followers is spliced in right after the master, ahead of the master's
    // existing followers, and the first of those then points back to this run's tail. With no
    // existing followers, the ring closes back to the master.
    if (master->m_follower) {
        TXCustomDBGrid *f = master->m_follower;
        t->m_follower = f;
        if (f->m_masterGrid)
            f->m_masterGrid = t;
    } else {
        t->m_follower = master;
    }
    master->linkFollower(this);
    m_masterGrid = master;
    // The master pushes its widths and other settings down the new chain at once.
    master->SyncLinkedGrid();
}

// Copies the expansion state, visibility and width of each column, by position up to the shorter
// column count, then the indicator width, fixed columns, bidi mode and left column. It then
// continues with the next grid. A guarded grid is not synced again until the call that guarded it
// returns, which ends the walk round the ring.
void TXCustomDBGrid::SyncLinkedGrid()
{
    TXCustomDBGrid *next = m_follower;
    if (!next || next == this || next->m_syncGuard)
        return;
    next->m_syncGuard = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{next->m_syncGuard};
    next->m_columns->BeginUpdate();
    try {
        const int n = std::min(m_columns->Count(), next->m_columns->Count());
        for (int i = 0; i < n; ++i) {
            TXColumn *mine = m_columns->Items(i);
            TXColumn *theirs = next->m_columns->Items(i);
            if (mine->IsExpandable() && theirs->IsExpandable())
                theirs->m_expanded = mine->m_expanded;
            theirs->m_visible = mine->m_visible;
            // The follower receives the width as an assigned width even when the source column
            // only uses its default.
            const int w = mine->IsAssigned(cvWidth) ? mine->m_width : mine->DefaultWidth();
            theirs->m_width = w;
            theirs->m_assigned.Include(cvWidth);
        }
        next->m_columns->Update(nullptr);
    } catch (...) {
        next->m_columns->EndUpdate();
        throw;
    }
    next->m_columns->EndUpdate();
    next->SetIndicatorWidth(m_indicatorWidth);
    next->SetFixedCols(m_fixedColsOwn);
    next->SetBiDiMode(m_biDiMode);
    next->SetLeftCol(LeftCol());
    next->SyncLinkedGrid();
}

// --- order -----------------------------------------------------------------------------

TXColumn *TXCustomDBGrid::FindColumnByFieldName(const QString &name, int start) const
{
    // Matching ignores case. A negative start is treated as 0, and the first match wins.
    for (int i = std::max(start, 0); i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return m_columns->Items(i);
    return nullptr;
}

QString TXCustomDBGrid::OrderFields() const
{
    // While columns are still default and the data set is closed, the text last given is returned
    // unchanged. Otherwise the text is rebuilt from the order list, e.g. "NAME,DATE DESC".
    if (m_columns->State() == csDefault && !(DataSet() && DataSet()->active()))
        return m_pendingOrder;
    QStringList parts;
    for (TXColumn *c : m_columns->OrderList()) {
        QString item = c->FieldName();
        if (c->Title()->Marker() == tmDescend)
            item += QStringLiteral(" DESC");
        parts << item;
    }
    return parts.join(QLatin1Char(','));
}

void TXCustomDBGrid::SetOrderFields(const QString &text)
{
    if (m_columns->State() == csDefault && !(DataSet() && DataSet()->active())) {
        m_pendingOrder = text;
        return;
    }
    BeginOrderUpdate();
    try {
        // While loading without automatic switching or toggling, existing markers are kept and
        // only reordered to match the text. Otherwise all markers are cleared and rebuilt.
        const bool keep = m_loading && !m_options.Contains(dgMarkerAutoSwitch)
                          && !m_options.Contains(dgMarkerAutoToggle);
        if (!keep)
            m_columns->ClearMarkers();
        QStringList items = text.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // With automatic switching, only the first order field is used.
        if (m_options.Contains(dgMarkerAutoSwitch) && items.size() > 1)
            items = items.mid(0, 1);
        int position = 0;
        for (QString item : items) {
            item = item.trimmed();
            const QString upper = item.toUpper();
            bool descending = false;
            QString name = item;
            // " DESC" is checked before " ASC". Example: "Price desc" gives the name "Price",
            // descending. An item with neither suffix is ascending.
            int p = int(upper.indexOf(QLatin1String(" DESC")));
            if (p >= 0) {
                descending = true;
                name = item.left(p);
            } else if ((p = int(upper.indexOf(QLatin1String(" ASC")))) >= 0) {
                name = item.left(p);
            }
            name = name.trimmed();
            TXColumn *c = FindColumnByFieldName(name);
            if (c) {
                auto &list = m_columns->OrderListRef();
                auto it = std::find(list.begin(), list.end(), c);
                // When keeping markers, the column moves to its position in the text, clamped to
                // the list's length.
                if (keep && it != list.end()) {
                    list.erase(it);
                    list.insert(list.begin() + std::min<long>(position, long(list.size())), c);
                } else if (it == list.end() && list.size() < 9) {
                    c->Title()->SetMarkerIndexInternal(2 * int(list.size()) + 2
                                                       + (descending ? 1 : 0));
                }
            }
            ++position;
        }
        // The remembered text is rebuilt from the resulting markers, so it holds only the fields
        // that were actually applied.
        m_pendingOrder = OrderFields();
    } catch (...) {
        EndOrderUpdate();
        throw;
    }
    EndOrderUpdate();
}

// --- selection ----------------------------------------------------------------------------

void TXCustomDBGrid::SetSelectionAnchor(const QByteArray &bookmark)
{
    // The anchor is marked in the indicator column, so only that column repaints.
    if (bookmark == m_anchor)
        return;
    m_anchor = bookmark;
    if (m_options.Contains(dgIndicator))
        InvalidateGridColumn(0);
}

void TXCustomDBGrid::ClearSelection()
{
    if (m_selectedRows->LinkActive())
        m_selectedRows->ClearBookmarks();
    SetSelectionAnchor({});
    m_shiftSelecting = false;
}

void TXCustomDBGrid::BeginSelectionUpdate()
{
    ++m_selectionUpdate;
}

// An unbalanced end is ignored. Only the outermost end reports, either after the delay or at once,
// depending on dgDelaySelectedRows.
void TXCustomDBGrid::EndSelectionUpdate()
{
    if (m_selectionUpdate == 0)
        return;
    if (--m_selectionUpdate > 0)
        return;
    if (m_optionsEx.Contains(dgDelaySelectedRows))
        StartDelayed(gtSelectedRows, [this] { SelectedRowsChanged(); });
    else
        SelectedRowsChanged();
}

// Leaves the bracket without any notification.
void TXCustomDBGrid::CancelSelectionUpdate()
{
    if (m_selectionUpdate > 0)
        --m_selectionUpdate;
}

void TXCustomDBGrid::DoRowSelect(TSelectAction action)
{
    if (OnRowSelect && !m_destroying)
        OnRowSelect(this, action);
}

void TXCustomDBGrid::FlushPendingUpdates()
{
    // Pending edits reach the data set before any postponed notification runs. These then run in a
    // fixed order: selection, sequence, totals.
    if (platform::db::DataSet *ds = DataSet(); ds && ds->active())
        ds->checkBrowseMode();
    for (TGridTimerKind k : {gtSelectedRows, gtSequence, gtTotals})
        if (DelayPending(k))
            FireDelayed(k);
}

// --- columns' hooks ------------------------------------------------------------------------

void TXCustomDBGrid::DoCalcImageIndex(TXColumn *column, int &index)
{
    if (!OnCalcImageIndex)
        return;
    // A failing handler yields index -1 instead of propagating the error.
    try {
        OnCalcImageIndex(this, column, index);
    } catch (...) {
        index = -1;
    }
}

void TXCustomDBGrid::DoPaintColumnCell(const QRect &rect, int dataCol, TXColumn *column,
                                       bool highlight, TSelections selections, TColor &color,
                                       TFont &font, QPixmap &image)
{
    if (OnPaintColumnCell)
        OnPaintColumnCell(this, rect, dataCol, column, highlight, selections, color, font, image);
}

void TXCustomDBGrid::DoColExpand(TXColumn *column)
{
    if (OnColExpand)
        OnColExpand(column);
}

// Each condition below can refuse. A blob field needs a text setter, and a nested data-set field
// is never toggled. The result then comes from the link's edit(), so a true return follows the
// link's edit request.
bool TXCustomDBGrid::CanEditCheckBox(TXColumn *column)
{
    if (m_readOnly || !LinkActive() || m_dataLink->readOnly() || column->ReadOnly())
        return false;
    Field *f = column->GetField();
    if (!f || !f->canModify())
        return false;
    if (f->isBlob() && !f->onSetText)
        return false;
    if (f->dataType() == platform::db::FieldType::DataSet)
        return false;
    return m_dataLink->edit();
}

void TXCustomDBGrid::ColumnsChanged(TXColumn *column)
{
    // While loading, changes are ignored; Loaded requests a full layout. A null column means a
    // change to the whole collection.
    if (m_loading)
        return;
    if (!column) {
        RequestLayout();
        return;
    }
    const int raw = DataToRawColumn(column->Index());
    InvalidateGridColumn(raw);
    // The raw column width is updated only for a shown column that exists in the grid.
    if (column->Showing() && raw < ColCount())
        SetColWidths(raw, column->Width());
}

// --- current column -------------------------------------------------------------------------

void TXCustomDBGrid::SetSelectedIndex(int dataCol)
{
    const int raw = DataToRawColumn(dataCol);
    // Data columns that map outside the grid's columns are ignored.
    if (raw >= 0 && raw < ColCount())
        SetCol(raw);
}

void TXCustomDBGrid::ScrollToFirstColumn()
{
    // With row selection, only the scroll position moves; the current column stays.
    const int first = TCustomGrid::FixedCols();
    if (first >= ColCount())
        return;
    if (!m_options.Contains(dgRowSelect) && Col() != first)
        SetCol(first);
    SetLeftCol(first);
}

TXColumn *TXCustomDBGrid::SelectedColumn() const
{
    const int i = GetSelectedIndex();
    return i >= 0 && i < m_columns->Count() ? m_columns->Items(i) : nullptr;
}

Field *TXCustomDBGrid::SelectedField() const
{
    TXColumn *c = SelectedColumn();
    return c ? c->GetField() : nullptr;
}

TXColumn *TXCustomDBGrid::ColumnAtRaw(int rawCol) const
{
    const int i = RawToDataColumn(rawCol);
    return i >= 0 && i < m_columns->Count() ? m_columns->Items(i) : nullptr;
}

int TXCustomDBGrid::ShowingIndex(const TXColumn *column) const
{
    auto it = std::find(m_showingColumns.begin(), m_showingColumns.end(), column);
    // Returns -1 for a column that is not shown.
    return it == m_showingColumns.end() ? -1 : int(it - m_showingColumns.begin());
}

// --- the data link's reports -------------------------------------------------------------

void TXCustomDBGrid::DataLinkActiveChanged(bool active)
{
    // Until the layout catches up (it waits while updates are suspended) a
    // paint must not reach the fields of the closed data set.
    for (int i = 0; i < m_columns->Count(); ++i)
        m_columns->Items(i)->ForgetFields();
    // The editor closes once the data is gone.
    if (!active)
        HideEditor();
    // The selection follows the link, and the anchor bookmark is dropped because bookmarks belong
    // to the previous data set.
    m_selectedRows->SetLinkActive(active && LinkActive());
    m_anchor.clear();
    // A layout error is held back until the scroll bars, row count and stretch state are updated,
    // then rethrown. The order and settings steps below are skipped in that case.
    std::exception_ptr error;
    try {
        RequestLayout();
    } catch (...) {
        error = std::current_exception();
    }
    FreeFloatingGrids();
    RequestSequence(false);
    UpdateVerticalScrollBar();
    UpdateHorzScrollBar();
    UpdateRowCount();
    SetStretchActive(m_stretchMode && LinkActive());
    if (error)
        std::rethrow_exception(error);
    // On activation, the order is either read from the data set or re-applied from the remembered
    // text. The text is applied as markers only while the columns are still default.
    if (active && LinkActive()) {
        if (m_optionsEx.Contains(dgLoadCurrentOrder)) {
            LoadCurrentOrder();
        } else {
            const QString remembered = m_pendingOrder;
            if (m_optionsEx.Contains(dgAutoUpdateOrder))
                ChangeOrder(remembered);
            if (m_columns->State() == csDefault)
                SetOrderFieldsInternal(remembered);
        }
        if (m_masterGrid)
            m_masterGrid->SyncLinkedGrid();
        if (m_options.Contains(dgAlwaysShowEditor))
            ShowEditor();
        // A layout saved by the settings is restored once, on the first activation after Loaded.
        // That branch returns without the RequestTotals below.
        if (m_settings->LoadPending()) {
            m_settings->SetLoadPending(false);
            if (m_settings->Active()) {
                BeginDataSetUpdate();
                try {
                    m_settings->RestoreLayout();
                    DataSet()->first();
                } catch (...) {
                    EndDataSetUpdate(true);
                    throw;
                }
                EndDataSetUpdate(true);
                return;
            }
        }
    }
    RequestTotals(true);
}

void TXCustomDBGrid::LinkDataChanged()
{
    // Reports that arrive while the sequence or totals are being computed are ignored, so those
    // passes do not request themselves again.
    if (m_countingSequence || m_computingTotals)
        return;
    platform::db::DataSet *ds = DataSet();
    // Recalculation is requested only in browse state, outside selection updates and internal
    // scrolls.
    if (ds && ds->state() == DataSetState::Browse && m_selectionUpdate == 0
        && m_internalScroll == 0) {
        RequestSequence(true);
        RequestTotals(true);
    }
    UpdateRowCount();
    UpdateVerticalScrollBar();
    UpdateHorzScrollBar();
    UpdateActive();
    InvalidateEditor();
    InvalidateGrid();
}

void TXCustomDBGrid::LinkEditingChanged()
{
    // Only the indicator changes: the editor keeps its text and caret while
    // the first typed character puts the record into edit.
    if (m_options.Contains(dgIndicator))
        InvalidateGridCell(0, Row());
}

void TXCustomDBGrid::LinkRecordChanged(Field *field)
{
    // A null field means the whole record changed. Otherwise only the columns bound to that field
    // repaint.
    if (!field) {
        InvalidateDataRows();
    } else {
        for (TXColumn *c : m_showingColumns)
            if (c->BoundField() == field)
                InvalidateGridColumn(DataToRawColumn(c->Index()));
    }
    InvalidateTotalRows();
    // The editor follows a changed field; a text still pending in it (the
    // editor closed) stays in m_editText until it is written or reset.
    if (TXColumn *c = SelectedColumn(); c && (!field || c->BoundField() == field)) {
        const QString text = LinkActive() ? c->GetEditText() : QString();
        // On Korean systems, the editor is refreshed only after m_koreanEscape is set.
        if (text != m_editText && (!IsKoreanSystem() || m_koreanEscape)) {
            InvalidateEditor();
            if (TInplaceEdit *e = InplaceEditor()) {
                // A search dialog that sets the field returns before the
                // window is active again, when the editor is not reloaded:
                // the shown editor must not keep the old text, which leaving
                // the cell would write over the value just set.
                if (e->isVisible() && !CanEditShow())
                    e->UpdateContents();
                e->Deselect();
            }
        }
    }
}

// Writes the editor text to the selected column's field when the link asks for the data.
void TXCustomDBGrid::LinkUpdateData()
{
    if (TXColumn *c = SelectedColumn())
        c->SetEditText(m_editText);
}

// When several columns show the field, the last one matching wins.
void TXCustomDBGrid::LinkFocusField(Field *field, bool &handled)
{
    // Through GoToColumn, so the column handlers run and pending editor
    // text reaches its field before the focus moves.
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->GetField() == field)
            GoToColumn(DataToRawColumn(i), 0);
    if (SelectedField() == field) {
        setFocus();
        // The request counts as handled when the grid took focus, or while it is hidden.
        if (hasFocus() || !isVisible()) {
            handled = true;
            ShowEditor();
        }
    }
}

// --- loading -----------------------------------------------------------------------------

void TXCustomDBGrid::BeginLoading()
{
    m_loading = true;
}

// The column count set while loading is applied to the grid. The saved layout is restored on the
// next activation of the data link.
void TXCustomDBGrid::Loaded()
{
    m_loading = false;
    if (m_columns->Count() > 0)
        SetColCount(m_columns->Count());
    m_settings->SetLoadPending(true);
    RequestLayout();
}

// --- references to menus and data sets (watched: they may go away first) ---

QMenu *TXCustomDBGrid::FillerPopupMenu() const
{
    return m_fillerPopupMenu;
}

QMenu *TXCustomDBGrid::IndicatorPopupMenu() const
{
    return m_indicatorPopupMenu;
}

void TXCustomDBGrid::SetFillerPopupMenu(QMenu *menu)
{
    m_fillerPopupMenu = menu;
}

void TXCustomDBGrid::SetIndicatorPopupMenu(QMenu *menu)
{
    m_indicatorPopupMenu = menu;
}

// Both action calls are passed unchanged to the data link.
bool TXCustomDBGrid::ExecuteAction(TXDataSetAction action)
{
    return m_dataLink->ExecuteAction(action);
}

bool TXCustomDBGrid::UpdateAction(TXDataSetAction action, bool &enabled) const
{
    return m_dataLink->UpdateAction(action, enabled);
}

QMenu *TXCustomDBGrid::PopupMenu() const
{
    return m_popupMenu;
}

void TXCustomDBGrid::SetPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}
