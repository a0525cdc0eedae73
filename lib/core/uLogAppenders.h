#pragma once

// Destinations of the logger's events (appenders), the layouts that turn an
// event into text, and the registry through which "logger.conf" names the
// appenders. The one appender kind writes UTF-8 files with a byte-order mark
// and moves a file aside once it has grown past a size limit.

#include "lib/core/uLoggerImpl.h"

#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IAppender
{
public:
    virtual ~IAppender() = default;
    // Reads the appender's settings from a configuration whose keys are
    // already relative to the appender ("FileName", not "appender.X.FileName").
    virtual void Configure(IConfiguration &configuration) = 0;
    // Writes the event when its level passes the threshold.
    virtual void Append(const ILoggingEvent &event) = 0;
    virtual void SetThreshold(TLogLevel level) = 0;
};

class ILayout
{
public:
    virtual ~ILayout() = default;
    virtual QString Format(const ILoggingEvent &event) const = 0;
};

class TCustomLayout : public ILayout
{
};

// dd/mm/yyyy hh:nn:ss,zzz [LEVEL] message CR LF
class TSimpleLayout : public TCustomLayout
{
public:
    QString Format(const ILoggingEvent &event) const override;
};

// Literal text with conversions: %m message (indented two blanks per depth
// of the enter/leave trace), %p level, %e exception, %C computer, %E
// executable, %D data lines, %P process id, %d or %d{format} time stamp, %n
// CR LF. Flags between "%" and the letter follow Format: "-" left-aligns, a
// number is the width, "." and a number the precision.
class TPatternLayout : public TCustomLayout
{
public:
    static inline const QString DefaultPattern
        = QStringLiteral("%d{dd/mm/yyyy hh:nn:ss,zzz} [%5p] [%5P] %m%n%D");

    // A blank pattern is "%m%n"; a "%" without a letter after it, or a width
    // or precision above kMaxFormatWidth (Formatting.h), raises ERangeError.
    explicit TPatternLayout(const QString &pattern);

    QString Format(const ILoggingEvent &event) const override;

    // The pattern as Format's argument references, and its one date format.
    const QString &CompiledPattern() const { return m_pattern; }
    const QString &DateFormat() const { return m_dateFormat; }

private:
    QString m_pattern;
    QString m_dateFormat;
};

// Serialises Append and checks the threshold (0 until configured).
class TCustomAppender : public IAppender
{
public:
    void Append(const ILoggingEvent &event) override;
    void SetThreshold(TLogLevel level) override;
    TLogLevel GetThreshold() const;

    // What Configure replaced by a default, one line per bad value; the
    // logger writes them to the log once the appender is in place.
    QStringList TakeConfigurationWarnings();

protected:
    virtual void DoAppend(const ILoggingEvent &event) = 0;
    void AddConfigurationWarning(const QString &warning);

    mutable QRecursiveMutex m_lock;

private:
    TLogLevel m_threshold = LogLevel::Off;
    QStringList m_warnings;
};

// Keys: "FileName" (default: the executable's path with the extension
// ".log"), "MaxFileSize" in megabytes (default 10; 0 or less: no limit),
// "Layout" ("PatternLayout", the default, or "SimpleLayout"),
// "Layout.Pattern" (default TPatternLayout::DefaultPattern), "Threshold"
// (default "ALL").
class TFileAppender : public TCustomAppender
{
public:
    TFileAppender();

    void Configure(IConfiguration &configuration) override;

    QString GetFileName() const;
    void SetFileName(const QString &fileName);
    qint32 GetMaxFileSize() const;
    void SetMaxFileSize(qint32 bytes);
    std::shared_ptr<ILayout> GetLayout() const;
    void SetLayout(std::shared_ptr<ILayout> layout);
    // The clock that names the files moved aside (tests pin it).
    void SetClock(std::function<QDateTime()> clock);

    // The name a full file is moved to: the extension replaced by
    // ".yyyy-mm-ddThh-nn-ss" and the extension.
    static QString RotatedFileName(const QString &fileName, const QDateTime &when);

protected:
    void DoAppend(const ILoggingEvent &event) override;

private:
    QString m_fileName;
    qint32 m_maxFileSize = 0;
    std::shared_ptr<ILayout> m_layout;
    std::function<QDateTime()> m_clock;
};

// Makes a new appender of one kind.
using TAppenderClass = std::function<std::shared_ptr<IAppender>()>;

// Adds a kind under a name (names ignore case); a name registered twice is
// refused with EArgumentoInvalido. "FileAppender" is there from the start.
void RegisterAppender(const QString &name, TAppenderClass appenderClass);
// The kind registered under the name, or an empty function.
TAppenderClass FindAppenderClass(const QString &name);
// A new appender of that kind; EArgumentoInvalido "Appender "%s" is not
// registered" for an unknown name.
std::shared_ptr<IAppender> CreateAppender(const QString &name);
