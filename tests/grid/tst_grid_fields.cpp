// ctest-labels: gui
// Picture blob fields: the picture class a blob holds by its first bytes,
// pictures stored in their own format and read back, the graphic header of
// graphic fields, and picture cells in the grid.

#include "GridFixture.h"

#include "src/grid/XDBFields.h"
#include "src/grid/XDBGridColumns.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

using namespace gridtest;

namespace {

// Each value is cut to one char, then zero bytes pad up to padTo; bytes({'B','M'}, 9) is B, M and
// seven zeros, nine bytes in all.
QByteArray bytes(std::initializer_list<int> values, int padTo = 0)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    while (b.size() < padTo)
        b.append('\0');
    return b;
}

QByteArray header(quint32 size)
{
    // Four fixed bytes followed by size as a little-endian 32-bit count; only the low 16 bits are
    // filled and the top two bytes are zero.
    return bytes({1, 0, 0, 1, int(size & 0xFF), int((size >> 8) & 0xFF), 0, 0});
}

QImage sample()
{
    // A 24×16 blue image with an 8×8 yellow square at (4, 4), so pixel (6, 6) is yellow; the grid
    // test looks for that yellow in the cell.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QPainter p(&image);
    p.fillRect(4, 4, 8, 8, Qt::yellow);
    return image;
}

// Encodes into data through a QBuffer; a format Qt cannot write leaves data empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

struct PictureSet
{
    ClientDataSet ds;
    TXGraphicField *graphic;
    TXBlobField *blob;

    // codigo is added by type, the two blob fields as objects made here, and the pointers addField
    // returns are kept for the tests.
    PictureSet()
    {
        ds.addField(QStringLiteral("codigo"), FieldType::Integer);
        graphic = static_cast<TXGraphicField *>(
            ds.addField(std::make_unique<TXGraphicField>(&ds, QStringLiteral("foto"))));
        blob = static_cast<TXBlobField *>(
            ds.addField(std::make_unique<TXBlobField>(&ds, QStringLiteral("anexo"))));
        ds.createDataSet();
        // append leaves a new record in insert state, so the tests assign blobs without calling
        // edit.
        ds.append();
        ds.fieldByName(QStringLiteral("codigo"))->setValue(1);
    }
};

} // namespace

TEST(GridPictureFields, TheClassOfABlobByItsFirstBytes)
{
    struct Case
    {
        const char *name;
        QByteArray blob;
        TGraphicClass expected;
    };
    // Length matters: eight bytes are never a picture and nine may be; header(12) ahead of 12
    // bytes makes 20 and is skipped, while header(8) ahead of 8 bytes makes only 16 and is
    // examined as it stands.
    const Case cases[] = {
        {"eight bytes are never a picture", bytes({'B', 'M'}, 8), TGraphicClass::None},
        {"nine bytes starting BM", bytes({'B', 'M'}, 9), TGraphicClass::Bitmap},
        {"a metafile", bytes({0xD7, 0xCD, 0xC6, 0x9A}, 12), TGraphicClass::Metafile},
        {"a JPEG (JFIF)", bytes({0xFF, 0xD8, 0xFF, 0xE0}, 12), TGraphicClass::Jpeg},
        {"a JPEG (Exif)", bytes({0xFF, 0xD8, 0xFF, 0xE1}, 12), TGraphicClass::Jpeg},
        {"another JPEG marker", bytes({0xFF, 0xD8, 0xFF, 0xDB}, 12), TGraphicClass::None},
        {"an icon", bytes({0, 0, 1, 0}, 12), TGraphicClass::Icon},
        {"a JPEG after the graphic header",
         header(12) + bytes({0xFF, 0xD8, 0xFF, 0xE0}, 12), TGraphicClass::Jpeg},
        {"a header over 16 bytes or fewer examines itself",
         header(8) + bytes({0xFF, 0xD8, 0xFF, 0xE0}, 8), TGraphicClass::None},
        {"text", QByteArray("apenas um texto qualquer"), TGraphicClass::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetGraphicClass(c.blob), c.expected);
    }
}

TEST(GridPictureFields, PicturesGoInAndComeOutInTheirOwnFormat)
{
    PictureSet s;
    const QImage image = sample();

    // A JPEG keeps its own bytes and reads back as JPEG.
    TEncodedGraphic jpeg(TGraphicClass::Jpeg);
    jpeg.SetData(encoded(image, "JPEG"));
    s.blob->Assign(jpeg);
    // The JPEG's own bytes are stored unchanged.
    EXPECT_EQ(s.blob->asBytes(), jpeg.Data());
    TPicture picture;
    s.blob->AssignTo(picture);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->GraphicClass(), TGraphicClass::Jpeg);
    EXPECT_EQ(picture.Graphic()->Image().size(), image.size());

    // A bitmap goes the blob field's way: with the graphic header in a
    // graphic field, without it in a plain blob field.
    s.graphic->Assign(TBitmap(image));
    // The graphic field stores the four fixed bytes, then the length of the rest, then bitmap
    // bytes starting BM at offset 8.
    const QByteArray stored = s.graphic->asBytes();
    EXPECT_EQ(stored.left(4), bytes({1, 0, 0, 1}));
    EXPECT_EQ(qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(stored.constData()) + 4),
              quint32(stored.size() - 8));
    EXPECT_EQ(stored.mid(8, 2), QByteArray("BM"));
    TBitmap back;
    s.graphic->AssignTo(back);
    EXPECT_EQ(back.Image().size(), image.size());
    EXPECT_EQ(back.Image().pixelColor(6, 6), QColor(Qt::yellow));
    s.blob->Assign(TBitmap(image));
    EXPECT_TRUE(s.blob->asBytes().startsWith("BM"));

    // A picture holding a JPEG is stored as JPEG; an empty blob leaves a picture alone.
    TPicture holder;
    holder.Assign(&jpeg);
    s.graphic->Assign(holder);
    EXPECT_EQ(GetGraphicClass(s.graphic), TGraphicClass::Jpeg);
    // The blob is emptied, so the next two reads find fewer than 8 bytes and leave their targets
    // as they were.
    s.blob->clear();
    TPicture untouched;
    untouched.Assign(&jpeg);
    s.blob->AssignTo(untouched);
    EXPECT_EQ(untouched.Graphic()->Data(), jpeg.Data());
    TBitmap kept(image);
    s.blob->AssignTo(kept);
    EXPECT_EQ(kept.Image().size(), image.size()) << "fewer than 8 bytes: the bitmap is left";
}

TEST(GridPictureFields, AGridShowsThePictureOfABlobCell)
{
    PictureSet s;
    s.graphic->Assign(TBitmap(sample()));
    s.ds.post();
    DataSource source;
    source.setDataSet(&s.ds);
    QWidget window;
    window.resize(300, 140);
    auto *g = new TXDBGrid(&window);
    g->setGeometry(0, 0, 300, 140);
    for (const char *f : {"codigo", "foto"}) {
        TXColumn *c = g->Columns().Add();
        c->SetFieldName(QString::fromLatin1(f));
        c->SetWidth(60);
    }
    g->SetLinesCount(2);
    g->SetDataSource(&source);
    window.show();
    QPixmap picture;
    ASSERT_TRUE(g->Columns().Items(1)->GetCellGraphic(picture));
    EXPECT_EQ(picture.size(), sample().size());
    // TitleOffset is the first data row's raw index, so this is the foto cell of the only record.
    const QRect cell = g->CellRect(g->DataToRawColumn(1), g->TitleOffset());
    const QImage shot = g->viewport()->grab().toImage();
    // Passes when over 2% of the cell's pixels are pure yellow, which only the sample's square
    // supplies.
    EXPECT_GT(colourShare(shot, cell, qRgb(255, 255, 0)), 0.02)
        << "the picture is drawn in its cell";
    screenshot(window, QStringLiteral("grid_picture_cell"));
}
