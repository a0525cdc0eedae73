/*
 * Computes and displays the grid's hints and cell tool tips. TXGridHintControl filters the
 * viewport's mouse events. Each move outside the last answer's cursor rectangle hides the hint and
 * restarts a single-shot pause timer, whose timeout calls TXCustomDBGrid::HintRequest for the
 * point under the mouse. HintRequest fills a TXHintInfo (text, cursor rectangle, position,
 * timeout, look) by trying total tool tips, total hints, title hints, data tool tips and data
 * hints in that order. It records in m_hintMode which pause the next hint waits for. TXHintWindow
 * measures the text with CalcHintRect and paints it at the placed rectangle.
 */
#include "src/grid/XDBGridHints.h"

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGridTotals.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "src/grid/XGridPaint.h"
#include "src/grid/XGridStyle.h"
#include "platform/db/Field.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

// One set of pauses for the whole application, created on first call; NextPause, HintPause and
// HintRequest all read it, so changing it affects every grid.
TXHintPauses &ApplicationHintPauses()
{
    static TXHintPauses pauses;
    return pauses;
}

namespace {

// Falls back from the widget's screen to the primary screen, and to a fixed width when neither
// exists.
int screenWidth(const QWidget *w)
{
    const QScreen *s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

// Any alignment other than right or centre, including left, maps to left.
Qt::Alignment textFlags(TAlignment a)
{
    switch (a) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Text margins of data and total cells by alignment.
int dataMargin(TAlignment a)
{
    // Example: a right-justified data cell keeps 3 pixels, a centred one none; showDataToolTip
    // adds this to the measured text width when deciding whether the text is cut.
    return a == taLeftJustify ? 2 : (a == taRightJustify ? 3 : 0);
}

int totalMargin(TAlignment a)
{
    // Total cells keep 3 pixels when left-justified or centred and 4 when right-justified; used by
    // showTotalToolTip.
    return a == taLeftJustify ? 3 : (a == taRightJustify ? 4 : 3);
}

TAlignment mirrored(TAlignment a)
{
    // Swaps left and right for right-to-left layouts; centred stays centred.
    return a == taLeftJustify ? taRightJustify : (a == taRightJustify ? taLeftJustify : a);
}

QString wrapped(const QFont &font, const QString &text, int width)
{
    // The width is clamped to at least 1 and the wrapped lines are joined with newlines;
    // CalcHintRect and paintEvent both use this, so measuring and painting break the text alike.
    return XGridWrapText(font, text, std::max(width, 1), 0x7FFF, true, false)
        .join(QLatin1Char('\n'));
}

} // namespace

// --- the hint window -----------------------------------------------------------------------------

TXHintWindow::TXHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::WindowTransparentForInput)
{
    // The tool tip lies over the cell under the mouse: the mouse must stay
    // the grid's.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Starts with the platform tool-tip font and colours; SetHintData can replace the font for
    // each tip.
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
}

QFont TXHintWindow::textFont() const
{
    // The tip's own font when the last SetHintData carried one, else the widget's tool-tip font.
    return m_hasFont ? m_font.Font() : font();
}

void TXHintWindow::SetHintData(const TXHintData *data)
{
    // Null data resets to a plain left-aligned, unwrapped, left-to-right hint. m_font keeps its
    // old value when no font is given, but it is ignored because m_hasFont is then false.
    m_alignment = data ? data->Alignment : taLeftJustify;
    m_wordWrap = data && data->WordWrap;
    m_rightToLeft = data && data->RightToLeft;
    m_hasFont = data && data->HasFont;
    if (m_hasFont)
        m_font = data->Font;
    setLayoutDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

QRect TXHintWindow::CalcHintRect(int maxWidth, const QString &hint, const TXHintData *data)
{
    // Measuring calls SetHintData, so it also changes how this window will paint; placeToolTip
    // therefore measures with a temporary window.
    SetHintData(data);
    const QFontMetrics fm(textFont());
    const Qt::Alignment align = textFlags(m_alignment);
    int width = 0;
    int height = 0;
    if (m_wordWrap) {
        // Centred wrapped text gets an odd maximum width, e.g. 100 becomes 101.
        if (m_alignment == taCenter && maxWidth % 2 == 0)
            ++maxWidth;
        // Wraps two pixels beyond maxWidth, the same allowance the bounding box gets.
        const QString text = wrapped(textFont(), hint, maxWidth + 2);
        const QRect r = fm.boundingRect(QRect(0, 0, maxWidth + 2, 0x7FFF),
                                        int(align | Qt::TextWordWrap), text);
        width = r.right() + 1;
        const bool manyLines = text.contains(QLatin1Char('\n'));
        // The width snaps back to maxWidth when the text is narrower, or when it is at most 2
        // pixels wider and spans several lines; e.g. maxWidth 101 and a two-line text 102 wide
        // gives 101.
        if (maxWidth >= width || (width - maxWidth <= 2 && manyLines))
            width = maxWidth;
        height = r.height();
    } else {
        // Measured without word wrapping, so a long line keeps its full width; maxWidth is clamped
        // to 1 so the measuring box is never empty.
        const QRect r = fm.boundingRect(QRect(0, 0, std::max(maxWidth, 1), 0x7FFF), int(align),
                                        hint);
        width = r.width();
        // Centred text gets an odd width here too: 80 becomes 81.
        if (m_alignment == taCenter && width % 2 == 0)
            ++width;
        height = r.height();
    }
    // Adds 6 by 2 pixels around the text; placeToolTip subtracts them again to get the text size.
    return QRect(0, 0, width + 6, height + 2);
}

void TXHintWindow::ActivateHint(const QRect &screenRect, const QString &hint)
{
    // The text is kept for paintEvent; the look comes from the last SetHintData or CalcHintRect,
    // so one of them must run first.
    m_caption = hint;
    setGeometry(screenRect);
    show();
    raise();
    update();
}

void TXHintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    // Draws the platform's tool-tip panel first, then the text inside a rectangle inset by
    // alignment: 2 pixels on the aligned side, 1 on each side when centred, and 2 from the top.
    style()->drawPrimitive(QStyle::PE_PanelTipLabel, &frame, &p, this);
    QRect r = rect();
    switch (m_alignment) {
    case taLeftJustify:
        r.setLeft(r.left() + 2);
        break;
    case taRightJustify:
        r.setRight(r.right() - 2);
        break;
    case taCenter:
        r.adjust(1, 0, -1, 0);
        break;
    }
    r.setTop(r.top() + 2);
    p.setFont(textFont());
    p.setPen(palette().color(QPalette::ToolTipText));
    // Wrapped captions are wrapped again at the painting width, and TextWordWrap still breaks any
    // line that remains too long.
    const QString text = m_wordWrap ? wrapped(textFont(), m_caption, r.width()) : m_caption;
    p.drawText(r, int(textFlags(m_alignment) | Qt::AlignTop | Qt::TextWordWrap), text);
}

// --- the hint machinery --------------------------------------------------------------------------

TXGridHintControl::TXGridHintControl(TXCustomDBGrid *grid)
    : QObject(grid)
    , m_grid(grid)
    , m_window(new TXHintWindow(grid))
    , m_pauseTimer(new QTimer(this))
    , m_hideTimer(new QTimer(this))
{
    // Both timers are single-shot: a pause fires once each time the mouse comes to rest, and the
    // hide timer fires once per shown hint.
    m_pauseTimer->setSingleShot(true);
    m_hideTimer->setSingleShot(true);
    // The pause timer shows the hint at the position saved by the last mouse move.
    connect(m_pauseTimer, &QTimer::timeout, this, [this] { ShowHintAt(m_pendingPos); });
    connect(m_hideTimer, &QTimer::timeout, this, [this] { HideHint(); });
    // Only the viewport is watched, so every position handled here is in viewport coordinates.
    grid->viewport()->installEventFilter(this);
}

bool TXGridHintControl::HintVisible() const
{
    return m_window->isVisible();
}

int TXGridHintControl::NextPause() const
{
    const TXHintPauses &p = ApplicationHintPauses();
    // After a hint has been shown, the short pause is offered, else the normal one. m_hintActive
    // is cleared only when the mouse leaves the viewport. The grid's HintPause may override the
    // choice by the kind of its last answer.
    return m_grid->HintPause(m_hintActive ? p.ShortPause : p.Pause);
}

void TXGridHintControl::HideHint()
{
    // Stopping the hide timer keeps an earlier timeout from hiding a later hint.
    m_hideTimer->stop();
    m_window->hide();
}

void TXGridHintControl::ShowHintAt(const QPoint &viewportPos)
{
    m_pauseTimer->stop();
    TXHintInfo info;
    bool shown = false;
    // The grid's request runs guarded, so an exception shows an error and counts as no hint.
    // m_info and m_requested are set even when nothing is shown, so moves inside the returned
    // cursor rectangle do not ask again.
    GridGuarded([&] { shown = m_grid->HintRequest(viewportPos, info); });
    m_info = info;
    m_requested = true;
    if (!shown || info.HintStr.isEmpty()) {
        HideHint();
        return;
    }
    const QRect size = m_window->CalcHintRect(info.HintMaxWidth, info.HintStr,
                                              info.UseHintData ? &info.HintData : nullptr);
    // A position set by the grid (tool tips over their cell) wins; otherwise the hint appears 20
    // pixels below the mouse, in screen coordinates.
    const QPoint at = info.HintPosSet
                          ? info.HintPos
                          : m_grid->viewport()->mapToGlobal(viewportPos) + QPoint(0, 20);
    m_window->ActivateHint(QRect(at, size.size()), info.HintStr);
    m_hintActive = true;
    m_hideTimer->stop();
    // A negative timeout, which the grid gives for hoKeepShowToolTips, keeps the hint until the
    // mouse leaves the cursor rectangle or the viewport.
    if (info.HideTimeout >= 0)
        m_hideTimer->start(info.HideTimeout);
}

void TXGridHintControl::mouseMoved(const QPoint &pos)
{
    // Moves inside the last answer's cursor rectangle change nothing. Any other move hides the
    // hint and restarts the pause, so a hint appears only once the mouse has rested for the whole
    // pause.
    if (m_requested && m_info.CursorRect.contains(pos))
        return;
    HideHint();
    m_requested = false;
    m_pendingPos = pos;
    m_pauseTimer->start(NextPause());
}

bool TXGridHintControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        mouseMoved(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        // Leaving the viewport resets everything, including m_hintActive, so the next hint waits
        // the normal pause; the grid then restores its base hint.
        m_pauseTimer->stop();
        HideHint();
        m_requested = false;
        m_hintActive = false;
        GridGuarded([&] { m_grid->HintMouseLeave(); });
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // A click, double click or wheel cancels the hint and its pending pause without consuming
        // the event.
        HideHint();
        m_pauseTimer->stop();
        m_requested = false;
        break;
    case QEvent::ToolTip:
        // The pauses are timed here, not by the platform's tool tips.
        return true;
    default:
        break;
    }
    // Every event except ToolTip is passed on.
    return false;
}

// --- the grid's answers --------------------------------------------------------------------------

int TXCustomDBGrid::HintPause(int defaultPause) const
{
    // m_hintMode 1 (last answer a tool tip, or a title hint not shown) asks for the short pause
    // and 2 (a hint) for the normal one; 0 keeps the control's own choice.
    switch (m_hintMode) {
    case 1:
        return ApplicationHintPauses().ShortPause;
    case 2:
        return ApplicationHintPauses().Pause;
    default:
        return defaultPause;
    }
}

void TXCustomDBGrid::HintMouseLeave()
{
    // Called when the mouse leaves the viewport: the grid's hint falls back to its base hint and
    // the pause to the control's default.
    m_hint = m_baseHint;
    m_hintMode = 0;
}

void TXCustomDBGrid::DoCellHint(TXColumn *column, int index, QString &hintStr, THintCell hintCell)
{
    // Lets OnCellHint change the text; if it throws, the text is cleared, which suppresses the
    // hint instead of letting the exception escape.
    if (!OnCellHint)
        return;
    try {
        OnCellHint(this, column, index, hintCell, hintStr);
    } catch (...) {
        hintStr.clear();
    }
}

QString TXCustomDBGrid::DataCellHintText(int dataRow, TXColumn *column)
{
    // Returns empty for a missing column, an inactive link, or a row outside the link's record
    // count.
    if (!column || !LinkActive() || dataRow < 0 || dataRow >= m_dataLink->recordCount())
        return {};
    platform::db::Field *f = column->GetField();
    // Blob fields shown as pictures, and check-box or image columns without wallpaper, count as
    // pictures; they get no text unless hoAllowForGraphics is set.
    const bool graphic = f && f->dataType() == platform::db::FieldType::Blob && column->ShowBlob();
    const bool picture = graphic
                         || ((column->IsCheckBoxColumn() || column->Images())
                             && !column->Wallpaper());
    if (picture && !m_hintOptions.Contains(hoAllowForGraphics))
        return {};
    const int saved = m_dataLink->activeRecord();
    QString text;
    try {
        m_dataLink->setActiveRecord(dataRow);
        // While the text is read, the data link stands on the requested row and m_rowOffset holds
        // its distance from the saved record, e.g. saved 3 and dataRow 5 give 2. Both paths reset
        // the offset to 0 and restore the saved record.
        m_rowOffset = dataRow - saved;
        text = column->GetDisplayText();
    } catch (...) {
        m_rowOffset = 0;
        m_dataLink->setActiveRecord(saved);
        throw;
    }
    m_rowOffset = 0;
    m_dataLink->setActiveRecord(saved);
    return text;
}

bool TXCustomDBGrid::HintRequest(const QPoint &at, TXHintInfo &info)
{
    const TXHintPauses &pauses = ApplicationHintPauses();
    // Starts from the base hint, the whole viewport as cursor rectangle, the screen width as limit
    // and the normal hide pause. The stages below overwrite these. Returns whether a hint is to be
    // shown; m_hint and m_hintMode record the answer for HintPause.
    info = TXHintInfo();
    info.CursorPos = at;
    info.CursorRect = viewport()->rect();
    info.HintStr = m_baseHint;
    info.HintMaxWidth = screenWidth(this);
    info.HideTimeout = pauses.HidePause;
    m_hint = m_baseHint;

    const TGridCoord cell = GroupMouseCoord(at.x(), at.y());
    const int colLine = ColLineWidth();
    const int rowLine = RowLineWidth();
    // A blank row is counted among the total rows without being a total. Example: RowCount 20, 3
    // total rows and a blank row give firstTotal 18 and 2 totals shown.
    const int blank = HasBlankRow() ? 1 : 0;
    const int firstTotal = RowCount() - m_totalRowCount + blank;
    const bool totalsShown = m_totalRowCount - blank > 0;
    int titleBottom = 0;
    // titleBottom is the pixel height of all title rows with their grid lines.
    for (int r = 0; r < m_titleOffset; ++r)
        titleBottom += RowHeights(r) + GridLineWidth();
    // Without totals, totalsTop lies below the client area, so no position counts as inside the
    // totals.
    const int totalsTop = totalsShown ? RowTop(firstTotal) : ClientHeight() + 1;
    const bool inIndicator = m_options.Contains(dgIndicator) && cell.X == 0;
    const bool onTitle = cell.Y >= 0 && cell.Y < m_titleOffset;
    const bool onTotal = totalsShown && cell.Y >= firstTotal;
    const int dataRow = cell.Y - m_titleOffset;
    // A data row lies below the titles and above the total rows, within the grid's data rows less
    // the blank row, and within the link's records.
    const bool onData = cell.Y >= m_titleOffset && dataRow < DataRowCount() - blank - 0
                        && cell.Y < RowCount() - m_totalRowCount && LinkActive()
                        && dataRow < m_dataLink->recordCount();
    TXColumn *column = ColumnAtRaw(cell.X);

    auto extended = [&](QRect r) {
        // Adds the drawn column and row lines on the right and bottom, so those lines count as
        // part of the cell's cursor rectangle.
        return r.adjusted(0, 0, m_options.Contains(dgColLines) ? colLine : 0,
                          m_options.Contains(dgRowLines) ? rowLine : 0);
    };
    auto cellRect = [&](int col, int row) { return CellRect(col, row); };
    auto suppress = [&] { info.Shown = false; };

    // A tool tip over a cell rectangle: the text, its look and whether it fits.
    auto placeToolTip = [&](const QRect &r, const QString &text, const TFont &font,
                            TAlignment alignment, bool followsRtl, TVAlignment vAlign, bool wrap,
                            int maxWidth, int margin, int shiftLeft) {
        TXHintData &data = info.HintData;
        data.HasFont = true;
        data.Font = font;
        // The alignment is mirrored only when the grid uses right-to-left alignment and the caller
        // passes followsRtl.
        data.Alignment = UseRightToLeftAlignment() && followsRtl ? mirrored(alignment) : alignment;
        data.WordWrap = wrap;
        data.RightToLeft = m_biDiMode != bdLeftToRight;
        info.UseHintData = true;
        info.HintMaxWidth = maxWidth;
        info.HintStr = text;
        TXHintWindow measure;
        // A temporary window is measured because CalcHintRect changes the settings of the window
        // it runs on.
        const QRect hint = measure.CalcHintRect(maxWidth, text, &data);
        int x = r.left();
        // Right-justified tips end one pixel past the cell's right edge; centred ones are one
        // pixel further left under right-to-left alignment. Example: a cell at x 100, 80 wide, and
        // a tip 50 wide give x 131 right-justified, 116 centred.
        if (data.Alignment == taRightJustify)
            x = r.left() + r.width() + 1 - hint.width();
        else if (data.Alignment == taCenter)
            x = r.left() + r.width() / 2 - hint.width() / 2 + 1
                - (UseRightToLeftAlignment() ? 1 : 0);
        x -= shiftLeft;
        int y = r.top();
        // Vertical placement uses the height left after the tip and 2 more pixels, never negative;
        // e.g. a 40-pixel cell and a 20-pixel tip leave 18, so a centred tip drops by 9.
        const int spare = std::max(0, r.height() - hint.height() - 2);
        if (vAlign == tvBottomJustify)
            y += spare;
        else if (vAlign == tvCenter)
            y += spare / 2;
        info.HintPos = viewport()->mapToGlobal(QPoint(x - 1, y - 1));
        info.HintPosSet = true;
        // Tool tips stay for twice the normal hide pause, or until the mouse leaves the cell with
        // hoKeepShowToolTips.
        info.HideTimeout = m_hintOptions.Contains(hoKeepShowToolTips) ? -1 : 2 * pauses.HidePause;
        if (m_hintOptions.Contains(hoAlwaysShowToolTips))
            return true;
        const int textWidth = hint.width() - 6;
        const int textHeight = hint.height() - 2;
        const int slack = data.Alignment == taCenter ? 1 : 0;
        // Otherwise the tip shows only when the text is cut: width plus margin exceeds the cell
        // (one pixel of slack when centred), or height plus row line plus 3 exceeds it. Example:
        // text 75 wide, margin 2, cell 80 gives 77, not cut.
        return textWidth + margin > r.width() + slack || textHeight + rowLine + 3 > r.height();
    };

    // --- ShowDataToolTip: true when the column stops the passing on.
    auto showDataToolTip = [&]() {
        // Returns false only when the column has no tool tips, so later stages may try; an empty
        // text still ends the search with nothing shown.
        info.Shown = false;
        if (!column->ToolTips())
            return false;
        const QString text = DataCellHintText(dataRow, column);
        if (text.isEmpty())
            return true;
        const QRect r = cellRect(cell.X, cell.Y);
        platform::db::Field *f = column->GetField();
        const bool memo = f && f->dataType() == platform::db::FieldType::Memo;
        // The tip wraps for fixed-width tool tips, and for memo fields shown as blob or with a
        // text handler.
        const bool wrap = column->ToolTipsWidth() == ttFixedWidth
                          || ((column->ShowBlob() || (f && f->onGetText)) && memo);
        const int margin = dataMargin(column->Alignment());
        int maxWidth = screenWidth(this) - 6;
        // When wrapping, or for word-wrapped multi-line cells, the width is the column less
        // margin, less 2 more when wrapping; e.g. 120 wide and right-justified gives 115.
        // Otherwise the screen width applies.
        if (wrap || (column->WordWrap() && m_linesCount > 1))
            maxWidth = std::max(1, column->Width() - margin - (wrap ? 2 : 0));
        info.Shown = placeToolTip(r, text, column->Font(), column->Alignment(),
                                  !column->SuppressRTL(), column->VAlignment(), wrap, maxWidth,
                                  margin, 0);
        // The cursor rectangle is the cell with its lines, so the tip stays until the mouse leaves
        // the cell.
        info.CursorRect = extended(r);
        return true;
    };

    // --- ShowTotalToolTip.
    auto showTotalToolTip = [&]() {
        info.Shown = false;
        const int totalRow = cell.Y - firstTotal;
        // Total rows are counted from firstTotal; no total at that row, or a total without tool
        // tips, passes the request on.
        TXColumnTotal *total = column->TotalAt(totalRow);
        if (!total || !total->ToolTips())
            return false;
        QString text;
        GetTotalText(column, totalRow, text, tkDisplay);
        if (text.isEmpty())
            return true;
        QRect r = cellRect(cell.X, cell.Y);
        // The text area is the cell less the totals' column margin plus one pixel on each side,
        // one less with column lines that skip totals and no themed fixed cells. It also loses
        // half of the row space beyond 4 pixels at top and bottom.
        int inset = m_gridStyle->TotalColMargin() + 1;
        if (m_options.Contains(dgColLines) && !m_optionsEx.Contains(dgTotalColLines)
            && !IsFixedThemed())
            inset -= 1;
        const int vInset = (m_gridStyle->TotalRowSpace() - 4) / 2;
        r.adjust(inset, vInset, -inset, -vInset);
        // An image shown in the total reserves its width plus 2 on the left. The text rectangle
        // starts after it, and wrapped left or centred tips shift back by all or half of it.
        int reserve = 0;
        if (TXImageList *images = m_totals->Images();
            images && total->ImageIndex() >= 0 && total->ImageIndex() < images->Count())
            reserve = images->Width() + 2;
        const bool wrap = total->ToolTipsWidth() == ttFixedWidth;
        const int margin = totalMargin(total->Alignment());
        int maxWidth = screenWidth(this) - 6;
        if (wrap || (total->WordWrap() && m_totals->LinesCount() > 1))
            maxWidth = std::max(1, r.width() - margin - (wrap ? 2 : 0) - reserve);
        const QRect placed = r.adjusted(reserve, 0, 0, 0);
        int shift = 0;
        if (wrap && total->Alignment() == taLeftJustify)
            shift = reserve;
        else if (wrap && total->Alignment() == taCenter)
            shift = reserve / 2;
        info.Shown = placeToolTip(placed, text, total->Font(), total->Alignment(), true,
                                  total->VAlignment(), wrap, maxWidth, margin, shift);
        // Here the cursor rectangle is the inset rectangle, not the whole cell.
        info.CursorRect = r;
        return true;
    };

    // --- ShowTitleHint.
    auto showTitleHint = [&]() {
        QString text;
        THintCell kind = hcTitle;
        int index = 0;
        TXColumn *owner = nullptr;
        // The indicator column's title shows m_fillerHint over the full title height.
        if (inIndicator) {
            info.CursorRect = QRect(ColLeft(0), 0, ColWidths(0), titleBottom);
            text = m_fillerHint;
            kind = hcFiller;
        } else if (column) {
            owner = column;
            // Climbs to parent columns while Depth exceeds the title row under the mouse, stopping
            // at a column without a parent.
            while (owner->Depth() > cell.Y && owner->ParentColumn())
                owner = owner->ParentColumn();
            QRect r = TitleRect(owner);
            const int headers = owner->Title()->HeaderLevelCount();
            const int headerBottom = r.top() + headers * m_headerRowHeight;
            if (m_options.Contains(dgTitleHeaders) && headers > 0 && at.y() < headerBottom) {
                // Finds the header band from the offset below the title top; e.g. header height 18
                // and 40 pixels down give index 2, clamped to the header levels.
                index = std::clamp((at.y() - r.top()) / std::max(m_headerRowHeight, 1), 0,
                                   headers - 1);
                kind = hcHeader;
                r = HeaderBandRect(owner, index);
                text = owner->Title()->HeaderHintLevelText(index);
                // A header's hint falls back to its level text; a title's hint falls back to its
                // caption.
                if (text.isEmpty())
                    text = owner->Title()->HeaderLevelText(index);
            } else {
                if (m_options.Contains(dgTitleHeaders) && headers > 0)
                    r.setTop(headerBottom);
                text = owner->Title()->Hint();
                if (text.isEmpty())
                    text = owner->Title()->Caption();
            }
            info.CursorRect = extended(r);
        }
        // The handler sees every title hint even with hoShowTitleHints off; the text is then only
        // kept in m_hint, and m_hintMode 1 asks for the short pause.
        DoCellHint(owner, index, text, kind);
        info.HintStr = text;
        info.Shown = m_hintOptions.Contains(hoShowTitleHints);
        m_hintMode = info.Shown ? 2 : 1;
        m_hint = text;
    };

    // --- ShowTotalHint.
    auto showTotalHint = [&]() {
        info.CursorRect = extended(cellRect(cell.X, cell.Y));
        QString text;
        THintCell kind = hcIndicator;
        int index = 0;
        TXColumn *owner = nullptr;
        // The indicator column, or no column, takes m_indicatorHint; a total cell takes the
        // total's hint, else its display text.
        if (inIndicator || !column) {
            text = m_indicatorHint;
        } else {
            owner = column;
            const int totalRow = cell.Y - firstTotal;
            if (TXColumnTotal *total = column->TotalAt(totalRow)) {
                text = total->Hint();
                if (text.isEmpty())
                    GetTotalText(column, totalRow, text, tkDisplay);
            }
            kind = hcTotal;
            index = totalRow;
        }
        DoCellHint(owner, index, text, kind);
        info.HintStr = text;
        info.Shown = m_hintOptions.Contains(hoShowTotalHints);
        m_hint = text;
    };

    // --- ShowDataHint.
    auto showDataHint = [&]() {
        info.CursorRect = extended(cellRect(cell.X, cell.Y));
        QString text;
        THintCell kind = hcIndicator;
        TXColumn *owner = nullptr;
        if (inIndicator || !column) {
            text = m_indicatorHint;
        } else {
            owner = column;
            // A column's own hint wins over the cell text; the handler gets index 0.
            text = column->Hint();
            if (text.isEmpty())
                text = DataCellHintText(dataRow, column);
            kind = hcData;
        }
        DoCellHint(owner, 0, text, kind);
        info.HintStr = text;
        info.Shown = m_hintOptions.Contains(hoShowDataHints);
        m_hint = text;
    };

    // The stages run in a fixed order. Each one either answers and returns, or passes on when a
    // later option can still handle the position.
    const TXHintOptions o = m_hintOptions;
    bool enabled = false;

    // 1. Total tool tips.
    if (totalsShown && o.Contains(hoShowTotalToolTips)) {
        enabled = true;
        m_hintMode = 1;
        info.Shown = true;
        // Later stages run only if another hint option is on; a total cell with total tool tips
        // ends the search whether or not its text is cut.
        bool passOn = o.Contains(hoTitleHints) || o.Contains(hoShowToolTips)
                      || o.Contains(hoDataHints) || o.Contains(hoTotalHints);
        if (onTotal && column && !inIndicator) {
            if (showTotalToolTip())
                passOn = false;
        } else if (at.y() >= totalsTop) {
            // Over the totals without a usable total cell, this stage shows nothing.
            suppress();
        } else if (!passOn) {
            // With nothing to pass on, the cursor rectangle ends above the totals, so entering
            // them asks again.
            info.CursorRect.setBottom(totalsTop - 1);
        }
        if (!passOn)
            return info.Shown;
    }
    // 2. Total hints.
    if (totalsShown && o.Contains(hoTotalHints)) {
        enabled = true;
        m_hintMode = 2;
        info.Shown = true;
        bool passOn = false;
        if (onTotal) {
            showTotalHint();
        } else if (at.y() >= totalsTop) {
            suppress();
        } else {
            // Above the totals, the search moves on only if title, data tool tip or data hint
            // options remain; otherwise the rectangle ends at the totals.
            passOn = o.Contains(hoTitleHints) || o.Contains(hoShowToolTips)
                     || o.Contains(hoDataHints);
            if (!passOn)
                info.CursorRect.setBottom(totalsTop - 1);
        }
        if (!passOn)
            return info.Shown;
    }
    // 3. Title hints.
    if (m_options.Contains(dgTitles) && o.Contains(hoTitleHints)) {
        enabled = true;
        m_hintMode = 2;
        info.Shown = true;
        bool passOn = false;
        if (onTitle) {
            showTitleHint();
        } else if (at.y() < titleBottom) {
            // Inside the title band but not on a title cell, nothing is shown.
            suppress();
        } else {
            // Below the titles, the search moves on only with data tool tips or data hints;
            // otherwise the cursor rectangle starts at titleBottom.
            passOn = o.Contains(hoShowToolTips) || o.Contains(hoDataHints);
            if (!passOn)
                info.CursorRect.setTop(titleBottom);
        }
        if (!passOn)
            return info.Shown;
    }
    // 4. Data tool tips.
    if (o.Contains(hoShowToolTips)) {
        enabled = true;
        m_hintMode = 1;
        info.Shown = true;
        // Data hints still get their turn unless a data cell's tool tip answered.
        bool passOn = o.Contains(hoDataHints);
        if (onData && column && !inIndicator) {
            if (showDataToolTip())
                passOn = false;
        } else if (at.y() >= titleBottom) {
            // Below the titles outside data cells nothing shows; over the titles without data
            // hints, the rectangle ends at titleBottom.
            suppress();
        } else if (!passOn) {
            info.CursorRect.setBottom(titleBottom - 1);
        }
        if (!passOn)
            return info.Shown;
    }
    // 5. Data hints.
    if (o.Contains(hoDataHints)) {
        enabled = true;
        m_hintMode = 2;
        info.Shown = true;
        // Over the titles the base hint set at the start stays shown, with the rectangle cut at
        // titleBottom; outside data cells below them nothing shows.
        if (onData)
            showDataHint();
        else if (at.y() < titleBottom)
            info.CursorRect.setBottom(titleBottom - 1);
        else
            suppress();
        return info.Shown;
    }
    // With no hint option on, the base hint and the default pause are restored and nothing is
    // shown.
    if (!enabled) {
        m_hint = m_baseHint;
        m_hintMode = 0;
    }
    return false;
}
