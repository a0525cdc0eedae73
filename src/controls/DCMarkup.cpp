/*
 * Lays out caption markup in one pass over the text. Plain characters collect in a pending run,
 * and that run is measured, or drawn and measured, whenever a tag, a line break or the end of the
 * text interrupts it. The pen position, the current line's width and height, and the running
 * totals advance as the walk goes. Tags act directly on the painter (font, pen colour) or on the
 * pen position. In measuring mode the right and bottom edges are unbounded and nothing is painted.
 * RenderMarkup wraps the walk in save and restore, so the tags' font and pen changes end with the
 * call.
 */
#include "src/controls/DCMarkup.h"

#include "src/controls/DCDraw.h"
#include "src/controls/DCImageList.h"
#include "src/controls/DCResources.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

// ReadArguments cuts longer arguments to this many characters.
constexpr int kMaxArgument = 999;
// Widths handed to text measuring while the layout is unbounded.
constexpr int kUnbounded = 1 << 24;

class MarkupRenderer
{
public:
    MarkupRenderer(QPainter &p, const QString &text, const QRect &rect,
                   const TDCImageList *images, unsigned format, bool draw)
        : m_p(p)
        , m_text(text)
        , m_images(images)
        , m_format(format)
        , m_draw(draw)
        , m_entryFont(p.font())
    {
        m_left = rect.left();
        m_top = rect.top();
        // With INT_MAX as the right and bottom edges, a measuring run never counts as past the
        // right edge.
        m_right = draw ? rect.left() + rect.width() : INT_MAX;
        m_bottom = draw ? rect.top() + rect.height() : INT_MAX;
        m_x = m_left;
        m_y = m_top;
    }

    QSize Run()
    {
        const int n = int(m_text.size());
        int pos = 0;
        while (pos < n) {
            const QChar c = m_text.at(pos);
            if (c == QLatin1Char('\n')) {
                EndLine();
                ++pos;
            } else if (c == QLatin1Char('\r')) {
                // A '\r' ends a line only when the line already holds text or width. In "\r\n" the
                // '\n' then ends an empty line of height 0, so the pair counts as one break; a
                // '\r' at the start of a line is ignored.
                if (!m_pending.isEmpty() || m_lineWidth != 0)
                    EndLine();
                ++pos;
            } else if (c == QLatin1Char('/') && pos + 1 < n
                       && (m_text.at(pos + 1) == QLatin1Char('{')
                           || m_text.at(pos + 1) == QLatin1Char('}'))) {
                // This is checked before tag parsing, so "/}" can switch tags back on while they
                // are off.
                Flush();
                m_tagsOn = m_text.at(pos + 1) == QLatin1Char('}');
                pos += 2;
            } else if (c == QLatin1Char('/') && m_tagsOn && pos + 1 < n) {
                Flush();
                // When no tag matches, only the slash becomes text, and the next character is read
                // on its own.
                if (!ReadTag(pos))
                    Append(QLatin1Char('/'), pos);
            } else {
                Append(c, pos);
            }
        }
        Flush();
        // The last line gets no EndLine, so its height and width are added here. The returned
        // height does not include rect.top().
        m_total += m_lineHeight;
        m_widest = std::max(m_widest, m_lineWidth);
        return QSize(m_left + m_widest, m_total);
    }

private:
    void Append(QChar c, int &pos)
    {
        // Each line takes the height of its text once, at its first character. A line holding only
        // images or offsets gets no text height.
        if (m_needTextHeight) {
            m_lineHeight += TextHeightOf(m_p, QStringLiteral("Wg"));
            m_needTextHeight = false;
        }
        m_pending.append(c);
        ++pos;
    }

    void Flush()
    {
        if (m_pending.isEmpty())
            return;
        int width = 0;
        // When measuring with word break, DrawText is asked for the wrapped rectangle in an
        // unbounded area, and its height replaces the line height gathered so far. Measuring a
        // single line adds one pixel to the text width.
        if (!m_draw) {
            if (m_format & DT_WORDBREAK) {
                QRect r(m_x, m_y, kUnbounded, kUnbounded);
                DrawText(m_p, m_pending, r, m_format | DT_CALCRECT);
                width = r.width();
                m_lineHeight = r.height();
            } else {
                width = TextWidthOf(m_p, m_pending) + 1;
            }
        } else if (m_x < m_right) {
            // The run is measured and drawn within the area left between the pen and the right and
            // bottom edges. Past the right edge it is only measured, so the pen still advances.
            QRect area(m_x, m_y, m_right - m_x, m_bottom - m_y);
            QRect calc = area;
            DrawText(m_p, m_pending, calc, m_format | DT_CALCRECT);
            width = calc.width();
            DrawText(m_p, m_pending, area, m_format);
        } else {
            width = TextWidthOf(m_p, m_pending);
        }
        m_x += width;
        m_lineWidth += width;
        m_pending.clear();
    }

    void EndLine()
    {
        Flush();
        m_total += m_lineHeight;
        m_widest = std::max(m_widest, m_lineWidth);
        m_x = m_left;
        // The next line starts at the top plus all heights so far. A /oh offset, which enters the
        // line height, therefore also moves every later line.
        m_y = m_top + m_total;
        m_lineWidth = 0;
        m_lineHeight = 0;
        m_needTextHeight = true;
    }

    // `pos` is at the slash. Returns false when what follows is no tag.
    bool ReadTag(int &pos)
    {
        const int n = int(m_text.size());
        const QChar c = m_text.at(pos + 1);
        // Past the end of the text these are null characters, which match none of the comparisons
        // below.
        const QChar next = pos + 2 < n ? m_text.at(pos + 2) : QChar();
        const QChar after = pos + 3 < n ? m_text.at(pos + 3) : QChar();
        QStringList args;
        switch (c.unicode()) {
        case '#':
            pos += 2;
            EndLine();
            return true;
        case 'i':
            // /i is an image tag only when a kind letter and a brace follow, as in "/im{3}".
            // Otherwise it falls through and toggles italic, and the letter stays in the text.
            if (QStringLiteral("mpdsnhx").contains(next) && after == QLatin1Char('{')) {
                pos += 3;
                ReadArguments(pos, args);
                Image(next.toLatin1(), args);
                return true;
            }
            [[fallthrough]];
        case 'b':
        case 'u':
        case 's': {
            if (c == QLatin1Char('s') && next == QLatin1Char('{')) {
                pos += 2;
                ReadArguments(pos, args);
                FontSize(args.value(0));
                return true;
            }
            pos += 2;
            // A '0' right after the letter switches the style off, so "/b0" clears bold. Any other
            // following character is left for the text.
            const bool off = pos < n && m_text.at(pos) == QLatin1Char('0');
            if (off)
                ++pos;
            QFont f = m_p.font();
            if (c == QLatin1Char('b'))
                f.setBold(!off);
            else if (c == QLatin1Char('i'))
                f.setItalic(!off);
            else if (c == QLatin1Char('u'))
                f.setUnderline(!off);
            else
                f.setStrikeOut(!off);
            m_p.setFont(f);
            return true;
        }
        case 'c':
        case 'l': {
            if (next != QLatin1Char('{'))
                return false;
            pos += 2;
            ReadArguments(pos, args);
            TColor color = 0;
            // An unreadable colour still consumes the tag but changes nothing.
            if (!ColorFromText(args.value(0), color))
                return true;
            if (c == QLatin1Char('c')) {
                m_p.setPen(ToQColor(color));
            } else if (m_draw && m_x < m_right) {
                // The line is one pixel high at the pen's y, runs from the pen to the right edge,
                // and is painted only when drawing.
                m_p.fillRect(QRect(m_x, m_y, m_right - m_x, 1), ToQColor(color));
            }
            return true;
        }
        case 'f': {
            if (next == QLatin1Char('0')) {
                // This skips the slash, the letter and the '0'. Only the family returns to the
                // entry font's; size and styles stay as they are.
                pos += 3;
                QFont f = m_p.font();
                f.setFamily(m_entryFont.family());
                m_p.setFont(f);
                return true;
            }
            if (next != QLatin1Char('{'))
                return false;
            pos += 2;
            ReadArguments(pos, args);
            QFont f = m_p.font();
            f.setFamily(args.value(0));
            m_p.setFont(f);
            return true;
        }
        case 'o': {
            if (!QStringLiteral("wWhH").contains(next) || after != QLatin1Char('{'))
                return false;
            pos += 3;
            ReadArguments(pos, args);
            // A non-numeric offset moves by nothing.
            const int value = args.value(0).trimmed().toInt();
            if (next == QLatin1Char('w') || next == QLatin1Char('W')) {
                const int d = next == QLatin1Char('w') ? value : -value;
                // Offsets move the pen and also the line's width or height, so measuring follows
                // them. For example, "/oW{4}" moves 4 pixels left and shortens the line width by
                // 4.
                m_x += d;
                m_lineWidth += d;
            } else {
                const int d = next == QLatin1Char('h') ? value : -value;
                m_y += d;
                m_lineHeight += d;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // `pos` is at the "{". Arguments run to the next "," or "}" or the end;
    // blanks and extra separators before an argument are skipped.
    void ReadArguments(int &pos, QStringList &args)
    {
        const int n = int(m_text.size());
        // Each '{' or ',' opens one argument, so "{3, 100}" gives "3" and "100", and "{}" gives
        // one empty argument. Without a closing brace the last argument runs to the end of the
        // text. Trailing blanks are kept, so callers trim.
        while (pos < n && (m_text.at(pos) == QLatin1Char('{') || m_text.at(pos) == QLatin1Char(','))) {
            ++pos;
            while (pos < n
                   && (m_text.at(pos) == QLatin1Char(' ') || m_text.at(pos) == QLatin1Char('{')
                       || m_text.at(pos) == QLatin1Char(',')))
                ++pos;
            const int start = pos;
            while (pos < n && m_text.at(pos) != QLatin1Char(',') && m_text.at(pos) != QLatin1Char('}'))
                ++pos;
            args << m_text.mid(start, std::min(pos - start, kMaxArgument));
        }
        if (pos < n && m_text.at(pos) == QLatin1Char('}'))
            ++pos;
    }

    void FontSize(const QString &arg)
    {
        const QString t = arg.trimmed();
        bool ok = false;
        const int value = t.toInt(&ok);
        if (!ok)
            return;
        QFont f = m_p.font();
        // QFont reports -1 as the point size when the font was set in pixels, so the new size
        // stays in whichever unit the font uses.
        const bool points = f.pointSize() > 0;
        const int current = points ? f.pointSize() : f.pixelSize();
        int size = value;
        // A sign makes the value relative: "+2" on a 10 point font gives 12. Zero, with or without
        // a sign, restores the entry size. A result of 0 or less is ignored.
        if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
            size = current + value;
        if (value == 0) {
            if (m_entryFont.pointSize() > 0)
                f.setPointSize(m_entryFont.pointSize());
            else
                f.setPixelSize(m_entryFont.pixelSize());
        } else if (size > 0) {
            if (points)
                f.setPointSize(size);
            else
                f.setPixelSize(size);
        }
        m_p.setFont(f);
    }

    void Image(char kind, const QStringList &args)
    {
        const QString source = args.value(0).trimmed();
        if (source.isEmpty())
            return;
        const QColor brush = BrushColor(m_p);
        QImage work;
        int index = -1;
        bool plainListImage = false;
        int w = 0;
        int h = 0;
        // A leading digit selects a list image. Without a list the tag draws nothing and the pen
        // does not move.
        if (source.at(0).isDigit()) {
            if (!m_images)
                return;
            index = source.toInt();
            w = m_images->Width();
            h = m_images->Height();
            // Kinds m and p draw the list image directly further down. The other kinds render it
            // onto an RGB32 cell filled with the brush colour, and the effects below then change
            // that cell.
            if (kind == 'm' || kind == 'p') {
                plainListImage = true;
            } else {
                work = QImage(w, h, QImage::Format_RGB32);
                work.fill(brush);
                QPainter wp(&work);
                m_images->Draw(wp, 0, 0, index);
            }
        } else {
            if (!LoadBitmapResource(source, work))
                return;
            w = work.width();
            h = work.height();
        }
        switch (kind) {
        case 'd': {
            bool ok = false;
            int weight = args.value(1).trimmed().toInt(&ok);
            // Without a readable second argument the weight is 125. The colour of the top-left
            // pixel is passed as both colour arguments.
            if (!ok)
                weight = 125;
            const TColor corner = PixelToColor(work.pixel(0, 0));
            BlendBitmaps(work, nullptr, work, weight, corner, corner);
            break;
        }
        case 's': ApplyBitmapEffect(work, work, beTint, clWhite); break;
        case 'n': ApplyBitmapEffect(work, work, beInvert, clWhite); break;
        case 'h': ApplyBitmapEffect(work, work, beHatch, clWhite); break;
        case 'x': ApplyBitmapEffect(work, work, beShadow, clWhite); break;
        // /ip raises the line height to at least the image's height.
        case 'p': m_lineHeight = std::max(m_lineHeight, h); break;
        default: break;
        }
        // Images are drawn only while the pen is left of the right edge, but the pen advances by
        // the image width in both modes, so measuring and drawing agree. For example, "/im{2,1}"
        // draws image 2 with overlay slot 1 over it.
        if (m_draw && m_x < m_right) {
            if (plainListImage) {
                m_p.fillRect(QRect(m_x, m_y, w, h), brush);
                bool ok = false;
                const int overlay = args.value(1).trimmed().toInt(&ok);
                m_images->Draw(m_p, m_x, m_y, index, ok ? overlay : -1);
            } else {
                DrawTransparent(m_p, work, QRect(m_x, m_y, w, h), clWhite, false);
            }
        }
        m_x += w;
        m_lineWidth += w;
    }

    QPainter &m_p;
    const QString &m_text;
    const TDCImageList *m_images;
    const unsigned m_format;
    const bool m_draw;
    const QFont m_entryFont;
    QString m_pending;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_x = 0, m_y = 0;
    int m_lineWidth = 0;
    int m_lineHeight = 0;
    bool m_needTextHeight = true;
    int m_widest = 0;
    int m_total = 0;
    bool m_tagsOn = true;
};

} // namespace

void RenderMarkup(QPainter &canvas, const QString &text, const QRect &rect, QSize &size,
                  const TDCImageList *images, unsigned format, bool draw)
{
    // Empty text gives a zero size without touching the painter.
    if (text.isEmpty()) {
        size = QSize(0, 0);
        return;
    }
    canvas.save();
    canvas.setBackgroundMode(Qt::TransparentMode);
    size = MarkupRenderer(canvas, text, rect, images, format, draw).Run();
    canvas.restore();
}
