/*
 * Wires the register window's table tblDados and its source DSDados to the form. The post and
 * delete events commit the default transaction, the error events turn database errors into
 * warnings, and state changes keep the search button in step with editing. ClassificarErroCadastro
 * maps a DbError's category to the three register meanings, and both error handlers and
 * descendants test them. The F3 action runs a handler given later through SetOnPesquisa. A
 * reconnection of the process-wide connection reloads the rows when nothing is pending.
 */
#include "src/controls/fmCadDataSet.h"

#include "lib/core/kxDialogs.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"
#include "src/controls/ErrorHandling.h"
#include "src/data/dmConnection.h"
#include "src/data/kxIBQuery.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>

TErroCadastro ClassificarErroCadastro(const std::exception &error)
{
    // Any exception that is not a DbError is Outro, so callers may pass whatever they caught.
    const auto *db = dynamic_cast<const platform::db::DbError *>(&error);
    if (!db)
        return TErroCadastro::Outro;
    switch (db->category()) {
    case platform::db::DbError::Category::UniqueViolation:
        return TErroCadastro::ChaveDuplicada;
    case platform::db::DbError::Category::ForeignKeyViolation:
        return TErroCadastro::RegistroEmUso;
    default:
        return TErroCadastro::Outro;
    }
}

namespace {

QString messageOf(const std::exception &error)
{
    // The program's own Exception gives its message; any other exception gives its what() read as
    // UTF-8.
    if (const auto *e = dynamic_cast<const Exception *>(&error))
        return e->message();
    return QString::fromUtf8(error.what());
}

platform::db::DataAction paraAcaoDoDataSet(TfrmCadDataSet::TDataAction acao)
{
    switch (acao) {
    case TfrmCadDataSet::daAbort:
        return platform::db::DataAction::Abort;
    case TfrmCadDataSet::daRetry:
        return platform::db::DataAction::Retry;
    case TfrmCadDataSet::daFail:
        // daFail, and any value outside the enum, both fall through to the final Fail.
        break;
    }
    return platform::db::DataAction::Fail;
}

} // namespace

class TfrmCadDataSet::FindButtonRef
{
public:
    // QPointer turns null when the button is destroyed, so FindButton then returns null instead of
    // a dangling pointer.
    QPointer<QAbstractButton> button;
};

TfrmCadDataSet::TfrmCadDataSet(QWidget *parent)
    : TfrmToolBarForm(parent)
    , m_findButton(std::make_unique<FindButtonRef>())
{
    setObjectName(QStringLiteral("frmCadDataSet"));
    setWindowTitle(QStringLiteral("frmCadDataSet"));
    SetClientSize(788, 491);

    tblDados = new TkxIBQuery(this);
    tblDados->setObjectName(QStringLiteral("tblDados"));
    // Without a process-wide connection, tblDados is left with no database.
    if (TConnection *connection = Connection())
        tblDados->setDatabase(connection->GetDatabase());
    tblDados->afterPost = [this](platform::db::DataSet &ds) {
        tblDadosAfterPost(ds);
    };
    tblDados->afterDelete = [this](platform::db::DataSet &ds) {
        tblDadosAfterDelete(ds);
    };
    tblDados->beforeDelete = [this](platform::db::DataSet &ds) {
        tblDadosBeforeDelete(ds);
    };
    // The table's own error events: a post or delete made any way (tool bar,
    // grid, navigator, Ctrl+Enter, the close question) meets the same messages.
    tblDados->onPostError = [this](platform::db::DataSet &ds,
                                   const Exception &e,
                                   platform::db::DataAction &action) {
        // The handler starts from daFail, so an override that sets nothing yields
        // DataAction::Fail.
        TDataAction acao = daFail;
        tblDadosPostError(ds, e, acao);
        action = paraAcaoDoDataSet(acao);
    };
    tblDados->onDeleteError = [this](platform::db::DataSet &ds,
                                     const Exception &e,
                                     platform::db::DataAction &action) {
        TDataAction acao = daFail;
        tblDadosDeleteError(ds, e, acao);
        action = paraAcaoDoDataSet(acao);
    };
    DSDados->setDataSet(tblDados);
    DSDados->onStateChange = [this](platform::db::DataSource &) {
        ui::runGuarded([this] { DSDadosStateChange(); });
    };

    actPesquisa = new QAction(ActionList1);
    actPesquisa->setObjectName(QStringLiteral("actPesquisa"));
    actPesquisa->setShortcut(QKeySequence(Qt::Key_F3));
    // With this context, F3 fires only while the focus is in this form or one of its children.
    actPesquisa->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actPesquisa->setEnabled(false);
    addAction(actPesquisa);
    connect(actPesquisa, &QAction::triggered, this, ui::guarded([this] {
                if (m_onPesquisa)
                    m_onPesquisa();
            }));
    // Queued, so the reload runs from the event loop after the action that met the connection loss
    // has returned.
    if (TConnection *connection = Connection())
        connect(connection,
                &TConnection::Reconectada,
                this,
                ui::guarded([this] { RecarregarAposReconexao(); }),
                Qt::QueuedConnection);
}

void TfrmCadDataSet::RecarregarAposReconexao()
{
    // Taken from DSDados, so a data set a descendant bound in place of tblDados is reloaded too.
    platform::db::DataSet *ds = DSDados->dataSet();
    // Changes not yet written (a save that met the loss) are kept for the
    // next save, not replaced by what the database holds.
    if (ds && ds->state() == platform::db::DataSetState::Browse && ds->changeCount() == 0)
        ds->refresh();
}

TfrmCadDataSet::~TfrmCadDataSet()
{
    // Nothing of the data set reaches the form while it goes.
    tblDados->afterPost = nullptr;
    tblDados->afterDelete = nullptr;
    tblDados->beforeDelete = nullptr;
    tblDados->onPostError = nullptr;
    tblDados->onDeleteError = nullptr;
    DSDados->onStateChange = nullptr;
}

void TfrmCadDataSet::SetFindButton(QAbstractButton *button)
{
    m_findButton->button = button;
    // Run now so that the new button starts enabled or disabled for the data set's current state.
    DSDadosStateChange();
}

QAbstractButton *TfrmCadDataSet::FindButton() const
{
    return m_findButton->button;
}

void TfrmCadDataSet::SetOnPesquisa(std::function<void()> handler)
{
    m_onPesquisa = std::move(handler);
    // Enabled exactly when the handler is non-empty.
    actPesquisa->setEnabled(bool(m_onPesquisa));
}

platform::db::Transaction *TfrmCadDataSet::TransacaoPadrao() const
{
    // The order is the connection's transaction, then tblDados' own, then its database's default;
    // null when none of these exists.
    if (TConnection *connection = Connection())
        return connection->GetTransaction();
    if (platform::db::Transaction *t = tblDados->transaction())
        return t;
    return tblDados->database() ? tblDados->database()->defaultTransaction() : nullptr;
}

void TfrmCadDataSet::DSDadosStateChange()
{
    QAbstractButton *button = FindButton();
    if (!button)
        return;
    platform::db::DataSet *ds = GetDataSet();
    // A null data set also disables the button.
    button->setEnabled(ds && !IsDataSetEditing(*ds));
}

void TfrmCadDataSet::tblDadosAfterPost(platform::db::DataSet &DataSet)
{
    // Only a transaction in progress is committed; with none, the post is left as it is.
    if (platform::db::Transaction *t = TransacaoPadrao(); t && t->inTransaction())
        t->commitRetaining();
    // A post into cached updates wrote nothing yet, and the rows cannot be
    // read again before the cache is applied.
    if (DataSet.changeCount() == 0)
        DataSet.refresh();
}

void TfrmCadDataSet::tblDadosAfterDelete(platform::db::DataSet &)
{
    if (platform::db::Transaction *t = TransacaoPadrao(); t && t->inTransaction())
        t->commitRetaining();
}

void TfrmCadDataSet::tblDadosBeforeDelete(platform::db::DataSet &)
{
    if (!ConfirmarSimNao(QStringLiteral("Quer realmente excluí-lo dos arquivos?"),
                         QStringLiteral("Confirme")))
        throw EAbort();
}

void TfrmCadDataSet::tblDadosDeleteError(platform::db::DataSet &,
                                         const std::exception &E,
                                         TDataAction &Action)
{
    if (ClassificarErroCadastro(E) == TErroCadastro::RegistroEmUso)
        ExibirAviso(QStringLiteral(
            "Não é possível excluir este registro. Ele está sendo usado em outras tabelas"));
    else
        ExibirAviso(messageOf(E));
    // daAbort becomes DataAction::Abort through paraAcaoDoDataSet after the one warning.
    Action = daAbort;
}

void TfrmCadDataSet::tblDadosPostError(platform::db::DataSet &,
                                       const std::exception &E,
                                       TDataAction &Action)
{
    if (ClassificarErroCadastro(E) == TErroCadastro::ChaveDuplicada)
        ExibirAviso(QStringLiteral("Há um outro registro com o mesmo código\r\nMens. Orig.: ")
                    + messageOf(E));
    else
        ExibirAviso(messageOf(E));
    Action = daAbort;
}
