#pragma once

// The system event log (table log_sys): one row per operation that matters
// for audit (a password change, a deleted company, entering and leaving
// MDF-e contingency, register and manifest operations). TSysEventLogger
// writes into a given transaction without committing; GravarEventoLogSys can
// write in a committed transaction of its own and attach an XML document.
//
// The row's workstation is the station file's "Estacao" "ID"; the operator
// of LogEventOfCurrentUser and GravarEventoLogSys is the one the process-wide
// users object is positioned on (NULL while nobody is logged on).

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

class ISysEventLogger
{
public:
    virtual ~ISysEventLogger() = default;

    virtual void LogEvent(quint8 tipo, const QString &text, int user, int station) = 0;
    virtual void LogEventOfUser(quint8 tipo, const QString &text, int user) = 0;
    virtual void LogEventOfCurrentUser(quint8 tipo, const QString &text) = 0;
};

class TSysEventLogger : public ISysEventLogger
{
public:
    // Neither is owned; the transaction must be active when an event is logged.
    TSysEventLogger(platform::db::Database *database, platform::db::Transaction *transaction);

    // Inserts the row in the logger's transaction: today's date and the
    // current time, the first 200 characters of the text, the type as two
    // digits ("04"). A blank text raises Exception "Faltando a descrição do
    // Evento" and writes nothing.
    void LogEvent(quint8 tipo, const QString &text, int user, int station) override;
    void LogEventOfUser(quint8 tipo, const QString &text, int user) override;
    void LogEventOfCurrentUser(quint8 tipo, const QString &text) override;

    // What the last call recorded.
    const QString &LastText() const { return m_text; }
    quint8 LastTipo() const { return m_tipo; }
    const QDateTime &LastDateTime() const { return m_dateTime; }
    const QVariant &LastUser() const { return m_user; }
    int LastStation() const { return m_station; }

    platform::db::Database *database() const { return m_database; }
    platform::db::Transaction *transaction() const { return m_transaction; }

private:
    void Write(quint8 tipo, const QString &text, const QVariant &user, int station);

    QString m_text;
    quint8 m_tipo = 0;
    QDateTime m_dateTime;
    QVariant m_user;
    platform::db::Database *m_database;
    int m_station = 0;
    platform::db::Transaction *m_transaction;
};

// The process-wide logger on the connection's Database1 and default
// transaction, made on first use; with peekOnly it only returns what exists
// (null before the first use).
TSysEventLogger *GetSysEventLogger(bool peekOnly = false);
// Frees the process-wide logger (end of run, tests).
void ResetSysEventLogger();

// Inserts one log_sys row with the XML attached (stored as its UTF-8 bytes).
// With ownTransaction the row is committed at once in a transaction of its
// own (rolled back on error, the error raised again); otherwise it stays in
// the connection's default transaction for the caller to commit.
void GravarEventoLogSys(const QString &text,
                        quint8 tipo,
                        bool ownTransaction,
                        const QString &arqXml);

// The logged operator's code: the current row of the process-wide users
// object, null when there is none.
QVariant CodigoUsuarioLogado();
// This workstation's number, the station file's "Estacao" "ID".
int EstacaoAtual();
