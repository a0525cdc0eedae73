/*
 * Checks the DCDraw helpers by their results on small images: colour blending in its plain and
 * packed routines, bitmap blending and effects, drawing with a key colour, turning key-masked
 * bitmaps into regions, and the text and bit helpers. Images are RGB32 and colours pass through
 * ColorToPixel and PixelToColor, so each check compares TColor values that hold red in the low
 * byte. The blend tests switch the routine set with SelectBlendRoutines, and RoutineGuard puts
 * back the start-up choice when a test ends, so the other tests run with that choice.
 */
#include "src/controls/DCDraw.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QString>

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, TColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ColorToPixel(color));
    return image;
}

TColor at(const QImage &image, int x, int y)
{
    return PixelToColor(image.pixel(x, y));
}

TColor rgb(int r, int g, int b)
{
    // Packs the channels with red in the low byte and blue in the high byte, the order the cl
    // constants use here: "$FF0000" reads as clBlue below.
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// Restores the blend routine chosen at start-up.
struct RoutineGuard
{
    // Captured when the guard is built, before the test changes the selection.
    bool packed = PackedBlendSelected();
    ~RoutineGuard() { SelectBlendRoutines(packed); }
};

} // namespace

TEST(DCBlend, ChannelsWeighTheSecondColourByK)
{
    struct Row
    {
        const char *name;
        TColor x, y;
        int k;
        TColor expected;
    };
    // Every row fits (x · (255 − k) + y · k) / 256 per channel, rounded down. White with white at
    // 128 gives 255 · 255 / 256 = 254. At k 128, red 255 gives 255 · 127 / 256 = 126 and blue 255
    // gives 255 · 128 / 256 = 127.
    const Row rows[] = {
        {"white into white loses one step", clWhite, clWhite, 128, 0xFEFEFE},
        {"k 0 keeps x less one step", rgb(200, 100, 0), clBlack, 0, rgb(199, 99, 0)},
        {"k 255 takes y less one step", clBlack, rgb(0, 100, 200), 255, rgb(0, 99, 199)},
        {"channels stay apart", rgb(255, 0, 0), rgb(0, 0, 255), 128, rgb(126, 0, 127)},
        {"weight above 255 counts as 255", clBlack, clWhite, 300, 0xFEFEFE},
        {"negative weight counts as 0", clWhite, clBlack, -4, 0xFEFEFE},
    };
    // Restores the selection when the test ends, whichever routine set the loop selected last.
    RoutineGuard guard;
    for (bool packed : {false, true}) {
        SelectBlendRoutines(packed);
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(r.name) + (packed ? " (packed)" : " (plain)"));
            EXPECT_EQ(Blend(r.x, r.y, r.k), r.expected);
        }
    }
}

TEST(DCBlend, PackedRoutinesGiveThePlainResults)
{
    quint32 seed = 12345;
    // Linear congruential generator with a fixed seed, so every run checks the same 20000 triples;
    // the shift drops the low 8 bits, the least random ones.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < 20000; ++i) {
        const TColor x = next() & 0xFFFFFF;
        const TColor y = next() & 0xFFFFFF;
        const int k = int(next() % 256);
        // ASSERT stops at the first mismatch and prints the inputs in hex, so the failing case can
        // be rerun.
        ASSERT_EQ(BlendPacked(x, y, k), BlendPlain(x, y, k)) << std::hex << x << " " << y << " " << k;
    }
    for (int i = 0; i < 2000; ++i) {
        TColor colors[8];
        for (TColor &c : colors)
            c = next() & 0xFFFFFF;
        // Average8 also has a plain and a packed form, and random sets of eight colours compare
        // them.
        ASSERT_EQ(Average8Packed(colors), Average8Plain(colors));
    }
    const TColor whites[8] = {clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite, clWhite};
    // Unlike Blend, averaging eight whites loses no step.
    EXPECT_EQ(Average8(whites), clWhite);
    const TColor mixed[8] = {clRed, clRed, clRed, clRed, clBlue, clBlue, clBlue, clBlue};
    // Four reds and four blues give 255 · 4 / 8 = 127.5 in both channels, kept as 127.
    EXPECT_EQ(Average8(mixed), rgb(127, 0, 127));
}

TEST(DCBlend, BitmapsBlendOutsideTheKeyAndTakeTheSmallerSize)
{
    QImage first = filled(4, 3, rgb(0, 0, 200));
    QImage second = filled(3, 5, rgb(200, 0, 0));
    second.setPixel(1, 1, ColorToPixel(clFuchsia));
    QImage out;
    // The output takes the smaller size in each dimension, 3 × 3 from 4 × 3 and 3 × 5. A key pixel
    // in the second bitmap takes the first bitmap's pixel without blending.
    BlendBitmaps(first, &second, out, 100, clFuchsia, clBlack);
    EXPECT_EQ(out.size(), QSize(3, 3));
    EXPECT_EQ(at(out, 1, 1), rgb(0, 0, 200)); // key: the first pixel
    // The Blend arguments put the second bitmap's pixel as x and the first bitmap's pixel as y,
    // with weight 100.
    EXPECT_EQ(at(out, 0, 0), Blend(rgb(200, 0, 0), rgb(0, 0, 200), 100));

    // Without a second bitmap, a fade into the colour; key pixels stay.
    QImage glyph = filled(2, 2, clWhite);
    glyph.setPixel(1, 0, ColorToPixel(clBlack));
    // Source and destination are the same image, so the fade works in place; white is the key and
    // red is the colour faded towards.
    BlendBitmaps(glyph, nullptr, glyph, 170, clWhite, clRed);
    EXPECT_EQ(at(glyph, 0, 0), clWhite);
    EXPECT_EQ(at(glyph, 1, 0), Blend(clRed, clBlack, 170));
    // 255 · (255 − 170) / 256 = 84.66, rounded down to 84.
    EXPECT_EQ(at(glyph, 1, 0), rgb(84, 0, 0));
}

TEST(DCEffects, EachModeChangesThePixelsByItsRule)
{
    struct Row
    {
        const char *name;
        int mode;
        TColor in;
        TColor out;
    };
    // The two grey rows put the cut between red 174 and red 175. The tint rows halve red and green
    // rounding down, so 101 becomes 50.
    const Row rows[] = {
        {"grey keeps a light red byte", beGrey, rgb(175, 10, 20), rgb(175, 10, 20)},
        {"grey turns the rest mid grey", beGrey, rgb(174, 255, 255), rgb(120, 120, 120)},
        {"tint halves red and green", beTint, rgb(200, 101, 40), rgb(100, 50, 40)},
        {"tint lifts a blue 0", beTint, rgb(0, 0, 0), rgb(0, 0, 66)},
        {"tint lowers a blue 255", beTint, rgb(0, 0, 255), rgb(0, 0, 189)},
        {"copy", beCopy, rgb(1, 2, 3), rgb(1, 2, 3)},
        {"invert", beInvert, rgb(0, 100, 255), rgb(255, 155, 0)},
        {"posterize 0, 100, 255", bePosterize, rgb(0, 100, 255), rgb(123, 166, 247)},
        {"posterize 64, 128, 200", bePosterize, rgb(64, 128, 200), rgb(5, 181, 222)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The key is the top-left pixel: keep it different from the sample.
        QImage source = filled(2, 1, r.in);
        source.setPixel(0, 0, ColorToPixel(rgb(9, 9, 9)));
        QImage out;
        ApplyBitmapEffect(source, out, r.mode, clWhite);
        EXPECT_EQ(at(out, 1, 0), r.out);
    }
}

TEST(DCEffects, HatchBlurAndShadowWorkOnNeighbours)
{
    // Hatch: odd (x + y) and pixels sharing a byte with the key stay.
    QImage source = filled(3, 2, rgb(50, 60, 70));
    source.setPixel(0, 0, ColorToPixel(rgb(1, 2, 3)));      // key (top-left)
    source.setPixel(1, 1, ColorToPixel(rgb(99, 2, 98)));    // green as the key's
    QImage hatched;
    ApplyBitmapEffect(source, hatched, beHatch, clWhite);
    EXPECT_EQ(at(hatched, 0, 0), rgb(1, 2, 3));      // the key itself
    EXPECT_EQ(at(hatched, 1, 0), rgb(50, 60, 70));   // odd
    EXPECT_EQ(at(hatched, 2, 0), rgb(8, 36, 107));   // even
    EXPECT_EQ(at(hatched, 0, 1), rgb(50, 60, 70));   // odd
    EXPECT_EQ(at(hatched, 1, 1), rgb(99, 2, 98));    // even, but shares green

    // Blur: the mean of up, here, down, left and right; edges repeat.
    QImage grid = filled(3, 3, clBlack);
    grid.setPixel(1, 1, ColorToPixel(rgb(250, 0, 0)));
    grid.setPixel(1, 0, ColorToPixel(rgb(100, 0, 0)));
    // Source and destination are the same image, yet every expectation uses the original
    // neighbours, so the effect must read old pixels and not ones it has already written.
    ApplyBitmapEffect(grid, grid, beBlur, clWhite);
    EXPECT_EQ(at(grid, 1, 1), rgb((100 + 250 + 0 + 0 + 0) / 5, 0, 0));
    // At (1, 0) the missing upper neighbour repeats the pixel itself: 100 + 100 + 250 + 0 + 0 =
    // 450, and 450 / 5 = 90.
    EXPECT_EQ(at(grid, 1, 0), rgb((100 + 100 + 250 + 0 + 0) / 5, 0, 0));
    // The corner repeats itself for its missing up and left neighbours, so only the right
    // neighbour's 100 counts, giving 20.
    EXPECT_EQ(at(grid, 0, 0), rgb((0 + 0 + 0 + 0 + 100) / 5, 0, 0));

    // Shadow: the shape moved by (1, 1) in 0x9D8D88 under the source.
    QImage shape = filled(4, 4, clWhite);
    shape.setPixel(1, 1, ColorToPixel(clRed));
    QImage shadowed;
    ApplyBitmapEffect(shape, shadowed, beShadow, clWhite);
    EXPECT_EQ(at(shadowed, 1, 1), clRed);
    // (2, 2) is the red pixel moved by (1, 1); (3, 3) and (0, 0) are outside both the shape and
    // its shadow.
    EXPECT_EQ(at(shadowed, 2, 2), TColor(0x9D8D88));
    EXPECT_EQ(at(shadowed, 3, 3), clWhite);
    EXPECT_EQ(at(shadowed, 0, 0), clWhite);
}

TEST(DCEffects, TransparentDrawingLeavesTheKeyOut)
{
    QImage glyph = filled(2, 2, clFuchsia);
    glyph.setPixel(1, 0, ColorToPixel(clBlue));
    QImage target = filled(6, 6, clLime);
    {
        QPainter p(&target);
        // clWhite: the bitmap's bottom-left pixel is the key.
        DrawTransparent(p, glyph, QRect(1, 1, 4, 4), clWhite, true);
        // Drawn at natural size from (4, 4), only the glyph's four pixels fall inside the 6 × 6
        // target: blue (1, 0) lands at (5, 4) and magenta (0, 1) at (4, 5) is left out.
        DrawBitmapAt(p, glyph, QRect(4, 4, 9, 9), true, false);
    }
    EXPECT_EQ(at(target, 1, 1), clLime);
    EXPECT_EQ(at(target, 3, 1), clBlue);
    EXPECT_EQ(at(target, 4, 2), clBlue);   // stretched twice as wide
    EXPECT_EQ(at(target, 1, 3), clLime);
    EXPECT_EQ(at(target, 5, 4), clBlue);   // natural size at the corner
    EXPECT_EQ(at(target, 4, 5), clLime);
}

TEST(DCRegions, RunsOfNonKeyPixelsBecomeTheRegion)
{
    // A bitmap made only of key pixels gives a null region, the same as CreateEmptyRegion.
    EXPECT_TRUE(IsNullRegion(BitmapToRegion(filled(8, 8, clRed), clRed)));
    EXPECT_TRUE(IsNullRegion(CreateEmptyRegion()));

    QImage image = filled(6, 2, clWhite);
    for (int x : {1, 2, 4})
        image.setPixel(x, 0, ColorToPixel(clBlack));
    image.setPixel(5, 1, ColorToPixel(clRed));
    const QRegion region = BitmapToRegion(image, clWhite);
    // Each row is scanned for runs of non-key pixels. The black pixels at x 1 and 2 merge into one
    // 2 × 1 rectangle, x 4 stands alone, and the red pixel at (5, 1) counts because only white is
    // the key.
    const QRegion expected = QRegion(1, 0, 2, 1) + QRegion(4, 0, 1, 1) + QRegion(5, 1, 1, 1);
    EXPECT_EQ(region, expected);

    // A checkerboard has more runs than one batch holds.
    QImage checker = filled(100, 100, clWhite);
    // Counts the black pixels: 50 per row, 5000 in all.
    int pixels = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = (y & 1); x < 100; x += 2, ++pixels)
            checker.setPixel(x, y, ColorToPixel(clBlack));
    const QRegion big = BitmapToRegion(checker, clWhite);
    int area = 0;
    for (const QRect &r : big)
        area += r.width() * r.height();
    // The region's rectangles add up to exactly the number of black pixels.
    EXPECT_EQ(area, pixels);
    EXPECT_TRUE(big.contains(QPoint(0, 0)));
    EXPECT_FALSE(big.contains(QPoint(1, 0)));
}

TEST(DCTextHelpers, IntegerTextsAreRecognised)
{
    struct Row
    {
        const char *text;
        bool integer;
    };
    // The range is that of a signed 64-bit integer: 9223372036854775807 is accepted and one more
    // fails, while the negative bound is accepted. One leading sign is allowed; spaces,
    // separators, exponents and over-long digit strings are not.
    const Row rows[] = {
        {"0", true},
        {"-12", true},
        {"+7", true},
        {"9223372036854775807", true},
        {"9223372036854775808", false},
        {"-9223372036854775808", true},
        {"", false},
        {"-", false},
        {"1,5", false},
        {"1.5", false},
        {"1e3", false},
        {"12a", false},
        {" 12", false},
        {"1-2", false},
        {"--1", false},
        {"123456789012345678901234567890", false},
        {"1234567890123456789012345678901", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(IsIntegerText(QString::fromLatin1(r.text)), r.integer);
    }
}

TEST(DCTextHelpers, ColourTextsNameOrNumberAColour)
{
    struct Row
    {
        const char *text;
        bool ok;
        TColor color;
    };
    // Names need the cl prefix but match in any case. The $ and 0x prefixes read hexadecimal and
    // plain text reads decimal, so 255 is clRed and $FF0000 is clBlue.
    const Row rows[] = {
        {"clRed", true, clRed},
        {"CLSILVER", true, clSilver},
        {"clBtnFace", true, clBtnFace},
        {"$FF0000", true, clBlue},
        {"0x00FF00", true, clLime},
        {"255", true, clRed},
        {"-16777201", true, clBtnFace},
        {"red", false, 0},
        {"", false, 0},
        {"$GG", false, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        TColor c = 0;
        EXPECT_EQ(ColorFromText(QString::fromLatin1(r.text), c), r.ok);
        if (r.ok) {
            EXPECT_EQ(c, r.color);
        }
    }
}

TEST(DCTextHelpers, BitmapHeaderPadsRowsToFourBytes)
{
    // The header is 40 bytes; an RGB32 row of 3 pixels takes 12 bytes, so 5 rows need 60.
    const TBitmapHeader rgb32 = GetBitmapHeader(QImage(3, 5, QImage::Format_RGB32));
    EXPECT_EQ(rgb32.biSize, 40u);
    EXPECT_EQ(rgb32.biWidth, 3);
    EXPECT_EQ(rgb32.biHeight, 5);
    EXPECT_EQ(rgb32.biPlanes, 1);
    EXPECT_EQ(rgb32.biBitCount, 32);
    EXPECT_EQ(rgb32.biSizeImage, 3u * 4 * 5);
    const TBitmapHeader rgb24 = GetBitmapHeader(QImage(3, 2, QImage::Format_RGB888));
    EXPECT_EQ(rgb24.biBitCount, 24);
    EXPECT_EQ(rgb24.biSizeImage, 12u * 2); // 9 bytes padded to 12
    // 33 one-bit pixels need 5 bytes, padded to 8.
    const TBitmapHeader mono = GetBitmapHeader(QImage(33, 1, QImage::Format_Mono));
    EXPECT_EQ(mono.biSizeImage, 8u);

    quint32 bits = 0;
    // ToggleBit sets bit 3 of the zero word; its result is false, while GetBit afterwards reads
    // true.
    EXPECT_FALSE(ToggleBit(bits, 3));
    EXPECT_TRUE(GetBit(bits, 3));
    // SetBit returns the new word, which is 0 once bit 3 is cleared.
    EXPECT_EQ(SetBit(bits, 3, false), 0u);
    // 0xFF has bit 4 set, and BitValue returns that bit as its value, 0x10.
    EXPECT_EQ(BitValue(0xFF, 4), 0x10u);
    EXPECT_EQ(SwapRedBlue(0x112233), 0x332211u);
}
