#pragma once

// A private CUPS scheduler for tests. It runs cupsd from a temporary folder,
// listening only on a local socket in that folder, with raw queues whose
// device appends the data of every job to a file of its own. While the object
// lives, libcups in this process (the print system of platform/print, Qt's
// print support) talks to it; afterwards the client settings are restored
// and the scheduler stopped.
//
//     testsupport::print::LocalCups cups({"Matricial"});
//     if (!cups.available())
//         MDFE_SKIP_OR_FAIL_IN_CI() << cups.skipReason();   // tests/support/ci
//     ... print a raw job on "Matricial" ...
//     ASSERT_TRUE(cups.waitForJobs());
//     EXPECT_EQ(cups.output("Matricial"), expected);
//
// When cupsd is not installed or does not start, available() is false and
// skipReason() says why.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

class QProcess;
class QTemporaryDir;

namespace testsupport::print {

class LocalCups
{
public:
    // The first queue is the default one.
    explicit LocalCups(const QStringList &queues);
    ~LocalCups();
    LocalCups(const LocalCups &) = delete;
    LocalCups &operator=(const LocalCups &) = delete;

    bool available() const { return m_available; }
    QString skipReason() const { return m_skipReason; }
    // The scheduler's socket (what CUPS_SERVER names while it runs).
    QString server() const { return m_socket; }

    // What the queue's device received so far, all jobs one after the other.
    QByteArray output(const QString &queue) const;
    // Waits until no job is pending or printing (bounded by the time-out);
    // false when jobs were still active at the end.
    bool waitForJobs(int timeoutMs = 15000) const;
    // Jobs the scheduler knows of in any state, and those that completed.
    int jobCount() const;
    int completedJobCount() const;

private:
    bool start(const QStringList &queues);
    QString outputPath(const QString &queue) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QString m_socket;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    bool m_available = false;
    QString m_skipReason;
};

// A test suite that shares one scheduler with the queues "Matricial" (the
// default) and "Laser"; every test is skipped with the reason when it cannot
// run (and fails under CI=true, which provides the scheduler).
class LocalCupsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static LocalCups *cups;
};

} // namespace testsupport::print
