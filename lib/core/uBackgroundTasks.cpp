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
    ~TWorkerThread() override { wait(); }

    TCustomTask *Task() const { return m_task; }
    // Guarded by the runner's lock: ownership may pass to a later run of the task.
    bool OwnsTask() const { return m_ownsTask; }
    void SetOwnsTask(bool owns) { m_ownsTask = owns; }
    // How this run ended. The task's own state may already belong to a later
    // run (a failed task started again before this hand-back).
    TCustomTask::TTaskState Outcome() const { return m_outcome; }
    std::exception_ptr Error() const { return m_error; }

protected:
    void run() override
    {
        // The runner set the state to running before the thread started.
        try {
            m_task->Execute();
            m_outcome = TCustomTask::tsFinished;
        } catch (...) {
            m_error = std::current_exception();
            m_outcome = TCustomTask::tsFailed;
            m_task->m_error = m_error;
        }
        m_task->m_state = m_outcome;
    }

private:
    TCustomTask *m_task;
    bool m_ownsTask;
    TCustomTask::TTaskState m_outcome = TCustomTask::tsRunning;
    std::exception_ptr m_error;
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
    // Checking, claiming and starting the task under one lock: two Run calls
    // on the same task can never both start it, and a TerminateAll that runs
    // meanwhile finds the thread started, so its request to stop is not lost.
    QMutexLocker locker(&m_lock);
    if (m_terminated)
        throw EInvalidOperation(QStringLiteral("Can't run a task while is terminated"));
    const auto state = task->m_state.load();
    if (state == TCustomTask::tsRunning || state == TCustomTask::tsFinished)
        throw EInvalidOperation(QStringLiteral("Can't execute a started or finished Task"));
    task->m_error = nullptr;
    task->m_state = TCustomTask::tsRunning;

    auto *thread = new TWorkerThread(task, ownsTask);
    m_threads.push_back(thread);
    // The hand-back is queued to the application object's thread, the main
    // thread; it takes the lock only when the event loop delivers it.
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
    QMutexLocker locker(&m_lock);
    m_terminated = true;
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
        if (thread->Outcome() == TCustomTask::tsFailed) {
            if (task->m_onError) {
                task->m_onError(*task, thread->Error());
            } else {
                bool silent = false;
                try {
                    std::rethrow_exception(thread->Error());
                } catch (const EAbort &) {
                    silent = true;
                } catch (...) {
                }
                if (!silent)
                    ui::userInterface().showMessage(ui::MessageKind::Error,
                                                    QCoreApplication::applicationName(),
                                                    TCustomTask::MessageOf(thread->Error()));
            }
        } else if (thread->Outcome() == TCustomTask::tsFinished && task->m_onSuccess) {
            task->m_onSuccess(*task);
        }
    } catch (...) {
        // A failing handler must not keep the thread listed (WaitAll would
        // never return); the error goes to the standard error box instead.
        const QString message = TCustomTask::MessageOf(std::current_exception());
        ui::userInterface().showMessage(
            ui::MessageKind::Error, QCoreApplication::applicationName(), message);
    }

    bool deleteTask = false;
    {
        QMutexLocker locker(&m_lock);
        m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), thread), m_threads.end());
        if (thread->OwnsTask()) {
            // A task run again (say from its own error handler) is still in use:
            // the later run takes it over and frees it after its own hand-back.
            const auto again = std::find_if(m_threads.begin(),
                                            m_threads.end(),
                                            [task](TWorkerThread *t) { return t->Task() == task; });
            if (again != m_threads.end())
                (*again)->SetOwnsTask(true);
            else
                deleteTask = true;
        }
    }
    delete thread;
    if (deleteTask)
        delete task;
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
