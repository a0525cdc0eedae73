/*
 * Checks the ECF framework singleton: it is made on first use, keeps registrations in order
 * including duplicates, looks drivers up by brand id or by exact name, builds printers through a
 * found class and is fully torn down by ShutdownEcfFramework. The fixture shuts the framework down
 * before and after each test, so every test starts from an empty registry.
 */
#include "lib/ecf/uEcfFramework.h"

#include "tests/ecf/FakeEcf.h"

#include <gtest/gtest.h>

using namespace ecftest;

namespace {

class EcfFrameworkTest : public ::testing::Test
{
protected:
    // Registrations from another test would otherwise still be in the singleton.
    void SetUp() override { ShutdownEcfFramework(); }
    void TearDown() override { ShutdownEcfFramework(); }
};

} // namespace

TEST_F(EcfFrameworkTest, OneInstanceMadeOnFirstUse)
{
    TEcfFramework &first = GetEcfFramework();
    EXPECT_EQ(&GetEcfFramework(), &first);
    EXPECT_TRUE(first.Drivers().isEmpty());
}

TEST_F(EcfFrameworkTest, RegistrationKeepsOrderAndDuplicates)
{
    TEcfFramework &framework = GetEcfFramework();
    // Each registration returns its index in the list; registering the same class twice keeps both
    // entries.
    EXPECT_EQ(RegistrarDriverEcf<FakeEcf>(), 0);
    EXPECT_EQ(framework.RegistrarDriver(EcfDriverClass<FakeEcf>()), 1);
    EXPECT_EQ(RegistrarDriverEcf<OtherFakeEcf>(), 2);

    ASSERT_EQ(framework.Drivers().size(), 3);
    // Both entries for FakeEcf point to the one class object.
    EXPECT_EQ(framework.Drivers()[0], framework.Drivers()[1]);
    EXPECT_EQ(framework.Drivers()[0]->MarcaId(), 99);
    EXPECT_EQ(framework.Drivers()[2]->MarcaId(), 4);
    EXPECT_EQ(framework.Drivers()[2]->NomeFabricante(), QStringLiteral("Outro Fabricante"));
}

TEST_F(EcfFrameworkTest, LookupByBrand)
{
    RegistrarDriverEcf<FakeEcf>();
    RegistrarDriverEcf<OtherFakeEcf>();
    const TEcfFramework &framework = GetEcfFramework();

    struct Case
    {
        const char *name;
        const TEcfDriverClass *found;
        const TEcfDriverClass *expected;
    } cases[] = {
        {"id 4", framework.ProcurarDriver(4), &EcfDriverClass<OtherFakeEcf>()},
        {"id 99", framework.ProcurarDriver(99), &EcfDriverClass<FakeEcf>()},
        {"unknown id", framework.ProcurarDriver(13), nullptr},
        {"name",
         framework.ProcurarDriver(QStringLiteral("Outra")),
         &EcfDriverClass<OtherFakeEcf>()},
        {"name in other case", framework.ProcurarDriver(QStringLiteral("outra")), nullptr},
        {"unknown name", framework.ProcurarDriver(QStringLiteral("Nenhuma")), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

TEST_F(EcfFrameworkTest, FoundClassMakesAWorkingPrinter)
{
    RegistrarDriverEcf<OtherFakeEcf>();
    const TEcfDriverClass *classe = GetEcfFramework().ProcurarDriver(QStringLiteral("Outra"));
    ASSERT_NE(classe, nullptr);

    // Criar builds an object of the registered printer type carrying its brand id and name.
    std::shared_ptr<TCustomECF> ecf = classe->Criar();
    ASSERT_NE(ecf, nullptr);
    EXPECT_EQ(ecf->GetMarcaId(), 4);
    EXPECT_EQ(ecf->GetNomeMarca(), QStringLiteral("Outra"));
    EXPECT_TRUE(ecf->GetExibirAvisos()); // made through the after-construction step
    CapturedLog().clear();
    ecf->FecharPorta();
    // Closing the port writes exactly two log entries in the fake.
    EXPECT_EQ(CapturedLog().size(), 2);
}

TEST_F(EcfFrameworkTest, ShutdownLeavesNothingBehind)
{
    RegistrarDriverEcf<FakeEcf>();
    ShutdownEcfFramework();
    ShutdownEcfFramework(); // a second shut-down finds nothing to destroy
    EXPECT_TRUE(GetEcfFramework().Drivers().isEmpty());
}
