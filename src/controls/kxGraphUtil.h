#pragma once

// The gradient fill of the program's buttons and the small helpers that go
// with it. Rectangles follow the platform's convention: right and bottom are
// exclusive, so RectLTRB(4, 4, 71, 21) is 67 x 17 pixels.

#include "src/controls/ColorUtil.h"

#include <QRect>

#include <vector>

class QPainter;

namespace ui {

struct TGradientBand
{
    QRect rect;
    TColor color; // plain 0x00BBGGRR
};

// The bands FillGradientRect paints, in order, the remainder strip last.
// Direction 0: start colour at the top, end colour at the bottom; 1: end at
// the top, start at the bottom; 2: start at the left, end at the right; 3:
// end at the left, start at the right; any other value counts as 0.
std::vector<TGradientBand>
GradientBands(const QRect &rect, TColor start, TColor end, quint8 direction, quint8 steps);

} // namespace ui

// Fills the rectangle with GradientBands (an empty rectangle is left alone;
// fewer than 2 steps fill it with the start colour).
void FillGradientRect(QPainter &canvas,
                      const QRect &rect,
                      ui::TColor startColor,
                      ui::TColor endColor,
                      quint8 direction,
                      quint8 steps);

int Max(int a, int b);
int Min(int a, int b);
int RectHeight(const QRect &rect);
int RectWidth(const QRect &rect);

// A rectangle given by its edges, right and bottom exclusive.
inline QRect RectLTRB(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// number × numerator / denominator in 64 bits, rounded to the nearest
// integer (halves away from zero); -1 for a zero denominator.
int MulDiv(int number, int numerator, int denominator);
