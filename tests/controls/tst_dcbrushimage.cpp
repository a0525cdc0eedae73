// ctest-labels: gui
#include "src/controls/DCBrushImage.h"
#include "src/controls/DCImageList.h"
#include "src/controls/DCPageControl.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

namespace {

// 4 × 4 blue with a magenta bottom-left pixel, the key it is drawn with.
QImage picture()
{
    // RGB32 lets setPixel take the packed values ColorToPixel gives. Besides the magenta key at
    // (0, 3), the opposite corner (3, 3) is red, which lets the tests tell which picture pixel
    // lands where.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(ColorToPixel(clBlue));
    image.setPixel(0, 3, ColorToPixel(clFuchsia));
    image.setPixel(3, 3, ColorToPixel(clRed));
    return image;
}

// Paints `brush` into `target` of a 40 × 30 yellow-brushed canvas.
QImage paint(TDCBrushImage &brush, const QRect &target, const QRect &origin)
{
    // White marks pixels the brush image never touched. Yellow, set as the painter's brush, is
    // what the tests expect in the target around the picture and under key pixels.
    QImage canvas(40, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setBrush(ToQColor(clYellow));
    brush.Paint(p, target, origin);
    return canvas;
}

TColor at(const QImage &image, int x, int y)
{
    return PixelToColor(image.pixel(x, y));
}

} // namespace

TEST(DCBrushImage, PlacementsPutThePictureInItsCornerAndBrushTheRest)
{
    struct Row
    {
        const char *name;
        TPictureDispay display;
        QPoint at;
    };
    // With a 4 × 4 picture in this 20 × 10 target, the expected corners follow from the edges: the
    // centre is (5 + 16 / 2, 5 + 6 / 2) = (13, 8), the right edge gives x 5 + 20 − 4 = 21 and the
    // bottom edge gives y 5 + 10 − 4 = 11.
    const QRect target(5, 5, 20, 10);
    const Row rows[] = {
        {"centre", pdCenter, QPoint(13, 8)},
        {"top left", pdTopLeft, QPoint(5, 5)},
        {"top right", pdTopRight, QPoint(21, 5)},
        {"bottom left", pdBottomLeft, QPoint(5, 11)},
        {"bottom right", pdBottomRight, QPoint(21, 11)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TDCBrushImage brush;
        brush.SetBitmap(picture());
        brush.SetDisplay(r.display);
        const QImage out = paint(brush, target, target);
        EXPECT_EQ(at(out, r.at.x(), r.at.y()), clBlue);
        EXPECT_EQ(at(out, r.at.x() + 3, r.at.y() + 3), clRed);
        EXPECT_EQ(at(out, r.at.x(), r.at.y() + 3), clYellow); // the key shows the brush
        // The pixel left of the picture is brushed yellow, except for the left placements at x 5,
        // where x 4 lies outside the target and stays white.
        EXPECT_EQ(at(out, r.at.x() - 1, r.at.y()), r.at.x() == 5 ? clWhite : clYellow);
        EXPECT_EQ(at(out, 4, 4), clWhite); // nothing outside the target
    }
}

TEST(DCBrushImage, TilesFollowTheDeviceOriginOrTheScrollOrigin)
{
    TDCBrushImage brush;
    brush.SetBitmap(picture());
    const QRect target(5, 5, 20, 10);
    // Tiling is the display at start, since the setters test shows that SetDisplay(pdTile) reports
    // no change.
    QImage out = paint(brush, target, target);
    // The pattern starts at the canvas origin: (7, 7) is the picture's (3, 3).
    EXPECT_EQ(at(out, 7, 7), clRed);
    // (8, 11) maps to picture pixel (0, 3), the magenta key, yet the tiles draw it as it is.
    EXPECT_EQ(at(out, 8, 11), clFuchsia); // tiles are opaque
    // x 26 lies past the target's right edge at x 24.
    EXPECT_EQ(at(out, 26, 5), clWhite);

    brush.SetOptions(boScrollable);
    // The scroll origin (3, 2) puts the target corner (5, 5) at offset (2, 3) inside the pattern,
    // so (6, 5) maps to picture pixel (3, 3), and so does every pixel 4 further on in both axes.
    out = paint(brush, target, QRect(3, 2, 40, 40));
    // Offset (2, 3): the tile at the target's corner starts inside the picture.
    EXPECT_EQ(at(out, 5 + 1, 5 + 0), clRed);
    EXPECT_EQ(at(out, 5 + 1 + 4, 5 + 4), clRed);

    brush.SetDisplay(pdStretch);
    // Stretching 4 × 4 over 40 × 30 maps (39, 29) to picture pixel (3, 3) and (20, 10) to (2, 1).
    out = paint(brush, QRect(0, 0, 40, 30), QRect(0, 0, 40, 30));
    EXPECT_EQ(at(out, 39, 29), clRed);
    EXPECT_EQ(at(out, 20, 10), clBlue);
}

TEST(DCBrushImage, FadingAndImageListSources)
{
    TDCBrushImage brush;
    QImage solid(4, 4, QImage::Format_RGB32);
    solid.fill(ColorToPixel(clBlue));
    solid.setPixel(0, 3, ColorToPixel(clBlack));
    brush.SetBitmap(solid);
    brush.SetDisplay(pdTopLeft);
    brush.SetAlphaBlend(true);
    const QRect target(0, 0, 10, 10);
    // With AlphaBlend on and the value left as it starts, the picture comes out plain.
    EXPECT_EQ(at(paint(brush, target, target), 1, 1), clBlue); // 255: unfaded
    brush.SetAlphaBlendValue(0);
    // A value of 0 leaves only the brush; each channel is checked within one step, because
    // blending can lose one.
    const TColor gone = at(paint(brush, target, target), 1, 1);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((gone >> shift) & 0xFF), int((clYellow >> shift) & 0xFF), 1);
    brush.SetAlphaBlendValue(128);
    // A value of 128 weighs the picture by 128 and the brush by 255 − 128 = 127, since Blend
    // weighs its second colour by k.
    EXPECT_EQ(at(paint(brush, target, target), 1, 1), Blend(clBlue, clYellow, 127));

    TDCImageList list(4, 4);
    // Black is given as the mask colour, so the list entry shows the same blue at (1, 1) as the
    // bitmap did.
    list.AddMasked(solid, clBlack);
    TDCBrushImage fromList;
    fromList.SetImages(&list);
    fromList.SetDisplay(pdTopLeft);
    fromList.SetImageIndex(0);
    EXPECT_FALSE(fromList.IsEmpty());
    EXPECT_EQ(at(paint(fromList, target, target), 1, 1), clBlue);
    fromList.SetImageIndex(1); // past the list: only the brush
    // Index 1 is past the end, yet the brush image is not empty; index −1 below does make it
    // empty.
    EXPECT_FALSE(fromList.IsEmpty());
    const QImage brushOnly = paint(fromList, target, target);
    EXPECT_EQ(at(brushOnly, 1, 1), clYellow);
    fromList.SetImageIndex(-1);
    EXPECT_TRUE(fromList.IsEmpty());
}

TEST(DCBrushImage, SettersReportChangesAndForgetADestroyedList)
{
    TDCBrushImage brush;
    int changes = 0;
    brush.OnChange = [&] { ++changes; };
    // Both values equal the ones the brush starts with, so a setter given its current value stays
    // quiet.
    brush.SetAlphaBlend(false);      // unchanged
    brush.SetDisplay(pdTile);        // unchanged
    EXPECT_EQ(changes, 0);
    brush.SetImageIndex(-1);         // always reported
    brush.SetBitmap(QImage());       // always reported
    brush.SetAlphaBlendValue(10);
    brush.SetOptions(boScrollable);
    EXPECT_EQ(changes, 4);

    // Created on the heap so it can be deleted while the brush still points at it.
    auto *list = new TDCImageList(8, 8);
    brush.SetImages(list);
    EXPECT_EQ(changes, 5);
    list->Clear(); // a change inside the list
    EXPECT_EQ(changes, 6);
    delete list;
    // Deleting the list clears the brush's pointer to it.
    EXPECT_EQ(brush.Images(), nullptr);

    TDCBrushImage copy;
    copy.SetBitmap(picture());
    copy.SetDisplay(pdCenter);
    copy.SetAlphaBlend(true);
    changes = 0;
    // Assign copies the bitmap, the display and the fade flag but reports them as a single change.
    brush.Assign(copy);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(brush.Display(), pdCenter);
    EXPECT_TRUE(brush.AlphaBlend());
    EXPECT_EQ(brush.Bitmap().size(), QSize(4, 4));
}

TEST(DCBrushImage, PictureRegionPlacesThePictureOnlyForCornersAndCentre)
{
    struct Row
    {
        const char *name;
        TPictureDispay display;
        QRegion region;
    };
    // Client offset (10, 10), size 100 × 50, picture 4 × 4: the centre is (10 + 48, 10 + 23), the
    // right edge x is 10 + 100 − 4 = 106 and the bottom edge y is 10 + 50 − 4 = 56, while the left
    // and top placements give 0 rather than the client's 10.
    const QRect client(10, 10, 100, 50);
    const Row rows[] = {
        {"centre", pdCenter, QRegion(58, 33, 4, 4)},
        {"top left sits at the origin", pdTopLeft, QRegion(0, 0, 4, 4)},
        {"top right", pdTopRight, QRegion(106, 0, 4, 4)},
        {"bottom left", pdBottomLeft, QRegion(0, 56, 4, 4)},
        {"bottom right", pdBottomRight, QRegion(106, 56, 4, 4)},
        {"tile", pdTile, QRegion()},
        {"stretch", pdStretch, QRegion()},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TDCBrushImage brush;
        brush.SetBitmap(picture());
        brush.SetDisplay(r.display);
        EXPECT_EQ(brush.PictureRegion(client), r.region);
    }
    TDCBrushImage empty;
    empty.SetDisplay(pdCenter);
    // With no bitmap the region is empty even for a fixed placement.
    EXPECT_TRUE(empty.PictureRegion(client).isEmpty());
    // A picture larger than the rectangle stays centred on it.
    TDCBrushImage large;
    QImage big(40, 40, QImage::Format_RGB32);
    big.fill(Qt::blue);
    large.SetBitmap(big);
    large.SetDisplay(pdCenter);
    // (20 − 40) / 2 = −10 in both axes, so the region starts outside the rectangle.
    EXPECT_EQ(large.PictureRegion(QRect(0, 0, 20, 20)), QRegion(-10, -10, 40, 40));
}

namespace {

// Test page that adds to painted every area a paint event asks for and then paints as a normal
// page, so a test can check which parts were redrawn.
class RecordingPage : public TDCPage
{
public:
    using TDCPage::TDCPage;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Regions are added up rather than replaced, because one resize may bring several paint
        // events.
        painted += event->region();
        TDCPage::paintEvent(event);
    }
};

} // namespace

TEST(DCBrushImage, AGrowingPageRepaintsOnlyThePictureAndTheNewArea)
{
    QWidget window;
    window.resize(300, 200);
    auto *page = new RecordingPage(&window);
    // A white page colour lets the erased old picture area stand apart from the blue mark.
    page->SetColor(clWhite);
    QImage mark(10, 10, QImage::Format_RGB32);
    mark.fill(Qt::blue);
    mark.setPixel(0, 9, ColorToPixel(clFuchsia)); // the transparent colour
    page->BrushImage()->SetBitmap(mark);
    page->BrushImage()->SetDisplay(pdBottomRight);
    page->setGeometry(0, 0, 100, 80);
    window.show();
    QApplication::processEvents();
    // Clears what the first show painted, so only the repaints caused by the resize are counted.
    page->painted = QRegion();

    page->setGeometry(0, 0, 120, 90);
    QApplication::processEvents();
    // The bottom-right placement put the 10 × 10 mark at (100 − 10, 80 − 10); after the page grows
    // to 120 × 90 it moves to (110, 80).
    const QRegion old(90, 70, 10, 10);
    const QRegion fresh(110, 80, 10, 10);
    EXPECT_TRUE(page->painted.contains(old.boundingRect()));
    EXPECT_TRUE(page->painted.contains(fresh.boundingRect()));
    // The middle of the page, away from both picture areas and from the new strip, must not be
    // repainted.
    EXPECT_FALSE(page->painted.contains(QPoint(50, 40)));
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.pixelColor(115, 85), QColor(Qt::blue));
    // The old picture area is repainted in the page colour and no longer shows the mark.
    EXPECT_EQ(shot.pixelColor(95, 75), QColor(Qt::white));
}

TEST(DCBrushImage, PagesShowTheControlsPictureWhenTheyHaveNone)
{
    QWidget window;
    auto *control = new TDCPageControl(&window);
    control->setGeometry(0, 0, 200, 120);
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(Qt::green);
    // The control gets a picture, but neither page has one of its own at this point.
    control->BrushImage()->SetBitmap(tile);
    auto *plain = new TDCPage(control);
    plain->SetCaption(QStringLiteral("Sem imagem"));
    auto *own = new TDCPage(control);
    own->SetCaption(QStringLiteral("Com imagem"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    own->BrushImage()->SetBitmap(red);
    window.show();
    control->SetActivePage(plain);
    // The page without a picture shows the control's green tile.
    EXPECT_EQ(plain->grab().toImage().pixelColor(20, 20), QColor(Qt::green));
    control->SetActivePage(own);
    // A page's own picture is drawn instead of the control's.
    EXPECT_EQ(own->grab().toImage().pixelColor(20, 20), QColor(Qt::red));
}
