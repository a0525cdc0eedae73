#pragma once

// What the program needs of the print system: the printers installed (the
// print system's queue names, in its order), the default one, and raw jobs,
// whose bytes reach the printer unchanged (the dot-matrix printer language).
//
//     auto &system = platform::print::printSystem();
//     QString error;
//     auto printer = system.openRawPrinter(system.defaultPrinterName(), &error);
//     if (!printer) ... error ...
//     if (printer->startDocument("Relatorio") && printer->startPage()) {
//         printer->write(bytes);
//         printer->endPage();
//         printer->endDocument();
//     }
//     printer->close();
//
// The print system in use is process-wide: CUPS unless one was registered
// (tests register an in-memory one).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::print {

// One printer opened for raw jobs. Every step answers whether it succeeded;
// errorString() then says why. Destroying an open printer abandons a document
// still open (it never reaches the printer) and closes it.
class RawPrinter
{
public:
    virtual ~RawPrinter() = default;

    // Starts a job of the given title whose data go to the printer as they
    // are. False when a document is already open.
    virtual bool startDocument(const QString &title) = 0;
    // Raw data have no pages of their own: the steps only check that a
    // document is open, so a caller's page structure keeps its meaning.
    virtual bool startPage() = 0;
    virtual bool endPage() = 0;
    // Hands data to the open document; returns how many bytes were taken
    // (fewer than given, or -1, on failure).
    virtual qint64 write(const QByteArray &data) = 0;
    // Ends the document: the job is complete and goes to the printer.
    virtual bool endDocument() = 0;
    // Cancels the open document: nothing of it is printed.
    virtual bool abortDocument() = 0;
    // Releases the printer; a document still open is aborted first.
    virtual bool close() = 0;

    virtual QString name() const = 0;
    virtual QString errorString() const = 0;
};

class PrintSystem
{
public:
    virtual ~PrintSystem() = default;

    // Names of the installed printers in the print system's order; empty
    // when there are none or the print system cannot be reached.
    virtual QStringList printerNames() = 0;
    // The default printer, or an empty text when there is none.
    virtual QString defaultPrinterName() = 0;
    // Opens the named printer for raw jobs; nullptr (with the reason in
    // error, when given) when it does not exist or cannot be reached.
    virtual std::unique_ptr<RawPrinter> openRawPrinter(const QString &name, QString *error) = 0;
};

// The print system in use: CUPS unless one was registered.
PrintSystem &printSystem();
// Replaces the print system; nullptr restores CUPS.
void setPrintSystem(std::shared_ptr<PrintSystem> system);

} // namespace platform::print
