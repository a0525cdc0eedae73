/*
 * Tests the product image pipeline. TJpegPicture takes a picture's size from its JPEG frame
 * header, and TImageCacheProvider stores image JSON per product under pdimages in TMPDIR.
 * Providers made by ProductImagesProviderFactory fetch from the server the images the cache lacks
 * and then fill the cache. ImageServer, built on HttpStub, answers image requests and lets each
 * test see the requests made. The fixture points TMPDIR and the working folder at temporary
 * directories and installs a services factory aimed at the stub. Each test attaches collectors,
 * calls LoadImages and destroys the provider before checking what was handed back or reported to
 * OnError or the UI.
 */
#include "lib/core/uProductImages.h"

#include "lib/core/uAppCore.h"
#include "tests/support/net/HttpStub.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using testsupport::net::HttpStub;

namespace {

// The frame header is all that is read of a picture: a 3 x 2 one will do.
QByteArray Jpeg(int width = 3, int height = 2)
{
    QByteArray bytes = QByteArray::fromHex("FFD8"
                                           "FFE000104A46494600010100000100010000");
    bytes += QByteArray::fromHex("FFC00011080000000003012200021101031101");
    // Height and then width go into four bytes counted back from the end of the second segment,
    // each big-endian. For example, 640 x 480 writes 0x01 0xE0 for the height and 0x02 0x80 for
    // the width. The header is 39 bytes at this point, so the height starts at byte 25.
    bytes[bytes.size() - 14] = static_cast<char>(height >> 8);
    bytes[bytes.size() - 13] = static_cast<char>(height & 0xFF);
    bytes[bytes.size() - 12] = static_cast<char>(width >> 8);
    bytes[bytes.size() - 11] = static_cast<char>(width & 0xFF);
    // These two bytes are appended only after patching, which is why the offsets above count from
    // the end of the second segment.
    bytes += QByteArray::fromHex("FFD9");
    return bytes;
}

// Builds the JSON shape that the cache stores and that the server's data field carries: the image
// index plus the picture as Base64 text.
QJsonObject ImageJson(int index, const QByteArray &picture = Jpeg())
{
    return QJsonObject{{"index", index}, {"data", QString::fromLatin1(picture.toBase64())}};
}

// An image server answering every image request of every product.
class ImageServer
{
public:
    // The route captures the product id and the image number. The handler answers with the failure
    // status if one is set, otherwise the raw body if one is set, and otherwise a data object
    // wrapping ImageJson.
    ImageServer()
    {
        m_stub.server().Get(
            R"(/api/v1/products/([^/]+)/images/(\d+))",
            [this](const httplib::Request &req, httplib::Response &res) {
                // matches[2] is the second capture, the digits of the image number.
                const int index = std::stoi(req.matches[2]);
                // fail, serve and serveRaw take the same lock, so the handler never sees a
                // half-made change from the test.
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_status != 200) {
                    res.status = m_status;
                    // The provider reports this message field, so the 500 case below expects "sem
                    // imagem" as the error text.
                    res.set_content(R"({"message":"sem imagem"})", "application/json");
                    return;
                }
                if (!m_raw.empty()) {
                    res.set_content(m_raw, "application/json");
                    return;
                }
                // Each reply echoes the index that was asked for.
                const QJsonObject reply{{"data", ImageJson(index, m_picture)}};
                res.set_content(QJsonDocument(reply).toJson().toStdString(), "application/json");
            });
        m_stub.start();
    }

    // Any status other than 200 makes every later image request fail with that status.
    void fail(int status)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_status = status;
    }
    void serve(const QByteArray &picture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_picture = picture;
    }
    // A reply body as it is, in place of the image.
    void serveRaw(std::string body)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_raw = std::move(body);
    }

    HttpStub &stub() { return m_stub; }

private:
    HttpStub m_stub;
    std::mutex m_lock;
    int m_status = 200;
    QByteArray m_picture = Jpeg();
    // Empty means no raw body. A non-empty body replaces the JSON image reply.
    std::string m_raw;
};

// What the collectors record: indexes and sizes in hand-back order, error messages, and whether
// every hand-back ran on the application's main thread.
struct Loaded
{
    QList<int> indexes;
    QList<QSize> sizes;
    QStringList errors;
    // Starts true and is ANDed with each hand-back's thread check, so one call off the main thread
    // leaves it false.
    bool allOnMainThread = true;
};

// Collects what a provider hands back.
void Attach(IImagesProvider &provider, Loaded &loaded)
{
    // The setters return the provider, so they chain.
    provider
        .SetOnImageLoaded(
            [&loaded](IImagesProvider &, const std::shared_ptr<IProductImage> &image) {
                loaded.allOnMainThread
                    &= QThread::currentThread() == QCoreApplication::instance()->thread();
                loaded.indexes << image->GetIndex();
                loaded.sizes << QSize(image->GetImage().Width(), image->GetImage().Height());
                EXPECT_FALSE(image->GetFlag());
            })
        .SetOnError([&loaded](IImagesProvider &, std::exception_ptr error) {
            // MessageOf reduces the exception to its message text, which the tests compare
            // literally.
            loaded.errors << TCustomTask::MessageOf(error);
        });
}

class ProductImagesTest : public ::testing::Test
{
protected:
    // TMPDIR is redirected before any provider runs, so the cache lands under m_temp. The old
    // TMPDIR, the services factory and the folder are saved for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_savedFactory = ProductImagesServicesFactory();
        // Every warehouse client writes wms.log into the current folder.
        m_savedFolder = QDir::currentPath();
        QDir::setCurrent(m_cwd.path());
    }
    void TearDown() override
    {
        // Restores the working folder, TMPDIR and factory, so later tests start from the original
        // settings.
        QDir::setCurrent(m_savedFolder);
        qputenv("TMPDIR", m_savedTmp);
        SetProductImagesServicesFactory(m_savedFactory);
    }

    // Cache layout is temp/pdimages/product/name, with names such as 3.json for normal images and
    // 3_thumbnail.json for thumbnails.
    QString CacheFile(const QString &product, const QString &name) const
    {
        return m_temp.path() + QStringLiteral("/pdimages/") + product + u'/' + name;
    }

    // Any non-empty key serves here. An empty one fails inside each task, as the failures test
    // shows.
    void UseServer(ImageServer &server)
    {
        SetProductImagesServicesFactory(std::make_shared<TProductImagesServicesFactory>(
            server.stub().baseUrl(), QStringLiteral("k")));
    }

    // m_temp receives the cache through TMPDIR, and m_cwd becomes the working folder.
    QTemporaryDir m_temp;
    QTemporaryDir m_cwd;

private:
    QByteArray m_savedTmp;
    QString m_savedFolder;
    std::shared_ptr<IProductImagesServicesFactory> m_savedFactory;
};

// Returns empty bytes when the file cannot be opened, so a missing file reads like an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(JpegPicture, FrameHeaderGivesTheSize)
{
    const TJpegPicture picture = TJpegPicture::FromBytes(Jpeg(640, 480));
    EXPECT_EQ(picture.Width(), 640);
    EXPECT_EQ(picture.Height(), 480);
    EXPECT_EQ(picture.Bytes(), Jpeg(640, 480));

    // Each input must throw: empty bytes, a GIF signature, four bytes with no frame header, a copy
    // cut off at byte 25 just before the size bytes, and a width of zero.
    for (const QByteArray &bad : {QByteArray(),
                                  QByteArray("GIF89a"),
                                  QByteArray::fromHex("FFD8FFD9"),
                                  Jpeg().left(25),
                                  Jpeg(0, 2)}) {
        SCOPED_TRACE(bad.toHex().toStdString());
        EXPECT_THROW(TJpegPicture::FromBytes(bad), Exception);
    }
}

TEST_F(ProductImagesTest, CacheFilesRoundTrip)
{
    TImageCacheProvider cache;
    const QJsonObject json{{"index", 3}, {"data", "QUJD"}, {"nome", "Pão de açúcar"}};
    // true selects the thumbnail file name 3_thumbnail.json, and false selects 3.json.
    cache.SaveImageData(QStringLiteral("p1"), 3, json, true);
    cache.SaveImageData(QStringLiteral("p1"), 3, std::nullopt, false); // nothing for no object

    const QByteArray file = ReadAll(CacheFile("p1", "3_thumbnail.json"));
    EXPECT_FALSE(file.contains('\n'));
    EXPECT_TRUE(file.contains(R"("P\u00e3o de a\u00e7\u00facar")")) << file.toStdString();
    for (char c : file)
        EXPECT_GE(static_cast<uchar>(c), 0x20) << "non-ASCII or control byte in the cache file";
    // Thumbnails and normal images use separate files, so saving the thumbnail leaves 3.json
    // absent.
    EXPECT_FALSE(QFile::exists(CacheFile("p1", "3.json")));

    EXPECT_EQ(cache.LoadImageData(QStringLiteral("p1"), 3, true), json);
    // Loading the normal image of the same index finds nothing, and neither does a product with no
    // folder.
    EXPECT_EQ(cache.LoadImageData(QStringLiteral("p1"), 3, false), std::nullopt);
    EXPECT_EQ(cache.LoadImageData(QStringLiteral("p2"), 1, true), std::nullopt);

    // A file that does not parse counts as absent.
    QFile broken(CacheFile("p1", "4.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"index\":");
    broken.close();
    EXPECT_EQ(cache.LoadImageData(QStringLiteral("p1"), 4, false), std::nullopt);

    // Clearing removes every file of the product.
    cache.ClearProductImages(QStringLiteral("p1"));
    EXPECT_TRUE(QDir(m_temp.path() + "/pdimages/p1").entryList(QDir::Files).isEmpty());

    cache.ClearProductImages(QStringLiteral("novo")); // nothing cached: nothing to do
    // The folder is left in place, and it exists afterwards even for a product that never had one.
    EXPECT_TRUE(QDir(m_temp.path() + "/pdimages/novo").exists());
}

TEST_F(ProductImagesTest, ProductIdsStayInsideTheCacheFolder)
{
    TImageCacheProvider cache;
    const QJsonObject json{{"index", 1}};
    // Empty ids, dot names, both kinds of separator, and absolute or climbing paths are rejected
    // alike by save, load and clear.
    for (const char *id : {"", ".", "..", "../fora", "a/b", "a\\b", "/etc", "x/../../y"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(cache.SaveImageData(QString::fromUtf8(id), 1, json, false),
                     uAppCore::EArgumentoInvalido);
        EXPECT_THROW(cache.LoadImageData(QString::fromUtf8(id), 1, false),
                     uAppCore::EArgumentoInvalido);
        EXPECT_THROW(cache.ClearProductImages(QString::fromUtf8(id)), uAppCore::EArgumentoInvalido);
    }
    // Nothing was written outside pdimages while these calls were made.
    EXPECT_FALSE(QFile::exists(m_temp.path() + "/fora"));
    EXPECT_FALSE(QFile::exists(m_temp.path() + "/1.json"));

    cache.SaveImageData(
        QStringLiteral("..produto.."), 1, json, false); // dots inside a name are fine
    EXPECT_TRUE(QFile::exists(CacheFile("..produto..", "1.json")));
}

TEST_F(ProductImagesTest, CachedThumbnailWithoutServer)
{
    ImageServer server;
    UseServer(server);
    // The thumbnail is cached at 5 x 4, unlike the server's default 3 x 2, so the hand-back size
    // shows it came from the cache.
    TImageCacheProvider().SaveImageData(QStringLiteral("p7"), 1, ImageJson(1, Jpeg(5, 4)), true);

    Loaded loaded;
    auto provider = ProductImagesProviderFactory().CreateProvider(true, false);
    Attach(*provider, loaded);
    provider->LoadImages(QStringLiteral("p7"), false);
    provider.reset(); // waits for every hand-back

    EXPECT_EQ(loaded.indexes, QList<int>{1});
    EXPECT_EQ(loaded.sizes, QList<QSize>{QSize(5, 4)});
    EXPECT_TRUE(loaded.errors.isEmpty());
    EXPECT_TRUE(loaded.allOnMainThread);
    // The stub received no request, so the cached entry alone served the load.
    EXPECT_TRUE(server.stub().requests().isEmpty());
}

TEST_F(ProductImagesTest, ProvidersFetchFromTheServerAndFillTheCache)
{
    struct Case
    {
        const char *name;
        bool thumbnail;
        bool firstOnly;
        QList<int> indexes;
        QString query; // what each request asks beyond the image number
        const char *fileSuffix;
    } cases[] = {
        {"thumbnails", true, false, {1, 2, 3, 4, 5, 6, 7}, "format=jpg&width=100", "_thumbnail"},
        {"first thumbnail", true, true, {1}, "format=jpg&width=165", "_thumbnail"},
        {"normal images", false, true, {1, 2, 3, 4, 5, 6, 7}, "format=jpg", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImageServer server;
        UseServer(server);
        // The ids come out as prod-thumb, prod-first and prod-norma, so each case starts with an
        // empty cache.
        const QString product = QStringLiteral("prod-") + QString::fromUtf8(c.name).left(5);

        Loaded loaded;
        auto provider = ProductImagesProviderFactory().CreateProvider(c.thumbnail, true);
        // Only a thumbnail provider is a TThumbnailImagesProvider.
        EXPECT_EQ(dynamic_cast<TThumbnailImagesProvider *>(provider.get()) != nullptr, c.thumbnail);
        Attach(*provider, loaded);
        provider->LoadImages(product, c.firstOnly);
        provider.reset();

        // The test does not rely on hand-back order, so indexes are sorted before comparing, as
        // the requests are below.
        std::sort(loaded.indexes.begin(), loaded.indexes.end());
        EXPECT_EQ(loaded.indexes, c.indexes);
        EXPECT_TRUE(loaded.errors.isEmpty()) << loaded.errors.join("; ").toStdString();
        EXPECT_TRUE(loaded.allOnMainThread);

        const auto requests = server.stub().requests();
        ASSERT_EQ(requests.size(), c.indexes.size());
        QList<int> requested;
        for (const auto &request : requests) {
            // The product id is escaped before going into the pattern. Group 1 is the image number
            // and group 2 the query string.
            const QRegularExpressionMatch match
                = QRegularExpression(QStringLiteral("^/api/v1/products/%1/images/(\\d+)\\?(.*)$")
                                         .arg(QRegularExpression::escape(product)))
                      .match(request.target);
            ASSERT_TRUE(match.hasMatch()) << request.target.toStdString();
            requested << match.captured(1).toInt();
            EXPECT_EQ(match.captured(2), c.query);
        }
        std::sort(requested.begin(), requested.end());
        EXPECT_EQ(requested, c.indexes);

        for (int index : c.indexes) {
            // For example, index 2 in a thumbnail case must leave 2_thumbnail.json.
            const QString name = QStringLiteral("%1%2.json").arg(index).arg(c.fileSuffix);
            EXPECT_TRUE(QFile::exists(CacheFile(product, name))) << name.toStdString();
        }

        // A second load is served from the cache.
        server.stub().clearRequests();
        Loaded again;
        // A new provider on the same product must hand back as many images without making a single
        // request.
        provider = ProductImagesProviderFactory().CreateProvider(c.thumbnail, true);
        Attach(*provider, again);
        provider->LoadImages(product, c.firstOnly);
        provider.reset();
        EXPECT_EQ(again.indexes.size(), c.indexes.size());
        EXPECT_TRUE(server.stub().requests().isEmpty());
    }
}

TEST_F(ProductImagesTest, FailuresReachOnErrorOrAreDropped)
{
    // The scope records UI messages, which lets the test see that a dropped failure shows nothing.
    testsupport::ScriptedUserInterfaceScope ui;
    ImageServer server;
    // Every image request now answers 500 with the "sem imagem" message.
    server.fail(500);
    UseServer(server);

    Loaded loaded;
    auto provider = ProductImagesProviderFactory().CreateProvider(true, true);
    Attach(*provider, loaded);
    // A first-only thumbnail load makes one request, hence one error.
    provider->LoadImages(QStringLiteral("p1"), true);
    provider.reset();
    EXPECT_TRUE(loaded.indexes.isEmpty());
    EXPECT_EQ(loaded.errors, QStringList{QStringLiteral("sem imagem")});
    // A failed fetch leaves nothing in the cache.
    EXPECT_FALSE(QFile::exists(CacheFile("p1", "1_thumbnail.json")));

    // Without an error handler the failure is dropped, not shown.
    provider = ProductImagesProviderFactory().CreateProvider(true, true);
    provider->LoadImages(QStringLiteral("p1"), true);
    provider.reset();
    EXPECT_TRUE(ui->messages().isEmpty());

    // No services factory: every task fails.
    SetProductImagesServicesFactory(nullptr);
    Loaded unset;
    provider = ProductImagesProviderFactory().CreateProvider(false, true);
    Attach(*provider, unset);
    provider->LoadImages(QStringLiteral("p1"), false);
    provider.reset();
    EXPECT_EQ(unset.errors.size(), 7);

    // A missing API key fails the images server client inside the task.
    SetProductImagesServicesFactory(
        std::make_shared<TProductImagesServicesFactory>(server.stub().baseUrl(), QString()));
    Loaded noKey;
    provider = ProductImagesProviderFactory().CreateProvider(true, true);
    Attach(*provider, noKey);
    provider->LoadImages(QStringLiteral("p1"), true);
    provider.reset();
    EXPECT_EQ(noKey.errors,
              QStringList{QStringLiteral(
                  "O token de acesso (api_key), não foi informado. Verifique e tente novamente")});
}

TEST_F(ProductImagesTest, UnreadableCacheFileIsFetchedAgainAndUnreadableReplyIsNotCached)
{
    ImageServer server;
    UseServer(server);
    // The cache file is cut off in the middle of a value, so it does not parse and the provider
    // fetches the image again.
    QDir().mkpath(m_temp.path() + QStringLiteral("/pdimages/p3"));
    QFile broken(CacheFile("p3", "1_thumbnail.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"index\":1,\"data\":");
    broken.close();

    Loaded loaded;
    auto provider = ProductImagesProviderFactory().CreateProvider(true, true);
    Attach(*provider, loaded);
    provider->LoadImages(QStringLiteral("p3"), true);
    provider.reset();
    EXPECT_EQ(loaded.indexes, QList<int>{1});
    EXPECT_EQ(server.stub().requests().size(), 1);
    // The fetched reply replaced the broken file with the server's ImageJson(1).
    EXPECT_EQ(TImageCacheProvider().LoadImageData(QStringLiteral("p3"), 1, true), ImageJson(1));

    // One reply is not JSON at all, and the other has a string where the data object should be.
    // Each of these fails all seven normal-image tasks with the same message and writes no cache
    // file.
    struct Case
    {
        const char *name;
        std::string body;
    } cases[] = {
        {"not json", "<html>manutenção</html>"},
        {"no data object", R"({"data":"texto"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.serveRaw(c.body);
        Loaded failed;
        // Product p4 has no cache folder, so every task goes to the server.
        provider = ProductImagesProviderFactory().CreateProvider(false, true);
        Attach(*provider, failed);
        provider->LoadImages(QStringLiteral("p4"), true);
        provider.reset();
        EXPECT_TRUE(failed.indexes.isEmpty());
        EXPECT_EQ(failed.errors,
                  QStringList(7, QStringLiteral("O servidor WMS não retornou os dados esperados")));
        EXPECT_TRUE(QDir(m_temp.path() + "/pdimages/p4").entryList(QDir::Files).isEmpty());
    }
}

TEST_F(ProductImagesTest, PictureThatIsNoJpegFailsTheHandBack)
{
    testsupport::ScriptedUserInterfaceScope ui;
    ImageServer server;
    // The reply parses, but its picture is not a JPEG, so the failure comes only when the picture
    // is read for the hand-back.
    server.serve(QByteArray("isto não é JPEG"));
    UseServer(server);

    Loaded loaded;
    auto provider = ProductImagesProviderFactory().CreateProvider(true, true);
    Attach(*provider, loaded);
    provider->LoadImages(QStringLiteral("p2"), true);
    provider.reset();

    EXPECT_TRUE(loaded.indexes.isEmpty());
    // That failure appears as exactly one error message in the UI, and no image reaches the
    // collector.
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Error);
}

TEST_F(ProductImagesTest, ServerClientForwardsToTheWarehouse)
{
    HttpStub stub;
    auto product = [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"data":[{"id":"p1","createdAt":"2025-01-01T00:00:00Z",)"
                        R"("updatedAt":"2025-01-01T00:00:00Z","sku":"S","name":"N",)"
                        R"("partNumber":"PN","gtin14":"G"}]})",
                        "application/json");
    };
    stub.server().Get("/api/v1/products", product);
    stub.server().Post("/api/v1/products", [](const httplib::Request &, httplib::Response &res) {
        res.status = 201;
        res.set_content(R"({"data":{"id":"novo","createdAt":"2025-01-01T00:00:00Z",)"
                        R"("updatedAt":"2025-01-01T00:00:00Z"}})",
                        "application/json");
    });
    // Any PATCH answers 204 with no body.
    stub.server().Patch(".*",
                        [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
    stub.start();

    // The same factory type the providers use builds the warehouse client from the base URL and
    // key.
    TProductImagesServicesFactory factory(stub.baseUrl(), QStringLiteral("k"));
    const auto client = factory.GetImagesServerClient();

    // The lookup sends the GTIN as the gtin14 query parameter and fills the response from the
    // product in the data array.
    const TGetProductResponse found = client->FindProductByGtin14(QStringLiteral("G"));
    EXPECT_EQ(found.id, QStringLiteral("p1"));
    EXPECT_EQ(found.sku, QStringLiteral("S"));
    EXPECT_EQ(found.name, QStringLiteral("N"));
    EXPECT_EQ(found.partNumber, QStringLiteral("PN"));
    EXPECT_EQ(found.gtin14, QStringLiteral("G"));

    // CreateProduct returns the id from the data object of the 201 reply.
    EXPECT_EQ(client->CreateProduct({QStringLiteral("S"), QStringLiteral("N"), {}, {}}),
              QStringLiteral("novo"));
    // An update sends all four fields, the unset ones as empty strings, with the keys in sorted
    // order as checked below.
    client->UpdateProduct(QStringLiteral("p1"), {QStringLiteral("S2"), {}, {}, {}});

    const auto requests = stub.requests();
    // The three requests are find, create and update, in the order they were made.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].target, QStringLiteral("/api/v1/products?gtin14=G"));
    EXPECT_EQ(QString::fromUtf8(requests[2].body),
              QStringLiteral(R"({"gtin14":"","name":"","partNumber":"","sku":"S2"})"));
}
