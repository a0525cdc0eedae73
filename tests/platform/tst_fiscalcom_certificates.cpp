// Certificate stores (PKCS#12 folders, passwords asked once) and the picker.

#include "platform/fiscalcom/CertificatePicker.h"
#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "tests/support/authority/Environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform::fiscalcom;

namespace {

// Each test builds a fresh environment and forgets any remembered certificate passwords. A
// password answered in an earlier test would otherwise open the files with no prompt and upset the
// secretsAsked counts.
class CertificateStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = std::make_unique<authority::Environment>();
        env->install();
        forgetCertificatePasswords();
        // Cleared so that a prompt is answered only from the secrets a test queues, unless the
        // test sets a default itself.
        env->prompter().defaultSecret.clear();
    }
    void TearDown() override { env.reset(); }

    std::unique_ptr<authority::Environment> env;
};

TEST_F(CertificateStoreTest, ListsSubjectDocumentSerialAndValidity)
{
    authority::ClientCertificateOptions cpfHolder;
    cpfHolder.commonName = QStringLiteral("JOSE TRANSPORTADOR");
    cpfHolder.cpf = QStringLiteral("12345678909");
    cpfHolder.password = env->client().password;
    cpfHolder.validToDays = 30;
    const auto second = env->pki().issueClient(env->userStore(), cpfHolder);
    // Only one answer is queued although the folder now holds two files. Both were issued with the
    // client's password, so the store has to reuse the remembered one for the second file.
    env->prompter().secrets = {env->client().password};

    const QList<CertificateInfo> list = CertificateStore(env->userStore()).certificates();
    // The user store holds the environment's own client certificate plus the one just issued.
    ASSERT_EQ(list.size(), 2);
    // Ordered by subject.
    EXPECT_EQ(list[0].subjectName, QStringLiteral("EMPRESA TESTE LTDA:12345678000195"));
    EXPECT_EQ(list[0].document, QStringLiteral("12345678000195"));
    EXPECT_EQ(list[0].serial, env->client().serial);
    EXPECT_EQ(list[1].document, QStringLiteral("12345678909"));
    EXPECT_EQ(list[1].serial, second.serial);
    EXPECT_EQ(list[1].issuerName, QStringLiteral("AC Teste Raiz"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_LT(list[1].notBefore, now);
    // Issued valid for 30 days, so notAfter must fall between 29 and 31 days from now, leaving
    // room for the time between issuing and checking.
    EXPECT_GT(list[1].notAfter, now.addDays(29));
    EXPECT_LT(list[1].notAfter, now.addDays(31));
    // Serials are upper-case hexadecimal without leading zeros.
    for (const CertificateInfo &info : list)
        EXPECT_EQ(info.serial, normaliseSerial(info.serial.toLower()));
    // Both files share the password: asked once.
    EXPECT_EQ(env->prompter().secretsAsked, 1);
}

TEST_F(CertificateStoreTest, PasswordIsAskedOncePerRunAndKeptInMemory)
{
    env->prompter().secrets = {env->client().password};
    CertificateStore store(env->userStore());
    ASSERT_TRUE(store.find(env->client().serial));
    // The second lookup uses the password kept in memory and raises no prompt.
    ASSERT_TRUE(store.find(env->client().serial));
    EXPECT_EQ(env->prompter().secretsAsked, 1);
    // The prompt names the PKCS#12 file being opened, not the serial.
    EXPECT_TRUE(
        env->prompter().prompts.first().contains(QFileInfo(env->client().pkcs12Path).fileName()));

    forgetCertificatePasswords();
    env->prompter().secrets = {env->client().password};
    ASSERT_TRUE(store.find(env->client().serial));
    // After the memory is forgotten the same store object prompts again, so the password is not
    // kept per store.
    EXPECT_EQ(env->prompter().secretsAsked, 2);
}

TEST_F(CertificateStoreTest, WrongPasswordIsAskedAgainAndCancelGivesUp)
{
    // The first answer is wrong; the store has to ask again, with a prompt starting "Senha
    // incorreta", and accept the second answer.
    env->prompter().secrets = {QStringLiteral("errada"), env->client().password};
    CertificateStore store(env->userStore());
    EXPECT_TRUE(store.find(env->client().serial));
    EXPECT_EQ(env->prompter().secretsAsked, 2);
    EXPECT_TRUE(env->prompter().prompts.at(1).startsWith(QStringLiteral("Senha incorreta")));

    forgetCertificatePasswords();
    // With nothing queued the prompt gets no answer. find then throws ComponentError with the
    // message below rather than returning null.
    env->prompter().secrets.clear(); // cancel
    const QString semSenha
        = QStringLiteral("Não foi possível abrir o certificado digital de número de série %1: a "
                         "senha de %2 está incorreta ou não foi informada")
              .arg(normaliseSerial(env->client().serial),
                   QFileInfo(env->client().pkcs12Path).fileName());
    try {
        store.find(env->client().serial);
        ADD_FAILURE() << "found without a password";
    } catch (const ComponentError &e) {
        EXPECT_EQ(e.message(), semSenha);
    }
    // Two prompts from the first lookup plus the declined one.
    EXPECT_EQ(env->prompter().secretsAsked, 3);
    // Declined once, the file is not asked about again in this run...
    env->prompter().defaultSecret = env->client().password;
    // Even with a default answer ready, a declined file is left out of the listing and find keeps
    // throwing without prompting, so the count stays at 3.
    EXPECT_TRUE(store.certificates().isEmpty());
    try {
        store.find(env->client().serial);
        ADD_FAILURE() << "found without a password";
    } catch (const ComponentError &e) {
        EXPECT_EQ(e.message(), semSenha);
    }
    EXPECT_EQ(env->prompter().secretsAsked, 3);
    // ... unless the run's memory is forgotten.
    forgetCertificatePasswords();
    EXPECT_TRUE(store.find(env->client().serial));
    EXPECT_EQ(env->prompter().secretsAsked, 4);

    // With no one to ask, nothing is remembered as declined.
    forgetCertificatePasswords();
    // With no prompter installed the lookup fails. Unlike a cancel, this does not mark the file as
    // declined, so once a prompter is back the next find prompts, which is the fifth ask, and
    // succeeds.
    platform::fiscalcom::setPrompter(nullptr);
    EXPECT_THROW(store.find(env->client().serial), ComponentError);
    env->install();
    // The no-op deleter keeps the shared pointer from deleting the prompter, which the environment
    // owns.
    platform::fiscalcom::setPrompter(
        std::shared_ptr<IPrompter>(&env->prompter(), [](IPrompter *) {}));
    EXPECT_TRUE(store.find(env->client().serial));
    EXPECT_EQ(env->prompter().secretsAsked, 5);
}

TEST_F(CertificateStoreTest, LegacyEncryptedFilesAndEmptyPasswordsOpen)
{
    const QString legacyStore = env->path() + QStringLiteral("/legado");
    authority::ClientCertificateOptions legacy;
    legacy.legacyEncryption = true;
    legacy.password = QStringLiteral("antiga");
    // Issued with the older encryption of PKCS#12 contents that the store must still read.
    const auto old = env->pki().issueClient(legacyStore, legacy);
    authority::ClientCertificateOptions open;
    open.password = QString();
    open.commonName = QStringLiteral("SEM SENHA");
    // A file issued with a null password. It must open without any prompt, so the single queued
    // answer serves only the legacy file.
    const auto free = env->pki().issueClient(legacyStore, open);

    env->prompter().secrets = {QStringLiteral("antiga")};
    CertificateStore store(legacyStore);
    EXPECT_EQ(store.find(old.serial)->info().serial, old.serial);
    EXPECT_EQ(store.find(free.serial)->info().serial, free.serial);
    EXPECT_EQ(env->prompter().secretsAsked, 1) << "a file without password asks nothing";
}

TEST_F(CertificateStoreTest, SerialLookupIgnoresCaseBlanksColonsAndLeadingZeros)
{
    env->prompter().defaultSecret = env->client().password;
    const QString serial = env->client().serial;
    QString spaced;
    for (int i = 0; i < serial.size(); ++i)
        spaced += (i && i % 2 == 0 ? QStringLiteral(" ") : QString()) + serial.at(i).toLower();
    CertificateStore store(env->userStore());
    for (const QString &form : {serial,
                                serial.toLower(),
                                spaced,
                                QStringLiteral("00") + serial,
                                QString(serial).replace(2, 0, QLatin1Char(':'))}) {
        SCOPED_TRACE(qPrintable(form));
        EXPECT_EQ(store.find(form)->info().serial, serial);
    }
}

TEST_F(CertificateStoreTest, StoresAndFilesThatCannotServe)
{
    env->prompter().defaultSecret = env->client().password;
    // A .pfx file whose bytes are not PKCS#12. The listing must skip it and still report the one
    // good certificate.
    QFile junk(env->userStore() + QStringLiteral("/lixo.pfx"));
    junk.open(QIODevice::WriteOnly);
    junk.write("isto nao e um PKCS#12");
    junk.close();
    // A damaged file neither hides the good one nor fails the listing.
    EXPECT_EQ(CertificateStore(env->userStore()).certificates().size(), 1);

    // Each action must throw ComponentError: an unknown or blank serial, a folder that does not
    // exist, or a store code other than 1 or 2.
    const struct
    {
        const char *name;
        std::function<void()> action;
    } cases[] = {
        {"unknown serial",
         [&] {
             CertificateStore(env->userStore()).find(QStringLiteral("DEAD"));
         }},
        {"blank serial",
         [&] {
             CertificateStore(env->userStore()).find(QStringLiteral("  "));
         }},
        {"missing folder",
         [&] {
             CertificateStore(env->path() + QStringLiteral("/x")).find(QStringLiteral("1"));
         }},
        {"store code 0",
         [&] {
             CertificateStore::fromCode(0, env->settings());
         }},
        {"store code 3",
         [&] {
             CertificateStore::fromCode(3, env->settings());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.action(), ComponentError);
    }
    // Code 1 maps to the user store and code 2 to the machine store, both taken from the
    // environment's settings.
    EXPECT_EQ(CertificateStore::fromCode(1, env->settings()).folder(), env->userStore());
    EXPECT_EQ(CertificateStore::fromCode(2, env->settings()).folder(), env->machineStore());
}

TEST_F(CertificateStoreTest, PickerShowsTheStoreAndGivesTheChosenSerial)
{
    env->prompter().defaultSecret = env->client().password;
    CertificatePicker picker(env->settings());
    // A sentinel that shows whether select wrote the serial.
    QString serial = QStringLiteral("inalterado");

    // Picking row 0, the only row, makes select return true and write that certificate's serial.
    env->prompter().rowChoice = 0;
    ASSERT_TRUE(picker.select(serial, 1));
    EXPECT_EQ(serial, env->client().serial);
    EXPECT_EQ(env->prompter().lastHeaders,
              (QStringList{QStringLiteral("Emitido para"),
                           QStringLiteral("CNPJ/CPF"),
                           QStringLiteral("Número de série"),
                           QStringLiteral("Válido de"),
                           QStringLiteral("Válido até")}));
    ASSERT_EQ(env->prompter().lastRows.size(), 1);
    // Each row is one tab-separated string in header order. The document column shows the CNPJ
    // formatted with dots, slash and dash, while the serial column shows it unformatted.
    const QStringList columns = env->prompter().lastRows.first().split(QLatin1Char('\t'));
    EXPECT_EQ(columns.at(1), QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(columns.at(2), env->client().serial);

    serial = QStringLiteral("inalterado");
    // With no row chosen, select returns false and leaves the serial unchanged.
    env->prompter().rowChoice.reset();
    EXPECT_FALSE(picker.select(serial, 1));
    EXPECT_EQ(serial, QStringLiteral("inalterado"));

    // The machine store is empty: the user is told and nothing is chosen.
    EXPECT_FALSE(picker.select(serial, 2));
    ASSERT_EQ(env->prompter().informed.size(), 1);
    EXPECT_TRUE(env->prompter().informed.first().contains(env->machineStore()));
}

} // namespace
