#include "lib/core/uBackgroundTasks.h"

#include "lib/core/UserInterface.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

class TWorkerThread : public QThread
{
public:
    TWorkerThread(TCustomTask *task, bool ownsTask)
        : m_task(task)
        , m_ownsTask(ownsTask)
    {}
    ~TWorkerThread() override
    {
        wait();
        if (m_ownsTask)
            delete m_task;
    }

    TCustomTask *Task() const { return m_task; }

protected:
    void run() override
    {
        // The runner set the state to running before the thread started.
        try {
            m_task->Execute();
            m_task->m_state = TCustomTask::tsFinished;
        } catch (...) {
            m_task->m_error = std::current_exception();
            m_task->m_state = TCustomTask::tsFailed;
        }
    }

private:
    TCustomTask *m_task;
    bool m_ownsTask;
};

QString TCustomTask::MessageOf(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

TCustomBackgroundTaskRunner::TCustomBackgroundTaskRunner() = default;

TCustomBackgroundTaskRunner::~TCustomBackgroundTaskRunner()
{
    WaitAll();
}

void TCustomBackgroundTaskRunner::Run(TCustomTask *task, bool ownsTask)
{
    if (m_terminated)
        throw EInvalidOperation(QStringLiteral("Can't run a task while is terminated"));

    TWorkerThread *thread = nullptr;
    {
        // Checking and claiming the task under one lock: two Run calls on the
        // same task can never both start it.
        QMutexLocker locker(&m_lock);
        const auto state = task->m_state.load();
        if (state == TCustomTask::tsRunning || state == TCustomTask::tsFinished)
            throw EInvalidOperation(QStringLiteral("Can't execute a started or finished Task"));
        task->m_error = nullptr;
        task->m_state = TCustomTask::tsRunning;

        thread = new TWorkerThread(task, ownsTask);
        m_threads.push_back(thread);
    }
    // The hand-back is queued to the application object's thread, the main thread.
    QObject::connect(
        thread,
        &QThread::finished,
        QCoreApplication::instance(),
        [this, thread] { HandBack(thread); },
        Qt::QueuedConnection);
    thread->start();
}

void TCustomBackgroundTaskRunner::RunMany(const std::vector<TCustomTask *> &tasks, bool ownsTasks)
{
    for (TCustomTask *task : tasks)
        Run(task, ownsTasks);
}

void TCustomBackgroundTaskRunner::TerminateAll()
{
    m_terminated = true;
    QMutexLocker locker(&m_lock);
    for (TWorkerThread *thread : m_threads)
        thread->requestInterruption();
}

void TCustomBackgroundTaskRunner::WaitAll()
{
    while (RunningCount() > 0) {
        QThread::msleep(100);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

int TCustomBackgroundTaskRunner::RunningCount() const
{
    QMutexLocker locker(&m_lock);
    return static_cast<int>(m_threads.size());
}

void TCustomBackgroundTaskRunner::HandBack(TWorkerThread *thread)
{
    TCustomTask *task = thread->Task();
    try {
        if (task->State() == TCustomTask::tsFailed) {
            if (task->m_onError) {
                task->m_onError(*task, task->m_error);
            } else {
                bool silent = false;
                try {
                    std::rethrow_exception(task->m_error);
                } catch (const EAbort &) {
                    silent = true;
                } catch (...) {
                }
                if (!silent)
                    ui::userInterface().showMessage(ui::MessageKind::Error,
                                                    QCoreApplication::applicationName(),
                                                    TCustomTask::MessageOf(task->m_error));
            }
        } else if (task->State() == TCustomTask::tsFinished && task->m_onSuccess) {
            task->m_onSuccess(*task);
        }
    } catch (...) {
        // A failing handler must not keep the thread listed (WaitAll would
        // never return); the error goes to the standard error box instead.
        const QString message = TCustomTask::MessageOf(std::current_exception());
        ui::userInterface().showMessage(
            ui::MessageKind::Error, QCoreApplication::applicationName(), message);
    }

    {
        QMutexLocker locker(&m_lock);
        m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), thread), m_threads.end());
    }
    delete thread;
}

namespace {

std::unique_ptr<TBackgroundTaskRunner> &GlobalRunner()
{
    static std::unique_ptr<TBackgroundTaskRunner> runner;
    return runner;
}

} // namespace

TBackgroundTaskRunner *GetBackgroundTaskRunner(bool onlyExisting)
{
    auto &runner = GlobalRunner();
    if (!runner && !onlyExisting)
        runner = std::make_unique<TBackgroundTaskRunner>();
    return runner.get();
}

void ShutdownBackgroundTaskRunner()
{
    auto &runner = GlobalRunner();
    if (!runner)
        return;
    runner->TerminateAll();
    runner.reset();
}
