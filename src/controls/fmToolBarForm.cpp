/*
 * Provides an MDI child form with a title strip, a tool bar of buttons bound to actions, and a
 * data source, DSDados, whose data set drives the form. Free functions hold the rules: key
 * filtering per kind of field, detecting pending changes per kind of data set, enabling the
 * actions, and applying pending changes. ActionsLink calls UpdateActions on each change of the
 * data set, and the button and action handlers refresh the enabling before and after they run.
 * Creation finishes on the first show, which opens the data. Closing asks about unsaved changes.
 * Copy and paste keep one record's values in memory and write only into fields that can take them.
 */
#include "src/controls/fmToolBarForm.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/uAppCore.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/fmDlgGeneric.h"
#include "src/controls/kxCtrls.h"
#include "src/data/dmImageLists.h"
#include "src/data/kxIBQuery.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

#include <limits>

using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Field;

// --- rules ---------------------------------------------------------------------------------------

namespace {

// Characters of the single-byte code page (Windows-1252) that lie outside
// ISO-8859-1.
bool inCodePage(QChar c)
{
    // Characters below 0x80 and from 0xA0 to 0xFF occupy the same single byte in the code page, so
    // they are accepted without a lookup.
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    // Any other character is accepted only if it appears in this list, which is checked by a
    // linear scan.
    static const char16_t extras[]
        = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
           0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (char16_t e : extras)
        if (u == e)
            return true;
    return false;
}

bool isControl(QChar c)
{
    // Backspace (8) and Enter (13) are below 32, so every filter that accepts control characters
    // keeps the editing keys working.
    return c.unicode() < 32;
}

bool isDigit(QChar c)
{
    // Accepts only ASCII digits; QChar::isDigit would also accept digits from other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAlphaNumeric(QChar c)
{
    // A letter must also belong to the code page, so a Greek letter is refused even though
    // isLetter is true for it.
    return inCodePage(c) && (c.isLetter() || isDigit(c));
}

QChar upper(QChar c)
{
    const QChar u = c.toUpper();
    // 'a' becomes 'A'. A character whose upper-case form falls outside the code page stays as it
    // was typed instead of being replaced.
    return inCodePage(u) ? u : c;
}

bool isAsciiCapital(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

bool oneOf(QChar c, const char *chars)
{
    // Walks a null-terminated list. QLatin1Char reads each char as Latin-1, so the lists here hold
    // only ASCII punctuation.
    for (const char *p = chars; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

bool isEditingState(DataSetState state)
{
    // SetKey counts as editing, so the pending-change and paste rules treat a search-key edit like
    // an edit or an insert.
    return state == DataSetState::Edit || state == DataSetState::Insert
           || state == DataSetState::SetKey;
}

} // namespace

QChar FiltrarTecla(TFiltroTecla filtro, QChar key, const FormatSettings &settings)
{
    // The null QChar means the key was refused; filtrar swallows it and beeps.
    const QChar refused(0);
    switch (filtro) {
    case fkSomenteNumeros:
        return isControl(key) || isDigit(key) ? key : refused;
    case fkFone:
        return isControl(key) || isDigit(key) || oneOf(key, "()-/") ? key : refused;
    case fkData:
        // The separator comes from the settings, so a user whose date separator is '-' types that
        // character instead of '/'.
        return isControl(key) || isDigit(key) || key == settings.dateSeparator ? key : refused;
    case fkObservacao:
        // This filter only changes case and refuses no key.
        return upper(key);
    case fkPalavra:
    case fkAlfanumerico:
        return isAlphaNumeric(key) || isControl(key) ? key : refused;
    case fkPercentual:
        // The thousands key is turned into the decimal separator: with '.' for thousands and ','
        // for decimals, typing '.' produces ','.
        if (key == settings.thousandSeparator)
            key = settings.decimalSeparator;
        return isControl(key) || isDigit(key) || key == settings.decimalSeparator ? key : refused;
    case fkReferencia:
        key = upper(key);
        // <= 32 admits the space as well as control characters. Letters must be ASCII capitals
        // after upper-casing, so 'é' becomes 'É', which is not between A and Z, and is refused.
        return key.unicode() <= 32 || oneOf(key, "-./@") || isDigit(key) || isAsciiCapital(key)
                   ? key
                   : refused;
    case fkLocalizacao:
        key = upper(key);
        // Unlike fkReferencia, this filter refuses the space and '@'.
        return isControl(key) || oneOf(key, "-./") || isDigit(key) || isAsciiCapital(key) ? key
                                                                                          : refused;
    case fkNomesMaiusculos:
        // Upper-cases the key and then applies the fkNomes rule, so it accepts exactly what
        // fkNomes accepts, in upper case.
        return FiltrarTecla(fkNomes, upper(key), settings);
    case fkNomes:
        // Names accept the code page's letters (accented ones included), digits, the space,
        // control characters and the listed punctuation.
        return isAlphaNumeric(key) || key.unicode() <= 32 || oneOf(key, "\"&',-./") ? key : refused;
    }
    // Reached only by a value outside the enumeration, which is refused.
    return refused;
}

bool HaAlteracoesPendentes(TTipoDataSet tipo,
                           DataSetState estado,
                           bool cachedUpdatesPendentes,
                           int changeCount)
{
    const bool editando = isEditingState(estado);
    switch (tipo) {
    case TTipoDataSet::Servidor:
        // Server data sets also count cached updates not yet applied, client data sets their
        // change log, and other kinds only an open edit.
        return editando || cachedUpdatesPendentes;
    case TTipoDataSet::Cliente:
        return editando || changeCount > 0;
    case TTipoDataSet::Outro:
        return editando;
    }
    return editando;
}

bool HaAlteracoesPendentes(const DataSet &dataSet)
{
    if (!dataSet.active())
        return false;
    // The query kind is checked before the client kind. A data set of neither kind falls to Outro,
    // where only an open edit counts.
    if (auto *query = qobject_cast<const platform::db::QueryDataSet *>(&dataSet))
        return HaAlteracoesPendentes(
            TTipoDataSet::Servidor, dataSet.state(), query->updatesPending(), 0);
    if (qobject_cast<const platform::db::ClientDataSet *>(&dataSet))
        return HaAlteracoesPendentes(
            TTipoDataSet::Cliente, dataSet.state(), false, dataSet.changeCount());
    return HaAlteracoesPendentes(TTipoDataSet::Outro, dataSet.state(), false, 0);
}

THabilitacaoAcoes HabilitacaoDasAcoes(
    bool temDataSet, bool vazio, bool pendente, DataSetState estado, bool nadaCopiado)
{
    THabilitacaoAcoes h;
    // Example: while a record is being edited, pendente is true, so Gravar and Cancelar are
    // enabled and Excluir, Incluir and Imprimir are disabled. Excluir and Imprimir also need a
    // record, which an empty data set lacks.
    h.Excluir = temDataSet && !vazio && !pendente;
    h.Incluir = temDataSet && !pendente;
    h.Gravar = temDataSet && pendente;
    h.Cancelar = temDataSet && pendente;
    // Paste needs an edit or insert in progress because it writes into the current record without
    // starting an edit itself.
    h.Colar = !nadaCopiado && temDataSet && isEditingState(estado);
    h.Imprimir = temDataSet && !vazio && !pendente;
    return h;
}

namespace {

platform::db::Transaction *transactionOf(platform::db::QueryDataSet &query)
{
    // The query's own transaction comes first, then its database's default one; the result is null
    // when the query has no database.
    if (platform::db::Transaction *t = query.transaction())
        return t;
    return query.database() ? query.database()->defaultTransaction() : nullptr;
}

platform::db::QueryDataSet *providerQuery(platform::db::ClientDataSet &client)
{
    // dynamic_cast lets a provider of another kind yield null rather than a wrong source query.
    auto *provider = dynamic_cast<platform::db::DataSetProvider *>(client.provider());
    return provider ? provider->dataSet() : nullptr;
}

} // namespace

void AplicarAlteracoesPendentes(DataSet &dataSet)
{
    if (!dataSet.active())
        return;
    // The open edit is posted first, so it joins the pending changes before they are applied.
    if (isEditingState(dataSet.state()))
        dataSet.post();
    if (auto *query = qobject_cast<platform::db::QueryDataSet *>(&dataSet)) {
        // Without cached updates, or with none pending, the post above is the only step taken.
        if (!query->cachedUpdates() || !query->updatesPending())
            return;
        platform::db::Transaction *transaction = transactionOf(*query);
        if (!transaction)
            throw platform::db::DataSetError(
                QStringLiteral("Não há transação para gravar as alterações"));
        platform::db::applyCachedUpdates(*transaction, {query});
        return;
    }
    auto *client = qobject_cast<platform::db::ClientDataSet *>(&dataSet);
    // A data set that is neither a query nor a client ends here, after the post.
    if (!client || client->changeCount() == 0)
        return;
    platform::db::QueryDataSet *source = providerQuery(*client);
    platform::db::Transaction *transaction = source ? transactionOf(*source) : nullptr;
    // If the provider's transaction is idle, it is started here, so the apply and the commit below
    // share one transaction.
    if (transaction && !transaction->inTransaction())
        transaction->start();
    const int errors = client->applyUpdates(0);
    // On any failed record, the work the apply did in the transaction is rolled back, retaining
    // the context so the data sets reading through it stay open.
    if (errors > 0) {
        if (transaction && transaction->inTransaction())
            transaction->rollbackRetaining();
        // The reconcile handler has shown the error already.
        if (client->onReconcileError)
            throw EAbort();
        const QStringList &messages = client->lastApplyErrors();
        // Without a reconcile handler, the first collected error text becomes the exception
        // message; the message is empty when none was collected.
        throw platform::db::DataSetError(messages.isEmpty() ? QString() : messages.first());
    }
    // Committing with retaining keeps the transaction context open for the data sets that still
    // read through it.
    if (transaction && transaction->inTransaction())
        transaction->commitRetaining();
}

// --- helpers of the form -------------------------------------------------------------------------

namespace {

const QColor kToolBarColor(195, 195, 195);

// The tool-bar images: the start-up's lists, or the program's own copy
// before there are any (a form made without the start-up, as in tests).
const TImageLists &toolBarImages()
{
    if (TImageLists *lists = ImageLists())
        return *lists;
    static TImageLists own;
    return own;
}

} // namespace

QIcon TfrmToolBarForm::IconeDaBarra(int index)
{
    const TImageLists &lists = toolBarImages();
    QIcon icon;
    // Each icon takes the same index from two lists, so a disabled button shows the picture from
    // the second list instead of a greyed copy of the first.
    icon.addPixmap(QPixmap::fromImage(lists.ImagesDaBarra.Image(index)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(lists.ImagesDaBarraDisabled.Image(index)), QIcon::Disabled);
    return icon;
}

namespace {

// The primary-key columns ("RELATION.COLUMN", upper case) of the tables the
// data set's fields come from, read in a short transaction of their own;
// empty when the data set reaches no database.
QSet<QString> primaryKeyColumns(DataSet &dataSet)
{
    platform::db::QueryDataSet *query = qobject_cast<platform::db::QueryDataSet *>(&dataSet);
    // A client data set is followed to its provider's query to reach the database.
    if (!query)
        if (auto *client = qobject_cast<platform::db::ClientDataSet *>(&dataSet))
            query = providerQuery(*client);
    platform::db::Database *database = query ? query->database() : nullptr;
    QSet<QString> relations;
    for (Field *field : dataSet.fields())
        if (!field->origin().isEmpty())
            relations.insert(field->origin().section(QLatin1Char('.'), 0, 0).toUpper());
    QSet<QString> keys;
    if (!database || !database->isConnected() || relations.isEmpty())
        return keys;
    // The lookup only reads system tables. It runs read-committed and nowait in a transaction of
    // its own, so it waits on no one's locks and leaves the form's transactions untouched.
    platform::db::Transaction transaction(database);
    transaction.setParams({QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"),
                           QStringLiteral("nowait"),
                           QStringLiteral("read")});
    transaction.setDefaultAction(platform::db::Transaction::Action::Rollback);
    transaction.start();
    platform::db::Statement statement(*database, &transaction);
    statement.setSql(QStringLiteral(
        "select s.rdb$field_name from rdb$relation_constraints c "
        "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
        "where c.rdb$relation_name = :rel and c.rdb$constraint_type = 'PRIMARY KEY'"));
    // One statement is executed again for each table, and it is closed after each table so the
    // next execution starts fresh.
    for (const QString &relation : relations) {
        statement.params().byName(QStringLiteral("rel")).setValue(relation);
        statement.execute();
        for (; !statement.eof(); statement.next())
            keys.insert(relation + QLatin1Char('.')
                        + statement.value(0).toString().trimmed().toUpper());
        statement.close();
    }
    // Nothing was written, so the transaction is rolled back.
    transaction.rollback();
    return keys;
}

bool isPastable(const Field &field, const QSet<QString> &keys)
{
    // Only plain data fields qualify: calculated, lookup and nested data-set fields are never
    // pasted.
    if (field.fieldKind() != platform::db::FieldKind::Data
        || field.dataType() == platform::db::FieldType::DataSet)
        return false;
    // A column the server computes (an expression) has no provider flags.
    if (field.providerFlags() == 0 || field.hasProviderFlag(platform::db::InKey))
        return false;
    if (field.readOnly() || !field.canModify())
        return false;
    // Primary-key columns are skipped, so pasting onto a record keeps that record's own key; for
    // example, with "CLIENTE.ID" in keys, a field whose origin is cliente.id is refused.
    return !keys.contains(field.origin().toUpper());
}

// Whether a copied value can be stored in the field without a conversion
// error (a null always can: required fields are checked when posting).
bool fitsField(const Field &field, const QVariant &value)
{
    using platform::db::FieldType;
    if (!value.isValid() || value.isNull())
        return true;
    bool ok = false;
    switch (field.dataType()) {
    case FieldType::Smallint: {
        // Range example: 40000 fits an Integer field but not a Smallint one, whose maximum is
        // 32767.
        const qlonglong n = value.toLongLong(&ok);
        return ok && n >= std::numeric_limits<qint16>::min()
               && n <= std::numeric_limits<qint16>::max();
    }
    case FieldType::Integer: {
        const qlonglong n = value.toLongLong(&ok);
        return ok && n >= std::numeric_limits<qint32>::min()
               && n <= std::numeric_limits<qint32>::max();
    }
    case FieldType::LargeInt:
        value.toLongLong(&ok);
        return ok;
    case FieldType::Float:
        value.toDouble(&ok);
        return ok;
    case FieldType::BCD:
        // A value of the same type as the field's current value passes without conversion, so
        // exact decimals are not pushed through a double.
        if (value.metaType() == field.value().metaType())
            return true;
        value.toDouble(&ok);
        return ok;
    case FieldType::Boolean:
        return value.canConvert<bool>();
    case FieldType::Date:
    case FieldType::DateTime:
        // Either a date-time or a plain date is accepted for both date kinds.
        return value.toDateTime().isValid() || value.toDate().isValid();
    case FieldType::Time:
        return value.toTime().isValid() || value.toDateTime().isValid();
    case FieldType::Blob:
        return value.canConvert<QByteArray>();
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:
        return value.canConvert<QString>();
    case FieldType::DataSet:
        return false;
    }
    return false;
}

} // namespace

// The tool bar paints its own background and lets the buttons paint
// themselves over it.
class TfrmToolBarForm::ToolBar : public QToolBar
{
public:
    ToolBar(TfrmToolBarForm *form, QWidget *parent)
        : QToolBar(parent)
        , m_form(form)
    {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        m_form->MainToolBarCustomDraw(painter, event->rect());
    }

private:
    TfrmToolBarForm *m_form;
};

// Hears every change of DSDados' data set and runs the update handlers.
class TfrmToolBarForm::ActionsLink : public platform::db::DataLink
{
public:
    explicit ActionsLink(TfrmToolBarForm *form)
        : m_form(form)
    {}

protected:
    void activeChanged() override { update(); }
    void editingChanged() override { update(); }
    void dataSetChanged() override { update(); }
    void dataSetScrolled(int) override { update(); }
    void layoutChanged() override { update(); }
    void recordChanged(Field *) override { update(); }

private:
    void update()
    {
        ui::runGuarded([this] { m_form->UpdateActions(); });
    }
    TfrmToolBarForm *m_form;
};

// --- the form ------------------------------------------------------------------------------------

void TfrmToolBarForm::SetHelpSystem(std::function<void(int)> system)
{
    SetSistemaAjuda(std::move(system));
}

TfrmToolBarForm::TfrmToolBarForm(QWidget *parent)
    : QMdiSubWindow(parent)
{
    setObjectName(QStringLiteral("frmToolBarForm"));
    // Once closeEvent accepts, Qt deletes the form, so no pointer to it should be used after it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Tab past the last control goes on to the first one. As a Tab stop the
    // child window would take the focus in between and hand it on itself, and
    // leaving the last control would not count as leaving the field: its exit
    // would not run and its text would stay as typed (a CNPJ without its
    // mask).
    setFocusPolicy(Qt::ClickFocus);
    // m_client holds all the content; CaberEm may later move it into a scroll area.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("Client"));
    m_client->setFont(FormFont(11));
    QPalette palette = m_client->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_client->setPalette(palette);
    m_client->setAutoFillBackground(true);
    setWidget(m_client);

    pnlTituloDaJanela = new TkxLabel(m_client);
    pnlTituloDaJanela->setObjectName(QStringLiteral("pnlTituloDaJanela"));
    pnlTituloDaJanela->SetAutoSize(false);
    pnlTituloDaJanela->SetTransparent(false);
    pnlTituloDaJanela->SetColor(9661527);
    pnlTituloDaJanela->SetFontColor(16316664);
    pnlTituloDaJanela->setFont(FormFont(16, true));
    pnlTituloDaJanela->SetLayout(tlCenter);
    pnlTituloDaJanela->SetAlignment(taLeftJustify);
    pnlTituloDaJanela->resize(784, 31);
    pnlTituloDaJanela->SetAlign(ui::TAlign::alTop);

    DSDados = new platform::db::DataSource(this);
    DSDados->setObjectName(QStringLiteral("DSDados"));
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    const auto makeAction
        = [this](const char *name, const QString &caption, const QString &hint, bool dataset) {
              auto *action = new QAction(caption, ActionList1);
              action->setObjectName(QLatin1String(name));
              action->setToolTip(hint);
              if (dataset)
                  action->setProperty("Category", QStringLiteral("Dataset"));
              return action;
          };
    actDataSetDelete = makeAction("actDataSetDelete",
                                  QStringLiteral("&Excluir"),
                                  QStringLiteral("Exclui o registro atual"),
                                  true);
    actDataSetCancel = makeAction("actDataSetCancel",
                                  QStringLiteral("&Cancelar"),
                                  QStringLiteral("Cancela as alterações feitas"),
                                  true);
    actDataSetInsert = makeAction("actDataSetInsert",
                                  QStringLiteral("&Incluir"),
                                  QStringLiteral("Inclui um novo registro"),
                                  true);
    actDataSetPost = makeAction("actDataSetPost",
                                QStringLiteral("&Gravar"),
                                QStringLiteral("Salva as alterações feitas"),
                                true);
    actCopiar = makeAction("actCopiar", QStringLiteral("Copiar"), QString(), false);
    actColar = makeAction("actColar", QStringLiteral("Colar"), QString(), false);
    actImprimir = makeAction("actImprimir", QStringLiteral("Im&primir"), QString(), true);

    // run wraps each handler so that guarded catches its exceptions. Refresh's destructor
    // recomputes the enabling whether the handler returns or throws, so a failed post still leaves
    // the buttons matching the data set's state.
    const auto run = [this](void (TfrmToolBarForm::*handler)()) {
        return ui::guarded([this, handler] {
            struct Refresh
            {
                TfrmToolBarForm *form;
                ~Refresh()
                {
                    ui::runGuarded([this] { form->UpdateActions(); });
                }
            } refresh{this};
            (this->*handler)();
        });
    };
    connect(actDataSetInsert,
            &QAction::triggered,
            this,
            run(&TfrmToolBarForm::actDataSetInsertExecute));
    connect(
        actDataSetPost, &QAction::triggered, this, run(&TfrmToolBarForm::actDataSetPostExecute));
    connect(actDataSetDelete,
            &QAction::triggered,
            this,
            run(&TfrmToolBarForm::actDataSetDeleteExecute));
    connect(actDataSetCancel,
            &QAction::triggered,
            this,
            run(&TfrmToolBarForm::actDataSetCancelExecute));
    connect(actCopiar, &QAction::triggered, this, run(&TfrmToolBarForm::actCopiarExecute));
    connect(actColar, &QAction::triggered, this, run(&TfrmToolBarForm::actColarExecute));

    // The bar is built after the actions exist because LigarBotao reads each action's enabled
    // state.
    criarBarra();

    // The link is attached after criarBarra because it may call UpdateActions, which sets
    // tbImprimir, as soon as it hears DSDados.
    m_actionsLink = std::make_unique<ActionsLink>(this);
    m_actionsLink->setDataSource(DSDados);

    auto *keys = new ui::KeyPreview(this);
    // KeyPreview passes keys to FormKeyDown and FormKeyPress before the focused control sees them,
    // so subclasses override those two.
    keys->onKeyDown = [this](QWidget *focused, int &key, Qt::KeyboardModifiers shift) {
        FormKeyDown(focused, key, shift);
    };
    keys->onKeyPress = [this](QWidget *focused, QChar &key) {
        FormKeyPress(focused, key);
    };

    setWindowTitle(QStringLiteral("frmToolBarForm"));
    SetClientSize(784, 491);
    // The first enabling: until a data set is set, every data action is disabled because
    // temDataSet is false.
    UpdateActions();
}

TfrmToolBarForm::~TfrmToolBarForm()
{
    // The link lets go of DSDados before the data source goes with the
    // form's children.
    m_actionsLink.reset();
}

void TfrmToolBarForm::criarBarra()
{
    // The bar is parented to m_client rather than to the sub-window, so it lives in the client
    // area next to the title strip.
    MainToolBar = new ToolBar(this, m_client);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    MainToolBar->setContentsMargins(0, 0, 0, 0);
    MainToolBar->setIconSize(QSize(16, 16));
    QPalette palette = MainToolBar->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192)); // silver
    // Disabled captions in the grey text of the classic look, readable on
    // the bar's grey.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    MainToolBar->setPalette(palette);

    struct Botao
    {
        QToolButton **button;
        const char *name;
        QString caption;
        QString hint;
        int image;
    };
    const Botao botoes[] = {
        {&tbVoltar,
         "tbVoltar",
         QStringLiteral("Voltar"),
         QStringLiteral("Volta p/ a tela anterior"),
         55},
        {&tbAvancar,
         "tbAvancar",
         QStringLiteral("Avançar"),
         QStringLiteral("Avança p/ a próxima tela"),
         56},
        {&tbIncluir,
         "tbIncluir",
         QStringLiteral("&Incluir"),
         QStringLiteral("Inclui um novo registro"),
         49},
        {&tbSalvar,
         "tbSalvar",
         QStringLiteral("&Gravar"),
         QStringLiteral("Salva as alterações feitas"),
         63},
        {&ToolButton1,
         "ToolButton1",
         QStringLiteral("Copiar"),
         QStringLiteral("Copia os dados"),
         62},
        {&ToolButton2,
         "ToolButton2",
         QStringLiteral("Colar"),
         QStringLiteral("Cola os dados copiados"),
         66},
        {&tbExcluir,
         "tbExcluir",
         QStringLiteral("E&xcluir"),
         QStringLiteral("Exclui o registro atual"),
         65},
        {&tbCancelar,
         "tbCancelar",
         QStringLiteral("Ca&ncelar"),
         QStringLiteral("Cancela as alterações feitas"),
         58},
        {&tbLocalizar, "tbLocalizar", QStringLiteral("Localizar"), QString(), 64},
        {&tbImprimir,
         "tbImprimir",
         QStringLiteral("Im&primir"),
         QStringLiteral("Clique aqui para imprimir"),
         68},
        {&tbFechar, "tbFechar", QStringLiteral("Fechar"), QStringLiteral("Fecha esta tela"), 60},
        {&tbAjuda,
         "tbAjuda",
         QStringLiteral("Ajuda"),
         QStringLiteral("Abre a ajuda do sistema"),
         57},
    };
    for (const Botao &b : botoes) {
        auto *button = new QToolButton(MainToolBar);
        button->setObjectName(QLatin1String(b.name));
        button->setText(b.caption);
        button->setToolTip(b.hint);
        button->setIcon(IconeDaBarra(b.image));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(56, 36);
        button->setFocusPolicy(Qt::NoFocus);
        // addWidget returns the action holding the widget. Only hiding that action takes
        // tbLocalizar out of the bar's layout; hiding the button alone would not.
        QAction *holder = MainToolBar->addWidget(button);
        if (b.button == &tbLocalizar)
            holder->setVisible(false);
        *b.button = button;
    }
    tbLocalizar->setVisible(false);

    LigarBotao(tbIncluir, actDataSetInsert);
    LigarBotao(tbSalvar, actDataSetPost);
    LigarBotao(ToolButton1, actCopiar);
    LigarBotao(ToolButton2, actColar);
    LigarBotao(tbExcluir, actDataSetDelete);
    LigarBotao(tbCancelar, actDataSetCancel);
    // The print button keeps its own enabling; the action stays enabled.
    connect(tbImprimir, &QToolButton::clicked, this, ui::guarded([this] {
                UpdateActions();
                if (tbImprimir->isEnabled())
                    actImprimir->trigger();
            }));
    connect(tbVoltar, &QToolButton::clicked, this, ui::guarded([this] { tbVoltarClick(); }));
    connect(tbAvancar, &QToolButton::clicked, this, ui::guarded([this] { tbAvancarClick(); }));
    connect(tbFechar, &QToolButton::clicked, this, ui::guarded([this] { tbFecharClick(); }));
    connect(tbAjuda, &QToolButton::clicked, this, ui::guarded([this] { tbAjudaClick(); }));

    MainToolBar->resize(784, MainToolBar->sizeHint().height());
    ui::SetAlign(MainToolBar, ui::TAlign::alTop);
}

void TfrmToolBarForm::LigarBotao(QToolButton *button, QAction *action)
{
    // The button copies the action's enabled state now and again on every change of the action.
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::changed, button, [button, action] {
        button->setEnabled(action->isEnabled());
    });
    connect(button, &QToolButton::clicked, this, ui::guarded([this, action] {
                // The enabling is recomputed just before firing, so a click on a button whose
                // state is stale does nothing when the action has turned disabled.
                UpdateActions();
                if (action->isEnabled())
                    action->trigger();
            }));
}

void TfrmToolBarForm::AddTo(QMdiArea *area)
{
    // A null area leaves the form unattached.
    if (area)
        area->addSubWindow(this);
}

void TfrmToolBarForm::FinishCreation()
{
    // This guard makes AfterConstruction run once, although showEvent calls this method on every
    // show until then.
    if (m_created)
        return;
    m_created = true;
    AfterConstruction();
}

void TfrmToolBarForm::AfterConstruction()
{
    // The data is opened before the enabling is computed, so the buttons reflect the open data
    // set.
    FormCreate();
    UpdateActions();
}

void TfrmToolBarForm::SetClientSize(int width, int height)
{
    m_client->setFixedSize(width, height);
    // The client's size is fixed, and adjustSize grows the sub-window to that client plus its
    // frame.
    adjustSize();
}

void TfrmToolBarForm::CaberEm(const QSize &espaco)
{
    // The title bar and borders the shown window keeps around its client.
    const QMargins margens = contentsMargins();
    // The frame is the sum of the margins on each axis; what remains of the given space is what
    // the client may use.
    const QSize moldura(margens.left() + margens.right(), margens.top() + margens.bottom());
    const QSize livre = espaco - moldura;
    const QSize cliente = m_client->size();
    if (cliente.width() <= livre.width() && cliente.height() <= livre.height()) {
        // Sized before it had a frame, the window would cut its client.
        if (widget() == m_client)
            resize(cliente + moldura);
        return;
    }
    // A form larger than the area shows its client in a scrolled view, so
    // that the whole window, frame and buttons, stays in sight.
    if (widget() == m_client) {
        auto *rolagem = new QScrollArea;
        rolagem->setObjectName(QStringLiteral("ClientScroll"));
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(false);
        setWidget(rolagem);
        rolagem->setWidget(m_client);
        // First among the window's children, as the client was: the bound
        // controls go before the data sources they show.
        rolagem->lower();
    }
    auto *rolagem = static_cast<QScrollArea *>(widget());
    const int barra = rolagem->verticalScrollBar()->sizeHint().width();
    QSize visivel = cliente;
    // Example: a client of 800 x 600 with 700 x 500 free and a scroll bar 17 pixels wide gives 817
    // x 500 here, then 700 x min(500, 517) = 700 x 500 below.
    if (cliente.height() > livre.height())
        visivel = QSize(cliente.width() + barra, livre.height());
    if (visivel.width() > livre.width())
        visivel = QSize(livre.width(),
                        std::min(livre.height(), visivel.height() + barra));
    // Clears any earlier minimum, so the window can shrink below its client's size.
    setMinimumSize(0, 0);
    resize(visivel + moldura);
}

DataSet *TfrmToolBarForm::GetDataSet() const
{
    return DSDados ? DSDados->dataSet() : nullptr;
}

bool TfrmToolBarForm::TemAlteracoesPendentes() const
{
    platform::db::DataSet *ds = GetDataSet();
    return ds && HaAlteracoesPendentes(*ds);
}

// --- virtual operations ----------------------------------------------------------------------

void TfrmToolBarForm::CopiarRegistro()
{
    platform::db::DataSet *ds = GetDataSet();
    if (!ds)
        return;
    // Leaving the control being edited and coming back makes it write its
    // text into its field.
    QWidget *focused = QApplication::focusWidget();
    // isAncestorOf limits the focus round trip to this form's own controls.
    if (focused && isAncestorOf(focused)) {
        ui::KeyPreview::focusNext(focused);
        focused->setFocus(Qt::BacktabFocusReason);
    }
    // updateRecord puts the controls' values into the current record's fields without posting it.
    if (isEditingState(ds->state()))
        ds->updateRecord();
    TRegistroCopiado registro;
    for (Field *field : ds->fields()) {
        // Nested data-set fields are skipped. Key and read-only fields are still copied and are
        // filtered out when pasting.
        if (field->dataType() == platform::db::FieldType::DataSet)
            continue;
        registro.append({field->fieldName(), field->value()});
    }
    m_registroCopiado = registro;
    // Paste becomes available on the next UpdateActions, provided the data set is then in an
    // editing state.
    NadaCopiado = false;
}

void TfrmToolBarForm::ColarRegistro()
{
    platform::db::DataSet *ds = GetDataSet();
    if (!ds || NadaCopiado)
        return;
    // The keys are read once per paste, from the database, and an empty set when the data set
    // reaches no database.
    const QSet<QString> keys = primaryKeyColumns(*ds);
    QList<QPair<Field *, QVariant>> targets;
    for (const auto &[name, value] : m_registroCopiado) {
        Field *field = ds->findField(name);
        if (!field || !isPastable(*field, keys))
            continue;
        // Every value is checked before any is written, so one value that does not fit leaves the
        // record untouched.
        if (!fitsField(*field, value))
            throw uAppCore::EValidationError(
                QStringLiteral("O valor copiado não serve para o campo \"%1\"")
                    .arg(field->displayName()));
        targets.append({field, value});
    }
    QList<QPair<Field *, QVariant>> previous;
    try {
        // If a setValue throws partway through, the values already written are restored in reverse
        // order and the error is raised again.
        for (const auto &[field, value] : targets) {
            previous.append({field, field->value()});
            field->setValue(value);
        }
    } catch (...) {
        for (auto it = previous.crbegin(); it != previous.crend(); ++it) {
            try {
                it->first->setValue(it->second);
            } catch (...) {
                // The value it had was valid; nothing better can be done.
            }
        }
        throw;
    }
}

void TfrmToolBarForm::AbrirDados()
{
    platform::db::DataSet *ds = GetDataSet();
    if (!ds || ds->active())
        return;
    if (auto *query = qobject_cast<platform::db::QueryDataSet *>(ds))
        if (query->sqlText().trimmed().isEmpty())
            return;
    ds->open();
}

// --- handlers --------------------------------------------------------------------------------

void TfrmToolBarForm::FormCreate()
{
    AbrirDados();
    // Each creation starts with nothing to paste.
    NadaCopiado = true;
}

void TfrmToolBarForm::FormCloseQuery(bool &CanClose)
{
    platform::db::DataSet *ds = GetDataSet();
    if (!ds || !HaAlteracoesPendentes(*ds))
        return;
    const int answer
        = ui::messageBox(QStringLiteral("Há dados ainda não gravados. Quer gravá-los agora?"),
                         QStringLiteral("Fechar"),
                         ui::MessageButtons::YesNoCancel,
                         ui::MessageIcon::Warning);
    // On Yes, the form posts and then applies any changes still pending. If either step throws,
    // closeEvent's guard keeps the window open.
    if (answer == ui::mrYes) {
        actDataSetPostExecute();
        // The check is repeated because a post can leave changes pending in cached updates or a
        // change log, which are then sent to the database.
        if ((ds = GetDataSet()) && HaAlteracoesPendentes(*ds))
            AplicarAlteracoesPendentes(*ds);
    } else if (answer == ui::mrNo) {
        actDataSetCancelExecute();
        // On No, the edit is cancelled and a remaining change log is discarded.
        if ((ds = GetDataSet()) && ds->active() && ds->changeCount() > 0)
            ds->cancelUpdates();
    } else {
        // Cancel, or closing the message box, keeps the form open.
        CanClose = false;
    }
}

void TfrmToolBarForm::FormClose()
{
    // The window is destroyed once closed (Qt::WA_DeleteOnClose).
}

void TfrmToolBarForm::tbVoltarClick()
{
    if (QMdiArea *area = mdiArea())
        area->activateNextSubWindow();
}

void TfrmToolBarForm::tbAvancarClick()
{
    if (QMdiArea *area = mdiArea())
        area->activatePreviousSubWindow();
}

void TfrmToolBarForm::tbFecharClick()
{
    close();
}

void TfrmToolBarForm::tbAjudaClick()
{
    // Only the context help type opens a page; any other HelpType makes the button do nothing.
    if (HelpType == htContext)
        AbrirAjuda(HelpContext);
}

void TfrmToolBarForm::actDataSetInsertExecute()
{
    if (platform::db::DataSet *ds = GetDataSet())
        ds->insert();
}

void TfrmToolBarForm::actDataSetPostExecute()
{
    platform::db::DataSet *ds = GetDataSet();
    if (ds && isEditingState(ds->state()))
        ds->post();
}

void TfrmToolBarForm::actDataSetDeleteExecute()
{
    if (platform::db::DataSet *ds = GetDataSet())
        ds->deleteRecord();
}

void TfrmToolBarForm::actDataSetCancelExecute()
{
    platform::db::DataSet *ds = GetDataSet();
    if (!ds)
        return;
    // For a query, the edit is cancelled first and then the cached updates are discarded. The
    // generic cancel below covers the other kinds.
    if (auto *query = qobject_cast<platform::db::QueryDataSet *>(ds)) {
        if (query->active()) {
            if (isEditingState(query->state()))
                query->cancel();
            query->cancelUpdates();
        }
    }
    if (isEditingState(ds->state()))
        ds->cancel();
}

void TfrmToolBarForm::actCopiarExecute()
{
    CopiarRegistro();
}

void TfrmToolBarForm::actColarExecute()
{
    // The paste overwrites the current record only after the user confirms.
    if (ConfirmarSimNao(QStringLiteral("Quer substituir o registro atual?"),
                        QStringLiteral("Colar")))
        ColarRegistro();
}

void TfrmToolBarForm::UpdateActions()
{
    platform::db::DataSet *ds = GetDataSet();
    const bool temDataSet = ds != nullptr;
    // An inactive data set counts as empty, so Excluir and Imprimir are disabled for it.
    const bool vazio = !ds || !ds->active() || IsDataSetEmpty(*ds);
    const bool pendente = ds && HaAlteracoesPendentes(*ds);
    const DataSetState estado = ds ? ds->state() : DataSetState::Inactive;
    const THabilitacaoAcoes h
        = HabilitacaoDasAcoes(temDataSet, vazio, pendente, estado, NadaCopiado);
    actDataSetDelete->setEnabled(h.Excluir);
    actDataSetInsert->setEnabled(h.Incluir);
    actDataSetPost->setEnabled(h.Gravar);
    actDataSetCancel->setEnabled(h.Cancelar);
    actColar->setEnabled(h.Colar);
    tbImprimir->setEnabled(h.Imprimir);
}

void TfrmToolBarForm::FormKeyPress(QObject *, QChar &Key)
{
    // Enter moves the focus to the next control; when it has moved, the key is swallowed so the
    // control never receives a carriage return.
    if (Key == QChar(13) && ui::KeyPreview::moveFocusOnEnter(QApplication::focusWidget()))
        Key = QChar(0);
}

void TfrmToolBarForm::FormKeyDown(QObject *, int &Key, Qt::KeyboardModifiers Shift)
{
    // Keys are ignored while a mouse button is held down, for example in the middle of a click.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    // The modifiers are compared for equality, so a shortcut fires only when significant() reduces
    // them to exactly Ctrl, or to none for F9.
    const Qt::KeyboardModifiers mods = ui::KeyPreview::significant(Shift);
    if ((Key == Qt::Key_G || Key == Qt::Key_S) && mods == Qt::ControlModifier) {
        ClicarBotao(tbSalvar);
        // Setting the key to 0 keeps anything after this handler from acting on it as well.
        Key = 0;
    } else if (Key == Qt::Key_F9 && mods == Qt::NoModifier) {
        ClicarBotao(tbIncluir);
        Key = 0;
    }
}

void TfrmToolBarForm::ClicarBotao(QToolButton *button)
{
    // The enabling is refreshed first because click() on a disabled button does nothing; the
    // button's state must be current before clicking.
    UpdateActions();
    button->click();
}

void TfrmToolBarForm::MainToolBarCustomDraw(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, kToolBarColor);
}

// --- key filters ---------------------------------------------------------------------------------

void TfrmToolBarForm::filtrar(TFiltroTecla filtro, QChar &key)
{
    const QChar result = FiltrarTecla(filtro, key);
    // Beeps only when a real key was refused, not when the key was already null.
    if (result.isNull() && !key.isNull())
        QApplication::beep();
    key = result;
}

void TfrmToolBarForm::SomenteNumerosKeyPress(QObject *, QChar &Key)
{
    filtrar(fkSomenteNumeros, Key);
}

void TfrmToolBarForm::FoneKeyPress(QObject *, QChar &Key)
{
    filtrar(fkFone, Key);
}

void TfrmToolBarForm::DataKeyPress(QObject *, QChar &Key)
{
    filtrar(fkData, Key);
}

void TfrmToolBarForm::ObservacaoKeyPress(QObject *, QChar &Key)
{
    filtrar(fkObservacao, Key);
}

void TfrmToolBarForm::PalavraKeyPress(QObject *, QChar &Key)
{
    filtrar(fkPalavra, Key);
}

void TfrmToolBarForm::PercentualKeyPress(QObject *, QChar &Key)
{
    filtrar(fkPercentual, Key);
}

void TfrmToolBarForm::AlfanumericoKeyPress(QObject *, QChar &Key)
{
    filtrar(fkAlfanumerico, Key);
}

void TfrmToolBarForm::ReferenciaKeyPress(QObject *, QChar &Key)
{
    filtrar(fkReferencia, Key);
}

void TfrmToolBarForm::LocalizacaoKeyPress(QObject *, QChar &Key)
{
    filtrar(fkLocalizacao, Key);
}

void TfrmToolBarForm::NomesMaiusculosKeyPress(QObject *, QChar &Key)
{
    filtrar(fkNomesMaiusculos, Key);
}

void TfrmToolBarForm::NomesKeyPress(QObject *, QChar &Key)
{
    filtrar(fkNomes, Key);
}

// --- window events -------------------------------------------------------------------------------

void TfrmToolBarForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // An exception in FormCloseQuery, such as a failed save, is reported by the guard and keeps
    // the window open.
    if (!ui::runGuarded([&] { FormCloseQuery(canClose); }))
        canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    // Errors in FormClose are reported but do not stop the close.
    ui::runGuarded([this] { FormClose(); });
    QMdiSubWindow::closeEvent(event);
}

void TfrmToolBarForm::showEvent(QShowEvent *event)
{
    // Creation finishes on the first show, after every subclass constructor has run, so FormCreate
    // reaches the subclass's overrides.
    if (!m_created)
        ui::runGuarded([this] { FinishCreation(); });
    QMdiSubWindow::showEvent(event);
}

bool TfrmToolBarForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // Maximising and restoring hide the window for a moment, and Qt moves
        // the focus on as if by Tab; the clerk goes on in the same field.
        QPointer<QWidget> focused = focusWidget();
        const bool result = QMdiSubWindow::event(event);
        // The focus is put back only if the control still belongs to this form and is shown; the
        // QPointer turns null if the control was deleted during the state change.
        if (focused && isVisible() && focused->isVisible() && focusWidget() != focused
            && isAncestorOf(focused))
            focused->setFocus(Qt::OtherFocusReason);
        return result;
    }
    const bool result = QMdiSubWindow::event(event);
    // The title strip copies the window title on every change of it.
    if (event->type() == QEvent::WindowTitleChange && pnlTituloDaJanela)
        pnlTituloDaJanela->SetCaption(windowTitle());
    return result;
}
