#pragma once

// The data-aware grid. It shows the records of one data set (through a data
// source) as rows and the data set's fields as columns, with a title area of
// multi-level headers and sort markers, an indicator column, optional total
// rows at the bottom, multi-row selection, check-box and picture cells.
//
// The grid never copies rows: its data rows are the data link's buffer
// window (the records that fit on screen) and it reads each cell through the
// link's active record while painting. The vertical position is the data
// set's current record.
//
// Geometry (in base-grid cells): an indicator column at 0 with dgIndicator,
// then one grid column per item of Columns; title rows first (one per
// nesting level of the showing columns), then the data rows, then the total
// rows (a blank row that absorbs the spare height, then header, value, field
// and footer rows). The layout is rebuilt by one routine under a lock scheme
// that batches nested changes and defers what cannot run at once.

#include "src/grid/XCustomGrid.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QMenu;
class TInplaceEdit;
class TXBookmarkList;
class TXDBGridInplaceEdit;
class TXColumnTotal;
class TXColumnTotalValue;
class TXDBGridSettings;
class TXGridHintControl;
struct TXHintInfo;
class TXDBGridTotals;
class TXFGradientButton;
class TXGridDataLink;
class TXGridStyle;
class TXScrollProp;

namespace platform::db {
class DataSet;
class DataSource;
class Field;
} // namespace platform::db

enum TXHintOption {
    hoTitleHints,
    hoShowTitleHints,
    hoEditorHints,
    hoShowToolTips,
    hoShowTotalToolTips,
    hoShowEditorHints,
    hoKeepShowToolTips,
    hoAlwaysShowToolTips,
    hoDataHints,
    hoShowDataHints,
    hoAllowForGraphics,
    hoTotalHints,
    hoShowTotalHints,
};
using TXHintOptions = XSet<TXHintOption>;
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

// One-shot timers of the delayed notifications. The default makes Qt
// timers; tests install a factory whose timers they fire by hand.
class IGridTimer
{
public:
    virtual ~IGridTimer() = default;
    virtual void Start(int milliseconds, std::function<void()> onTimeout) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};
using GridTimerFactory = std::function<std::unique_ptr<IGridTimer>()>;
// An empty factory restores the Qt timers; a factory returning null makes
// the notifications run at once.
void SetGridTimerFactory(GridTimerFactory factory);

// The system locale's language: Korean grids keep the editor open, and
// far-east ones follow the columns' input-method settings.
bool IsKoreanSystem();
bool IsFarEastSystem();

enum TGridTimerKind { gtSelectedRows, gtSequence, gtTotals };
// The delay of the selected-rows, sequence and totals notifications.
constexpr int GridNotifyDelay = 200;

class TXCustomDBGrid : public TCustomGrid
{
    Q_OBJECT

public:
    explicit TXCustomDBGrid(QWidget *parent = nullptr);
    ~TXCustomDBGrid() override;

    // The data link is active and still has its data source.
    bool LinkActive() const;

    // --- objects the grid owns ---------------------------------------------------
    TXDBGridColumns &Columns() const { return *m_columns; }
    void SetColumns(const TXDBGridColumns &columns);
    TXGridDataLink &DataLink() const { return *m_dataLink; }
    // The data-set actions (first, prior, next, last, insert, delete, edit,
    // post, cancel, refresh) go to the data link; true when it handled them.
    bool ExecuteAction(TXDataSetAction action);
    bool UpdateAction(TXDataSetAction action, bool &enabled) const;
    TXBookmarkList &SelectedRows() const { return *m_selectedRows; }
    TXGridStyle &GridStyle() const { return *m_gridStyle; }
    TXScrollProp &ScrollProp() const { return *m_scrollProp; }
    TXFGradientButton &Gradient() const { return *m_gradient; }
    TXDBGridSettings &Settings() const { return *m_settings; }
    TXDBGridTotals &Totals() const { return *m_totals; }
    TXImageList &BuiltInIndicators() const { return *m_indicators; }
    TXImageList &BuiltInCheckBoxes() const { return *m_checkBoxes; }
    // The sort-marker images in use (TitleMarkers, else the built-in ones).
    TXImageList *MarkerImages();
    TXImageList *IndicatorImageList() const;

    platform::db::DataSource *DataSource() const;
    void SetDataSource(platform::db::DataSource *source);
    platform::db::DataSet *DataSet() const;

    // --- properties -------------------------------------------------------------------
    TXDBGridOptions Options() const { return m_options; }
    void SetOptions(TXDBGridOptions options);
    TXDBGridOptionsEx OptionsEx() const { return m_optionsEx; }
    void SetOptionsEx(TXDBGridOptionsEx options);
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool v) { m_defaultDrawing = v; }
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool v) { m_doubleBuffered = v; }
    bool DragRows() const { return m_dragRows; }
    void SetDragRows(bool v) { m_dragRows = v; }
    TColor EditorColor() const { return m_editorColor; }
    void SetEditorColor(TColor c) { m_editorColor = c; }
    bool FillerButton() const { return m_fillerButton; }
    void SetFillerButton(bool v) { m_fillerButton = v; }
    TColor FillerColor() const { return m_fillerColor; }
    void SetFillerColor(TColor c);
    bool FillerColorStored() const { return m_fillerColorSet; }
    const QString &FillerHint() const { return m_fillerHint; }
    void SetFillerHint(const QString &hint) { m_fillerHint = hint; }
    int FillerIndex() const { return m_fillerIndex; }
    void SetFillerIndex(int index);
    QMenu *FillerPopupMenu() const;
    void SetFillerPopupMenu(QMenu *menu);
    TColor FixedColor() const { return m_fixedColor; }
    void SetFixedColor(TColor c);
    int FixedCols() const { return m_fixedColsOwn; }
    void SetFixedCols(int count);
    TFixedStyle FixedStyle() const { return m_fixedStyle; }
    void SetFixedStyle(TFixedStyle style);
    TFixedTheme FixedTheme() const { return m_fixedTheme; }
    void SetFixedTheme(TFixedTheme theme);
    TFocusRect FocusRect() const { return m_focusRect; }
    void SetFocusRect(TFocusRect v);
    TColor HeaderColor() const { return m_headerColor; }
    void SetHeaderColor(TColor c);
    bool HeaderColorStored() const { return m_headerColorSet; }
    TFont &HeaderFont() { return m_headerFont; }
    void SetHeaderFont(const TFont &font) { m_headerFont.Assign(font); }
    int HeaderLinesCount() const { return m_headerLinesCount; }
    void SetHeaderLinesCount(int count);
    TXHintOptions HintOptions() const { return m_hintOptions; }
    void SetHintOptions(TXHintOptions options) { m_hintOptions = options; }
    THotButtons HotButtons() const { return m_hotButtons; }
    void SetHotButtons(THotButtons v);
    const QString &IndicatorHint() const { return m_indicatorHint; }
    void SetIndicatorHint(const QString &hint) { m_indicatorHint = hint; }
    TXImageList *IndicatorImages() const { return m_indicatorImages; }
    void SetIndicatorImages(TXImageList *images);
    QMenu *IndicatorPopupMenu() const;
    void SetIndicatorPopupMenu(QMenu *menu);
    // The grid's own context menu: outside the cells and on a cell without
    // a menu of its column, title or total.
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu);
    int IndicatorWidth() const { return m_indicatorWidth; }
    void SetIndicatorWidth(int width);
    const QString &KeyFields() const { return m_keyFields; }
    void SetKeyFields(const QString &fields) { m_keyFields = fields; }
    int LinesCount() const { return m_linesCount; }
    void SetLinesCount(int count);
    int LinesCountMax() const { return m_linesCountMax; }
    void SetLinesCountMax(int count);
    int LinesCountMin() const { return m_linesCountMin; }
    void SetLinesCountMin(int count);
    TListBorder ListBorder() const { return m_listBorder; }
    void SetListBorder(TListBorder v);
    TListBorder EffectiveListBorder() const;
    TMarkerStyle MarkerStyle() const { return m_markerStyle; }
    void SetMarkerStyle(TMarkerStyle v);
    TMarkerTransparent MarkerTransparent() const { return m_markerTransparent; }
    void SetMarkerTransparent(TMarkerTransparent v);
    TXCustomDBGrid *MasterGrid() const { return m_masterGrid; }
    void SetMasterGrid(TXCustomDBGrid *master);
    // The grid that names this one as its MasterGrid.
    TXCustomDBGrid *FollowerGrid() const { return m_follower; }
    QString OrderFields() const;
    void SetOrderFields(const QString &text);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    TXResizeOptions ResizeOptions() const { return m_resizeOptions; }
    void SetResizeOptions(TXResizeOptions options);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    virtual void SetScrollBars(TScrollStyle bars);
    TColor SelectCellColor() const { return m_selectCellColor; }
    void SetSelectCellColor(TColor c);
    TColor SelectionColor() const { return m_selectionColor; }
    void SetSelectionColor(TColor c);
    TColor SelectRowColor() const { return m_selectRowColor; }
    void SetSelectRowColor(TColor c);
    bool StretchMode() const { return m_stretchMode; }
    void SetStretchMode(bool v);
    int StretchWidthMax() const { return m_stretchWidthMax; }
    void SetStretchWidthMax(int v);
    int StretchWidthMin() const { return m_stretchWidthMin; }
    void SetStretchWidthMin(int v);
    TColor StripeColor() const { return m_stripeColor; }
    void SetStripeColor(TColor c);
    TFont &TitleFont() { return m_titleFont; }
    void SetTitleFont(const TFont &font) { m_titleFont.Assign(font); }
    TXImageList *TitleImages() const { return m_titleImages; }
    void SetTitleImages(TXImageList *images);
    int TitleLinesCount() const { return m_titleLinesCount; }
    void SetTitleLinesCount(int count);
    TXImageList *TitleMarkers() const { return m_titleMarkers; }
    void SetTitleMarkers(TXImageList *images);
    int WheelScrollRows() const { return m_wheelScrollRows; }
    void SetWheelScrollRows(int rows) { m_wheelScrollRows = std::max(rows, -1); }
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool v);
    bool Ctl3DAuto() const { return m_ctl3DAuto; }
    void SetCtl3DAuto(bool v);
    bool ParentCtl3D() const { return m_parentCtl3D; }
    void SetParentCtl3D(bool v);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TBiDiMode BiDiMode() const { return m_biDiMode; }
    void SetBiDiMode(TBiDiMode mode);
    bool UseRightToLeftAlignment() const { return m_biDiMode == bdRightToLeft; }
    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    TFont &Font() { return m_font; }
    const TFont &Font() const { return m_font; }
    void SetFont(const TFont &font) { m_font.Assign(font); }
    bool ParentFont() const { return m_parentFont; }
    // The grid is copying its parent's font into its own fonts.
    bool CopyingParentFont() const { return m_copyingParentFont; }
    void SetParentFont(bool v);
    // The hint text in effect: the one assigned, or the text of the cell
    // last asked for a hint (see HintRequest).
    const QString &Hint() const { return m_hint; }
    void SetHint(const QString &hint)
    {
        m_baseHint = hint;
        m_hint = hint;
    }
    const QString &BaseHint() const { return m_baseHint; }

    // --- services for columns, links and the other grid units --------------------------
    int IndicatorOffset() const { return m_indicatorOffset; }
    int TitleOffset() const { return m_titleOffset; }
    int TotalRowCount() const { return m_totalRowCount; }
    int DataRowCount() const { return RowCount() - m_titleOffset - m_totalRowCount; }
    bool HasBlankRow() const { return m_optionsEx.Contains(dgBlankRow); }
    int TotalHeaderRows() const { return m_totalHeaderRows; }
    int TotalValueRows() const { return m_totalValueRows; }
    int TotalFieldRows() const { return m_totalFieldRows; }
    int TotalFooterRows() const { return m_totalFooterRows; }
    int RawToDataColumn(int rawCol) const { return rawCol - m_indicatorOffset; }
    int DataToRawColumn(int dataCol) const { return dataCol + m_indicatorOffset; }
    int RawToDataRow(int rawRow) const { return rawRow - m_titleOffset; }
    int DataToRawRow(int dataRow) const { return dataRow + m_titleOffset; }
    // Row-line width (grid lines with dgRowLines) and column-line width.
    int RowLineWidth() const;
    int ColLineWidth() const;
    int TitleRowHeight(int level) const;
    int HeaderRowHeight() const { return m_headerRowHeight; }
    const std::vector<TXColumn *> &ShowingColumns() const { return m_showingColumns; }
    // Index of a column in the showing list, or -1.
    int ShowingIndex(const TXColumn *column) const;
    TXColumn *ColumnAtRaw(int rawCol) const;

    int GetSelectedIndex() const { return RawToDataColumn(Col()); }
    void SetSelectedIndex(int dataCol);
    // Back to the first scrollable column, shown at the left edge: a grid
    // whose data was replaced whole does not keep the old scroll position.
    void ScrollToFirstColumn();
    platform::db::Field *SelectedField() const;
    TXColumn *SelectedColumn() const;
    TXColumn *FindColumnByFieldName(const QString &name, int start = 0) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateLock() const { return m_updateLock; }
    void BeginLayout();
    void EndLayout();
    bool AcquireLayoutLock();
    void CancelLayout();
    int LayoutLock() const { return m_layoutLock; }
    virtual void RequestLayout();
    // Posts the deferred rebuild unless one is already queued.
    void DeferLayout();
    bool LayoutDeferred() const { return m_layoutPosted; }
    int LayoutRebuilds() const { return m_layoutRebuilds; }

    // Loading: property changes are stored but nothing is laid out until
    // Loaded(), as for a window built from its description.
    void BeginLoading();
    void Loaded();
    bool IsLoading() const { return m_loading; }
    bool IsDestroying() const { return m_destroying; }

    // --- repaints ----------------------------------------------------------------------
    void InvalidateGridCell(int col, int row);
    void InvalidateGridColumn(int col);
    void InvalidateDataRows();
    void InvalidateRowCells(int row);
    bool InvalidateTiledImages(TImageDraw direction);
    void InvalidateColumnTitle(TXColumn *column);
    void InvalidateTitleRows();
    void InvalidateTotalRows();
    void RecreateGridWindow();

    // Flat scroll bars stand for the classic look: used while the desktop
    // style is off, unless the system's bars are preferred (WinXPMode) or
    // the vertical bar sits on the left.
    bool UsesFlatScrollBars() const { return m_flatScrollBars; }
    bool IsGridThemed() const;
    bool IsFixedThemed() const;
    THotButtons EffectiveHotButtons() const;
    TColor DefaultEditorColor() const { return clInfoBk; }
    TColor DefaultHighlightColor() const { return clHighlight; }
    TColor DefaultActiveGradientColor() const { return clGradientActiveCaption; }
    TColor DefaultInactiveGradientColor() const { return clGradientInactiveCaption; }
    TColor DefaultLightColor() const;
    int WheelScrollRowCount() const;
    // Resolved marker look (see MarkerStyle and MarkerTransparent).
    TMarkerStyle EffectiveMarkerStyle() const;
    bool EffectiveMarkerTransparent() const;

    // --- measuring ----------------------------------------------------------------------
    int TextWidth(const TFont &font, const QString &text) const;
    // What a title cell needs to show this caption whole: the text and the
    // title's margins on both sides.
    int TitleCellWidth(const TFont &font, const QString &caption) const;
    int TextHeight(const TFont &font) const;
    // Height of "Wg" in the grid's font.
    int LineHeight() const { return TextHeight(m_font); }

    // --- drawing ------------------------------------------------------------------------
    void DefaultDrawColumnCell(const QRect &rect, int dataCol, TXColumn *column,
                               TGridDrawState state);

    // --- selection, order, notifications -----------------------------------------------
    const QByteArray &SelectionAnchor() const { return m_anchor; }
    void SetSelectionAnchor(const QByteArray &bookmark);
    void ClearSelection();
    void BeginSelectionUpdate();
    void EndSelectionUpdate();
    void CancelSelectionUpdate();
    int SelectionUpdateCount() const { return m_selectionUpdate; }
    virtual void SelectedRowsChanged();
    virtual void DoRowSelect(TSelectAction action);
    void BeginOrderUpdate();
    void EndOrderUpdate();
    virtual void RequestSequence(bool checkAuto);
    virtual void RequestTotals(bool checkAuto);
    virtual void TotalsChanged(int kind, platform::db::Field *field = nullptr);
    virtual void FlushPendingUpdates();
    bool ComputingTotals() const { return m_computingTotals; }
    bool ApplyingTotals() const { return m_applyingTotals; }
    bool CountingSequence() const { return m_countingSequence; }
    // Arms the delayed notification of that kind (or runs it at once when
    // no timer can be had); FireDelayed runs a pending one now.
    void StartDelayed(TGridTimerKind kind, std::function<void()> handler);
    bool DelayPending(TGridTimerKind kind) const;
    void FireDelayed(TGridTimerKind kind);

    // --- totals calculation (XDBGridCalc.cpp) -------------------------------------------
    virtual void CalcTotals(bool selectedOnly);
    virtual bool CalcTotalsPass(TCalcPass pass, bool selectedOnly);
    // Whether a total area takes part in a pass (areas: dgTotalHeader,
    // dgTotalValues, dgTotalFooter).
    bool TotalAreaIncluded(TXDBGridOptionEx area, TCalcPass pass, bool selectedOnly);
    virtual bool DoTotalCalcQuery(platform::db::DataSet *dataSet);
    virtual void DoTotalCalcValue(TXColumnTotalValue *total, TCalcPass pass, QVariant &value);
    // The text of a total cell; totalRow counts the total rows after the blank row.
    virtual void GetTotalText(TXColumn *column, int totalRow, QString &text, TTextKind kind);
    virtual void DoTotalGetText(TXColumn *column, int totalRow, QString &text, TTextKind kind,
                                const QString &defaultText);
    virtual void TotalsUpdated();
    virtual void TotalClick(TXColumn *column, int index);

    // --- the record sequence (XDBGridSequence.cpp) ---------------------------------------
    // The grid counts the records itself (dgForceSequence on an active link).
    bool SequenceMode() const;
    virtual void UpdateSequence();
    virtual void SequenceUpdated();
    int SequenceRecordCount() const { return m_seqCount; }
    int SequenceRecNo() const { return m_seqRecNo; }

    // --- sorting through the data set (XDBGridOrder.cpp) ------------------------------
    virtual bool ChangeOrder(const QString &orderText);
    virtual void GetDataSetOrder(QString &orderText);
    void LoadCurrentOrder();
    // Sets OrderFields without reaching OrderChanged.
    void SetOrderFieldsInternal(const QString &orderText);
    void OrderOptionsChanged();
    // The order text the grid last accepted (kept while the data set is closed).
    const QString &RememberedOrder() const { return m_pendingOrder; }
    static bool SameOrder(const QString &a, const QString &b);

    // --- column moving, sizing and stretch (XDBGridStretch.cpp) -------------------------
    // The sizing state the grid would enter at a viewport point.
    TGridState SizingStateAt(int x, int y);
    // The cell at a point, its column replaced by the group that owns that title row.
    TGridCoord GroupMouseCoord(int x, int y) const;
    virtual void DoColumnMoving(int fromIndex, int toIndex, bool &accept);
    TXColumn *DraggedColumn() const { return m_dragColumn; }
    TXColumn *SizingColumn() const { return m_sizingColumn; }
    // Set by the mouse handling when the user resized data rows.
    void SetRowsResizedByUser(bool v) { m_rowsResized = v; }
    bool BeginColumnDrag(int &origin, int &destination, const QPoint &at) override;
    bool CheckColumnDrag(int &origin, int &destination, const QPoint &at) override;
    bool EndColumnDrag(int &origin, int &destination, const QPoint &at) override;
    int SizingColumnAt(int x, int y) const override;
    void RowHeightsChanged() override;

    // --- hints and tool tips (XDBGridHints.cpp) -----------------------------------------
    // 0 none, 1 tool tip, 2 hint (what the last hint request showed).
    int HintMode() const { return m_hintMode; }
    virtual void DoCellHint(TXColumn *column, int index, QString &hintStr, THintCell hintCell);
    // The display text of a data cell at a row of the visible window.
    QString DataCellHintText(int dataRow, TXColumn *column);
    // The hint request for a viewport point; true when a hint is to show.
    bool HintRequest(const QPoint &at, TXHintInfo &info);
    // The hint pause for the last request's kind (default: the given one).
    int HintPause(int defaultPause) const;
    // The mouse left the grid.
    void HintMouseLeave();
    TXGridHintControl *HintControl() const { return m_hintControl; }

    // Whether a check box of that column may write its field now (puts the
    // data set into edit when it may).
    bool CanEditCheckBox(TXColumn *column);
    Qt::KeyboardModifiers LastShiftState() const { return m_lastShiftState; }
    void SetLastShiftState(Qt::KeyboardModifiers state) { m_lastShiftState = state; }

    // Stretching: widths are distributed over the client width.
    bool StretchActive() const { return m_stretchActive; }
    bool ApplyingStretch() const { return m_applyingStretch; }
    void SetApplyingStretch(bool v) { m_applyingStretch = v; }
    int StretchNumerator() const { return m_stretchSum; }
    int StretchDenominator() const { return m_stretchWidth; }
    void SetStretchLeftOver(int width, int sum);
    virtual void StretchColumns();
    virtual void SyncLinkedGrid();
    bool SyncGuard() const { return m_syncGuard; }
    bool MovingLinked() const { return m_movingLinked; }
    void SetMovingLinked(bool v) { m_movingLinked = v; }
    void SetLastResizedColumn(TXColumn *column) { m_lastResized = column; }
    TXColumn *LastResizedColumn() const { return m_lastResized; }

    // The columns' text hooks.
    virtual void GetColumnText(TXColumn *column, QString &text, TTextKind kind);
    virtual void SetColumnText(TXColumn *column, QString &text);
    void DoCalcImageIndex(TXColumn *column, int &index);
    virtual void DoPaintColumnCell(const QRect &rect, int dataCol, TXColumn *column,
                                   bool highlight, TSelections selections, TColor &color,
                                   TFont &font, QPixmap &image);
    void DoColExpand(TXColumn *column);
    // A column changed: null for all columns.
    void ColumnsChanged(TXColumn *column);
    // The editor text of the current cell as last read or written.
    const QString &EditText() const { return m_editText; }
    void SetEditText(const QString &text) { m_editText = text; }

    // --- the data link's reports ----------------------------------------------------------
    virtual void DataLinkActiveChanged(bool active);
    virtual void LinkDataChanged();
    virtual void LinkEditingChanged();
    virtual void LinkRecordChanged(platform::db::Field *field);
    virtual void LinkUpdateData();
    virtual void LinkFocusField(platform::db::Field *field, bool &handled);
    virtual void ScrollRows(int distance);
    // Row count, current row and scroll bars follow the data link.
    virtual void UpdateRowCount();
    virtual void UpdateActive();
    virtual void UpdateVerticalScrollBar();
    int VisibleDataRows() const;
    // A vertical scroll-bar action (QAbstractSlider::SliderAction).
    virtual void VerticalScrollAction(int action);

    // --- keyboard, mouse and editing ----------------------------------------------------
    // Screen coordinate that stands for "where the current cell is".
    static constexpr int kCurrentCell = std::numeric_limits<int>::min();
    // The grid's own in-place editor (null until first shown).
    TXDBGridInplaceEdit *GridEditor() const;
    // Makes a grid column current; a direction skips hidden columns that way.
    void GoToColumn(int rawCol, int direction);
    // A read-only cell (grid, data set, column or field) shows no editor,
    // so it never looks as if it took typing; one whose column has a button
    // shows the button on a read-only editor.
    bool CanEditShow() override;
    bool CanEditModify() override;
    bool CellReadOnly() override;
    bool CanEditAcceptKey(QChar key) override;
    int GetEditLimit() override;
    QString GetEditMask(int col, int row) override;
    QString GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const QString &value) override;
    // The edit style of the cell; a drop-down list also sets the editor's list kind.
    TXEditStyle GetEditStyle(int col, int row) override;
    // The editor a column's cells get (and its list kind), without
    // touching the editor.
    TXEditStyle ColumnEditStyle(TXColumn *column, TXListKind &kind) const;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar &key) override;
    void KeyDownEvent(int &key, Qt::KeyboardModifiers shift) override;
    void DblClick() override;
    bool HasDblClickHandler() const override { return bool(OnDblClick); }
    void TimedScroll(TGridScrollDirection direction) override;
    // The editor's button (OnEditButtonClick, or the nested records).
    virtual void EditButtonClick();
    // A click on a data cell: toggles a check box, then OnCellClick.
    virtual void CellClick(TXColumn *column);
    // Ctrl+Delete: the current or the selected records, after the confirmation.
    void DeleteRecords();
    // Both return true: the wheel is always handled.
    virtual bool DoMouseWheelDown(Qt::KeyboardModifiers shift, const QPoint &mousePos);
    virtual bool DoMouseWheelUp(Qt::KeyboardModifiers shift, const QPoint &mousePos);
    // Title press and hot tracking, as drawn (null column with the corner flag).
    TXColumn *PressedTitle() const { return m_pressedTitle; }
    bool TitlePressShown() const { return m_titlePress && m_pressShown; }
    bool CornerPressShown() const { return m_cornerPress && m_pressShown; }
    bool PressOnDropDown() const { return m_pressOnDropDown; }
    TXColumn *HotTitle() const { return m_hotTitle; }
    bool HotCorner() const { return m_hotCorner; }
    bool HotOnDropDown() const { return m_hotOnDropDown; }
    // The check-box cell held down under the pointer, in grid cells.
    bool CheckBoxPressShown(int rawCol, int rawRow) const;
    bool CheckBoxHot(int rawCol, int rawRow) const;
    // The title's drop-down button (empty without one) in viewport coordinates.
    QRect TitleDropDownRect(TXColumn *column) const;

    // --- pick lists, column text and cell menus ------------------------------------------
    virtual bool ShowNestedDataSetGrid(TXColumn *column, int x = kCurrentCell,
                                       int y = kCurrentCell);
    // Pops a column's (or the filler's / indicator's) drop-down menu up below
    // its title or cell; false when there is no menu.
    bool ShowDropDownMenu(TXColumn *column, bool forTitle, QMenu *menu = nullptr);
    QPoint DropDownMenuPoint(TXColumn *column, bool forTitle) const;
    // Pops a menu up with the grid as its popup component; the editor shows
    // again when it closes, if asked.
    void PopupMenuAt(QMenu *menu, const QPoint &global, bool showEditorAfter);
    virtual void ExpandClick(TXColumn *column);
    virtual void FillerClick();
    virtual void HeaderClick(TXColumn *column, int index);
    virtual void IndicatorClick();
    // The grid's number of the record being read (AutoNumber columns show
    // it); 0 or less when the record has none.
    virtual int RecordNumber();
    // Whether the data set numbers its records (record count and number);
    // over one that does not, the bar only tells beginning, middle and end,
    // unless the grid counts the records itself (dgForceSequence). The
    // platform's data sets always do; a grid over another kind says so.
    virtual bool DataSetSequenced() const { return true; }
    // Frees the floating grids of nested data sets.
    void FreeFloatingGrids();

    // --- row selection and the data-set-update bracket ---------------------------------
    void SelectAllRows();
    void ToggleAllRows();
    void SelectRowRange();
    void ToggleRowRange();
    void SelectCurrentRow();
    void ToggleCurrentRow();
    // Keeps the current record on its screen row across a walk of the data set.
    void BeginDataSetUpdate();
    void EndDataSetUpdate(bool takeCurrent);
    bool RestoreRowPosition(int row, QByteArray bookmark);
    bool ShiftSelecting() const { return m_shiftSelecting; }

    // --- events -------------------------------------------------------------------------
    // Sender: the popup calendar that asks.
    std::function<void(QWidget *, const QDate &, bool &)> OnCalcBoldDays;
    std::function<void(TXCustomDBGrid *, int &key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TXCustomDBGrid *, QChar &key)> OnKeyPress;
    std::function<void(TXCustomDBGrid *)> OnDblClick;
    std::function<void(TXCustomDBGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseDown;
    std::function<void(TXCustomDBGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
        OnMouseUp;
    std::function<void(TXCustomDBGrid *, Qt::KeyboardModifiers, const QPoint &, bool &handled)>
        OnMouseWheelDown;
    std::function<void(TXCustomDBGrid *, Qt::KeyboardModifiers, const QPoint &, bool &handled)>
        OnMouseWheelUp;
    std::function<void(TXCustomDBGrid *, TXColumn *, int &)> OnCalcImageIndex;
    std::function<void(TXColumn *)> OnCellClick;
    std::function<void(TXCustomDBGrid *, TXColumn *, int, THintCell, QString &)> OnCellHint;
    std::function<void(TXCustomDBGrid *)> OnColEnter;
    std::function<void(TXCustomDBGrid *)> OnColExit;
    std::function<void(TXColumn *)> OnColExpand;
    std::function<void(TXColumn *, QString &, TTextKind)> OnColGetText;
    std::function<void(TXColumn *, QString &)> OnColSetText;
    std::function<void(TXCustomDBGrid *, int, int)> OnColumnMoved;
    std::function<void(TXCustomDBGrid *, int, int, bool &)> OnColumnMoving;
    std::function<void(TXCustomDBGrid *)> OnColumnResize;
    std::function<void(TXCustomDBGrid *, int)> OnColumnScroll;
    std::function<void(TXCustomDBGrid *, const QRect &, int, TXColumn *, TGridDrawState)>
        OnDrawColumnCell;
    std::function<void(TXCustomDBGrid *, const QRect &, platform::db::Field *, TGridDrawState)>
        OnDrawDataCell;
    std::function<void(TXCustomDBGrid *)> OnEditButtonClick;
    std::function<void(TXColumn *)> OnExpandClick;
    std::function<void(TXCustomDBGrid *)> OnFillerClick;
    std::function<void(TXColumn *, int)> OnHeaderClick;
    std::function<void(TXCustomDBGrid *)> OnIndicatorClick;
    std::function<void(TXCustomDBGrid *, QStringList &, bool)> OnLayout;
    std::function<void(TXCustomDBGrid *)> OnOrderChanged;
    std::function<void(TXCustomDBGrid *)> OnOrderUpdated;
    std::function<void(TXCustomDBGrid *, const QRect &, int, TXColumn *, bool, TSelections,
                       TColor &, TFont &, QPixmap &)>
        OnPaintColumnCell;
    std::function<void(TXCustomDBGrid *)> OnRowResize;
    std::function<void(TXCustomDBGrid *, TSelectAction)> OnRowSelect;
    std::function<void(TXCustomDBGrid *)> OnSelectedRowsChanged;
    std::function<void(TXCustomDBGrid *)> OnSequenceUpdated;
    std::function<void(TXCustomDBGrid *)> OnTotalsUpdated;
    std::function<void(TXColumn *)> OnTitleClick;
    std::function<void(TXCustomDBGrid *, platform::db::DataSet *, bool &)> OnTotalCalcQuery;
    std::function<void(TXColumnTotalValue *, TCalcPass, QVariant &)> OnTotalCalcValue;
    std::function<void(TXColumn *, int)> OnTotalClick;
    std::function<void(TXColumn *, int, QString &, TTextKind)> OnTotalGetText;

protected:
    // A descendant that supplies its own owned classes (through the
    // factories below) passes false and calls Initialize() from its own
    // constructor, where its overrides are in effect.
    TXCustomDBGrid(QWidget *parent, bool initialize);
    void Initialize();

    // Factories of the owned objects: descendants may supply their own classes.
    virtual std::unique_ptr<TXDBGridColumns> CreateColumns();
    virtual std::unique_ptr<TXGridStyle> CreateGridStyle();
    virtual std::unique_ptr<TXScrollProp> CreateScrollProp();
    virtual std::unique_ptr<TXDBGridSettings> CreateSettings();
    virtual std::unique_ptr<TXFGradientButton> CreateGradient();
    virtual std::unique_ptr<TXDBGridTotals> CreateTotals();
    void CreateOwnedObjects();

    virtual void BuildFieldMap();
    virtual bool IsCellHighlighted(const QRect &rect, int dataCol, int dataRow,
                                   TGridDrawState state);
    virtual void ApplyColumnAttributes();
    virtual void OrderChanged();
    virtual void OrderUpdated();
    // The layout rebuild (runs at the end of the last layout level).
    virtual void LayoutChanged();
    void MeasureRowHeights();
    void RenewMarkerImages();
    void UpdateCtl3D(bool recreate);
    void ApplyFrame();
    void SetStretchActive(bool active);

    // Painting (XDBGridDraw.cpp).
    void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) override;
    TColor BackgroundColor() const override { return m_color; }
    TColor LineColor(bool fixed) const override;
    void DrawCorner(const QRect &rect);
    void DrawIndicatorCell(int dataRow, const QRect &rect);
    void DrawTitleCell(TXColumn *column, int level, const QRect &rect);
    void DrawDataCell(int dataCol, int dataRow, TXColumn *column, const QRect &rect,
                      TGridDrawState state);
    void DrawTotalCell(TXColumn *column, int totalIndex, const QRect &rect);
    void DrawContent(const QRect &rect, int dataCol, TXColumn *column, TGridDrawState state,
                     bool highlight, TSelections selections);
    void DrawFixedBackground(const QRect &rect, TColor color, bool pressed, bool hot,
                             bool header);
    // merged: a total cell without column lines between the totals (only
    // its top and bottom edges).
    void DrawFixedEdges(const QRect &rect, bool totalRow, bool firstTotalRow, bool merged = false);
    // Total cells run into each other over the column lines.
    bool TotalsMerged() const;
    void PaintFlatFrame(QPainter &painter);
    // The edge of a pressed or hot title button (classic looks only).
    void DrawButtonState(const QRect &rect, bool pressed, bool hot);
    // A pressed title's content moves by a pixel (not with themes or
    // hot-tracking gradients).
    bool TitleContentShifts() const;
    void PaintScrollBarCorner(QPainter &painter);
    // The rectangle of a title area cell at its level, spanning the group
    // and, for a leaf, the levels below it.
    QRect TitleRect(TXColumn *column) const;
    QRect HeaderBandRect(TXColumn *column, int band) const;

    // Base-grid hooks.
    void ColWidthsChanged() override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void TopLeftChanged() override;
    bool SelectCell(int col, int row) override;

    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

    // Editing (XDBGridKeys.cpp).
    TInplaceEdit *CreateEditor() override;
    // The grid's new floating grid for a nested data set (of the grid's own class).
    virtual TXCustomDBGrid *CreateFloatingGrid(QWidget *host);
    // Focus left the grid and its editor: the pending text or an untouched
    // new record is settled (dgCancelOnExit).
    virtual void DoExit();
    // The mouse-down rules (a button, its modifiers and a viewport point).
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &at,
                           bool doubleClick);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint &at);

private:
    friend class TXGridDataLink;
    void fontChanged();
    void titleFontChanged();
    void headerFontChanged();
    void linkFollower(TXCustomDBGrid *follower);
    TXCustomDBGrid *tail();
    void runLayout();
    void renewFieldBindings();
    void updateFixedCols();
    void checkAlwaysShowEditor();
    void applyBaseOptions();
    // A re-sort: write the new order (reopening the data set when asked),
    // roll back and beep when that fails, keep the current record.
    void reorder(bool reopen, const std::function<void()> &write,
                 const std::function<void()> &rollBack);
    // Keyboard and mouse helpers (XDBGridKeys.cpp, XDBGridMouse.cpp, XDBGridScroll.cpp).
    void nextRow(bool select, bool mayAppend);
    void priorRow(bool select);
    void tabMove(bool forward);
    void insertRecord();
    bool untouchedInsert() const;
    void selectionReset();
    void selectionStep(bool select, int direction);
    void mouseSelect(Qt::KeyboardModifiers shift);
    void pageSelect(int direction);
    void wheelScroll(int rows);
    // The thumb of the vertical bar was moved to pos.
    void thumbMoved(int pos);
    void applyEditorIme();
    void focusChanged(QWidget *old, QWidget *now);
    bool onTitleDropDown(TXColumn *column, const QPoint &at) const;
    bool onHeaderBand(TXColumn *column, const QPoint &at, int *band = nullptr) const;
    TXColumn *titleColumnAt(const QPoint &at, TGridCoord &cell) const;
    void endTitlePress();
    void trackHot(const QPoint &at);
    void titleClick(TXColumn *column, Qt::KeyboardModifiers shift);
    void showRightButtonMenu(const QPoint &at);
    void startRowDrag();
    void walkFrame(const std::function<void()> &walk);

    std::unique_ptr<TXDBGridColumns> m_columns;
    std::unique_ptr<TXGridDataLink> m_dataLink;
    std::unique_ptr<TXBookmarkList> m_selectedRows;
    std::unique_ptr<TXGridStyle> m_gridStyle;
    std::unique_ptr<TXScrollProp> m_scrollProp;
    std::unique_ptr<TXFGradientButton> m_gradient;
    std::unique_ptr<TXDBGridSettings> m_settings;
    std::unique_ptr<TXDBGridTotals> m_totals;
    std::unique_ptr<TXImageList> m_indicators;
    std::unique_ptr<TXImageList> m_checkBoxes;
    std::unique_ptr<TXImageList> m_markers;
    TMarkerStyle m_markersStyle = msAuto;
    bool m_markersTransparent = false;

    TXDBGridOptions m_options;
    TXDBGridOptionsEx m_optionsEx;
    bool m_defaultDrawing = true;
    bool m_doubleBuffered = true;
    bool m_dragRows = false;
    TColor m_editorColor = clNone;
    bool m_fillerButton = true;
    TColor m_fillerColor = clBtnFace;
    bool m_fillerColorSet = false;
    QString m_fillerHint;
    int m_fillerIndex = -7;
    QPointer<QMenu> m_fillerPopupMenu;
    TColor m_fixedColor = clBtnFace;
    int m_fixedColsOwn = 0;
    TFixedStyle m_fixedStyle = fsDefault;
    TFixedTheme m_fixedTheme = ftDefault;
    TFocusRect m_focusRect = frAuto;
    TColor m_headerColor = clBtnFace;
    bool m_headerColorSet = false;
    TFont m_headerFont;
    int m_headerLinesCount = 1;
    TXHintOptions m_hintOptions{hoTitleHints, hoShowTitleHints, hoEditorHints, hoShowToolTips,
                                hoShowTotalToolTips};
    THotButtons m_hotButtons = hbAuto;
    QString m_indicatorHint;
    QPointer<TXImageList> m_indicatorImages;
    QPointer<QMenu> m_indicatorPopupMenu;
    QPointer<QMenu> m_popupMenu;
    int m_indicatorWidth = 20;
    QString m_keyFields;
    int m_linesCount = 1;
    int m_linesCountMax = -1;
    int m_linesCountMin = 1;
    TListBorder m_listBorder = lbAuto;
    TMarkerStyle m_markerStyle = msAuto;
    TMarkerTransparent m_markerTransparent = mtAuto;
    QPointer<TXCustomDBGrid> m_masterGrid;
    QPointer<TXCustomDBGrid> m_follower;
    QString m_pendingOrder;
    bool m_readOnly = false;
    TXResizeOptions m_resizeOptions{roColumnResize, roOptimalWidth, roDefaultWidth, roColumnMoving};
    TScrollStyle m_scrollBars = ssBoth;
    TColor m_selectCellColor = clDefault;
    TColor m_selectionColor = clDefault;
    TColor m_selectRowColor = clDefault;
    bool m_stretchMode = false;
    int m_stretchWidthMax = -1;
    int m_stretchWidthMin = -1;
    TColor m_stripeColor = clNone;
    TFont m_titleFont;
    QPointer<TXImageList> m_titleImages;
    int m_titleLinesCount = 1;
    QPointer<TXImageList> m_titleMarkers;
    int m_wheelScrollRows = 0;
    bool m_ctl3D = true;
    bool m_ctl3DAuto = true;
    bool m_parentCtl3D = false;
    TBorderStyle m_borderStyle = bsSingle;
    TBiDiMode m_biDiMode = bdLeftToRight;
    TColor m_color = clWindow;
    TFont m_font;
    bool m_parentFont = true;
    bool m_copyingParentFont = false;
    QString m_hint;

    // layout state
    int m_updateLock = 0;
    int m_layoutLock = 0;
    bool m_layoutPosted = false;
    bool m_layoutRequested = false;
    int m_layoutRebuilds = 0;
    bool m_loading = false;
    bool m_destroying = false;
    int m_indicatorOffset = 1;
    int m_titleOffset = 1;
    int m_totalRowCount = 0;
    int m_totalHeaderRows = 0;
    int m_totalValueRows = 0;
    int m_totalFieldRows = 0;
    int m_totalFooterRows = 0;
    std::vector<int> m_titleRowHeights;
    int m_headerRowHeight = 0;
    int m_totalRowHeight = 0;
    std::vector<TXColumn *> m_showingColumns;
    int m_suppressResize = 0;
    bool m_movingLinked = false;
    bool m_syncGuard = false;
    TXColumn *m_lastResized = nullptr;
    bool m_updatingRowCount = false;
    bool m_flatScrollBars = false;
    int m_internalScroll = 0;

    // stretch state
    bool m_stretchActive = false;
    bool m_applyingStretch = false;
    int m_stretchWidth = 1;
    int m_stretchSum = 1;

    // editing and selection state
    QString m_editText;
    QByteArray m_anchor;
    bool m_shiftSelecting = false;
    int m_selectionUpdate = 0;
    int m_orderUpdate = 0;
    QString m_orderBefore;
    bool m_computingTotals = false;
    bool m_applyingTotals = false;
    bool m_countingSequence = false;
    Qt::KeyboardModifiers m_lastShiftState;
    int m_indicatorRow = -1;
    int m_cancelCount = 0;
    std::unique_ptr<IGridTimer> m_timers[3];
    std::function<void()> m_timerHandlers[3];
    int m_dataSetUpdate = 0;
    QByteArray m_updateBookmark;
    int m_updateRow = 0;
    QPointer<platform::db::DataSet> m_updateDataSet;
    int m_seqCount = 0;
    // Rows between the one being read and the cursor's (row numbers).
    int m_rowOffset = 0;
    int m_seqRecNo = 0;

    // column moving, sizing and stretch
    TXColumn *m_dragColumn = nullptr;
    mutable TXColumn *m_sizingColumn = nullptr;
    int m_lastLeftCol = -1;
    int m_lastDefaultRowHeight = -1;
    bool m_rowsResized = false;
    bool m_stretching = false;

    // hints
    QString m_baseHint;
    int m_hintMode = 0;
    TXGridHintControl *m_hintControl = nullptr;

    // the cell being painted
    TSelections m_paintSelections;
    bool m_paintHighlight = false;
    TGridCoord m_paintCell;

    // keyboard, mouse and editing state
    TXColumn *m_pressedTitle = nullptr;
    bool m_titlePress = false;
    bool m_cornerPress = false;
    bool m_pressOnDropDown = false;
    bool m_pressShown = false;
    QPoint m_pressPoint;
    TXColumn *m_hotTitle = nullptr;
    bool m_hotCorner = false;
    bool m_hotOnDropDown = false;
    TGridCoord m_pressedCell;
    bool m_checkBoxPress = false;
    bool m_checkBoxShown = false;
    TGridCoord m_hotCell;
    bool m_sameCellClick = false;
    bool m_rightMoving = false;
    bool m_koreanEscape = false;
    bool m_exiting = false;
    bool m_colExiting = false;
    bool m_dragPending = false;
    int m_wheelDelta = 0;
    std::vector<QPointer<QWidget>> m_floatingGrids;

    friend class TXDBGridLayoutAccess;
};

// The grid as forms place it.
class TXDBGrid : public TXCustomDBGrid
{
    Q_OBJECT

public:
    explicit TXDBGrid(QWidget *parent = nullptr);
};
