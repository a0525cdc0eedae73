/*
 * Implements the background picture: each setter stores its value and calls Changed(), which runs
 * the owner's OnChange handler; most setters skip that when the value is unchanged. Paint takes
 * the bitmap, or else the image list's image at the index drawn on the painter's brush colour,
 * optionally fades it, then stretches, tiles or places it inside rect under a clip to rect.
 * PictureRegion gives the area a centred or corner picture covers, for partial repaints. Assign
 * silences OnChange while it copies, so the owner hears one change.
 */
#include "src/controls/DCBrushImage.h"

#include "src/controls/DCImageList.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRegion>

namespace {

// Floor halving: a picture larger than the rectangle stays centred on it.
int half(int value)
{
    // An arithmetic shift rounds down for negatives too: a 50-wide picture in the span 10..30
    // gives half(10 + 30 - 50) = half(-10) = -5, so it spans -5..45 around the centre 20.
    return value >> 1;
}

// The % operator keeps the dividend's sign, so -3 mod 8 gives -3 here and is corrected to 5;
// callers pass a non-null image's width or height as modulus.
int positiveMod(int value, int modulus)
{
    const int m = value % modulus;
    return m < 0 ? m + modulus : m;
}

} // namespace

TDCCustomBrushImage::TDCCustomBrushImage(QObject *owner)
    : QObject(owner)
{
}

void TDCCustomBrushImage::SetAlphaBlend(bool value)
{
    if (m_alphaBlend == value)
        return;
    m_alphaBlend = value;
    Changed();
}

void TDCCustomBrushImage::SetAlphaBlendValue(int value)
{
    if (m_alphaBlendValue == value)
        return;
    m_alphaBlendValue = value;
    Changed();
}

void TDCCustomBrushImage::SetBitmap(const QImage &value)
{
    // The format conversion drops any alpha channel; a null image stays null, so IsEmpty() still
    // sees no bitmap.
    m_bitmap = value.isNull() ? QImage() : value.convertToFormat(QImage::Format_RGB32);
    Changed();
}

void TDCCustomBrushImage::SetDisplay(TPictureDispay value)
{
    if (m_display == value)
        return;
    m_display = value;
    Changed();
}

TDCImageList *TDCCustomBrushImage::Images() const
{
    return m_images;
}

void TDCCustomBrushImage::SetImages(TDCImageList *value)
{
    // Dropping every connection from the old list, the destroyed handler included, keeps a list
    // that was swapped out from resetting this picture later.
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = value;
    if (value) {
        connect(value, &TDCImageList::Change, this, &TDCCustomBrushImage::ImageListChanged);
        // A destroyed list is forgotten, as if none had been set.
        connect(value, &QObject::destroyed, this, [this] { SetImages(nullptr); });
    }
    Changed();
}

void TDCCustomBrushImage::SetImageIndex(int value)
{
    // Reports a change even when the index is unchanged.
    m_imageIndex = value;
    Changed();
}

void TDCCustomBrushImage::SetOptions(TBrushOptions value)
{
    if (m_options == value)
        return;
    m_options = value;
    Changed();
}

void TDCCustomBrushImage::Assign(const TDCCustomBrushImage &source)
{
    if (&source == this)
        return;
    // With OnChange cleared, the setters' own Changed() calls do nothing, and the single call at
    // the end reports the whole copy.
    const auto callback = std::move(OnChange);
    OnChange = nullptr;
    SetAlphaBlend(source.AlphaBlend());
    SetAlphaBlendValue(source.AlphaBlendValue());
    SetBitmap(source.Bitmap());
    SetDisplay(source.Display());
    SetImages(source.Images());
    SetImageIndex(source.ImageIndex());
    SetOptions(source.Options());
    OnChange = callback;
    Changed();
}

void TDCCustomBrushImage::Changed()
{
    if (OnChange)
        OnChange();
}

void TDCCustomBrushImage::ImageListChanged()
{
    ProcessPaintMessages();
    Changed();
}

bool TDCCustomBrushImage::IsEmpty() const
{
    // Only -1 counts as no index; another out-of-range index is not empty, though Paint then just
    // fills the background.
    return m_bitmap.isNull() && (!m_images || m_imageIndex == -1);
}

QSize TDCCustomBrushImage::SourceSize() const
{
    if (!m_bitmap.isNull())
        return m_bitmap.size();
    if (m_images)
        return QSize(m_images->Width(), m_images->Height());
    return QSize();
}

QRegion TDCCustomBrushImage::PictureRegion(const QRect &rect) const
{
    if (IsEmpty())
        return QRegion();
    const QSize s = SourceSize();
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.left() + rect.width();
    const int b = rect.top() + rect.height();
    QPoint at;
    switch (m_display) {
    case pdCenter: at = QPoint(half(l + r - s.width()), half(t + b - s.height())); break;
    case pdTopLeft: at = QPoint(0, 0); break;
    case pdTopRight: at = QPoint(r - s.width(), 0); break;
    case pdBottomLeft: at = QPoint(0, b - s.height()); break;
    case pdBottomRight: at = QPoint(r - s.width(), b - s.height()); break;
    case pdTile:
    // Tiled and stretched pictures cover the whole rectangle, so they add no separate region.
    case pdStretch: return QRegion();
    }
    return QRegion(QRect(at, s));
}

void TDCCustomBrushImage::Paint(QPainter &canvas, const QRect &rect, const QRect &originRect)
{
    const QColor background = BrushColor(canvas);
    QImage source;
    if (!m_bitmap.isNull())
        source = m_bitmap;
    else if (m_images && m_imageIndex >= 0 && m_imageIndex < m_images->Count())
        m_images->GetBitmap(m_imageIndex, source, ToTColor(background));
    if (source.isNull()) {
        canvas.fillRect(rect, background);
        return;
    }
    // A fade happens only below full opacity; back is a plain background-coloured image the size
    // of the source.
    if (m_alphaBlend && m_alphaBlendValue < 255) {
        QImage back(source.size(), QImage::Format_RGB32);
        back.fill(background);
        BlendBitmaps(back, &source, source, 255 - m_alphaBlendValue, TransparentColorOf(source),
                     clBlack);
    }
    // With boScrollable, placement follows originRect, so a partial repaint of rect lines up with
    // the rest of the picture.
    const QRect ref = (m_options & boScrollable) ? originRect : rect;
    const int w = source.width();
    const int h = source.height();
    const int l = ref.left();
    const int t = ref.top();
    const int r = ref.left() + ref.width();
    const int b = ref.top() + ref.height();

    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    switch (m_display) {
    case pdStretch:
        canvas.drawImage(ref, source);
        break;
    case pdTile: {
        // dx is rect's offset into the tile grid anchored at originRect: rect.left 130, origin 0,
        // width 50 give dx 30, so tiles start at x = 100.
        const int dx = positiveMod(rect.left() - originRect.left(), w);
        const int dy = positiveMod(rect.top() - originRect.top(), h);
        if ((m_options & boScrollable) && (dx != 0 || dy != 0)) {
            for (int y = rect.top() - dy; y < rect.top() + rect.height(); y += h)
                for (int x = rect.left() - dx; x < rect.left() + rect.width(); x += w)
                    canvas.drawImage(x, y, source);
        } else {
            // Without an offset, the texture brush tiles the rectangle in one call.
            canvas.fillRect(rect, QBrush(QPixmap::fromImage(source)));
        }
        break;
    }
    default: {
        QPoint at;
        switch (m_display) {
        case pdCenter: at = QPoint(half(l + r - w), half(t + b - h)); break;
        case pdTopLeft: at = QPoint(l, t); break;
        case pdTopRight: at = QPoint(r - w, t); break;
        case pdBottomLeft: at = QPoint(l, b - h); break;
        default: at = QPoint(r - w, b - h); break;
        }
        // The background goes down first so the picture's transparent colour shows it through.
        canvas.fillRect(rect, background);
        DrawTransparent(canvas, source, QRect(at, source.size()), TransparentColorOf(source), false);
        break;
    }
    }
    // Removes the clip set before drawing, leaving the painter as the caller gave it.
    canvas.restore();
}
