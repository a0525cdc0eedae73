#pragma once

// Colours, fonts, image lists and the painting surface the grid works with.
// A TColor is either an RGB value (0x00BBGGRR) or a system colour resolved
// through the widget's palette at paint time, so "follow the system" values
// keep that meaning until they are drawn; clNone and clDefault are markers
// that the properties using them resolve by their own rules.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QImage;
class QPainter;
class QPalette;

using TColor = std::int32_t;

constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clOlive = RGBColor(128, 128, 0);
constexpr TColor clGray = RGBColor(128, 128, 128);
constexpr TColor clSilver = RGBColor(192, 192, 192);

constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;

inline bool IsSystemColor(TColor c)
{
    return (std::uint32_t(c) & 0xFF000000u) == 0xFF000000u;
}

// The colour drawn for c; system colours come from the palette. clNone and
// clDefault have no colour of their own and give a transparent colour.
QColor ColorToQColor(TColor c, const QPalette &palette);
QColor ColorToQColor(TColor c);
TColor QColorToColor(const QColor &color);
// The RGB value of a colour (system colours resolved through the
// application palette), as 0x00BBGGRR.
TColor ColorToRGB(TColor c);

// Lightens (positive) or darkens (negative) a colour on the 0..240
// hue-luminance-saturation scale, as the button-shadow colour is the
// button face at -50.
TColor ColorAdjustLuma(TColor c, int luma);

// Whether the platform's visual style draws the fixed cells, check boxes and
// buttons. On by default: the widget style is the desktop's theme. Tests and
// settings switch it off to get the classic 3-D look.
bool ThemesActive();
void SetThemesActive(bool active);

// A font with a colour and a change notification, as the grid's settings
// objects share it between owners.
class TFont
{
public:
    TFont();
    explicit TFont(const QFont &font, TColor color = clWindowText);
    // Copies carry font and colour only; the change notification stays with
    // the object it was attached to.
    TFont(const TFont &other)
        : m_font(other.m_font)
        , m_color(other.m_color)
    {}
    TFont &operator=(const TFont &other)
    {
        m_font = other.m_font;
        m_color = other.m_color;
        return *this;
    }

    const QFont &Font() const { return m_font; }
    void SetFont(const QFont &font);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    QString Name() const { return m_font.family(); }
    void SetName(const QString &name);
    // Height in pixels (negative: character height, as the form resources give it).
    int Height() const;
    void SetHeight(int height);
    int Size() const { return m_font.pointSize(); }
    void SetSize(int points);
    bool Bold() const { return m_font.bold(); }
    void SetBold(bool bold);

    // Copies font and colour and fires the change notification when they differ.
    void Assign(const TFont &other);
    // Copies without firing (a default font refreshed from its source).
    void AssignSilently(const TFont &other);
    bool operator==(const TFont &other) const;
    bool operator!=(const TFont &other) const { return !(*this == other); }

    std::function<void()> OnChange;

private:
    void changed();

    QFont m_font;
    TColor m_color = clWindowText;
};

// Square images of one size; images that were built from a bitmap strip have
// their transparent colour masked out.
class TXImageList : public QObject
{
    Q_OBJECT

public:
    explicit TXImageList(int width = 16, int height = 16, QObject *parent = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    TColor BkColor() const { return m_bkColor; }
    void SetBkColor(TColor color) { m_bkColor = color; }

    void Add(const QPixmap &image);
    // Splits a horizontal strip into images of the list's width; pixels of
    // the transparent colour become transparent.
    void AddStrip(const QImage &strip, TColor transparent);
    void Clear() { m_images.clear(); }
    const QPixmap &Image(int index) const { return m_images.at(size_t(index)); }
    // Draws an image; a disabled image is blended half with blend.
    void Draw(QPainter &painter, int x, int y, int index, bool enabled = true,
              TColor blend = clNone) const;

private:
    int m_width;
    int m_height;
    TColor m_bkColor = clNone;
    std::vector<QPixmap> m_images;
};

enum TBrushStyle { bsSolid, bsClear };

struct TBrush
{
    TColor Color = clWindow;
    TBrushStyle Style = bsSolid;
};

// The painting surface of one cell: the painter plus the brush and font the
// drawing routines and the application's drawing handlers use.
class TCanvas
{
public:
    TCanvas(QPainter &painter, const QPalette &palette);

    QPainter &Painter() const { return *m_painter; }
    const QPalette &Palette() const { return *m_palette; }
    QColor Resolve(TColor c) const;
    // Applies Font to the painter and returns its metrics-bearing font.
    void ApplyFont() const;
    void FillRect(const QRect &rect) const;
    int TextWidth(const QString &text) const;
    int TextHeight(const QString &text) const;

    TBrush Brush;
    TFont Font;
    bool RightToLeft = false;

private:
    QPainter *m_painter;
    const QPalette *m_palette;
};

// 3-D edges in the platform's classic look.
enum TEdgeKind : unsigned {
    edRaisedOuter = 0x1,
    edSunkenOuter = 0x2,
    edRaisedInner = 0x4,
    edSunkenInner = 0x8,
    edRaised = edRaisedOuter | edRaisedInner,
    edSunken = edSunkenOuter | edSunkenInner,
    edEtched = edSunkenOuter | edRaisedInner,
    edBump = edRaisedOuter | edSunkenInner,
};
enum TEdgeSide : unsigned {
    esLeft = 0x1,
    esTop = 0x2,
    esRight = 0x4,
    esBottom = 0x8,
    esTopLeft = esLeft | esTop,
    esBottomRight = esRight | esBottom,
    esRect = esTopLeft | esBottomRight,
    esSoft = 0x100, // inner edges take the softer colours
    esFlat = 0x200, // one colour per edge (button shadow)
    esMono = 0x400, // black
    esAdjust = 0x800, // the rectangle shrinks by what was drawn
};
// Draws the edge and returns the rectangle inside it.
QRect DrawEdge(QPainter &painter, const QRect &rect, unsigned edge, unsigned sides,
               const QPalette &palette);
