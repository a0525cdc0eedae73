/*
 * Fetches product images from a local JSON cache or the warehouse server and turns each result
 * into a checked JPEG picture. A provider's RunTasks takes one services-factory snapshot and
 * queues one TGetImageDataTask per image index. Each task reads the cache file and, on a miss when
 * the server is allowed, asks the server client and writes the answer back to the cache. On
 * success the provider decodes the object's base64 "data" field, checks it as a JPEG and passes
 * the picture with the object's "index" to the loaded handler. Task errors reach the error
 * handler.
 */
#include "lib/core/uProductImages.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uWmsClient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>

namespace {

// Folder under the system temporary path that holds every product's subfolder.
const QString CacheFolderName = QStringLiteral("pdimages");

// Compact JSON with every character outside ASCII written as \uXXXX.
QByteArray AsciiJson(const QJsonObject &json)
{
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            out.append(static_cast<char>(c.unicode()));
        else
            out.append(
                QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
    }
    return out;
}

// TEM and RST0–RST7 are the JPEG markers with no length field after them.
bool IsStandaloneMarker(uchar marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// SOF0–SOF15 start frames; 0xC4 (DHT), 0xC8 (JPG) and 0xCC (DAC) share that range but are no frame
// headers.
bool IsFrameHeader(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

[[noreturn]] void InvalidJpeg()
{
    throw Exception(QStringLiteral("Imagem JPEG inválida"));
}

} // namespace

// Walks the marker segments after SOI until the first frame header and reads the size from it.
// Every failure, including running off the end or meeting EOI or SOS first, raises the same
// exception.
TJpegPicture TJpegPicture::FromBytes(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        InvalidJpeg();

    // Position 2 is just past the SOI bytes FF D8.
    qsizetype position = 2;
    while (position < size) {
        if (data[position] != 0xFF)
            InvalidJpeg();
        // Runs of 0xFF are fill bytes before a marker, so all of them are skipped.
        while (position < size && data[position] == 0xFF)
            ++position;
        if (position >= size)
            InvalidJpeg();
        const uchar marker = data[position++];
        if (IsStandaloneMarker(marker))
            continue;
        if (marker == 0xD9 || marker == 0xDA) // end of image or scan before any frame
            InvalidJpeg();
        if (position + 2 > size)
            InvalidJpeg();
        // The big-endian length counts its own two bytes but not the marker; an APP0 segment FF E0
        // 00 10 has length 16 and the next marker sits 16 bytes past position.
        const int length = (data[position] << 8) | data[position + 1];
        if (length < 2 || position + length > size)
            InvalidJpeg();
        if (IsFrameHeader(marker)) {
            // Seven bytes cover the length (2), the sample precision (1), the height (2) and the
            // width (2), which are read at offsets 3–6.
            if (length < 7)
                InvalidJpeg();
            TJpegPicture picture;
            picture.m_height = (data[position + 3] << 8) | data[position + 4];
            picture.m_width = (data[position + 5] << 8) | data[position + 6];
            if (picture.m_width == 0 || picture.m_height == 0)
                InvalidJpeg();
            // The picture keeps the whole input, not just the bytes scanned.
            picture.m_bytes = bytes;
            return picture;
        }
        position += length;
    }
    InvalidJpeg();
}

QString TImageCacheProvider::ProductFolder(const QString &productId)
{
    // cleanPath makes the root comparable with QFileInfo::path(), which returns a cleaned parent
    // path.
    const QString root = QDir::cleanPath(QDir::tempPath() + u'/' + CacheFolderName);
    // For product "abc" this is "<temp>/pdimages/abc".
    const QString folder = QDir::cleanPath(root + u'/' + productId);
    // One plain name below the cache root: no separators, no "." or "..".
    const bool contained = !productId.isEmpty() && !productId.contains(u'/')
                           && !productId.contains(u'\\') && !productId.contains(QChar(0))
                           && productId != QStringLiteral(".") && productId != QStringLiteral("..")
                           && QFileInfo(folder).path() == root;
    // Any separator, "." or ".." fails here, so a product can only reach a direct child of the
    // root.
    if (!contained)
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Código de produto inválido para o cache de imagens: %1")
                .arg(productId));
    // The folder is created on every call, including reads and clears, so asking for a file path
    // can create an empty product folder.
    QDir().mkpath(folder);
    return folder;
}

QString TImageCacheProvider::ImageFile(const QString &productId, int index, bool thumbnail)
{
    // Index 3 gives "3.json", or "3_thumbnail.json" for the thumbnail, so both sizes of one image
    // are cached side by side.
    const QString name = thumbnail ? QStringLiteral("%1_thumbnail.json").arg(index)
                                   : QStringLiteral("%1.json").arg(index);
    return ProductFolder(productId) + u'/' + name;
}

void TImageCacheProvider::SaveImageData(const QString &productId,
                                        int index,
                                        const std::optional<QJsonObject> &json,
                                        bool thumbnail)
{
    // An empty result, such as a cache miss with the server turned off, leaves any existing file
    // untouched.
    if (!json)
        return;
    QMutexLocker locker(&m_lock);
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a reader
    // never sees half a file.
    QSaveFile file(ImageFile(productId, index, thumbnail));
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível gravar o cache de imagens: %1")
                            .arg(file.errorString()));
    file.write(AsciiJson(*json));
    if (!file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o cache de imagens: %1")
                            .arg(file.errorString()));
}

std::optional<QJsonObject>
TImageCacheProvider::LoadImageData(const QString &productId, int index, bool thumbnail)
{
    QMutexLocker locker(&m_lock);
    QFile file(ImageFile(productId, index, thumbnail));
    // A missing, unreadable or unparsable file, or one that is not a JSON object, all count as a
    // miss, so the task falls back to the server.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void TImageCacheProvider::ClearProductImages(const QString &productId)
{
    QMutexLocker locker(&m_lock);
    // Only files are removed; subfolders and the product folder itself stay.
    QDirIterator files(ProductFolder(productId), QDir::Files | QDir::Hidden | QDir::System);
    while (files.hasNext())
        QFile::remove(files.next()); // a file that will not go stays; the rest still go
}

TGetProductResponse TGetProductResponseMapper::Map(const TWmsProduct &product)
{
    return TGetProductResponse{
        product.id, product.sku, product.name, product.partNumber, product.gtin14};
}

TWmsCreateProductRequest TCreateProductResponseMapper::Map(const TCreateProductRequest &request)
{
    return TWmsCreateProductRequest{request.sku, request.name, request.partNumber, request.gtin14};
}

TWmsUpdateProductRequest TUpdateProductResponseMapper::Map(const TUpdateProductRequest &request)
{
    // A null QString still makes a valid (assigned) QVariant.
    TWmsUpdateProductRequest wms;
    wms.sku = QVariant(request.sku);
    wms.name = QVariant(request.name);
    wms.partNumber = QVariant(request.partNumber);
    wms.gtin14 = QVariant(request.gtin14);
    return wms;
}

TPdImagesServerClient::TPdImagesServerClient(const QString &endPoint, const QString &apiKey)
{
    // Each client gets its own configuration holding just the end point and key.
    auto configuration = TConfiguration::Create();
    configuration->SetString(QStringLiteral("server.end_point"), endPoint);
    configuration->SetString(QStringLiteral("server.api_key"), apiKey);
    // The warehouse client reads both settings from this configuration.
    m_wms = std::make_unique<TWmsClient>(configuration);
}

TPdImagesServerClient::~TPdImagesServerClient() = default;

QJsonObject TPdImagesServerClient::GetProductImage(
    const QString &id, int index, int width, const QString &format, bool withWidth)
{
    return m_wms->GetProductImage(id, index, width, format, withWidth);
}

TGetProductResponse TPdImagesServerClient::FindProductBySku(const QString &sku)
{
    return TGetProductResponseMapper::Map(m_wms->FindProductBySku(sku));
}

TGetProductResponse TPdImagesServerClient::FindProductByPartNumber(const QString &partNumber)
{
    return TGetProductResponseMapper::Map(m_wms->FindProductByPartNumber(partNumber));
}

TGetProductResponse TPdImagesServerClient::FindProductByGtin14(const QString &gtin14)
{
    return TGetProductResponseMapper::Map(m_wms->FindProductByGtin14(gtin14));
}

QString TPdImagesServerClient::CreateProduct(const TCreateProductRequest &request)
{
    return m_wms->CreateProduct(TCreateProductResponseMapper::Map(request)).id;
}

void TPdImagesServerClient::UpdateProduct(const QString &id, const TUpdateProductRequest &request)
{
    m_wms->UpdateProduct(id, TUpdateProductResponseMapper::Map(request));
}

bool TPdImagesServerClient::DeleteProduct(const QString &id)
{
    return m_wms->DeleteProduct(id);
}

void TPdImagesServerClient::UploadProductImage(const QString &id,
                                               const QString &fileName,
                                               int index)
{
    m_wms->UploadProductImage(id, fileName, index);
}

void TPdImagesServerClient::UploadProductImages(const QString &id, const QStringList &fileNames)
{
    m_wms->UploadProductImages(id, fileNames);
}

bool TPdImagesServerClient::DeleteProductImage(const QString &id, int index)
{
    return m_wms->DeleteProductImage(id, index);
}

bool TPdImagesServerClient::DeleteProductImages(const QString &id)
{
    return m_wms->DeleteProductImages(id);
}

void TPdImagesServerClient::RenameProductImage(const QString &id, int from, int to)
{
    m_wms->RenameProductImage(id, from, to);
}

TProductImagesServicesFactory::TProductImagesServicesFactory(QString endPoint, QString apiKey)
    : m_endPoint(std::move(endPoint))
    , m_apiKey(std::move(apiKey))
{}

std::shared_ptr<IImageCacheProvider> TProductImagesServicesFactory::GetImageCacheProvider()
{
    return std::make_shared<TImageCacheProvider>();
}

std::shared_ptr<IImagesServerClient> TProductImagesServicesFactory::GetImagesServerClient()
{
    return std::make_shared<TPdImagesServerClient>(m_endPoint, m_apiKey);
}

namespace {

// Function-local statics are built on first use, and that first construction is thread-safe, so
// the lock and slot exist before any caller uses them.
QMutex &ServicesFactoryLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<IProductImagesServicesFactory> &ServicesFactory()
{
    static std::shared_ptr<IProductImagesServicesFactory> factory;
    return factory;
}

} // namespace

std::shared_ptr<IProductImagesServicesFactory> ProductImagesServicesFactory()
{
    QMutexLocker locker(&ServicesFactoryLock());
    // The caller gets its own shared pointer, so a factory replaced later stays alive for whoever
    // still holds it.
    return ServicesFactory();
}

void SetProductImagesServicesFactory(std::shared_ptr<IProductImagesServicesFactory> factory)
{
    QMutexLocker locker(&ServicesFactoryLock());
    ServicesFactory() = std::move(factory);
}

TGetImageDataTask::TGetImageDataTask(std::shared_ptr<IProductImagesServicesFactory> factory,
                                     QString productId,
                                     int index,
                                     QString format,
                                     int width,
                                     bool thumbnail,
                                     bool useServer)
    : m_format(std::move(format))
    , m_index(index)
    , m_productId(std::move(productId))
    , m_factory(std::move(factory))
    , m_thumbnail(thumbnail)
    , m_useServer(useServer)
    , m_width(width)
{}

void TGetImageDataTask::Execute()
{
    // A null factory, as before the services are set, fails the task instead of dereferencing
    // null.
    if (!m_factory)
        throw Exception(QStringLiteral("Serviços de imagens de produtos não configurados"));

    const std::shared_ptr<IImageCacheProvider> cache = m_factory->GetImageCacheProvider();
    // The cache result is stored first, so with the server off the task ends with either the
    // cached object or none.
    SetResult(cache->LoadImageData(m_productId, m_index, m_thumbnail));
    if (Result() || !m_useServer)
        return;

    const std::shared_ptr<IImagesServerClient> server = m_factory->GetImagesServerClient();
    // The thumbnail flag is passed as the server call's withWidth argument.
    SetResult(server->GetProductImage(m_productId, m_index, m_width, m_format, m_thumbnail));
    // The server's answer is cached under the same product, index and thumbnail key that the
    // lookup used.
    cache->SaveImageData(m_productId, m_index, Result(), m_thumbnail);
}

TCustomImagesProvider::TCustomImagesProvider(bool useServer)
    : m_useServer(useServer)
{}

TCustomImagesProvider::~TCustomImagesProvider()
{
    // The tasks' callbacks capture this, so the provider must outlive them.
    m_runner.WaitAll();
}

IImagesProvider &TCustomImagesProvider::SetOnError(TErrorHandler handler)
{
    m_onError = std::move(handler);
    return *this;
}

IImagesProvider &TCustomImagesProvider::SetOnImageLoaded(TImageLoadedHandler handler)
{
    m_onImageLoaded = std::move(handler);
    return *this;
}

void TCustomImagesProvider::RunTasks(const QString &productId,
                                     const QList<int> &indexes,
                                     int width,
                                     bool thumbnail)
{
    // One snapshot for the whole batch: every task uses the same factory even if it is replaced
    // meanwhile.
    const auto factory = ProductImagesServicesFactory();
    std::vector<TCustomTask *> tasks;
    tasks.reserve(indexes.size());
    for (int index : indexes) {
        // The format is always "jpg", matching the JPEG check in ImageLoaded.
        auto *task = new TGetImageDataTask(
            factory, productId, index, QStringLiteral("jpg"), width, thumbnail, m_useServer);
        task->SetOnSuccess([this](TCustomTask &t) { ImageLoaded(t); });
        task->SetOnError([this](TCustomTask &, std::exception_ptr error) { Failed(error); });
        tasks.push_back(task);
    }
    m_runner.RunMany(tasks, true);
}

void TCustomImagesProvider::ImageLoaded(TCustomTask &task)
{
    QMutexLocker locker(&m_lock);
    // A task with no result, such as a cache miss with the server off, reports nothing at all.
    if (!task.Result())
        return;
    const QJsonObject &json = *task.Result();
    // Strict decoding makes corrupt base64 fail rather than yield partial bytes.
    const auto decoded
        = QByteArray::fromBase64Encoding(json.value(QStringLiteral("data")).toString().toLatin1(),
                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        InvalidJpeg();
    // The index comes from the object's "index" field, not from the task, and is 0 when the field
    // is absent or not a number.
    auto image = std::make_shared<TProductImage>(TJpegPicture::FromBytes(decoded.decoded),
                                                 json.value(QStringLiteral("index")).toInt(),
                                                 false);
    // The lock is still held here, so calls to the loaded handler from different tasks never
    // overlap.
    if (m_onImageLoaded)
        m_onImageLoaded(*this, image);
}

void TCustomImagesProvider::Failed(std::exception_ptr error)
{
    if (m_onError)
        m_onError(*this, error);
}

void TThumbnailImagesProvider::LoadImages(const QString &productId, bool firstOnly)
{
    // firstOnly loads only image 1, at the larger width 165.
    if (firstOnly)
        RunTasks(productId, {1}, 165, true);
    else
        RunTasks(productId, {1, 2, 3, 4, 5, 6, 7}, 100, true);
}

void TNormalImagesProvider::LoadImages(const QString &productId, bool)
{
    // Same indexes and width as the thumbnail list, but reads and writes the non-thumbnail cache
    // files.
    RunTasks(productId, {1, 2, 3, 4, 5, 6, 7}, 100, false);
}

std::shared_ptr<IImagesProvider> TProductImagesProviderFactory::CreateProvider(bool thumbnail,
                                                                               bool useServer)
{
    if (thumbnail)
        return std::make_shared<TThumbnailImagesProvider>(useServer);
    return std::make_shared<TNormalImagesProvider>(useServer);
}

IProductImagesProviderFactory &ProductImagesProviderFactory()
{
    // A function-local static, built once on first call and shared by every caller.
    static TProductImagesProviderFactory factory;
    return factory;
}
