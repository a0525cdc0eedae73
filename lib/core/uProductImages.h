#pragma once

// Product photographs kept on the warehouse server (up to seven per product)
// and cached as JSON files under the temporary folder ("pdimages/<product>").
// Providers load a product's images in the background and hand each picture
// to their owner on the main thread.

#include "lib/core/uBackgroundTasks.h"
#include "lib/core/uWmsMapper.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class IWmsClient;

// A JPEG picture as the server sends it: the file's bytes, with the size read
// from its frame header. The user interface decodes the pixels.
class TJpegPicture
{
public:
    // Refuses bytes that are no JPEG picture (no start marker or frame header).
    static TJpegPicture FromBytes(const QByteArray &bytes);

    const QByteArray &Bytes() const { return m_bytes; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    QByteArray m_bytes;
    int m_width = 0;
    int m_height = 0;
};

class IImageCacheProvider
{
public:
    virtual ~IImageCacheProvider() = default;
    // Writes the object to the image's cache file; nothing for no object.
    virtual void SaveImageData(const QString &productId,
                               int index,
                               const std::optional<QJsonObject> &json,
                               bool thumbnail)
        = 0;
    // The cached object; none when there is no file or it does not parse.
    virtual std::optional<QJsonObject>
    LoadImageData(const QString &productId, int index, bool thumbnail) = 0;
    virtual void ClearProductImages(const QString &productId) = 0;
};

class TImageCacheProvider final : public IImageCacheProvider
{
public:
    void SaveImageData(const QString &productId,
                       int index,
                       const std::optional<QJsonObject> &json,
                       bool thumbnail) override;
    std::optional<QJsonObject>
    LoadImageData(const QString &productId, int index, bool thumbnail) override;
    void ClearProductImages(const QString &productId) override;

    // The product's cache folder, created when missing. A product id that
    // would lead outside "<temp>/pdimages" raises EArgumentoInvalido.
    static QString ProductFolder(const QString &productId);
    static QString ImageFile(const QString &productId, int index, bool thumbnail);

private:
    QMutex m_lock;
};

struct TCreateProductRequest
{
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

struct TUpdateProductRequest
{
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

struct TGetProductResponse
{
    QString id;
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

// The conversions between the images server client's records and the
// warehouse client's.
class TGetProductResponseMapper
{
public:
    TGetProductResponseMapper() = delete;
    static TGetProductResponse Map(const TWmsProduct &product);
};

class TCreateProductResponseMapper
{
public:
    TCreateProductResponseMapper() = delete;
    static TWmsCreateProductRequest Map(const TCreateProductRequest &request);
};

// Every text becomes an assigned value: all four members are sent, empty ones included.
class TUpdateProductResponseMapper
{
public:
    TUpdateProductResponseMapper() = delete;
    static TWmsUpdateProductRequest Map(const TUpdateProductRequest &request);
};

class IImagesServerClient
{
public:
    virtual ~IImagesServerClient() = default;
    virtual QJsonObject
    GetProductImage(const QString &id, int index, int width, const QString &format, bool withWidth)
        = 0;
    virtual TGetProductResponse FindProductBySku(const QString &sku) = 0;
    virtual TGetProductResponse FindProductByPartNumber(const QString &partNumber) = 0;
    virtual TGetProductResponse FindProductByGtin14(const QString &gtin14) = 0;
    // The new product's id.
    virtual QString CreateProduct(const TCreateProductRequest &request) = 0;
    // Sends all four members, empty ones included.
    virtual void UpdateProduct(const QString &id, const TUpdateProductRequest &request) = 0;
    virtual bool DeleteProduct(const QString &id) = 0;
    virtual void UploadProductImage(const QString &id, const QString &fileName, int index) = 0;
    virtual void UploadProductImages(const QString &id, const QStringList &fileNames) = 0;
    virtual bool DeleteProductImage(const QString &id, int index) = 0;
    virtual bool DeleteProductImages(const QString &id) = 0;
    virtual void RenameProductImage(const QString &id, int from, int to) = 0;
};

class TPdImagesServerClient final : public IImagesServerClient
{
public:
    // Raises the warehouse client's errors for a missing end point or key.
    TPdImagesServerClient(const QString &endPoint, const QString &apiKey);
    ~TPdImagesServerClient() override;

    QJsonObject GetProductImage(
        const QString &id, int index, int width, const QString &format, bool withWidth) override;
    TGetProductResponse FindProductBySku(const QString &sku) override;
    TGetProductResponse FindProductByPartNumber(const QString &partNumber) override;
    TGetProductResponse FindProductByGtin14(const QString &gtin14) override;
    QString CreateProduct(const TCreateProductRequest &request) override;
    void UpdateProduct(const QString &id, const TUpdateProductRequest &request) override;
    bool DeleteProduct(const QString &id) override;
    void UploadProductImage(const QString &id, const QString &fileName, int index) override;
    void UploadProductImages(const QString &id, const QStringList &fileNames) override;
    bool DeleteProductImage(const QString &id, int index) override;
    bool DeleteProductImages(const QString &id) override;
    void RenameProductImage(const QString &id, int from, int to) override;

private:
    std::unique_ptr<IWmsClient> m_wms;
};

class IProductImagesServicesFactory
{
public:
    virtual ~IProductImagesServicesFactory() = default;
    virtual std::shared_ptr<IImageCacheProvider> GetImageCacheProvider() = 0;
    virtual std::shared_ptr<IImagesServerClient> GetImagesServerClient() = 0;
};

class TProductImagesServicesFactory final : public IProductImagesServicesFactory
{
public:
    TProductImagesServicesFactory(QString endPoint, QString apiKey);

    std::shared_ptr<IImageCacheProvider> GetImageCacheProvider() override;
    std::shared_ptr<IImagesServerClient> GetImagesServerClient() override;

private:
    QString m_endPoint;
    QString m_apiKey;
};

// The process-wide services factory: null until the settings row sets it.
std::shared_ptr<IProductImagesServicesFactory> ProductImagesServicesFactory();
void SetProductImagesServicesFactory(std::shared_ptr<IProductImagesServicesFactory> factory);

class IProductImage
{
public:
    virtual ~IProductImage() = default;
    virtual const TJpegPicture &GetImage() const = 0;
    virtual int GetIndex() const = 0;
    virtual bool GetFlag() const = 0;
};

class TProductImage final : public IProductImage
{
public:
    TProductImage(TJpegPicture image, int index, bool flag = false)
        : m_image(std::move(image))
        , m_index(index)
        , m_flag(flag)
    {}
    const TJpegPicture &GetImage() const override { return m_image; }
    int GetIndex() const override { return m_index; }
    bool GetFlag() const override { return m_flag; }

private:
    TJpegPicture m_image;
    int m_index;
    bool m_flag;
};

// Fetches one image: from the cache, else (when allowed) from the server,
// which then fills the cache.
class TGetImageDataTask final : public TCustomTask
{
public:
    TGetImageDataTask(std::shared_ptr<IProductImagesServicesFactory> factory,
                      QString productId,
                      int index,
                      QString format,
                      int width,
                      bool thumbnail,
                      bool useServer);

    void Execute() override;

    const QString &Format() const { return m_format; }
    int Index() const { return m_index; }
    const QString &ProductId() const { return m_productId; }
    bool Thumbnail() const { return m_thumbnail; }
    bool UseServer() const { return m_useServer; }
    int Width() const { return m_width; }

private:
    QString m_format;
    int m_index;
    QString m_productId;
    std::shared_ptr<IProductImagesServicesFactory> m_factory;
    bool m_thumbnail;
    bool m_useServer;
    int m_width;
};

class IImagesProvider
{
public:
    using TImageLoadedHandler
        = std::function<void(IImagesProvider &sender, const std::shared_ptr<IProductImage> &image)>;
    using TErrorHandler = std::function<void(IImagesProvider &sender, std::exception_ptr error)>;

    virtual ~IImagesProvider() = default;
    virtual TErrorHandler GetOnError() const = 0;
    virtual IImagesProvider &SetOnError(TErrorHandler handler) = 0;
    virtual void LoadImages(const QString &productId, bool firstOnly) = 0;
    virtual TImageLoadedHandler GetOnImageLoaded() const = 0;
    virtual IImagesProvider &SetOnImageLoaded(TImageLoadedHandler handler) = 0;
};

class TCustomImagesProvider : public IImagesProvider
{
public:
    explicit TCustomImagesProvider(bool useServer);
    // Waits until every task has been handed back.
    ~TCustomImagesProvider() override;

    TErrorHandler GetOnError() const override { return m_onError; }
    IImagesProvider &SetOnError(TErrorHandler handler) override;
    TImageLoadedHandler GetOnImageLoaded() const override { return m_onImageLoaded; }
    IImagesProvider &SetOnImageLoaded(TImageLoadedHandler handler) override;

    bool UseServer() const { return m_useServer; }

protected:
    // Hands the tasks to the provider's runner, which owns them.
    void RunTasks(const QString &productId, const QList<int> &indexes, int width, bool thumbnail);

private:
    void ImageLoaded(TCustomTask &task);
    void Failed(std::exception_ptr error);

    TBackgroundTaskRunner m_runner;
    QMutex m_lock;
    TImageLoadedHandler m_onImageLoaded;
    TErrorHandler m_onError;
    bool m_useServer;
};

// Images 1 to 7 at width 100, or image 1 alone at width 165.
class TThumbnailImagesProvider final : public TCustomImagesProvider
{
public:
    using TCustomImagesProvider::TCustomImagesProvider;
    void LoadImages(const QString &productId, bool firstOnly) override;
};

// Images 1 to 7 at full size (firstOnly is ignored).
class TNormalImagesProvider final : public TCustomImagesProvider
{
public:
    using TCustomImagesProvider::TCustomImagesProvider;
    void LoadImages(const QString &productId, bool firstOnly) override;
};

class IProductImagesProviderFactory
{
public:
    virtual ~IProductImagesProviderFactory() = default;
    virtual std::shared_ptr<IImagesProvider> CreateProvider(bool thumbnail, bool useServer) = 0;
};

class TProductImagesProviderFactory final : public IProductImagesProviderFactory
{
public:
    std::shared_ptr<IImagesProvider> CreateProvider(bool thumbnail, bool useServer) override;
};

// The process-wide provider factory.
IProductImagesProviderFactory &ProductImagesProviderFactory();
