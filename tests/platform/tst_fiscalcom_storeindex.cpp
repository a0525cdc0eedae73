// A certificate store is read once per run and read again when its folder
// changes: every change a user can make to the folder between two
// signatures is seen by the next look-up, and nothing is asked again while
// the folder stays as it was.

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "tests/support/authority/Environment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::fiscalcom;

namespace {

class StoreIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<authority::Environment>();
        env->install();
        forgetCertificatePasswords();
        env->prompter().defaultSecret = env->client().password;
        // A second certificate, issued into a side folder to be moved in and out.
        side = env->path() + QStringLiteral("/side");
        QDir().mkpath(side);
        authority::ClientCertificateOptions options;
        options.commonName = QStringLiteral("SEGUNDA EMPRESA");
        options.password = env->client().password;
        second = env->pki().issueClient(side, options);
    }
    void TearDown() override { env.reset(); }

    QString store() const { return env->userStore(); }
    QString secondInStore() const { return store() + QStringLiteral("/segunda.pfx"); }
    bool finds(const QString &serial) const
    {
        try {
            return CertificateStore(store()).find(serial)->info().serial == serial;
        } catch (const ComponentError &) {
            return false;
        }
    }

    std::unique_ptr<authority::Environment> env;
    QString side;
    authority::ClientCertificate second;
};

TEST_F(StoreIndexTest, EveryChangeOfTheFolderIsSeenByTheNextLookUp)
{
    const QString first = env->client().serial;
    ASSERT_TRUE(finds(first));
    EXPECT_FALSE(finds(second.serial));

    const struct
    {
        const char *name;
        std::function<void()> change;
        bool firstFound;
        bool secondFound;
    } steps[] = {
        {"file copied in", [&] { QFile::copy(second.pkcs12Path, secondInStore()); }, true, true},
        {"file removed", [&] { QFile::remove(secondInStore()); }, true, false},
        {"file renamed in",
         [&] {
             QFile::copy(second.pkcs12Path, side + QStringLiteral("/tmp.pfx"));
             QFile::rename(side + QStringLiteral("/tmp.pfx"), secondInStore());
         },
         true, true},
        {"file rewritten in place with another certificate",
         [&] {
             QFile target(env->client().pkcs12Path);
             QFile source(second.pkcs12Path);
             ASSERT_TRUE(source.open(QIODevice::ReadOnly));
             ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
             target.write(source.readAll());
             target.flush();
             // File times are coarse: dated later so the rewrite shows on disk.
             target.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                QFileDevice::FileModificationTime);
         },
         false, true},
        {"folder removed", [&] { QDir(store()).removeRecursively(); }, false, false},
        {"folder made again with the first certificate",
         [&] {
             QDir().mkpath(store());
             env->pki().issueClient(store(), {});
         },
         false, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(finds(first), step.firstFound);
        EXPECT_EQ(finds(second.serial), step.secondFound);
    }
    // The last step issued a new certificate: the folder is read again.
    const auto list = CertificateStore(store()).certificates();
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(finds(list[0].serial));
}

TEST_F(StoreIndexTest, AnUnchangedFolderAsksNothingAgainUntilAFileChanges)
{
    env->prompter().defaultSecret.clear();
    env->prompter().secrets = {env->client().password};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(finds(env->client().serial));
    EXPECT_EQ(env->prompter().secretsAsked, 1);

    // A file whose password the user does not give is left alone...
    authority::ClientCertificateOptions other;
    other.commonName = QStringLiteral("OUTRA SENHA");
    other.password = QStringLiteral("outra");
    const auto locked = env->pki().issueClient(store(), other);
    env->prompter().secrets.clear();
    EXPECT_EQ(CertificateStore(store()).certificates().size(), 1);
    const int asked = env->prompter().secretsAsked;
    EXPECT_GT(asked, 1);
    EXPECT_EQ(CertificateStore(store()).certificates().size(), 1);
    EXPECT_FALSE(finds(locked.serial));
    EXPECT_EQ(env->prompter().secretsAsked, asked);

    // ... until it changes on disk.
    QFile file(locked.pkcs12Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.flush();
    // File times are coarse: dated later so the rewrite shows on disk.
    file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    env->prompter().secrets = {QStringLiteral("outra")};
    EXPECT_TRUE(finds(locked.serial));
    EXPECT_GT(env->prompter().secretsAsked, asked);

    try {
        CertificateStore(env->path() + QStringLiteral("/nenhuma")).find(env->client().serial);
        FAIL() << "no error";
    } catch (const ComponentError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Repositório de certificados não encontrado")));
    }
}

} // namespace
