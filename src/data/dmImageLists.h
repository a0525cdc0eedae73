#pragma once

// The application's image lists: tool-bar and menu glyphs (normal and
// disabled), record-navigator buttons, product-composition images and the
// placeholder photo of a person without one. The images are our own, kept
// as strips in the module's resources; their positions are the indices the
// forms use (24 of the tool-bar list is the search glyph).

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

class TImageList
{
public:
    TImageList() = default;
    // Cuts a horizontal strip into images of the given size.
    TImageList(const QImage &strip, QSize size);
    // The same, from the PNG strip in the named file or resource, read when the
    // list is first asked for an image or its count: most windows use one
    // or two lists, and decoding them all costs the start-up dearly.
    TImageList(const QString &stripFile, QSize size);

    QSize Size() const { return m_size; }
    int Count() const;
    // An empty image of the list's size when the index is out of range.
    QImage Image(int index) const;

private:
    void cut(const QImage &strip) const;
    void load() const;

    QSize m_size;
    mutable QString m_stripFile;
    mutable QVector<QImage> m_images;
};

class TImageLists : public QObject
{
    Q_OBJECT

public:
    explicit TImageLists(QObject *owner = nullptr);

    TImageList NavigatorImages;
    TImageList NavigatorHotImages;
    TImageList ImagesDaBarra;
    TImageList imgMainMenu;
    TImageList ImagesDaBarraDisabled;
    TImageList imgMainMenuDisabled;
    TImageList ilProdutosComposicao;
    TImageList imgSemFotoUsuario;
};

// The process-wide image lists (null until the start-up creates them).
TImageLists *ImageLists();
// Sets the process-wide image lists (not owned); returns the previous ones.
TImageLists *SetImageLists(TImageLists *lists);

// Draws image Index of the tool-bar list of the global image lists into
// Bitmap, sized 16 × 16 (transparent where the glyph is).
void GetImagesDaBarraBitmap(int index, QImage &bitmap);
