/*
 * Inserts rows into log_sys. The three TSysEventLogger entry points differ only in where the
 * operator and workstation come from. All of them go through Write, which keeps the call's values
 * for the Last accessors, rejects a blank text and inserts in the logger's transaction without
 * committing. One logger, held in g_logger, is made lazily by GetSysEventLogger from the
 * connection's Database1 and IBTransaction1. GravarEventoLogSys builds its own statement instead,
 * with an extra XML column and optionally a committed transaction of its own; both paths bind the
 * common columns through BindCommon.
 */
#include "src/data/uEventos.h"

#include "lib/core/Formatting.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConnection.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uLocalConfig.h"

#include <memory>

using platform::db::Database;
using platform::db::Statement;
using platform::db::Transaction;

namespace {

std::unique_ptr<TSysEventLogger> g_logger;

QString TipoText(quint8 tipo)
{
    // Zero-padded to at least two digits: 4 gives "04", 12 gives "12".
    return Format(QStringLiteral("%.2d"), {int(tipo)});
}

void BindCommon(Statement &st,
                const QDateTime &now,
                const QString &text,
                const QVariant &user,
                quint8 tipo,
                int station)
{
    st.param(QStringLiteral("data")).setAsDate(now.date());
    st.param(QStringLiteral("hora")).setAsTime(now.time());
    // A longer text is cut here, not rejected.
    st.param(QStringLiteral("observacoes")).setAsString(text.left(200));
    st.param(QStringLiteral("acodusuario")).setValue(user);
    st.param(QStringLiteral("tipo")).setAsString(TipoText(tipo));
    st.param(QStringLiteral("sestacao")).setAsInteger(station);
}

} // namespace

QVariant CodigoUsuarioLogado()
{
    TUsuarios *usuarios = Usuarios();
    if (!usuarios)
        return {};
    const QVariant code = usuarios->GetCodigo();
    // A null code stays null rather than becoming 0.
    return code.isNull() ? QVariant() : QVariant(code.toInt());
}

int EstacaoAtual()
{
    return GetLocalConfig().GetEstacaoId();
}

TSysEventLogger::TSysEventLogger(Database *database, Transaction *transaction)
    : m_database(database)
    , m_transaction(transaction)
{}

void TSysEventLogger::LogEvent(quint8 tipo, const QString &text, int user, int station)
{
    Write(tipo, text, user, station);
}

void TSysEventLogger::LogEventOfUser(quint8 tipo, const QString &text, int user)
{
    Write(tipo, text, user, EstacaoAtual());
}

void TSysEventLogger::LogEventOfCurrentUser(quint8 tipo, const QString &text)
{
    Write(tipo, text, CodigoUsuarioLogado(), EstacaoAtual());
}

void TSysEventLogger::Write(quint8 tipo, const QString &text, const QVariant &user, int station)
{
    // These are stored before the blank check, so the Last accessors show this call even when it
    // throws.
    m_tipo = tipo;
    m_text = text;
    m_user = user;
    m_station = station;
    m_dateTime = QDateTime::currentDateTime();
    if (text.trimmed().isEmpty())
        throw Exception(QStringLiteral("Faltando a descrição do Evento"));

    // Nothing here starts or commits m_transaction; it must already be active.
    Statement st(*m_database, m_transaction);
    st.setSql(QStringLiteral("insert into log_sys \r\n"
                             "(id, data, hora, observacoes, acodusuario, tipo, sestacao)\r\n"
                             "values\r\n"
                             "(gen_id(log_sys_idgen, 1), :data, :hora, :observacoes, :acodusuario, "
                             ":tipo, :sestacao)"));
    // Uses the timestamp saved above, so LastDateTime matches the row's data and hora.
    BindCommon(st, m_dateTime, text, user, tipo, station);
    st.execute();
}

TSysEventLogger *GetSysEventLogger(bool peekOnly)
{
    // With peekOnly nothing is created, so the result is null before the first normal call.
    if (!g_logger && !peekOnly) {
        TConnection *connection = Connection();
        if (!connection)
            throw Exception(QStringLiteral("Não há conexão com o banco de dados"));
        g_logger
            = std::make_unique<TSysEventLogger>(connection->Database1, connection->IBTransaction1);
    }
    return g_logger.get();
}

void ResetSysEventLogger()
{
    // Pointers returned earlier point to a freed object after this.
    g_logger.reset();
}

void GravarEventoLogSys(const QString &text,
                        quint8 tipo,
                        bool ownTransaction,
                        const QString &arqXml)
{
    TConnection *connection = Connection();
    if (!connection)
        throw Exception(QStringLiteral("Não há conexão com o banco de dados"));
    Database *database = connection->Database1;

    std::unique_ptr<Transaction> own;
    // Without ownTransaction the row stays uncommitted in the default transaction.
    Transaction *transaction = connection->IBTransaction1;
    if (ownTransaction) {
        own = std::make_unique<Transaction>(database);
        own->setDefaultAction(Transaction::Action::Rollback);
        own->start();
        transaction = own.get();
    }

    // On an error the own transaction rolls back as it goes (its default
    // action) and the error passes on.
    Statement st(*database, transaction);
    st.setSql(
        QStringLiteral("insert into log_sys \r\n"
                       "(id, data, hora, observacoes, acodusuario, tipo, sestacao, arq_xml)\r\n"
                       "values\r\n"
                       "(gen_id(log_sys_idgen, 1), :data, :hora, :observacoes, :acodusuario, "
                       ":tipo, :sestacao, :arq_xml)"));
    BindCommon(st, QDateTime::currentDateTime(), text, CodigoUsuarioLogado(), tipo, EstacaoAtual());
    // The XML keeps every character: its UTF-8 bytes go to the blob as they are.
    st.param(QStringLiteral("arq_xml"))
        .setValue(arqXml.isEmpty() ? QVariant() : QVariant(arqXml.toUtf8()));
    st.execute();
    st.close();
    // Only a transaction made here is committed.
    if (own)
        own->commit();
}
