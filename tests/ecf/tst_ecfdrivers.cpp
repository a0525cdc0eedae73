/*
 * Runs the Bematech, Daruma and Elgin drivers, through the ECF framework and through direct
 * creation, against fake vendor libraries placed in the fixture's folder. The Drivers table gives
 * each test one row per vendor: its brand id, a factory, an installer for its fakes, the libraries
 * it should load and the first vendor call AbrirPorta makes. The tests check registration order
 * and lookup, and that objects of one class share one library binding that is released with the
 * last of them. They also check that a missing entry point or library fails creation with a named
 * error and leaves nothing loaded, and that an out-of-range unit price is refused before any
 * vendor call.
 */
#include "lib/ecf/uEcfDrivers.h"

#include "lib/core/uAppCore.h"
#include "lib/ecf/uBematechEcfImpl.h"
#include "lib/ecf/uDarumaEcfImpl.h"
#include "lib/ecf/uEcfFramework.h"
#include "lib/ecf/uElginEcfImpl.h"
#include "tests/ecf/EcfDriverFixture.h"

#include <QRegularExpression>

using namespace ecftest;
using ecfvendors::Fake;

namespace {

// One driver class with its fakes and the vendor call its AbrirPorta makes.
struct Driver
{
    const char *name;
    // Brand id that ProcurarDriver(qint32) must resolve and GetMarcaId must report back.
    qint32 marca;
    // Builds the object directly with TCustomECF::Create, without going through the framework's
    // registry.
    std::function<std::shared_ptr<TCustomECF>()> criar;
    // Places the vendor's fakes in the test folder; it must run before creation or
    // lookup-and-create, since creation binds the libraries.
    std::function<void(ecfvendors::VendorFolder &)> instalar;
    // Fake library whose missing entry point is the one named in faltando.
    Fake incompleta;
    Fake principal;
    // Order matters: loadedLibraries() is compared as a list, so Bematech must load bemafi32, then
    // sign_bema, then bemamfd2.
    QString bibliotecas; // loaded fakes, joined by ","
    // Exact text of the first recorded call after AbrirPorta; for Daruma it is a settings call,
    // not a port call.
    QString chamadaPorta;
    // Entry point absent from the incompleta fake, expected at the end of the creation error
    // message.
    QString faltando;
};

std::vector<Driver> Drivers()
{
    return {
        {"Bematech",
         4,
         [] { return TCustomECF::Create<TBematechEcf>(); },
         [](ecfvendors::VendorFolder &pasta) {
             pasta.installBematech();
             // Every Bematech row also writes a bemafi32.ini with an [MFD] section setting
             // Impressora=1 beside the fakes.
             pasta.writeFile(QStringLiteral("bemafi32.ini"), "[MFD]\nImpressora=1\n");
         },
         Fake::Bemafi32Incomplete,
         Fake::Bemafi32,
         QStringLiteral("bemafi32,sign_bema,bemamfd2"),
         QStringLiteral("Bematech_FI_AbrePortaSerial()"),
         QStringLiteral("Bematech_FI_GrandeTotal")},
        {"Daruma",
         13,
         [] { return TCustomECF::Create<TDarumaEcf>(); },
         [](ecfvendors::VendorFolder &pasta) { pasta.install(Fake::Daruma); },
         Fake::DarumaIncomplete,
         Fake::Daruma,
         QStringLiteral("DarumaFramework"),
         QStringLiteral("regAlterarValor_Daruma(ECF/ArredondarTruncar|T)"),
         QStringLiteral("rStatusUltimoCmdInt_ECF_Daruma")},
        {"Elgin",
         14,
         [] { return TCustomECF::Create<TElginEcf>(); },
         [](ecfvendors::VendorFolder &pasta) { pasta.install(Fake::Elgin); },
         Fake::ElginIncomplete,
         Fake::Elgin,
         QStringLiteral("Elgin"),
         QStringLiteral("Elgin_AbrePortaSerial()"),
         QStringLiteral("Elgin_VendeItem")},
    };
}

class EcfDriversTest : public EcfDriverTest
{
protected:
    // The framework is a singleton that keeps its registrations until shut down, so it is torn
    // down first, before the base fixture's own cleanup.
    void TearDown() override
    {
        ShutdownEcfFramework();
        EcfDriverTest::TearDown();
    }
};

} // namespace

TEST_F(EcfDriversTest, TheFrameworkFindsEachDriverByBrandAndMakesAWorkingPrinter)
{
    RegistrarDriversEcf();
    const auto &registrados = GetEcfFramework().Drivers();
    // RegistrarDriversEcf must add exactly three classes, in the order Bematech, Daruma, Elgin.
    ASSERT_EQ(registrados.size(), 3);
    EXPECT_EQ(registrados.at(0)->NomeMarca(), QStringLiteral("Bematech"));
    EXPECT_EQ(registrados.at(1)->NomeMarca(), QStringLiteral("Daruma"));
    EXPECT_EQ(registrados.at(2)->NomeMarca(), QStringLiteral("Elgin"));
    // Registering alone loads no vendor library.
    EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());

    for (const Driver &driver : Drivers()) {
        SCOPED_TRACE(driver.name);
        driver.instalar(pasta);
        // Lookup by brand id, e.g. 13 must return the Daruma class.
        const TEcfDriverClass *classe = GetEcfFramework().ProcurarDriver(driver.marca);
        ASSERT_TRUE(classe);
        // Lookup by name must give the very same class object as lookup by id, not just an equal
        // one.
        EXPECT_EQ(GetEcfFramework().ProcurarDriver(QString::fromLatin1(driver.name)), classe);
        EXPECT_EQ(classe->NomeFabricante(), QString::fromLatin1(driver.name));

        // Calls are cleared before Criar, so the first recorded call can only be the port call if
        // creating the object records no vendor call at all.
        Limpar();
        const std::shared_ptr<TCustomECF> ecf = classe->Criar();
        EXPECT_EQ(ecf->GetMarcaId(), driver.marca);
        EXPECT_EQ(ecf->GetNomeMarca(), QString::fromLatin1(driver.name));
        ecf->AbrirPorta(QStringLiteral("COM1"));
        ASSERT_FALSE(Chamadas().isEmpty());
        EXPECT_EQ(Chamadas().first(), driver.chamadaPorta);
    }
}

TEST_F(EcfDriversTest, PrinterObjectsOfAClassShareOneBindingFreedWithTheLast)
{
    for (const Driver &driver : Drivers()) {
        SCOPED_TRACE(driver.name);
        driver.instalar(pasta);
        // For Bematech this gives three names; Daruma and Elgin each give one.
        const QStringList carregadas = driver.bibliotecas.split(u',');

        auto primeira = driver.criar();
        auto segunda = driver.criar();
        // Two live objects still load each library only once; a second binding would repeat names
        // in the list.
        EXPECT_EQ(ecfvendors::loadedLibraries(), carregadas);

        primeira.reset();
        // Dropping one of two objects must leave the shared binding in place and usable by the
        // other.
        EXPECT_EQ(ecfvendors::loadedLibraries(), carregadas);
        Limpar();
        segunda->AbrirPorta(QStringLiteral("COM2"));
        EXPECT_FALSE(Chamadas().isEmpty());

        segunda.reset();
        // Releasing the last object unloads every library of the class.
        EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());
    }
}

TEST_F(EcfDriversTest, AMissingEntryPointRefusesThePrinterAndLeavesNothingBound)
{
    for (const Driver &driver : Drivers()) {
        SCOPED_TRACE(driver.name);
        driver.instalar(pasta);
        // The incomplete fake replaces the main library that instalar just put in place.
        pasta.install(driver.incompleta);

        try {
            // The binding is done during creation, so creation itself must throw.
            driver.criar();
            ADD_FAILURE() << "the binding did not fail";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Impossivel carregar função ") + driver.faltando);
        }
        // Any library loaded before the missing function was found must be released too, e.g. all
        // three of Bematech's.
        EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());

        // The failed object took its count back: the next one binds afresh.
        pasta.install(driver.principal);
        auto ecf = driver.criar();
        EXPECT_EQ(ecfvendors::loadedLibraries(), driver.bibliotecas.split(u','));
        Limpar();
        ecf->AbrirPorta(QStringLiteral("COM1"));
        // value(0) yields an empty string rather than failing if no call was recorded.
        EXPECT_EQ(Chamadas().value(0), driver.chamadaPorta);
        ecf.reset();
        EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());
    }
}

TEST_F(EcfDriversTest, AMissingLibraryIsNamedInTheError)
{
    // Each case sets up a folder where one library cannot be found and expects the error to name
    // that library's file.
    const struct
    {
        const char *name;
        std::function<void()> instalar;
        std::function<void()> criar;
        QString mensagem;
    } casos[] = {
        {"Bematech sem sign_bema",
         [&] {
             pasta.installBematech();
             // Only sign_bema is removed, so the error must name it and not the other Bematech
             // libraries.
             pasta.uninstall(Fake::SignBema);
             pasta.writeFile(QStringLiteral("bemafi32.ini"), "[MFD]\nImpressora=1\n");
         },
         [] { TCustomECF::Create<TBematechEcf>(); },
         QStringLiteral("Impossível carregar DLL: libsign_bema.so")},
        {"Daruma",
         [&] { pasta.uninstall(Fake::Daruma); },
         [] { TCustomECF::Create<TDarumaEcf>(); },
         QStringLiteral("Impossível carregar DLL: libDarumaFramework.so")},
        {"Elgin",
         [&] { pasta.uninstall(Fake::Elgin); },
         [] { TCustomECF::Create<TElginEcf>(); },
         QStringLiteral("Impossível carregar DLL: libElgin.so")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.name);
        caso.instalar();
        try {
            caso.criar();
            ADD_FAILURE() << "the library was found";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), caso.mensagem);
        }
        // A failed creation must leave no library loaded, whichever library was missing.
        EXPECT_TRUE(ecfvendors::loadedLibraries().isEmpty());
    }
}

// Both sell operations of every driver refuse a unit price outside
// 0 .. 99.999,99 (a tolerance of 0.0001 at each end) before the printer is
// asked anything, and sell one inside it.
TEST_F(EcfDriversTest, EveryDriverRefusesAUnitPriceOutOfRangeBeforeThePrinter)
{
    const struct
    {
        const char *nome;
        // Scaled by 10000: 100 is 0,01, 999999900 is 99.999,99 and 999999999 is 99.999,9999.
        qint64 escalado; // four decimals
        bool aceito;
        // Price text expected between pipes in the recorded sale call; it has no thousands
        // separator, e.g. 99999,99.
        const char *impresso;
    } precos[] = {
        {"um centavo negativo", -100, false, nullptr},
        {"zero", 0, true, "0,00"},
        {"um centavo", 100, true, "0,01"},
        {"99.999,99", 999999900, true, "99999,99"},
        {"99.999,9999 (a tolerância)", 999999999, false, nullptr},
        {"100.000,00", 1000000000, false, nullptr},
        {"um milhão", 10000000000LL, false, nullptr},
    };
    const struct
    {
        const char *nome;
        // Both sale entry points take the price in the same position, so one price table serves
        // both.
        std::function<void(TCustomECF &, Currency)> vender;
    } operacoes[] = {
        {"VenderItem",
         [](TCustomECF &ecf, Currency preco) {
             ecf.VenderItem("1", "Item", 0, 1, 1, "UN", preco, 0, Dinheiro(0), false);
         }},
        {"VenderItemAliquotaTexto",
         [](TCustomECF &ecf, Currency preco) {
             ecf.VenderItemAliquotaTexto("1", "Item", 0, "01", 1, "UN", preco, 0, Dinheiro(0), false);
         }},
    };
    for (const Driver &driver : Drivers()) {
        driver.instalar(pasta);
        // One object per driver serves all the price cases, so each case starts with Limpar.
        const std::shared_ptr<TCustomECF> ecf = driver.criar();
        ecf->AbrirPorta(QStringLiteral("COM1"));
        for (const auto &operacao : operacoes) {
            for (const auto &preco : precos) {
                SCOPED_TRACE(std::string(driver.name) + ", " + operacao.nome + ", " + preco.nome);
                Limpar();
                QString erro;
                try {
                    // Only EArgumentoInvalido is caught; any other exception fails the test.
                    operacao.vender(*ecf, Currency::fromScaled(preco.escalado));
                } catch (const uAppCore::EArgumentoInvalido &e) {
                    erro = e.message();
                }
                if (preco.aceito) {
                    EXPECT_EQ(erro, QString());
                    const QStringList vendas =
                        Chamadas().filter(QRegularExpression(QStringLiteral("Vende|Vender")));
                    ASSERT_EQ(vendas.size(), 1) << Chamadas().join('\n').toStdString();
                    // Recorded arguments are joined by pipes, so the price must appear as a whole
                    // field, e.g. |0,01|.
                    EXPECT_TRUE(vendas.first().contains(u'|' + QLatin1String(preco.impresso) + u'|'))
                        << vendas.first().toStdString();
                } else {
                    EXPECT_EQ(erro, QStringLiteral("Valor unitário fora da faixa 0,01 .. 99.999,99"));
                    // A refused price must stop the driver before its first vendor call, including
                    // any status check.
                    EXPECT_TRUE(Chamadas().isEmpty()) << Chamadas().join('\n').toStdString();
                }
            }
        }
    }
}
