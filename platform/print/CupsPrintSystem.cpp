/*
 * Talks to the CUPS scheduler through its client library: listing destinations over a short-lived
 * connection, and opening a queue as a RawPrinter that streams raw documents, one per job, over a
 * connection of its own. openRawPrinter checks that the queue exists and hands its open connection
 * to CupsRawPrinter, which owns and closes it. A printer is used as startDocument, any number of
 * write calls, then endDocument or abortDocument; startPage and endPage only check that a document
 * is open, and close cancels an open job and drops the connection.
 */
#include "platform/print/CupsPrintSystem.h"

#include <cups/cups.h>

namespace platform::print {
namespace {

// How long a connection to the scheduler may take to open. A refused
// connection (no scheduler) fails at once; this bounds an unreachable host.
constexpr int kConnectTimeoutMs = 10000;

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

http_t *connectToServer(QString *error)
{
    // Server, port and encryption come from the client's own settings; the 1 makes the call block
    // until connected, bounded by the timeout.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (!http && error)
        *error = QStringLiteral("O servidor de impressão %1 não responde")
                     .arg(QString::fromUtf8(cupsServer()));
    return http;
}

// The scheduler's destinations. Instances (saved option sets of a queue) are
// left out: a job goes to a queue, and the queue has one name.
struct Destinations
{
    QStringList names;
    QString defaultName;
};

Destinations readDestinations()
{
    Destinations result;
    // A failed connection yields no names and no default, the same as a scheduler with no queues.
    http_t *http = connectToServer(nullptr);
    if (!http)
        return result;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    for (int i = 0; i < count; ++i) {
        // Entries with an instance name are skipped, so a queue is not listed again for each saved
        // option set.
        if (dests[i].instance)
            continue;
        const QString name = QString::fromUtf8(dests[i].name);
        result.names.append(name);
        if (dests[i].is_default)
            result.defaultName = name;
    }
    // Freed only after each name was copied into a QString, since the names live in this array.
    cupsFreeDests(count, dests);
    httpClose(http);
    return result;
}

class CupsRawPrinter final : public RawPrinter
{
public:
    CupsRawPrinter(http_t *http, const QString &name)
        : m_http(http)
        , m_name(name)
        , m_queue(name.toUtf8())
    {}

    ~CupsRawPrinter() override { close(); }

    bool startDocument(const QString &title) override
    {
        if (!m_http)
            return fail(QStringLiteral("A impressora não está aberta"));
        if (m_job)
            return fail(QStringLiteral("Já há um documento aberto"));
        const QByteArray name = title.toUtf8();
        // Gives the new job's id, or 0 on failure; the title becomes the job's name.
        m_job = cupsCreateJob(m_http, m_queue.constData(), name.constData(), 0, nullptr);
        if (m_job == 0)
            return fail(lastCupsError());
        // CUPS_FORMAT_RAW sends the bytes to the printer unfiltered; the final 1 marks this as the
        // job's last document, so finishing it completes the job.
        if (cupsStartDocument(m_http, m_queue.constData(), m_job, name.constData(),
                              CUPS_FORMAT_RAW, 1)
            != HTTP_STATUS_CONTINUE) {
            const QString reason = lastCupsError();
            // The reason is taken first because cancelJob reconnects and may replace the library's
            // last error.
            cancelJob();
            return fail(reason);
        }
        return true;
    }

    bool startPage() override { return documentOpen(); }
    bool endPage() override { return documentOpen(); }

    qint64 write(const QByteArray &data) override
    {
        if (!documentOpen())
            return -1;
        // An empty write sends nothing and counts as success.
        if (data.isEmpty())
            return 0;
        if (cupsWriteRequestData(m_http, data.constData(), size_t(data.size()))
            != HTTP_STATUS_CONTINUE) {
            fail(lastCupsError());
            return -1;
        }
        return data.size();
    }

    bool endDocument() override
    {
        if (!documentOpen())
            return false;
        const ipp_status_t status = cupsFinishDocument(m_http, m_queue.constData());
        // The job is forgotten whatever the status, so close will not try to cancel a document
        // already finished.
        m_job = 0;
        // Statuses up to the OK-with-conflicts code count as success.
        if (status > IPP_STATUS_OK_CONFLICTING)
            return fail(lastCupsError());
        return true;
    }

    bool abortDocument() override
    {
        if (!m_job)
            return true;
        // On a failed cancel the library's last error becomes the message.
        return cancelJob() || fail(lastCupsError());
    }

    bool close() override
    {
        bool ok = true;
        // An open job is cancelled, not finished, so closing in the middle of a document prints
        // nothing of it.
        if (m_job)
            ok = abortDocument();
        if (m_http) {
            httpClose(m_http);
            m_http = nullptr;
        }
        return ok;
    }

    QString name() const override { return m_name; }
    QString errorString() const override { return m_error; }

private:
    bool documentOpen()
    {
        if (m_http && m_job)
            return true;
        return fail(QStringLiteral("Nenhum documento aberto na impressora %1").arg(m_name));
    }

    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    // The document's data are still being streamed on this connection, so
    // the job is cancelled over a fresh one after dropping it: the scheduler
    // never gets a complete document and prints nothing of it.
    bool cancelJob()
    {
        const int job = m_job;
        // Cleared first, so even a failed cancel leaves no document open.
        m_job = 0;
        httpClose(m_http);
        // The new connection serves later documents; when it cannot be made the printer stays
        // closed, and startDocument reports it not open.
        m_http = connectToServer(&m_error);
        if (!m_http)
            return false;
        return cupsCancelJob2(m_http, m_queue.constData(), job, 0) <= IPP_STATUS_OK_CONFLICTING;
    }

    // Owned by the printer: closed in close or cancelJob, null once closed.
    http_t *m_http;
    QString m_name;
    // The queue name in UTF-8, kept for the library's calls.
    QByteArray m_queue;
    int m_job = 0;
    QString m_error;
};

} // namespace

QStringList CupsPrintSystem::printerNames()
{
    return readDestinations().names;
}

QString CupsPrintSystem::defaultPrinterName()
{
    return readDestinations().defaultName;
}

std::unique_ptr<RawPrinter> CupsPrintSystem::openRawPrinter(const QString &name, QString *error)
{
    QString reason;
    // An empty name never connects and fails with the message set just below.
    http_t *http = name.isEmpty() ? nullptr : connectToServer(&reason);
    if (name.isEmpty())
        reason = QStringLiteral("Nenhuma impressora indicada");
    if (http) {
        // Looked up on the same connection, so an unknown name fails here rather than at the first
        // job.
        cups_dest_t *dest = cupsGetNamedDest(http, name.toUtf8().constData(), nullptr);
        if (dest) {
            cupsFreeDests(1, dest);
            // The connection passes to the printer, which closes it.
            return std::make_unique<CupsRawPrinter>(http, name);
        }
        reason = QStringLiteral("A impressora %1 não existe no servidor de impressão").arg(name);
        // No printer takes the connection, so it is closed here.
        httpClose(http);
    }
    if (error)
        *error = reason;
    return nullptr;
}

} // namespace platform::print
