/*
 * Checks the vendor library loader against fake vendor libraries installed in a temporary
 * VendorFolder. A version is read from the file name of the installed copy. A library that is not
 * found is reported with a message and a detail. An entry-point table is bound into an API struct
 * through a callback that receives the address and name of each look-up, and that callback alone
 * decides whether a missing symbol stops the binding. The fake libraries' recorder is reset before
 * a load, so loadedLibraries lists only that load and can be checked again once the loaded handle
 * is gone.
 */
#include "platform/vendor/VendorLibrary.h"

#include "platform/vendor/BematechApi.h"
#include "tests/support/ecfvendors/VendorFolder.h"
#include "tests/support/ecfvendors/VendorScript.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform::vendor;

namespace {

TEST(VendorLibrary, TheVersionIsTakenFromTheRealFileName)
{
    ecfvendors::VendorFolder pasta;
    const struct
    {
        const char *versao; // installed as a copy with this suffix; nullptr: none
        FileVersion esperada;
    } casos[] = {
        {"6.1.1.6", {6, 1, 1, 6}},
        {"7.0", {7, 0, 0, 0}},
        {"10.20.30.40.50", {10, 20, 30, 40}},
        {"6.x.1.1", {6, 0, 0, 0}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.versao);
        // Every case installs into the same folder and expects its own version, so the look-up
        // must see the latest installation.
        pasta.installVersion(ecfvendors::Fake::Bemafi32, QString::fromLatin1(caso.versao));
        EXPECT_EQ(libraryVersion("libbemafi32.so", {pasta.path()}), caso.esperada);
    }

    pasta.install(ecfvendors::Fake::Daruma); // a file name without a version
    // An unversioned file and a missing file both give an empty FileVersion, so only
    // locateLibrary's empty result tells the missing one apart.
    EXPECT_EQ(libraryVersion("libDarumaFramework.so", {pasta.path()}), FileVersion{});
    EXPECT_EQ(libraryVersion("libnaoexiste-mdfe.so", {pasta.path()}), FileVersion{});
    EXPECT_TRUE(locateLibrary("libnaoexiste-mdfe.so", {pasta.path()}).isEmpty());
}

TEST(VendorLibrary, AMissingLibraryIsNamedAndExplained)
{
    ecfvendors::VendorFolder pasta;
    try {
        VendorLibrary::load("libnaoexiste-mdfe.so", {pasta.path()});
        // Reached only if load returns. Any exception other than LibraryLoadError escapes the
        // catch and fails the test.
        ADD_FAILURE() << "loaded";
    } catch (const LibraryLoadError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossível carregar DLL: libnaoexiste-mdfe.so"));
        EXPECT_FALSE(e.detail().isEmpty());
    }
}

TEST(VendorLibrary, EntryPointsAreBoundInOrderAndCallable)
{
    ecfvendors::VendorFolder pasta;
    pasta.installBematech();
    ecfvendors::reset();
    {
        // The handle lives only inside this block; the check after the block expects the library
        // to be unloaded once the handle is destroyed.
        const auto biblioteca = VendorLibrary::load("libbemafi32.so", {pasta.path()});
        EXPECT_EQ(ecfvendors::loadedLibraries(), QStringList{"bemafi32"});

        BematechApi api;
        QStringList vistos;
        bindEntryPoints(*biblioteca,
                        api,
                        bematechEntryPoints(),
                        [&](const void *endereco, const QString &nome) {
                            EXPECT_TRUE(endereco) << nome.toStdString();
                            vistos << nome;
                        });
        // 148 look-ups, four names twice.
        EXPECT_EQ(vistos.size(), 148);
        // The 148 look-ups reduce to 144 distinct names. The first and last names then fix the
        // table's order at both ends.
        EXPECT_EQ(QSet<QString>(vistos.begin(), vistos.end()).size(), 144);
        EXPECT_EQ(vistos.first(), QStringLiteral("Bematech_FI_AbrePortaSerial"));
        EXPECT_EQ(vistos.last(),
                  QStringLiteral("Bematech_FI_EstornoNaoFiscalVinculadoPosteriorMFD"));

        // Six spaces plus the terminator, which is exactly room for the six-digit answer.
        char numero[7] = "      ";
        // The fake's scripted answer for this entry point is queued before the call; the return
        // value 1 and the "000042" in the buffer are checked against it.
        ecfvendors::queue("Bematech_FI_NumeroCupom", {1, {"000042"}, {}});
        ASSERT_TRUE(api.NumeroCupom);
        EXPECT_EQ(api.NumeroCupom(numero), 1);
        EXPECT_STREQ(numero, "000042");
    }
    EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());
}

TEST(VendorLibrary, TheCheckDecidesWhatAMissingEntryPointMeans)
{
    ecfvendors::VendorFolder pasta;
    pasta.install(ecfvendors::Fake::Bemafi32Incomplete);
    const auto biblioteca = VendorLibrary::load("libbemafi32.so", {pasta.path()});
    BematechApi api;
    QStringList vistos;
    EXPECT_THROW(bindEntryPoints(*biblioteca,
                                 api,
                                 bematechEntryPoints(),
                                 [&](const void *endereco, const QString &nome) {
                                     vistos << nome;
                                     // Throwing from the callback is what makes a missing address
                                     // fatal; bindEntryPoints lets the exception through.
                                     if (!endereco)
                                         throw Exception(nome);
                                 }),
                 Exception);
    // No look-up follows the first missing name, so binding stopped at the throw. Entries bound
    // earlier, such as NumeroCupom, stay set, and the missing one stays null.
    EXPECT_EQ(vistos.last(), QStringLiteral("Bematech_FI_GrandeTotal"));
    EXPECT_TRUE(api.NumeroCupom);
    EXPECT_FALSE(api.GrandeTotal);
}

} // namespace
