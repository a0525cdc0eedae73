#pragma once

// Blob fields that hold pictures. A plain blob field moves bitmaps in and
// out of its data; TXBlobField also recognises metafiles, JPEG images and
// icons by their first bytes, loads them into the right picture class and
// stores any picture in its own format. TXGraphicField is the same field
// declared as a graphic field: its bitmaps carry the 8-byte graphic header
// (count 1, type $0100, size of the picture data, little-endian).
//
// The grid's cells use the same detection to show pictures of blob fields.
// Metafiles are recognised and kept byte for byte, but this platform has
// no renderer for them: their picture is empty.

#include "platform/db/Field.h"

#include <QByteArray>
#include <QImage>

#include <memory>

class QIODevice;

enum class TGraphicClass { None, Bitmap, Metafile, Jpeg, Icon };

// A picture of one of the supported classes, able to read and write its
// own stream format.
class TGraphic
{
public:
    virtual ~TGraphic() = default;
    virtual TGraphicClass GraphicClass() const = 0;
    virtual void LoadFromStream(QIODevice &stream) = 0;
    virtual void SaveToStream(QIODevice &stream) const = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // The picture as an image (empty when it cannot be drawn).
    virtual QImage Image() const = 0;
    bool Empty() const { return Image().isNull() && Data().isEmpty(); }
    // The picture's own bytes (empty for a bitmap, which is its image).
    virtual QByteArray Data() const { return {}; }
};

class TBitmap : public TGraphic
{
public:
    TBitmap() = default;
    explicit TBitmap(QImage image)
        : m_image(std::move(image))
    {}
    TGraphicClass GraphicClass() const override { return TGraphicClass::Bitmap; }
    // A Windows bitmap file.
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }
    QImage Image() const override { return m_image; }
    void SetImage(const QImage &image) { m_image = image; }

private:
    QImage m_image;
};

// Pictures kept as their file's bytes: JPEG, icon, metafile.
class TEncodedGraphic : public TGraphic
{
public:
    explicit TEncodedGraphic(TGraphicClass graphicClass)
        : m_class(graphicClass)
    {}
    TGraphicClass GraphicClass() const override { return m_class; }
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    std::unique_ptr<TGraphic> Clone() const override
    {
        return std::make_unique<TEncodedGraphic>(*this);
    }
    QImage Image() const override;
    QByteArray Data() const override { return m_data; }
    void SetData(const QByteArray &data) { m_data = data; }

private:
    TGraphicClass m_class;
    QByteArray m_data;
};

// A holder of one picture of any class.
class TPicture
{
public:
    TPicture() = default;
    TPicture(const TPicture &other) { Assign(other.Graphic()); }
    TPicture &operator=(const TPicture &other)
    {
        Assign(other.Graphic());
        return *this;
    }
    TGraphic *Graphic() const { return m_graphic.get(); }
    // Copies the graphic (null empties the holder).
    void Assign(const TGraphic *graphic) { m_graphic = graphic ? graphic->Clone() : nullptr; }

private:
    std::unique_ptr<TGraphic> m_graphic;
};

std::unique_ptr<TGraphic> CreateGraphic(TGraphicClass graphicClass);

// The picture class a blob holds, by its first bytes (after a graphic
// header); None for other fields and for blobs of 8 bytes or fewer.
TGraphicClass GetGraphicClass(const platform::db::Field *field);
TGraphicClass GetGraphicClass(const QByteArray &blob);
// The picture of a blob (null when the class is not recognised or the
// picture cannot be read).
std::unique_ptr<TGraphic> LoadGraphicFromBlob(const QByteArray &blob);

class TXBlobField : public platform::db::Field
{
public:
    TXBlobField(platform::db::DataSet *dataSet, const QString &fieldName,
                platform::db::FieldKind kind = platform::db::FieldKind::Data);

    // Non-bitmap graphics (and pictures holding one) are stored in their
    // own format; bitmaps the way blob fields store them.
    virtual void Assign(const TGraphic &source);
    virtual void Assign(const TPicture &source);
    // Texts and other fields: the plain blob assignment.
    void Assign(const platform::db::Field &source);
    void Assign(const QString &text);
    virtual void AssignTo(TBitmap &dest) const;
    virtual void AssignTo(TPicture &dest) const;

    void SaveGraphic(const TGraphic &graphic);
    void LoadBitmapFromBlob(TBitmap &bitmap) const;
    void LoadPictureFromBlob(TPicture &picture) const;
    // Graphic fields keep the graphic header in front of their bitmaps.
    virtual bool IsGraphicField() const { return false; }

protected:
    void SaveBitmap(const TBitmap &bitmap);
};

class TXGraphicField : public TXBlobField
{
public:
    using TXBlobField::TXBlobField;
    bool IsGraphicField() const override { return true; }
};
