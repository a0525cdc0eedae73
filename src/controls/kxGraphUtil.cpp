/*
 * Splits a rectangle into solid bands whose colours step from one colour to another, so a gradient
 * can be painted with plain fills; FillGradientRect paints the bands GradientBands returns, and
 * MulDiv rounds each channel's share.
 */
#include "src/controls/kxGraphUtil.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace ui {
namespace {

struct Rgb
{
    int r, g, b;
};

Rgb rgbOf(TColor color)
{
    const QColor c = toQColor(color);
    return {c.red(), c.green(), c.blue()};
}

} // namespace

std::vector<TGradientBand>
GradientBands(const QRect &rect, TColor start, TColor end, quint8 direction, quint8 steps)
{
    std::vector<TGradientBand> bands;
    if (rect.width() <= 0 || rect.height() <= 0)
        return bands;
    const Rgb a = rgbOf(start);
    const Rgb b = rgbOf(end);
    if (steps < 2) {
        bands.push_back({rect, rgb(a.r, a.g, a.b)});
        return bands;
    }
    if (direction > 3)
        direction = 0;
    // Directions 1 and 3 swap the roles of the two colours, so the interpolation always runs from
    // the first band to the last.
    const bool reversed = direction == 1 || direction == 3;
    const bool vertical = direction == 0 || direction == 1;
    const Rgb base = reversed ? b : a;
    const Rgb diff = reversed ? Rgb{a.r - b.r, a.g - b.g, a.b - b.b}
                              : Rgb{b.r - a.r, b.g - a.g, b.b - a.b};
    const int length = vertical ? rect.height() : rect.width();
    // At least 2 bands and at most one per pixel: a height of 17 with 5 steps gives n = 5, bands
    // of 3 pixels and a 2-pixel remainder; a 1-pixel length gives n = 2 and band 0, so only the
    // remainder strip is made.
    const int n = std::max(std::min(int(steps), length), 2);
    const int band = length / n;
    const auto strip = [&](int from, int size) {
        return vertical ? QRect(rect.left(), rect.top() + from, rect.width(), size)
                        : QRect(rect.left() + from, rect.top(), size, rect.height());
    };
    if (band > 0) {
        for (int i = 0; i < n; ++i) {
            // Band i gets i/(n-1) of the difference, so band 0 is the base colour and band n-1
            // exactly the other one; with n = 5 and a red difference of 255 the reds added are 0,
            // 64, 128, 191, 255.
            const TColor color = rgb(base.r + MulDiv(i, diff.r, n - 1),
                                     base.g + MulDiv(i, diff.g, n - 1),
                                     base.b + MulDiv(i, diff.b, n - 1));
            bands.push_back({strip(i * band, band), color});
        }
    }
    const int rest = length % n;
    if (rest > 0) {
        const Rgb last = reversed ? a : b;
        bands.push_back({strip(length - rest, rest), rgb(last.r, last.g, last.b)});
    }
    return bands;
}

} // namespace ui

void FillGradientRect(QPainter &canvas,
                      const QRect &rect,
                      ui::TColor startColor,
                      ui::TColor endColor,
                      quint8 direction,
                      quint8 steps)
{
    for (const ui::TGradientBand &band :
         ui::GradientBands(rect, startColor, endColor, direction, steps))
        canvas.fillRect(band.rect, ui::toQColor(band.color));
}

int Max(int a, int b)
{
    return a > b ? a : b;
}

int Min(int a, int b)
{
    return a < b ? a : b;
}

int RectHeight(const QRect &rect)
{
    return rect.height();
}

int RectWidth(const QRect &rect)
{
    return rect.width();
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const long long p = std::llabs(product);
    const long long d = std::llabs(static_cast<long long>(denominator));
    // Adding half the divisor before dividing the absolute values rounds to nearest with halves
    // away from zero: 3/2 gives 2 and -3/2 gives -2.
    const long long q = (p + d / 2) / d;
    return int(negative ? -q : q);
}
