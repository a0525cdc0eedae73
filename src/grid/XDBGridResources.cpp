/*
 * Draws the grid's glyph strips pixel by pixel in code and keeps each one by name after its first
 * drawing. Each strip is an RGB32 image filled with olive, with image i drawn at x offset i times
 * the cell size. Small helpers set clipped pixels, inclusive lines, filled rectangles and solid
 * triangles, and the three strip builders combine them into indicators, check boxes and sort
 * markers. LoadGridBitmap picks the builder by name and caches its result.
 */
#include "src/grid/XDBGridResources.h"

#include <QHash>
#include <QPainter>
#include <QPolygon>

#include <cstdlib>

namespace {

// Every strip is filled with this colour first, so any pixel that no shape covers keeps it.
const QRgb kOlive = qRgb(128, 128, 0);

void put(QImage &img, int x, int y, QRgb c)
{
    // Pixels outside the image are dropped, so shapes near a cell's edge are cut off rather than
    // written out of range.
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        img.setPixel(x, y, c);
}

void hline(QImage &img, int x1, int x2, int y, QRgb c)
{
    // Both ends are inclusive; hline(img, 5, 9, y, c) sets 5 pixels.
    for (int x = x1; x <= x2; ++x)
        put(img, x, y, c);
}

void vline(QImage &img, int x, int y1, int y2, QRgb c)
{
    for (int y = y1; y <= y2; ++y)
        put(img, x, y, c);
}

void rect(QImage &img, int x1, int y1, int x2, int y2, QRgb c)
{
    // A filled rectangle, inclusive on all four sides.
    for (int y = y1; y <= y2; ++y)
        hline(img, x1, x2, y, c);
}

// Solid triangles of the indicator glyphs, cell-relative.
void triangleRight(QImage &img, int ox, int cx, int cy, int h, QRgb c)
{
    // Column i is 2(h - i) + 1 pixels tall and shrinks as x grows, so the apex points right. With
    // h 4, cx 5 and cy 7, x 5 spans y 3..11 and x 9 is the single pixel at y 7.
    for (int i = 0; i <= h; ++i)
        vline(img, ox + cx + i, cy - (h - i), cy + (h - i), c);
}

void triangleDown(QImage &img, int ox, int cx, int cy, int h, QRgb c)
{
    // Row i is 2(h - i) + 1 wide, from 9 pixels at cy down to 1 pixel at cy + h when h is 4, so
    // the apex points down.
    for (int i = 0; i <= h; ++i)
        hline(img, ox + cx - (h - i), ox + cx + (h - i), cy + i, c);
}

void triangleUp(QImage &img, int ox, int cx, int cy, int h, QRgb c)
{
    // Rows widen from one pixel at cy to 2h + 1 at cy + h, so the apex points up.
    for (int i = 0; i <= h; ++i)
        hline(img, ox + cx - i, ox + cx + i, cy + i, c);
}

void triangleLeft(QImage &img, int ox, int cx, int cy, int h, QRgb c)
{
    // Columns widen from one pixel at ox + cx to the right, so the apex points left.
    for (int i = 0; i <= h; ++i)
        vline(img, ox + cx + i, cy - i, cy + i, c);
}

QImage indicators()
{
    const int s = 16;
    // 20 cells of 16 pixels give a 320 by 16 strip.
    QImage img(s * 20, s, QImage::Format_RGB32);
    img.fill(kOlive);
    const QRgb k = qRgb(0, 0, 0);
    for (int i = 0; i < 20; ++i) {
        const int o = i * s;
        switch (i) {
        case 0: // browse: the current record
            triangleRight(img, o, 5, 7, 4, k);
            break;
        case 1: // edit: an I-beam
            hline(img, o + 5, o + 9, 3, k);
            vline(img, o + 7, 3, 12, k);
            hline(img, o + 5, o + 9, 12, k);
            break;
        case 2: // insert: an asterisk
            vline(img, o + 7, 3, 11, k);
            hline(img, o + 3, o + 11, 7, k);
            // The two diagonals through the centre pixel (7, 7) complete the asterisk.
            for (int d = -3; d <= 3; ++d) {
                put(img, o + 7 + d, 7 + d, k);
                put(img, o + 7 + d, 7 - d, k);
            }
            break;
        case 3: // multi-selected row
            rect(img, o + 5, 5, o + 9, 9, k);
            break;
        case 4: // current and multi-selected
            // The triangle moves left to cx 3 so the small square at x 10..12 fits beside it.
            triangleRight(img, o, 3, 7, 4, k);
            rect(img, o + 10, 6, o + 12, 8, k);
            break;
        case 5: // down-pointing triangle (corner)
            triangleDown(img, o, 7, 5, 4, k);
            break;
        case 6: // selection anchor: a hollow square
            hline(img, o + 4, o + 10, 4, k);
            hline(img, o + 4, o + 10, 10, k);
            vline(img, o + 4, 4, 10, k);
            vline(img, o + 10, 4, 10, k);
            break;
        case 7: // anchor and multi-selected
            hline(img, o + 3, o + 11, 3, k);
            hline(img, o + 3, o + 11, 11, k);
            vline(img, o + 3, 3, 11, k);
            vline(img, o + 11, 3, 11, k);
            rect(img, o + 5, 5, o + 9, 9, k);
            break;
        case 8:
            triangleUp(img, o, 7, 5, 4, k);
            break;
        case 9:
            triangleDown(img, o, 7, 6, 4, k);
            break;
        case 10:
            triangleLeft(img, o, 5, 7, 4, k);
            break;
        case 11:
            triangleRight(img, o, 6, 7, 4, k);
            break;
        case 12: // check
            for (int d = 0; d < 3; ++d) {
                put(img, o + 4 + d, 7 + d, k);
                put(img, o + 4 + d, 8 + d, k);
            }
            for (int d = 0; d < 5; ++d) {
                put(img, o + 7 + d, 9 - d, k);
                put(img, o + 7 + d, 10 - d, k);
            }
            break;
        case 13: // cross
            for (int d = -3; d <= 3; ++d) {
                put(img, o + 7 + d, 7 + d, k);
                put(img, o + 7 + d, 7 - d, k);
                // A second copy one pixel to the right makes both strokes two pixels thick.
                put(img, o + 8 + d, 7 + d, k);
                put(img, o + 8 + d, 7 - d, k);
            }
            break;
        case 14: // square
            rect(img, o + 4, 4, o + 11, 11, k);
            break;
        case 15: // circle
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                    if ((x - 7) * (x - 7) + (y - 7) * (y - 7) <= 16)
                        put(img, o + x, y, k);
            break;
        case 16: // triangle
            // With h 6 the apex sits at y 4 and the base at y 10 spans 13 pixels, x 1..13.
            triangleUp(img, o, 7, 4, 6, k);
            break;
        case 17: // plus
            rect(img, o + 7, 3, o + 8, 12, k);
            rect(img, o + 3, 7, o + 12, 8, k);
            break;
        case 18: // minus
            rect(img, o + 3, 7, o + 12, 8, k);
            break;
        case 19: // exclamation mark
            rect(img, o + 7, 2, o + 8, 9, k);
            rect(img, o + 7, 11, o + 8, 12, k);
            break;
        }
    }
    return img;
}

QImage checkBoxes()
{
    const int s = 13;
    QImage img(s * 9, s, QImage::Format_RGB32);
    img.fill(kOlive);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb gray = qRgb(192, 192, 192);
    const QRgb mark = qRgb(0, 0, 0);
    const QRgb grayMark = qRgb(128, 128, 128);
    for (int kind = 0; kind < 3; ++kind) {
        for (int state = 0; state < 3; ++state) {
            // Cell index is kind * 3 + state, so kind 1 in state 2 is cell 5 at offset 65.
            const int o = (kind * 3 + state) * s;
            const bool grayed = state == 2;
            // The box face covers x 2..10 and y 2..10; state 2 paints it gray and its mark in dark
            // gray, and state 0 leaves the face unmarked.
            rect(img, o + 2, 2, o + 10, 10, grayed ? gray : white);
            if (state == 0)
                continue;
            const QRgb c = grayed ? grayMark : mark;
            if (kind == 0) {
                for (int d = 0; d < 3; ++d)
                    vline(img, o + 3 + d, 5 + d, 7 + d, c);
                for (int d = 0; d < 4; ++d)
                    vline(img, o + 6 + d, 6 - d, 8 - d, c);
            } else if (kind == 1) {
                for (int d = 0; d < 5; ++d) {
                    put(img, o + 4 + d, 4 + d, c);
                    put(img, o + 4 + d, 8 - d, c);
                    put(img, o + 5 + d, 4 + d, c);
                    put(img, o + 5 + d, 8 - d, c);
                }
            } else {
                rect(img, o + 4, 4, o + 8, 8, c);
            }
        }
    }
    return img;
}

// 3x5 digits 1..9, one bit per pixel, rows top to bottom.
const unsigned short kDigits[10] = {
    0x7B6F, 0x2492, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF,
};

void digit(QImage &img, int x, int y, int n, QRgb c)
{
    // n indexes a 10-entry table, so it must lie in 0..9.
    const unsigned short bits = kDigits[n];
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (bits & (1u << (14 - (row * 3 + col))))
                put(img, x + col, y + row, c);
}

QImage markers()
{
    using namespace markerkeys;
    const int s = 16;
    QImage img(s * 20, s, QImage::Format_RGB32);
    img.fill(kOlive);
    const QRgb face = qRgb(0, 255, 0);
    const QRgb lightHi = qRgb(0, 255, 255);
    const QRgb lightEdge = qRgb(0, 128, 128);
    const QRgb darkEdge = qRgb(0, 0, 255);
    const QRgb darkShadow = qRgb(0, 0, 128);
    for (int i = 0; i < 20; ++i) {
        const int o = i * s;
        // Odd cells are descending and each pair of cells shares a number, 0 to 9.
        const bool descending = i % 2 == 1;
        const int number = i / 2; // 0: no number
        // A numbered marker moves its triangle right to centre x 9, leaving x 1..3 for the digit.
        const int cx = number ? 9 : 7;
        // Triangle 9 wide and 5 high, outlined in the key colours.
        for (int r = 0; r < 5; ++r) {
            // Ascending rows widen from the apex at y 5 to the base at y 9, and descending rows
            // narrow from y 5 to y 9.
            const int half = descending ? 4 - r : r;
            const int y = 5 + r;
            hline(img, o + cx - half, o + cx + half, y, face);
            put(img, o + cx - half, y, descending ? lightEdge : lightHi);
            put(img, o + cx + half, y, descending ? darkShadow : darkEdge);
        }
        const int baseY = descending ? 5 : 9;
        // The base row is redrawn in one colour: the top row in the light highlight when
        // descending, the bottom row in the dark shadow when ascending.
        hline(img, o + cx - 4, o + cx + 4, baseY, descending ? lightHi : darkShadow);
        if (number)
            digit(img, o + 1, 5, number, darkShadow);
    }
    return img;
}

} // namespace

QImage LoadGridBitmap(const QString &name)
{
    // Each strip is built on its first request only.
    static QHash<QString, QImage> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it.value();
    QImage img;
    if (name == QLatin1String("XDBINDICATORS"))
        img = indicators();
    else if (name == QLatin1String("XDBCHECKBOXES"))
        img = checkBoxes();
    else if (name == QLatin1String("XDBMARKERS"))
        img = markers();
    // Unknown names give a null image that is never cached, so every such call returns a null
    // image again.
    if (!img.isNull())
        cache.insert(name, img);
    return img;
}
