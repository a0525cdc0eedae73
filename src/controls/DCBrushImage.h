#pragma once

// Background pictures of the DC family's controls: a bitmap or an image of
// an image list, its placement, an optional fade into the background colour
// and the painter that fills a rectangle with it. Every setter reports the
// change to the owner (the control invalidates itself).

#include "src/controls/DCDraw.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>

class QPainter;
class QRect;
class QRegion;
class TDCImageList;

// (Spelled as the stored form data spells it.)
enum TPictureDispay {
    pdCenter,
    pdTile,
    pdStretch,
    pdTopLeft,
    pdTopRight,
    pdBottomLeft,
    pdBottomRight,
};

enum TBrushOption {
    boScrollable = 0x01,
};
using TBrushOptions = unsigned;

class TDCCustomBrushImage : public QObject
{
    Q_OBJECT

public:
    // `owner` is the control the picture belongs to.
    explicit TDCCustomBrushImage(QObject *owner = nullptr);

    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool value);
    // Opacity 0..255; 255 is opaque.
    int AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(int value);
    const QImage &Bitmap() const { return m_bitmap; }
    // Copies the bitmap.
    void SetBitmap(const QImage &value);
    TPictureDispay Display() const { return m_display; }
    void SetDisplay(TPictureDispay value);
    TDCImageList *Images() const;
    void SetImages(TDCImageList *value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    TBrushOptions Options() const { return m_options; }
    void SetOptions(TBrushOptions value);

    // Copies every setting of `source`, then reports one change.
    void Assign(const TDCCustomBrushImage &source);

    // True when there is neither a bitmap nor an image list with an index.
    bool IsEmpty() const;
    // The area the picture covers when placed in `rect` (empty for tiled,
    // stretched and empty pictures); used to repaint only the picture.
    QRegion PictureRegion(const QRect &rect) const;
    // Fills `rect` with the picture on the painter's brush colour; with
    // boScrollable, tiles and places relative to `originRect`.
    virtual void Paint(QPainter &canvas, const QRect &rect, const QRect &originRect);

    // Called on every change (the owner's handler).
    std::function<void()> OnChange;

protected:
    virtual void Changed();

private:
    void ImageListChanged();
    QSize SourceSize() const;

    bool m_alphaBlend = false;
    int m_alphaBlendValue = 255;
    QImage m_bitmap;
    TPictureDispay m_display = pdTile;
    QPointer<TDCImageList> m_images;
    int m_imageIndex = -1;
    TBrushOptions m_options = 0;
};

class TDCBrushImage : public TDCCustomBrushImage
{
    Q_OBJECT
    Q_PROPERTY(bool AlphaBlend READ AlphaBlend WRITE SetAlphaBlend)
    Q_PROPERTY(int AlphaBlendValue READ AlphaBlendValue WRITE SetAlphaBlendValue)
    Q_PROPERTY(QImage Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(int Display READ display WRITE setDisplay)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(unsigned Options READ Options WRITE SetOptions)

public:
    using TDCCustomBrushImage::TDCCustomBrushImage;

private:
    int display() const { return Display(); }
    void setDisplay(int value) { SetDisplay(TPictureDispay(value)); }
};
