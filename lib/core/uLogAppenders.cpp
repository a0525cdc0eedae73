/*
 * Formats log events into text and writes them to a file, and keeps a name-keyed registry that
 * builds appenders. TCustomAppender filters each event by its threshold under its own lock and
 * passes it to DoAppend with that lock held. TFileAppender reads its file name, size limit, layout
 * and threshold from a configuration, replacing each bad value by its default and keeping a
 * warning for TakeConfigurationWarnings. Each record is formatted, the file is moved to a
 * timestamped name once it is over the limit, and the record is appended under an exclusive flock
 * so several processes can share one log.
 */
#include "lib/core/uLogAppenders.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "platform/os/Executable.h"
#include "platform/os/Host.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

#include <map>

#include <sys/file.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// 2^20 bytes.
constexpr qint64 kMegabyte = 1048576;
constexpr int kDefaultMaxFileSizeMb = 10;

// The extension of a file name as the platform sees it: from the last point
// of the name part on (empty without one).
qsizetype extensionStart(const QString &fileName)
{
    // A point inside a folder name does not count: "/var/app.d/log" gives -1, while "/x/app.log"
    // gives the index of its last point. A name part that starts with a point, such as "/x/.log",
    // is all extension.
    const qsizetype point = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    return point > slash ? point : -1;
}

QString changeFileExt(const QString &fileName, const QString &extension)
{
    const qsizetype start = extensionStart(fileName);
    // Replaces or appends: "app.exe" with ".log" gives "app.log", and "app" gives "app.log" too.
    return (start < 0 ? fileName : fileName.left(start)) + extension;
}

QString extractFileExt(const QString &fileName)
{
    const qsizetype start = extensionStart(fileName);
    return start < 0 ? QString() : fileName.mid(start);
}

// Whether a record could be written to the file: an existing writable file,
// or a writable folder to create it in. Nothing is created to find out.
bool canWrite(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (file.exists())
        return file.isFile() && file.isWritable();
    // absolutePath is the folder part, so a relative name is judged by the folder it resolves to
    // from the current directory.
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The full key of a setting, for the warning that names it.
QString fullKey(const IConfiguration &configuration, const QString &key)
{
    // Only a subset view adds its prefix; any other configuration gets the key as given.
    if (const auto *view = dynamic_cast<const TSubsetConfiguration *>(&configuration))
        return view->FullKey(key);
    return key;
}

QString badValue(const IConfiguration &configuration,
                 const QString &key,
                 const QString &value,
                 const QString &used)
{
    return QStringLiteral("Valor inválido na configuração do log: %1=%2; usado %3")
        .arg(fullKey(configuration, key), value, used);
}

// Built on the first call to registry(), already holding "fileappender" so the file appender needs
// no registration; the key is lower case to match the case-folded lookups.
struct Registry
{
    Registry()
    {
        classes.emplace(QStringLiteral("fileappender"),
                        [] { return std::make_shared<TFileAppender>(); });
    }
    // Guards classes for RegisterAppender and FindAppenderClass.
    QMutex lock;
    std::map<QString, TAppenderClass> classes;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

// --- layouts -----------------------------------------------------------------

QString TSimpleLayout::Format(const ILoggingEvent &event) const
{
    // The layout is fixed: timestamp, the level padded on the left to five characters (a
    // four-letter level gets one leading space), the message and CR LF.
    return FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz"), event.GetTimeStamp())
           + QStringLiteral(" [") + LogLevelToStr(event.GetLevel()).rightJustified(5)
           + QStringLiteral("] ") + event.GetMessage() + kCrLf;
}

// Turns the pattern into a Format string once, so Format only fills in values per record. Each of
// %m %p %e %C %E %D %P becomes a positional argument numbered by its place in kConversions,
// keeping its flags: "%-10p" becomes "%1:-10s", and "%P" becomes "%6:d" because the process id is
// a number. %d is kept as written, with its {format} stored apart; other letters pass through
// unchanged.
TPatternLayout::TPatternLayout(const QString &pattern)
{
    static const QString kConversions = QStringLiteral("mpeCEDP");
    // A blank pattern means message plus line break. %n is expanded before scanning, so it never
    // reaches the conversion parser.
    QString source = pattern.trimmed().isEmpty() ? QStringLiteral("%m%n") : pattern;
    source.replace(QStringLiteral("%n"), kCrLf);

    const qsizetype size = source.size();
    qsizetype i = 0;
    while (i < size) {
        if (source.at(i) != QLatin1Char('%')) {
            m_pattern += source.at(i++);
            continue;
        }
        // Flags are every character after the % up to the next ASCII letter; a % with no letter
        // after it before the end is a range error.
        qsizetype letter = i + 1;
        while (letter < size && !isAsciiLetter(source.at(letter)))
            ++letter;
        if (letter >= size)
            throw ERangeError(QStringLiteral("Range check error"));
        const QString flags = source.mid(i + 1, letter - i - 1);
        // A width or precision beyond the formatter's bound ("%999999999m"
        // in logger.conf) is refused here, before any record is formatted.
        static const QRegularExpression number(QStringLiteral("[0-9]+"));
        for (auto it = number.globalMatch(flags); it.hasNext();) {
            const QString digits = it.next().captured();
            // More than nine digits could overflow int, where toInt returns 0 and would slip past
            // the width test, so the digit count is checked first.
            if (digits.size() > 9 || digits.toInt() > kMaxFormatWidth)
                throw ERangeError(QStringLiteral("Range check error"));
        }
        const QChar kind = source.at(letter);
        const qsizetype argument = kConversions.indexOf(kind);
        if (argument >= 0) {
            m_pattern += QLatin1Char('%') + QString::number(argument) + QLatin1Char(':') + flags
                         + (kind == QLatin1Char('P') ? QLatin1Char('d') : QLatin1Char('s'));
            i = letter + 1;
            continue;
        }
        // Each %d clears m_dateFormat, so the last %d decides the date format for every one of
        // them. The {format} part is consumed only when there are no flags; with flags, as in
        // "%-20d{hh}", the format is still taken but the braces stay in the output as text. A '{'
        // with no '}' leaves the format empty.
        if (kind == QLatin1Char('d')) {
            m_dateFormat.clear();
            qsizetype next = letter + 1;
            if (next < size && source.at(next) == QLatin1Char('{')) {
                const qsizetype close = source.indexOf(QLatin1Char('}'), next + 1);
                if (close >= 0) {
                    m_dateFormat = source.mid(next + 1, close - next - 1);
                    if (flags.isEmpty())
                        next = close + 1;
                }
            }
            m_pattern += source.mid(i, letter - i + 1);
            i = next;
            continue;
        }
        // Other letters reach the formatter as they are.
        m_pattern += source.mid(i, letter - i + 1);
        i = letter + 1;
    }
}

// The date is put in as text before ::Format runs, with its % signs doubled so date text is not
// read as a conversion; only the bare "%d" sequence is replaced. The arguments follow the order of
// kConversions: %0 is the message, %1 the level, and so on up to %6, the process id.
QString TPatternLayout::Format(const ILoggingEvent &event) const
{
    const FormatSettings &settings = FormatSettings::brazilian();
    const QString dateFormat = m_dateFormat.isEmpty() ? settings.shortDateFormat + QLatin1Char(' ')
                                                            + settings.longTimeFormat
                                                      : m_dateFormat;
    QString date = FormatDateTime(dateFormat, event.GetTimeStamp(), settings);
    date.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString pattern = m_pattern;
    pattern.replace(QStringLiteral("%d"), date);

    const auto logger = event.GetLogger();
    // More leaves than enters leave the depth below zero; the line is still
    // written, without indentation.
    const int depth = logger ? qMax(0, logger->GetDepth()) : 0;
    const auto data = event.GetData();
    const std::exception *exception = event.GetException();
    // Each depth level adds two spaces before the message, e.g. depth 2 gives four.
    const QVariantList args{
        TString::Replicate(QStringLiteral("  "), depth) + event.GetMessage(),
        LogLevelToStr(event.GetLevel()),
        exception ? ExceptionText(*exception) : QString(),
        event.GetComputerName(),
        event.GetExeName(),
        data ? data->GetText() : QString(),
        event.GetProcessId(),
    };
    return ::Format(pattern, args, settings);
}

// --- appenders ---------------------------------------------------------------

void TCustomAppender::Append(const ILoggingEvent &event)
{
    QMutexLocker lock(&m_lock);
    // The lock is held across DoAppend, so records from threads of this process are written one at
    // a time; an event passes when its level is not above the threshold.
    if (event.GetLevel() <= m_threshold)
        DoAppend(event);
}

void TCustomAppender::SetThreshold(TLogLevel level)
{
    QMutexLocker lock(&m_lock);
    m_threshold = level;
}

TLogLevel TCustomAppender::GetThreshold() const
{
    QMutexLocker lock(&m_lock);
    return m_threshold;
}

QStringList TCustomAppender::TakeConfigurationWarnings()
{
    QMutexLocker lock(&m_lock);
    // Taking and clearing happen in one locked step, so each warning is handed out once.
    return std::exchange(m_warnings, {});
}

void TCustomAppender::AddConfigurationWarning(const QString &warning)
{
    // Takes no lock of its own; the caller holds m_lock, as Configure does.
    m_warnings.append(warning);
}

// The clock only names rotated files; SetClock replaces it, for instance to give fixed times.
TFileAppender::TFileAppender()
    : m_clock([] { return QDateTime::currentDateTime(); })
{}

void TFileAppender::Configure(IConfiguration &configuration)
{
    QMutexLocker lock(&m_lock);

    // The default log sits next to the executable, with its extension changed to .log; unlike a
    // configured name, it is not checked with canWrite.
    const QString defaultFileName
        = changeFileExt(platform::os::executablePath(), QStringLiteral(".log"));
    const QString fileName
        = configuration.GetStringDef(QStringLiteral("FileName"), defaultFileName);
    // A name that cannot be written would silence the log for the whole run.
    if (fileName.trimmed().isEmpty() || (fileName != defaultFileName && !canWrite(fileName))) {
        AddConfigurationWarning(
            badValue(configuration, QStringLiteral("FileName"), fileName, defaultFileName));
        m_fileName = defaultFileName;
    } else {
        m_fileName = fileName;
    }

    int megabytes = kDefaultMaxFileSizeMb;
    const QString sizeKey = QStringLiteral("MaxFileSize");
    if (configuration.Contains(sizeKey)) {
        const QString text = configuration.GetString(sizeKey);
        int value = 0;
        // Text that is not a number, or a size whose byte count passes INT32_MAX, gives a warning
        // and keeps 10 MB: 2047 is the largest accepted value, 2048 is refused.
        if (!TryStrToInt(text, value) || qint64(value) * kMegabyte > INT32_MAX)
            AddConfigurationWarning(
                badValue(configuration, sizeKey, text, QString::number(kDefaultMaxFileSizeMb)));
        else
            megabytes = value;
    }
    // Zero or a negative value turns rotation off, since DoAppend rotates only for a positive
    // limit.
    m_maxFileSize = megabytes <= 0 ? 0 : qint32(megabytes * kMegabyte);

    const QString layoutKey = QStringLiteral("Layout");
    const QString layoutName
        = configuration.GetStringDef(layoutKey, QStringLiteral("PatternLayout"));
    // Layout names match without regard to case. Any name other than SimpleLayout falls back to
    // PatternLayout, with a warning unless the name was PatternLayout itself.
    if (layoutName.compare(QStringLiteral("SimpleLayout"), Qt::CaseInsensitive) == 0) {
        m_layout = std::make_shared<TSimpleLayout>();
    } else {
        if (layoutName.compare(QStringLiteral("PatternLayout"), Qt::CaseInsensitive) != 0)
            AddConfigurationWarning(
                badValue(configuration, layoutKey, layoutName, QStringLiteral("PatternLayout")));
        const QString patternKey = QStringLiteral("Layout.Pattern");
        const QString pattern
            = configuration.GetStringDef(patternKey, TPatternLayout::DefaultPattern);
        try {
            auto layout = std::make_shared<TPatternLayout>(pattern);
            // A pattern can compile and still hold what the formatter refuses
            // ("100% feito"); found now, it would fail every record instead.
            layout->Format(TLoggingEvent(LogLevel::Info, QString()));
            m_layout = std::move(layout);
        } catch (const Exception &) {
            AddConfigurationWarning(
                badValue(configuration, patternKey, pattern, TPatternLayout::DefaultPattern));
            // The default pattern replaces the refused one, so the appender always ends with a
            // usable layout.
            m_layout = std::make_shared<TPatternLayout>(TPatternLayout::DefaultPattern);
        }
    }

    const QString thresholdKey = QStringLiteral("Threshold");
    const QString threshold = configuration.GetStringDef(thresholdKey, QStringLiteral("ALL"));
    // An unknown level name makes StrToLogLevel throw; the warning names it, and ALL is used.
    try {
        SetThreshold(StrToLogLevel(threshold));
    } catch (const uAppCore::EArgumentoInvalido &) {
        AddConfigurationWarning(
            badValue(configuration, thresholdKey, threshold, QStringLiteral("ALL")));
        SetThreshold(LogLevel::All);
    }
}

QString TFileAppender::GetFileName() const
{
    QMutexLocker lock(&m_lock);
    return m_fileName;
}

void TFileAppender::SetFileName(const QString &fileName)
{
    QMutexLocker lock(&m_lock);
    m_fileName = fileName;
}

qint32 TFileAppender::GetMaxFileSize() const
{
    QMutexLocker lock(&m_lock);
    return m_maxFileSize;
}

void TFileAppender::SetMaxFileSize(qint32 bytes)
{
    QMutexLocker lock(&m_lock);
    m_maxFileSize = bytes;
}

std::shared_ptr<ILayout> TFileAppender::GetLayout() const
{
    QMutexLocker lock(&m_lock);
    return m_layout;
}

void TFileAppender::SetLayout(std::shared_ptr<ILayout> layout)
{
    QMutexLocker lock(&m_lock);
    m_layout = std::move(layout);
}

void TFileAppender::SetClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&m_lock);
    m_clock = std::move(clock);
}

// Inserts the time before the extension: "app.log" becomes "app.<time>.log", and a name without
// extension gets a point and the time added. The time is precise to the second, so two rotations
// in the same second pick the same name.
QString TFileAppender::RotatedFileName(const QString &fileName, const QDateTime &when)
{
    return changeFileExt(fileName,
                         QLatin1Char('.') + when.toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"))
                             + extractFileExt(fileName));
}

void TFileAppender::DoAppend(const ILoggingEvent &event)
{
    // Formatting comes before the file is touched, so a missing layout or a layout error leaves
    // the file unchanged.
    if (!m_layout)
        throw Exception(
            QStringLiteral("O appender de arquivo \"%1\" não tem layout").arg(m_fileName));
    const QByteArray text = m_layout->Format(event).toUtf8();

    // The size is checked before writing, so a file can pass the limit by one record; it is moved
    // on the next record after that.
    if (m_maxFileSize > 0 && platform::os::fileSize(m_fileName) > m_maxFileSize) {
        // A failed move leaves the file where it is; writing goes on there.
        QFile::rename(m_fileName, RotatedFileName(m_fileName, m_clock()));
    }

    // Opened for appending even when missing, and the mark decided under the
    // lock: another process creating the same log at the same moment must
    // neither be truncated nor get a second mark in the middle of the file.
    QFile file(m_fileName);
    // A new log is the owner's only: it records keys, names and documents.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(m_fileName, file.errorString()));
    // Other processes writing the same log wait for this record to be complete.
    flock(file.handle(), LOCK_EX);
    const bool isNew = file.size() == 0;
    // Only an empty file gets the UTF-8 byte order mark, in front of its first record.
    const QByteArray bytes = isNew ? QByteArray("\xEF\xBB\xBF") + text : text;
    const qint64 written = file.write(bytes);
    const bool flushed = file.flush();
    // The lock is released before the result is checked, so a failed write does not keep other
    // processes waiting.
    flock(file.handle(), LOCK_UN);
    // A short write or a failed flush raises, even though part of the record may already be in the
    // file.
    if (written != bytes.size() || !flushed)
        throw EFCreateError(
            QStringLiteral("Erro ao gravar \"%1\": %2").arg(m_fileName, file.errorString()));
}

// --- registry ----------------------------------------------------------------

void RegisterAppender(const QString &name, TAppenderClass appenderClass)
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    // Names are case-folded, so "FileAppender" collides with the built-in fileappender entry and
    // throws.
    if (!r.classes.emplace(name.toCaseFolded(), std::move(appenderClass)).second)
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Appender \"%1\" is already registered").arg(name));
}

TAppenderClass FindAppenderClass(const QString &name)
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    const auto found = r.classes.find(name.toCaseFolded());
    // An unknown name gives an empty function, which CreateAppender turns into an exception.
    return found == r.classes.end() ? TAppenderClass() : found->second;
}

std::shared_ptr<IAppender> CreateAppender(const QString &name)
{
    const TAppenderClass appenderClass = FindAppenderClass(name);
    if (!appenderClass)
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Appender \"%1\" is not registered").arg(name));
    // The factory runs after the registry lock is released, so a factory may use the registry
    // itself.
    return appenderClass();
}
