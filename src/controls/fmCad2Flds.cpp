/*
 * Builds the code-and-description register on TfrmCadDataSet and moves the unbound code edit
 * between its states. Inserting locks the code edit and the search button and shows "(Auto)".
 * Posting, deleting, cancelling and a search choice free them again and return focus to the code.
 * Saving goes through GravarAlteracoes, which turns a database error into a message and then an
 * EAbort. Leaving the code edit looks the code up through BizObj, and m_exitRan lets
 * PesquisarCodigo tell whether moving the focus already ran that look-up.
 */
#include "src/controls/fmCad2Flds.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uBundle.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/data/dmDataSetBizObj.h"
#include "src/data/kxIBQuery.h"

#include <QLabel>
#include <QToolButton>

TfrmCad2Flds::TfrmCad2Flds(QWidget *parent)
    : TfrmCadDataSet(parent)
{
    setObjectName(QStringLiteral("frmCad2Flds"));
    setWindowTitle(QStringLiteral("frmCad2Flds"));
    SetClientSize(686, 413);

    QWidget *client = Client();
    Label1 = new QLabel(QStringLiteral("Código"), client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 80);
    Label1->adjustSize();

    edtCodigo = new TkxEdit(client);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->SetOptions(foAlpha | foNumeric | foChar);
    edtCodigo->setGeometry(16, 96, 45, 21);
    edtCodigo->OnExit = [this](QObject *sender) {
        // Noted here, not in the handler, so that a descendant's handler
        // counts as well.
        m_exitRan = true;
        edtCodigoExit(sender);
    };

    spdFind = new QToolButton(client);
    spdFind->setObjectName(QStringLiteral("spdFind"));
    spdFind->setAutoRaise(true);
    spdFind->setGeometry(63, 95, 23, 22);
    spdFind->setFocusPolicy(Qt::NoFocus);
    connect(spdFind, &QToolButton::clicked, this, ui::guarded([this] { spdFindClick(); }));

    Label2 = new QLabel(QStringLiteral("Descrição"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(88, 80);
    Label2->adjustSize();

    edtDescricao = new ui::DbEdit(client);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtDescricao->setGeometry(88, 96, 329, 21);
    edtDescricao->setCharCase(ecUpperCase);
    edtDescricao->setDataSource(DSDados);
    edtDescricao->setDataField(QStringLiteral("ADESCRICAO"));
    Label2->setBuddy(edtDescricao);

    setTabOrder(edtCodigo, edtDescricao);
}

TfrmCad2Flds::~TfrmCad2Flds()
{
    // Cleared before the base destructors delete the child widgets, so a focus change during that
    // deletion cannot reach edtCodigoExit on a form whose derived part is already gone.
    edtCodigo->OnExit = nullptr;
}

void TfrmCad2Flds::FormCreate()
{
    // The base creation runs first; the icon and the button registration come after it.
    TfrmCadDataSet::FormCreate();
    spdFind->setIcon(IconeDaBarra(24));
    spdFind->setIconSize(QSize(16, 16));
    SetFindButton(spdFind);
}

void TfrmCad2Flds::actDataSetInsertExecute()
{
    TfrmCadDataSet::actDataSetInsertExecute();
    edtDescricao->setFocus();
    // Locked because edtCodigoExit ignores the code while inserting anyway; "(Auto)" is only
    // display text, not a code to look up.
    edtCodigo->setEnabled(false);
    spdFind->setEnabled(false);
    edtCodigo->setText(QStringLiteral("(Auto)"));
}

void TfrmCad2Flds::GravarAlteracoes()
{
    platform::db::DataSet *ds = GetDataSet();
    // With no bound data set there is nothing to save, and no message is shown.
    if (!ds)
        return;
    try {
        AplicarAlteracoesPendentes(*ds);
    } catch (const platform::db::DbError &e) {
        // Only DbError is caught here; any other exception reaches the caller unchanged.
        if (ClassificarErroCadastro(e) == TErroCadastro::ChaveDuplicada)
            ui::messageBox(QStringLiteral("Já existe outro registro com o mesmo código"),
                           QStringLiteral("Erro"),
                           ui::MessageButtons::Ok,
                           ui::MessageIcon::Error);
        else {
            ui::logException(std::current_exception());
            ui::showException(std::current_exception());
        }
        // EAbort after either message ends the caller's action, so the unlocking and refocusing in
        // actDataSetPostExecute and actDataSetDeleteExecute do not run and the form stays as it
        // was.
        throw EAbort();
    }
}

void TfrmCad2Flds::actDataSetPostExecute()
{
    // The base post action is not called: GravarAlteracoes does the post and the apply itself.
    GravarAlteracoes();
    edtCodigo->setEnabled(true);
    spdFind->setEnabled(true);
    edtCodigo->setFocus();
}

void TfrmCad2Flds::actDataSetDeleteExecute()
{
    if (!ConfirmarSimNao(QStringLiteral("Quer realmente excluir o registro?"),
                         QStringLiteral("Exclusão")))
        return;
    if (platform::db::DataSet *ds = GetDataSet()) {
        // The delete is applied at once through the same save path, so a refused delete meets the
        // same messages as a refused post.
        ds->deleteRecord();
        GravarAlteracoes();
    }
    // Emptied because the record the code named is gone.
    edtCodigo->clear();
    edtCodigo->setEnabled(true);
    spdFind->setEnabled(true);
    edtCodigo->setFocus();
}

void TfrmCad2Flds::actDataSetCancelExecute()
{
    TfrmCadDataSet::actDataSetCancelExecute();
    // After the base cancels, the code edit is freed and emptied, as after a delete.
    LiberarCodigo();
}

void TfrmCad2Flds::FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    TfrmCadDataSet::FormKeyDown(Sender, Key, Shift);
    // If the base handler already swallowed F3 by setting Key to 0, this test fails and the search
    // does not run twice.
    if (Key == Qt::Key_F3 && ui::KeyPreview::significant(Shift) == Qt::NoModifier
        && edtCodigo->hasFocus()) {
        spdFindClick();
        // Zero keeps the code edit itself from seeing the F3.
        Key = 0;
    }
}

void TfrmCad2Flds::edtCodigoExit(QObject *)
{
    platform::db::DataSet *ds = GetDataSet();
    // While inserting, the edit holds "(Auto)", which is not a code to look up.
    if (ds && ds->state() == platform::db::DataSetState::Insert)
        return;
    // An empty code names no record: there is nothing to look up.
    if (edtCodigo->IsEmpty() || !BizObj())
        return;
    if (!BizObj()->Find(QVariant(edtCodigo->text()))) {
        ExibirAviso(QStringLiteral("Registro não encontrado"));
        // Leaving the edit fails: the focus stays in it.
        throw EAbort();
    }
}

void TfrmCad2Flds::spdFindClick()
{
    PesquisarCodigo();
}

void TfrmCad2Flds::PesquisarCodigo()
{
    if (!FuncaoPesquisa)
        return;
    std::shared_ptr<IBundle> resultado;
    // A cancelled search, or a choice that filled no bundle, changes nothing on the form.
    if (!FuncaoPesquisa(resultado) || !resultado)
        return;
    // The edit is freed and focused first: a disabled edit cannot take the focus, and it must have
    // the focus for the move to the description to count as leaving it.
    edtCodigo->setEnabled(true);
    spdFind->setEnabled(true);
    edtCodigo->setFocus();
    edtCodigo->setText(resultado->GetString(QStringLiteral("codigo")));
    // Reset here so that the flag records only an exit caused by the focus move just below.
    m_exitRan = false;
    edtDescricao->setFocus();
    // Leaving the code edit looks the code up; a window that is not active
    // moves no focus, so the look-up runs here then.
    if (!m_exitRan) {
        try {
            edtCodigoExit(edtCodigo);
        } catch (const EAbort &) {
            // The EAbort is absorbed here, and the focus goes back to the code edit, as a failed
            // exit would leave it.
            edtCodigo->setFocus();
        }
    }
}

void TfrmCad2Flds::LiberarCodigo()
{
    edtCodigo->setEnabled(true);
    spdFind->setEnabled(true);
    edtCodigo->setFocus();
    edtCodigo->clear();
}
