#pragma once

// Drawing helpers shared by the DC control family (page control, edit
// buttons, background pictures): packed colours and their resolution,
// colour blending, bitmap effects, transparent drawing, bitmap-to-region
// conversion, text measuring, a number recogniser and the bit helpers.
//
// Colours are packed 0x00BBGGRR values; a top byte 0xFF names a system
// colour, resolved through the application's palette before any arithmetic.
// Bitmaps are opaque QImages (Format_RGB32); transparency is keyed by a
// colour as the family's glyphs and pictures expect. The edge, text and
// focus-frame primitives the family draws with are here too.

#include <QRect>
#include <QtGlobal>

class QBrush;
class QColor;
class QFont;
class QImage;
class QPainter;
class QPalette;
class QRegion;
class QString;

using TColor = quint32;

// Plain colours (the names the caption markup and stored form data use).
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// System colours: 0xFF000000 plus the index of the setting.
constexpr TColor clScrollBar = 0xFF000000;
constexpr TColor clBackground = 0xFF000001;
constexpr TColor clActiveCaption = 0xFF000002;
constexpr TColor clInactiveCaption = 0xFF000003;
constexpr TColor clMenu = 0xFF000004;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowFrame = 0xFF000006;
constexpr TColor clMenuText = 0xFF000007;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clCaptionText = 0xFF000009;
constexpr TColor clActiveBorder = 0xFF00000A;
constexpr TColor clInactiveBorder = 0xFF00000B;
constexpr TColor clAppWorkSpace = 0xFF00000C;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clBtnShadow = 0xFF000010;
constexpr TColor clGrayText = 0xFF000011;
constexpr TColor clBtnText = 0xFF000012;
constexpr TColor clInactiveCaptionText = 0xFF000013;
constexpr TColor clBtnHighlight = 0xFF000014;
constexpr TColor cl3DDkShadow = 0xFF000015;
constexpr TColor cl3DLight = 0xFF000016;
constexpr TColor clInfoText = 0xFF000017;
constexpr TColor clInfoBk = 0xFF000018;

// Resolves a system colour through `palette` (the application's when none
// is given); a plain colour is returned without its top byte.
TColor ColorToRGB(TColor color);
TColor ColorToRGB(TColor color, const QPalette &palette);
QColor ToQColor(TColor color);
TColor ToTColor(const QColor &color);
// 0xFFRRGGBB pixel of a resolved colour, and back.
quint32 ColorToPixel(TColor color);
TColor PixelToColor(quint32 pixel);
// A colour name ("clRed", "clBtnFace", case-insensitive) or a number
// (decimal, "$hex" or "0xhex"). False for anything else.
bool ColorFromText(const QString &text, TColor &color);

// Per channel (x·(255 - k) + y·k) >> 8: k (0..255) is the share of y.
TColor Blend(TColor x, TColor y, int k);
// Per channel the sum of the eight colours >> 3.
TColor Average8(const TColor colors[8]);
// Chooses the routines Blend and Average8 run: the packed ones (three
// channels in one 64-bit word) when the processor has packed arithmetic,
// the plain ones otherwise. Both give the same result. The start-up calls
// this with what the processor information reports.
void SelectBlendRoutines(bool packed);
bool PackedBlendSelected();
TColor BlendPlain(TColor x, TColor y, int k);
TColor BlendPacked(TColor x, TColor y, int k);
TColor Average8Plain(const TColor colors[8]);
TColor Average8Packed(const TColor colors[8]);

// Destination := the first bitmap blended with the second (a second pixel
// equal to `key` keeps the first pixel, any other gives Blend(second, first,
// k)), or without a second bitmap every first pixel other than `key` faded
// into `color` (Blend(color, pixel, k)). The destination takes the smaller
// size of the two. `destination` may be `first`.
void BlendBitmaps(const QImage &first, const QImage *second, QImage &destination, int k,
                  TColor key, TColor color);

enum TBitmapEffect {
    beGrey = 0,
    beTint = 1,
    beCopy = 2,
    beInvert = 3,
    bePosterize = 4,
    beHatch = 5,
    beBlur = 6,
    beShadow = 7,
};
// Applies effect `mode` (0..7) of `source` into `destination` (which may be
// the source). A key of clWhite stands for the source's top-left pixel.
void ApplyBitmapEffect(const QImage &source, QImage &destination, int mode, TColor key);

// Draws `bitmap` leaving out the pixels of colour `key` (clWhite: the
// bitmap's bottom-left pixel), stretched to `rect` or at its natural size
// at the rectangle's top-left.
void DrawTransparent(QPainter &painter, const QImage &bitmap, const QRect &rect, TColor key,
                     bool stretch);
// Draws `bitmap`, transparent (keyed by its bottom-left pixel) or opaque,
// stretched to `rect` or at its natural size at its top-left.
void DrawBitmapAt(QPainter &painter, const QImage &bitmap, const QRect &rect, bool transparent,
                  bool stretch);
// The bitmap as an ARGB image whose `key` pixels are transparent.
QImage MaskedImage(const QImage &bitmap, TColor key);
// The key a bitmap is drawn transparently with: its bottom-left pixel.
TColor TransparentColorOf(const QImage &bitmap);

// The region of every pixel that differs from `key`, one rectangle per run
// of a scan line. Empty (no region) when every pixel is the key.
QRegion BitmapToRegion(const QImage &bitmap, TColor key);
QRegion CreateEmptyRegion();
bool IsNullRegion(const QRegion &region);

// Extent of a text in the painter's font.
int TextWidthOf(QPainter &painter, const QString &text);
int TextHeightOf(QPainter &painter, const QString &text);
// Height of a text in `font` on `painter`'s device, or on the screen.
int TextHeightIn(const QFont &font, const QString &text, QPainter *painter);

// Lets pending repaints run: waits 20 ms, then delivers queued update
// requests only (no input, no timers).
void ProcessPaintMessages();

// True for a text that reads as a whole number: sign? digits, at most 30
// digits, within 64 bits. Decimal or exponent parts make it no integer.
bool IsIntegerText(const QString &text);

// The 40-byte header describing a bitmap: width, height, one plane, bits
// per pixel and the image size (rows padded to 32 bits × height).
struct TBitmapHeader
{
    quint32 biSize = 40;
    qint32 biWidth = 0;
    qint32 biHeight = 0;
    quint16 biPlanes = 1;
    quint16 biBitCount = 0;
    quint32 biCompression = 0;
    quint32 biSizeImage = 0;
    qint32 biXPelsPerMeter = 0;
    qint32 biYPelsPerMeter = 0;
    quint32 biClrUsed = 0;
    quint32 biClrImportant = 0;
};
TBitmapHeader GetBitmapHeader(const QImage &bitmap);

// The small helpers of the family.
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline bool GetBit(quint32 value, int bit) { return (value >> bit) & 1u; }
inline quint32 SetBit(quint32 value, int bit, bool on)
{
    return on ? (value | (1u << bit)) : (value & ~(1u << bit));
}
inline quint32 BitValue(quint32 value, int bit) { return value & (1u << bit); }
// Flips bit `bit` of `value` and returns its old state.
inline bool ToggleBit(quint32 &value, int bit)
{
    const bool old = GetBit(value, bit);
    value ^= 1u << bit;
    return old;
}
template<typename T>
inline T Choose(bool flag, T whenTrue, T whenFalse)
{
    return flag ? whenTrue : whenFalse;
}
inline TColor SwapRedBlue(TColor c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

// Edge kinds and side flags of DrawEdge.
enum : unsigned {
    BDR_RAISEDOUTER = 0x0001,
    BDR_SUNKENOUTER = 0x0002,
    BDR_RAISEDINNER = 0x0004,
    BDR_SUNKENINNER = 0x0008,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    BF_LEFT = 0x0001,
    BF_TOP = 0x0002,
    BF_RIGHT = 0x0004,
    BF_BOTTOM = 0x0008,
    BF_TOPLEFT = BF_TOP | BF_LEFT,
    BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
    BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
    BF_MIDDLE = 0x0800,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};
// Draws 3-D edges on the given sides of `rect`: an outer edge along the
// border and an inner one a pixel inside (a single kind lies on the
// border). Raised: light top-left, dark bottom-right; sunken the reverse.
// Flat edges are drawn in the button shadow colour, mono ones in the window
// frame colour. BF_ADJUST shrinks `rect` by the width drawn.
void DrawEdge(QPainter &painter, QRect &rect, unsigned edge, unsigned flags);
inline void DrawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned flags)
{
    QRect r = rect;
    DrawEdge(painter, r, edge, flags);
}
// A one-pixel outline inside `rect`.
void FrameRect(QPainter &painter, const QRect &rect, const QColor &color);
// A dotted outline inside `rect`: pixels alternate black and `background`.
void DrawDottedFrame(QPainter &painter, const QRect &rect, const QColor &background);
// A 2 × 2 checker of `a` (even pixels) and `b` (odd pixels).
QBrush CheckerBrush(const QColor &a, const QColor &b);
// The painter's brush colour (white without a brush), as a canvas has one.
QColor BrushColor(const QPainter &painter);
// Takes `region` out of the painter's clip region.
void ExcludeClipRegion(QPainter &painter, const QRegion &region);

// Text formats of DrawText.
enum : unsigned {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_NOCLIP = 0x0100,
    DT_CALCRECT = 0x0400,
    DT_NOPREFIX = 0x0800,
    DT_END_ELLIPSIS = 0x8000,
};
// Draws `text` in `rect` with the painter's font and pen by `format`; an
// "&" marks the next character as the accelerator (underlined) unless
// DT_NOPREFIX. With DT_CALCRECT nothing is drawn and `rect` is set to the
// text's extent (its left and top kept). Returns the text height.
int DrawText(QPainter &painter, const QString &text, QRect &rect, unsigned format);
