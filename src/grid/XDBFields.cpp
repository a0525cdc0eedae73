/*
 * Recognises which picture class a blob holds, builds the matching graphic object and moves
 * pictures between graphic objects and blob field bytes. Detection reads the first eight bytes, or
 * the eight after a graphic header when the blob is long enough. Loading strips the header and
 * streams the rest into the object from CreateGraphic. Bitmaps go through Qt's BMP reader and
 * writer; the other classes keep their raw bytes and decode to an image only when asked. Saving
 * streams a graphic into a buffer, and graphic fields put a header with the data size in front of
 * bitmaps.
 */
#include "src/grid/XDBFields.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

using platform::db::Field;
using platform::db::FieldType;

namespace {

constexpr int kHeaderSize = 8;

// Count 1, type $0100, then the size of the picture data.
bool isGraphicHeader(const QByteArray &bytes)
{
    // Fewer than eight bytes cannot hold the count, type and size, so such a blob is never taken
    // as having a header.
    if (bytes.size() < kHeaderSize)
        return false;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // Only the count and type are compared. The size in bytes 4 to 7 is never read, so
    // pictureBytes always strips exactly eight bytes, whatever size the header gives.
    return qFromLittleEndian<quint16>(p) == 1 && qFromLittleEndian<quint16>(p + 2) == 0x0100;
}

QByteArray graphicHeader(quint32 size)
{
    // The buffer is zero-filled so all eight bytes are defined before the three fields are written
    // over them.
    QByteArray h(kHeaderSize, '\0');
    auto *p = reinterpret_cast<uchar *>(h.data());
    qToLittleEndian<quint16>(1, p);
    qToLittleEndian<quint16>(0x0100, p + 2);
    // SaveBitmap passes the length of the bitmap stream without the header, so a 1000-byte stream
    // becomes a 1008-byte blob whose header says 1000.
    qToLittleEndian<quint32>(size, p + 4);
    return h;
}

TGraphicClass signatureClass(const QByteArray &b)
{
    const auto at = [&](int i) { return uchar(b.at(i)); };
    // The checks below read up to the fourth byte, so shorter input returns None before any byte
    // is read.
    if (b.size() < 4)
        return TGraphicClass::None;
    if (at(0) == 'B' && at(1) == 'M')
        return TGraphicClass::Bitmap;
    if (at(0) == 0xD7 && at(1) == 0xCD && at(2) == 0xC6 && at(3) == 0x9A)
        return TGraphicClass::Metafile;
    // Only these two values of the fourth byte are accepted; any other fourth byte falls through
    // to None.
    if (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF && (at(3) == 0xE0 || at(3) == 0xE1))
        return TGraphicClass::Jpeg;
    if (at(0) == 0 && at(1) == 0 && at(2) == 1 && at(3) == 0)
        return TGraphicClass::Icon;
    return TGraphicClass::None;
}

// The picture data of a blob: after the graphic header when it has one.
QByteArray pictureBytes(const QByteArray &blob)
{
    // A blob without a header passes through whole.
    return isGraphicHeader(blob) ? blob.mid(kHeaderSize) : blob;
}

const char *formatOf(TGraphicClass c)
{
    switch (c) {
    case TGraphicClass::Jpeg:
        return "JPEG";
    case TGraphicClass::Icon:
        return "ICO";
    case TGraphicClass::Bitmap:
        return "BMP";
    // Metafile and None have no Qt format here, so Image returns an empty picture for them.
    default:
        return nullptr;
    }
}

} // namespace

// --- pictures ----------------------------------------------------------------------------------

void TBitmap::LoadFromStream(QIODevice &stream)
{
    // Qt's reader returns a null image when decoding fails, so a bad stream leaves the bitmap
    // empty rather than raising an error.
    QImageReader reader(&stream, "BMP");
    m_image = reader.read();
}

void TBitmap::SaveToStream(QIODevice &stream) const
{
    QImageWriter writer(&stream, "BMP");
    writer.write(m_image);
}

void TEncodedGraphic::LoadFromStream(QIODevice &stream)
{
    // Takes everything from the stream's current position; LoadGraphicFromBlob passes a buffer
    // that starts right after any header.
    m_data = stream.readAll();
}

void TEncodedGraphic::SaveToStream(QIODevice &stream) const
{
    stream.write(m_data);
}

QImage TEncodedGraphic::Image() const
{
    const char *format = formatOf(m_class);
    // QImage::fromData also gives a null image when the bytes fail to decode.
    if (!format || m_data.isEmpty())
        return {};
    return QImage::fromData(m_data, format);
}

std::unique_ptr<TGraphic> CreateGraphic(TGraphicClass graphicClass)
{
    switch (graphicClass) {
    case TGraphicClass::Bitmap:
        return std::make_unique<TBitmap>();
    case TGraphicClass::Jpeg:
    case TGraphicClass::Icon:
    case TGraphicClass::Metafile:
        // One class serves all three kinds and keeps the kind it was made with. None returns null,
        // so callers must check the result.
        return std::make_unique<TEncodedGraphic>(graphicClass);
    case TGraphicClass::None:
        break;
    }
    return nullptr;
}

TGraphicClass GetGraphicClass(const QByteArray &blob)
{
    // A blob of exactly eight bytes, such as a bare header, is already None.
    if (blob.size() <= kHeaderSize)
        return TGraphicClass::None;
    // For example, a 20-byte blob that starts with a header is classified by its bytes 8 to 15.
    QByteArray examined = blob.left(kHeaderSize);
    // A header over a blob too short for a picture is examined itself (and
    // matches nothing).
    if (isGraphicHeader(examined) && blob.size() > 2 * kHeaderSize)
        examined = blob.mid(kHeaderSize, kHeaderSize);
    return signatureClass(examined);
}

TGraphicClass GetGraphicClass(const Field *field)
{
    // A null field, a non-blob field or a null value is None without reading any bytes.
    if (!field || !field->isBlob() || field->isNull())
        return TGraphicClass::None;
    return GetGraphicClass(field->asBytes());
}

std::unique_ptr<TGraphic> LoadGraphicFromBlob(const QByteArray &blob)
{
    const TGraphicClass c = GetGraphicClass(blob);
    std::unique_ptr<TGraphic> graphic = CreateGraphic(c);
    // An unrecognised class reads nothing and yields null.
    if (!graphic)
        return nullptr;
    // A local copy is made because QBuffer needs a non-const byte array, and the copy must outlive
    // the buffer.
    QByteArray data = pictureBytes(blob);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    graphic->LoadFromStream(buffer);
    return graphic;
}

// --- TXBlobField -------------------------------------------------------------------------------

TXBlobField::TXBlobField(platform::db::DataSet *dataSet, const QString &fieldName,
                         platform::db::FieldKind kind)
    : Field(dataSet, fieldName, FieldType::Blob, 0, kind)
{}

namespace {

QByteArray streamed(const TGraphic &graphic)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    graphic.SaveToStream(buffer);
    // Closing ends the writing before the bytes are returned, so they hold everything SaveToStream
    // wrote.
    buffer.close();
    return bytes;
}

} // namespace

void TXBlobField::SaveGraphic(const TGraphic &graphic)
{
    // The stream is stored as is, with no header, even on a graphic field.
    setAsBytes(streamed(graphic));
}

void TXBlobField::SaveBitmap(const TBitmap &bitmap)
{
    QByteArray bytes = streamed(bitmap);
    // Only graphic fields get the header; a plain blob field stores the bare bitmap stream.
    if (IsGraphicField())
        bytes.prepend(graphicHeader(quint32(bytes.size())));
    setAsBytes(bytes);
}

void TXBlobField::Assign(const TGraphic &source)
{
    // Bitmaps go through SaveBitmap so that graphic fields get their header; every other class is
    // stored as its own bytes.
    if (source.GraphicClass() == TGraphicClass::Bitmap)
        SaveBitmap(static_cast<const TBitmap &>(source));
    else
        SaveGraphic(source);
}

void TXBlobField::Assign(const TPicture &source)
{
    // A picture holding no graphic clears the field.
    if (TGraphic *g = source.Graphic())
        Assign(*g);
    else
        clear();
}

void TXBlobField::Assign(const Field &source)
{
    setValue(source.value());
}

void TXBlobField::Assign(const QString &text)
{
    setAsString(text);
}

void TXBlobField::LoadBitmapFromBlob(TBitmap &bitmap) const
{
    const QByteArray blob = asBytes();
    // A blob under eight bytes leaves the bitmap untouched. A longer blob without a header is
    // streamed whole.
    if (blob.size() < kHeaderSize)
        return;
    QByteArray data = pictureBytes(blob);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    bitmap.LoadFromStream(buffer);
}

void TXBlobField::LoadPictureFromBlob(TPicture &picture) const
{
    const QByteArray blob = asBytes();
    // An unrecognised blob leaves the picture untouched rather than emptying it.
    if (GetGraphicClass(blob) == TGraphicClass::None || blob.size() <= kHeaderSize)
        return;
    if (std::unique_ptr<TGraphic> graphic = LoadGraphicFromBlob(blob))
        picture.Assign(graphic.get());
}

void TXBlobField::AssignTo(TBitmap &dest) const
{
    LoadBitmapFromBlob(dest);
}

void TXBlobField::AssignTo(TPicture &dest) const
{
    LoadPictureFromBlob(dest);
}
