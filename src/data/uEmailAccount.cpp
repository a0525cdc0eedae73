/*
 * Maps each accessor of one SMTP account to a settings column, named by a fixed prefix plus a
 * suffix that the account kind chooses, and forwards it to the settings object's typed read or
 * write.
 */
#include "src/data/uEmailAccount.h"

TEmailAccount::TEmailAccount(TConfig *config, quint8 kind)
    : m_config(config)
    , m_kind(kind)
{}

QString TEmailAccount::Column(const char *prefix) const
{
    QString suffix;
    switch (m_kind) {
    case 1:
        suffix = QStringLiteral("nfe");
        break;
    case 2:
        suffix = QStringLiteral("boleto");
        break;
    default:
        suffix = QStringLiteral("geral");
        break;
    }
    // Example: prefix "smtpserver_" with kind 1 gives "smtpserver_nfe"; kind 7 gives
    // "smtpserver_geral".
    return QLatin1String(prefix) + suffix;
}

// T picks both the value type and TConfig's method by token pasting: Integer calls ReadInteger and
// WriteInteger.
#define MDFE_EMAIL_ACCOUNT_DEF(T, Prefix, Getter, Setter)                                          \
    MDFE_CONFIG_TYPE(T) TEmailAccount::Getter() const                                              \
    {                                                                                              \
        return m_config->Read##T(Column(Prefix));                                                  \
    }                                                                                              \
    void TEmailAccount::Setter(const MDFE_CONFIG_TYPE(T) & value)                                  \
    {                                                                                              \
        m_config->Write##T(Column(Prefix), value);                                                 \
    }
MDFE_EMAIL_ACCOUNT_COLUMNS(MDFE_EMAIL_ACCOUNT_DEF)
#undef MDFE_EMAIL_ACCOUNT_DEF
