// ctest-labels: gui db
// The tool-bar form over a real query: the actions' enabling, the save and
// insert keys, Enter as Tab (memos and the data grid keep Enter), copying
// and pasting a record, and the close question.

#include "CadastroFixture.h"

#include "lib/core/uAppCore.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/DataSource.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/FieldExit.h"
#include "src/controls/fmToolBarForm.h"
#include "src/controls/kxCtrls.h"
#include "src/search/SearchGrid.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace cadastrotest;
using platform::db::DataSetState;

namespace {

// A document window with a code and a description edit, a memo and the
// data grid, in this tab order.
class Formulario : public TfrmToolBarForm
{
public:
    // The query is re-parented to the form, so it is deleted with it, and is bound to DSDados.
    // Both edits and the grid share DSDados, and the memo is not bound to data.
    explicit Formulario(TkxIBQuery *dados)
    {
        setWindowTitle(QStringLiteral("Situações"));
        if (dados) {
            dados->setParent(this);
            DSDados->setDataSet(dados);
        }
        codigo = new ui::DbEdit(Client());
        codigo->setGeometry(16, 96, 60, 21);
        codigo->setDataSource(DSDados);
        codigo->setDataField(QStringLiteral("codigo"));
        descricao = new ui::DbEdit(Client());
        descricao->setGeometry(90, 96, 300, 21);
        descricao->setDataSource(DSDados);
        descricao->setDataField(QStringLiteral("adescricao"));
        memo = new QPlainTextEdit(Client());
        memo->setGeometry(16, 130, 374, 60);
        grid = searchgrid::Criar(Client(), DSDados);
        grid->setGeometry(16, 200, 600, 200);
    }
    ui::DbEdit *codigo;
    ui::DbEdit *descricao;
    QPlainTextEdit *memo;
    QWidget *grid;
};

class ToolBarForm : public CadastroTest
{
protected:
    // cached picks a query whose posts stay pending until applied (true) or are written to the
    // database at once (false). The MDI window is made active, so that keys and actions reach this
    // form.
    Formulario *abrir(bool cached = true)
    {
        TkxIBQuery *q = query(nullptr, cached);
        form = TfrmToolBarForm::Create<Formulario>(&area(), q);
        dados = q;
        EXPECT_TRUE(testsupport::gui::showActive(&area()));
        area().setActiveSubWindow(form);
        return form;
    }

    // Gives the enabled state in a fixed order, the one the comparison vectors use. Copy is left
    // out, because it stays enabled even without data.
    std::vector<bool> enabled() const
    {
        return {form->actDataSetDelete->isEnabled(),
                form->actDataSetInsert->isEnabled(),
                form->actDataSetPost->isEnabled(),
                form->actDataSetCancel->isEnabled(),
                form->actColar->isEnabled(),
                form->tbImprimir->isEnabled()};
    }

    // A QPointer goes null when the form is deleted, which the close tests read as "the window
    // closed".
    QPointer<Formulario> form;
    TkxIBQuery *dados = nullptr;
};

// With no data set, all six actions are disabled. Copying stores nothing, so NadaCopiado stays
// true, pasting does nothing, and closing asks no question.
TEST_F(ToolBarForm, WithoutDataSetEverythingIsDisabledAndClosingAsksNothing)
{
    form = TfrmToolBarForm::Create<Formulario>(&area(), nullptr);
    EXPECT_EQ(enabled(), std::vector<bool>(6, false));
    EXPECT_TRUE(form->actCopiar->isEnabled());
    form->CopiarRegistro();
    EXPECT_TRUE(form->NadaCopiado);
    form->ColarRegistro();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(ui().messageBoxes().isEmpty());
}

TEST_F(ToolBarForm, OpensItsDataAndEnablesByState)
{
    abrir();
    ASSERT_TRUE(dados->active()) << "the creation handler opens the data";
    EXPECT_EQ(form->pnlTituloDaJanela->Caption(), QStringLiteral("Situações"));
    EXPECT_TRUE(form->NadaCopiado);
    // delete, insert, post, cancel, paste, print
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false, false, true}));

    // In Edit mode only post and cancel are enabled. Copying there sets a record and enables
    // paste, but paste is offered only while editing, so it is disabled again in Browse.
    dados->edit();
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true, false, false}));
    form->actCopiar->trigger();
    EXPECT_FALSE(form->NadaCopiado);
    EXPECT_TRUE(form->actColar->isEnabled());

    dados->fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("ALTERADA"));
    dados->post(); // into the cache: the change is still pending
    EXPECT_EQ(dados->state(), DataSetState::Browse);
    // A post into the cache returns to Browse but leaves a pending change, so post and cancel stay
    // enabled and delete, insert and print stay off.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true, true, false, false}));

    // The cancel button discards the cached change: no changes are left, the row shows SITUACAO 1
    // again, and the actions go back to the browsing state.
    form->ClicarBotao(form->tbCancelar);
    EXPECT_EQ(dados->changeCount(), 0);
    EXPECT_EQ(dados->fieldByName(QStringLiteral("adescricao"))->asString(),
              QStringLiteral("SITUACAO 1"));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false, false, true}));

    form->setWindowTitle(QStringLiteral("Outro título"));
    EXPECT_EQ(form->pnlTituloDaJanela->Caption(), QStringLiteral("Outro título"));
}

TEST_F(ToolBarForm, SaveAndInsertKeysMatchModifiersExactly)
{
    abrir(false); // every post is written at once
    // Reads the stored description straight from the database, to prove that a save really wrote
    // it.
    const auto descricao1 = [this] {
        return scalar(QStringLiteral("select adescricao from situacoes where codigo = 1"));
    };
    form->descricao->setFocus();
    QTest::keyClick(form->descricao, Qt::Key_End);
    QTest::keyClicks(form->descricao, QStringLiteral("X"));
    ASSERT_EQ(dados->state(), DataSetState::Edit);

    // The shortcuts need their modifiers exactly: Ctrl+Shift+S neither saves nor types an S, while
    // Ctrl+S saves. Likewise F9 inserts and Ctrl+F9 does not, and Ctrl+G also saves the new row,
    // making 4 rows where there were 3.
    QTest::keyClick(form->descricao, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dados->state(), DataSetState::Edit) << "Ctrl+Shift+S does not save";
    EXPECT_EQ(form->descricao->text(), QStringLiteral("SITUACAO 1X")) << "nor types";
    QTest::keyClick(form->descricao, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dados->state(), DataSetState::Browse);
    EXPECT_EQ(descricao1(), QVariant(QStringLiteral("SITUACAO 1X")));

    QTest::keyClick(form->descricao, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(dados->state(), DataSetState::Browse) << "Ctrl+F9 does not insert";
    QTest::keyClick(form->descricao, Qt::Key_F9);
    EXPECT_EQ(dados->state(), DataSetState::Insert);

    dados->fieldByName(QStringLiteral("codigo"))->setValue(9);
    QTest::keyClick(form->descricao, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(dados->state(), DataSetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from situacoes")), QVariant(4));
}

TEST_F(ToolBarForm, EnterMovesLikeTabButNotInMemosOrTheDataGrid)
{
    abrir();
    // The fixture's m_tabEnter setting switches Enter-as-Tab. With it on, Enter in the code edit
    // moves on to the description; with it off the focus stays. The memo still gets its newline,
    // and the grid keeps the focus, either way.
    for (bool setting : {true, false}) {
        SCOPED_TRACE(setting);
        m_tabEnter = setting;
        form->codigo->setFocus();
        QTest::keyClick(form->codigo, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), setting ? form->descricao : form->codigo);

        form->memo->setFocus();
        form->memo->clear();
        QTest::keyClick(form->memo, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->memo);
        EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("\n"));

        form->grid->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), form->grid);
        QTest::keyClick(form->grid, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->grid);
    }
}

// Shift+Tab from the first control goes round to the last one, never to the
// window itself: a stop there would hand the focus on by itself and the
// field left would not count as left (its exit would not run).
TEST_F(ToolBarForm, TabbingRoundTheControlsLeavesTheFieldNeverStopsOnTheWindow)
{
    abrir();
    // Records whether any focus loss of the code edit counts as a field exit. It returns false, so
    // the edit still handles every event.
    struct Saida : QObject
    {
        bool saiu = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::FocusOut)
                saiu = saiu
                       || ui::isFieldExit(static_cast<QWidget *>(watched),
                                          *static_cast<QFocusEvent *>(event));
            return false;
        }
    } saida;
    form->codigo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->codigo);
    form->codigo->installEventFilter(&saida);
    // Shift+Tab from the first control wraps round to the grid, which was created last.
    QTest::keyClick(form->codigo, Qt::Key_Backtab, Qt::ShiftModifier);
    form->codigo->removeEventFilter(&saida);
    EXPECT_EQ(QApplication::focusWidget(), form->grid);
    EXPECT_TRUE(saida.saiu) << "leaving the first control is a field exit";
}

TEST_F(ToolBarForm, PasteWritesOnlyEditableFieldsAfterCheckingEveryValue)
{
    abrir();
    // The flag is read-only while copying, and RegistroCopiado still includes it; it is the paste
    // that must skip it.
    dados->fieldByName(QStringLiteral("ativo"))->setReadOnly(true);
    dados->last();
    form->descricao->setFocus();
    QTest::keyClicks(form->descricao, QStringLiteral(" COPIADA"));
    form->CopiarRegistro(); // the edit writes its text first
    dados->cancel();
    EXPECT_EQ(form->RegistroCopiado().at(1).second, QVariant(QStringLiteral("SITUACAO 3 COPIADA")));

    dados->first();
    EXPECT_FALSE(form->actColar->isEnabled()) << "browsing";
    dados->edit();
    // The read-only mark is lifted only long enough to give the target row a different flag (F),
    // so the test can see that paste leaves it alone.
    dados->fieldByName(QStringLiteral("ativo"))->setReadOnly(false);
    dados->fieldByName(QStringLiteral("ativo"))->setValue(QStringLiteral("F"));
    dados->fieldByName(QStringLiteral("ativo"))->setReadOnly(true);
    // The queued Yes answers the one confirmation the paste asks, with the Colar caption, before
    // it replaces the row.
    ui().queueConfirmation(true);
    form->actColar->trigger();
    ASSERT_EQ(ui().confirmations().size(), 1);
    EXPECT_EQ(ui().confirmations().first().text,
              QStringLiteral("Quer substituir o registro atual?"));
    EXPECT_EQ(ui().confirmations().first().caption, QStringLiteral("Colar"));
    EXPECT_EQ(dados->fieldByName(QStringLiteral("adescricao"))->asString(),
              QStringLiteral("SITUACAO 3 COPIADA"));
    EXPECT_EQ(dados->fieldByName(QStringLiteral("codigo"))->asInteger(), 1) << "the key stays";
    EXPECT_EQ(dados->fieldByName(QStringLiteral("ativo"))->asString(), QStringLiteral("F"))
        << "a read-only field stays";
    EXPECT_EQ(dados->fieldByName(QStringLiteral("maiuscula"))->asString(),
              QStringLiteral("SITUACAO 1"))
        << "a computed column stays";
}

TEST_F(ToolBarForm, PasteThatCannotWriteEveryValueWritesNone)
{
    abrir();
    platform::db::Field *ativo = dados->fieldByName(QStringLiteral("ativo"));
    dados->last();
    dados->edit();
    ativo->setValue(QStringLiteral("X"));
    form->CopiarRegistro();
    dados->cancel();
    // The description is written before the flag, which a check refuses.
    ativo->onValidate = [](platform::db::Field &f) {
        if (f.asString() == QLatin1String("X"))
            throw uAppCore::EValidationError(QStringLiteral("situação recusada"));
    };
    dados->first();
    dados->edit();
    EXPECT_THROW(form->ColarRegistro(), uAppCore::EValidationError);
    EXPECT_EQ(dados->fieldByName(QStringLiteral("adescricao"))->asString(),
              QStringLiteral("SITUACAO 1"));
    EXPECT_EQ(ativo->asString(), QStringLiteral("T"));
    dados->cancel();
}

// answer is the message-box result queued for the close question, and closes tells whether the
// form must be gone afterwards.
struct CloseCase
{
    const char *name;
    int answer;
    bool closes;
    QString stored; // description of row 1 as another connection sees it
};

TEST_F(ToolBarForm, CloseQuestionAnswers)
{
    const CloseCase cases[] = {
        {"Cancel", ui::mrCancel, false, QStringLiteral("SITUACAO 1")},
        {"No", ui::mrNo, true, QStringLiteral("SITUACAO 1")},
        {"Yes", ui::mrYes, true, QStringLiteral("GRAVADA")},
    };
    for (const CloseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh record of questions and a new form on the same row.
        ui().clearRecord();
        abrir();
        dados->edit();
        dados->fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("GRAVADA"));
        ui().queueMessageBoxAnswer(c.answer);
        form->tbFechar->click();
        // Deleted widgets go away only when their deferred delete runs. Sending these events makes
        // a closed form really go, so the QPointer can show it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(ui().messageBoxes().size(), 1);
        const testsupport::AskedMessageBox &box = ui().messageBoxes().first();
        EXPECT_EQ(box.text, QStringLiteral("Há dados ainda não gravados. Quer gravá-los agora?"));
        EXPECT_EQ(box.caption, QStringLiteral("Fechar"));
        EXPECT_EQ(box.buttons, ui::MessageButtons::YesNoCancel);
        EXPECT_EQ(box.icon, ui::MessageIcon::Warning);
        EXPECT_EQ(form.isNull(), c.closes);
        // committed() is read through another connection, so only Yes shows GRAVADA there; No
        // discards the change and Cancel keeps the form in Edit.
        EXPECT_EQ(committed().first().at(1), QVariant(c.stored));
        if (form) {
            EXPECT_EQ(dados->state(), DataSetState::Edit);
            dados->cancel();
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Puts row 1 back to its first description, so the next case starts from the same stored
        // value.
        database().execute(QStringLiteral("update situacoes set adescricao = 'SITUACAO 1' "
                                          "where codigo = 1"));
    }
}

TEST_F(ToolBarForm, CachedChangesInBrowseAlsoAskBeforeClosing)
{
    abrir();
    dados->edit();
    dados->fieldByName(QStringLiteral("adescricao"))->setValue(QStringLiteral("EM CACHE"));
    // After this post the data set is in Browse, but the cached change still makes close ask. Yes
    // then writes EM CACHE.
    dados->post();
    ui().queueMessageBoxAnswer(ui::mrYes);
    EXPECT_TRUE(form->close());
    QCoreApplication::processEvents();
    EXPECT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(committed().first().at(1), QVariant(QStringLiteral("EM CACHE")));
}

TEST_F(ToolBarForm, AFailedSaveKeepsTheWindowOpen)
{
    abrir();
    std::vector<QString> errors;
    const ui::ExceptionHandler previous = ui::setExceptionHandler(
        [&](const std::exception_ptr &e) { errors.push_back(ui::exceptionMessage(e)); });
    dados->edit();
    // Code 2 is already taken by another row, so saving on close fails. The one error goes to the
    // handler, close returns false, and the pending work stays.
    dados->fieldByName(QStringLiteral("codigo"))->setValue(2); // the key of another row
    ui().queueMessageBoxAnswer(ui::mrYes);
    EXPECT_FALSE(form->close());
    ui::setExceptionHandler(previous);
    EXPECT_EQ(errors.size(), 1u);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->TemAlteracoesPendentes()) << "nothing of the work is lost";
    // Discards the cached edit, so the fixture's teardown does not meet pending changes.
    dados->cancelUpdates();
}

TEST_F(ToolBarForm, Screenshot)
{
    abrir();
    area().resize(820, 560);
    form->move(0, 0);
    QCoreApplication::processEvents();
    testsupport::gui::saveScreenshot(&area(), QStringLiteral("frmToolBarForm"));
    EXPECT_EQ(form->Client()->size(), QSize(784, 491));
    EXPECT_EQ(form->pnlTituloDaJanela->geometry(), QRect(0, 0, 784, 31));
    EXPECT_EQ(form->MainToolBar->y(), 31);
    EXPECT_EQ(form->tbSalvar->size(), QSize(56, 36));
    // The search button exists on the form but is hidden here; the other sizes pin the layout at
    // an 820 by 560 area.
    EXPECT_FALSE(form->tbLocalizar->isVisible());
    // The tool bar's background is the light grey of its custom drawing.
    const QImage image = form->MainToolBar->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 2, image.height() / 2), QColor(195, 195, 195));
    const QImage title = form->pnlTituloDaJanela->grab().toImage();
    EXPECT_EQ(title.pixelColor(title.width() - 2, 2), QColor(0x57, 0x6C, 0x93));
}

} // namespace
