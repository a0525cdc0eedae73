#pragma once

// Sends one HTML mail, with optional file attachments, through an SMTP
// server (libcurl). The message is multipart/mixed: the HTML part first,
// then one part per attachment.

#include <QString>
#include <QStringList>

// How TLS starts when UsaSSL is set.
enum class TSMTPCriptografia {
    Automatica, // by the port: 465 encrypted from the first byte, any other STARTTLS
    SSL,        // encrypted from the first byte
    TLS,        // plain greeting, then STARTTLS
};

struct TSMTPData
{
    QString SmtpServer; // blank: nothing is sent
    qint32 SmtpServerPort = 0;
    QString Email;
    QString NomeAmigavel;
    QString Usuario;
    QString Senha;
    bool UsaSSL = false;
    QString Extra; // carried, not read by the sender
    bool RequerAutenticacao = false;
    TSMTPCriptografia Criptografia = TSMTPCriptografia::Automatica;
};

// How a connection for these settings starts: without TLS, encrypted from the
// first byte, or with STARTTLS after the greeting.
enum class TSMTPInicioTls { Nenhum, Imediato, StartTls };
TSMTPInicioTls InicioTls(const TSMTPData &settings);

// Limits of one sending; the defaults are the program's.
struct TSendMailOptions
{
    int connectTimeoutMs = 10000; // connection, TLS and greeting
    int readTimeoutMs = 0;        // 0: no limit on a silent server after the greeting
};

// Recipients: addresses separated by commas ("Ana <ana@x.com>, b@y.com").
// Attachments: file paths, one per entry (empty: none; a blank entry names no
// file and is passed over). Does nothing when the
// recipients or the server are blank; raises "Não conectado à internet"
// without a network connection (net::IsConnected); errors of the exchange
// reach the caller. With showSuccess the user is told "Email enviado com
// sucesso".
void SendMail(const TSMTPData &settings,
              const QString &recipients,
              const QString &subject,
              const QString &htmlBody,
              const QStringList &attachments,
              bool showSuccess,
              const TSendMailOptions &options = {});
