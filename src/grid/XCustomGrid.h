#pragma once

// The owner-drawn cell grid the data grid stands on: fixed rows and columns,
// per-row heights and per-column widths, a current cell, the left column of
// the scrolled area, column sizing with the mouse and a horizontal scroll bar
// over the non-fixed columns. It paints nothing of its own but the lines
// between cells and the empty area; every cell is asked of DrawCell.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QAbstractScrollArea>

#include <memory>
#include <vector>

class TInplaceEdit;

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRowSizing,
    goColSizing,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking,
};
using TGridOptions = XSet<TGridOption>;

struct TGridCoord
{
    int X = -1;
    int Y = -1;
    bool operator==(const TGridCoord &) const = default;
};

enum TGridState { gsNormal, gsRowSizing, gsColSizing, gsColMoving };
// Where the pointer is held beyond the scrolled area.
enum TGridScrollDirection { sdLeft, sdRight, sdUp, sdDown };

class TCustomGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TCustomGrid(QWidget *parent = nullptr);
    ~TCustomGrid() override;

    int ColCount() const { return int(m_colWidths.size()); }
    void SetColCount(int count);
    int RowCount() const { return int(m_rowHeights.size()); }
    void SetRowCount(int count);
    int FixedCols() const { return m_fixedCols; }
    void SetBaseFixedCols(int count);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int count);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    // Every row takes the new height.
    void SetDefaultRowHeight(int height);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int width);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int height);
    TGridOptions GridOptions() const { return m_gridOptions; }
    void SetGridOptions(TGridOptions options);

    int LeftCol() const { return m_leftCol; }
    void SetLeftCol(int col);
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row);
    int Col() const { return m_col; }
    // Makes the column current and scrolls it into view (LeftColToShow).
    void SetCol(int col);
    int Row() const { return m_row; }
    void SetRow(int row);
    // Moves the current cell without scrolling.
    void MoveCurrent(int col, int row);

    // Columns and rows that fit wholly in the scrolled area.
    int VisibleColCount() const;
    int VisibleRowCount() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // Whether the horizontal bar may appear (the grid drives the vertical one).
    bool HorzScrollBarEnabled() const { return m_horzBar; }
    void SetHorzScrollBarEnabled(bool on);

    // Viewport rectangle of a cell without its lines; empty when not shown.
    QRect CellRect(int col, int row) const;
    // Left edge of a column / top edge of a row in viewport coordinates
    // (columns scrolled out of view give -1).
    int ColLeft(int col) const;
    int RowTop(int row) const;
    TGridCoord MouseCoord(int x, int y) const;
    TGridState GridState() const { return m_gridState; }

    void InvalidateCell(int col, int row);
    void InvalidateCol(int col);
    void InvalidateRow(int row);
    void InvalidateRect(const QRect &rect);
    void InvalidateGrid();

    // Moves a column as the user's drag does (ColumnMoved follows).
    void MoveColumn(int fromIndex, int toIndex);

    // The surface of the cell being painted; only valid inside DrawCell.
    TCanvas &Canvas() const { return *m_canvas; }
    bool Painting() const { return m_canvas != nullptr; }

    // --- the in-place editor ------------------------------------------------------
    // One editor, made on first use (CreateEditor), placed over the current
    // cell while the editor mode is on. What it shows and what it may
    // change is asked of the virtual operations below.
    TInplaceEdit *InplaceEditor() const { return m_inplaceEdit; }
    bool EditorMode() const { return m_editorMode; }
    void SetEditorMode(bool on);
    virtual void ShowEditor();
    virtual void HideEditor();
    // The editor takes the current cell's text and place again.
    virtual void InvalidateEditor();
    // Opens the editor and types the character into it.
    void ShowEditorChar(QChar ch);
    // The grid or its editor has the keyboard focus.
    bool IsActiveControl() const;
    virtual bool CanEditShow();
    virtual bool CanEditModify();
    // The current cell takes no typing whatever its record's state: asked
    // without putting anything into edit. Its editor, when it has one for
    // a button, is read-only and shows no blanks to fill.
    virtual bool CellReadOnly();
    virtual bool CanEditAcceptKey(QChar key);
    virtual QString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const QString &value);
    // Most characters the editor takes (0: no limit).
    virtual int GetEditLimit();
    virtual QString GetEditMask(int col, int row);
    virtual TXEditStyle GetEditStyle(int col, int row);

    // Keys reach the grid here, from its own key events and from the
    // editor's; a handler that consumes a key sets it to 0.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar &key);
    // Only the application's key-down handler (for keys the editor keeps).
    virtual void KeyDownEvent(int &key, Qt::KeyboardModifiers shift);
    virtual void DblClick();
    // Whether the application handles double clicks itself.
    virtual bool HasDblClickHandler() const { return false; }

    // --- column dragging and automatic scrolling -----------------------------------
    // Starts dragging the column under the point, as a press on a title does.
    bool StartColumnMove(const QPoint &at);
    int MoveOrigin() const { return m_moveOrigin; }
    int MoveDestination() const { return m_moveDestination; }
    // The pointer is held beyond an edge: the base scrolls a column left or right.
    virtual void TimedScroll(TGridScrollDirection direction);

protected:
    virtual void DrawCell(int col, int row, const QRect &rect, TGridDrawState state) = 0;
    // Colour of the area right of and below the cells.
    virtual TColor BackgroundColor() const;
    // Colour of the lines between cells of the fixed / scrolled area.
    virtual TColor LineColor(bool fixed) const;
    virtual void ColWidthsChanged() {}
    virtual void RowHeightsChanged() {}
    virtual void ColumnMoved(int fromIndex, int toIndex) { (void)fromIndex, (void)toIndex; }
    virtual void TopLeftChanged();
    // Whether the current cell may move there.
    virtual bool SelectCell(int col, int row)
    {
        (void)col, (void)row;
        return true;
    }
    virtual void PaintGrid(QPainter &painter, const QRect &dirty);
    virtual TInplaceEdit *CreateEditor();
    // Puts the editor over the current cell; a cell it does not hold yet
    // (or an invalidated editor) loads its contents again.
    void UpdateEditor();
    // Column dragging: the grid may refuse or redirect each step.
    virtual bool BeginColumnDrag(int &origin, int &destination, const QPoint &at);
    virtual bool CheckColumnDrag(int &origin, int &destination, const QPoint &at);
    virtual bool EndColumnDrag(int &origin, int &destination, const QPoint &at);
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void UpdateHorzScrollBar();
    // The largest left column that still fills the scrolled area.
    int MaxLeftCol() const;
    // The left column that shows the column with the least sideways scroll:
    // the current one when the column shows whole already; the column itself
    // when it lies left of the view; else the first one at which it shows
    // whole (one wider than the scrolled area: from its left edge over at
    // least half of the area). Columns that all fit never scroll.
    int LeftColToShow(int col) const;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // A column edge under x on the fixed rows (column sizing); -1 when none.
    virtual int SizingColumnAt(int x, int y) const;

private:
    int fixedWidth() const;
    int fixedHeight() const;

    std::vector<int> m_colWidths;
    std::vector<int> m_rowHeights;
    int m_fixedCols = 0;
    int m_fixedRows = 0;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    int m_gridLineWidth = 1;
    TGridOptions m_gridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine};
    int m_leftCol = 0;
    int m_topRow = 0;
    int m_col = 0;
    int m_row = 0;
    bool m_horzBar = true;
    bool m_syncingBar = false;
    bool m_editorMode = false;
    TInplaceEdit *m_inplaceEdit = nullptr;
    // The cell whose contents the editor holds (-1: to be loaded again).
    int m_inplaceCol = -1;
    int m_inplaceRow = -1;
    int m_moveOrigin = -1;
    int m_moveDestination = -1;
    TCanvas *m_canvas = nullptr;
    TGridState m_gridState = gsNormal;
    int m_sizingCol = -1;
    int m_sizingOrigin = 0;
    int m_sizingStartWidth = 0;
};
