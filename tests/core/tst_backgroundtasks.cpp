/*
 * Checks the background task runner: Execute runs on a worker thread, and the success or error
 * handler is called back on the main thread. A task moves from new to finished or failed. A
 * started or finished task is refused, while a failed one may run again. Tasks created with new
 * are passed with true and never deleted by the tests; the retry test counts exactly one
 * destruction. Further tests cover concurrent Run calls, hand-back order, WaitAll, TerminateAll,
 * the runner's destructor and the process-wide runner.
 */
#include "lib/core/uBackgroundTasks.h"

#include "tests/support/ui/ScriptedUserInterface.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A task that runs the given work, remembering the thread it ran on.
class LambdaTask : public TCustomTask
{
public:
    // The thread and the count are atomics because Execute writes them on a worker thread while
    // the test reads them on the main thread.
    explicit LambdaTask(std::function<void(LambdaTask &)> work = {})
        : m_work(std::move(work))
    {}

    void Execute() override
    {
        // Recorded before the work runs, so a task whose work throws still reports its thread and
        // execution count.
        m_thread = QThread::currentThread();
        ++m_executions;
        if (m_work)
            m_work(*this);
    }

    QThread *thread() const { return m_thread; }
    int executions() const { return m_executions; }

private:
    std::function<void(LambdaTask &)> m_work;
    std::atomic<QThread *> m_thread{nullptr};
    std::atomic<int> m_executions{0};
};

QThread *mainThread()
{
    // The thread that owns the application object, where the hand-backs are expected to run.
    return QCoreApplication::instance()->thread();
}

} // namespace

TEST(BackgroundTasks, ResultArrivesOnTheMainThread)
{
    TBackgroundTaskRunner runner;
    LambdaTask task([](LambdaTask &t) { t.SetResult(QJsonObject{{"index", 3}}); });
    QThread *handlerThread = nullptr;
    int calls = 0;
    task.SetOnSuccess([&](TCustomTask &t) {
        handlerThread = QThread::currentThread();
        ++calls;
        // A failed ASSERT here returns only from the handler, not from the test.
        ASSERT_TRUE(t.Result().has_value());
        EXPECT_EQ(t.Result()->value("index").toInt(), 3);
    });
    task.SetOnError(
        [](TCustomTask &, std::exception_ptr) { ADD_FAILURE() << "no error expected"; });

    runner.Run(&task, false);
    runner.WaitAll();

    // WaitAll has returned, so exactly one hand-back must already have run.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handlerThread, mainThread());
    ASSERT_NE(task.thread(), nullptr);
    // Execute must have run on a different thread from the main thread.
    EXPECT_NE(task.thread(), mainThread());
    EXPECT_EQ(task.State(), TCustomTask::tsFinished);
    EXPECT_EQ(runner.RunningCount(), 0);
}

TEST(BackgroundTasks, ErrorArrivesOnTheMainThread)
{
    TBackgroundTaskRunner runner;
    LambdaTask task([](LambdaTask &) { throw Exception(QStringLiteral("falhou X")); });
    QThread *handlerThread = nullptr;
    QString message;
    task.SetOnSuccess([](TCustomTask &) { ADD_FAILURE() << "no success expected"; });
    task.SetOnError([&](TCustomTask &t, std::exception_ptr error) {
        handlerThread = QThread::currentThread();
        // MessageOf takes the text out of the captured exception.
        message = TCustomTask::MessageOf(error);
        // The state is already failed by the time the error handler runs.
        EXPECT_EQ(t.State(), TCustomTask::tsFailed);
    });

    runner.Run(&task, false);
    runner.WaitAll();

    EXPECT_EQ(message, QStringLiteral("falhou X"));
    EXPECT_EQ(handlerThread, mainThread());
}

TEST(BackgroundTasks, ErrorWithoutHandlerIsShownUnlessSilent)
{
    testsupport::ScriptedUserInterfaceScope ui;
    TBackgroundTaskRunner runner;
    runner.Run(new LambdaTask([](LambdaTask &) { throw Exception(QStringLiteral("sem handler")); }),
               true);
    runner.Run(new LambdaTask([](LambdaTask &) { throw EAbort(); }), true);
    runner.WaitAll();

    // Both tasks throw. Only the ordinary exception is shown, because EAbort produces no message.
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(ui->messages()[0].text, QStringLiteral("sem handler"));
}

TEST(BackgroundTasks, StartedOrFinishedTaskIsRefusedFailedOneRunsAgain)
{
    TBackgroundTaskRunner runner;
    QSemaphore release;
    bool fail = true;
    LambdaTask task([&](LambdaTask &) {
        // Blocks the task inside Execute, so the second Run comes while it is still running.
        release.acquire();
        if (fail)
            throw Exception(QStringLiteral("primeira"));
    });
    task.SetOnError([](TCustomTask &, std::exception_ptr) {});

    runner.Run(&task, false);
    try {
        runner.Run(&task, false);
        ADD_FAILURE() << "second Run of a running task was accepted";
    } catch (const EInvalidOperation &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't execute a started or finished Task"));
    }
    release.release();
    runner.WaitAll();
    EXPECT_EQ(task.State(), TCustomTask::tsFailed);

    // The task is not running at this point, so the plain bool is written before the worker reads
    // it.
    fail = false;
    runner.Run(&task, false); // a failed task may be run anew
    release.release();
    runner.WaitAll();
    EXPECT_EQ(task.State(), TCustomTask::tsFinished);
    EXPECT_EQ(task.executions(), 2);

    // A finished task is refused like a running one.
    EXPECT_THROW(runner.Run(&task, false), EInvalidOperation);
}

// A retry from the task's own error handler: the first run's hand-back must
// neither free the owned task under the second run nor report that run's outcome.
TEST(BackgroundTasks, OwnedTaskRunAgainFromItsErrorHandler)
{
    struct Record
    {
        std::atomic<int> destroyed{0};
        // -1 means the second run has not reached its check yet.
        std::atomic<int> destroyedDuringSecondRun{-1};
        QSemaphore secondMayEnd;
        QStringList handBacks;
    } record;

    class RetriedTask : public TCustomTask
    {
    public:
        explicit RetriedTask(Record &record)
            : m_record(&record)
        {}
        ~RetriedTask() override { ++m_record->destroyed; }
        void Execute() override
        {
            // The first run throws. The second run then waits for the error handler to start it
            // and release the semaphore, so it is still running while the first run's hand-back
            // finishes.
            if (++m_runs == 1)
                throw Exception(QStringLiteral("primeira"));
            // Only locals from here on: the record outlives the task.
            Record *record = m_record;
            record->secondMayEnd.acquire();
            QThread::msleep(150); // room for a stray hand-back to free the task
            record->destroyedDuringSecondRun = record->destroyed.load();
        }

    private:
        Record *m_record;
        std::atomic<int> m_runs{0};
    };

    TBackgroundTaskRunner runner;
    auto *task = new RetriedTask(record);
    task->SetOnError([&](TCustomTask &t, std::exception_ptr error) {
        record.handBacks << QStringLiteral("erro: ") + TCustomTask::MessageOf(error);
        // Runs again on the main thread with false. The ownership from the first Run is expected
        // to pass to this run, not end with it.
        runner.Run(&t, false);
        record.secondMayEnd.release();
    });
    task->SetOnSuccess([&](TCustomTask &) { record.handBacks << QStringLiteral("sucesso"); });

    runner.Run(task, true);
    runner.WaitAll();

    EXPECT_EQ(record.handBacks, (QStringList{"erro: primeira", "sucesso"}));
    EXPECT_EQ(record.destroyedDuringSecondRun.load(), 0);
    EXPECT_EQ(record.destroyed.load(), 1); // the owner's claim passed to the second run
}

TEST(BackgroundTasks, ConcurrentRunsOfOneTaskStartItOnce)
{
    // Ten rounds give the race between the two threads more chances to show.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TBackgroundTaskRunner runner;
        QSemaphore release;
        LambdaTask task([&](LambdaTask &) { release.acquire(); });
        std::atomic<int> started{0};
        std::atomic<int> refused{0};
        std::atomic<bool> go{false};
        auto attempt = [&] {
            // Both threads spin until go is set, so their Run calls land as close together as
            // possible.
            while (!go) {
            }
            try {
                runner.Run(&task, false);
                ++started;
            } catch (const EInvalidOperation &) {
                ++refused;
            }
        };
        std::thread a(attempt);
        std::thread b(attempt);
        go = true;
        a.join();
        b.join();
        // Two permits are more than the one execution needs, so the task cannot block whatever the
        // outcome of the race.
        release.release(2);
        runner.WaitAll();
        EXPECT_EQ(started.load(), 1);
        EXPECT_EQ(refused.load(), 1);
        EXPECT_EQ(task.executions(), 1);
    }
}

TEST(BackgroundTasks, RunManyHandsBackEachTaskOnceInOrderOfEnding)
{
    TBackgroundTaskRunner runner;
    QSemaphore firstMayEnd;
    QSemaphore secondEnded;
    QStringList order;
    // First waits until second's success handler lets it go. So second must be handed back first,
    // whatever the order in the list.
    auto *first = new LambdaTask([&](LambdaTask &) { firstMayEnd.acquire(); });
    auto *second = new LambdaTask([&](LambdaTask &) { secondEnded.release(); });
    first->SetOnSuccess([&](TCustomTask &) { order << "first"; });
    second->SetOnSuccess([&](TCustomTask &) {
        order << "second";
        firstMayEnd.release();
    });

    runner.RunMany({first, second}, true);
    // Both are expected to count as running at this point, since neither hand-back has run on the
    // main thread yet.
    EXPECT_EQ(runner.RunningCount(), 2);
    runner.WaitAll();

    EXPECT_EQ(order, (QStringList{"second", "first"}));
}

TEST(BackgroundTasks, DestroyingTheRunnerWaitsForHandBacks)
{
    int handedBack = 0;
    {
        TBackgroundTaskRunner runner;
        runner.WaitAll(); // nothing running: returns at once
        auto *task = new LambdaTask([](LambdaTask &) { QThread::msleep(50); });
        task->SetOnSuccess([&](TCustomTask &) { ++handedBack; });
        // Leaving the scope destroys the runner, which must wait for the 50 ms task and deliver
        // its hand-back.
        runner.Run(task, true);
    }
    EXPECT_EQ(handedBack, 1);
}

TEST(BackgroundTasks, TerminatedRunnerRefusesTasks)
{
    TBackgroundTaskRunner runner;
    QSemaphore release;
    int handedBack = 0;
    auto *running = new LambdaTask([&](LambdaTask &) { release.acquire(); });
    running->SetOnSuccess([&](TCustomTask &) { ++handedBack; });
    runner.Run(running, true);

    runner.TerminateAll();
    LambdaTask refused;
    try {
        runner.Run(&refused, false);
        ADD_FAILURE() << "Run after TerminateAll was accepted";
    } catch (const EInvalidOperation &e) {
        // The refused task is never started, so it keeps its new state.
        EXPECT_EQ(e.message(), QStringLiteral("Can't run a task while is terminated"));
    }
    EXPECT_EQ(refused.State(), TCustomTask::tsNew);

    release.release(); // the task already running goes on to its end
    runner.WaitAll();
    EXPECT_EQ(handedBack, 1);
}

TEST(BackgroundTasks, TerminateAllAsksTheRunningTasksToStop)
{
    TBackgroundTaskRunner runner;
    std::atomic<bool> asked{false};
    auto *task = new LambdaTask([&](LambdaTask &) {
        // Polls for the stop request for up to 500 × 10 ms, that is 5 s, and ends early once it
        // sees the request.
        for (int i = 0; i < 500 && !asked; ++i) {
            asked = QThread::currentThread()->isInterruptionRequested();
            if (!asked)
                QThread::msleep(10);
        }
    });
    runner.Run(task, true);
    runner.TerminateAll();
    runner.WaitAll();
    EXPECT_TRUE(asked.load());
}

TEST(BackgroundTasks, ProcessWideRunnerIsMadeOnRequest)
{
    // Cleared first, so a runner left over from an earlier test cannot satisfy the checks. Passing
    // true only queries for an existing runner, while the call with no argument makes one.
    ShutdownBackgroundTaskRunner();
    EXPECT_EQ(GetBackgroundTaskRunner(true), nullptr);
    TBackgroundTaskRunner *runner = GetBackgroundTaskRunner();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(GetBackgroundTaskRunner(true), runner);
    ShutdownBackgroundTaskRunner();
    EXPECT_EQ(GetBackgroundTaskRunner(true), nullptr);
}
