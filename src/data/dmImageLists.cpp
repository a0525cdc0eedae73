#include "src/data/dmImageLists.h"

#include <QImageReader>
#include <QPainter>

#include <utility>

// A static library's resources must be registered by hand, from the
// global namespace.
static void initResources()
{
    Q_INIT_RESOURCE(dmImageLists);
}

namespace {

TImageLists *g_imageLists = nullptr;

TImageList load(const char *name, QSize size)
{
    return TImageList(QStringLiteral(":/imagelists/images/%1.png").arg(QLatin1String(name)), size);
}

} // namespace

TImageList::TImageList(const QImage &strip, QSize size)
    : m_size(size)
{
    cut(strip);
}

TImageList::TImageList(const QString &stripFile, QSize size)
    : m_size(size)
    , m_stripFile(stripFile)
{}

void TImageList::cut(const QImage &strip) const
{
    if (strip.isNull() || m_size.isEmpty())
        return;
    const int count = strip.width() / m_size.width();
    for (int i = 0; i < count; ++i)
        m_images.push_back(strip.copy(i * m_size.width(), 0, m_size.width(), m_size.height()));
}

void TImageList::load() const
{
    if (m_stripFile.isEmpty())
        return;
    // Read as PNG only: left to find the format, the image reader loads every
    // image-format plug-in to ask each whether it reads the file. The strips
    // are stored with every row unfiltered (PNG filter type 0): undoing the
    // predictive filters an editor picks was most of their decoding, and the
    // logon window decodes two of them.
    QImageReader reader(std::exchange(m_stripFile, QString()), QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    cut(reader.read());
}

int TImageList::Count() const
{
    load();
    return int(m_images.size());
}

QImage TImageList::Image(int index) const
{
    load();
    if (index < 0 || index >= m_images.size()) {
        QImage empty(m_size.isEmpty() ? QSize(1, 1) : m_size, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }
    return m_images.at(index);
}

TImageLists::TImageLists(QObject *owner)
    : QObject(owner)
{
    initResources();
    NavigatorImages = load("navigator", QSize(30, 20));
    NavigatorHotImages = load("navigator_hot", QSize(30, 20));
    ImagesDaBarra = load("barra", QSize(16, 16));
    imgMainMenu = load("menu", QSize(16, 16));
    ImagesDaBarraDisabled = load("barra_disabled", QSize(16, 16));
    imgMainMenuDisabled = load("menu_disabled", QSize(16, 16));
    ilProdutosComposicao = load("composicao", QSize(16, 16));
    imgSemFotoUsuario = load("sem_foto", QSize(150, 150));
}

TImageLists *ImageLists()
{
    return g_imageLists;
}

TImageLists *SetImageLists(TImageLists *lists)
{
    TImageLists *previous = g_imageLists;
    g_imageLists = lists;
    return previous;
}

void GetImagesDaBarraBitmap(int index, QImage &bitmap)
{
    bitmap = QImage(16, 16, QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    if (!g_imageLists)
        return;
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, g_imageLists->ImagesDaBarra.Image(index));
}
