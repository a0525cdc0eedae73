#pragma once

// An image list the DC control family can watch: images of one size, each
// added with a mask colour (its pixels become transparent), overlay slots,
// and a Change signal that the controls showing its images listen to. A
// control that shows a list also watches its destroyed() signal and forgets
// the list then.

#include "src/controls/DCDraw.h"

#include <QImage>
#include <QObject>
#include <QVector>

class QPainter;
class TImageList;

class TDCImageList : public QObject
{
    Q_OBJECT

public:
    explicit TDCImageList(QObject *parent = nullptr);
    TDCImageList(int width, int height, QObject *parent = nullptr);
    // The images of one of the application's lists (already transparent).
    explicit TDCImageList(const TImageList &images, QObject *parent = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    // Clears the list and sets the image size.
    void SetSize(int width, int height);

    // Adds a bitmap cut to the list's size; the pixels of `maskColor`
    // become transparent. Returns the new index.
    int AddMasked(const QImage &bitmap, TColor maskColor);
    // Adds an image as it is (its alpha channel is kept).
    int Add(const QImage &image);
    void Clear();

    // Image `index` with its transparency; a transparent image of the
    // list's size when the index is out of range.
    QImage Image(int index) const;
    // Draws image `index` at (x, y); with `overlay` (0..3) the image of that
    // overlay slot is drawn over it. Nothing for an index out of range.
    void Draw(QPainter &painter, int x, int y, int index, int overlay = -1) const;
    // Copies image `index` onto `bitmap`, sized to the list and filled with
    // `background` first.
    void GetBitmap(int index, QImage &bitmap, TColor background) const;

    // Makes image `imageIndex` the image of overlay slot `overlay` (0..3).
    bool Overlay(int imageIndex, int overlay);
    int OverlayImage(int overlay) const;

signals:
    void Change();

private:
    int m_width = 16;
    int m_height = 16;
    QVector<QImage> m_images;
    int m_overlays[4] = {-1, -1, -1, -1};
};
