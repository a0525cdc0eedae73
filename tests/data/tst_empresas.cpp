// ctest-labels: db
// The companies register with its nested activity codes.

#include "lib/core/uAppCore.h"
#include "src/data/dmEmpresas.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <QImage>

using platform::db::Field;
using testsupport::services::ServicesTest;

namespace {

// Seeds two activity codes and company 2 with both of them, marking code 1 as its principal
// activity with 'T' and code 2 with 'F'; each test gets a fresh TEmpresas built after these rows
// exist.
class Empresas : public ServicesTest
{
protected:
    void SetUp() override
    {
        // Called before the inserts, since they go through the base fixture's execute and its
        // database.
        ServicesTest::SetUp();
        // The ids matter: the lookup test expects typing '5211701' to yield cnae_id 2, and the
        // save test expects '4930202' to be stored as cnae_id 1.
        execute(QStringLiteral("insert into cnae (id, codigo, descricao) values (1, '4930202', "
                               "'Transporte rodoviário de carga')"));
        execute(QStringLiteral("insert into cnae (id, codigo, descricao) values (2, '5211701', "
                               "'Armazéns gerais')"));
        execute(QStringLiteral("insert into cademp (acodemp, arazaosocial, anomefantasia, "
                               "aenderecoweb, auf) values (2, 'SEGUNDA LTDA', 'SEGUNDA', "
                               "'www.segunda.com.br', 'SP')"));
        // Marked 'T' so that, with principal activities listed first, '4930202' is the first
        // nested row for company 2.
        execute(QStringLiteral("insert into empresas_cnae (acodemp, cnae_id, principal) values "
                               "(2, 1, 'T')"));
        execute(QStringLiteral("insert into empresas_cnae (acodemp, cnae_id, principal) values "
                               "(2, 2, 'F')"));
        empresas = TBizObj::New<TEmpresas>(nullptr);
    }

    std::shared_ptr<TEmpresas> empresas;
};

TEST_F(Empresas, FindAllGivesEveryCompanyWhateverTheOrder)
{
    // An empty order, a real one and a nonsense column 'xyz' must all succeed and return both
    // rows, so an order FindAll cannot use does not make it fail.
    for (const QString &order :
         {QString(), QStringLiteral("acodemp desc"), QStringLiteral("xyz")}) {
        SCOPED_TRACE(order.toStdString());
        ASSERT_TRUE(empresas->FindAll(order));
        EXPECT_EQ(empresas->RecordCount(), 2);
    }
    // The current company is the first by code, whatever order the rows were
    // stored in.
    execute(QStringLiteral("insert into cademp (acodemp, arazaosocial) values (0, 'ZERO')"));
    // With codes 0, 1 and 2 stored, the cursor is expected to land on 0.
    ASSERT_TRUE(empresas->FindAll(QString()));
    EXPECT_EQ(empresas->GetCodigo().toInt(), 0);
}

TEST_F(Empresas, FindAndCheckExistBindTheirKey)
{
    EXPECT_TRUE(empresas->Find(2));
    EXPECT_EQ(empresas->GetNome(), QStringLiteral("SEGUNDA LTDA"));
    EXPECT_EQ(empresas->GetFantasia(), QStringLiteral("SEGUNDA"));
    EXPECT_EQ(empresas->GetSite(), QStringLiteral("www.segunda.com.br"));
    EXPECT_EQ(empresas->GetUf(), QStringLiteral("SP"));
    // A missing key gives false rather than an exception.
    EXPECT_FALSE(empresas->Find(99));
    EXPECT_TRUE(empresas->CheckExist(2));
    EXPECT_FALSE(empresas->CheckExist(99));
    // A key is a value, never SQL text.
    EXPECT_THROW(empresas->Find(QStringLiteral("1' or '1' = '1")), Exception);
    EXPECT_THROW(empresas->CheckExist(QStringLiteral("1' or '1' = '1")), Exception);
}

TEST_F(Empresas, ActivitiesAreNestedInTheirCompany)
{
    ASSERT_TRUE(empresas->Find(2));
    EXPECT_EQ(empresas->cdsCnae->recordCount(), 2);
    // The principal activity first.
    empresas->cdsCnae->first();
    EXPECT_EQ(empresas->cdsCnae->fieldByName("codigo")->asString(), QStringLiteral("4930202"));
    EXPECT_FALSE(empresas->cdsCnae->fieldByName("cnae_id")->visible());
    EXPECT_EQ(empresas->cdsCnae->fieldByName("codigo")->displayLabel(), QStringLiteral("Código"));
    // Company 1 has no activity rows, so the nested set must drop company 2's rows when the
    // company changes.
    ASSERT_TRUE(empresas->Find(1));
    EXPECT_EQ(empresas->cdsCnae->recordCount(), 0);
}

TEST_F(Empresas, MunicipalityCodeMustHaveSevenCharacters)
{
    ASSERT_TRUE(empresas->Find(1));
    empresas->Edit();
    Field *municipio = empresas->FieldByName("cod_municipio");
    try {
        // Six characters, one short of the required seven, so the setter must throw before the
        // test reaches FAIL.
        municipio->setAsString(QStringLiteral("230440"));
        FAIL() << "accepted";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("O código do município de ser com 7(sete) digitos, "
                                 "verifique e tente novamente."));
    }
    // After the rejected value the field is expected to read "2304400".
    EXPECT_EQ(municipio->asString(), QStringLiteral("2304400"));
    // An empty value is accepted without the seven-character check.
    municipio->setAsString(QString());
    municipio->setAsString(QStringLiteral("3550308"));
    EXPECT_EQ(municipio->asString(), QStringLiteral("3550308"));
    empresas->Cancel();
}

TEST_F(Empresas, TypedActivityCodeIsLookedUp)
{
    ASSERT_TRUE(empresas->Find(1));
    empresas->cdsCnae->append();
    empresas->cdsCnae->fieldByName("codigo")->setAsString(QStringLiteral("5211701"));
    EXPECT_EQ(empresas->cdsCnae->fieldByName("cnae_id")->asInteger(), 2);
    EXPECT_EQ(empresas->cdsCnae->fieldByName("descricao")->asString(),
              QStringLiteral("Armazéns gerais"));
    EXPECT_TRUE(ui().messages().isEmpty());

    // An unknown code clears the id, the code and the description together and shows exactly one
    // message, the list having been empty before.
    empresas->cdsCnae->fieldByName("codigo")->setAsString(QStringLiteral("0000000"));
    EXPECT_TRUE(empresas->cdsCnae->fieldByName("cnae_id")->isNull());
    EXPECT_TRUE(empresas->cdsCnae->fieldByName("codigo")->isNull());
    EXPECT_TRUE(empresas->cdsCnae->fieldByName("descricao")->isNull());
    ASSERT_EQ(ui().messages().size(), 1);
    EXPECT_EQ(ui().messages().at(0).text, QStringLiteral("CNAE não cadastrado"));
    empresas->cdsCnae->cancel();
}

TEST_F(Empresas, SavingAnActivityWritesItUnderItsCompany)
{
    ASSERT_TRUE(empresas->Find(1));
    empresas->Edit();
    empresas->cdsCnae->append();
    empresas->cdsCnae->fieldByName("codigo")->setAsString(QStringLiteral("4930202"));
    empresas->cdsCnae->fieldByName("principal")->setAsString(QStringLiteral("T"));
    // The nested row is posted before the company's Save, which is what writes it with acodemp 1.
    empresas->cdsCnae->post();
    empresas->Save();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from empresas_cnae where acodemp = 1 and "
                                    "cnae_id = 1"))
                  .toInt(),
              1);
}

TEST_F(Empresas, DeletingACompanyDeletesItsActivitiesAndLogsOneEvent)
{
    // Counted first, because log_sys may already hold rows; the delete must add exactly one.
    const int events = scalar(QStringLiteral("select count(*) from log_sys")).toInt();
    ASSERT_TRUE(empresas->Find(2));
    empresas->Delete();
    empresas->Save();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cademp where acodemp = 2")).toInt(), 0);
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from empresas_cnae where acodemp = 2")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from log_sys")).toInt(), events + 1);
    // Takes the newest event of type '03'; the code is written with two digits, so 2 becomes "02".
    EXPECT_EQ(scalar(QStringLiteral("select observacoes from log_sys where tipo = '03' order by "
                                    "id desc"))
                  .toString(),
              QStringLiteral("EMPRESA EXCLUÍDA. CÓDIGO = 02"));
}

TEST_F(Empresas, CompanyChangedEventFollowsTheCursor)
{
    QList<QVariant> seen;
    // Each cursor move calls the handler with the object itself as sender, and the current code is
    // recorded.
    empresas->SetOnCompanyChanged([&](QObject *sender) {
        EXPECT_EQ(sender, empresas.get());
        seen << empresas->GetCodigo();
    });
    ASSERT_TRUE(empresas->FindAll(QString()));
    empresas->Next();
    // FindAll lands on 1 and Next moves to 2, one call per position.
    EXPECT_EQ(seen, (QList<QVariant>{1, 2}));
    // A failed Find leaves the list at two entries, so no call is made.
    ASSERT_FALSE(empresas->Find(99));
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(Empresas, LogoAndPrivateSettingsRow)
{
    ASSERT_TRUE(empresas->Find(1));
    QImage logo(4, 4, QImage::Format_RGB32);
    // Company 1 has no logo, so the 4x4 image passed in is expected to come back null.
    empresas->CarregarFoto(logo);
    EXPECT_TRUE(logo.isNull());
    ASSERT_NE(empresas->GetConfig(), nullptr);
    EXPECT_EQ(empresas->GetConfig()->Tab_Param()->database(), db());
    EXPECT_EQ(empresas->GetCrt(), QStringLiteral("3"));
}

TEST_F(Empresas, CurrentCompanyCode)
{
    EXPECT_EQ(CodigoEmpresaAtual(), QStringLiteral("1"));
    // With no current companies object the global code is empty, while the overload that takes the
    // database and transaction still finds "1".
    SetEmpresas(nullptr);
    EXPECT_EQ(CodigoEmpresaAtual(), QString());
    EXPECT_EQ(CodigoEmpresaAtual(db(), tr()), QStringLiteral("1"));
    // Restores the base fixture's object so later tests see a current company again.
    SetEmpresas(m_empresas.get());
}

} // namespace
