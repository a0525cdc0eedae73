/*
 * Records raw printing in memory. Each MemoryRawPrinter writes into a RawPrinterRecord that it
 * shares with its MemoryPrintSystem, which keeps every record in m_opened, so a test can read what
 * happened even after the printer object is gone. Every step checks the system's failure set at
 * the moment it runs, so fail() and heal() also affect printers that are already open.
 * MemoryPrintSystemScope registers a system with setPrintSystem for its lifetime.
 */
#include "tests/support/print/MemoryPrintSystem.h"

namespace testsupport::print {
namespace {

class MemoryRawPrinter final : public platform::print::RawPrinter
{
public:
    MemoryRawPrinter(MemoryPrintSystem &system, std::shared_ptr<RawPrinterRecord> record)
        : m_system(system)
        , m_record(std::move(record))
    {}

    ~MemoryRawPrinter() override
    {
        // Dropping a printer that was never closed closes its record without counting an abort,
        // unlike close().
        if (!m_record->closed) {
            m_record->documentOpen = false;
            m_record->closed = true;
        }
    }

    bool startDocument(const QString &title) override
    {
        // Allows only one document at a time, and none after close.
        if (m_record->closed || m_record->documentOpen || failing(RawStep::StartDocument))
            return false;
        m_record->titles.append(title);
        m_record->documentOpen = true;
        return true;
    }

    bool startPage() override
    {
        if (!m_record->documentOpen || failing(RawStep::StartPage))
            return false;
        ++m_record->pagesStarted;
        return true;
    }

    bool endPage() override
    {
        if (!m_record->documentOpen || failing(RawStep::EndPage))
            return false;
        ++m_record->pagesEnded;
        return true;
    }

    qint64 write(const QByteArray &data) override
    {
        if (!m_record->documentOpen)
            return -1;
        // A failing write stores all but the last byte and reports the short count, so 10 bytes
        // give 9; an empty write still succeeds and returns 0.
        if (failing(RawStep::Write) && !data.isEmpty()) {
            m_record->data += data.left(data.size() - 1);
            return data.size() - 1;
        }
        m_record->data += data;
        return data.size();
    }

    bool endDocument() override
    {
        if (!m_record->documentOpen || failing(RawStep::EndDocument))
            return false;
        m_record->documentOpen = false;
        ++m_record->documentsEnded;
        return true;
    }

    bool abortDocument() override
    {
        // Aborting with no open document succeeds without counting anything.
        if (failing(RawStep::Abort))
            return false;
        if (m_record->documentOpen) {
            m_record->documentOpen = false;
            ++m_record->documentsAborted;
        }
        return true;
    }

    bool close() override
    {
        // A second close fails; a failing Close still leaves the record closed and counts any open
        // document as aborted.
        if (m_record->closed)
            return false;
        if (m_record->documentOpen) {
            m_record->documentOpen = false;
            ++m_record->documentsAborted;
        }
        m_record->closed = true;
        return !failing(RawStep::Close);
    }

    QString name() const override { return m_record->name; }
    QString errorString() const override { return QStringLiteral("falha simulada"); }

private:
    bool failing(RawStep step) const { return m_system.failing(step); }

    MemoryPrintSystem &m_system;
    std::shared_ptr<RawPrinterRecord> m_record;
};

} // namespace

MemoryPrintSystem::MemoryPrintSystem(QStringList printers, QString defaultPrinter)
    : m_printers(std::move(printers))
    , m_default(std::move(defaultPrinter))
{}

void MemoryPrintSystem::setPrinters(QStringList printers, QString defaultPrinter)
{
    m_printers = std::move(printers);
    m_default = std::move(defaultPrinter);
}

int MemoryPrintSystem::openPrinters() const
{
    int open = 0;
    for (const auto &record : m_opened)
        open += record->closed ? 0 : 1;
    return open;
}

std::unique_ptr<platform::print::RawPrinter> MemoryPrintSystem::openRawPrinter(const QString &name,
                                                                               QString *error)
{
    // An unknown name or a failing Open gives nullptr and, when asked for, the message; every
    // successful open adds a new record, even for a name opened before.
    if (!m_printers.contains(name) || failing(RawStep::Open)) {
        if (error)
            *error = QStringLiteral("impressora %1 indisponível").arg(name);
        return nullptr;
    }
    auto record = std::make_shared<RawPrinterRecord>();
    record->name = name;
    m_opened.append(record);
    return std::make_unique<MemoryRawPrinter>(*this, record);
}

MemoryPrintSystemScope::MemoryPrintSystemScope(QStringList printers, QString defaultPrinter)
    : m_system(std::make_shared<MemoryPrintSystem>(std::move(printers), std::move(defaultPrinter)))
{
    platform::print::setPrintSystem(m_system);
}

MemoryPrintSystemScope::~MemoryPrintSystemScope()
{
    // Clears the registration with nullptr when the scope ends.
    platform::print::setPrintSystem(nullptr);
}

} // namespace testsupport::print
