#pragma once

// The print system through libcups. The server is the one libcups is set up
// for (client.conf, the CUPS_SERVER environment variable or cupsSetServer),
// usually the local scheduler. Printers are the scheduler's queues; a raw job
// is created with Create-Job and its data streamed with Send-Document in the
// "application/vnd.cups-raw" format, so no filter touches them.

#include "platform/print/PrintSystem.h"

namespace platform::print {

class CupsPrintSystem final : public PrintSystem
{
public:
    QStringList printerNames() override;
    QString defaultPrinterName() override;
    std::unique_ptr<RawPrinter> openRawPrinter(const QString &name, QString *error) override;
};

} // namespace platform::print
