/*
 * Converts the grid's TColor values to Qt colours, looking system colours up in a palette, and
 * builds a font wrapper, an image list, a cell canvas and a classic 3-D edge painter on that
 * conversion. Every colour helper goes through ColorToQColor, so RGB conversion, luma adjustment,
 * canvas resolution and edge colours all share one palette mapping. TFont setters copy the QFont,
 * change the copy and pass it to SetFont, which fires OnChange only when something differs.
 * DrawEdge draws up to two rings inward from the rectangle, and each ring shrinks it by the sides
 * it drew.
 */
#include "src/grid/XGraphics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Process-wide switch read by ThemesActive; it starts on and changes only through SetThemesActive.
bool g_themesActive = true;

// Blends each channel as weightA of a plus the rest of b, rounded to nearest; alpha is not carried
// over. Example: red 0 in a and 255 in b at 0.3 gives 0 + 178.5 + 0.5, so 179.
QColor mix(const QColor &a, const QColor &b, double weightA)
{
    // Weights outside 0..1 are clamped so a channel never leaves 0..255.
    const double w = std::clamp(weightA, 0.0, 1.0);
    return QColor(int(a.red() * w + b.red() * (1 - w) + 0.5),
                  int(a.green() * w + b.green() * (1 - w) + 0.5),
                  int(a.blue() * w + b.blue() * (1 - w) + 0.5));
}

} // namespace

QColor ColorToQColor(TColor c, const QPalette &p)
{
    // The markers are tested first: they are not system colours, but they have no RGB meaning
    // either.
    if (c == clNone || c == clDefault)
        return QColor(Qt::transparent);
    // Plain values are 0x00BBGGRR with red in the low byte. Example: 0x0080FF00 gives red 0x00,
    // green 0xFF and blue 0x80.
    if (!IsSystemColor(c))
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    // The low byte picks the system colour and matches the header constants (clWindow is 5,
    // clHighlight 13 and so on); any index not listed falls back to the window colour.
    switch (c & 0xFF) {
    case 5:
        return p.color(QPalette::Base);
    case 8:
        return p.color(QPalette::Text);
    case 13:
        // The highlight pair is taken from the Active group, so it does not follow the palette's
        // current group.
        return p.color(QPalette::Active, QPalette::Highlight);
    case 14:
        return p.color(QPalette::Active, QPalette::HighlightedText);
    case 15:
        return p.color(QPalette::Button);
    case 16:
        return p.color(QPalette::Dark);
    case 17:
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18:
        return p.color(QPalette::ButtonText);
    case 20:
        return p.color(QPalette::Light);
    case 21:
        return p.color(QPalette::Shadow);
    case 22:
        return p.color(QPalette::Midlight);
    case 24:
        return p.color(QPalette::ToolTipBase);
    case 27: // the light end of an active caption: highlight washed out
        return mix(p.color(QPalette::Active, QPalette::Highlight), p.color(QPalette::Base), 0.3);
    case 28:
        // The inactive caption end is washed out further: 15% highlight and 85% base.
        return mix(p.color(QPalette::Active, QPalette::Highlight), p.color(QPalette::Base), 0.15);
    default:
        return p.color(QPalette::Window);
    }
}

QColor ColorToQColor(TColor c)
{
    // Resolves through the application palette, not a widget's, so the result can differ from what
    // a canvas with its own palette draws.
    return ColorToQColor(c, QGuiApplication::palette());
}

TColor QColorToColor(const QColor &color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

TColor ColorToRGB(TColor c)
{
    // Markers pass through unchanged instead of becoming a transparent colour's RGB.
    if (c == clNone || c == clDefault)
        return c;
    return QColorToColor(ColorToQColor(c));
}

TColor ColorAdjustLuma(TColor c, int luma)
{
    // System colours are first resolved to RGB through the application palette.
    QColor q = ColorToQColor(ColorToRGB(c));
    int h, s, l;
    q.getHsl(&h, &s, &l);
    // The platform scale runs 0..240; Qt's lightness 0..255.
    const int l240 = int(std::lround(l * 240.0 / 255.0));
    // Example: Qt lightness 128 is 120 on the 240 scale; a luma of -50 gives 70, which is stored
    // back as 74. The clamp makes large offsets saturate at black or white.
    const int adjusted = std::clamp(l240 + luma, 0, 240);
    q.setHsl(h, s, int(std::lround(adjusted * 255.0 / 240.0)));
    return QColorToColor(q);
}

bool ThemesActive()
{
    return g_themesActive;
}

void SetThemesActive(bool active)
{
    g_themesActive = active;
}

// --- TFont --------------------------------------------------------------------------

TFont::TFont()
    : m_font(QGuiApplication::font())
{}

TFont::TFont(const QFont &font, TColor color)
    : m_font(font)
    , m_color(color)
{}

void TFont::changed()
{
    if (OnChange)
        OnChange();
}

void TFont::SetFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    changed();
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void TFont::SetName(const QString &name)
{
    QFont f = m_font;
    f.setFamily(name);
    SetFont(f);
}

int TFont::Height() const
{
    // A pixel-sized font reports minus its pixel size and a point-sized one minus its metrics
    // height, so the result is negative in both cases.
    return m_font.pixelSize() > 0 ? -m_font.pixelSize() : -QFontMetrics(m_font).height();
}

void TFont::SetHeight(int height)
{
    QFont f = m_font;
    // The sign is dropped and zero becomes 1, so SetHeight(Height()) leaves a pixel-sized font as
    // it was.
    f.setPixelSize(std::max(1, std::abs(height)));
    SetFont(f);
}

void TFont::SetSize(int points)
{
    QFont f = m_font;
    // Point sizes below 1 are raised to 1.
    f.setPointSize(std::max(1, points));
    SetFont(f);
}

void TFont::SetBold(bool bold)
{
    QFont f = m_font;
    f.setBold(bold);
    SetFont(f);
}

void TFont::Assign(const TFont &other)
{
    // Assigning an equal font copies nothing and fires no notification.
    if (*this == other)
        return;
    m_font = other.m_font;
    m_color = other.m_color;
    changed();
}

void TFont::AssignSilently(const TFont &other)
{
    // OnChange is neither copied nor called.
    m_font = other.m_font;
    m_color = other.m_color;
}

bool TFont::operator==(const TFont &other) const
{
    return m_color == other.m_color && m_font == other.m_font;
}

// --- TXImageList ---------------------------------------------------------------------

TXImageList::TXImageList(int width, int height, QObject *parent)
    : QObject(parent)
    , m_width(width)
    , m_height(height)
{}

void TXImageList::Add(const QPixmap &image)
{
    m_images.push_back(image);
}

void TXImageList::AddStrip(const QImage &strip, TColor transparent)
{
    // Only RGB is compared, so the key matches pixels whatever their alpha; each matched pixel
    // becomes fully transparent black.
    const QRgb key = ColorToQColor(transparent).rgb() & 0xFFFFFF;
    QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key)
                line[x] = 0;
    }
    // Only whole images are cut. A 40-pixel strip with width 16 yields images at x 0 and 16, and
    // the last 8 columns are dropped; each piece is m_height rows taken from the top.
    for (int x = 0; x + m_width <= argb.width(); x += m_width)
        m_images.push_back(QPixmap::fromImage(argb.copy(x, 0, m_width, m_height)));
}

void TXImageList::Draw(QPainter &painter, int x, int y, int index, bool enabled, TColor blend) const
{
    // Indices out of range draw nothing.
    if (index < 0 || index >= Count())
        return;
    if (enabled || blend == clNone) {
        painter.drawPixmap(x, y, m_images[size_t(index)]);
        return;
    }
    // The blend works on a converted copy, so the stored pixmap is never changed.
    QImage img = m_images[size_t(index)].toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor b = ColorToQColor(blend, QGuiApplication::palette());
    for (int yy = 0; yy < img.height(); ++yy) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(yy));
        for (int xx = 0; xx < img.width(); ++xx) {
            // Fully transparent pixels are left alone so the masked background is not tinted.
            // Other pixels average each channel with blend and keep their alpha: for example, red
            // 200 with 100 becomes 150.
            if (qAlpha(line[xx]) == 0)
                continue;
            line[xx] = qRgba((qRed(line[xx]) + b.red()) / 2, (qGreen(line[xx]) + b.green()) / 2,
                             (qBlue(line[xx]) + b.blue()) / 2, qAlpha(line[xx]));
        }
    }
    painter.drawImage(x, y, img);
}

// --- TCanvas ------------------------------------------------------------------------

TCanvas::TCanvas(QPainter &painter, const QPalette &palette)
    : m_painter(&painter)
    , m_palette(&palette)
{}

QColor TCanvas::Resolve(TColor c) const
{
    // Resolves against the palette given at construction. The canvas keeps pointers to the painter
    // and the palette, so both must outlive it.
    return ColorToQColor(c, *m_palette);
}

void TCanvas::ApplyFont() const
{
    // Sets both the font and the pen, so text drawn afterwards uses the font colour and later line
    // drawing inherits that pen.
    m_painter->setFont(Font.Font());
    m_painter->setPen(Resolve(Font.Color()));
}

void TCanvas::FillRect(const QRect &rect) const
{
    // A clear brush or an empty rectangle paints nothing.
    if (Brush.Style == bsClear || rect.isEmpty())
        return;
    m_painter->fillRect(rect, Resolve(Brush.Color));
}

int TCanvas::TextWidth(const QString &text) const
{
    return QFontMetrics(Font.Font()).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString &text) const
{
    // Text with an empty bounding box, such as an empty string, measures 0; any other text returns
    // the font's full line height, not the height of its own box.
    return QFontMetrics(Font.Font()).boundingRect(text).height() > 0
               ? QFontMetrics(Font.Font()).height()
               : 0;
}

// --- edges --------------------------------------------------------------------------

namespace {

void line(QPainter &p, const QColor &c, int x1, int y1, int x2, int y2)
{
    p.setPen(c);
    p.drawLine(x1, y1, x2, y2);
}

// One ring of an edge: top-left colour and bottom-right colour.
QRect ring(QPainter &p, QRect r, const QColor &tl, const QColor &br, unsigned sides)
{
    // An empty rectangle draws nothing and comes back unchanged, which ends the shrinking once an
    // edge has used up the space.
    if (r.width() <= 0 || r.height() <= 0)
        return r;
    // Top and left take the top-left colour and bottom and right take the other; the lines meet at
    // the corners.
    if (sides & esTop)
        line(p, tl, r.left(), r.top(), r.right(), r.top());
    if (sides & esLeft)
        line(p, tl, r.left(), r.top(), r.left(), r.bottom());
    if (sides & esBottom)
        line(p, br, r.left(), r.bottom(), r.right(), r.bottom());
    if (sides & esRight)
        line(p, br, r.right(), r.top(), r.right(), r.bottom());
    // Shrinks by one pixel on each drawn side only, so the next ring sits just inside this one.
    return r.adjusted(sides & esLeft ? 1 : 0, sides & esTop ? 1 : 0, sides & esRight ? -1 : 0,
                      sides & esBottom ? -1 : 0);
}

} // namespace

QRect DrawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned sides,
               const QPalette &pal)
{
    const QColor light = ColorToQColor(cl3DLight, pal);
    const QColor hilite = ColorToQColor(clBtnHighlight, pal);
    const QColor shadow = ColorToQColor(clBtnShadow, pal);
    const QColor dark = ColorToQColor(cl3DDkShadow, pal);
    const QColor black(Qt::black);
    // save and restore undo the pen changes that each ring makes.
    painter.save();
    QRect r = rect;
    // Mono takes precedence over flat, and neither tells raised from sunken: either outer bit
    // draws one ring and either inner bit draws another.
    if (sides & esMono) {
        if (edge & (edRaisedOuter | edSunkenOuter))
            r = ring(painter, r, black, black, sides);
        if (edge & (edRaisedInner | edSunkenInner))
            r = ring(painter, r, black, black, sides);
    } else if (sides & esFlat) {
        if (edge & (edRaisedOuter | edSunkenOuter))
            r = ring(painter, r, shadow, shadow, sides);
        if (edge & (edRaisedInner | edSunkenInner))
            r = ring(painter, r, shadow, shadow, sides);
    } else {
        const bool soft = sides & esSoft;
        // When both the raised and the sunken bit are set for a ring, raised wins. Example:
        // edEtched draws an outer ring with shadow top-left and highlight bottom-right, then an
        // inner ring the other way round.
        if (edge & edRaisedOuter)
            r = ring(painter, r, soft ? hilite : light, dark, sides);
        else if (edge & edSunkenOuter)
            r = ring(painter, r, shadow, hilite, sides);
        if (edge & edRaisedInner)
            r = ring(painter, r, soft ? light : hilite, shadow, sides);
        else if (edge & edSunkenInner)
            r = ring(painter, r, dark, light, sides);
    }
    painter.restore();
    // The returned rectangle lies inside whatever was drawn, shrunk by up to two pixels per side.
    return r;
}
