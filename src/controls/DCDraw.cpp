/*
 * Converts between TColor values (red in the low byte, blue in bits 16 to 23, and a high byte of
 * 0xFF marking a system colour whose low byte is an index), QColor and 0xAARRGGBB pixels, then
 * builds blending, bitmap effects, transparency masks, regions, 3-D frames and flag-driven text
 * drawing on those conversions. Colour inputs pass through ColorToRGB first, so system colours
 * follow the application palette at call time. Bitmaps are converted to RGB32 so scan lines can be
 * read as quint32 words, and key colours are compared on the low 24 bits only. Blend and Average8
 * dispatch on the process-wide g_packed switch, and both routine pairs give identical results.
 */
#include "src/controls/DCDraw.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <algorithm>
#include <climits>

namespace {

// Which palette entry stands for each system colour index.
struct SysRole
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Maps a system colour index to the palette entry that supplies it; several indices share an
// entry, and any index not listed, above 24 included, falls back to the active Button colour.
SysRole systemRole(int index)
{
    switch (index) {
    case 0: return {QPalette::Active, QPalette::Button};          // scroll bar
    case 1: return {QPalette::Active, QPalette::Dark};            // desktop
    case 2: return {QPalette::Active, QPalette::Highlight};       // active caption
    case 3: return {QPalette::Inactive, QPalette::Mid};           // inactive caption
    case 4: return {QPalette::Active, QPalette::Window};          // menu
    case 5: return {QPalette::Active, QPalette::Base};            // window
    case 6: return {QPalette::Active, QPalette::WindowText};      // window frame
    case 7: return {QPalette::Active, QPalette::WindowText};      // menu text
    case 8: return {QPalette::Active, QPalette::Text};            // window text
    case 9: return {QPalette::Active, QPalette::HighlightedText}; // caption text
    case 10:
    case 11: return {QPalette::Active, QPalette::Button};         // borders
    case 12: return {QPalette::Active, QPalette::Mid};            // workspace
    case 13: return {QPalette::Active, QPalette::Highlight};
    case 14: return {QPalette::Active, QPalette::HighlightedText};
    case 15: return {QPalette::Active, QPalette::Button};         // button face
    case 16: return {QPalette::Active, QPalette::Dark};           // button shadow
    case 17: return {QPalette::Active, QPalette::Shadow};         // grey text
    case 18: return {QPalette::Active, QPalette::ButtonText};
    case 19: return {QPalette::Disabled, QPalette::WindowText};   // inactive caption text
    case 20: return {QPalette::Active, QPalette::Light};          // button highlight
    case 21: return {QPalette::Active, QPalette::Shadow};         // dark 3-D shadow
    case 22: return {QPalette::Active, QPalette::Midlight};       // 3-D light
    case 23: return {QPalette::Active, QPalette::ToolTipText};
    case 24: return {QPalette::Active, QPalette::ToolTipBase};
    default: return {QPalette::Active, QPalette::Button};
    }
}

// Without a QGuiApplication object a palette built from light grey is used, so system colours
// still resolve to some colour.
QPalette applicationPalette()
{
    return QGuiApplication::instance() ? QGuiApplication::palette() : QPalette(Qt::lightGray);
}

struct NamedColor
{
    const char *name;
    TColor color;
};

// ColorFromText searches this table front to back, case-insensitively, and the first matching name
// wins.
const NamedColor kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
};

// Puts blue, green and red (bits 16, 8 and 0 of the TColor) into separate 16-bit lanes at bits 0,
// 16 and 32; the high byte is dropped. For example 0x123456 becomes 0x0000001200340056.
quint64 spread(TColor c)
{
    return quint64(c & 0xFF) | (quint64(c & 0xFF00) << 8) | (quint64(c & 0xFF0000) << 16);
}

// Reverse of spread: expects each lane's result in that lane's low 8 bits and packs the three
// bytes back into 0x00BBGGRR.
TColor gather(quint64 v)
{
    return TColor(v & 0xFF) | TColor((v >> 8) & 0xFF00) | TColor((v >> 16) & 0xFF0000);
}

// After a sum is shifted right by 8, each lane's quotient sits in bits 0 to 7, 16 to 23 and 32 to
// 39, while bits 8 to 15 and 24 to 31 hold low bits moved down from the next lane; the mask keeps
// only the quotients.
constexpr quint64 kLaneMask = 0x000000FF00FF00FFull;

// Read on every Blend and Average8 call; the build target sets the default and SelectBlendRoutines
// replaces it.
bool g_packed =
#if defined(__x86_64__) || defined(__MMX__)
    true;
#else
    false;
#endif

// The weight is forced into 0..255, so 300 acts as 255 and -5 as 0.
int clampWeight(int k)
{
    return std::clamp(k, 0, 255);
}

// Returns an RGB32 image whose scan lines hold 0xFFRRGGBB words; an RGB32 input is returned as it
// is.
QImage toRgb32(const QImage &image)
{
    if (image.format() == QImage::Format_RGB32)
        return image;
    if (image.hasAlphaChannel()) {
        // Transparent pixels read as black, as an opaque bitmap has no alpha.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter p(&opaque);
        p.drawImage(0, 0, image);
        return opaque;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// Strips the alpha byte so that key comparisons ignore it.
inline quint32 rgbOf(quint32 pixel)
{
    return pixel & 0xFFFFFF;
}

// Resolves system colours, then gives the key as a 0xRRGGBB value without alpha: TColor 0x0000FF
// becomes 0xFF0000.
quint32 keyPixel(TColor key)
{
    return rgbOf(ColorToPixel(ColorToRGB(key)));
}

// clWhite is taken to mean "use the corner pixel": the bottom-left pixel when bottomLeft is set,
// otherwise the top-left. Any other key, or any key with a null image, is only resolved through
// ColorToRGB, so an explicit white key is replaced by the corner colour.
TColor resolveKey(const QImage &source, TColor key, bool bottomLeft)
{
    if (key != clWhite || source.isNull())
        return ColorToRGB(key);
    const int y = bottomLeft ? source.height() - 1 : 0;
    return PixelToColor(source.pixel(0, y));
}

} // namespace

// A high byte of 0xFF selects a system colour by its low byte; any other high byte is simply
// cleared. For example 0xFF000005 gives the palette's Base colour, and 0x12345678 gives 0x345678.
TColor ColorToRGB(TColor color)
{
    if ((color & 0xFF000000u) == 0xFF000000u)
        return ColorToRGB(color, applicationPalette());
    return color & 0xFFFFFF;
}

// Same rule as the one-argument form, but it reads the given palette rather than the
// application's.
TColor ColorToRGB(TColor color, const QPalette &palette)
{
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const SysRole r = systemRole(int(color & 0xFF));
        return ToTColor(palette.color(r.group, r.role));
    }
    return color & 0xFFFFFF;
}

// The resolved colour's low byte becomes red and its byte at bits 16 to 23 becomes blue: 0x0000FF
// gives QColor(255, 0, 0). The result is always opaque.
QColor ToQColor(TColor color)
{
    const TColor c = ColorToRGB(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Inverse of ToQColor; the QColor's alpha is discarded.
TColor ToTColor(const QColor &color)
{
    return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

// Swaps the red and blue bytes and adds opaque alpha: 0x123456 becomes 0xFF563412. A system colour
// must be resolved first, because its high byte is ignored here.
quint32 ColorToPixel(TColor color)
{
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Inverse of ColorToPixel; the pixel's alpha byte is dropped.
TColor PixelToColor(quint32 pixel)
{
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

// Names are tried first, then "$" or "0x" hexadecimal, then decimal. The accepted range
// INT_MIN..UINT_MAX allows negative decimals, which wrap to system colours: "-16777201" becomes
// 0xFF00000F, the button face index. On failure false is returned and color keeps its old value.
bool ColorFromText(const QString &text, TColor &color)
{
    const QString t = text.trimmed();
    for (const NamedColor &n : kColorNames) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            color = n.color;
            return true;
        }
    }
    bool ok = false;
    qlonglong value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    if (!ok || value < INT_MIN || value > qlonglong(UINT_MAX))
        return false;
    color = TColor(quint32(value));
    return true;
}

// Channel by channel, it computes (a·(255−k) + b·k) >> 8, so k weighs y. The division by 256 means
// that even k = 0 does not give x exactly: a channel of 255 gives 254. The high byte of the result
// is always 0.
TColor BlendPlain(TColor x, TColor y, int k)
{
    k = clampWeight(k);
    TColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((x >> shift) & 0xFF);
        const int b = int((y >> shift) & 0xFF);
        result |= TColor(((a * (255 - k) + b * k) >> 8) & 0xFF) << shift;
    }
    return result;
}

// Evaluates BlendPlain's formula for all three channels with two 64-bit multiplications, and gives
// bit-for-bit the same result.
TColor BlendPacked(TColor x, TColor y, int k)
{
    k = clampWeight(k);
    // Each channel sits in its own 16-bit lane; 255·255 never carries over.
    const quint64 sum = spread(x) * quint64(255 - k) + spread(y) * quint64(k);
    return gather((sum >> 8) & kLaneMask);
}

// Each channel is the truncated mean of eight bytes, so eight values of 255 and 254 split evenly
// give 254. High bytes are ignored.
TColor Average8Plain(const TColor colors[8])
{
    TColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += int((colors[i] >> shift) & 0xFF);
        result |= TColor(sum >> 3) << shift;
    }
    return result;
}

// A lane sum is at most 8·255 = 2040, so the lanes stay apart; after the shift by 3, the mask
// drops the bits that slid down from the next lane.
TColor Average8Packed(const TColor colors[8])
{
    quint64 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += spread(colors[i] & 0xFFFFFF);
    return gather((sum >> 3) & kLaneMask);
}

// Affects every later Blend and Average8 call in the process.
void SelectBlendRoutines(bool packed)
{
    g_packed = packed;
}

bool PackedBlendSelected()
{
    return g_packed;
}

// System colours are resolved before the chosen routine runs; k = 0 leans to x and k = 255 to y.
TColor Blend(TColor x, TColor y, int k)
{
    x = ColorToRGB(x);
    y = ColorToRGB(y);
    return g_packed ? BlendPacked(x, y, k) : BlendPlain(x, y, k);
}

// The colours are resolved into a local copy, so the caller's array is left unchanged.
TColor Average8(const TColor colors[8])
{
    TColor resolved[8];
    for (int i = 0; i < 8; ++i)
        resolved[i] = ColorToRGB(colors[i]);
    return g_packed ? Average8Packed(resolved) : Average8Plain(resolved);
}

// With a second bitmap, the output covers the overlap of the two sizes: where the second bitmap
// shows the key, the first bitmap's pixel is kept, and elsewhere the two are blended with k
// weighing the first. Without a second bitmap, pixels of the first that show the key are kept, and
// the rest are blended from color toward the pixel. The result is always opaque RGB32. It is
// assigned last, so destination may be the same object as first.
void BlendBitmaps(const QImage &first, const QImage *second, QImage &destination, int k,
                  TColor key, TColor color)
{
    if (first.isNull() || (second && second->isNull())) {
        // Nothing to blend: the pixels are copied as they are.
        const QImage &source = (second && !second->isNull()) ? *second : first;
        if (&source != &destination)
            destination = source.copy();
        return;
    }
    const QImage a = toRgb32(first);
    const QImage b = second ? toRgb32(*second) : QImage();
    const int w = second ? std::min(a.width(), b.width()) : a.width();
    const int h = second ? std::min(a.height(), b.height()) : a.height();
    // Key pixels are found by exact 24-bit equality after system colours are resolved; the
    // corner-pixel rule does not apply here.
    const quint32 keyPx = keyPixel(key);
    const TColor blendColor = ColorToRGB(color);
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const quint32 *pa = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const quint32 *pb = second ? reinterpret_cast<const quint32 *>(b.constScanLine(y)) : nullptr;
        quint32 *po = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (pb) {
                po[x] = rgbOf(pb[x]) == keyPx
                            ? pa[x]
                            : ColorToPixel(Blend(PixelToColor(pb[x]), PixelToColor(pa[x]), k));
            } else {
                po[x] = rgbOf(pa[x]) == keyPx
                            ? pa[x]
                            : ColorToPixel(Blend(blendColor, PixelToColor(pa[x]), k));
            }
        }
    }
    destination = out;
}

namespace {

const int kPosterHigh[16] = {7, 8, 8, 9, 0, 9, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15};

// Its result for v, from 0 to 255, is added to 16 times the kPosterHigh entry chosen by v's high
// nibble.
int posterLow(int v)
{
    if (v < 20) return 11;
    if (v < 40) return 4;
    if (v < 70) return 5;
    if (v < 90) return 14;
    if (v < 100) return 13;
    if (v < 110) return 6;
    if (v < 130) return 5;
    if (v < 150) return 13;
    if (v < 190) return 6;
    if (v < 210) return 14;
    return 7;
}

// For example, v = 200 has high nibble 12, which gives 13, and posterLow(200) is 14, so the result
// is 16·13 + 14 = 222. The index v >> 4 stays within 0..15 only for v in 0..255.
int posterize(int v)
{
    return (16 * kPosterHigh[v >> 4] + posterLow(v)) & 0xFF;
}

inline int channel(quint32 pixel, int shift)
{
    return int((pixel >> shift) & 0xFF);
}

// Builds an opaque 0xFFRRGGBB pixel, keeping only the low 8 bits of each argument.
inline quint32 makePixel(int r, int g, int b)
{
    return 0xFF000000u | (quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) | quint32(b & 0xFF);
}

} // namespace

// A null source or a mode outside 0..7 makes a plain copy. Otherwise the source is converted to
// RGB32, a clWhite key is replaced by the top-left pixel, and a new RGB32 image of the same size
// replaces destination when the work is done. Every mode reads only the source, so a result never
// feeds into the next pixel.
void ApplyBitmapEffect(const QImage &source, QImage &destination, int mode, TColor key)
{
    if (source.isNull() || mode < 0 || mode > 7) {
        if (&source != &destination)
            destination = source.copy();
        return;
    }
    const QImage src = toRgb32(source);
    const TColor resolvedKey = resolveKey(src, key, false);
    const int w = src.width();
    const int h = src.height();
    QImage out(w, h, QImage::Format_RGB32);

    // Shadow: the output is filled with the key colour, the non-key shape is painted one pixel
    // down and to the right in a fixed colour, and the source is drawn on top with its key pixels
    // left out.
    if (mode == beShadow) {
        const QRegion region = BitmapToRegion(src, resolvedKey);
        out.fill(ToQColor(resolvedKey));
        QPainter p(&out);
        for (const QRect &r : region.translated(1, 1))
            p.fillRect(r, ToQColor(0x9D8D88));
        DrawTransparent(p, src, QRect(0, 0, w, h), resolvedKey, false);
        p.end();
        destination = out;
        return;
    }

    const quint32 keyPx = ColorToPixel(resolvedKey);
    for (int y = 0; y < h; ++y) {
        const quint32 *line = reinterpret_cast<const quint32 *>(src.constScanLine(y));
        // Row indices are clamped, so the first and last rows stand in for their own missing
        // neighbours; blur uses the same rule for columns.
        const quint32 *above = reinterpret_cast<const quint32 *>(src.constScanLine(std::max(0, y - 1)));
        const quint32 *below =
            reinterpret_cast<const quint32 *>(src.constScanLine(std::min(h - 1, y + 1)));
        quint32 *po = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const quint32 px = line[x];
            const int r = channel(px, 16), g = channel(px, 8), b = channel(px, 0);
            switch (mode) {
            case beGrey:
                // Only pixels whose red exceeds 174 survive; every other pixel becomes grey 120.
                po[x] = r > 174 ? px : makePixel(120, 120, 120);
                break;
            case beTint: {
                // Red and green are halved, and a blue of 0 or 255 is replaced by 66 or 189 while
                // other blue values are kept.
                const int nb = b == 0 ? 66 : (b == 255 ? 189 : b);
                po[x] = makePixel(r / 2, g / 2, nb);
                break;
            }
            case beCopy:
                po[x] = px;
                break;
            case beInvert:
                po[x] = 0xFF000000u | (~px & 0xFFFFFF);
                break;
            case bePosterize:
                po[x] = makePixel(posterize(r), posterize(g), posterize(b));
                break;
            case beHatch: {
                // A pixel is kept if any one channel equals the matching key channel, or on the
                // squares where x + y is odd; the other pixels take a fixed colour, which gives a
                // checkerboard hatch.
                const bool keep = b == channel(keyPx, 0) || g == channel(keyPx, 8)
                                  || r == channel(keyPx, 16) || ((x + y) & 1);
                po[x] = keep ? px : makePixel(8, 36, 107);
                break;
            }
            case beBlur: {
                const quint32 left = line[std::max(0, x - 1)];
                const quint32 right = line[std::min(w - 1, x + 1)];
                int c[3];
                // i = 0, 1, 2 read blue, green and red (shifts 0, 8, 16), hence the reversed order
                // passed to makePixel.
                for (int i = 0; i < 3; ++i) {
                    const int s = i * 8;
                    // Each channel is the truncated mean of the pixel and its four neighbours.
                    c[i] = (channel(above[x], s) + channel(px, s) + channel(below[x], s)
                            + channel(left, s) + channel(right, s))
                           / 5;
                }
                po[x] = makePixel(c[2], c[1], c[0]);
                break;
            }
            }
        }
    }
    destination = out;
}

// The bottom-left pixel gives the transparent colour; a null bitmap gives clBlack.
TColor TransparentColorOf(const QImage &bitmap)
{
    if (bitmap.isNull())
        return clBlack;
    return PixelToColor(bitmap.pixel(0, bitmap.height() - 1));
}

// Returns an ARGB32 copy in which each opaque or partly transparent pixel whose RGB equals the
// resolved key becomes fully transparent black. The key is not taken from a corner here.
QImage MaskedImage(const QImage &bitmap, TColor key)
{
    QImage out = bitmap.convertToFormat(QImage::Format_ARGB32);
    const quint32 keyPx = keyPixel(key);
    for (int y = 0; y < out.height(); ++y) {
        quint32 *line = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] >> 24) != 0 && rgbOf(line[x]) == keyPx)
                line[x] = 0;
        }
    }
    return out;
}

// clWhite as the key means the bottom-left pixel. With stretch, the masked image is scaled to
// rect; without it, the image is drawn unscaled at rect's top-left and may extend past rect.
void DrawTransparent(QPainter &painter, const QImage &bitmap, const QRect &rect, TColor key,
                     bool stretch)
{
    if (bitmap.isNull())
        return;
    const QImage masked = MaskedImage(bitmap, resolveKey(bitmap, key, true));
    if (stretch)
        painter.drawImage(rect, masked);
    else
        painter.drawImage(rect.topLeft(), masked);
}

void DrawBitmapAt(QPainter &painter, const QImage &bitmap, const QRect &rect, bool transparent,
                  bool stretch)
{
    if (bitmap.isNull())
        return;
    if (transparent) {
        // Transparent drawing always takes its key from the bottom-left pixel.
        DrawTransparent(painter, bitmap, rect, TransparentColorOf(bitmap), stretch);
    } else if (stretch) {
        painter.drawImage(rect, bitmap);
    } else {
        painter.drawImage(rect.topLeft(), bitmap);
    }
}

// Each row is split into runs of non-key pixels, and every run becomes a rectangle one pixel high.
// A row "K A A K B" (K being the key) gives (1, y, 2, 1) and (4, y, 1, 1). A null bitmap, or one
// made only of key pixels, gives an empty region.
QRegion BitmapToRegion(const QImage &bitmap, TColor key)
{
    QRegion result;
    if (bitmap.isNull())
        return result;
    const QImage src = toRgb32(bitmap);
    const quint32 keyPx = keyPixel(key);
    // Runs are gathered and merged in batches, so a large bitmap does not
    // pay one region union per rectangle.
    constexpr int kBatch = 2000;
    QVector<QRect> batch;
    batch.reserve(kBatch);
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        QRegion part;
        part.setRects(batch.constData(), int(batch.size()));
        result |= part;
        batch.clear();
    };
    for (int y = 0; y < src.height(); ++y) {
        const quint32 *line = reinterpret_cast<const quint32 *>(src.constScanLine(y));
        int x = 0;
        while (x < src.width()) {
            while (x < src.width() && rgbOf(line[x]) == keyPx)
                ++x;
            const int start = x;
            while (x < src.width() && rgbOf(line[x]) != keyPx)
                ++x;
            if (x > start) {
                // The rectangles are added top to bottom and left to right without overlap, which
                // is the order setRects expects.
                batch.append(QRect(start, y, x - start, 1));
                if (batch.size() >= kBatch)
                    flush();
            }
        }
    }
    // Merges the last partial batch; without it, the final rows would be missing.
    flush();
    return result;
}

QRegion CreateEmptyRegion()
{
    return QRegion(QRect());
}

bool IsNullRegion(const QRegion &region)
{
    return region.isEmpty();
}

// Metrics are made for the painter's device, so the width matches that device's resolution.
int TextWidthOf(QPainter &painter, const QString &text)
{
    return QFontMetrics(painter.font(), painter.device()).horizontalAdvance(text);
}

// The text is ignored: the result is the height of one line of the current font, even for text
// with line breaks.
int TextHeightOf(QPainter &painter, const QString &text)
{
    Q_UNUSED(text);
    return QFontMetrics(painter.font(), painter.device()).height();
}

int TextHeightIn(const QFont &font, const QString &text, QPainter *painter)
{
    Q_UNUSED(text);
    // Without a painter or a device, the font's default metrics are used.
    if (painter && painter->device())
        return QFontMetrics(font, painter->device()).height();
    return QFontMetrics(font).height();
}

// Blocks the calling thread for 20 ms, then delivers only the posted UpdateRequest and UpdateLater
// events for all receivers; other posted events stay queued. Without an application object it only
// sleeps.
void ProcessPaintMessages()
{
    QThread::msleep(20);
    if (QCoreApplication::instance()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    }
}

// Scans the text against a number grammar, but returns true only for plain signed integers that
// fit a qlonglong. "-42" and "+7" pass, while "3.0", "1e3", "", "-" and a 20-digit number fail.
// More than 30 digits in one part fail at once.
bool IsIntegerText(const QString &text)
{
    // sign? digits (separator digits)? ((E|e) sign? digits)?
    enum Part { Mantissa, Fraction, Exponent } part = Mantissa;
    int digitsInPart = 0;
    bool signInPart = false;
    QString integerDigits;
    bool negative = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            // A sign may only come first in the mantissa or the exponent, and never in the
            // fraction.
            if (signInPart || digitsInPart > 0 || part == Fraction)
                return false;
            signInPart = true;
            if (part == Mantissa)
                negative = c == QLatin1Char('-');
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digitsInPart > 30)
                return false;
            if (part == Mantissa)
                integerDigits.append(c);
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && part == Mantissa) {
            part = Fraction;
            digitsInPart = 0;
            signInPart = false;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && part != Exponent) {
            part = Exponent;
            digitsInPart = 0;
            signInPart = false;
        } else {
            return false;
        }
    }
    if (part != Mantissa || integerDigits.isEmpty())
        return false;
    bool ok = false;
    (negative ? QStringLiteral("-") + integerDigits : integerDigits).toLongLong(&ok, 10);
    return ok;
}

TBitmapHeader GetBitmapHeader(const QImage &bitmap)
{
    TBitmapHeader header;
    header.biWidth = bitmap.width();
    header.biHeight = bitmap.height();
    header.biBitCount = quint16(bitmap.depth());
    // Rows are padded to a multiple of 4 bytes: a width of 10 at 24 bits gives (240 + 31) / 32 · 4
    // = 32 bytes per row.
    const quint32 rowBytes = ((quint32(bitmap.width()) * header.biBitCount + 31) / 32) * 4;
    header.biSizeImage = rowBytes * quint32(std::abs(bitmap.height()));
    return header;
}

namespace {

// Fills a solid rectangle, doing nothing when the width or height is not positive.
void line(QPainter &p, int x, int y, int w, int h, const QColor &c)
{
    if (w > 0 && h > 0)
        p.fillRect(QRect(x, y, w, h), c);
}

// Sides are one pixel wide, on r's outermost pixels. The right and bottom sides are painted last,
// so the top-right and bottom-left corners take rb.
void drawSides(QPainter &p, const QRect &r, unsigned flags, const QColor &lt, const QColor &rb)
{
    if (flags & BF_LEFT)
        line(p, r.left(), r.top(), 1, r.height(), lt);
    if (flags & BF_TOP)
        line(p, r.left(), r.top(), r.width(), 1, lt);
    if (flags & BF_RIGHT)
        line(p, r.right(), r.top(), 1, r.height(), rb);
    if (flags & BF_BOTTOM)
        line(p, r.left(), r.bottom(), r.width(), 1, rb);
}

// Moves each selected side one pixel inward and leaves the other sides where they are.
QRect shrinkSides(const QRect &r, unsigned flags)
{
    return r.adjusted((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0,
                      (flags & BF_RIGHT) ? -1 : 0, (flags & BF_BOTTOM) ? -1 : 0);
}

} // namespace

// Draws the outer ring, then the inner ring, one pixel each and only on the sides that flags
// select, then fills what is left with Button when BF_MIDDLE is set. BF_ADJUST writes the
// remaining interior back into rect. An empty rect draws nothing and is left unchanged.
void DrawEdge(QPainter &painter, QRect &rect, unsigned edge, unsigned flags)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QPalette pal = applicationPalette();
    const unsigned outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const unsigned inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    QRect r = rect;
    // Mono and flat borders use a single colour on all sides. Otherwise a raised outer ring uses
    // Midlight and Shadow, a sunken one Dark and Light, a raised inner ring Light and Dark, and a
    // sunken one Shadow and Midlight. If both raised and sunken bits are set, raised wins.
    auto colours = [&](bool isOuter, unsigned kind, QColor &lt, QColor &rb) {
        if (flags & BF_MONO) {
            lt = rb = pal.color(QPalette::WindowText);
        } else if (flags & BF_FLAT) {
            lt = rb = pal.color(QPalette::Dark);
        } else if (isOuter) {
            const bool raised = kind & BDR_RAISEDOUTER;
            lt = pal.color(raised ? QPalette::Midlight : QPalette::Dark);
            rb = pal.color(raised ? QPalette::Shadow : QPalette::Light);
        } else {
            const bool raised = kind & BDR_RAISEDINNER;
            lt = pal.color(raised ? QPalette::Light : QPalette::Shadow);
            rb = pal.color(raised ? QPalette::Dark : QPalette::Midlight);
        }
    };
    QColor lt, rb;
    if (outer) {
        colours(true, outer, lt, rb);
        drawSides(painter, r, flags, lt, rb);
        r = shrinkSides(r, flags);
    }
    // The outer ring may already have used up a thin rectangle, so the size is checked again.
    if (inner && r.width() > 0 && r.height() > 0) {
        colours(false, inner, lt, rb);
        drawSides(painter, r, flags, lt, rb);
        r = shrinkSides(r, flags);
    }
    if ((flags & BF_MIDDLE) && r.width() > 0 && r.height() > 0)
        painter.fillRect(r, pal.color(QPalette::Button));
    if (flags & BF_ADJUST)
        rect = r;
}

void FrameRect(QPainter &painter, const QRect &rect, const QColor &color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Draws a one-pixel frame in one colour on the sides that BF_RECT selects.
    drawSides(painter, rect, BF_RECT, color, color);
}

// A 2×2 tile with a on the diagonal and b off it; tiled, it alternates every pixel. Alpha is
// dropped, because rgb() is used.
QBrush CheckerBrush(const QColor &a, const QColor &b)
{
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.setPixel(0, 0, a.rgb());
    pattern.setPixel(1, 1, a.rgb());
    pattern.setPixel(1, 0, b.rgb());
    pattern.setPixel(0, 1, b.rgb());
    return QBrush(pattern);
}

QColor BrushColor(const QPainter &painter)
{
    // Having no brush counts as white.
    return painter.brush().style() == Qt::NoBrush ? QColor(Qt::white) : painter.brush().color();
}

void ExcludeClipRegion(QPainter &painter, const QRegion &region)
{
    if (region.isEmpty())
        return;
    // Without clipping, the starting region is the whole device, so the result is the device minus
    // region.
    const QRegion current = painter.hasClipping()
                                ? painter.clipRegion()
                                : QRegion(0, 0, painter.device()->width(), painter.device()->height());
    painter.setClipRegion(current.subtracted(region));
}

void DrawDottedFrame(QPainter &painter, const QRect &rect, const QColor &background)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // The checker brush makes the lines alternate black and background dots.
    const QBrush brush = CheckerBrush(Qt::black, background);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), brush);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), brush);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), brush);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), brush);
}

namespace {

// The text as shown: "&x" shows x (the accelerator), "&&" shows "&".
QString withoutPrefix(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // "&File" gives "File", "a&&b" gives "a&b", and a trailing "&" is dropped.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text.at(i) == QLatin1Char('&'))
            continue;
        out.append(text.at(i));
    }
    return out;
}

} // namespace

// With DT_CALCRECT nothing is drawn: rect keeps its top-left, takes the measured width and height,
// and that height is returned. Otherwise the DT_ flags become Qt alignment and text flags, and the
// height of the area actually used is returned. DT_CENTER takes precedence over DT_RIGHT.
int DrawText(QPainter &painter, const QString &text, QRect &rect, unsigned format)
{
    const QFontMetrics fm(painter.font(), painter.device());
    const bool prefix = !(format & DT_NOPREFIX);
    const bool single = format & DT_SINGLELINE;
    const bool wrap = (format & DT_WORDBREAK) && !single;
    // With prefixes on, Qt treats "&" as the mnemonic marker; with DT_NOPREFIX, an "&" is drawn as
    // it is.
    const int mnemonic = prefix ? int(Qt::TextShowMnemonic) : 0;
    int horizontal = Qt::AlignLeft;
    if (format & DT_CENTER)
        horizontal = Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        horizontal = Qt::AlignRight;

    if (format & DT_CALCRECT) {
        int w = 0;
        int h = 0;
        if (wrap) {
            // Wrapped text is measured in rect's width (at least 1) with a height large enough not
            // to limit it.
            const QRect b = fm.boundingRect(QRect(rect.left(), rect.top(), std::max(1, rect.width()),
                                                  INT_MAX / 4),
                                            horizontal | Qt::TextWordWrap | mnemonic, text);
            w = b.width();
            h = b.height();
        } else {
            const QString shown = prefix ? withoutPrefix(text) : text;
            // Without wrapping, single-line text has its line breaks turned into spaces, carriage
            // returns are removed, the widest line gives the width, and the height is one line
            // height for each line. Ellipsis is not applied while measuring.
            const QStringList lines =
                single ? QStringList{QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' '))}
                       : shown.split(QLatin1Char('\n'));
            for (const QString &l : lines)
                w = std::max(w, fm.horizontalAdvance(QString(l).remove(QLatin1Char('\r'))));
            h = fm.height() * int(lines.size());
        }
        rect.setWidth(w);
        rect.setHeight(h);
        return h;
    }

    // Vertical centring and bottom alignment apply only to single-line text; otherwise text starts
    // at the top.
    int vertical = Qt::AlignTop;
    if (single && (format & DT_VCENTER))
        vertical = Qt::AlignVCenter;
    else if (single && (format & DT_BOTTOM))
        vertical = Qt::AlignBottom;
    int flags = horizontal | vertical | mnemonic;
    if (single)
        flags |= Qt::TextSingleLine;
    if (wrap)
        flags |= Qt::TextWordWrap;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;
    QString shown = text;
    // The ellipsis is applied only when not wrapping, so that the text fits rect's width.
    if ((format & DT_END_ELLIPSIS) && !wrap)
        shown = fm.elidedText(text, Qt::ElideRight, std::max(0, rect.width()), mnemonic);
    QRect used;
    painter.drawText(rect, flags, shown, &used);
    return used.height();
}
