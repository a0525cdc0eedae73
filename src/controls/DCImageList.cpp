/*
 * Keeps a list of ARGB32 image cells that all share the list's width and height, plus four overlay
 * slots that hold image indices. Adding an image paints it onto a transparent cell at the top-left
 * corner, so larger images are cut and smaller ones are padded. Every change to the list emits
 * Change. Reading with an out-of-range index gives a transparent image or draws nothing.
 */
#include "src/controls/DCImageList.h"

#include "src/data/dmImageLists.h"

#include <QPainter>

TDCImageList::TDCImageList(QObject *parent)
    : QObject(parent)
{
}

TDCImageList::TDCImageList(int width, int height, QObject *parent)
    : QObject(parent)
    , m_width(width)
    , m_height(height)
{
}

TDCImageList::TDCImageList(const TImageList &images, QObject *parent)
    : QObject(parent)
    , m_width(images.Size().width())
    , m_height(images.Size().height())
{
    // Images are converted to ARGB32 so they match the cells that Add and AddMasked create.
    for (int i = 0; i < images.Count(); ++i)
        m_images.append(images.Image(i).convertToFormat(QImage::Format_ARGB32));
}

void TDCImageList::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    // Old cells no longer match the new size, so they are dropped. Overlay slots keep their
    // indices.
    m_images.clear();
    emit Change();
}

int TDCImageList::AddMasked(const QImage &bitmap, TColor maskColor)
{
    QImage cell(m_width, m_height, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    {
        QPainter p(&cell);
        p.drawImage(0, 0, MaskedImage(bitmap, maskColor));
    }
    m_images.append(cell);
    emit Change();
    return int(m_images.size()) - 1;
}

int TDCImageList::Add(const QImage &image)
{
    QImage cell(m_width, m_height, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    {
        QPainter p(&cell);
        p.drawImage(0, 0, image);
    }
    m_images.append(cell);
    emit Change();
    return int(m_images.size()) - 1;
}

void TDCImageList::Clear()
{
    m_images.clear();
    emit Change();
}

QImage TDCImageList::Image(int index) const
{
    if (index < 0 || index >= m_images.size()) {
        // qMax keeps the result non-null for a list sized 0 by 0, which gets a 1 by 1 transparent
        // image instead.
        QImage empty(qMax(1, m_width), qMax(1, m_height), QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }
    return m_images.at(index);
}

void TDCImageList::Draw(QPainter &painter, int x, int y, int index, int overlay) const
{
    if (index < 0 || index >= m_images.size())
        return;
    painter.drawImage(x, y, m_images.at(index));
    const int over = OverlayImage(overlay);
    // The default overlay of -1 yields -1 from OverlayImage. A slot that points past the end of
    // the list is skipped as well.
    if (over >= 0 && over < m_images.size())
        painter.drawImage(x, y, m_images.at(over));
}

void TDCImageList::GetBitmap(int index, QImage &bitmap, TColor background) const
{
    bitmap = QImage(m_width, m_height, QImage::Format_RGB32);
    bitmap.fill(ToQColor(background));
    QPainter p(&bitmap);
    Draw(p, 0, 0, index);
}

bool TDCImageList::Overlay(int imageIndex, int overlay)
{
    if (overlay < 0 || overlay > 3)
        return false;
    m_overlays[overlay] = imageIndex;
    return true;
}

int TDCImageList::OverlayImage(int overlay) const
{
    return (overlay >= 0 && overlay <= 3) ? m_overlays[overlay] : -1;
}
