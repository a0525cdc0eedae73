// ctest-labels: db
// The register base and the person registers on a real database: opening,
// inserting, saving through cached updates or a client data set, the
// interfaces forms use, masks and the photo placeholder.

#include "lib/core/uAppCore.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"
#include "src/data/dmImageLists.h"
#include "src/data/dmPessoas.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPointer>

using namespace platform::db;
using testsupport::db::TestDatabase;

namespace {

// One database serves the whole suite. It is made in SetUpTestSuite and dropped in
// TearDownTestSuite, and each test opens its own connection to it.
std::unique_ptr<TestDatabase> g_db;

// A person register over table pessoa; `fields` is its select list.
class TPessoaTeste : public TPessoas
{
public:
    // throughClient decides whether GetDataSet hands out cdsDados or qryDados. The update
    // statements are what cached updates apply, and modify and delete find the row by the key
    // value read before the edit.
    TPessoaTeste(QObject *owner, QString fields, bool throughClient)
        : TPessoas(owner)
        , m_fields(std::move(fields))
        , m_client(throughClient)
    {
        IBUpdateSQL1->insertSql = QStringLiteral(
            "insert into pessoa (acodigo, anome, acgc) values (:acodigo, :anome, :acgc)");
        IBUpdateSQL1->modifySql = QStringLiteral(
            "update pessoa set anome = :anome, acgc = :acgc where acodigo = :OLD_acodigo");
        IBUpdateSQL1->deleteSql = QStringLiteral("delete from pessoa where acodigo = :OLD_acodigo");
        // cdsDados takes its rows from dspDados. Because the query's SQL is built at run time, the
        // provider is told the table to resolve changes to.
        cdsDados.setProvider(dspDados);
        dspDados->onGetTableName = [](DataSetProvider &, platform::db::DataSet *, QString &name) {
            name = QStringLiteral("PESSOA");
        };
    }

    // Only used when the register works through the client data set.
    ClientDataSet cdsDados;
    // Every key passed to Find, in order, so tests can count the look-ups other methods make.
    QVariantList findKeys;

    platform::db::DataSet *GetDataSet() override
    {
        return m_client ? static_cast<platform::db::DataSet *>(&cdsDados) : qryDados;
    }
    // Find closes the active data set and rebuilds the query from m_fields with a condition on
    // acodigo. It binds the key and opens through GetDataSet, so in client mode opening cdsDados
    // pulls the rows through the provider. A null key matches no row and leaves an open, empty
    // data set with its fields.
    bool Find(const QVariant &key) override
    {
        findKeys << key;
        GetDataSet()->close();
        qryDados->FieldList = m_fields;
        qryDados->TableName = QStringLiteral("pessoa");
        qryDados->Conditions = {QStringLiteral("acodigo = :codigo")};
        qryDados->BuildSQL();
        qryDados->paramByName(QStringLiteral("codigo")).setValue(key);
        GetDataSet()->open();
        // Every field loses its required flag, so a posted row with some columns left empty is not
        // rejected for them.
        for (Field *f : GetDataSet()->fields())
            f->setRequired(false);
        return !GetDataSet()->isEmpty();
    }
    // The accessors go by column name on whichever data set is active.
    QVariant GetCodigo() override { return FieldByName(QStringLiteral("acodigo"))->value(); }
    QString GetNome() override { return FieldByName(QStringLiteral("anome"))->asString(); }
    void SetCodigo(const QVariant &value) override
    {
        FieldByName(QStringLiteral("acodigo"))->setValue(value);
    }
    void SetNome(const QString &value) override
    {
        FieldByName(QStringLiteral("anome"))->setAsString(value);
    }

private:
    QString m_fields;
    bool m_client;
};

class BizObj : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        // The table holds one row with key 1. Its aendereco and acpf are null, which later tests
        // rely on.
        g_db = std::make_unique<TestDatabase>(TestDatabase::Content::Empty);
        g_db->execute(QStringLiteral(
            "create table pessoa (acodigo integer not null primary key, anome varchar(40),"
            " acgc varchar(14), acpf varchar(11), aendereco varchar(40), nnumero integer,"
            " cod_municipio varchar(7), gfoto blob sub_type binary)"));
        g_db->execute(
            QStringLiteral("insert into pessoa (acodigo, anome, acgc, nnumero, cod_municipio)"
                           " values (1, 'Primeira', '12345678000195', 10, '2304400')"));
    }
    static void TearDownTestSuite() { g_db.reset(); }

protected:
    // Each test gets its own connection and transaction, with rollback as the transaction's
    // default action. nowait makes a lock conflict fail at once instead of waiting.
    void SetUp() override
    {
        db = g_db->connect();
        tr = std::make_unique<Transaction>(db.get());
        tr->setParams({QStringLiteral("read_committed"),
                       QStringLiteral("rec_version"),
                       QStringLiteral("nowait")});
        tr->setDefaultAction(Transaction::Action::Rollback);
    }
    // Registers are made through TBizObj::Create with the fixture's transaction and connection,
    // and the test's own settings passed on.
    std::shared_ptr<TPessoaTeste>
    make(QObject *owner = nullptr, const QString &fields = QStringLiteral("*"), bool client = false)
    {
        return TBizObj::Create<TPessoaTeste>(owner, tr.get(), db.get(), fields, client);
    }
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

// Insert on a closed register first calls Find with a null key, so it has an empty open data set
// to insert into.
TEST_F(BizObj, InsertOnAClosedRegisterFindsANullKeyFirst)
{
    auto reg = make();
    reg->Insert();
    ASSERT_EQ(reg->findKeys.size(), 1);
    EXPECT_TRUE(reg->findKeys.front().isNull());
    EXPECT_EQ(reg->GetDataSet()->state(), DataSetState::Insert);
    reg->SetCodigo(2);
    reg->SetNome(QStringLiteral("Segunda"));
    reg->Save();
    EXPECT_FALSE(reg->HasPendingChanges());
    // The commit makes row 2 lasting in the suite's database, so later tests run with it present.
    tr->commit();
    EXPECT_EQ(g_db->scalar(QStringLiteral("select anome from pessoa where acodigo = 2")).toString(),
              QStringLiteral("Segunda"));
    // Open already: no second look-up.
    reg->Insert();
    // The count staying at one shows Insert skips the look-up when the data set is already open.
    EXPECT_EQ(reg->findKeys.size(), 1);
    reg->Cancel();
}

// A register working through its client data set: the query stays open
// behind the provider, so the client data set's own state tells whether the
// register is closed.
TEST_F(BizObj, InsertOnAClosedClientRegisterFindsANullKeyFirst)
{
    // Find(1) opens the register through the client data set, and Close then closes only cdsDados.
    auto reg = make(nullptr, QStringLiteral("*"), true);
    ASSERT_TRUE(reg->Find(1));
    reg->Close();
    reg->Insert();
    // The second key recorded is the null one Insert asked for.
    ASSERT_EQ(reg->findKeys.size(), 2);
    EXPECT_TRUE(reg->findKeys.back().isNull());
    EXPECT_EQ(reg->GetDataSet()->state(), DataSetState::Insert);
    reg->Cancel();
}

TEST_F(BizObj, SaveWithNothingPendingDoesNothing)
{
    auto reg = make();
    ASSERT_TRUE(reg->Find(1));
    // Cached updates are on here, and Save with no pending change neither throws nor leaves
    // anything pending.
    EXPECT_NO_THROW(reg->Save());
    EXPECT_FALSE(reg->HasPendingChanges());
    EXPECT_TRUE(reg->UsesCachedUpdates());
    // A null column reads as an empty string, and the integer column as its number.
    EXPECT_EQ(reg->GetEndereco(), QString());
    EXPECT_EQ(reg->GetNumero(), 10);
    EXPECT_EQ(reg->GetCodMunicipio(), QStringLiteral("2304400"));
}

TEST_F(BizObj, InterfacesFormsUse)
{
    QObject owner;
    QPointer<TPessoaTeste> watched;
    {
        auto reg = make(&owner);
        watched = reg.get();
        // Holding the register through its interface keeps the same object alive. Its DataSet
        // answers null while Execute throws the "not supported" error.
        IDataSetBizObjPtr intf = reg;
        EXPECT_EQ(intf->DataSet(), nullptr);
        EXPECT_TRUE(reg->IsOwned());
        try {
            intf->Execute();
            FAIL() << "Execute was accepted";
        } catch (const uAppCore::EOperacaoInvalida &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ainda não há suporte a essa função. Desculpe"));
        }
        EXPECT_EQ(dynamic_cast<TPessoaTeste *>(intf->GetBizObjEdit().get()), reg.get());
        EXPECT_NE(reg->Criteria(), nullptr);
    }
    // The owner keeps an owned register alive after the last shared pointer goes, and the QPointer
    // watches for its deletion.
    EXPECT_FALSE(watched.isNull()) << "an owned register outlives its last reference";

    {
        auto reg = make();
        watched = reg.get();
        EXPECT_FALSE(reg->IsOwned());
    }
    EXPECT_TRUE(watched.isNull()) << "a register without owner goes with its last reference";

    TDataSetBizObj plain;
    // The base class rejects Find with EAbstractError.
    EXPECT_THROW(plain.Find(1), EAbstractError);
    // Made without Create: the same object all the same.
    EXPECT_EQ(plain.GetBizObjEdit().get(), static_cast<IBizObjEdit *>(&plain));
    // Two calls give the same object, so GetBizObjEdit makes no new object per call.
    EXPECT_EQ(plain.GetBizObjEdit().get(), plain.GetBizObjEdit().get());

    // Owned, after the reference Create returned has gone.
    {
        TPessoaTeste *raw = nullptr;
        {
            auto reg = make(&owner);
            raw = reg.get();
        }
        // Once Create's pointer is gone, an owned register still hands itself out through
        // GetBizObjEdit.
        EXPECT_EQ(dynamic_cast<TPessoaTeste *>(raw->GetBizObjEdit().get()), raw);
    }
    // Without owner, while its reference lives: shared with it.
    auto reg = make();
    IBizObjEditPtr edit = reg->GetBizObjEdit();
    EXPECT_EQ(dynamic_cast<TPessoaTeste *>(edit.get()), reg.get());
    // For a register without owner, the pointer returned shares ownership with Create's, so the
    // count is two.
    EXPECT_EQ(reg.use_count(), 2);
}

// name becomes the test's name suffix, fields is the select list, and hasCpf says whether ACPF is
// in that list.
struct MaskCase
{
    const char *name;
    const char *fields;
    bool hasCpf;
};

class PersonMasks : public BizObj, public ::testing::WithParamInterface<MaskCase>
{
};

TEST_P(PersonMasks, OnlyTheFieldsPresentGetMasks)
{
    auto reg = make(nullptr, QString::fromLatin1(GetParam().fields));
    ASSERT_TRUE(reg->Find(1));
    // Upper-case names find the lower-case columns. The CNPJ mask is set on ACGC, and the display
    // text applies it to the stored "12345678000195".
    EXPECT_EQ(reg->FieldByName(QStringLiteral("ACGC"))->editMask(),
              QStringLiteral("99.999.999/9999-99;0;_"));
    EXPECT_EQ(reg->FieldByName(QStringLiteral("ACGC"))->displayText(),
              QStringLiteral("12.345.678/0001-95"));
    // FindField returns null for a column not selected, so ACPF gets a mask only when it was read.
    Field *cpf = reg->FindField(QStringLiteral("ACPF"));
    EXPECT_EQ(cpf != nullptr, GetParam().hasCpf);
    if (cpf) {
        EXPECT_EQ(cpf->editMask(), QStringLiteral("999.999.999-99;0;_"));
    }
}

// The parameter's name becomes each test's name suffix.
INSTANTIATE_TEST_SUITE_P(TPessoas,
                         PersonMasks,
                         ::testing::Values(MaskCase{"AllColumns", "*", true},
                                           MaskCase{
                                               "WithoutCpf", "acodigo, anome, acgc, gfoto", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BizObj, ClientRegisterCarriesMasksAndReportsAFailedSave)
{
    auto reg = make(nullptr, QStringLiteral("*"), true);
    // The delta holds the changes to apply. Marking acodigo as key and part of the where clause
    // lets the provider locate the row by it.
    reg->dspDados->onUpdateData = [](DataSetProvider &, ClientDataSet &delta) {
        delta.fieldByName(QStringLiteral("acodigo"))->setProviderFlags(InUpdate | InWhere | InKey);
    };
    ASSERT_TRUE(reg->Find(1));
    EXPECT_EQ(reg->FieldByName(QStringLiteral("ACGC"))->displayText(),
              QStringLiteral("12.345.678/0001-95"));

    // Somebody else renamed the person meanwhile: the save fails with the
    // conflict's message when no reconcile handler shows it...
    g_db->execute(QStringLiteral("update pessoa set anome = 'Outro' where acodigo = 1"));
    reg->Edit();
    reg->SetNome(QStringLiteral("Minha"));
    try {
        reg->Save();
        FAIL() << "a failed apply passed silently";
    } catch (const EAbort &) {
        FAIL() << "a failed apply without a handler ended silently";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("changed by another user")))
            << e.message().toStdString();
    }
    // The failed apply keeps the edit pending, so the next Save tries it again.
    EXPECT_TRUE(reg->HasPendingChanges());
    // ...and silently once a handler has shown it.
    QString shown;
    reg->cdsDados.onReconcileError
        = [&](ClientDataSet &, const UpdateError &e, UpdateKind, ReconcileAction &a) {
              shown = e.message();
              a = ReconcileAction::Abort;
          };
    // With a handler that answers Abort, Save ends in EAbort only after the handler has received
    // the conflict's message.
    EXPECT_THROW(reg->Save(), EAbort);
    EXPECT_FALSE(shown.isEmpty());

    // Deleting locates the row by its key alone.
    reg->CancelUpdates();
    reg->Delete();
    EXPECT_NO_THROW(reg->Save());
    // Rolling back undoes the delete, so row 1 stays for the other tests.
    tr->rollback();
}

TEST_F(BizObj, PhotoOrPlaceholder)
{
    TImageLists lists;
    // SetImageLists installs these lists for the placeholder and returns the ones before, which
    // are put back at the end.
    TImageLists *previous = SetImageLists(&lists);
    QImage red(20, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    g_db->execute(QStringLiteral("update pessoa set gfoto = ? where acodigo = 1"), {png});

    auto reg = make();
    QImage picture;
    ASSERT_TRUE(reg->Find(1));
    reg->CarregarFoto(picture);
    EXPECT_EQ(picture.size(), QSize(20, 10));
    // A key with no row still gives a picture: the 150 by 150 placeholder.
    ASSERT_FALSE(reg->Find(999));
    reg->CarregarFoto(picture);
    EXPECT_EQ(picture.size(), QSize(150, 150));
    EXPECT_EQ(picture, lists.imgSemFotoUsuario.Image(0));

    // Bytes that are no image show the placeholder rather than nothing.
    g_db->execute(QStringLiteral("update pessoa set gfoto = ? where acodigo = 1"),
                  {QByteArray("not an image")});
    ASSERT_TRUE(reg->Find(1));
    reg->CarregarFoto(picture);
    EXPECT_EQ(picture, lists.imgSemFotoUsuario.Image(0));
    SetImageLists(previous);
}

// Each list is checked for its count and for the size of its first image.
TEST(ImageLists, ListsKeepTheirSizesAndTheSearchGlyph)
{
    TImageLists lists;
    struct Expect
    {
        const TImageList *list;
        QSize size;
        int count;
    } expected[] = {
        {&lists.NavigatorImages, {30, 20}, 6},
        {&lists.NavigatorHotImages, {30, 20}, 5},
        {&lists.ImagesDaBarra, {16, 16}, 73},
        {&lists.imgMainMenu, {16, 16}, 101},
        {&lists.ImagesDaBarraDisabled, {16, 16}, 69},
        {&lists.imgMainMenuDisabled, {16, 16}, 101},
        {&lists.ilProdutosComposicao, {16, 16}, 7},
        {&lists.imgSemFotoUsuario, {150, 150}, 1},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(e.list->Count(), e.count);
        EXPECT_EQ(e.list->Image(0).size(), e.size);
    }
    TImageLists *previous = SetImageLists(&lists);
    QImage glyph;
    // The glyph is taken from the installed lists. Comparing it with index 23 shows index 24 is
    // used as given, without an offset of one.
    GetImagesDaBarraBitmap(24, glyph);
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    EXPECT_EQ(glyph, lists.ImagesDaBarra.Image(24));
    EXPECT_NE(glyph, lists.ImagesDaBarra.Image(23));
    SetImageLists(previous);
}

} // namespace
