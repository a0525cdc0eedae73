/*
 * Paints the grid's cell contents with Qt: text broken into lines and cut with "...", pictures
 * placed, stretched, scaled or tiled in a cell, entries of an image list, and 3-D frames.
 * XGridDrawText wraps through XGridWrapText, keeps only the lines that fit the cell height, and
 * cuts each line with XGridEllipsisLine when asked. XGridDrawPicture builds the picture into an
 * off-screen image the size of the cell, so clipping and right-to-left mirroring act on the whole
 * cell at once. XGridDrawBoxFrame first turns the automatic check-box styles into concrete ones
 * through XGridResolveBoxStyle, then draws each style as a series of DrawEdge calls.
 */
#include "src/grid/XGridPaint.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Lines of the text as CR, LF and CR LF separate them.
QStringList splitLines(const QString &text)
{
    // Walks the text one character at a time, so each of CR, LF and the pair CR LF ends exactly
    // one line; e.g. "a\r\nb\rc" gives "a", "b", "c".
    QStringList lines;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            lines << current;
            current.clear();
            // The LF that follows a CR is skipped, so CR LF does not also yield an empty line.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece is always appended, so empty text gives one empty line and a trailing break
    // gives a trailing empty line.
    lines << current;
    return lines;
}

} // namespace

// Without word wrap the lines come back as the text's own breaks give them, however wide they are.
// With word wrap, each line wider than the width is split at the last space before its first
// overflowing character, and that space is dropped.
QStringList XGridWrapText(const QFont &font, const QString &text, int width, int maxLines,
                          bool wordWrap, bool ellipsis)
{
    QStringList source = splitLines(text);
    if (!wordWrap)
        return source;
    const QFontMetrics fm(font);
    // With ellipsis the breaks stop once the last line that fits is reached,
    // so what is left stays on that line and gets cut there.
    int breaksLeft = ellipsis ? std::max(0, maxLines - 1) : -1;
    QStringList out;
    for (int li = 0; li < source.size(); ++li) {
        QString line = source.at(li);
        // With ellipsis and maxLines 3, two breaks are allowed in total, counted across all source
        // lines. Without ellipsis the counter starts at -1 and never reaches 0, so breaks are
        // unlimited.
        while (breaksLeft != 0 && fm.horizontalAdvance(line) > width) {
            // First character that overflows.
            int overflow = 0;
            // Measures growing prefixes until one no longer fits; e.g. if "hello wo" fits but
            // "hello wor" does not, overflow ends as 8.
            while (overflow < line.size()
                   && fm.horizontalAdvance(line.left(overflow + 1)) <= width)
                ++overflow;
            // lastIndexOf searches backwards from index overflow, so a space at the overflowing
            // position itself counts; for "hello world" with overflow 8 it finds index 5.
            const int blank = int(line.lastIndexOf(QLatin1Char(' '), overflow));
            int breakAt = blank;
            // A blank at index 0 would leave an empty first piece, so it is treated the same as
            // having no blank.
            if (breakAt <= 0) {
                // A word longer than the line stays whole: break after it.
                breakAt = int(line.indexOf(QLatin1Char(' '), std::max(overflow, 1)));
                // With no space after the long word, the rest stays as one over-wide line and the
                // loop ends.
                if (breakAt < 0)
                    break;
            }
            // The space at breakAt goes into neither piece, so "hello world" becomes "hello" and
            // "world".
            out << line.left(breakAt);
            line = line.mid(breakAt + 1);
            // Only positive counts are decremented, so the unlimited -1 stays as it is.
            if (breaksLeft > 0)
                --breaksLeft;
        }
        // What remains is appended whether it fits, could not be broken, or used up the allowed
        // breaks.
        out << line;
    }
    return out;
}

// Returns the line unchanged when it fits. Otherwise it drops one character at a time from the end
// until the rest plus "..." fits. If even "..." alone is too wide, the result is "..." by itself.
QString XGridEllipsisLine(const QFont &font, const QString &line, int width)
{
    const QFontMetrics fm(font);
    if (fm.horizontalAdvance(line) <= width)
        return line;
    const QString dots = QStringLiteral("...");
    QString cut = line;
    while (!cut.isEmpty() && fm.horizontalAdvance(cut + dots) > width)
        cut.chop(1);
    return cut + dots;
}

void XGridDrawText(TCanvas &canvas, const QRect &rect, int hMargin, TVAlignment vAlignment,
                   bool wordWrap, bool ellipsis, bool rightToLeft, TAlignment alignment,
                   const QString &text, int vMargin)
{
    QPainter &p = canvas.Painter();
    // A right-to-left canvas swaps left and right justification unless the text is itself
    // right-to-left; centred text is not changed.
    if (canvas.RightToLeft && !rightToLeft) {
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    }
    // The background is filled before the empty-text return, so an empty cell is still painted
    // with the brush.
    canvas.FillRect(rect);
    if (text.isEmpty())
        return;
    const QFont &font = canvas.Font.Font();
    const QFontMetrics fm(font);
    // The margin counts once for left-justified text, one pixel more for right-justified text, and
    // not at all for centred text; the wrap width is what remains.
    const int usedMargin = alignment == taLeftJustify ? hMargin
                           : alignment == taRightJustify ? hMargin + 1
                                                         : 0;
    const int width = rect.width() - usedMargin;
    const int lineHeight = fm.height();
    // Counts the lines that fit between the vertical margins; the +1 lets the last line overrun by
    // one pixel. E.g. height 29, vMargin 2 and line height 13 give (29 - 4 + 1) / 13 = 2, though
    // two lines need 26 of the 25 pixels. A zero line height counts as one line.
    int fit = lineHeight > 0 ? (rect.height() - 2 * vMargin + 1) / lineHeight : 1;
    // A cell lower than one line still shows one line, drawn from the top so that its upper part
    // stays visible inside the clip.
    if (fit <= 0) {
        fit = 1;
        vAlignment = tvTopJustify;
    }
    // fit also serves as maxLines, so with ellipsis the wrapping stops breaking at the last line
    // that fits.
    QStringList lines = XGridWrapText(font, text, width, fit, wordWrap, ellipsis);
    // Lines beyond fit are not drawn; without ellipsis they are simply lost.
    const int count = std::min(int(lines.size()), fit);
    int top = rect.top() + vMargin;
    // The free space counts only the drawn lines and is never negative, so an overfull cell starts
    // at its top margin.
    const int free = std::max(0, rect.height() - 2 * vMargin - count * lineHeight);
    if (vAlignment == tvBottomJustify)
        top += free;
    else if (vAlignment == tvCenter)
        top += free / 2;
    p.save();
    // The clip keeps over-wide lines inside the cell; the state saved just before is restored
    // after the loop, which removes the clip again.
    p.setClipRect(rect, Qt::IntersectClip);
    canvas.ApplyFont();
    for (int i = 0; i < count; ++i) {
        QString line = lines.at(i);
        if (ellipsis)
            line = XGridEllipsisLine(font, line, width);
        // Each line is placed by its own width, so justification holds line by line;
        // right-justified text ends hMargin + 1 pixels before the rectangle's right edge.
        const int lw = fm.horizontalAdvance(line);
        int x;
        if (alignment == taLeftJustify)
            x = rect.left() + hMargin;
        else if (alignment == taRightJustify)
            x = rect.right() + 1 - lw - hMargin - 1;
        else
            x = rect.left() + rect.width() / 2 - lw / 2;
        // drawText takes a baseline, so the ascent is added to the line's top.
        p.drawText(x, top + fm.ascent(), line);
        top += lineHeight;
    }
    p.restore();
}

// Draws nothing for a null picture or an empty rectangle. The picture is composed into an image
// the size of the cell, which is left transparent when copyBackground is set and filled with the
// brush colour otherwise; that image is then drawn at the rectangle's top-left.
void XGridDrawPicture(TCanvas &canvas, const QRect &rect, const QPixmap &picture,
                      bool copyBackground, bool transparent, int offsetY, int offsetX,
                      TImageDraw mode, TVAlignment vAlignment, bool rightToLeft,
                      TAlignment alignment, const QPoint &gridOrigin)
{
    if (picture.isNull() || rect.isEmpty())
        return;
    QPainter &p = canvas.Painter();
    // Left and right justification swap only when both the canvas and rightToLeft are
    // right-to-left.
    if (canvas.RightToLeft && rightToLeft) {
        if (alignment == taLeftJustify)
            alignment = taRightJustify;
        else if (alignment == taRightJustify)
            alignment = taLeftJustify;
    }
    QPixmap pic = picture;
    // A picture with alpha that is not drawn transparent is first flattened onto white, so its
    // see-through parts show as white.
    if (!transparent && pic.hasAlpha()) {
        // An opaque picture shows its own background.
        QPixmap opaque(pic.size());
        opaque.fill(Qt::white);
        QPainter op(&opaque);
        op.drawPixmap(0, 0, pic);
        op.end();
        pic = opaque;
    }
    // idOpposite mirrors both alignments and idCenter centres both; both modes then place the
    // picture as idAlignment does.
    if (mode == idOpposite) {
        alignment = alignment == taLeftJustify    ? taRightJustify
                    : alignment == taRightJustify ? taLeftJustify
                                                  : taCenter;
        vAlignment = vAlignment == tvTopJustify      ? tvBottomJustify
                     : vAlignment == tvBottomJustify ? tvTopJustify
                                                     : tvCenter;
        mode = idAlignment;
    } else if (mode == idCenter) {
        alignment = taCenter;
        vAlignment = tvCenter;
        mode = idAlignment;
    }
    const int w = rect.width();
    const int h = rect.height();
    QImage cell(w, h, QImage::Format_ARGB32_Premultiplied);
    // A transparent cell lets what the canvas already shows stay under the picture; otherwise the
    // brush colour covers the cell first.
    if (copyBackground) {
        cell.fill(Qt::transparent);
    } else {
        cell.fill(canvas.Resolve(canvas.Brush.Color));
    }
    QPainter cp(&cell);
    cp.setClipRect(0, 0, w, h);
    switch (mode) {
    case idAlignment: {
        // Offsets push the picture inward from the edge it is aligned to. E.g. with a cell 100
        // wide, a picture 40 wide and offset 5: left gives x = 5, right gives x = 55, centre gives
        // x = 35.
        int x = alignment == taLeftJustify    ? offsetX
                : alignment == taRightJustify ? w - pic.width() - offsetX
                                              : (w - pic.width()) / 2 + offsetX;
        int y = vAlignment == tvTopJustify      ? offsetY
                : vAlignment == tvBottomJustify ? h - pic.height() - offsetY
                                                : (h - pic.height()) / 2 + offsetY;
        cp.drawPixmap(x, y, pic);
        break;
    }
    case idStretch:
        // Fills the cell less the offsets on every side, ignoring the picture's aspect ratio.
        cp.drawPixmap(QRect(offsetX, offsetY, w - 2 * offsetX, h - 2 * offsetY), pic);
        break;
    case idScaled: {
        const QRect area(offsetX, offsetY, w - 2 * offsetX, h - 2 * offsetY);
        if (area.isEmpty())
            break;
        // Keeps the aspect ratio by taking the smaller factor, then centres the result, enlarging
        // as well as shrinking. E.g. an area of 100 x 50 and a picture of 40 x 40 give ratio 1.25,
        // so a 50 x 50 picture at x = 25.
        const double ratio = std::min(double(area.width()) / pic.width(),
                                      double(area.height()) / pic.height());
        const int sw = int(std::lround(pic.width() * ratio));
        const int sh = int(std::lround(pic.height() * ratio));
        cp.drawPixmap(QRect(area.left() + (area.width() - sw) / 2,
                            area.top() + (area.height() - sh) / 2, sw, sh),
                      pic);
        break;
    }
    default: {
        // Tiles: anchored at the cell, the grid, or one of each.
        int ox = 0;
        int oy = 0;
        // idTileGrid and idTileRow anchor the tiles at the grid's x origin, and idTileGrid and
        // idTileCol at its y origin, so neighbouring cells continue one pattern. E.g. a tile 16
        // wide in a cell 40 pixels right of the origin gives ox = -(40 % 16) = -8.
        if (mode == idTileGrid || mode == idTileRow)
            ox = -((rect.left() - gridOrigin.x()) % pic.width());
        if (mode == idTileGrid || mode == idTileCol)
            oy = -((rect.top() - gridOrigin.y()) % pic.height());
        // The offset shifts the pattern; taking it modulo the tile size keeps the shift within one
        // tile.
        ox += offsetX % pic.width();
        oy += offsetY % pic.height();
        // A positive start moves back one tile, so the first tiles cover the cell's left and top
        // edges.
        if (ox > 0)
            ox -= pic.width();
        if (oy > 0)
            oy -= pic.height();
        // Tiles repeat until they cover the cell's width and height; the image's clip cuts the
        // last ones.
        for (int y = oy; y < h; y += pic.height())
            for (int x = ox; x < w; x += pic.width())
                cp.drawPixmap(x, y, pic);
        break;
    }
    }
    cp.end();
    // The whole cell is mirrored on a right-to-left canvas, so alignment, offsets and tiles all
    // appear reversed.
    if (canvas.RightToLeft)
        cell = cell.mirrored(true, false);
    p.drawImage(rect.topLeft(), cell);
}

void XGridDrawImage(TCanvas &canvas, const TXImageList &images, const QRect &rect, bool noMirror,
                    int index, int y, int x, bool enabled)
{
    // An index outside the list draws nothing.
    if (index < 0 || index >= images.Count())
        return;
    QPainter &p = canvas.Painter();
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    if (!canvas.RightToLeft) {
        images.Draw(p, x, y, index, enabled);
    } else if (noMirror) {
        images.Draw(p, x + 1, y, index, enabled);
    } else {
        // Mirroring draws a horizontally flipped copy of the list's image at x, y.
        QImage img = images.Image(index).toImage().mirrored(true, false);
        p.drawImage(x, y, img);
    }
    p.restore();
}

// Only the three automatic styles are mapped; any other style comes back unchanged. Each table is
// indexed by the FixedStyle value, so entry i serves the FixedStyle whose value is i.
TCheckBoxStyle XGridResolveBoxStyle(TCheckBoxStyle style, TFixedStyle fs)
{
    static const TCheckBoxStyle autoMap[8] = {cbDefault, cbSoft, cbLoweredDark, cbFlat,
                                              cbLoweredGray, cbGray, cbLoweredMild, cbMild};
    static const TCheckBoxStyle grayMap[8] = {cbSoft, cbSoft, cbLoweredGray, cbGray,
                                              cbLoweredGray, cbGray, cbLoweredGray, cbGray};
    static const TCheckBoxStyle loweredMap[8] = {cbDefault, cbSoft, cbLoweredDark,
                                                 cbLoweredDark, cbLoweredGray, cbLoweredGray,
                                                 cbLoweredMild, cbLoweredMild};
    switch (style) {
    case cbAuto:
        return autoMap[fs];
    case cbAutoGray:
        return grayMap[fs];
    case cbAutoLowered:
        return loweredMap[fs];
    default:
        return style;
    }
}

void XGridDrawBoxFrame(QPainter &p, const QRect &rect, TCheckBoxStyle style, TFixedStyle fs,
                       const QPalette &pal)
{
    QRect r = rect;
    // In cbDefault and cbSoft, the rectangle DrawEdge returns feeds the following edges, so they
    // are drawn on it and not on the outer rectangle. A style not listed draws nothing.
    switch (XGridResolveBoxStyle(style, fs)) {
    case cbDefault:
        r = DrawEdge(p, r, edSunkenOuter, esRect, pal);
        DrawEdge(p, r, edSunkenOuter, esTopLeft, pal);
        DrawEdge(p, r, edSunkenInner, esBottomRight, pal);
        break;
    case cbSoft:
        r = DrawEdge(p, r, edSunkenOuter, esRect, pal);
        DrawEdge(p, r, edSunkenInner, esRect, pal);
        break;
    case cbLoweredDark:
        DrawEdge(p, r, edSunkenOuter, esTopLeft | esMono, pal);
        DrawEdge(p, r, edSunkenInner, esBottomRight, pal);
        break;
    case cbLoweredGray:
        DrawEdge(p, r, edSunkenInner, esRect, pal);
        break;
    case cbLoweredMild:
        DrawEdge(p, r, edSunkenOuter, esTopLeft, pal);
        DrawEdge(p, r, edSunkenInner, esBottomRight, pal);
        break;
    case cbFlat:
        DrawEdge(p, r, edSunkenOuter, esTopLeft | esMono, pal);
        DrawEdge(p, r, edRaisedOuter, esBottomRight | esMono, pal);
        break;
    case cbGray:
        DrawEdge(p, r, edSunkenInner, esTopLeft, pal);
        DrawEdge(p, r, edRaisedOuter, esBottomRight, pal);
        break;
    case cbMild:
        DrawEdge(p, r, edSunkenOuter, esTopLeft, pal);
        DrawEdge(p, r, edRaisedInner, esBottomRight, pal);
        break;
    default:
        break;
    }
}

void XGridDrawWindowFrame(QPainter &p, const QRect &rect, bool sunkenOuterRaisedInner,
                          const QPalette &pal)
{
    if (sunkenOuterRaisedInner) {
        // Each branch draws the top-left and bottom-right edges twice: once on the full rectangle,
        // then on the rectangle that the first top-left edge returned and on the rectangle pulled
        // in one pixel at the bottom-right.
        QRect r = DrawEdge(p, rect, edSunkenOuter, esTopLeft, pal);
        DrawEdge(p, rect, edRaisedInner, esBottomRight, pal);
        DrawEdge(p, r, edSunkenOuter, esTopLeft | esFlat, pal);
        DrawEdge(p, rect.adjusted(0, 0, -1, -1), edRaisedInner, esBottomRight | esSoft, pal);
    } else {
        QRect r = DrawEdge(p, rect, edSunkenInner, esTopLeft, pal);
        DrawEdge(p, rect, edRaisedOuter, esBottomRight, pal);
        DrawEdge(p, r, edSunkenInner, esTopLeft | esSoft, pal);
        DrawEdge(p, rect.adjusted(0, 0, -1, -1), edRaisedOuter, esBottomRight | esSoft, pal);
    }
}
