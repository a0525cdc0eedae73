// The print system through libcups: the queue list and raw jobs against a
// private scheduler with file-backed raw queues (skipped when cupsd cannot
// run here), and what happens when no scheduler answers.

#include "platform/print/CupsPrintSystem.h"

#include "tests/support/print/LocalCups.h"

#include <QTemporaryDir>

#include <cups/cups.h>
#include <gtest/gtest.h>

using platform::print::CupsPrintSystem;

namespace {

// Every byte value, so that nothing on the way (filters, text conversion)
// can change a control code or an 8-bit character unnoticed.
QByteArray allByteValues()
{
    // Builds the 256 values in order, from 0 through 255.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// The fixture's base provides the private scheduler as cups, with the queues Laser and Matricial;
// each test builds its own CupsPrintSystem.
class CupsPrintSystemTest : public testsupport::print::LocalCupsTest
{
protected:
    CupsPrintSystem system;
};

TEST_F(CupsPrintSystemTest, ListsTheQueuesAndTheDefault)
{
    // The list holds exactly the two queues, in this order, and Matricial is the default.
    EXPECT_EQ(system.printerNames(), QStringList({"Laser", "Matricial"}));
    EXPECT_EQ(system.defaultPrinterName(), "Matricial");
}

TEST_F(CupsPrintSystemTest, RawJobReachesTheQueueByteForByte)
{
    // A queue's output file grows from test to test, so only the bytes after those already there
    // are compared.
    const QByteArray before = cups->output("Laser");
    QString error;
    auto printer = system.openRawPrinter("Laser", &error);
    ASSERT_TRUE(printer) << error.toStdString();
    EXPECT_EQ(printer->name(), "Laser");
    ASSERT_TRUE(printer->startDocument("Relatório"));
    ASSERT_TRUE(printer->startPage());
    // The literal is split so that \x1b and \x42 do not take the hex-digit letters after them into
    // the escape.
    const QByteArray first = "\x1b@\x1b" "C\x42" "ABC\r\n";
    const QByteArray second = allByteValues() + "\x0c";
    EXPECT_EQ(printer->write(first), first.size());
    // An empty write returns 0 and adds nothing.
    EXPECT_EQ(printer->write({}), 0);
    EXPECT_EQ(printer->write(second), second.size());
    EXPECT_TRUE(printer->endPage());
    EXPECT_TRUE(printer->endDocument()) << printer->errorString().toStdString();
    EXPECT_TRUE(printer->close());
    // Jobs finish asynchronously, so the test waits before reading the queue's file.
    ASSERT_TRUE(cups->waitForJobs());
    // The two writes arrive joined, with nothing added or changed between or around them.
    EXPECT_EQ(cups->output("Laser").mid(before.size()), first + second);
}

TEST_F(CupsPrintSystemTest, AbortedDocumentPrintsNothing)
{
    const QByteArray before = cups->output("Matricial");
    // The jobsBefore + 2 check below shows that the aborted document still counted as a job
    // although it printed nothing.
    const int jobsBefore = cups->jobCount();
    auto printer = system.openRawPrinter("Matricial", nullptr);
    ASSERT_TRUE(printer);
    ASSERT_TRUE(printer->startDocument("Abortado"));
    ASSERT_EQ(printer->write("nunca impresso"), 14);
    EXPECT_TRUE(printer->abortDocument()) << printer->errorString().toStdString();
    // The printer stays usable for the next document.
    ASSERT_TRUE(printer->startDocument("Seguinte"));
    EXPECT_EQ(printer->write("depois"), 6);
    EXPECT_TRUE(printer->endDocument());
    EXPECT_TRUE(printer->close());
    ASSERT_TRUE(cups->waitForJobs());
    EXPECT_EQ(cups->output("Matricial").mid(before.size()), "depois");
    EXPECT_EQ(cups->jobCount(), jobsBefore + 2);
}

// The printer is destroyed at the end of the block with a document still open, and the queue must
// receive none of its bytes.
TEST_F(CupsPrintSystemTest, ClosingWithAnOpenDocumentAbandonsIt)
{
    const QByteArray before = cups->output("Matricial");
    {
        auto printer = system.openRawPrinter("Matricial", nullptr);
        ASSERT_TRUE(printer);
        ASSERT_TRUE(printer->startDocument("Esquecido"));
        ASSERT_EQ(printer->write("meio documento"), 14);
    }
    ASSERT_TRUE(cups->waitForJobs());
    EXPECT_EQ(cups->output("Matricial").mid(before.size()), "");
}

TEST_F(CupsPrintSystemTest, StepsOutOfOrderFail)
{
    auto printer = system.openRawPrinter("Matricial", nullptr);
    ASSERT_TRUE(printer);
    // Writing before startDocument returns -1, not 0, so a refused write can be told apart from an
    // empty one.
    EXPECT_EQ(printer->write("x"), -1);
    EXPECT_FALSE(printer->startPage());
    EXPECT_FALSE(printer->endDocument());
    EXPECT_FALSE(printer->errorString().isEmpty());
    ASSERT_TRUE(printer->startDocument("Duplo"));
    // A second startDocument while one is open is refused, and close still succeeds with the first
    // document open.
    EXPECT_FALSE(printer->startDocument("Duplo"));
    EXPECT_TRUE(printer->close());
}

TEST_F(CupsPrintSystemTest, UnknownQueueIsNotOpened)
{
    // An empty name is tried as well as an unknown one, and both must fail with a message.
    for (const QString &name : {QStringLiteral("Inexistente"), QString()}) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        EXPECT_FALSE(system.openRawPrinter(name, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CupsWithoutScheduler, ListsNothingAndOpensNothing)
{
    QTemporaryDir dir;
    const QByteArray socket = (dir.path() + "/ninguem.sock").toUtf8();
    // Points libcups at a socket path in a new folder where nothing listens.
    cupsSetServer(socket.constData());
    CupsPrintSystem system;
    EXPECT_TRUE(system.printerNames().isEmpty());
    EXPECT_TRUE(system.defaultPrinterName().isEmpty());
    QString error;
    EXPECT_FALSE(system.openRawPrinter("Matricial", &error));
    // The error names the socket, so it shows which server was tried.
    EXPECT_TRUE(error.contains(QString::fromUtf8(socket))) << error.toStdString();
    // cupsSetServer sets process-wide state; nullptr restores the default so that later tests
    // reach the usual server.
    cupsSetServer(nullptr);
}

} // namespace
