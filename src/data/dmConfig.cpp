/*
 * Wraps the company parameter row of TABPARAM. The Tab_Param query holds the row with cached
 * updates, typed Read and Write helpers back the column accessors that macros generate, and a few
 * accessors add rules, defer to the local configuration or write straight to the database.
 * Construction wires the query, its update object and a private transaction; AfterConstruction,
 * which runs after any binding, makes the e-mail accounts and the NFC-e settings; Reload or
 * RefreshRow must open the row before any column is read. Some rules consult the process-wide
 * instance that SetConfig installs instead of this object.
 */
#include "src/data/dmConfig.h"

#include "src/data/IConsulta.h"
#include "src/data/dmConnection.h"
#include "src/data/uEmailAccount.h"
#include "src/data/uEventos.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uNFCeConfig.h"
#include "src/data/uTableDataUpdater.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uProductImages.h"
#include "lib/core/uSendMail.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/db/UpdateSql.h"

using platform::db::Field;
using platform::db::QueryDataSet;
using platform::db::UpdateAction;
using platform::db::UpdateKind;

namespace {

TConfig *&configInstance()
{
    // A function-local static, so it is null before any SetConfig and needs no initialisation
    // order between translation units.
    static TConfig *instance = nullptr;
    return instance;
}

} // namespace

TConfig *Config()
{
    return configInstance();
}

TConfig *SetConfig(TConfig *config)
{
    // The previous instance is handed back, not freed; ownership stays with the caller.
    TConfig *previous = configInstance();
    configInstance() = config;
    return previous;
}

// --- construction ---------------------------------------------------------------

TConfig::TConfig(QObject *owner)
    : TBizObj(owner)
{
    // The private transaction that UpdateCodCliente uses; DesignDatabase() is null without a
    // connection, and AfterConstruction then gives it the bound database.
    IBTransaction1 = new platform::db::Transaction(DesignDatabase(), this);
    IBTransaction1->setObjectName(QStringLiteral("IBTransaction1"));
    IBTransaction1->setParams({QStringLiteral("read_committed"),
                               QStringLiteral("rec_version"),
                               QStringLiteral("nowait")});

    IBSQL2 = new QueryDataSet(this);
    IBSQL2->setObjectName(QStringLiteral("IBSQL2"));
    IBSQL2->setDatabase(DesignDatabase());
    IBSQL2->setTransaction(IBTransaction1);

    IBUpdateSQL1 = new platform::db::UpdateSql(this);
    IBUpdateSQL1->setObjectName(QStringLiteral("IBUpdateSQL1"));
    // Re-reads the row by its company code after an update is applied.
    IBUpdateSQL1->refreshSql = QStringLiteral("Select *\r\nfrom TABPARAM \r\nwhere\r\n"
                                              "  ACODEMPRESA = :ACODEMPRESA");

    m_tabParam = new QueryDataSet(this);
    m_tabParam->setObjectName(QStringLiteral("Tab_Param"));
    m_tabParam->setDatabase(DesignDatabase());
    m_tabParam->setTransaction(DesignTransaction());
    // Ordered, so that the row read and written back is always the same one.
    m_tabParam->setSql({QStringLiteral("SELECT *"),
                        QStringLiteral("FROM TABPARAM"),
                        QStringLiteral("ORDER BY ACODEMPRESA")});
    // Edits stay in the query's cache until they are applied; IBUpdateSQL1 and the query are
    // linked both ways.
    m_tabParam->setCachedUpdates(true);
    m_tabParam->setUpdateObject(IBUpdateSQL1);
    IBUpdateSQL1->setDataSet(m_tabParam);
    m_tabParam->beforePost = [this](platform::db::DataSet &) {
        Tab_ParamBeforePost();
    };
    // Applying a cached row goes through TTableDataUpdater with the table, the UPDATED column and
    // ACODEMPRESA as the key; it receives the action by reference.
    m_tabParam->onUpdateRecord = [](QueryDataSet &dataSet, UpdateKind kind, UpdateAction &action) {
        TTableDataUpdater::UpdateRecord(QStringLiteral("TABPARAM"),
                                        dataSet,
                                        QStringLiteral("UPDATED"),
                                        QStringLiteral("ACODEMPRESA"),
                                        action,
                                        kind);
    };
}

TConfig::~TConfig()
{
    // Releases the NFC-e settings and then the e-mail accounts while the query and the
    // transactions, deleted later as QObject children, still exist.
    m_nfceConfig.reset();
    m_emailGeral.reset();
    m_emailNfe.reset();
    m_emailBoleto.reset();
}

void TConfig::AfterConstruction()
{
    // Without a process-wide connection the private transaction works on the
    // database the module was bound to.
    if (!IBTransaction1->defaultDatabase())
        IBTransaction1->setDefaultDatabase(m_tabParam->database());
    // The kinds 0, 1 and 2 are the ones GetSMTPData selects by; they are made here, after Create
    // has bound the query, rather than in the constructor.
    m_emailGeral = std::make_unique<TEmailAccount>(this, 0);
    m_emailNfe = std::make_unique<TEmailAccount>(this, 1);
    m_emailBoleto = std::make_unique<TEmailAccount>(this, 2);
    m_nfceConfig = std::make_unique<TNFCeConfig>(this);
}

// --- row ----------------------------------------------------------------------------

void TConfig::Reload()
{
    // Closing and reopening reads the row again from the database.
    m_tabParam->close();
    m_tabParam->open();

    // The app_config and api_key_wms columns are used only when the row has them.
    if (Field *appConfig = m_tabParam->findField(QStringLiteral("app_config")))
        ConfiguracaoApp()->SetText(appConfig->asString());

    if (m_tabParam->findField(QStringLiteral("api_key_wms"))) {
        // The warehouse server of the company, as the process-wide row says.
        const TConfig *source = Config() ? Config() : this;
        SetProductImagesServicesFactory(std::make_shared<TProductImagesServicesFactory>(
            source->GetEndPointWms(), source->GetApiKeyWms()));
    }
}

void TConfig::RefreshRow()
{
    // A closed query is opened; an open one is refreshed only when it is not being edited, so
    // unsaved changes are kept.
    if (!m_tabParam->active())
        m_tabParam->open();
    else if (!platform::db::isEditing(*m_tabParam))
        m_tabParam->refresh();
}

void TConfig::DoChange()
{
    if (m_onChange)
        m_onChange(this);
}

void TConfig::Tab_ParamBeforePost()
{
    // The NFC-e consultation addresses are kept without their query part.
    for (const char *column : {"nfce_ws_cons_prod", "nfce_ws_cons_hom"}) {
        Field *field = m_tabParam->fieldByName(QLatin1String(column));
        const QString text = field->asString();
        // Cuts at the first question mark, so "…/consulta?p=1" is stored as "…/consulta"; a text
        // without one stays as it is.
        const qsizetype question = text.indexOf(QLatin1Char('?'));
        if (question >= 0)
            field->setAsString(text.left(question));
    }
}

// --- column access ----------------------------------------------------------------------

bool TConfig::ReadBool(const QString &column) const
{
    return m_tabParam->fieldByName(column)->asBoolean();
}

int TConfig::ReadInteger(const QString &column) const
{
    return m_tabParam->fieldByName(column)->asInteger();
}

quint8 TConfig::ReadByte(const QString &column) const
{
    const int value = ReadInteger(column);
    // Values outside 0..255, such as 300 or -1, raise ERangeError instead of wrapping.
    if (value < 0 || value > 255)
        throw ERangeError(QStringLiteral("Range check error"));
    return quint8(value);
}

double TConfig::ReadFloat(const QString &column) const
{
    return m_tabParam->fieldByName(column)->asFloat();
}

QString TConfig::ReadString(const QString &column) const
{
    return m_tabParam->fieldByName(column)->asString();
}

QVariant TConfig::ReadVariant(const QString &column) const
{
    Field *field = m_tabParam->fieldByName(column);
    // A null column gives an invalid QVariant.
    return field->isNull() ? QVariant() : field->value();
}

void TConfig::WriteBool(const QString &column, bool value)
{
    m_tabParam->fieldByName(column)->setAsBoolean(value);
}

void TConfig::WriteInteger(const QString &column, int value)
{
    m_tabParam->fieldByName(column)->setAsInteger(value);
}

void TConfig::WriteByte(const QString &column, quint8 value)
{
    m_tabParam->fieldByName(column)->setAsInteger(value);
}

void TConfig::WriteFloat(const QString &column, double value)
{
    m_tabParam->fieldByName(column)->setAsFloat(value);
}

void TConfig::WriteString(const QString &column, const QString &value)
{
    m_tabParam->fieldByName(column)->setAsString(value);
}

void TConfig::WriteVariant(const QString &column, const QVariant &value)
{
    m_tabParam->fieldByName(column)->setValue(value);
}

// Generates the getter and the setter of each CONFIG_COLUMN entry in the included list: Getter
// calls Read##T and Setter calls Write##T with the column name, and MDFE_CONFIG_TYPE(T) gives the
// value's type.
#define CONFIG_COLUMN_GET(T, Column, Getter)                                                       \
    MDFE_CONFIG_TYPE(T) TConfig::Getter() const                                                    \
    {                                                                                              \
        return Read##T(QStringLiteral(Column));                                                    \
    }
#define CONFIG_COLUMN_SET(T, Column, Setter)                                                       \
    void TConfig::Setter(const MDFE_CONFIG_TYPE(T) & value)                                        \
    {                                                                                              \
        Write##T(QStringLiteral(Column), value);                                                   \
    }
#define CONFIG_COLUMN(T, Column, Getter, Setter)                                                   \
    CONFIG_COLUMN_GET(T, Column, Getter)                                                           \
    CONFIG_COLUMN_SET(T, Column, Setter)
#include "src/data/dmConfigColumns.inc"

// A print model lives in the local configuration when its switch under Miscelaneas is on, and in
// the shared row otherwise; GetDefault is the default handed to the local read. The getter and the
// setter each name their own switch and key, so the two can differ.
#define MDFE_CONFIG_PRINT_MODEL_DEF(                                                               \
    Getter, Setter, Column, GetSwitch, GetKey, GetDefault, SetSwitch, SetKey)                      \
    int TConfig::Getter() const                                                                    \
    {                                                                                              \
        const TLocalConfig &local = GetLocalConfig();                                              \
        if (local.ReadBool(QStringLiteral("Miscelaneas." GetSwitch), false))                       \
            return local.ReadInteger(QStringLiteral("Miscelaneas." GetKey), GetDefault);           \
        return ReadInteger(QStringLiteral(Column));                                                \
    }                                                                                              \
    void TConfig::Setter(int value)                                                                \
    {                                                                                              \
        TLocalConfig &local = GetLocalConfig();                                                    \
        if (local.ReadBool(QStringLiteral("Miscelaneas." SetSwitch), false))                       \
            local.WriteInteger(QStringLiteral("Miscelaneas." SetKey), value);                      \
        else                                                                                       \
            WriteInteger(QStringLiteral(Column), value);                                           \
    }
// Applies the definition to every print model the list names.
MDFE_CONFIG_PRINT_MODELS(MDFE_CONFIG_PRINT_MODEL_DEF)
#undef MDFE_CONFIG_PRINT_MODEL_DEF

// --- operations with rules of their own ---------------------------------------------------

int TConfig::GetLayoutNfe() const
{
    const int value = ReadInteger(QStringLiteral("layout_nfe"));
    // Only layout 5 is accepted, on reading as on writing; any other stored value makes the getter
    // raise a validation error.
    if (value != 5)
        throw uAppCore::EValidationError(QStringLiteral("Versao de Layout da NF-e não suportada."));
    return value;
}

void TConfig::SetLayoutNfe(int value)
{
    if (value != 5)
        throw uAppCore::EValidationError(QStringLiteral("Versao de Layout da NF-e não suportada."));
    WriteInteger(QStringLiteral("layout_nfe"), 5);
}

void TConfig::SetObsDefaultDuplicata(const QString &value)
{
    // Longer texts are cut to their first 200 characters.
    WriteString(QStringLiteral("Obs_Default_Duplicata"), value.left(200));
}

bool TConfig::IsControlarCredito()
{
    // RefreshRow runs first so the value comes from the database rather than from an earlier read,
    // unless the row is being edited.
    RefreshRow();
    return ReadBool(QStringLiteral("controlar_credito"));
}

bool TConfig::IsTravarVdrCliente() const
{
    if (ReadBool(QStringLiteral("travar_vdr_cliente")))
        return true;
    const TConfig *process = Config();
    // Without a process-wide instance the code counts as 0, which matches none of 2, 3 and 8.
    const int code = process ? process->GetCodCliente() : 0;
    return code == 2 || code == 3 || code == 8;
}

bool TConfig::IsUsaTabelaPrecos() const
{
    if (ReadBool(QStringLiteral("usa_tabela_precos")))
        return true;
    const TConfig *process = Config();
    // As in IsTravarVdrCliente, the client code comes from the process-wide instance; only code 2
    // turns the price tables on.
    return process && process->GetCodCliente() == 2;
}

QString TConfig::GetLinhaCom(int index) const
{
    // Index 0..7 names ALinhaCom1..ALinhaCom8, so index 2 reads ALinhaCom3; an index out of range
    // reads as an empty text, while SetLinhaCom does no such check.
    if (index < 0 || index > 7)
        return {};
    return ReadString(QStringLiteral("ALinhaCom%1").arg(index + 1));
}

void TConfig::SetLinhaCom(int index, const QString &value)
{
    WriteString(QStringLiteral("ALinhaCom%1").arg(index + 1), value);
}

QString TConfig::GetSituacao(int index) const
{
    // Here the index is the column's own number, 1..5.
    if (index < 1 || index > 5)
        return {};
    return ReadString(QStringLiteral("ASituacao%1").arg(index));
}

void TConfig::SetSituacao(int index, const QString &value)
{
    WriteString(QStringLiteral("ASituacao%1").arg(index), value);
}

QString TConfig::GetLinhaComV(int number) const
{
    // No range check: the number goes into the column name as given.
    return ReadString(QStringLiteral("ALinhaComV%1").arg(number));
}

void TConfig::SetLinhaComV(int number, const QString &value)
{
    WriteString(QStringLiteral("ALinhaComV%1").arg(number), value);
}

void TConfig::UpdateCodCliente(int value)
{
    // The private transaction is started only when none is running; the commit below retains it
    // for the next call.
    if (!IBTransaction1->inTransaction())
        IBTransaction1->start();
    try {
        IBSQL2->setSqlText(QStringLiteral(
            "update tabparam set cod_cliente = :cod_cliente where acodempresa = :acodempresa"));
        // The row this object holds, which is the row every other change is
        // written back to.
        IBSQL2->paramByName(QStringLiteral("acodempresa"))
            .setValue(m_tabParam->fieldByName(QStringLiteral("ACODEMPRESA"))->asString());
        IBSQL2->paramByName(QStringLiteral("cod_cliente")).setValue(value);
        IBSQL2->execSQL();
        IBTransaction1->commitRetaining();
    } catch (...) {
        // A rollback that fails too (the connection is gone) must not hide
        // the error that led here.
        try {
            if (IBTransaction1->inTransaction())
                IBTransaction1->rollbackRetaining();
        } catch (...) {
        }
        throw;
    }
    // Reached only after a successful commit, so Tab_Param then shows the new cod_cliente.
    m_tabParam->refresh();
}

void TConfig::SetQtdeDigCodProduto(int value)
{
    // Zero or negative counts are rejected before the database is queried.
    if (value < 1)
        throw Exception(QStringLiteral("Quantidade de dígitos do produto inválida!"));

    IConsultaPtr query = ConsultaFactory()->NewConsulta();
    query->SetSQL({QStringLiteral("select max(acodproduto) from produtos")});
    query->Open();
    // The largest product code decides. With no products it is null and any count is accepted;
    // otherwise its text length must equal the new count, so a largest code of 5 characters
    // refuses 6.
    const QVariant largest = query->Fields().at(0)->value();
    if (!largest.isNull()) {
        const int length = int(query->Fields().at(0)->asString().length());
        if (length != value) {
            ui::userInterface().showMessage(
                ui::MessageKind::Warning,
                QStringLiteral("Aviso"),
                QStringLiteral("Não é possível alterar a quantidade de dígitos do produto pois já "
                               "existem produtos cadastrados com %1 dígitos.")
                    .arg(length));
            query->Close();
            // A refusal only warns and returns normally, with the column unchanged.
            return;
        }
    }
    WriteInteger(QStringLiteral("QtdeDigCodProduto"), value);
    query->Close();
}

void TConfig::GetSMTPData(quint8 kind, TSMTPData &data) const
{
    // The accounts of the process-wide instance are used when one is installed.
    const TConfig *source = Config() ? Config() : this;
    const TEmailAccount *account = nullptr;
    switch (kind) {
    case 0:
        account = source->m_emailGeral.get();
        break;
    case 1:
        account = source->m_emailNfe.get();
        break;
    case 2:
        account = source->m_emailBoleto.get();
        break;
    default:
        // Any kind but 0, 1 and 2 leaves data untouched.
        return;
    }
    data.NomeAmigavel = account->GetNomeAmigavelEmail();
    data.SmtpServer = account->GetSmtpServer();
    data.SmtpServerPort = account->GetSmtpServerPort();
    data.Email = account->GetEmail();
    data.Usuario = account->GetUsuarioEmail();
    data.Senha = account->GetSenhaEmail();
    // 0 clears UsaSSL and leaves Criptografia as it was; 1 and 2 choose SSL and TLS; a larger
    // value sets UsaSSL but leaves Criptografia unchanged.
    const int encryption = account->GetTipoCriptografia();
    data.UsaSSL = encryption > 0;
    if (encryption == 1)
        data.Criptografia = TSMTPCriptografia::SSL;
    else if (encryption == 2)
        data.Criptografia = TSMTPCriptografia::TLS;
    data.RequerAutenticacao = account->IsRequerAutenticacao();
}

// --- MDF-e contingency ------------------------------------------------------------------------

namespace {

// Every company row is switched: the mode belongs to the installation.
const QString kContingencySql
    = QStringLiteral("update tabparam set modo_emissao_mdfe = :modo_emissao_mdfe, "
                     "frase_conting_mdfe = :frase_conting_mdfe, dh_cont_mdfe = :dh_cont_mdfe ");

// The switch of both contingency operations: the event row and the
// statement with the values bind gives, commit-retaining, the row refreshed,
// the change event called; a failure is rolled back (retaining) and raised.
void GravarContingenciaMDFe(TConfig &config,
                            const QString &evento,
                            const std::function<void(IConsulta &)> &bind)
{
    // The connection's default transaction, which is the one a query from NewConsulta works on; it
    // is committed or rolled back here.
    TConnection *connection = Connection();
    platform::db::Transaction *transaction = connection ? connection->GetTransaction() : nullptr;
    try {
        // The log event is written inside the try, so if it fails the transaction is also rolled
        // back and the error raised.
        GravarEventoLogSys(evento, 2, false, QString());
        IConsultaPtr query = ConsultaFactory()->NewConsulta();
        query->SetSQL({kContingencySql});
        // bind fills the three parameters of kContingencySql.
        bind(*query);
        query->Execute();
        transaction->commitRetaining();
    } catch (...) {
        try {
            if (transaction && transaction->inTransaction())
                transaction->rollbackRetaining();
        } catch (...) {
        }
        throw;
    }
    // The switch is committed: what fails now (showing it) must not tell
    // the operator it did not happen.
    try {
        // Refreshing and the change event run after the commit; only exceptions derived from
        // std::exception are caught and logged here, with the message of Exception preferred to
        // what().
        config.Tab_Param()->refresh();
        config.DoChange();
    } catch (const std::exception &e) {
        const auto *exception = dynamic_cast<const Exception *>(&e);
        GetLogger()->Error(QStringLiteral("A contingência do MDF-e foi gravada, mas a atualização "
                                          "posterior falhou: %s"),
                           {exception ? exception->message() : QString::fromLocal8Bit(e.what())});
    }
}

} // namespace

void TConfig::EntrarEmContingenciaMDFe(quint8 modo, const QString &motivo)
{
    // m_clock, when set, supplies the moment; otherwise the current local time is used.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    GravarContingenciaMDFe(
        *this, QStringLiteral("ENTRADA DE MDFE NO MODO DE CONTINGENCIA"), [&](IConsulta &query) {
            query.ParamByName(QStringLiteral("modo_emissao_mdfe")).setAsInteger(modo);
            // The phrase names the reason and the moment in the project's date format; the same
            // moment goes into dh_cont_mdfe.
            query.ParamByName(QStringLiteral("frase_conting_mdfe"))
                .setAsString(
                    Format(QStringLiteral("ENT. EM CONTING. EM DECORRENCIA DE %s DESDE %s;"),
                           {motivo, FormatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss"), now)}));
            query.ParamByName(QStringLiteral("dh_cont_mdfe")).setAsDateTime(now);
        });
}

void TConfig::SairDaContingenciaMDFe()
{
    GravarContingenciaMDFe(
        *this, QStringLiteral("SAÍDA DO MODO DE CONTINGENCIA DO MDF-E"), [](IConsulta &query) {
            // Leaving sets mode 0 on every row and sets the phrase and the moment to null.
            query.ParamByName(QStringLiteral("modo_emissao_mdfe")).setAsInteger(0);
            query.ParamByName(QStringLiteral("frase_conting_mdfe")).setValue(QVariant());
            query.ParamByName(QStringLiteral("dh_cont_mdfe")).setValue(QVariant());
        });
}

void ValidarAmbienteMDFe(int ambiente)
{
    // Only 1 and 2 pass; 0, for example, raises a validation error that quotes the value.
    if (ambiente != 1 && ambiente != 2)
        throw uAppCore::EValidationError(
            QStringLiteral("O ambiente do MDF-e configurado é inválido (%1). Informe 1 (Produção) "
                           "ou 2 (Homologação) nas configurações e tente novamente")
                .arg(ambiente));
}
