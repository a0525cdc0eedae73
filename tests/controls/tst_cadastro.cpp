// ctest-labels: gui db
// The register form bases over a real table: TfrmCadDataSet commits every
// change and turns a duplicate key and a row in use into its messages;
// TfrmCad2Flds locks the code while inserting, looks codes up, searches with
// F3 and applies its cached changes when saving.

#include "CadastroFixture.h"

#include "lib/core/uBundle.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/DataSource.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/fmCad2Flds.h"
#include "src/controls/fmCadDataSet.h"
#include "src/data/dmConnection.h"
#include "src/data/dmDataSetBizObj.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadastrotest;
using platform::db::DataSetState;

namespace {

// tblDados on situacoes, written at once or through cached updates.
template<class Base>
void prepararTabela(Base &form, bool cached)
{
    // Works for any form that has a tblDados. The same statements serve both the immediate and the
    // cached form bases.
    TkxIBQuery *t = form.tblDados;
    t->setSqlText(
        QStringLiteral("select codigo, adescricao, ativo from situacoes order by codigo"));
    auto *update = new platform::db::UpdateSql(t);
    // Only codigo and adescricao are inserted, so ativo takes the column default 'T'.
    update->insertSql = QStringLiteral(
        "insert into situacoes (codigo, adescricao) values (:codigo, :adescricao)");
    // The where clause uses :OLD_codigo, so a changed code still finds its row by the key it had
    // before. The test that renumbers 3 to 8 depends on this.
    update->modifySql = QStringLiteral("update situacoes set codigo = :codigo, adescricao = "
                                       ":adescricao where codigo = :OLD_codigo");
    update->deleteSql = QStringLiteral("delete from situacoes where codigo = :OLD_codigo");
    update->setDataSet(t);
    t->setUpdateObject(update);
    // false sends each post and delete to the server at once. true keeps the changes until the
    // form applies them.
    t->setCachedUpdates(cached);
}

class CadastroSimples : public TfrmCadDataSet
{
public:
    CadastroSimples()
    {
        setWindowTitle(QStringLiteral("Cadastro de Situações"));
        prepararTabela(*this, false);
    }
};

class SituacaoBizObj : public TDataSetBizObj
{
public:
    using TDataSetBizObj::TDataSetBizObj;

    // Records each key in chaves so tests can see which lookups the form made. The query is closed
    // and rebuilt per call, and the result is true when the code exists.
    bool Find(const QVariant &key) override
    {
        chaves.append(key);
        qryDados->close();
        qryDados->FieldList = QStringLiteral("codigo, adescricao");
        qryDados->TableName = QStringLiteral("situacoes");
        qryDados->Conditions = QStringList{QStringLiteral("codigo = :codigo")};
        qryDados->BuildSQL();
        qryDados->paramByName(QStringLiteral("codigo")).setValue(key);
        qryDados->open();
        return !IsDataSetEmpty(*qryDados);
    }

    QVariantList chaves;
};

class Cadastro2Campos : public TfrmCad2Flds
{
public:
    Cadastro2Campos()
    {
        setWindowTitle(QStringLiteral("Cadastro de Situações"));
        prepararTabela(*this, true);
    }
};

class CadDataSet : public CadastroTest
{
protected:
    template<class Form>
    Form *abrir()
    {
        // Creates the form as a child of the fixture's MDI area, shows it and makes it active.
        // Keyboard and focus checks need an active window.
        auto *form = TfrmToolBarForm::Create<Form>(&area());
        EXPECT_TRUE(testsupport::gui::showActive(&area()));
        area().setActiveSubWindow(form);
        return form;
    }

    // Only messages captioned "Aviso", the warnings the form bases raise, are kept.
    QStringList avisos()
    {
        QStringList textos;
        for (const testsupport::ShownMessage &m : ui().messages())
            if (m.caption == QLatin1String("Aviso"))
                textos << m.text;
        return textos;
    }
};

TEST_F(CadDataSet, ADuplicateCodeIsRefusedWithTheServersMessageAndTheRecordStaysInEdit)
{
    auto *form = abrir<CadastroSimples>();
    TkxIBQuery *t = form->tblDados;
    ASSERT_TRUE(t->active());
    form->ClicarBotao(form->tbIncluir);
    ASSERT_EQ(t->state(), DataSetState::Insert);
    // Code 1 is one of the three rows seeded by SetUp, so the save meets the primary key.
    t->fieldByName(QStringLiteral("codigo"))->setValue(1);
    t->fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("NOVA"));
    form->ClicarBotao(form->tbSalvar);

    ASSERT_EQ(avisos().size(), 1);
    const QString prefixo
        = QStringLiteral("Há um outro registro com o mesmo código\r\nMens. Orig.: ");
    EXPECT_TRUE(avisos().first().startsWith(prefixo)) << avisos().first().toStdString();
    EXPECT_GT(avisos().first().size(), prefixo.size()) << "the server's own message follows";
    // The record stays in Insert with its values, so the clerk can correct the code.
    EXPECT_EQ(t->state(), DataSetState::Insert);

    t->fieldByName(QStringLiteral("codigo"))->setValue(5);
    form->ClicarBotao(form->tbSalvar);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    // Three seeded rows plus code 5, read back from another connection, prove the post was
    // committed.
    EXPECT_EQ(committed().size(), 4) << "a post is committed at once";
    EXPECT_EQ(t->recordCount(), 4) << "and the rows are read again";
}

// A grid, a navigator or Ctrl+Enter post and delete on the table itself;
// the close question's Yes posts too. Each meets the same messages.
TEST_F(CadDataSet, APostOrDeleteMadeAnyOtherWayMeetsTheSameMessages)
{
    // This row references situacao 2, so deleting 2 breaks the foreign key.
    database().execute(
        QStringLiteral("insert into situacoes_uso (id, codigo_situacao) values (1, 2)"));
    QPointer<CadastroSimples> form = abrir<CadastroSimples>();
    TkxIBQuery *t = form->tblDados;
    const QString duplicado
        = QStringLiteral("Há um outro registro com o mesmo código\r\nMens. Orig.: ");

    t->append();
    t->fieldByName(QStringLiteral("codigo"))->setValue(1);
    t->fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("NOVA"));
    // A post made straight on the table shows the warning and then raises EAbort. The event
    // handler then shows nothing more.
    EXPECT_THROW(t->post(), EAbort) << "dropped silently once the clerk was told";
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos().first().startsWith(duplicado)) << avisos().first().toStdString();
    EXPECT_EQ(t->state(), DataSetState::Insert);
    EXPECT_EQ(t->fieldByName(QStringLiteral("adescricao"))->asString(), QStringLiteral("NOVA"));

    // The close question's Yes: the warning, and the window stays with the record.
    ui().queueMessageBoxAnswer(ui::mrYes);
    // The queued Yes saves on close. The save fails, so close() returns false.
    EXPECT_FALSE(form->close());
    // Deferred deletes are sent so a pending deleteLater would have destroyed the form. The
    // QPointer then proves the form survived.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    ASSERT_EQ(avisos().size(), 2);
    EXPECT_TRUE(avisos().last().startsWith(duplicado));
    EXPECT_EQ(t->state(), DataSetState::Insert);
    // The failed insert is cancelled before moving, so the table is in Browse for the delete.
    t->cancel();

    ASSERT_TRUE(t->locate(QStringLiteral("codigo"), 2));
    ui().queueConfirmation(true);
    EXPECT_THROW(t->deleteRecord(), EAbort);
    EXPECT_EQ(avisos().last(),
              QStringLiteral("Não é possível excluir este registro. Ele está sendo usado em "
                             "outras tabelas"));
    // The failed delete leaves three rows, keeps the current row on code 2, and writes nothing.
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->fieldByName(QStringLiteral("codigo"))->asInteger(), 2);
    EXPECT_EQ(committed().size(), 3) << "nothing reached the table";
}

TEST_F(CadDataSet, DeletingAsksAndARowInUseStays)
{
    database().execute(
        QStringLiteral("insert into situacoes_uso (id, codigo_situacao) values (1, 2)"));
    auto *form = abrir<CadastroSimples>();
    TkxIBQuery *t = form->tblDados;
    ASSERT_TRUE(t->locate(QStringLiteral("codigo"), 2));

    // Answered No: nothing is deleted and no warning appears.
    ui().queueConfirmation(false);
    form->ClicarBotao(form->tbExcluir);
    ASSERT_EQ(ui().confirmations().size(), 1);
    EXPECT_EQ(ui().confirmations().first().text,
              QStringLiteral("Quer realmente excluí-lo dos arquivos?"));
    EXPECT_EQ(ui().confirmations().first().caption, QStringLiteral("Confirme"));
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_TRUE(avisos().isEmpty());

    ui().queueConfirmation(true);
    form->ClicarBotao(form->tbExcluir);
    EXPECT_EQ(
        avisos(),
        QStringList{QStringLiteral("Não é possível excluir este registro. Ele está sendo usado em "
                                   "outras tabelas")});
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(t->fieldByName(QStringLiteral("codigo"))->asInteger(), 2);

    // Code 3 is not referenced, so its delete succeeds: three seeded rows minus one leaves two.
    ASSERT_TRUE(t->locate(QStringLiteral("codigo"), 3));
    ui().queueConfirmation(true);
    form->ClicarBotao(form->tbExcluir);
    EXPECT_EQ(committed().size(), 2) << "a delete is committed at once";
}

TEST_F(CadDataSet, TheSearchButtonFollowsTheState)
{
    auto *form = abrir<CadastroSimples>();
    QToolButton button(form->Client());
    form->SetFindButton(&button);
    EXPECT_TRUE(button.isEnabled());
    form->tblDados->edit();
    // The search button follows the state: enabled in Browse, disabled while editing, and disabled
    // when the data source has no data set.
    EXPECT_FALSE(button.isEnabled());
    form->tblDados->cancel();
    EXPECT_TRUE(button.isEnabled());
    form->DSDados->setDataSet(nullptr);
    EXPECT_FALSE(button.isEnabled());
}

TEST_F(CadDataSet, InsertingLocksTheCodeAndCancellingFreesIt)
{
    auto *form = abrir<Cadastro2Campos>();
    // The code typed before inserting is replaced by "(Auto)" and, after cancelling, left empty.
    form->edtCodigo->setText(QStringLiteral("2"));
    form->ClicarBotao(form->tbIncluir);
    EXPECT_EQ(form->tblDados->state(), DataSetState::Insert);
    EXPECT_FALSE(form->edtCodigo->isEnabled());
    EXPECT_FALSE(form->spdFind->isEnabled());
    EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("(Auto)"));
    // Inserting moves focus to the description; cancelling returns it to the code edit.
    EXPECT_EQ(QApplication::focusWidget(), form->edtDescricao);

    form->ClicarBotao(form->tbCancelar);
    EXPECT_EQ(form->tblDados->state(), DataSetState::Browse);
    EXPECT_TRUE(form->edtCodigo->isEnabled());
    EXPECT_TRUE(form->spdFind->isEnabled());
    EXPECT_TRUE(form->edtCodigo->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);
}

TEST_F(CadDataSet, SavingAppliesTheCachedChangesAndNamesADuplicateCode)
{
    auto *form = abrir<Cadastro2Campos>();
    TkxIBQuery *t = form->tblDados;
    form->ClicarBotao(form->tbIncluir);
    // Code 3 already exists. With cached updates the failure appears only when the save applies
    // the changes.
    t->fieldByName(QStringLiteral("codigo"))->setValue(3);
    t->fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("REPETIDA"));
    form->ClicarBotao(form->tbSalvar);
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    const testsupport::AskedMessageBox &box = ui().messageBoxes().first();
    EXPECT_EQ(box.text, QStringLiteral("Já existe outro registro com o mesmo código"));
    EXPECT_EQ(box.caption, QStringLiteral("Erro"));
    EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(box.icon, ui::MessageIcon::Error);
    // After the "Erro" box the new row stays pending in the cache, and the table still has its
    // three rows.
    EXPECT_TRUE(form->TemAlteracoesPendentes()) << "the new row is not lost";
    EXPECT_EQ(committed().size(), 3);

    ASSERT_TRUE(t->locate(QStringLiteral("adescricao"), QStringLiteral("REPETIDA")));
    t->edit();
    // The pending row is renumbered to a free code; the save then applies it and commits a fourth
    // row.
    t->fieldByName(QStringLiteral("codigo"))->setValue(8);
    form->ClicarBotao(form->tbSalvar);
    EXPECT_FALSE(form->TemAlteracoesPendentes());
    EXPECT_EQ(committed().size(), 4);
    EXPECT_TRUE(form->edtCodigo->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);
}

// A register whose rows are a client data set (a provider over the query),
// written by its own save.
class CadastroCliente : public TfrmCadDataSet
{
public:
    // The form's data source is pointed at the client data set, which reads tblDados through the
    // provider. Posts then stay in cds until its own save.
    CadastroCliente()
    {
        prepararTabela(*this, false);
        provedor.setDataSet(tblDados);
        cds.setProvider(&provedor);
        DSDados->setDataSet(&cds);
        cds.open();
    }
    platform::db::DataSetProvider provedor;
    platform::db::ClientDataSet cds;
};

// The connection made again after a loss reads the rows again, but changes
// posted and not yet written (a save that met the loss) stay for the next
// save, quietly.
TEST_F(CadDataSet, ChangesNotWrittenYetOutliveAReconnection)
{
    auto *form = abrir<CadastroCliente>();
    platform::db::ClientDataSet &cds = form->cds;
    auto descricao = [&](int codigo) {
        EXPECT_TRUE(cds.locate(QStringLiteral("codigo"), codigo));
        return cds.fieldByName(QStringLiteral("adescricao"))->asString();
    };
    // The edit is posted to cds only; changeCount 1 below counts it as not yet written.
    ASSERT_TRUE(cds.locate(QStringLiteral("codigo"), 2));
    cds.edit();
    cds.fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("AINDA NAO GRAVADA"));
    cds.post();
    // A change made behind the form. Only a reread shows it.
    database().execute(
        QStringLiteral("update situacoes set adescricao = 'MUDOU LA' where codigo = 3"));
    ASSERT_NE(Connection(), nullptr);

    // Reconectada is emitted as if the connection had been made again after a loss. With a change
    // pending, nothing is reread and no message is shown.
    emit Connection()->Reconectada();
    QApplication::processEvents();
    EXPECT_TRUE(ui().messageBoxes().isEmpty()) << ui().messageBoxes().value(0).text.toStdString();
    EXPECT_TRUE(ui().messages().isEmpty()) << ui().messages().value(0).text.toStdString();
    EXPECT_EQ(cds.changeCount(), 1);
    EXPECT_EQ(descricao(2), QStringLiteral("AINDA NAO GRAVADA"));

    // Once nothing is pending, the rows are read again.
    cds.cancelUpdates();
    emit Connection()->Reconectada();
    QApplication::processEvents();
    EXPECT_EQ(descricao(3), QStringLiteral("MUDOU LA"));
}

TEST_F(CadDataSet, DeletingAsksTwiceOverTheTableAndApplies)
{
    auto *form = abrir<Cadastro2Campos>();
    ASSERT_TRUE(form->tblDados->locate(QStringLiteral("codigo"), 1));
    // Answering No to the form's question deletes nothing.
    ui().queueConfirmation(false);
    form->ClicarBotao(form->tbExcluir);
    EXPECT_EQ(committed().size(), 3);

    ui().queueConfirmation(true);
    ui().queueConfirmation(true);
    form->edtCodigo->setText(QStringLiteral("1"));
    // With both Yes answers, the form asks "Exclusão" and the table asks "Confirme". The list
    // below also holds the earlier declined question. The delete is applied, leaving two rows, and
    // the code edit is cleared.
    form->ClicarBotao(form->tbExcluir);
    QStringList perguntas;
    for (const testsupport::AskedConfirmation &c : ui().confirmations())
        perguntas << c.caption + QLatin1Char(':') + c.text;
    EXPECT_EQ(perguntas,
              (QStringList{QStringLiteral("Exclusão:Quer realmente excluir o registro?"),
                           QStringLiteral("Exclusão:Quer realmente excluir o registro?"),
                           QStringLiteral("Confirme:Quer realmente excluí-lo dos arquivos?")}));
    EXPECT_EQ(committed().size(), 2);
    EXPECT_TRUE(form->edtCodigo->text().isEmpty());
}

TEST_F(CadDataSet, LeavingTheCodeLooksItUpUnlessInsertingOrEmpty)
{
    auto *form = abrir<Cadastro2Campos>();
    // The form is given only the raw pointer. It is detached at the end of the test before this
    // shared_ptr releases the object.
    std::shared_ptr<SituacaoBizObj> bizObj = TBizObj::New<SituacaoBizObj>(nullptr);
    form->SetBizObj(bizObj.get());

    form->edtCodigo->setFocus();
    form->edtCodigo->setText(QStringLiteral("2"));
    form->edtDescricao->setFocus();
    // Leaving the code edit looks up its text; the key arrives as the string "2", not as an
    // integer.
    EXPECT_EQ(bizObj->chaves, QVariantList{QVariant(QStringLiteral("2"))});
    EXPECT_TRUE(avisos().isEmpty());

    form->edtCodigo->setFocus();
    form->edtCodigo->setText(QStringLiteral("77"));
    form->edtDescricao->setFocus();
    // A code that is not found gives the warning and sends focus back to the code edit.
    EXPECT_EQ(avisos(), QStringList{QStringLiteral("Registro não encontrado")});
    EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);

    bizObj->chaves.clear();
    // An empty code skips the lookup.
    form->edtCodigo->clear();
    form->edtDescricao->setFocus();
    EXPECT_TRUE(bizObj->chaves.isEmpty()) << "an empty code names no record";

    form->edtCodigo->setFocus();
    form->edtCodigo->setText(QStringLiteral("1"));
    // Entering Insert with a code typed does not look it up.
    form->ClicarBotao(form->tbIncluir);
    EXPECT_TRUE(bizObj->chaves.isEmpty()) << "inserting looks nothing up";
    form->ClicarBotao(form->tbCancelar);
    form->SetBizObj(nullptr);
}

TEST_F(CadDataSet, F3SearchesOnlyFromTheCodeEdit)
{
    auto *form = abrir<Cadastro2Campos>();
    std::shared_ptr<SituacaoBizObj> bizObj = TBizObj::New<SituacaoBizObj>(nullptr);
    form->SetBizObj(bizObj.get());
    int buscas = 0;
    // Sets the bundle's codigo to 3 and reports success. The form writes 3 into the code edit,
    // moves focus on, and that exit looks the code up.
    form->FuncaoPesquisa = [&](std::shared_ptr<IBundle> &resultado) {
        ++buscas;
        resultado = TBundle::Create();
        resultado->SetInteger(QStringLiteral("codigo"), 3);
        return true;
    };
    form->edtDescricao->setFocus();
    QTest::keyClick(form->edtDescricao, Qt::Key_F3);
    EXPECT_EQ(buscas, 0);

    form->edtCodigo->setFocus();
    // F3 with Shift held is ignored; only a bare F3 on the code edit searches.
    QTest::keyClick(form->edtCodigo, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(buscas, 0) << "a modifier held";
    QTest::keyClick(form->edtCodigo, Qt::Key_F3);
    EXPECT_EQ(buscas, 1);
    EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget(), form->edtDescricao);
    EXPECT_EQ(bizObj->chaves, QVariantList{QVariant(QStringLiteral("3"))}) << "looked up";

    // A descendant's search action takes F3 first.
    int acoes = 0;
    // Once set, this action handles F3 in place of FuncaoPesquisa, which stays at one call.
    form->SetOnPesquisa([&] { ++acoes; });
    form->edtCodigo->setFocus();
    QTest::keyClick(form->edtCodigo, Qt::Key_F3);
    EXPECT_EQ(acoes, 1);
    EXPECT_EQ(buscas, 1);
    form->SetBizObj(nullptr);
}

TEST_F(CadDataSet, Screenshot)
{
    auto *form = abrir<Cadastro2Campos>();
    area().resize(720, 470);
    // The form is placed at the origin so the saved image and the geometries below do not depend
    // on where the MDI area put it.
    form->move(0, 0);
    form->edtCodigo->setText(QStringLiteral("1"));
    QCoreApplication::processEvents();
    testsupport::gui::saveScreenshot(&area(), QStringLiteral("frmCad2Flds"));
    // These exact rectangles are pinned, so any change to the form's layout fails here.
    EXPECT_EQ(form->Client()->size(), QSize(686, 413));
    EXPECT_EQ(form->edtCodigo->geometry(), QRect(16, 96, 45, 21));
    EXPECT_EQ(form->spdFind->geometry(), QRect(63, 95, 23, 22));
    EXPECT_EQ(form->edtDescricao->geometry(), QRect(88, 96, 329, 21));
    EXPECT_FALSE(form->spdFind->icon().isNull());
}

} // namespace
