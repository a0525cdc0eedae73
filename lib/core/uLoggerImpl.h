#pragma once

// The diagnostic trace of the whole program. GetLogger() gives the process's
// logger, configured from "logger.conf" in the executable's folder; it has a
// level, a list of appenders (lib/core/uLogAppenders.h) and an optional
// enter/leave trace. Logging never raises into the caller unless
// SetRaiseAppenderErrors(true) was called.
//
//     GetLogger()->Info("Manifesto enviado");
//     GetLogger()->Debug("Lote %d", {lote});
//     GetLogger()->LogException(e);

#include "lib/core/uBundle.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

// Levels: a smaller number is more severe. An event passes a logger (or an
// appender) when its level is less than or equal to the logger's level (the
// appender's threshold).
using TLogLevel = quint8;
namespace LogLevel {
inline constexpr TLogLevel Off = 0;
inline constexpr TLogLevel Fatal = 1;
inline constexpr TLogLevel Error = 2;
inline constexpr TLogLevel Warn = 3;
inline constexpr TLogLevel Info = 4;
inline constexpr TLogLevel Debug = 5;
inline constexpr TLogLevel Debug2 = 6;
inline constexpr TLogLevel All = 7;
} // namespace LogLevel

// "OFF", "FATAL", ... "ALL"; the empty text above 7.
QString LogLevelToStr(int level);
// "FATAL" 1 ... "ALL" 7, compared without regard to case; anything else
// ("OFF" and the empty text included) raises EArgumentoInvalido "LogLevel inválido".
TLogLevel StrToLogLevel(const QString &text);

// The network name of this computer.
QString GetLocalComputerName();

// The class name of an exception without its namespace ("EValidationError"),
// and the text "%e" and LogException write: class name, ": " and the message.
QString ExceptionClassName(const std::exception &exception);
QString ExceptionText(const std::exception &exception);

class ILogger;

// One log record.
class ILoggingEvent
{
public:
    virtual ~ILoggingEvent() = default;
    virtual QString GetComputerName() const = 0;
    virtual void SetComputerName(const QString &value) = 0;
    virtual std::shared_ptr<IBundle> GetData() const = 0;
    virtual void SetData(std::shared_ptr<IBundle> value) = 0;
    // The exception being logged, or null; not owned by the event.
    virtual const std::exception *GetException() const = 0;
    virtual void SetException(const std::exception *value) = 0;
    virtual TLogLevel GetLevel() const = 0;
    virtual void SetLevel(TLogLevel value) = 0;
    virtual std::shared_ptr<ILogger> GetLogger() const = 0;
    virtual QString GetMessage() const = 0;
    virtual void SetMessage(const QString &value) = 0;
    virtual QDateTime GetTimeStamp() const = 0;
    virtual void SetTimeStamp(const QDateTime &value) = 0;
    virtual QString GetExeName() const = 0;
    virtual void SetExeName(const QString &value) = 0;
    virtual qint32 GetProcessId() const = 0;
    virtual void SetProcessId(qint32 value) = 0;
};

class TLoggingEvent : public ILoggingEvent
{
public:
    // Time stamp: now; exe and computer names empty; process id -1.
    TLoggingEvent(TLogLevel level,
                  const QString &message,
                  std::shared_ptr<ILogger> logger = {},
                  std::shared_ptr<IBundle> data = {},
                  const std::exception *exception = nullptr);

    QString GetComputerName() const override { return m_computerName; }
    void SetComputerName(const QString &value) override { m_computerName = value; }
    std::shared_ptr<IBundle> GetData() const override { return m_data; }
    void SetData(std::shared_ptr<IBundle> value) override { m_data = std::move(value); }
    const std::exception *GetException() const override { return m_exception; }
    void SetException(const std::exception *value) override { m_exception = value; }
    TLogLevel GetLevel() const override { return m_level; }
    void SetLevel(TLogLevel value) override { m_level = value; }
    std::shared_ptr<ILogger> GetLogger() const override { return m_logger; }
    QString GetMessage() const override { return m_message; }
    void SetMessage(const QString &value) override { m_message = value; }
    QDateTime GetTimeStamp() const override { return m_timeStamp; }
    void SetTimeStamp(const QDateTime &value) override { m_timeStamp = value; }
    QString GetExeName() const override { return m_exeName; }
    void SetExeName(const QString &value) override { m_exeName = value; }
    qint32 GetProcessId() const override { return m_processId; }
    void SetProcessId(qint32 value) override { m_processId = value; }

private:
    TLogLevel m_level;
    QString m_message;
    const std::exception *m_exception;
    QDateTime m_timeStamp;
    std::shared_ptr<ILogger> m_logger;
    std::shared_ptr<IBundle> m_data;
    QString m_exeName;
    QString m_computerName;
    qint32 m_processId = -1;
};

class IAppender;

// The logger's appenders, in the order of addition.
class TAppenderList
{
public:
    void Add(std::shared_ptr<IAppender> appender);
    std::shared_ptr<IAppender> Get(int index) const;
    int Count() const;

private:
    std::vector<std::shared_ptr<IAppender>> m_items;
};

class ILogger
{
public:
    virtual ~ILogger() = default;

    virtual TAppenderList &GetAppenders() = 0;
    virtual void SetLevel(TLogLevel level) = 0;
    virtual bool GetStackTraceEnabled() const = 0;
    virtual void SetStackTraceEnabled(bool value) = 0;
    // With the trace enabled: logs name + "()" at DEBUG and indents what
    // follows by one level; Exit goes back a level and logs "<-".
    virtual void Enter(const QString &name) = 0;
    virtual void Exit() = 0;
    // Dispatches a ready event (fills its exe name, computer name and
    // process id when missing).
    virtual void Log(ILoggingEvent &event) = 0;
    virtual void Log(TLogLevel level, const QString &message, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual void Debug(const QString &message, std::shared_ptr<IBundle> data = {}) = 0;
    virtual void Debug2(const QString &message, std::shared_ptr<IBundle> data = {}) = 0;
    virtual void Info(const QString &message, std::shared_ptr<IBundle> data = {}) = 0;
    virtual void Warn(const QString &message, std::shared_ptr<IBundle> data = {}) = 0;
    virtual void Error(const QString &message, std::shared_ptr<IBundle> data = {}) = 0;
    virtual void Fatal(const QString &message, std::shared_ptr<IBundle> data = {}) = 0;
    // The message is Format(format, args) (lib/core/Formatting.h).
    virtual void
    Debug(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual void
    Debug2(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual void
    Info(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual void
    Warn(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual void
    Error(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual void
    Fatal(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data = {})
        = 0;
    // An ERROR event with the exception's class name, ": " and its message.
    virtual void LogException(const std::exception &exception, std::shared_ptr<IBundle> data = {})
        = 0;
    virtual int GetDepth() const = 0;
    virtual bool GetRaiseAppenderErrors() const = 0;
    virtual void SetRaiseAppenderErrors(bool value) = 0;
};

std::shared_ptr<ILogger> NewLogger(std::shared_ptr<IConfiguration> parent);

class TLogger : public ILogger, public std::enable_shared_from_this<TLogger>
{
public:
    // Reads "level" (default "ERROR"), "stack_trace_enabled" (default false)
    // and "appender" (default "FileAppender", a comma-separated list; each
    // appender configures itself from the keys "appender.<name>.*"). Without
    // a configuration the logger has no appenders and level 0. A bad value
    // never stops the logger: the default is used and one warning logged.
    explicit TLogger(std::shared_ptr<IConfiguration> configuration = {});
    ~TLogger() override;

    // Makes a TLogger held by a shared pointer (events refer to their logger).
    static std::shared_ptr<TLogger> Create(std::shared_ptr<IConfiguration> configuration = {});

    TAppenderList &GetAppenders() override { return m_appenders; }
    void SetLevel(TLogLevel level) override { m_level = level; }
    bool GetStackTraceEnabled() const override { return m_stackTraceEnabled; }
    void SetStackTraceEnabled(bool value) override { m_stackTraceEnabled = value; }
    void Enter(const QString &name) override;
    void Exit() override;
    void Log(ILoggingEvent &event) override;
    void Log(TLogLevel level, const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Debug(const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Debug2(const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Info(const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Warn(const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Error(const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Fatal(const QString &message, std::shared_ptr<IBundle> data = {}) override;
    void Debug(const QString &format,
               const QVariantList &args,
               std::shared_ptr<IBundle> data = {}) override;
    void Debug2(const QString &format,
                const QVariantList &args,
                std::shared_ptr<IBundle> data = {}) override;
    void Info(const QString &format,
              const QVariantList &args,
              std::shared_ptr<IBundle> data = {}) override;
    void Warn(const QString &format,
              const QVariantList &args,
              std::shared_ptr<IBundle> data = {}) override;
    void Error(const QString &format,
               const QVariantList &args,
               std::shared_ptr<IBundle> data = {}) override;
    void Fatal(const QString &format,
               const QVariantList &args,
               std::shared_ptr<IBundle> data = {}) override;
    void LogException(const std::exception &exception, std::shared_ptr<IBundle> data = {}) override;
    int GetDepth() const override { return m_depth; }
    bool GetRaiseAppenderErrors() const override { return m_raiseAppenderErrors; }
    void SetRaiseAppenderErrors(bool value) override { m_raiseAppenderErrors = value; }

private:
    friend std::shared_ptr<ILogger> NewLogger(std::shared_ptr<IConfiguration> parent);

    void configure(IConfiguration &configuration);
    void addAppender(const QString &name, IConfiguration &configuration, QStringList &warnings);
    void LogFormatted(TLogLevel level,
                      const QString &format,
                      const QVariantList &args,
                      std::shared_ptr<IBundle> data);
    // Writes a warning about the configuration to every appender, whatever
    // the level (the level itself may be the bad value).
    void warnAboutConfiguration(const QString &warning);
    void dispatch(ILoggingEvent &event);

    TAppenderList m_appenders;
    std::atomic<TLogLevel> m_level{LogLevel::Off};
    std::atomic<int> m_depth{0};
    std::atomic<bool> m_raiseAppenderErrors{false};
    std::atomic<bool> m_stackTraceEnabled{false};
};

// A logger configured from "logger.conf" in the executable's folder. With a
// parent configuration the file's entries are merged into it and the parent
// configures the logger.
std::shared_ptr<ILogger> NewLogger(std::shared_ptr<IConfiguration> parent = {});
void NewLogger(std::shared_ptr<IConfiguration> parent, std::shared_ptr<ILogger> &logger);

// The process's logger, made by NewLogger on first use and kept for the run.
// A call made while that first logger is being made (from the event loop of a
// message box it shows) gets a logger without appenders.
std::shared_ptr<ILogger> GetLogger();
void GetLogger(std::shared_ptr<ILogger> &logger);
// Drops the process's logger; the next GetLogger reads "logger.conf" again.
void ResetLogger();
