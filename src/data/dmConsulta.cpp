/*
 * Builds query objects that stack a client data set over a provider over a statement data set. A
 * factory binds each one either to the process connection or to a given database and transaction.
 * SQL text lives in TSQLStrings, whose change callback closes cdsDados and copies the joined text
 * into its command text; the select builder writes into the same list. Ownership follows
 * TConsulta::Interface: owned objects are lent, and unowned ones are freed by their last shared
 * reference. The factory sits in a replaceable process-wide slot, and NewConsulta needs a
 * connection registered with SetConnection.
 */
#include "src/data/dmConsulta.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"

#include <QRegularExpression>

using namespace platform::db;

// ---------------------------------------------------------------- TSQLStrings

QString TSQLStrings::Text() const
{
    QString text;
    // Every line, the last included, ends in CR LF: the lines select 1 and from t give select 1,
    // CR LF, from t, CR LF.
    for (const QString &line : m_lines)
        text += line + QLatin1String("\r\n");
    return text;
}

void TSQLStrings::SetText(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList lines = text.split(breaks);
    // Splitting leaves an empty last piece after a trailing break. Dropping it makes
    // SetText(Text()) restore the same lines, and an empty text gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    m_lines = lines;
    Changed();
}

void TSQLStrings::SetLines(const QStringList &lines)
{
    m_lines = lines;
    Changed();
}

void TSQLStrings::Add(const QString &line)
{
    m_lines.append(line);
    Changed();
}

void TSQLStrings::Clear()
{
    m_lines.clear();
    Changed();
}

void TSQLStrings::BeginUpdate()
{
    // Calls nest; only the outermost EndUpdate may report changes.
    ++m_updateCount;
}

void TSQLStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. After two BeginUpdate calls and any
    // number of changes, the second EndUpdate fires the callback once, and not at all if nothing
    // changed.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_changedWhileUpdating) {
        m_changedWhileUpdating = false;
        Changed();
    }
}

void TSQLStrings::Changed()
{
    // While an update is open, changes are only noted, so a batch of edits reaches the callback as
    // one.
    if (m_updateCount > 0) {
        m_changedWhileUpdating = true;
        return;
    }
    if (m_onChange)
        m_onChange();
}

// ------------------------------------------------------------------ TConsulta

TConsulta::TConsulta(QObject *owner, Transaction *transaction, Database *database)
    : QObject(owner)
    , qryDados(new QueryDataSet(this))
    , dspDados(new DataSetProvider(this))
    , cdsDados(new ClientDataSet(this))
    , m_sqlObj(std::make_shared<TSQL>(0))
    , m_owned(owner != nullptr)
{
    setObjectName(QStringLiteral("dmConsulta"));
    qryDados->setObjectName(QStringLiteral("qryDados"));
    dspDados->setObjectName(QStringLiteral("dspDados"));
    cdsDados->setObjectName(QStringLiteral("cdsDados"));
    qryDados->setDatabase(database);
    qryDados->setTransaction(transaction);
    dspDados->setDataSet(qryDados);
    dspDados->setAllowCommandText(true);
    cdsDados->setProvider(dspDados);
    // Each build of the select builder replaces the whole SQL list, which in turn runs SQLChanged
    // through the second callback.
    m_sqlObj->SetOnChange([this](ISQLObj &sender) { m_sql.SetText(sender.GetSQL()); });
    m_sql.SetOnChange([this] { SQLChanged(); });
}

TConsulta::~TConsulta()
{
    // A caller may keep the builder longer than the query object.
    m_sqlObj->SetOnChange(nullptr);
    // Detached here, before the QObject base frees the child objects, so the client data set no
    // longer refers to the provider.
    cdsDados->setProvider(nullptr);
}

IConsultaPtr TConsulta::New(Database *database, Transaction *transaction)
{
    // The object has no owner, so the returned reference owns it alone; dropping the reference
    // frees the query.
    return (new TConsulta(nullptr, transaction, database))->Interface();
}

IConsultaPtr TConsulta::Interface()
{
    // Owned objects get a reference with an empty deleter, because their owner frees them.
    if (m_owned)
        return IConsultaPtr(static_cast<IConsulta *>(this), [](IConsulta *) {});
    // Every reference shares one count, however often it is asked for.
    if (IConsultaPtr existing = m_self.lock())
        return existing;
    // The deleter frees the whole TConsulta, child data sets included; m_self lets later calls
    // share this same count instead of starting a second one.
    IConsultaPtr reference(static_cast<IConsulta *>(this),
                           [](IConsulta *q) { delete static_cast<TConsulta *>(q); });
    m_self = reference;
    return reference;
}

void TConsulta::SQLChanged()
{
    cdsDados->close();
    cdsDados->setCommandText(m_sql.Text());
}

void TConsulta::SetSQL(const QStringList &lines)
{
    // Equal lines leave the data set open. Otherwise the close, then the batched update, runs
    // SQLChanged exactly once.
    if (lines == m_sql.Lines())
        return;
    cdsDados->close();
    m_sql.BeginUpdate();
    m_sql.SetLines(lines);
    m_sql.EndUpdate();
}

bool TConsulta::Eof()
{
    return cdsDados->eof();
}

bool TConsulta::Bof()
{
    return cdsDados->bof();
}

const std::vector<Field *> &TConsulta::Fields()
{
    return cdsDados->fields();
}

ParamList &TConsulta::Params()
{
    return cdsDados->params();
}

bool TConsulta::IsEmpty()
{
    return cdsDados->isEmpty();
}

QVariant TConsulta::GetFieldValue(const QString &name)
{
    return cdsDados->fieldByName(name)->value();
}

void TConsulta::SetFieldValue(const QString &name, const QVariant &value)
{
    cdsDados->fieldByName(name)->setValue(value);
}

DataPacket TConsulta::Data()
{
    return cdsDados->data();
}

void TConsulta::Refresh()
{
    cdsDados->refresh();
}

void TConsulta::Close()
{
    cdsDados->close();
}

void TConsulta::Execute()
{
    cdsDados->execute();
    // Stored after each call, so RowsAffected reports the last Execute and stays 0 until one runs.
    m_rowsAffected = cdsDados->rowsAffected();
}

void TConsulta::First()
{
    cdsDados->first();
}

void TConsulta::Last()
{
    cdsDados->last();
}

void TConsulta::Next()
{
    cdsDados->next();
}

void TConsulta::Open()
{
    cdsDados->open();
}

void TConsulta::Prior()
{
    cdsDados->prior();
}

void TConsulta::Edit()
{
    cdsDados->edit();
}

void TConsulta::Insert()
{
    cdsDados->insert();
}

void TConsulta::Delete()
{
    cdsDados->deleteRecord();
}

void TConsulta::Cancel()
{
    cdsDados->cancel();
}

void TConsulta::Post()
{
    cdsDados->post();
}

int TConsulta::ApplyUpdates()
{
    return cdsDados->applyUpdates(0);
}

void TConsulta::DisableControls()
{
    cdsDados->disableControls();
}

void TConsulta::EnableControls()
{
    cdsDados->enableControls();
}

Field *TConsulta::FieldByName(const QString &name)
{
    return cdsDados->fieldByName(name);
}

Field *TConsulta::FindField(const QString &name)
{
    return cdsDados->findField(name);
}

Param &TConsulta::ParamByName(const QString &name)
{
    return cdsDados->paramByName(name);
}

// ----------------------------------------------------------- the factory

namespace {

TConnection &processConnection()
{
    TConnection *connection = Connection();
    // Raises DbError (Usage) when no connection has been registered with SetConnection.
    if (!connection)
        throw DbError(DbError::Category::Usage,
                      QStringLiteral("A conexão com o banco de dados não foi criada"));
    return *connection;
}

IConsultaFactoryPtr &factorySlot()
{
    // Created on first use; SetConsultaFactory overwrites this same stored pointer.
    static IConsultaFactoryPtr factory = std::make_shared<TConsultaFactory>();
    return factory;
}

} // namespace

IConsultaPtr TConsultaFactory::NewConsulta()
{
    TConnection &connection = processConnection();
    // Bound to Database1 and IBTransaction1 of the process connection.
    return TConsulta::New(connection.Database1, connection.IBTransaction1);
}

IConsultaPtr TConsultaFactory::CreateConsulta()
{
    return NewConsulta();
}

IConsultaPtr TConsultaFactory::NewConsultaOn(Database *database, Transaction *transaction)
{
    return TConsulta::New(database, transaction);
}

IConsultaFactoryPtr ConsultaFactory()
{
    IConsultaFactoryPtr factory = factorySlot();
    // A null factory stored through SetConsultaFactory makes every request fail here.
    if (!factory)
        throw Exception(QStringLiteral("Interface not supported"));
    return factory;
}

IConsultaFactoryPtr SetConsultaFactory(IConsultaFactoryPtr factory)
{
    IConsultaFactoryPtr previous = factorySlot();
    // Returns the old factory so the caller can put it back.
    factorySlot() = std::move(factory);
    return previous;
}
