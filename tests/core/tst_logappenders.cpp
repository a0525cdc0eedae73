/*
 * Tests the log layouts and the file appender. eventOf builds an event with time, process id,
 * computer and program name fixed, so layout output can be compared byte for byte. A parameterised
 * suite checks each pattern conversion; further tests cover compiled patterns, the simple layout,
 * file creation and permissions, threshold, size rotation, the appender registry and writing from
 * several threads. FileAppenderTest points the executable path into a temporary folder, so an
 * appender without FileName writes prog.log there. The last test runs the whole logger from a
 * logger.conf through several rotations.
 */
#include "lib/core/uLogAppenders.h"

#include "lib/core/uAppCore.h"
#include "platform/os/Executable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// This is the fixed moment for every event; the expected texts below depend on it.
const QDateTime kStamp(QDate(2025, 1, 31), QTime(14, 3, 7, 123));

// An event with every field fixed, as the logger would hand it over.
std::unique_ptr<TLoggingEvent>
eventOf(TLogLevel level, const QString &message, std::shared_ptr<ILogger> logger = {})
{
    auto event = std::make_unique<TLoggingEvent>(level, message, std::move(logger));
    event->SetTimeStamp(kStamp);
    event->SetProcessId(4321);
    event->SetComputerName(QStringLiteral("ESTACAO1"));
    event->SetExeName(QStringLiteral("/opt/mdfe/mdfe"));
    return event;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

struct PatternCase
{
    const char *name;
    QString pattern;
    QString expected;
};

class PatternLayoutFormat : public testing::TestWithParam<PatternCase>
{
};

TEST_P(PatternLayoutFormat, WritesTheEvent)
{
    const PatternCase &c = GetParam();
    auto event = eventOf(LogLevel::Info, QStringLiteral("Olá"));
    auto data = TBundle::Create();
    data->SetString("chave", "44");
    data->SetString("lote", "7");
    event->SetData(data);
    // Every case formats the same event: message "Olá" plus two data entries, chave=44 and lote=7,
    // which only the data conversion writes.
    EXPECT_EQ(TPatternLayout(c.pattern).Format(*event), c.expected);
}

// In the default pattern the level and the process id are each right-aligned in five places, and
// %-6p pads on the right. Precision cuts "INFO" to "INF", while a width below the text length cuts
// nothing. An empty or blank pattern still writes the message and a line end. Only the last date
// format given is kept, so "%d{yyyy} %d{hh}" prints the hour twice. %.6P pads the id with zeros to
// six digits. Lower %d is the date while upper %D is the data.
INSTANTIATE_TEST_SUITE_P(
    Patterns,
    PatternLayoutFormat,
    testing::Values(
        PatternCase{"Default",
                    TPatternLayout::DefaultPattern,
                    "31/01/2025 14:03:07,123 [ INFO] [ 4321] Olá\r\nchave=44\r\nlote=7\r\n"},
        PatternCase{"LeftAligned", "%-6p|%m", "INFO  |Olá"},
        PatternCase{"Precision", "%.3p", "INF"},
        PatternCase{"WidthDoesNotCut", "%2p", "INFO"},
        PatternCase{"Empty", "", "Olá\r\n"},
        PatternCase{"Blank", "   ", "Olá\r\n"},
        PatternCase{"DateWithoutBraces", "%d", "31/01/2025 14:03:07"},
        PatternCase{"LastDateFormatWins", "%d{yyyy} %d{hh}", "14 14"},
        PatternCase{"SameDateFormatTwice", "%d{yyyy}-%d{yyyy}", "2025-2025"},
        PatternCase{"QuotedDateText", "%d{'dia' dd}", "dia 31"},
        PatternCase{"HostFacts", "%C %E %P %.6P", "ESTACAO1 /opt/mdfe/mdfe 4321 004321"},
        PatternCase{"NoException", "[%e]", "[]"},
        PatternCase{"CaseMatters", "%D|", "chave=44\r\nlote=7\r\n|"}),
    [](const testing::TestParamInfo<PatternCase> &info) { return std::string(info.param.name); });

TEST(PatternLayout, CompilesToArgumentReferences)
{
    TPatternLayout layout(TPatternLayout::DefaultPattern);
    // The compiled text refers to the event's fields by index: 0 is the message, 1 the level, 5
    // the data and 6 the process id, with width and conversion after the colon. %d stays for the
    // date, whose format is kept apart in DateFormat, where nn stands for minutes (03 in the
    // default output).
    EXPECT_EQ(layout.CompiledPattern(), QStringLiteral("%d [%1:5s] [%6:5d] %0:s\r\n%5:s"));
    EXPECT_EQ(layout.DateFormat(), QStringLiteral("dd/mm/yyyy hh:nn:ss,zzz"));
    EXPECT_EQ(TPatternLayout("%-20m").CompiledPattern(), QStringLiteral("%0:-20s"));
    // A doubled percent sign is no escape: the first one takes the second as a flag.
    EXPECT_EQ(TPatternLayout("%%m").CompiledPattern(), QStringLiteral("%0:%s"));
    // Letters the layout does not know are left in place unchanged.
    EXPECT_EQ(TPatternLayout("%x %d").CompiledPattern(), QStringLiteral("%x %d"));
    // A percent sign with no conversion letter after it, whether at the end or after a width,
    // raises ERangeError while the pattern is compiled.
    EXPECT_THROW(TPatternLayout("abc %"), ERangeError);
    EXPECT_THROW(TPatternLayout("%5"), ERangeError);
    // Widths and precisions up to the formatter's bound, and not beyond.
    EXPECT_EQ(TPatternLayout("%4096m").CompiledPattern(), QStringLiteral("%0:4096s"));
    for (const char *pattern : {"%999999999m", "%4097p", "%.999999999P", "%-99999999999e"}) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(TPatternLayout{QString::fromLatin1(pattern)}, ERangeError);
    }
}

TEST(PatternLayout, ExceptionText)
{
    const uAppCore::EArgumentoInvalido error(QStringLiteral("sem chave"));
    auto event = eventOf(LogLevel::Error, QStringLiteral("falhou"));
    event->SetException(&error);
    // %e writes the exception's class name, a colon and its message; with no exception it writes
    // nothing, as the NoException case shows.
    EXPECT_EQ(TPatternLayout("%m: %e").Format(*event),
              QStringLiteral("falhou: EArgumentoInvalido: sem chave"));
}

TEST(SimpleLayout, FixedForm)
{
    auto event = eventOf(LogLevel::Warn, QStringLiteral("cuidado"));
    auto data = TBundle::Create();
    data->SetString("k", "v");
    event->SetData(data);
    // The simple layout ignores data entries and always writes date, level and message. A level
    // name longer than five characters, such as DEBUG2, is written whole.
    EXPECT_EQ(TSimpleLayout().Format(*event),
              QStringLiteral("31/01/2025 14:03:07,123 [ WARN] cuidado\r\n"));
    event->SetLevel(LogLevel::Debug2);
    EXPECT_EQ(TSimpleLayout().Format(*event),
              QStringLiteral("31/01/2025 14:03:07,123 [DEBUG2] cuidado\r\n"));
}

class FileAppenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::os::setExecutablePath(m_dir.filePath("prog"));
    }
    void TearDown() override { platform::os::setExecutablePath(QString()); }

    // A file appender configured from "key=value" lines.
    std::shared_ptr<TFileAppender> appender(const QString &lines)
    {
        auto conf = TConfiguration::Create();
        conf->SetText(lines);
        auto result = std::make_shared<TFileAppender>();
        result->Configure(*conf);
        return result;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeBytes(const QString &name, qint64 size)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
};

TEST_F(FileAppenderTest, WritesUtf8WithOneByteOrderMark)
{
    auto file = appender("Layout.Pattern=%m%n");
    EXPECT_EQ(file->GetFileName(), path("prog.log"));
    file->Append(*eventOf(LogLevel::Info, QStringLiteral("ç")));
    file->Append(*eventOf(LogLevel::Info, QStringLiteral("€")));
    // The mark is written once, when the file is new; each message follows UTF-8 encoded and ended
    // by the CR LF from %n.
    EXPECT_EQ(readAll(path("prog.log")), QByteArray("\xEF\xBB\xBF\xC3\xA7\r\n\xE2\x82\xAC\r\n"));
}

TEST_F(FileAppenderTest, ANewLogIsTheOwnersOnlyAndAnOldOneKeepsItsPermissions)
{
    // The log records keys, names and documents of the manifests.
    auto file = appender("Layout.Pattern=%m%n");
    file->Append(*eventOf(LogLevel::Info, QStringLiteral("novo")));
    // The 0x0777 mask keeps the user, group and other bits of Qt's permission flags and drops the
    // owner bits. A new log must therefore be readable and writable by its user only.
    EXPECT_EQ(QFile::permissions(path("prog.log")) & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser);

    writeBytes("antigo.log", 3);
    const auto aberto = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path("antigo.log"), aberto));
    auto old = appender("FileName=" + path("antigo.log") + ";Layout.Pattern=%m%n");
    old->Append(*eventOf(LogLevel::Info, QStringLiteral("mais")));
    // An existing file is appended to without its permissions being touched.
    EXPECT_EQ(QFile::permissions(path("antigo.log")), aberto);
}

TEST_F(FileAppenderTest, ThresholdFiltersAndStartsAtOff)
{
    auto file = appender("FileName=" + path("t.log") + ";Threshold=WARN;Layout=SimpleLayout");
    // Levels rise in value from Fatal to Debug2, so a WARN threshold keeps Fatal, Error and Warn
    // and drops the rest.
    for (TLogLevel level = LogLevel::Fatal; level <= LogLevel::Debug2; ++level)
        file->Append(*eventOf(level, LogLevelToStr(level)));
    const QString text = QString::fromUtf8(readAll(path("t.log")));
    EXPECT_TRUE(text.contains("FATAL") && text.contains("ERROR") && text.contains("WARN"));
    EXPECT_FALSE(text.contains("INFO") || text.contains("DEBUG"));

    // An appender that was never configured has threshold Off: even a Fatal event is dropped, and
    // the file is never created.
    TFileAppender unconfigured;
    unconfigured.SetFileName(path("u.log"));
    unconfigured.SetLayout(std::make_shared<TSimpleLayout>());
    unconfigured.Append(*eventOf(LogLevel::Fatal, QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(path("u.log")));
}

TEST_F(FileAppenderTest, WithoutLayoutAppendFailsAndWritesNothing)
{
    TFileAppender bare;
    bare.SetFileName(path("bare.log"));
    bare.SetThreshold(LogLevel::All);
    // A missing layout fails the append before the file is opened, so no file is left behind.
    EXPECT_THROW(bare.Append(*eventOf(LogLevel::Error, QStringLiteral("x"))), Exception);
    EXPECT_FALSE(QFile::exists(path("bare.log")));
}

TEST_F(FileAppenderTest, UnwritableFileRaisesOutOfAppend)
{
    // Configured, an unwritable name gives way to the default one; one that
    // becomes unwritable later fails the append (the logger decides).
    auto file = appender("FileName=" + path("no/such/dir/x.log"));
    EXPECT_EQ(file->GetFileName(), path("prog.log"));
    // The fallback leaves exactly one warning, which the caller takes.
    EXPECT_EQ(file->TakeConfigurationWarnings().size(), 1);
    file->SetFileName(path("no/such/dir/x.log"));
    EXPECT_THROW(file->Append(*eventOf(LogLevel::Error, QStringLiteral("x"))), Exception);
}

TEST_F(FileAppenderTest, RotatesOnlyPastTheLimit)
{
    const QDateTime moment(QDate(2025, 3, 1), QTime(14, 5, 9));
    // MaxFileSize is in mebibytes: "1" is 1048576 bytes. A file of exactly that size is still
    // appended to, while one byte more moves it aside. Zero or a negative value disables rotation.
    const struct
    {
        const char *name;
        QString maxFileSize;
        qint64 existing;
        bool moved;
    } cases[] = {
        {"exactly the limit", "1", 1048576, false},
        {"one byte past", "1", 1048577, true},
        {"no limit", "0", 5 * 1048576, false},
        {"negative is no limit", "-3", 2 * 1048576, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : files())
            QFile::remove(path(name));
        writeBytes("prog.log", c.existing);
        auto file = appender("MaxFileSize=" + c.maxFileSize + ";Layout.Pattern=%m%n");
        // The clock fixes the moment that names the rotated file.
        file->SetClock([&] { return moment; });
        file->Append(*eventOf(LogLevel::Info, QStringLiteral("novo")));
        const QString rotated = path("prog.2025-03-01T14-05-09.log");
        EXPECT_EQ(QFile::exists(rotated), c.moved);
        if (c.moved) {
            EXPECT_EQ(QFileInfo(rotated).size(), c.existing);
            // After rotation the new file starts with the mark and holds only the new record,
            // while the moved file keeps all its old bytes.
            EXPECT_EQ(readAll(path("prog.log")), QByteArray("\xEF\xBB\xBFnovo\r\n"));
        } else {
            // Without rotation the six bytes of "novo\r\n" are appended and no new mark is
            // written, since the file is not empty.
            EXPECT_EQ(QFileInfo(path("prog.log")).size(), c.existing + 6);
        }
    }
}

TEST_F(FileAppenderTest, RotatedNames)
{
    const QDateTime t(QDate(2025, 3, 1), QTime(14, 5, 9));
    // The time goes before the extension. A dot in a folder name is not taken as one, so a name
    // without an extension gets the time appended.
    EXPECT_EQ(TFileAppender::RotatedFileName("/app/prog.log", t),
              QStringLiteral("/app/prog.2025-03-01T14-05-09.log"));
    EXPECT_EQ(TFileAppender::RotatedFileName("/app.d/prog", t),
              QStringLiteral("/app.d/prog.2025-03-01T14-05-09"));
}

TEST(AppenderRegistry, NamesAndFailures)
{
    // Names are matched without regard to case.
    EXPECT_TRUE(FindAppenderClass("fileappender"));
    EXPECT_FALSE(FindAppenderClass("Nenhum"));
    EXPECT_NE(std::dynamic_pointer_cast<TFileAppender>(CreateAppender("FILEAPPENDER")), nullptr);
    try {
        CreateAppender("Nenhum");
        FAIL() << "created";
    } catch (const uAppCore::EArgumentoInvalido &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Appender \"Nenhum\" is not registered"));
    }
    // Registering a name that is already taken raises.
    EXPECT_THROW(RegisterAppender("FileAppender", [] { return std::make_shared<TFileAppender>(); }),
                 uAppCore::EArgumentoInvalido);
    RegisterAppender("OutroAppender", [] { return std::make_shared<TFileAppender>(); });
    EXPECT_TRUE(FindAppenderClass("outroappender"));
}

TEST_F(FileAppenderTest, RecordsFromSeveralThreadsNeverInterleave)
{
    auto logger = TLogger::Create();
    logger->SetLevel(LogLevel::All);
    auto file = appender("Layout.Pattern=<%m>%n");
    logger->GetAppenders().Add(file);
    const QString body(300, QLatin1Char('t'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 250; ++i)
                logger->Info(QStringLiteral("%1:%2:").arg(t).arg(i) + body);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // mid(3) drops the byte-order mark. Every line must match whole, so two records mixed in one
    // line, or one split across lines, fail the count or the pattern.
    const QStringList lines = QString::fromUtf8(readAll(path("prog.log")).mid(3))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1000);
    const QRegularExpression whole(QStringLiteral("^<[0-3]:\\d+:t{300}>$"));
    for (const QString &line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.left(60).toStdString();
}

// A log emptied by an outside tool (truncated in place) starts again as a
// new file: with its byte-order mark.
TEST_F(FileAppenderTest, EmptiedFileGetsTheMarkAgain)
{
    auto file = appender("Layout.Pattern=%m%n");
    file->Append(*eventOf(LogLevel::Info, QStringLiteral("antes")));
    QFile log(path("prog.log"));
    // resize(0) truncates the log while the appender still uses it.
    ASSERT_TRUE(log.resize(0));
    file->Append(*eventOf(LogLevel::Info, QStringLiteral("depois")));
    EXPECT_EQ(readAll(path("prog.log")),
              QByteArray("\xEF\xBB\xBF"
                         "depois\r\n"));
}

// The whole road: the logger configured from "logger.conf" writes past its
// size limit; every line must be found, once, across the files, each file a
// UTF-8 text with a byte-order mark, each line in the configured pattern.
TEST_F(FileAppenderTest, LoggerRotatesWithoutLosingLines)
{
    QFile conf(path("logger.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // MaxFileSize=1 sets a limit of 1048576 bytes; the default pattern and file name apply.
    conf.write("level=DEBUG\r\nappender.FileAppender.MaxFileSize=1\r\n");
    conf.close();

    ResetLogger();
    auto logger = GetLogger();
    auto file = std::dynamic_pointer_cast<TFileAppender>(logger->GetAppenders().Get(0));
    ASSERT_TRUE(file);
    QDateTime clock(QDate(2025, 3, 1), QTime(8, 0, 0));
    // Each call of the clock moves one second on, so every rotation gets a distinct file name.
    file->SetClock([&] { return clock = clock.addSecs(1); });

    const int count = 3500;
    const QString filler(900, QLatin1Char('c'));
    // Each record carries its number, "ação" and 900 fillers, close to 960 bytes with the prefix.
    // 3500 records come to about 3.4 MB, past three 1 MiB limits, so there must be at least four
    // files.
    for (int i = 0; i < count; ++i)
        logger->Info("linha %d ação %s", {i, filler});
    // Resetting drops the logger before the files are read.
    ResetLogger();

    const QRegularExpression line(
        QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d,\\d{3} \\[ INFO\\] \\[ *\\d+\\] "
                       "linha (\\d+) ação c{900}$"));
    QList<int> seen(count, 0);
    const QStringList names = files();
    int logFiles = 0;
    for (const QString &name : names) {
        if (!name.endsWith(".log"))
            continue;
        ++logFiles;
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readAll(path(name));
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes.mid(3));
        ASSERT_FALSE(utf8.hasError());
        // Rotation happens only once a file is past the limit, so a file may overrun it by up to
        // one record. The 2048 bytes allow for one line of about 960.
        EXPECT_LE(bytes.size(), 1048576 + 2048) << "grew past the limit";
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        ASSERT_TRUE(lines.last().isEmpty()) << "last line not ended";
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const auto match = line.match(lines[i]);
            ASSERT_TRUE(match.hasMatch()) << lines[i].left(80).toStdString();
            // The captured number marks its line as seen. The final loop demands each number
            // exactly once, so no line may be lost or written twice across rotations.
            ++seen[match.captured(1).toInt()];
        }
    }
    EXPECT_GE(logFiles, 4);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(seen[i], 1) << "line " << i;
}

} // namespace
