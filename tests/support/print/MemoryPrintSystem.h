#pragma once

// An in-memory print system for tests. It offers the printers the test names,
// records everything done with each printer opened for raw jobs (documents,
// pages, bytes, abort, close) and fails the steps the test asks it to.
//
//     testsupport::print::MemoryPrintSystemScope system({"Laser", "Matricial"}, "Laser");
//     ... print on "Matricial" ...
//     ASSERT_EQ(system->printers().size(), 1);
//     EXPECT_EQ(system->printers()[0]->data, expectedBytes);

#include "platform/print/PrintSystem.h"

#include <QList>
#include <QSet>

#include <memory>

namespace testsupport::print {

enum class RawStep { Open, StartDocument, StartPage, Write, EndPage, EndDocument, Abort, Close };

// One printer as it was opened: what happened to it, in order of the steps.
struct RawPrinterRecord
{
    QString name;
    QStringList titles;    // every document started
    QByteArray data;       // every byte written, over all documents
    int pagesStarted = 0;
    int pagesEnded = 0;
    int documentsEnded = 0;
    int documentsAborted = 0;
    bool documentOpen = false;
    bool closed = false;
};

class MemoryPrintSystem final : public platform::print::PrintSystem
{
public:
    MemoryPrintSystem(QStringList printers, QString defaultPrinter);

    // The step fails from now on (a write then takes one byte less than
    // given), until healed.
    void fail(RawStep step) { m_failing.insert(step); }
    void heal(RawStep step) { m_failing.remove(step); }
    bool failing(RawStep step) const { return m_failing.contains(step); }

    void setPrinters(QStringList printers, QString defaultPrinter);

    // Every printer opened, in order.
    const QList<std::shared_ptr<RawPrinterRecord>> &printers() const { return m_opened; }
    // Printers opened and not closed.
    int openPrinters() const;

    QStringList printerNames() override { return m_printers; }
    QString defaultPrinterName() override { return m_default; }
    std::unique_ptr<platform::print::RawPrinter> openRawPrinter(const QString &name,
                                                                QString *error) override;

private:
    QStringList m_printers;
    QString m_default;
    QSet<RawStep> m_failing;
    QList<std::shared_ptr<RawPrinterRecord>> m_opened;
};

// Registers a MemoryPrintSystem for its lifetime and puts CUPS back afterwards.
class MemoryPrintSystemScope
{
public:
    MemoryPrintSystemScope(QStringList printers, QString defaultPrinter);
    ~MemoryPrintSystemScope();
    MemoryPrintSystemScope(const MemoryPrintSystemScope &) = delete;
    MemoryPrintSystemScope &operator=(const MemoryPrintSystemScope &) = delete;

    MemoryPrintSystem *operator->() const { return m_system.get(); }
    MemoryPrintSystem &operator*() const { return *m_system; }

private:
    std::shared_ptr<MemoryPrintSystem> m_system;
};

} // namespace testsupport::print
