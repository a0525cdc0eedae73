#pragma once

// Small units of work run on worker threads, one thread per task. A task's
// outcome comes back on the main thread through its success or error handler,
// carried by Qt's queued invocation, so handlers may touch user-interface
// objects.

#include "lib/core/SysErrors.h"

#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QThread;

class TCustomTask
{
public:
    enum TTaskState : quint8 {
        tsNew = 0,
        tsRunning = 1,
        tsFinished = 2,
        tsFailed = 4,
    };

    using TSuccessHandler = std::function<void(TCustomTask &task)>;
    using TErrorHandler = std::function<void(TCustomTask &task, std::exception_ptr error)>;

    TCustomTask() = default;
    virtual ~TCustomTask() = default;
    TCustomTask(const TCustomTask &) = delete;
    TCustomTask &operator=(const TCustomTask &) = delete;

    // The work itself; runs on the worker thread.
    virtual void Execute() = 0;

    void SetOnSuccess(TSuccessHandler handler) { m_onSuccess = std::move(handler); }
    void SetOnError(TErrorHandler handler) { m_onError = std::move(handler); }
    void SetResult(std::optional<QJsonObject> result) { m_result = std::move(result); }

    const std::optional<QJsonObject> &Result() const { return m_result; }
    TTaskState State() const { return m_state.load(); }
    // What ended a failed task; null otherwise.
    std::exception_ptr Error() const { return m_error; }

    // The message of a caught error, whatever its class.
    static QString MessageOf(std::exception_ptr error);

private:
    friend class TCustomBackgroundTaskRunner;
    friend class TWorkerThread;

    std::optional<QJsonObject> m_result;
    TSuccessHandler m_onSuccess;
    std::atomic<TTaskState> m_state{tsNew};
    TErrorHandler m_onError;
    std::exception_ptr m_error;
};

class TWorkerThread;

class TCustomBackgroundTaskRunner
{
public:
    TCustomBackgroundTaskRunner();
    // Waits for every running task's hand-back (WaitAll).
    virtual ~TCustomBackgroundTaskRunner();
    TCustomBackgroundTaskRunner(const TCustomBackgroundTaskRunner &) = delete;
    TCustomBackgroundTaskRunner &operator=(const TCustomBackgroundTaskRunner &) = delete;

    // Starts the task on a thread of its own. A task already running or
    // finished is refused; a new or failed one is (re)started. With ownsTask
    // the runner deletes the task after its hand-back.
    void Run(TCustomTask *task, bool ownsTask);
    // Run for each task in order; the first refusal stops the rest.
    void RunMany(const std::vector<TCustomTask *> &tasks, bool ownsTasks);
    // Refuses further tasks and asks the running threads to stop (a task may
    // ignore the request and run to its end).
    void TerminateAll();
    // Returns when every task has been handed back. Call it on the main
    // thread: it lets the event loop deliver the hand-backs while it waits.
    void WaitAll();

    bool Terminated() const { return m_terminated.load(); }
    int RunningCount() const;

private:
    void HandBack(TWorkerThread *thread);

    std::vector<TWorkerThread *> m_threads;
    mutable QMutex m_lock;
    std::atomic<bool> m_terminated{false};
};

class TBackgroundTaskRunner : public TCustomBackgroundTaskRunner
{
};

// The process-wide runner: made on the first GetBackgroundTaskRunner(false);
// GetBackgroundTaskRunner(true) only returns the current one (possibly null).
TBackgroundTaskRunner *GetBackgroundTaskRunner(bool onlyExisting = false);
// Program end: TerminateAll, then destroy (waiting for the threads).
void ShutdownBackgroundTaskRunner();
