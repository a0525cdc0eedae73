// Cell painting: every cell of the grid is drawn here, from the corner and
// the indicator through the title area with its header bands to the data
// and total cells.

#include "src/grid/XDBGrids.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XFSGraph.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridPaint.h"
#include "src/grid/XGridStyle.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QStyleOptionTab>

#include <algorithm>

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;

namespace {

// Restores the data link's active record when a cell is done; meanwhile the
// grid numbers the row shown by its distance from the cursor's row.
struct ActiveRecordScope
{
    // The data link whose active record is switched for the lifetime of the scope; the row offset
    // is the grid's counterpart, kept in step with it.
    TXGridDataLink &link;
    int &offset;
    // Makes the given row the link's active record, then stores that row minus the active record
    // the link now reports. The offset is zero when the link reports exactly the row asked for.
    ActiveRecordScope(TXGridDataLink &l, int &rowOffset, int row)
        : link(l)
        , offset(rowOffset)
    {
        link.setActiveRecord(row);
        offset = row - link.activeRecord();
    }
    // Sets the active record back to -1 and the offset to 0. Because this runs on every path out
    // of the enclosing block, early returns included, no drawing step leaves a row switched in.
    ~ActiveRecordScope()
    {
        link.setActiveRecord(-1);
        offset = 0;
    }
};

} // namespace

// Grid line colour: themed fixed lines use the button shadow, unthemed fixed lines are black, and
// data lines are always silver.
TColor TXCustomDBGrid::LineColor(bool fixed) const
{
    if (fixed)
        return IsFixedThemed() ? clBtnShadow : clBlack;
    return clSilver;
}

// --- geometry of the title area ----------------------------------------------------------------

QRect TXCustomDBGrid::TitleRect(TXColumn *column) const
{
    // A null column gives an empty rect. Callers such as HeaderBandRect treat an empty rect as
    // nothing to draw.
    if (!column)
        return {};
    const int first = column->Index();
    // A collapsed column covers only itself. An expanded column spans its own index through
    // LastSubColumnIndex, so a group title reaches over all its sub-columns.
    const int last = column->Expanded() ? column->LastSubColumnIndex() : first;
    int left = -1;
    int right = -1;
    // Joins the horizontal extents of the covered columns. Columns that are not showing, or whose
    // ColLeft is negative, add nothing.
    for (int i = first; i <= last; ++i) {
        TXColumn *c = m_columns->Items(i);
        if (!c->Showing())
            continue;
        const QRect r = CellRect(DataToRawColumn(i), 0);
        const int x = ColLeft(DataToRawColumn(i));
        if (x < 0)
            continue;
        const int w = ColWidths(DataToRawColumn(i));
        // Left comes from the first counted column and right from the end of the last one. For
        // example, columns at x=100 (width 50) and x=151 (width 40) give left 100, right 191 and
        // width 91.
        if (left < 0)
            left = x;
        right = x + w;
        (void)r;
    }
    // No covered column was counted, so there is no title to paint.
    if (left < 0)
        return {};
    // The title row is the column's depth, clamped to the last title row. For example, depth 3
    // with m_titleOffset 2 gives level 1; with m_titleOffset 0 or 1 the level is 0.
    const int level = std::min(column->Depth(), std::max(m_titleOffset - 1, 0));
    const int top = RowTop(level);
    int bottom;
    // An expanded column's title is one row high. A collapsed one runs from its level down to the
    // bottom of the last title row, filling the rows its sub-columns would have used. For example,
    // level 0 of three title rows ends at RowTop(2)+RowHeights(2).
    if (column->Expanded()) {
        bottom = top + RowHeights(level);
    } else {
        const int lastRow = m_titleOffset - 1;
        bottom = RowTop(lastRow) + RowHeights(lastRow);
    }
    // Inner lines between the columns of a group are covered.
    return QRect(left, top, right - left, bottom - top);
}

QRect TXCustomDBGrid::HeaderBandRect(TXColumn *column, int band) const
{
    // Starts from the column's own title rect; the header band uses its vertical position and,
    // when an end column is not shown, its horizontal edges.
    QRect r = TitleRect(column);
    if (r.isEmpty())
        return r;
    // Walks back to the first column that shares this band's header text with its neighbours.
    TXColumn *first = column;
    while (TXColumn *p = first->Title()->PrevHeaderColumn(band))
        first = p;
    // Walks forward to the last column sharing the band header, so the band spans the whole run,
    // not just this column.
    TXColumn *last = column;
    while (TXColumn *n = last->Title()->NextHeaderColumn(band))
        last = n;
    const QRect a = TitleRect(first);
    const QRect b = TitleRect(last);
    // An end column with no visible title falls back to this column's own edge.
    const int left = a.isEmpty() ? r.left() : a.left();
    const int right = b.isEmpty() ? r.right() : b.right();
    // Band b sits b header rows below the title's top, and its height leaves room for the row line
    // under it. The width adds 1 because QRect::right() is the last pixel inside, not one past it.
    return QRect(left, r.top() + band * m_headerRowHeight, right - left + 1,
                 m_headerRowHeight - RowLineWidth());
}

// --- the cell dispatcher ----------------------------------------------------------------------

void TXCustomDBGrid::DrawCell(int col, int row, const QRect &rect, TGridDrawState state)
{
    TCanvas &canvas = Canvas();
    QPainter &p = canvas.Painter();
    // While the grid is loading, every cell is filled with the grid colour only; nothing is read
    // from columns or data.
    if (m_loading) {
        canvas.Brush.Color = m_color;
        canvas.FillRect(rect);
        return;
    }
    // Turns raw grid coordinates into data ones. A negative data column means the indicator
    // column, and a negative data row means a title row.
    const int dataCol = RawToDataColumn(col);
    const int dataRow = RawToDataRow(row);
    const int dataRows = DataRowCount();
    const int lw = GridLineWidth();
    // Cells of the indicator column: the corner, the indicator of a data row, the blank row, or a
    // total row.
    if (dataCol < 0 && state.Contains(gdFixed)) {
        if (dataRow < 0) {
            // The corner spans every title row.
            const int lastTitle = m_titleOffset - 1;
            // Every title-row cell of the indicator column draws the same corner, reaching from
            // the top to the bottom of the last title row. With several title rows the row line is
            // left out of the rect, but the clip adds it back so the edge covers it.
            const QRect corner(rect.left(), 0, rect.width(),
                               RowTop(lastTitle) + RowHeights(lastTitle)
                                   - (m_titleOffset > 1 ? RowLineWidth() : 0));
            p.setClipRect(corner.adjusted(0, 0, 0, m_titleOffset > 1 ? RowLineWidth() : 0));
            DrawCorner(corner);
        } else if (dataRow < dataRows) {
            // Data row of the indicator column: the record-state image.
            DrawIndicatorCell(dataRow, rect);
        } else {
            // Past the data rows, the first row is the blank row, in the fixed colour and without
            // edges. Later rows are total rows, in the totals colour; dataRow == dataRows+1 marks
            // the first total row, which gets its top line.
            const bool blank = dataRow == dataRows;
            DrawFixedBackground(rect, blank ? m_fixedColor : m_totals->Color(), false, false,
                                false);
            if (!blank)
                DrawFixedEdges(rect, true, dataRow == dataRows + 1);
        }
        return;
    }
    TXColumn *column = ColumnAtRaw(col);
    // A raw column with no grid column behind it draws nothing.
    if (!column)
        return;
    if (dataRow < 0) {
        // The owner of this title cell: the leaf, or its ancestor at this level.
        TXColumn *owner = column;
        // Climbs the parent chain until the column's depth is no deeper than this raw title row.
        // The cell then draws the ancestor that owns this row; for example, a depth-2 leaf in
        // title row 0 is drawn through its top-level ancestor.
        while (owner->Depth() > row)
            owner = owner->ParentColumn();
        const QRect full = TitleRect(owner);
        // Each cell paints only its own piece of the owner's full title, widened by one grid line.
        // This lets the pieces of a title spanning several cells join over the inner lines.
        // ReplaceClip drops any earlier clip.
        p.setClipRect(rect.adjusted(0, 0, lw, lw).intersected(full), Qt::ReplaceClip);
        DrawTitleCell(owner, row, full);
        return;
    }
    // The blank row between data and totals gets the grid colour. When themed or under a gradient
    // it goes through the fixed-background painter instead.
    if (dataRow == dataRows) {
        canvas.Brush.Color = m_color;
        if (!IsFixedThemed() && !m_gradient->IsGradientActive(false))
            canvas.FillRect(rect);
        else
            DrawFixedBackground(rect, m_color, false, false, false);
        return;
    }
    // Total rows are numbered from 0 after the blank row. For example, 10 data rows make raw data
    // row 11 total index 0.
    if (dataRow > dataRows) {
        QRect cell = rect;
        // When totals merge, the cell grows by one line width on each side that touches another
        // column. The right side grows when another grid column follows, and the left when a
        // column stands after the indicator; this covers the column lines so neighbouring totals
        // read as one band.
        if (TotalsMerged()) {
            // One pixel wider on each side that meets another total cell, over
            // the column line between them.
            if (col - 1 >= m_indicatorOffset)
                cell.setLeft(rect.left() - lw);
            if (col + 1 < ColCount())
                cell.setRight(rect.right() + lw);
            p.setClipRect(cell, Qt::ReplaceClip);
        }
        DrawTotalCell(column, dataRow - dataRows - 1, cell);
        return;
    }
    // Everything left is an ordinary data cell.
    DrawDataCell(dataCol, dataRow, column, rect, state);
}

// --- fixed backgrounds and edges ---------------------------------------------------------------

void TXCustomDBGrid::DrawFixedBackground(const QRect &rect, TColor color, bool pressed, bool hot,
                                         bool header)
{
    (void)header;
    TCanvas &canvas = Canvas();
    QPainter &p = canvas.Painter();
    // Themed look: the platform style draws the face. The state is always enabled-or-not plus
    // either sunken (pressed) or raised, and mouse-over only when hot and dgHotButtons is set.
    if (IsFixedThemed()) {
        QStyle *st = style();
        QStyle::State s = isEnabled() ? QStyle::State_Enabled : QStyle::State_None;
        if (pressed)
            s |= QStyle::State_Sunken;
        else
            s |= QStyle::State_Raised;
        if (hot && m_options.Contains(dgHotButtons))
            s |= QStyle::State_MouseOver;
        // The style's face is the fixed colour the property names.
        QPalette pal = palette();
        // Both button and window roles take the requested colour, whichever role the style reads
        // for the chosen primitive.
        pal.setColor(QPalette::Button, canvas.Resolve(color));
        pal.setColor(QPalette::Window, canvas.Resolve(color));
        // m_fixedTheme picks the shape: a push-button panel for ftButtons, a top tab for ftTabs,
        // and a header section for any other value.
        switch (m_fixedTheme) {
        case ftButtons: {
            QStyleOptionButton opt;
            opt.rect = rect;
            opt.state = s;
            opt.palette = pal;
            st->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
            break;
        }
        case ftTabs: {
            QStyleOptionTab opt;
            opt.rect = rect;
            opt.state = s;
            opt.palette = pal;
            opt.shape = QTabBar::RoundedNorth;
            st->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
            break;
        }
        default: {
            QStyleOptionHeader opt;
            opt.rect = rect;
            opt.state = s;
            opt.palette = pal;
            opt.orientation = Qt::Horizontal;
            opt.position = QStyleOptionHeader::Middle;
            st->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
            break;
        }
        }
        return;
    }
    // Unthemed look: an active gradient paints the face, otherwise a solid fill in the colour.
    canvas.Brush.Color = color;
    canvas.Brush.Style = bsSolid;
    if (m_gradient->IsGradientActive(false)) {
        m_gradient->DrawGradient(canvas, rect, pressed, hot, color);
        return;
    }
    canvas.FillRect(rect);
}

bool TXCustomDBGrid::TotalsMerged() const
{
    // Total cells merge only with column lines on, dgTotalColLines off, and no themed fixed look.
    return m_options.Contains(dgColLines) && !m_optionsEx.Contains(dgTotalColLines)
           && !IsFixedThemed();
}

void TXCustomDBGrid::DrawFixedEdges(const QRect &rect, bool totalRow, bool firstTotalRow,
                                    bool merged)
{
    // A themed face already carries its own edges, so nothing is added.
    if (IsFixedThemed())
        return;
    QPainter &p = Canvas().Painter();
    const QPalette &pal = Canvas().Palette();
    const bool look3D = m_options.Contains(dgColLines) && m_options.Contains(dgRowLines);
    const bool lineStyle = m_fixedStyle == fsDefault || m_fixedStyle == fsNice
                           || m_fixedStyle == fsFlat;
    // Without both row and column lines, or with the line styles fsDefault, fsNice and fsFlat, a
    // black bottom line and right line are drawn. Merged total cells get no right line. Without
    // both lines this is the whole edge.
    if (!look3D || lineStyle) {
        p.save();
        p.setPen(Qt::black);
        if (m_options.Contains(dgRowLines))
            p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        if (m_options.Contains(dgColLines) && !merged)
            p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        p.restore();
        if (!look3D)
            return;
    }
    QColor lineColor = Qt::black;
    // Colour for the total-row separator line, by fixed style; black for styles not listed.
    if (m_fixedStyle == fsSoft || m_fixedStyle == fsGreat || m_fixedStyle == fsGray)
        lineColor = ColorToQColor(cl3DDkShadow, pal);
    else if (m_fixedStyle == fsFine || m_fixedStyle == fsMild)
        lineColor = ColorToQColor(clBtnShadow, pal);
    const bool rtl = UseRightToLeftAlignment();
    // The side line belongs only to the first, unmerged total row. In left-to-right it is drawn
    // right away on the right; in right-to-left LeftLine draws it on the left at the end.
    const bool sideLine = totalRow && firstTotalRow && !merged;
    // The first total row gets a top line separating the totals from the rows above.
    if (totalRow && firstTotalRow) {
        p.save();
        p.setPen(lineColor);
        p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        if (sideLine && !rtl)
            p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
        p.restore();
    }
    // Right to left the line runs along the cell's left side, where the
    // raised edge would cover it if drawn first.
    struct LeftLine
    {
        QPainter &p;
        const QRect &rect;
        QColor colour;
        bool draw;
        // Runs when leftLine leaves scope, after every return below. The right-to-left side line
        // therefore always lands on top of the edges drawn after it.
        ~LeftLine()
        {
            if (!draw)
                return;
            p.save();
            p.setPen(colour);
            p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
            p.restore();
        }
    } leftLine{p, rect, lineColor, sideLine && rtl};
    // With a gradient, the flat, gray and mild styles get no raised edge; the gradient alone
    // shapes the cell.
    if (m_gradient->IsGradientActive(false)
        && (m_fixedStyle == fsFlat || m_fixedStyle == fsGray || m_fixedStyle == fsMild))
        return;
    // Edges sit one pixel inside the right and bottom, where the black lines were drawn.
    const QRect inner = rect.adjusted(0, 0, -1, -1);
    // A non-default fixed colour with a soft style gets a frame 15% darker than the current brush
    // colour. Merged total cells get only the top and bottom lines, leaving the sides open toward
    // their neighbours.
    if (m_fixedColor != clBtnFace
        && (m_fixedStyle == fsFlat || m_fixedStyle == fsGray || m_fixedStyle == fsMild)) {
        p.save();
        p.setPen(Canvas().Resolve(Canvas().Brush.Color).darker(115));
        if (merged) {
            p.drawLine(inner.topLeft(), inner.topRight());
            p.drawLine(inner.bottomLeft(), inner.bottomRight());
        } else {
            p.drawRect(inner);
        }
        p.restore();
        return;
    }
    // Otherwise a raised inner edge is drawn, bottom-right and then top-left. Soft styles soften
    // the first and styles from fsNice up flatten the second; merged cells get only the bottom and
    // top parts.
    const bool soft = m_fixedStyle == fsFlat || m_fixedStyle == fsGray || m_fixedStyle == fsMild;
    DrawEdge(p, inner, edRaisedInner, (merged ? esBottom : esBottomRight) | (soft ? esSoft : 0u),
             pal);
    DrawEdge(p, inner, edRaisedInner,
             (merged ? esTop : esTopLeft) | (m_fixedStyle >= fsNice ? esFlat : 0u), pal);
}

// --- corner and indicator ------------------------------------------------------------------------

void TXCustomDBGrid::DrawCorner(const QRect &rect)
{
    TCanvas &canvas = Canvas();
    const bool look3D = m_options.Contains(dgColLines) && m_options.Contains(dgRowLines);
    // The corner shows pressed while its press is still over it; hot applies only when not pressed
    // and hot buttons are on.
    const bool pressed = CornerPressShown();
    const bool hot = !pressed && m_hotCorner && m_options.Contains(dgHotButtons);
    DrawFixedBackground(rect, m_fillerColor, pressed, hot, false);
    QRect content = rect;
    // A pressed, unthemed corner shifts its image one pixel right and down so it looks pushed in.
    if (pressed && TitleContentShifts())
        content.translate(1, 1);
    // m_fillerIndex from 0 up picks an image from the title images. From -2 down it picks
    // indicator image -m_fillerIndex-2, so -2 gives 0 and -5 gives 3. -1, or an index out of
    // range, draws no image.
    if (m_fillerIndex >= 0 && m_titleImages && m_fillerIndex < m_titleImages->Count()) {
        const TXImageList &list = *m_titleImages;
        XGridDrawImage(canvas, list, content, false, m_fillerIndex,
                       content.top() + (content.height() - list.Height()) / 2,
                       content.left() + (content.width() - list.Width()) / 2, isEnabled());
    } else if (m_fillerIndex <= -2) {
        const TXImageList &list = *IndicatorImageList();
        const int index = -m_fillerIndex - 2;
        if (index < list.Count())
            XGridDrawImage(canvas, list, content, index <= 5, index,
                           content.top() + (content.height() - list.Height()) / 2,
                           content.left() + (content.width() - list.Width()) / 2, isEnabled());
    }
    // Themed corners skip this anyway, since DrawFixedEdges returns at once when themed.
    if (look3D || !IsFixedThemed())
        DrawFixedEdges(rect, false, false);
    DrawButtonState(rect, pressed, hot);
}

void TXCustomDBGrid::DrawIndicatorCell(int dataRow, const QRect &rect)
{
    TCanvas &canvas = Canvas();
    DrawFixedBackground(rect, m_fixedColor, false, false, false);
    // -1 means no image, unless the image event supplies one.
    int index = -1;
    if (LinkActive()) {
        platform::db::DataSet *ds = DataSet();
        // Taken before the scope below switches the active record, so it compares against the
        // cursor's own row.
        const bool current = dataRow == m_dataLink->activeRecord();
        // The row's record stays shown while its image is chosen.
        ActiveRecordScope scope(*m_dataLink, m_rowOffset, dataRow);
        // The record being inserted in the current row gets an empty bookmark. It therefore never
        // matches a selected row, and never matches the anchor, which must be non-empty.
        const QByteArray b = ds->state() == DataSetState::Insert && current ? QByteArray()
                                                                            : ds->bookmark();
        const bool multi = (m_options.Contains(dgMultiSelect)
                            || m_options.Contains(dgInternalSelect))
                           && !b.isEmpty() && m_selectedRows->Find(b);
        const bool anchor = !m_anchor.isEmpty() && b == m_anchor;
        // Current row: 1 while editing, 2 while inserting, 4 when browsing a selected row, 0
        // otherwise. A non-current selected row gets 3.
        if (current) {
            m_indicatorRow = dataRow;
            if (ds->state() == DataSetState::Edit)
                index = 1;
            else if (ds->state() == DataSetState::Insert)
                index = 2;
            else
                index = multi ? 4 : 0;
        } else if (multi) {
            index = 3;
        }
        // With extended multi-select, the anchor row gets 6 when it had no image and 7 when it was
        // a plain selected row; any other index stays.
        if (m_options.Contains(dgMultiSelect) && m_options.Contains(dgExtendedSelect) && anchor) {
            if (index < 0)
                index = 6;
            else if (index == 3)
                index = 7;
        }
        // DoCalcImageIndex may replace the index. It runs while the row's record is still active;
        // the scope ends with this block, before drawing.
        DoCalcImageIndex(nullptr, index);
    }
    const TXImageList &list = *IndicatorImageList();
    // The mark is skipped when dgIndicatorMarkOff is set or the index falls outside the image
    // list.
    if (!m_options.Contains(dgIndicatorMarkOff) && index >= 0 && index < list.Count())
        XGridDrawImage(canvas, list, rect, index <= 5, index,
                       rect.top() + (rect.height() - list.Height()) / 2,
                       rect.left() + (rect.width() - list.Width()) / 2, isEnabled());
    DrawFixedEdges(rect, false, false);
}

// --- titles ------------------------------------------------------------------------------------

void TXCustomDBGrid::DrawTitleCell(TXColumn *column, int level, const QRect &full)
{
    (void)level;
    TCanvas &canvas = Canvas();
    TXColumnTitle *title = column->Title();
    QRect r = full;
    const bool look3D = m_options.Contains(dgColLines) && m_options.Contains(dgRowLines);
    // 1. Header bands.
    const int bands = m_options.Contains(dgTitleHeaders) ? title->HeaderLevelCount() : 0;
    for (int b = 0; b < bands; ++b) {
        // Each band is drawn across its whole run of columns. It is clipped to the band plus its
        // row line, inside the cell clip set by DrawCell, so every cell of the run adds its own
        // slice.
        const QRect band = HeaderBandRect(column, b);
        canvas.Painter().save();
        canvas.Painter().setClipRect(band.adjusted(0, 0, 1, RowLineWidth()), Qt::IntersectClip);
        DrawFixedBackground(band, m_headerColor, false, false, true);
        canvas.Font = m_headerFont;
        canvas.Brush.Style = bsClear;
        XGridDrawText(canvas, band.adjusted(1, 0, -1, 0), 1, tvCenter, true, true, false,
                      taCenter, title->HeaderLevelText(b), 0);
        canvas.Brush.Style = bsSolid;
        // Unthemed bands with row lines get a black strip of the row line's width below them.
        if (m_options.Contains(dgRowLines) && !IsFixedThemed()) {
            canvas.Painter().fillRect(
                QRect(band.left(), band.bottom() + 1, band.width(), RowLineWidth()), Qt::black);
        }
        canvas.Painter().restore();
    }
    // The title button starts below the bands. For example, two bands at an 18-pixel header row
    // height move it down 36 pixels.
    r.setTop(r.top() + bands * m_headerRowHeight);
    // The title button's state: held down (the press still over it) or hot;
    // a press or hover on the drop-down button concerns only that button.
    const bool held = TitlePressShown() && m_pressedTitle == column;
    const bool pressed = held && !m_pressOnDropDown;
    const bool dropPressed = held && m_pressOnDropDown;
    const bool hotShown = !held && m_hotTitle == column && m_options.Contains(dgHotButtons);
    const bool hot = hotShown && !m_hotOnDropDown;
    const bool dropHot = hotShown && m_hotOnDropDown;
    // 2. Background.
    DrawFixedBackground(r, title->Color(), pressed, hot, false);
    // With both line kinds on, the content is inset one pixel so the 3D edges stay clear.
    QRect content = look3D ? r.adjusted(1, 1, -1, -1) : r;
    if (pressed && TitleContentShifts())
        content.translate(1, 1);
    QRect dropButton;
    // 3. Drop-down button.
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool dropDown = content.width() >= arrow
                          && ((column->IsExpandable() && column->ExpandStyle() == cesAuto)
                              || column->ExpandStyle() == cesDropDown
                              || column->ExpandStyle() == cesDropDownMenu);
    if (dropDown) {
        QRect button = content;
        // The button sits on the left in right-to-left layout and on the right otherwise.
        if (canvas.RightToLeft)
            button.setWidth(arrow);
        else
            button.setLeft(content.right() + 1 - arrow);
        dropButton = button;
        // Gradient hot or pressed feedback covers only the button, not the whole title.
        if ((dropHot || dropPressed) && m_gradient->IsGradientActive(false) && !IsFixedThemed())
            m_gradient->DrawGradient(canvas, button, dropPressed, dropHot, title->Color());
        const TXImageList &list = *IndicatorImageList();
        // Images are drawn only when the indicator list has more than 11 entries. Index 9 serves
        // the drop-down styles. Expandable auto columns use 10 when Expanded differs from
        // RightToLeft and 11 otherwise; for example, expanded in left-to-right gives 10 and in
        // right-to-left gives 11.
        if (list.Count() > 11) {
            int index = 9;
            if (column->IsExpandable() && column->ExpandStyle() == cesAuto)
                index = (column->Expanded() != canvas.RightToLeft) ? 10 : 11;
            XGridDrawImage(canvas, list, button, false, index,
                           button.top() + (button.height() - list.Height()) / 2,
                           button.left() + (button.width() - list.Width()) / 2, isEnabled());
        }
        // The caption area gives up the button's width on its side.
        if (canvas.RightToLeft)
            content.setLeft(button.right() + 1);
        else
            content.setRight(button.left() - 1);
    }
    // 4. Margins.
    content.adjust(m_gridStyle->TitleColMargin(), 0, -m_gridStyle->TitleColMargin(), 0);
    // 5. Image.
    if (m_titleImages && title->ImageIndex() >= 0 && title->ImageIndex() < m_titleImages->Count()) {
        const TXImageList &list = *m_titleImages;
        XGridDrawImage(canvas, list, content, false, title->ImageIndex(),
                       content.top() + (content.height() - list.Height()) / 2, content.left(),
                       isEnabled());
        content.setLeft(content.left() + list.Width() + 2);
    }
    // 6. Sort marker.
    canvas.Font = title->Font();
    TXImageList *markers = MarkerImages();
    const int mi = title->MarkerIndex();
    if (markers && mi >= 0 && mi < markers->Count()) {
        const int mw = markers->Width() + 2;
        // By default the marker sits at the right edge of the content.
        int x = content.right() + 1 - mw;
        if (m_options.Contains(dgMarkerAutoAlign) && title->Alignment() != taRightJustify) {
            const QStringList lines = title->Caption().split(QLatin1Char('\n'));
            int widest = 0;
            for (const QString &l : lines)
                widest = std::max(widest, canvas.TextWidth(l));
            const int avail = content.width() - mw;
            widest = std::min(widest, avail);
            if (title->Alignment() == taLeftJustify)
                x = content.left() + widest + 1 + 1;
            else
                x = content.left() + (avail - widest) / 2 + widest + mw / 2 + 1;
        }
        // The marker never passes the content's right edge.
        x = std::min(x, content.right() + 1 - mw);
        XGridDrawImage(canvas, *markers, content, false, mi,
                       content.top() + (content.height() - markers->Height()) / 2, x, isEnabled());
        // A centred, auto-aligned caption loses half the marker width on each side, keeping its
        // centre; in every other case the caption gives up the marker width at the right.
        if (title->Alignment() == taCenter && m_options.Contains(dgMarkerAutoAlign))
            content.adjust(mw / 2, 0, -mw / 2, 0);
        else if (!m_options.Contains(dgMarkerAutoAlign) || title->Alignment() == taRightJustify)
            content.setRight(content.right() - mw);
        else
            content.setRight(content.right() - mw);
    }
    // 7. Caption.
    canvas.Brush.Style = bsClear;
    // Caption margin is 1 pixel with 3D edges and 2 without.
    XGridDrawText(canvas, content, look3D ? 1 : 2, title->VAlignment(), title->WordWrap(),
                  title->Ellipsis(), false, title->Alignment(), title->Caption(), 0);
    canvas.Brush.Style = bsSolid;
    // 8. Edges.
    DrawFixedEdges(r, false, false);
    // Title and drop-down button each get their own pressed or hot edge, so feedback on one never
    // shows on the other.
    DrawButtonState(r, pressed, hot);
    if (!dropButton.isEmpty())
        DrawButtonState(dropButton, dropPressed, dropHot);
}

bool TXCustomDBGrid::TitleContentShifts() const
{
    // The pushed-in shift and the drawn button edges apply only unthemed and without a
    // hot-tracking gradient, which give their own feedback.
    return !IsFixedThemed()
           && !(m_gradient->IsGradientActive(false) && m_gradient->Options().Contains(goHotTrack));
}

void TXCustomDBGrid::DrawButtonState(const QRect &rect, bool pressed, bool hot)
{
    // Nothing to add when neither pressed nor hot, or when the style or gradient owns the
    // feedback.
    if ((!pressed && !hot) || !TitleContentShifts())
        return;
    QPainter &p = Canvas().Painter();
    const QPalette &pal = Canvas().Palette();
    const bool look3D = m_options.Contains(dgColLines) && m_options.Contains(dgRowLines);
    const QRect r = rect.adjusted(0, 0, -1, -1);
    // Pressed: a sunken inner edge, with a raised outer edge added when 3D lines are on.
    if (pressed) {
        DrawEdge(p, r, look3D ? unsigned(edRaisedOuter | edSunkenInner) : unsigned(edSunkenInner),
                 esRect, pal);
        return;
    }
    // Hot: the edge kind comes from EffectiveHotButtons, and hbRaised varies by fixed style.
    // m_fixedStyle > fsSoft relies on the enum's order. Unlisted kinds draw nothing.
    switch (EffectiveHotButtons()) {
    case hbBump:
        DrawEdge(p, r, edBump, esRect, pal);
        break;
    case hbTile:
        DrawEdge(p, r.adjusted(1, 1, 0, 0), edEtched, esRect, pal);
        break;
    case hbLowered:
        DrawEdge(p, r, edSunkenOuter, esRect, pal);
        break;
    case hbRaised:
        if (m_fixedStyle == fsFine) {
            DrawEdge(p, r, edRaised, esTopLeft, pal);
            DrawEdge(p, r, edRaisedInner, esBottomRight, pal);
        } else if (m_fixedStyle == fsMild) {
            DrawEdge(p, r.adjusted(0, 0, 1, 1), edRaisedInner, esRect, pal);
        } else if (m_fixedStyle > fsSoft) {
            DrawEdge(p, r, edRaisedInner, esRect, pal);
        } else {
            DrawEdge(p, r, edRaised, esRect, pal);
        }
        break;
    default:
        break;
    }
}

// --- data cells ----------------------------------------------------------------------------------

bool TXCustomDBGrid::IsCellHighlighted(const QRect &rect, int dataCol, int dataRow,
                                       TGridDrawState state)
{
    (void)rect;
    (void)dataCol;
    (void)dataRow;
    // Reads m_paintSelections, which DrawDataCell sets just before calling. A multi-selected row
    // is highlighted whatever the cell's state.
    if (m_paintSelections.Contains(slMultiSelected))
        return true;
    return state.Contains(gdSelected)
           && (IsActiveControl() || m_options.Contains(dgAlwaysShowSelection))
           && (m_updateLock == 0 || m_options.Contains(dgRowSelect));
}

void TXCustomDBGrid::DrawDataCell(int dataCol, int dataRow, TXColumn *column, const QRect &rect,
                                  TGridDrawState state)
{
    TCanvas &canvas = Canvas();
    const bool fixed = state.Contains(gdFixed);
    canvas.Font = column->Font();
    canvas.Brush.Color = column->Color();
    canvas.Brush.Style = bsSolid;
    // Stripes: odd data rows take the stripe colour (DefaultLightColor for clDefault) and even
    // rows the grid colour. A stripe resolving to silver is drawn as RGB 232,232,232. For example,
    // row 3 is striped and row 4 is not.
    if (m_stripeColor != clNone) {
        TColor c = dataRow % 2 == 1 ? (m_stripeColor == clDefault ? DefaultLightColor()
                                                                  : m_stripeColor)
                                    : m_color;
        if (ColorToRGB(c) == clSilver)
            c = RGBColor(232, 232, 232);
        canvas.Brush.Color = c;
    }
    // Without an active link there is no record to show, only the background.
    if (!LinkActive()) {
        canvas.FillRect(rect);
        return;
    }
    // Fixed data columns get the themed or gradient face under their content.
    if (fixed && (IsFixedThemed() || m_gradient->IsGradientActive(false)))
        DrawFixedBackground(rect, canvas.Brush.Color, false, false, false);

    // From here to the end, the row's record is active. Text, images and the draw events all read
    // this row, and the record is switched back on return.
    ActiveRecordScope scope(*m_dataLink, m_rowOffset, dataRow);
    // Raw coordinates of the cell being painted. DrawContent asks the check-box press and hot
    // queries about this cell.
    m_paintCell = TGridCoord{DataToRawColumn(dataCol), DataToRawRow(dataRow)};
    platform::db::DataSet *ds = DataSet();
    const bool currentRow = dataRow == m_dataLink->activeRecord();
    TSelections sel;
    const bool focusedOrShown = IsActiveControl() || m_options.Contains(dgAlwaysShowSelection);
    if (state.Contains(gdSelected) && focusedOrShown
        && (m_updateLock == 0 || m_options.Contains(dgRowSelect)))
        sel.Include(slCellSelected);
    if (currentRow)
        sel.Include(slRowSelected);
    if (!fixed && (m_options.Contains(dgMultiSelect) || m_options.Contains(dgInternalSelect))
        && m_selectedRows->Count() > 0) {
        // The record being inserted in the current row gets an empty bookmark, so it is never
        // counted as multi-selected.
        const QByteArray b = ds->state() == DataSetState::Insert && currentRow ? QByteArray()
                                                                               : ds->bookmark();
        if (!b.isEmpty() && m_selectedRows->Find(b))
            sel.Include(slMultiSelected);
    }
    if (fixed)
        sel.Include(slCellFixed);
    if (m_stripeColor != clNone && dataRow % 2 == 1)
        sel.Include(slRowStriped);
    // Kept for IsCellHighlighted and DefaultDrawColumnCell, which read this cell's selections from
    // the grid.
    m_paintSelections = sel;
    const bool highlight = IsCellHighlighted(rect, dataCol, dataRow, state);
    m_paintHighlight = highlight;
    // Highlighted text takes the highlight text colour. A disabled grid then turns it gray, since
    // that assignment comes later.
    if (highlight)
        canvas.Font.SetColor(clHighlightText);
    if (!isEnabled())
        canvas.Font.SetColor(clGrayText);
    // The brush colour is chosen in order, each later match winning: multi-selection colour, then
    // the current-row colour, then the selected-cell colour. clDefault maps each to a system
    // colour.
    if (highlight && sel.Contains(slMultiSelected) && m_selectionColor != clNone)
        canvas.Brush.Color = m_selectionColor == clDefault ? clGradientActiveCaption
                                                           : m_selectionColor;
    if (!fixed && currentRow && m_selectRowColor != clNone)
        canvas.Brush.Color = m_selectRowColor == clDefault ? clGradientInactiveCaption
                                                           : m_selectRowColor;
    if (highlight && sel.Contains(slCellSelected) && m_selectCellColor != clNone)
        canvas.Brush.Color = m_selectCellColor == clDefault ? clHighlight : m_selectCellColor;
    // With no selected-cell colour and no multi-selection, the text goes back to the column font's
    // colour, replacing the colours set above.
    if (m_selectCellColor == clNone && !sel.Contains(slMultiSelected))
        canvas.Font.SetColor(column->Font().Color());

    // Default drawing comes first so the events can paint over it. OnDrawDataCell fires only for
    // default columns; OnDrawColumnCell fires always.
    if (m_defaultDrawing)
        DrawContent(rect, dataCol, column, state, highlight, sel);
    if (m_columns->State() == csDefault && OnDrawDataCell)
        OnDrawDataCell(this, rect, column->GetField(), state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, rect, dataCol, column, state);

    // A focus frame is drawn only on the focused grid's selected cell, outside row select and with
    // no update lock. frAuto draws as frDefault; any other value draws no frame.
    if (m_defaultDrawing && state.Contains(gdSelected) && focusedOrShown
        && !m_options.Contains(dgRowSelect) && m_updateLock == 0 && IsActiveControl()) {
        QPainter &p = canvas.Painter();
        const TFocusRect fr = m_focusRect == frAuto ? frDefault : m_focusRect;
        if (fr == frDefault) {
            QStyleOptionFocusRect opt;
            opt.rect = rect;
            opt.backgroundColor = canvas.Resolve(canvas.Brush.Color);
            opt.state = QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
        } else if (fr == frGray) {
            DrawEdge(p, rect, edSunkenInner, esTopLeft, canvas.Palette());
            DrawEdge(p, rect, edRaisedOuter, esBottomRight, canvas.Palette());
        } else if (fr == frMild) {
            DrawEdge(p, rect, edSunkenOuter, esTopLeft, canvas.Palette());
            DrawEdge(p, rect, edRaisedInner, esBottomRight, canvas.Palette());
        }
    }
    if (fixed)
        DrawFixedEdges(rect, false, false);
}

void TXCustomDBGrid::DefaultDrawColumnCell(const QRect &rect, int dataCol, TXColumn *column,
                                           TGridDrawState state)
{
    // Works only during painting. It reuses the highlight and selections stored for the cell being
    // drawn, so it suits calls from the draw events.
    if (!Painting() || !column)
        return;
    DrawContent(rect, dataCol, column, state, m_paintHighlight, m_paintSelections);
}

void TXCustomDBGrid::DrawContent(const QRect &rect, int dataCol, TXColumn *column,
                                 TGridDrawState state, bool highlight, TSelections selections)
{
    TCanvas &canvas = Canvas();
    const bool fixed = state.Contains(gdFixed);
    const bool look3D = fixed && m_options.Contains(dgColLines) && m_options.Contains(dgRowLines);
    const bool themedOrGradient = fixed
                                  && (IsFixedThemed() || m_gradient->IsGradientActive(false));
    const int margin = look3D ? 1 : 2;
    QPixmap picture;
    // Picture source, first match wins: the column's image list, then a check box, then a blob
    // graphic.
    if (column->Images()) {
        int index = column->GetCellImageIndex();
        // DoCalcImageIndex may change the index the column derived before the image is fetched.
        DoCalcImageIndex(column, index);
        column->GetCellImage(index, picture);
    } else if (column->CheckBox()) {
        // The box shows pressed while its press is held over this cell. It shows hot only under a
        // themed fixed look.
        column->GetCheckBoxBitmap(picture, CheckBoxPressShown(m_paintCell.X, m_paintCell.Y),
                                  IsFixedThemed() && CheckBoxHot(m_paintCell.X, m_paintCell.Y));
    } else if (column->ShowBlob()) {
        column->GetCellGraphic(picture);
    }
    // The paint event may change the colour, font and picture; the colour returned is put back on
    // the brush.
    TColor color = canvas.Brush.Color;
    DoPaintColumnCell(rect, dataCol, column, highlight, selections, color, canvas.Font, picture);
    canvas.Brush.Color = color;
    const bool rtl = UseRightToLeftAlignment() && !column->SuppressRTL();
    // Before a picture, the cell is filled, except on themed or gradient fixed cells whose face is
    // already drawn.
    if (!picture.isNull()) {
        if (!themedOrGradient)
            canvas.FillRect(rect);
        XGridDrawPicture(canvas, rect, picture, themedOrGradient, column->Transparent(),
                         column->ImageOffsetY(), column->ImageOffsetX(), column->ImageDraw(),
                         column->VAlignment(), rtl, column->Alignment(), QPoint(0, 0));
    }
    const TBrushStyle savedStyle = canvas.Brush.Style;
    // Text over a wallpaper picture or a themed face is drawn without a fill, so the background
    // stays visible.
    if ((!picture.isNull() && column->Wallpaper()) || themedOrGradient)
        canvas.Brush.Style = bsClear;
    // Text is drawn when there is no picture or the picture is wallpaper; any other picture stands
    // alone.
    if (picture.isNull() || column->Wallpaper())
        XGridDrawText(canvas, rect, margin, column->VAlignment(), column->WordWrap(),
                      column->Ellipsis(), rtl, column->Alignment(), column->GetDisplayText(), 0);
    canvas.Brush.Style = savedStyle;
}

// --- total cells ---------------------------------------------------------------------------------

void TXCustomDBGrid::DrawTotalCell(TXColumn *column, int totalIndex, const QRect &rect)
{
    TCanvas &canvas = Canvas();
    // A row with no total object falls back to the grid's totals font and colour and to default
    // text layout.
    TXColumnTotal *total = column->TotalAt(totalIndex);
    canvas.Font = total ? total->Font() : m_totals->Font();
    canvas.Brush.Color = total ? total->Color() : m_totals->Color();
    canvas.Brush.Style = bsSolid;
    const bool look3D = m_options.Contains(dgColLines) && m_options.Contains(dgRowLines);
    // The selected colour applies only when selected rows exist and the total shows a caption or a
    // calculated value.
    if (total && m_totals->SelectedColor() != clNone && m_totals->HasSelectedRows()
        && (total->TotalResult() == trCaption || total->TotalResult() == trCalcValue)) {
        const int h = m_totalHeaderRows;
        const int v = m_totalValueRows;
        const bool header = totalIndex < h;
        const bool value = totalIndex >= h && totalIndex < h + v;
        // Footer rows are the last m_totalFooterRows before the blank row. For example, 6 total
        // rows including a blank row with 2 footer rows make indexes 3 and up footer rows.
        const bool footer = totalIndex >= m_totalRowCount - (HasBlankRow() ? 1 : 0) - m_totalFooterRows;
        if (m_optionsEx.Contains(dgCalcSelectedRows)
            || (header && m_optionsEx.Contains(dgTotalHeaderSelected))
            || (value && m_optionsEx.Contains(dgTotalValuesSelected))
            || (footer && m_optionsEx.Contains(dgTotalFooterSelected))) {
            const TColor sc = m_totals->SelectedColor() == clDefault
                                  ? m_totals->DefaultSelectedColor()
                                  : m_totals->SelectedColor();
            canvas.Brush.Color = sc;
            if (look3D && !IsFixedThemed())
                canvas.Font.SetColor(sc);
        }
    }
    QString text;
    if (total)
        GetTotalText(column, totalIndex, text, tkDisplay);
    // Which area the row belongs to decides the box option.
    const int h = m_totalHeaderRows;
    const int v = m_totalValueRows;
    const int f = m_totalFieldRows;
    // The row's area decides the box option: the first h rows are header, the next v are values,
    // the next f are fields, and the rest footer. For example, h=1, v=2, f=1 gives 0 header, 1–2
    // values, 3 fields, 4 and up footer.
    TXDBGridOptionEx boxOption = dgTotalFooterBox;
    if (totalIndex < h)
        boxOption = dgTotalHeaderBox;
    else if (totalIndex < h + v)
        boxOption = dgTotalValuesBox;
    else if (totalIndex < h + v + f)
        boxOption = dgTotalFieldsBox;
    bool boxed = false;
    // tbTrue always boxes, while tbAuto or a missing total follows the area's option; any other
    // TotalBox value leaves the cell unboxed.
    if (total && total->TotalBox() == tbTrue)
        boxed = true;
    else if (!total || total->TotalBox() == tbAuto)
        boxed = m_optionsEx.Contains(boxOption);
    // dgTotalDataBoxOnly removes the box from cells with no text.
    if (boxed && m_optionsEx.Contains(dgTotalDataBoxOnly) && text.isEmpty())
        boxed = false;
    DrawFixedBackground(rect, canvas.Brush.Color, false, false, false);
    QRect content = rect.adjusted(m_gridStyle->TotalColMargin(), 0, -m_gridStyle->TotalColMargin(), 0);
    // A boxed cell keeps its content one pixel inside the frame.
    if (boxed)
        content.adjust(1, 1, -1, -1);
    // The total's image sits at the left, centred vertically; the text starts two pixels past it.
    if (total && m_totals->Images() && total->ImageIndex() >= 0
        && total->ImageIndex() < m_totals->Images()->Count()) {
        const TXImageList &list = *m_totals->Images();
        XGridDrawImage(canvas, list, content, false, total->ImageIndex(),
                       content.top() + (content.height() - list.Height()) / 2, content.left(),
                       isEnabled());
        content.setLeft(content.left() + list.Width() + 2);
    }
    canvas.Brush.Style = bsClear;
    XGridDrawText(canvas, content.adjusted(0, 0, 0, 0), 2, total ? total->VAlignment() : tvCenter,
                  total ? total->WordWrap() : true, total ? total->Ellipsis() : true, false,
                  total ? total->Alignment() : taLeftJustify, text, 0);
    canvas.Brush.Style = bsSolid;
    // The box frame is drawn after the text, one pixel inside the cell, so it stays clear of the
    // text.
    if (boxed)
        XGridDrawBoxFrame(canvas.Painter(), rect.adjusted(1, 1, -1, -1), m_totals->BoxStyle(),
                          m_fixedStyle, canvas.Palette());
    // Total index 0 is the first total row and gets the top separator line. Merging follows
    // TotalsMerged, matching the widened clip set in DrawCell.
    DrawFixedEdges(rect, true, totalIndex == 0, TotalsMerged());
}
