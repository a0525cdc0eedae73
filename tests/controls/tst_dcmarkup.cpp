// ctest-labels: gui
#include "src/controls/DCDraw.h"
#include "src/controls/DCImageList.h"
#include "src/controls/DCMarkup.h"
#include "src/controls/DCResources.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// Images of `size` with a magenta (masked) border and a coloured centre.
TDCImageList *makeList(int size, std::initializer_list<TColor> colors)
{
    // The list is allocated here with images of size by size, and the caller owns it; the tests
    // hold it in a unique_ptr.
    auto *list = new TDCImageList(size, size);
    for (TColor c : colors) {
        QImage bitmap(size, size, QImage::Format_RGB32);
        // The whole bitmap is filled with fuchsia first, and then only the square from 2 to size-3
        // is painted. A 16-pixel image therefore keeps a 2-pixel fuchsia frame around a 12×12
        // coloured centre.
        bitmap.fill(ColorToPixel(clFuchsia));
        for (int y = 2; y < size - 2; ++y)
            for (int x = 2; x < size - 2; ++x)
                bitmap.setPixel(x, y, ColorToPixel(c));
        // Adding with clFuchsia as the mask colour makes the frame transparent. The drawing test
        // depends on this when it finds the white canvas at an image's corner.
        list->AddMasked(bitmap, clFuchsia);
    }
    return list;
}

// Every test draws on a 400×200 white RGB32 canvas with the application font. The expected widths
// are measured with QFontMetrics on that same image, so they use the canvas's resolution.
class MarkupTest : public ::testing::Test
{
protected:
    MarkupTest()
        : canvas(400, 200, QImage::Format_RGB32)
    {
        canvas.fill(Qt::white);
        font = QApplication::font();
    }

    // The rect is empty and the last argument is false, so RenderMarkup only works out the extent
    // into size and draws nothing.
    QSize Measure(const QString &text, const TDCImageList *images = nullptr)
    {
        QPainter p(&canvas);
        p.setFont(font);
        QSize size;
        RenderMarkup(p, text, QRect(0, 0, 0, 0), size, images, DT_SINGLELINE, false);
        return size;
    }

    // The same call with true draws into rect, using a white brush and a black pen, and still
    // returns the extent it used.
    QSize Draw(const QString &text, const QRect &rect, const TDCImageList *images = nullptr)
    {
        QPainter p(&canvas);
        p.setFont(font);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        QSize size;
        RenderMarkup(p, text, rect, size, images, DT_SINGLELINE, true);
        return size;
    }

    // Gives the expected width of one run in the given style. A non-zero sizeDelta adds points to
    // the font, as the /s{+n} tag does; zero leaves the size alone.
    int Width(const QString &text, bool bold = false, bool italic = false, int sizeDelta = 0) const
    {
        QFont f = font;
        f.setBold(bold);
        f.setItalic(italic);
        if (sizeDelta)
            f.setPointSize(f.pointSize() + sizeDelta);
        return QFontMetrics(f, &canvas).horizontalAdvance(text);
    }

    // The height of one text line in the base font, which is the expected height of single-line
    // markup that has no images or offsets.
    int Height() const { return QFontMetrics(font, &canvas).height(); }

    // Converts a canvas pixel to TColor, so it compares directly with clRed, clWhite and Blend
    // results.
    TColor Pixel(int x, int y) const { return PixelToColor(canvas.pixel(x, y)); }

    QImage canvas;
    QFont font;
};

} // namespace

TEST_F(MarkupTest, ImageOffsetAndCaptionMeasureAsTheTabCaptionFormat)
{
    std::unique_ptr<TDCImageList> list(makeList(16, {clRed, clRed, clRed, clRed}));
    // The arguments expand to "/im{3}/ow{5}Caption": image 3 of the 16-pixel list, a 5-pixel
    // offset, then the caption text.
    const QSize size = Measure(QStringLiteral("/im{%1}/ow{5}%2").arg(3).arg(QStringLiteral("Caption")),
                               list.get());
    // The result is 16 for the image, plus 5 for the offset, plus the caption width, plus the 1
    // pixel that each text run adds, as the rows below confirm.
    EXPECT_EQ(size.width(), 16 + 5 + Width(QStringLiteral("Caption")) + 1);
    EXPECT_EQ(size.height(), Height());
}

TEST_F(MarkupTest, TagsChangeTheMeasuredRuns)
{
    const int h = Height();
    struct Row
    {
        const char *name;
        QString text;
        int width;
        int height;
    };
    // Each row gives a trace name, the markup, and the expected width and height; a height of -1
    // skips the height check. For example, "A/bB/b0C" makes three runs (A plain, B bold, C plain
    // again after /b0), so the width is the three widths plus 3. "/oW{3}" pulls the next run 3
    // pixels left, and "/ow{x}" moves nothing but still leaves two runs, hence +2.
    const Row rows[] = {
        {"bold stays on to the end", QStringLiteral("/bBold text"), Width(QStringLiteral("Bold text"), true) + 1, h},
        {"every run adds one pixel", QStringLiteral("A/bB/b0C"),
         Width(QStringLiteral("A")) + Width(QStringLiteral("B"), true) + Width(QStringLiteral("C")) + 3, h},
        {"a letter that is no tag shows the slash", QStringLiteral("/xAB"), Width(QStringLiteral("/xAB")) + 1, h},
        {"literal mode shows tags as text", QStringLiteral("/{/bX/}"), Width(QStringLiteral("/bX")) + 1, h},
        {"image tag without arguments is italic", QStringLiteral("/im"), Width(QStringLiteral("m"), false, true) + 1, h},
        {"a slash at the end is text", QStringLiteral("A/"), Width(QStringLiteral("A/")) + 1, h},
        {"offset right", QStringLiteral("A/ow{10}B"), Width(QStringLiteral("A")) + 1 + 10 + Width(QStringLiteral("B")) + 1, h},
        {"offset left", QStringLiteral("A/oW{3}B"), Width(QStringLiteral("A")) + 1 - 3 + Width(QStringLiteral("B")) + 1, h},
        {"offset with no number moves nothing", QStringLiteral("A/ow{x}B"), Width(QStringLiteral("A")) + Width(QStringLiteral("B")) + 2, h},
        {"offset down adds to the line", QStringLiteral("/oh{4}A"), Width(QStringLiteral("A")) + 1, h + 4},
        {"colour keeps the width", QStringLiteral("/c{clRed}A"), Width(QStringLiteral("A")) + 1, h},
        {"bigger font", QStringLiteral("/s{+4}X"), Width(QStringLiteral("X"), false, false, 4) + 1, -1},
        {"new line tag", QStringLiteral("AB/#C"), Width(QStringLiteral("AB")) + 1, 2 * h},
        {"carriage return and line feed are one break", QStringLiteral("AB\r\nC"), Width(QStringLiteral("AB")) + 1, 2 * h},
        {"a lone line feed", QStringLiteral("A\n\nB"), Width(QStringLiteral("A")) + 1, 2 * h},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QSize size = Measure(r.text);
        EXPECT_EQ(size.width(), r.width);
        // Only the bigger-font row uses -1, because its line height is not worked out here.
        if (r.height >= 0) {
            EXPECT_EQ(size.height(), r.height);
        }
    }
    // Empty markup measures 0×0, not one empty line of text height.
    EXPECT_EQ(Measure(QString()), QSize(0, 0));
}

TEST_F(MarkupTest, ImagesArePlacedOnTheLineAndGrowIt)
{
    std::unique_ptr<TDCImageList> list(makeList(32, {clRed}));
    // A 32-pixel image is taller than the text, so the line grows to 32. The image adds its own
    // width with no extra run pixel.
    EXPECT_EQ(Measure(QStringLiteral("A/ip{0}"), list.get()),
              QSize(Width(QStringLiteral("A")) + 1 + 32, 32));
    // Without a list a numbered image is nothing; an unknown resource too.
    EXPECT_EQ(Measure(QStringLiteral("/im{0}A")).width(), Width(QStringLiteral("A")) + 1);
    EXPECT_EQ(Measure(QStringLiteral("/im{NO_SUCH_BITMAP}A")).width(), Width(QStringLiteral("A")) + 1);
    QImage close;
    // The lower-case name dc_btnclose still measures as wide as the DC_BTNCLOSE bitmap, so
    // resource names match regardless of case.
    ASSERT_TRUE(LoadBitmapResource(QStringLiteral("DC_BTNCLOSE"), close));
    EXPECT_EQ(Measure(QStringLiteral("/im{dc_btnclose}")).width(), close.width());
}

TEST_F(MarkupTest, DrawnImagesLinesAndEffectsLandWhereTheyShould)
{
    // Image 0 is red and image 1 is blue. Overlay(1, 0) registers image 1 as overlay slot 0, which
    // "/im{0,0}" uses below.
    std::unique_ptr<TDCImageList> list(makeList(16, {clRed, clBlue}));
    list->Overlay(1, 0);
    // The first image covers x 10..25, and the 4-pixel offset puts the /id image at x 30. Its
    // centre column is 10 + 16 + 4 + 8 = 38, where the red is expected blended with white at 170.
    Draw(QStringLiteral("/im{0}/ow{4}/id{0, 170}"), QRect(10, 10, 200, 40), list.get());
    // The red centre spans image pixels 2..13, which are 12..23 on the canvas, so (18,18) lies
    // inside it.
    EXPECT_EQ(Pixel(18, 18), clRed);
    EXPECT_EQ(Pixel(10, 10), clWhite);                       // masked border
    EXPECT_EQ(Pixel(10 + 16 + 4 + 8, 18), Blend(clWhite, clRed, 170)); // faded

    Draw(QStringLiteral("/im{0,0}"), QRect(10, 60, 200, 40), list.get());
    EXPECT_EQ(Pixel(18, 68), clBlue); // overlay slot 0 is image 1

    Draw(QStringLiteral("/ix{0}"), QRect(10, 100, 200, 40), list.get());
    EXPECT_EQ(Pixel(12, 102), clRed);
    // The /ix image's red centre ends at (23,113). The sample at (24,114) lies one pixel beyond
    // that corner, outside the red, where the shadow colour is expected.
    EXPECT_EQ(Pixel(24, 114), TColor(0x9D8D88)); // the shadow, one pixel down and right

    // The rect spans x 200..299. The offset starts the line at 220, and it runs to the rect's
    // right edge at 299; x 300 and row 151 stay white, so the line is one pixel thick on row 150.
    Draw(QStringLiteral("/ow{20}/l{clRed}"), QRect(200, 150, 100, 30));
    EXPECT_EQ(Pixel(219, 150), clWhite);
    EXPECT_EQ(Pixel(220, 150), clRed);
    EXPECT_EQ(Pixel(299, 150), clRed);
    EXPECT_EQ(Pixel(300, 150), clWhite);
    EXPECT_EQ(Pixel(250, 151), clWhite);

    // No list is passed, so the named bitmap resource is drawn. Its masked corner at (300,10)
    // shows white, and the pixel just inside is black.
    Draw(QStringLiteral("/im{DC_BTNCLOSE}"), QRect(300, 10, 50, 20));
    EXPECT_EQ(Pixel(301, 11), clBlack);
    EXPECT_EQ(Pixel(300, 10), clWhite);
}

TEST(DCDrawPrimitives, EdgesTakeThePaletteColoursOnTheirSides)
{
    const QPalette pal = QApplication::palette();
    auto colour = [&](QPalette::ColorRole role) { return ToTColor(pal.color(role)); };
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QRect r(0, 0, 10, 10);
    // EDGE_RAISED on the whole 10×10 draws two one-pixel rings. BF_ADJUST then shrinks r by 2 on
    // each side to (2,2,6,6).
    DrawEdge(p, r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    p.end();
    EXPECT_EQ(r, QRect(2, 2, 6, 6));
    // The outer ring uses Midlight on the left and Shadow on the right; the inner ring, one pixel
    // in, uses Light and Dark.
    EXPECT_EQ(PixelToColor(image.pixel(0, 5)), colour(QPalette::Midlight));
    EXPECT_EQ(PixelToColor(image.pixel(9, 5)), colour(QPalette::Shadow));
    EXPECT_EQ(PixelToColor(image.pixel(1, 5)), colour(QPalette::Light));
    EXPECT_EQ(PixelToColor(image.pixel(8, 5)), colour(QPalette::Dark));
    // The top-right corner takes the right side's colour, so the right side covers the end of the
    // top side.
    EXPECT_EQ(PixelToColor(image.pixel(9, 0)), colour(QPalette::Shadow)); // the right side runs full height
    EXPECT_EQ(PixelToColor(image.pixel(5, 5)), clWhite);

    image.fill(Qt::white);
    QPainter q(&image);
    QRect single(0, 0, 10, 10);
    // BF_BOTTOM paints only row 9, and BF_TOP with BF_FLAT paints only row 0, so the left column
    // stays white.
    DrawEdge(q, single, BDR_SUNKENINNER, BF_BOTTOM);
    DrawEdge(q, single, BDR_SUNKENOUTER, BF_TOP | BF_FLAT);
    q.end();
    EXPECT_EQ(PixelToColor(image.pixel(5, 9)), colour(QPalette::Midlight));
    EXPECT_EQ(PixelToColor(image.pixel(5, 0)), colour(QPalette::Dark));
    EXPECT_EQ(PixelToColor(image.pixel(0, 5)), clWhite);

    // The system colour constants resolve through the application palette roles.
    EXPECT_EQ(ColorToRGB(clBtnFace), colour(QPalette::Button));
    EXPECT_EQ(ColorToRGB(clBtnShadow), colour(QPalette::Dark));
    EXPECT_EQ(ColorToRGB(clWindow), colour(QPalette::Base));
}

TEST(DCDrawPrimitives, TextExtentLeavesTheAcceleratorMarkOut)
{
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(QApplication::font());
    const QFontMetrics fm(p.font(), &image);
    QRect r(5, 5, 0, 0);
    // A single & marks an accelerator and is dropped, while && shows one &. DT_CALCRECT sets the
    // size but keeps the top-left at (5,5).
    DrawText(p, QStringLiteral("&Salvar && sair"), r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(r, QRect(5, 5, fm.horizontalAdvance(QStringLiteral("Salvar & sair")), fm.height()));
    QRect literal(0, 0, 0, 0);
    // DT_NOPREFIX keeps the & as text, so it counts in the width.
    DrawText(p, QStringLiteral("&Salvar"), literal, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_EQ(literal.width(), fm.horizontalAdvance(QStringLiteral("&Salvar")));
    QRect lines(0, 0, 0, 0);
    // Without DT_SINGLELINE, the \n splits the text into two lines.
    DrawText(p, QStringLiteral("um\ndois"), lines, DT_CALCRECT);
    EXPECT_EQ(lines.height(), 2 * fm.height());
    // The width allows one "palavra" plus 2 pixels, so word breaking puts each of the three words
    // on its own line.
    QRect wrapped(0, 0, fm.horizontalAdvance(QStringLiteral("palavra")) + 2, 0);
    DrawText(p, QStringLiteral("palavra palavra palavra"), wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(wrapped.height(), 3 * fm.height());
}

TEST(DCResources, ImageListsAndCursorsAreRegistered)
{
    TDCImageList *small = DCSmallImages();
    EXPECT_EQ(small->Count(), 13);
    // Overlay slots 0 to 3 of the small list map to images 0 to 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(small->OverlayImage(i), i);
    QImage first;
    ASSERT_TRUE(LoadBitmapResource(QStringLiteral("DC_SMALL_IMAGE00"), first));
    // The list takes its image size from the first bitmap resource.
    EXPECT_EQ(QSize(small->Width(), small->Height()), first.size());
    // Masked by the top-left pixel: the corner is transparent.
    EXPECT_EQ(qAlpha(small->Image(0).pixel(0, 0)), 0);
    EXPECT_EQ(DCDataImages()->Count(), 11);
    for (int id : {crDCSelect, crDCSelectC, crDCSelectR})
        EXPECT_TRUE(HasScreenCursor(id)) << id;
    // An id with no registered cursor gives the arrow cursor rather than failing.
    EXPECT_EQ(ScreenCursor(12345).shape(), Qt::ArrowCursor);
    for (const char *name : {"DC_BTNLEFT", "DC_BTNRIGHT", "DC_BTNCLEFT", "DC_BTNCRIGHT", "DC_BTNCLOSE"}) {
        QImage glyph;
        EXPECT_TRUE(LoadBitmapResource(QLatin1String(name), glyph)) << name;
    }
    QImage none;
    // An unknown resource name returns false.
    EXPECT_FALSE(LoadBitmapResource(QStringLiteral("DC_NOTHING"), none));
}
