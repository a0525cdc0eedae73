/*
 * Builds each log event and hands it to the logger's appenders. Configuration reads the level, the
 * trace flag and the appender names, and collects a warning for each bad value. Those warnings are
 * written through every appender once the list is complete. Log fills the event's origin fields,
 * drops events above the logger's level, and hands the rest to each appender in order. Appender
 * errors are swallowed unless raising is switched on. NewLogger builds a logger from
 * "logger.conf", and GetLogger keeps one per process behind a mutex but creates it outside that
 * mutex.
 */
#include "lib/core/uLoggerImpl.h"

#include "lib/core/Formatting.h"
#include "lib/core/UserInterface.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLogAppenders.h"
#include "platform/os/Executable.h"
#include "platform/os/Host.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// Indexed by the TLogLevel value, so the order must match the LogLevel constants 0 to 7.
const char *const kLevelNames[]
    = {"OFF", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "DEBUG2", "ALL"};

QString configurationWarning(const QString &key, const QString &value, const QString &used)
{
    return QStringLiteral("Valor inválido na configuração do log: %1=%2; usado %3")
        .arg(key, value, used);
}

// Where an event comes from, in the fields the event does not fill itself.
void stampOrigin(ILoggingEvent &event)
{
    // A name of blanks counts as missing. Fields the caller already set are kept.
    if (event.GetExeName().trimmed().isEmpty())
        event.SetExeName(platform::os::executablePath());
    if (event.GetComputerName().trimmed().isEmpty())
        event.SetComputerName(GetLocalComputerName());
    // -1 is what the TLoggingEvent constructor leaves when the id is unset.
    if (event.GetProcessId() == -1)
        event.SetProcessId(qint32(platform::os::processId()));
}

} // namespace

QString LogLevelToStr(int level)
{
    // Guards the array index: a negative level or one above 7 yields the empty text.
    if (level < 0 || level > LogLevel::All)
        return QString();
    return QLatin1String(kLevelNames[level]);
}

TLogLevel StrToLogLevel(const QString &text)
{
    // Starts at Fatal, so "OFF" never matches and raises like an unknown name. A configured "OFF"
    // therefore ends up as ERROR with a warning.
    for (int level = LogLevel::Fatal; level <= LogLevel::All; ++level) {
        if (text.compare(QLatin1String(kLevelNames[level]), Qt::CaseInsensitive) == 0)
            return TLogLevel(level);
    }
    throw uAppCore::EArgumentoInvalido(QStringLiteral("LogLevel inválido"));
}

QString GetLocalComputerName()
{
    return platform::os::computerName();
}

QString ExceptionClassName(const std::exception &exception)
{
    const char *mangled = typeid(exception).name();
    int status = 0;
    // When demangling fails, status is non-zero and the raw typeid name is used. std::free accepts
    // the null that a failure returns.
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    // Only the part before the first "<" is searched for "::", so template arguments keep their
    // scopes. "ns::Box<std::string>" gives "Box<std::string>", and "uAppCore::EArgumentoInvalido"
    // gives "EArgumentoInvalido".
    const qsizetype templateStart = name.indexOf(QLatin1Char('<'));
    const qsizetype scope
        = name.lastIndexOf(QLatin1String("::"), templateStart < 0 ? -1 : templateStart);
    return scope < 0 ? name : name.mid(scope + 2);
}

QString ExceptionText(const std::exception &exception)
{
    QString message;
    // The program's own Exception supplies message(); any other std::exception uses what(), read
    // as UTF-8.
    if (const auto *own = dynamic_cast<const Exception *>(&exception))
        message = own->message();
    else
        message = QString::fromUtf8(exception.what());
    return ExceptionClassName(exception) + QStringLiteral(": ") + message;
}

// --- TLoggingEvent -----------------------------------------------------------

TLoggingEvent::TLoggingEvent(TLogLevel level,
                             const QString &message,
                             std::shared_ptr<ILogger> logger,
                             std::shared_ptr<IBundle> data,
                             const std::exception *exception)
    : m_level(level)
    , m_message(message)
    , m_exception(exception)
    , m_timeStamp(QDateTime::currentDateTime())
    , m_logger(std::move(logger))
    , m_data(std::move(data))
{}

// --- TAppenderList -----------------------------------------------------------

void TAppenderList::Add(std::shared_ptr<IAppender> appender)
{
    m_items.push_back(std::move(appender));
}

std::shared_ptr<IAppender> TAppenderList::Get(int index) const
{
    // An out-of-range index raises EListError instead of reading past the vector.
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)];
}

int TAppenderList::Count() const
{
    return int(m_items.size());
}

// --- TLogger -----------------------------------------------------------------

TLogger::TLogger(std::shared_ptr<IConfiguration> configuration)
{
    // Without a configuration the level stays Off (0). Every event level (1 to 7) is above it, so
    // all events are dropped; GetLogger relies on this for its silent logger.
    if (configuration)
        configure(*configuration);
}

TLogger::~TLogger() = default;

std::shared_ptr<TLogger> TLogger::Create(std::shared_ptr<IConfiguration> configuration)
{
    return std::make_shared<TLogger>(std::move(configuration));
}

void TLogger::configure(IConfiguration &configuration)
{
    QStringList warnings;

    const QString levelText
        = configuration.GetStringDef(QStringLiteral("level"), QStringLiteral("ERROR"));
    try {
        m_level = StrToLogLevel(levelText);
    } catch (const uAppCore::EArgumentoInvalido &) {
        m_level = LogLevel::Error;
        warnings.append(
            configurationWarning(QStringLiteral("level"), levelText, QStringLiteral("ERROR")));
    }

    const QString traceKey = QStringLiteral("stack_trace_enabled");
    bool trace = false;
    // An absent key gives false with no warning. The check below runs only for a value that is
    // present.
    if (configuration.Contains(traceKey)) {
        // Both defaults give the same answer only when the value converts.
        trace = configuration.GetBooleanDef(traceKey, false);
        // A value that does not convert returns each default in turn (false, then true). The
        // mismatch flags it, and trace stays false.
        if (trace != configuration.GetBooleanDef(traceKey, true))
            warnings.append(configurationWarning(
                traceKey, configuration.GetString(traceKey), QStringLiteral("False")));
    }
    m_stackTraceEnabled = trace;

    const QString appenderText
        = configuration.GetStringDef(QStringLiteral("appender"), QStringLiteral("FileAppender"));
    // Each piece is trimmed. An empty or unknown name fails inside addAppender, shows a message
    // and adds nothing.
    for (const QString &piece : TString::Split(QStringLiteral(","), appenderText))
        addAppender(piece.trimmed(), configuration, warnings);
    // Reached when no named appender could be created. If FileAppender fails here too, the logger
    // runs with no appenders and the warnings reach nobody.
    if (m_appenders.Count() == 0) {
        warnings.append(configurationWarning(
            QStringLiteral("appender"), appenderText, QStringLiteral("FileAppender")));
        addAppender(QStringLiteral("FileAppender"), configuration, warnings);
    }

    // Warnings are sent only after every appender is in place, so each appender receives all of
    // them. This includes warnings raised while configuring an appender listed later.
    for (const QString &warning : std::as_const(warnings))
        warnAboutConfiguration(warning);
}

void TLogger::addAppender(const QString &name, IConfiguration &configuration, QStringList &warnings)
{
    try {
        // The subset strips the prefix, so "appender.FileAppender.MaxFileSize" reaches the
        // appender as "MaxFileSize".
        const auto subset = configuration.Subset(QStringLiteral("appender.") + name);
        auto appender = CreateAppender(name);
        appender->Configure(*subset);
        // Only TCustomAppender descendants collect warnings; other appender kinds contribute none.
        if (auto *custom = dynamic_cast<TCustomAppender *>(appender.get()))
            warnings.append(custom->TakeConfigurationWarnings());
        // The appender is added only after creation and Configure both succeed. A failure goes to
        // the user interface, not to the log.
        m_appenders.Add(std::move(appender));
    } catch (const Exception &e) {
        ui::userInterface().showMessage(
            ui::MessageKind::Error, QCoreApplication::applicationName(), e.message());
    } catch (const std::exception &e) {
        ui::userInterface().showMessage(ui::MessageKind::Error,
                                        QCoreApplication::applicationName(),
                                        QString::fromUtf8(e.what()));
    }
}

void TLogger::warnAboutConfiguration(const QString &warning)
{
    // Inside the constructor, where configure runs, weak_from_this is still empty. Events made
    // there carry a null logger.
    TLoggingEvent event(LogLevel::Warn, warning, weak_from_this().lock());
    stampOrigin(event);
    // Calls dispatch directly, skipping the level filter in Log.
    dispatch(event);
}

void TLogger::Enter(const QString &name)
{
    // Enter logs before incrementing and Exit decrements before logging. That way "name()" and its
    // "<-" appear at the same depth, while lines in between are one level deeper.
    if (!m_stackTraceEnabled)
        return;
    Log(LogLevel::Debug, name + QStringLiteral("()"));
    ++m_depth;
}

void TLogger::Exit()
{
    if (!m_stackTraceEnabled)
        return;
    --m_depth;
    Log(LogLevel::Debug, QStringLiteral("<-"));
}

void TLogger::Log(ILoggingEvent &event)
{
    stampOrigin(event);
    // A larger number is less severe. With the level at Error (2), a Warn (3) event is dropped and
    // a Fatal (1) event passes.
    if (event.GetLevel() > m_level)
        return;
    dispatch(event);
}

void TLogger::dispatch(ILoggingEvent &event)
{
    for (int i = 0; i < m_appenders.Count(); ++i) {
        const auto appender = m_appenders.Get(i);
        // With raising on, the first appender that throws stops the loop, so later appenders miss
        // the event.
        if (m_raiseAppenderErrors) {
            appender->Append(event);
            continue;
        }
        try {
            appender->Append(event);
        } catch (...) {
            // A log that cannot be written must not break the operation
            // being logged.
        }
    }
}

void TLogger::Log(TLogLevel level, const QString &message, std::shared_ptr<IBundle> data)
{
    TLoggingEvent event(level, message, weak_from_this().lock(), std::move(data));
    Log(event);
}

void TLogger::Debug(const QString &message, std::shared_ptr<IBundle> data)
{
    Log(LogLevel::Debug, message, std::move(data));
}

void TLogger::Debug2(const QString &message, std::shared_ptr<IBundle> data)
{
    Log(LogLevel::Debug2, message, std::move(data));
}

void TLogger::Info(const QString &message, std::shared_ptr<IBundle> data)
{
    Log(LogLevel::Info, message, std::move(data));
}

void TLogger::Warn(const QString &message, std::shared_ptr<IBundle> data)
{
    Log(LogLevel::Warn, message, std::move(data));
}

void TLogger::Error(const QString &message, std::shared_ptr<IBundle> data)
{
    Log(LogLevel::Error, message, std::move(data));
}

void TLogger::Fatal(const QString &message, std::shared_ptr<IBundle> data)
{
    Log(LogLevel::Fatal, message, std::move(data));
}

void TLogger::LogFormatted(TLogLevel level,
                           const QString &format,
                           const QVariantList &args,
                           std::shared_ptr<IBundle> data)
{
    // Filters before formatting so dropped events cost no Format call; Log checks the level again.
    if (level > m_level)
        return;
    QString message;
    try {
        message = ::Format(format, args);
    } catch (const std::exception &e) {
        // Callers rely on logging never raising: keep the format and say why
        // it could not be filled.
        message = format + QStringLiteral(" [") + ExceptionText(e) + QLatin1Char(']');
    }
    Log(level, message, std::move(data));
}

void TLogger::Debug(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data)
{
    LogFormatted(LogLevel::Debug, format, args, std::move(data));
}

void TLogger::Debug2(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data)
{
    LogFormatted(LogLevel::Debug2, format, args, std::move(data));
}

void TLogger::Info(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data)
{
    LogFormatted(LogLevel::Info, format, args, std::move(data));
}

void TLogger::Warn(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data)
{
    LogFormatted(LogLevel::Warn, format, args, std::move(data));
}

void TLogger::Error(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data)
{
    LogFormatted(LogLevel::Error, format, args, std::move(data));
}

void TLogger::Fatal(const QString &format, const QVariantList &args, std::shared_ptr<IBundle> data)
{
    LogFormatted(LogLevel::Fatal, format, args, std::move(data));
}

void TLogger::LogException(const std::exception &exception, std::shared_ptr<IBundle> data)
{
    // The event holds only a pointer to the exception, which is valid just for the duration of
    // Log.
    TLoggingEvent event(LogLevel::Error,
                        ExceptionText(exception),
                        weak_from_this().lock(),
                        std::move(data),
                        &exception);
    Log(event);
}

// --- process logger ----------------------------------------------------------

std::shared_ptr<ILogger> NewLogger(std::shared_ptr<IConfiguration> parent)
{
    auto loaded = TConfiguration::Create();
    const QString fileName = platform::os::executableFolder() + QStringLiteral("logger.conf");
    QString loadError;
    // A missing file leaves the configuration empty, so every default applies: ERROR level and a
    // FileAppender.
    if (QFileInfo::exists(fileName)) {
        try {
            loaded->LoadFromFile(fileName);
        } catch (const Exception &e) {
            // A load failure is held back until a logger exists to write it.
            loadError = e.message();
        }
    }
    std::shared_ptr<IConfiguration> configuration = loaded;
    if (parent) {
        // The file's entries are copied into the parent, and the parent then configures the
        // logger.
        parent->AssignText(*loaded);
        configuration = parent;
    }
    auto logger = TLogger::Create(configuration);
    // By now the logger is held by a shared pointer, so this warning event refers to it.
    if (!loadError.isEmpty())
        logger->warnAboutConfiguration(loadError);
    return logger;
}

void NewLogger(std::shared_ptr<IConfiguration> parent, std::shared_ptr<ILogger> &logger)
{
    logger = NewLogger(std::move(parent));
}

namespace {

QMutex &processLoggerLock()
{
    // Function-local statics are initialised once, on first call, even with threads racing.
    static QMutex lock;
    return lock;
}

std::shared_ptr<ILogger> &processLogger()
{
    static std::shared_ptr<ILogger> logger;
    return logger;
}

} // namespace

std::shared_ptr<ILogger> GetLogger()
{
    {
        QMutexLocker lock(&processLoggerLock());
        // Fast path once the logger exists; the lock covers only the check and the copy.
        if (processLogger())
            return processLogger();
    }
    // Making the logger may show a message box about a bad appender, whose
    // event loop can run code that logs. The lock is not held meanwhile (it
    // would deadlock), and such a nested call gets a silent logger instead
    // of making, and showing its errors, a second time.
    thread_local bool creating = false;
    // Thread-local, so it detects only a nested call on the same thread. Other threads can each
    // make a logger at the same time, and the check below keeps just one.
    if (creating)
        return TLogger::Create();
    creating = true;
    std::shared_ptr<ILogger> made;
    try {
        made = NewLogger();
    } catch (...) {
        // Clears the flag before rethrowing so that a later GetLogger tries again instead of
        // returning silent loggers forever.
        creating = false;
        throw;
    }
    creating = false;
    QMutexLocker lock(&processLoggerLock());
    // Another thread may have stored its logger in the meantime. The first one stored wins, and
    // the loggers made by other threads are discarded.
    if (!processLogger())
        processLogger() = std::move(made);
    return processLogger();
}

void GetLogger(std::shared_ptr<ILogger> &logger)
{
    logger = GetLogger();
}

void ResetLogger()
{
    QMutexLocker lock(&processLoggerLock());
    // Callers already holding the old logger keep it alive through their own pointers.
    processLogger().reset();
}
