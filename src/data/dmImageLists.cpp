#include "src/data/dmImageLists.h"

#include <QPainter>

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
    return TImageList(QImage(QStringLiteral(":/imagelists/images/%1.png").arg(QLatin1String(name))),
                      size);
}

} // namespace

TImageList::TImageList(const QImage &strip, QSize size)
    : m_size(size)
{
    if (strip.isNull() || size.isEmpty())
        return;
    const int count = strip.width() / size.width();
    for (int i = 0; i < count; ++i)
        m_images.push_back(strip.copy(i * size.width(), 0, size.width(), size.height()));
}

QImage TImageList::Image(int index) const
{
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
