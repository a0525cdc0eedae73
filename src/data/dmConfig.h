#pragma once

// The company-wide settings of the suite: one row of the table TABPARAM, held
// in the cached-update query Tab_Param, with typed accessors for its columns,
// the customer-customisation rules, the print models (the station may keep
// its own), the three e-mail accounts, the NFC-e settings, the MDF-e settings
// and the switch into and out of MDF-e contingency.
//
// The row is the first one by company code (TABPARAM holds one row per
// company, keyed by ACODEMPRESA); every change is written back to that row.
//
// Setters assign the field in the cached buffer: the caller puts Tab_Param in
// edit state first (a setter in browse state raises the data set's error),
// then posts and applies the cached updates, then calls Reload. Byte getters
// raise ERangeError for a stored value outside 0..255.

#include "src/data/dmBizObj.h"

#include "lib/core/Exception.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform::db {
class Database;
class QueryDataSet;
class Transaction;
class UpdateSql;
} // namespace platform::db

class TEmailAccount;
class TNFCeConfig;
struct TSMTPData;

#define MDFE_CONFIG_TYPE_Bool bool
#define MDFE_CONFIG_TYPE_Integer int
#define MDFE_CONFIG_TYPE_Byte quint8
#define MDFE_CONFIG_TYPE_Float double
#define MDFE_CONFIG_TYPE_String QString
#define MDFE_CONFIG_TYPE_Variant QVariant
#define MDFE_CONFIG_TYPE(T) MDFE_CONFIG_TYPE_##T

// Print models: getter, setter, column, then the station switch and model
// key the getter consults (with the model key's default), then those the
// setter uses; all keys in section Miscelaneas of the station file. The
// e-mail quotations read the printed quotation's keys but write their own.
#define MDFE_CONFIG_PRINT_MODELS(X)                                                                \
    X(GetModeloPedido,                                                                             \
      SetModeloPedido,                                                                             \
      "modelo_pedido",                                                                             \
      "UsarModeloPedidoLocal",                                                                     \
      "ModeloPedido",                                                                              \
      0,                                                                                           \
      "UsarModeloPedidoLocal",                                                                     \
      "ModeloPedido")                                                                              \
    X(GetModeloPreVenda,                                                                           \
      SetModeloPreVenda,                                                                           \
      "modelo_pre_venda",                                                                          \
      "UsarModeloPedidoLocal",                                                                     \
      "ModeloPreVenda",                                                                            \
      0,                                                                                           \
      "UsarModeloPedidoLocal",                                                                     \
      "ModeloPreVenda")                                                                            \
    X(GetModeloOrcamento,                                                                          \
      SetModeloOrcamento,                                                                          \
      "modelo_orcamento",                                                                          \
      "UsarModeloOrcamentoLocal",                                                                  \
      "ModeloOrcamento",                                                                           \
      0,                                                                                           \
      "UsarModeloOrcamentoLocal",                                                                  \
      "ModeloOrcamento")                                                                           \
    X(GetModeloRomaneioSeparacao,                                                                  \
      SetModeloRomaneioSeparacao,                                                                  \
      "modelo_romaneio_separacao",                                                                 \
      "UsarModeloRomaneioSeparacaoLocal",                                                          \
      "ModeloRomaneioSeparacao",                                                                   \
      1,                                                                                           \
      "UsarModeloRomaneioSeparacaoLocal",                                                          \
      "ModeloRomaneioSeparacao")                                                                   \
    X(GetModeloCarne,                                                                              \
      SetModeloCarne,                                                                              \
      "modelo_carne",                                                                              \
      "UsarModeloCarneLocal",                                                                      \
      "ModeloCarne",                                                                               \
      0,                                                                                           \
      "UsarModeloCarneLocal",                                                                      \
      "ModeloCarne")                                                                               \
    X(GetModeloServiceOrcamento,                                                                   \
      SetModeloServiceOrcamento,                                                                   \
      "modelo_service_orcamento",                                                                  \
      "UsarModeloServiceOrcamentoLocal",                                                           \
      "ModeloServiceOrcamento",                                                                    \
      0,                                                                                           \
      "UsarModeloServiceOrcamentoLocal",                                                           \
      "ModeloServiceOrcamento")                                                                    \
    X(GetModeloServiceOs,                                                                          \
      SetModeloServiceOs,                                                                          \
      "modelo_service_os",                                                                         \
      "UsarModeloServiceOSLocal",                                                                  \
      "ModeloServiceOS",                                                                           \
      0,                                                                                           \
      "UsarModeloServiceOSLocal",                                                                  \
      "ModeloServiceOS")                                                                           \
    X(GetModeloServiceOsEmail,                                                                     \
      SetModeloServiceOsEmail,                                                                     \
      "modelo_service_os_email",                                                                   \
      "UsarModeloServiceOSEmailLocal",                                                             \
      "ModeloServiceOSEmail",                                                                      \
      0,                                                                                           \
      "UsarModeloServiceOSEmailLocal",                                                             \
      "ModeloServiceOSEmail")                                                                      \
    X(GetModeloPedidoEmail,                                                                        \
      SetModeloPedidoEmail,                                                                        \
      "modelo_pedido_email",                                                                       \
      "UsarModeloPedidoEmailLocal",                                                                \
      "ModeloPedidoEmail",                                                                         \
      0,                                                                                           \
      "UsarModeloPedidoEmailLocal",                                                                \
      "ModeloPedidoEmail")                                                                         \
    X(GetModeloPreVendaEmail,                                                                      \
      SetModeloPreVendaEmail,                                                                      \
      "modelo_pre_venda_email",                                                                    \
      "UsarModeloPedidoEmailLocal",                                                                \
      "ModeloPreVendaEmail",                                                                       \
      0,                                                                                           \
      "UsarModeloPedidoEmailLocal",                                                                \
      "ModeloPreVendaEmail")                                                                       \
    X(GetModeloOrcamentoEmail,                                                                     \
      SetModeloOrcamentoEmail,                                                                     \
      "modelo_orcamento_email",                                                                    \
      "UsarModeloOrcamentoLocal",                                                                  \
      "ModeloOrcamento",                                                                           \
      0,                                                                                           \
      "UsarModeloOrcamentoEmailLocal",                                                             \
      "ModeloOrcamentoEmail")                                                                      \
    X(GetModeloServiceOrcamentoEmail,                                                              \
      SetModeloServiceOrcamentoEmail,                                                              \
      "modelo_service_orcamento_email",                                                            \
      "UsarModeloServiceOrcamentoLocal",                                                           \
      "ModeloServiceOrcamento",                                                                    \
      0,                                                                                           \
      "UsarModeloServiceOrcamentoEmailLocal",                                                      \
      "ModeloServiceOrcamentoEmail")

class TConfig : public TBizObj
{
    Q_OBJECT

public:
    // The settings-change event; the sender is this settings row.
    using ChangeEvent = std::function<void(QObject *sender)>;

    // Make it through TBizObj::New (bound to the process-wide connection:
    // Tab_Param on its database and default transaction, the private
    // statement IBSQL2 on the module's own transaction IBTransaction1) or
    // TBizObj::Create (Tab_Param and IBSQL2 on the given database and
    // transaction; IBTransaction1 keeps the connection's database).
    explicit TConfig(QObject *owner = nullptr);
    ~TConfig() override;

    // The open settings row; callers edit, post, apply and refresh it directly.
    platform::db::QueryDataSet *Tab_Param() const { return m_tabParam; }

    // Reopens the row (first by company code), hands its "app_config" text to
    // the application configuration bundle and, when the row has the column
    // "api_key_wms", makes new product-image services for the warehouse
    // server of the process-wide row.
    void Reload();
    // Re-reads the row from TABPARAM unless it is being edited (opening it
    // first when it is not open yet); nothing else is touched. The MDF-e
    // controller factory and the status manager call it before each use.
    void RefreshRow();

    void SetOnChange(ChangeEvent handler) { m_onChange = std::move(handler); }
    // Calls the change event, when one is assigned, with this row as sender.
    void DoChange();

    // --- operations with rules of their own ------------------------------------
    // Writes cod_cliente of the current row straight to the database in the
    // module's own transaction (commit-retaining; on failure rollback-retaining
    // and re-raise), then refreshes the row.
    void UpdateCodCliente(int value);
    // Below 1 raises Exception "Quantidade de dígitos do produto inválida!".
    // When products exist and the largest code has another length, shows a
    // warning and changes nothing.
    void SetQtdeDigCodProduto(int value);
    // Only layout 5 exists; anything else raises uAppCore::EValidationError
    // "Versao de Layout da NF-e não suportada.".
    int GetLayoutNfe() const;
    void SetLayoutNfe(int value);
    // Keeps the first 200 characters.
    void SetObsDefaultDuplicata(const QString &value);
    // Refreshes the row first unless it is being edited.
    bool IsControlarCredito();
    // Also true for customer codes 2, 3 and 8 of the process-wide row.
    bool IsTravarVdrCliente() const;
    // Also true for customer code 2 of the process-wide row.
    bool IsUsaTabelaPrecos() const;

    // ALinhaCom1..ALinhaCom8 for index 0..7; other indexes read empty.
    QString GetLinhaCom(int index) const;
    void SetLinhaCom(int index, const QString &value);
    // ASituacao1..ASituacao5 for index 1..5; other indexes read empty.
    QString GetSituacao(int index) const;
    void SetSituacao(int index, const QString &value);
    // The column "ALinhaComV" followed by the number (1..5 exist).
    QString GetLinhaComV(int number) const;
    void SetLinhaComV(int number, const QString &value);

    // "3.00" is the only MDF-e layout: always 3, whatever layout_mdfe holds.
    int GetLayoutMdfe() const { return 3; }

    // --- MDF-e contingency -------------------------------------------------------
    // Both run in the connection's default transaction: an event-log row
    // (type 2), then every row of TABPARAM switched; commit-retaining, the
    // row refreshed, the change event called. A failure is rolled back
    // (retaining) and raised again, so the caller knows the mode did not change;
    // a failure of the refresh or the change event, once the switch is
    // committed, is logged (ERROR) and not raised.
    //
    // Entering stores the mode, the moment and the phrase "ENT. EM CONTING.
    // EM DECORRENCIA DE <motivo> DESDE <dd/mm/yy hh:nn:ss>;".
    void EntrarEmContingenciaMDFe(quint8 modo, const QString &motivo);
    // Leaving stores mode 0 and clears the phrase and the moment.
    void SairDaContingenciaMDFe();
    // Where the moment of entering comes from (the workstation clock unless set).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // --- owned parts ----------------------------------------------------------------
    TEmailAccount &GetEmailAccountGeral() const { return *m_emailGeral; }
    TEmailAccount &GetEmailAccountNfe() const { return *m_emailNfe; }
    TEmailAccount &GetEmailAccountBoleto() const { return *m_emailBoleto; }
    TNFCeConfig &GetNFCeConfig() const { return *m_nfceConfig; }
    // Fills the SMTP record from the account of that kind (0 general, 1 NF-e,
    // 2 boleto) of the process-wide settings row (this one while there is
    // none). Encryption 1 or 2 sets UsaSSL and the record's SSL or TLS start;
    // any other kind leaves the record untouched.
    void GetSMTPData(quint8 kind, TSMTPData &data) const;

    // --- column accessors (dmConfigColumns.inc) ---------------------------------------
#define CONFIG_COLUMN(T, Column, Getter, Setter)                                                   \
    MDFE_CONFIG_TYPE(T) Getter() const;                                                            \
    void Setter(const MDFE_CONFIG_TYPE(T) & value);
#define CONFIG_COLUMN_GET(T, Column, Getter) MDFE_CONFIG_TYPE(T) Getter() const;
#define CONFIG_COLUMN_SET(T, Column, Setter) void Setter(const MDFE_CONFIG_TYPE(T) & value);
#include "src/data/dmConfigColumns.inc"

    // --- print models: the column, or the station's own model --------------------------
#define MDFE_CONFIG_PRINT_MODEL_DECL(                                                              \
    Getter, Setter, Column, GetSwitch, GetKey, GetDefault, SetSwitch, SetKey)                      \
    int Getter() const;                                                                            \
    void Setter(int value);
    MDFE_CONFIG_PRINT_MODELS(MDFE_CONFIG_PRINT_MODEL_DECL)
#undef MDFE_CONFIG_PRINT_MODEL_DECL

protected:
    void AfterConstruction() override;

private:
    friend class TEmailAccount;
    friend class TNFCeConfig;

    void Tab_ParamBeforePost();

    // Column access with the accessor conventions.
    bool ReadBool(const QString &column) const;
    int ReadInteger(const QString &column) const;
    quint8 ReadByte(const QString &column) const;
    double ReadFloat(const QString &column) const;
    QString ReadString(const QString &column) const;
    QVariant ReadVariant(const QString &column) const;
    void WriteBool(const QString &column, bool value);
    void WriteInteger(const QString &column, int value);
    void WriteByte(const QString &column, quint8 value);
    void WriteFloat(const QString &column, double value);
    void WriteString(const QString &column, const QString &value);
    void WriteVariant(const QString &column, const QVariant &value);

    platform::db::Transaction *IBTransaction1 = nullptr;
    platform::db::UpdateSql *IBUpdateSQL1 = nullptr;
    platform::db::QueryDataSet *m_tabParam = nullptr;
    // The statement of UpdateCodCliente; a query component so that a module
    // made on another transaction binds it there too.
    platform::db::QueryDataSet *IBSQL2 = nullptr;

    std::unique_ptr<TEmailAccount> m_emailGeral;
    std::unique_ptr<TEmailAccount> m_emailNfe;
    std::unique_ptr<TEmailAccount> m_emailBoleto;
    std::unique_ptr<TNFCeConfig> m_nfceConfig;
    ChangeEvent m_onChange;
    std::function<QDateTime()> m_clock;
};

// The process-wide settings row, made and owned by the start-up data module;
// null before that.
TConfig *Config();
// Sets the process-wide settings row (not owned); returns the previous one.
TConfig *SetConfig(TConfig *config);

// The MDF-e environment of the settings (ambiente_mdfe) must be 1
// (production) or 2 (homologation): anything else raises
// uAppCore::EValidationError, both when a controller is made and when an
// MDF-e number is drawn or set.
void ValidarAmbienteMDFe(int ambiente);
