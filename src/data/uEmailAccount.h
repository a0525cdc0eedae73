#pragma once

// One of the three SMTP accounts kept side by side in the settings row: the
// columns of an account end in "_geral" (kind 0), "_nfe" (kind 1) or
// "_boleto" (kind 2); any other kind reads and writes the general account.
// The accessors follow the settings row's conventions (NULL reads as the
// empty text, 0 or False; setters need the row in edit state).

#include "src/data/dmConfig.h"

#include <QString>

// Columns of an account: type, column prefix (the kind's suffix follows),
// getter, setter.
#define MDFE_EMAIL_ACCOUNT_COLUMNS(X)                                                              \
    X(String, "smtpserver_", GetSmtpServer, SetSmtpServer)                                         \
    X(Integer, "smtpserverport_", GetSmtpServerPort, SetSmtpServerPort)                            \
    X(String, "email_", GetEmail, SetEmail)                                                        \
    X(String, "nome_amigavel_email_", GetNomeAmigavelEmail, SetNomeAmigavelEmail)                  \
    X(String, "usuarioemail_", GetUsuarioEmail, SetUsuarioEmail)                                   \
    X(String, "senhaemail_", GetSenhaEmail, SetSenhaEmail)                                         \
    X(Bool, "requer_autenticacao_", IsRequerAutenticacao, SetRequerAutenticacao)                   \
    X(Integer, "tipocriptografia_", GetTipoCriptografia, SetTipoCriptografia)

class TEmailAccount
{
public:
    TEmailAccount(TConfig *config, quint8 kind);

#define MDFE_EMAIL_ACCOUNT_DECL(T, Prefix, Getter, Setter)                                         \
    MDFE_CONFIG_TYPE(T) Getter() const;                                                            \
    void Setter(const MDFE_CONFIG_TYPE(T) & value);
    MDFE_EMAIL_ACCOUNT_COLUMNS(MDFE_EMAIL_ACCOUNT_DECL)
#undef MDFE_EMAIL_ACCOUNT_DECL

private:
    QString Column(const char *prefix) const;

    TConfig *m_config;
    quint8 m_kind;
};
