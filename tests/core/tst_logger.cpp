/*
 * Tests the logger: level names and parsing, which events pass its level, message formatting, the
 * enter and exit trace with its depth, process facts filled on dispatch, exception logging and
 * appender failures. RecordingAppender keeps each event's level, message, process id and the
 * logger's depth at append time, and can be told to throw. The LoggerConf fixture gives the
 * program a temporary folder holding logger.conf, resets the process logger around each test and
 * records shown messages. GetLogger then builds its logger from that file, and bad settings can be
 * checked in the log and on screen.
 */
#include "lib/core/uLoggerImpl.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uLogAppenders.h"
#include "platform/os/Executable.h"
#include "platform/os/Host.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Recorded
{
    TLogLevel level;
    QString message;
    qint32 processId;
    int depth;
};

// Keeps what reaches it; can be told to fail.
class RecordingAppender : public TCustomAppender
{
public:
    // Threshold All leaves all filtering to the logger under test.
    RecordingAppender() { SetThreshold(LogLevel::All); }
    void Configure(IConfiguration &) override {}
    QList<Recorded> events;
    bool fail = false;

protected:
    void DoAppend(const ILoggingEvent &event) override
    {
        if (fail)
            throw Exception(QStringLiteral("disco cheio"));
        // A depth of -99 marks an event that carries no logger.
        const auto logger = event.GetLogger();
        events.append({event.GetLevel(),
                       event.GetMessage(),
                       event.GetProcessId(),
                       logger ? logger->GetDepth() : -99});
    }
};

std::shared_ptr<TLogger> loggerWith(std::shared_ptr<RecordingAppender> appender, TLogLevel level)
{
    auto logger = TLogger::Create();
    logger->GetAppenders().Add(appender);
    logger->SetLevel(level);
    return logger;
}

QStringList messagesOf(const RecordingAppender &appender)
{
    QStringList result;
    for (const Recorded &r : appender.events)
        result.append(r.message);
    return result;
}

QString readLog(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

TEST(LogLevels, NamesAndParsing)
{
    const struct
    {
        const char *text;
        int level;
    } good[] = {{"FATAL", 1},
                {"error", 2},
                {"Warn", 3},
                {"INFO", 4},
                {"debug", 5},
                {"debug2", 6},
                {"all", 7}};
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToLogLevel(QString::fromLatin1(c.text)), c.level);
        // Names come back in upper case whatever the input case.
        EXPECT_EQ(LogLevelToStr(c.level), QString::fromLatin1(c.text).toUpper());
    }
    // OFF has a name but cannot be parsed, and no blanks are trimmed, so " INFO" is refused too.
    for (const char *bad : {"Off", "", "TRACE", " INFO"}) {
        SCOPED_TRACE(bad);
        try {
            StrToLogLevel(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted";
        } catch (const uAppCore::EArgumentoInvalido &e) {
            EXPECT_EQ(e.message(), QStringLiteral("LogLevel inválido"));
        }
    }
    EXPECT_EQ(LogLevelToStr(0), QStringLiteral("OFF"));
    // A value past ALL has no name and gives an empty string.
    EXPECT_EQ(LogLevelToStr(8), QString());
}

TEST(Logger, LevelDecidesWhatReachesTheAppenders)
{
    const struct
    {
        TLogLevel level;
        // Off lets nothing through; each other level lets through itself and every level listed
        // before it.
        QStringList expected;
    } cases[] = {
        {LogLevel::Off, {}},
        {LogLevel::Error, {"fatal", "error"}},
        {LogLevel::Info, {"fatal", "error", "warn", "info"}},
        {LogLevel::All, {"fatal", "error", "warn", "info", "debug", "debug2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(LogLevelToStr(c.level).toStdString());
        auto appender = std::make_shared<RecordingAppender>();
        auto logger = loggerWith(appender, c.level);
        logger->Fatal("fatal");
        logger->Error("error");
        logger->Warn("warn");
        logger->Info("info");
        logger->Debug("debug");
        logger->Debug2("debug2");
        EXPECT_EQ(messagesOf(*appender), c.expected);
    }
}

TEST(Logger, FormatFormsFillTheMessageAndNeverRaise)
{
    auto appender = std::make_shared<RecordingAppender>();
    auto logger = loggerWith(appender, LogLevel::All);
    logger->Info("Lote %d de %s", {42, QStringLiteral("MDF-e")});
    // Width 5 with one decimal pads "2,3" with two blanks; the decimal separator is a comma.
    logger->Debug("%5.1f|", {2.25});
    // A format with a missing argument does not raise: the message keeps the format text and
    // appends a bracketed note.
    logger->Warn("sem argumento %d", QVariantList{});
    ASSERT_EQ(appender->events.size(), 3);
    EXPECT_EQ(appender->events[0].message, QStringLiteral("Lote 42 de MDF-e"));
    EXPECT_EQ(appender->events[0].level, LogLevel::Info);
    EXPECT_EQ(appender->events[1].message, QStringLiteral("  2,3|"));
    EXPECT_TRUE(appender->events[2].message.startsWith(QStringLiteral("sem argumento %d [")));
}

TEST(Logger, EnterAndExitTraceTheDepth)
{
    auto appender = std::make_shared<RecordingAppender>();
    auto logger = loggerWith(appender, LogLevel::All);

    // With tracing disabled, the default, Enter and Exit log nothing and leave the depth at 0.
    logger->Enter("TFoo.Bar");
    logger->Exit();
    EXPECT_TRUE(appender->events.isEmpty()) << "traced while disabled";
    EXPECT_EQ(logger->GetDepth(), 0);

    logger->SetStackTraceEnabled(true);
    logger->Enter("TFoo.Bar");
    logger->Info("dentro");
    logger->Exit();
    ASSERT_EQ(appender->events.size(), 3);
    // Enter logs the name followed by "()" at Debug and then raises the depth, so its own line is
    // seen at 0 and the line inside at 1. Exit lowers the depth before logging "<-".
    EXPECT_EQ(appender->events[0].message, QStringLiteral("TFoo.Bar()"));
    EXPECT_EQ(appender->events[0].level, LogLevel::Debug);
    // The depth a layout sees while each line is written.
    EXPECT_EQ(appender->events[0].depth, 0);
    EXPECT_EQ(appender->events[1].depth, 1);
    EXPECT_EQ(appender->events[2].message, QStringLiteral("<-"));
    EXPECT_EQ(appender->events[2].depth, 0);

    // Indentation as the pattern layout writes it; a depth below zero is
    // written without any.
    TPatternLayout layout(QStringLiteral("%m|"));
    logger->Enter("A");
    TLoggingEvent inside(LogLevel::Info, QStringLiteral("x"), logger);
    // The event keeps the logger, and the layout reads its depth when formatting: at depth 1 the
    // message gets two blanks.
    EXPECT_EQ(layout.Format(inside), QStringLiteral("  x|"));
    logger->Exit();
    logger->Exit();
    // Two Exits after one Enter take the depth to -1, since the depth is not held at zero.
    EXPECT_EQ(logger->GetDepth(), -1);
    EXPECT_EQ(layout.Format(inside), QStringLiteral("x|"));
}

TEST(Logger, DispatchFillsTheProcessFactsEvenForDroppedEvents)
{
    auto appender = std::make_shared<RecordingAppender>();
    auto logger = loggerWith(appender, LogLevel::Error);

    // A process id already set on the event is left as it is.
    TLoggingEvent kept(LogLevel::Error, QStringLiteral("a"), logger);
    kept.SetProcessId(123);
    logger->Log(kept);
    EXPECT_EQ(kept.GetProcessId(), 123);

    TLoggingEvent dropped(LogLevel::Debug, QStringLiteral("b"), logger);
    logger->Log(dropped);
    // Facts are filled before the level check, so an event the level drops still carries them.
    EXPECT_EQ(dropped.GetProcessId(), qint32(platform::os::processId()));
    EXPECT_EQ(dropped.GetExeName(), platform::os::executablePath());
    EXPECT_EQ(dropped.GetComputerName(), GetLocalComputerName());
    EXPECT_EQ(messagesOf(*appender), QStringList{"a"});
}

TEST(Logger, LogExceptionNamesTheClass)
{
    auto appender = std::make_shared<RecordingAppender>();
    auto logger = loggerWith(appender, LogLevel::Error);
    logger->LogException(uAppCore::EValidationError(QStringLiteral("x")));
    logger->LogException(std::runtime_error("y"));
    ASSERT_EQ(appender->events.size(), 2);
    EXPECT_EQ(appender->events[0].level, LogLevel::Error);
    // The message is the exception's class name without namespace, a colon and its text.
    EXPECT_EQ(appender->events[0].message, QStringLiteral("EValidationError: x"));
    EXPECT_EQ(appender->events[1].message, QStringLiteral("runtime_error: y"));
}

TEST(Logger, AppenderFailures)
{
    auto failing = std::make_shared<RecordingAppender>();
    failing->fail = true;
    auto second = std::make_shared<RecordingAppender>();
    auto logger = loggerWith(failing, LogLevel::All);
    logger->GetAppenders().Add(second);

    // By default a failing appender's exception is swallowed, and the remaining appenders still
    // get the event.
    EXPECT_NO_THROW(logger->Error("um"));
    EXPECT_EQ(messagesOf(*second), QStringList{"um"});

    logger->SetRaiseAppenderErrors(true);
    // With raising on, the exception leaves the call, and the second appender is not reached.
    EXPECT_THROW(logger->Error("dois"), Exception);
    EXPECT_EQ(messagesOf(*second), QStringList{"um"});
}

// A program folder of its own with a "logger.conf", and the process logger
// forgotten around each test.
class LoggerConf : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::os::setExecutablePath(m_dir.filePath("mdfe"));
        // Resetting makes GetLogger read this test's logger.conf instead of returning a logger
        // from an earlier test.
        ResetLogger();
    }
    void TearDown() override
    {
        ResetLogger();
        platform::os::setExecutablePath(QString());
    }
    void writeConf(const QByteArray &text)
    {
        QFile file(m_dir.filePath("logger.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    testsupport::ScriptedUserInterfaceScope m_ui;
};

TEST_F(LoggerConf, MissingFileGivesTheDefaults)
{
    auto logger = GetLogger();
    // A second call returns the same logger, kept for the run.
    EXPECT_EQ(GetLogger(), logger) << "not kept for the run";
    ASSERT_EQ(logger->GetAppenders().Count(), 1);
    auto file = std::dynamic_pointer_cast<TFileAppender>(logger->GetAppenders().Get(0));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetFileName(), path("mdfe.log"));
    // Defaults are a log named after the program, a 10 MiB limit, threshold All, tracing off, and
    // logger level ERROR, which drops the warning below.
    EXPECT_EQ(file->GetMaxFileSize(), 10 * 1048576);
    EXPECT_EQ(file->GetThreshold(), LogLevel::All);
    EXPECT_FALSE(logger->GetStackTraceEnabled());

    logger->Warn("aviso");
    logger->Error("erro");
    const QString text = readLog(path("mdfe.log"));
    EXPECT_FALSE(text.contains("aviso")) << "default level is ERROR";
    EXPECT_TRUE(text.contains("[ERROR]"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(LoggerConf, UnregisteredAppenderIsShownAndSkipped)
{
    writeConf("level=INFO\n"
              "appender=FileAppender, Nenhum\n"
              "appender.FileAppender.FileName="
              + path("app.log").toUtf8()
              + "\n"
                "appender.FileAppender.Layout.Pattern=%p %m%n\n");
    auto logger = GetLogger();
    ASSERT_EQ(logger->GetAppenders().Count(), 1);
    // The unregistered name is shown once as an error and skipped; the remaining appender still
    // takes its settings.
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->messages()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(m_ui->messages()[0].text, QStringLiteral("Appender \"Nenhum\" is not registered"));
    logger->Info("ok");
    EXPECT_EQ(readLog(path("app.log")), QStringLiteral("INFO ok\r\n"));
}

// As a text editor may save it: a byte-order mark, CR LF line ends, and the
// appender named in another case than its keys.
TEST_F(LoggerConf, ConfWithByteOrderMarkAndOtherCaseIsRead)
{
    writeConf("\xEF\xBB\xBFlevel=INFO\r\n"
              "appender=fileappender\r\n"
              "appender.FileAppender.FileName="
              + path("app.log").toUtf8()
              + "\r\n"
                "APPENDER.FILEAPPENDER.Layout.Pattern=%p %m%n\r\n");
    // The mark is skipped, CR LF ends lines, and keys and appender names match in any case.
    auto logger = GetLogger();
    logger->Info("lido");
    EXPECT_EQ(readLog(path("app.log")), QStringLiteral("INFO lido\r\n"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

// Stands for an event handler that logs while the error box is open.
class LoggingWhileShownUserInterface : public testsupport::ScriptedUserInterface
{
public:
    void showMessage(ui::MessageKind kind, const QString &caption, const QString &text) override
    {
        // GetLogger is called again while the first call is still building its logger, from inside
        // the error box.
        nested = GetLogger();
        nested->Error(QStringLiteral("durante a caixa"));
        ScriptedUserInterface::showMessage(kind, caption, text);
    }
    std::shared_ptr<ILogger> nested;
};

TEST_F(LoggerConf, LoggingWhileTheFirstLoggerShowsAnErrorDoesNotHang)
{
    writeConf("appender=FileAppender,Nenhum\n"
              "appender.FileAppender.FileName="
              + path("app.log").toUtf8() + "\n");
    auto shown = std::make_shared<LoggingWhileShownUserInterface>();
    ui::setUserInterface(shown);
    auto logger = GetLogger();
    ui::setUserInterface(nullptr);

    // The nested call neither hangs nor shows the error a second time.
    ASSERT_EQ(shown->messages().size(), 1) << "the error was shown again";
    ASSERT_TRUE(shown->nested);
    // The nested call gets a logger of its own, which is not kept: later calls return the first
    // one.
    EXPECT_NE(shown->nested, logger);
    EXPECT_EQ(GetLogger(), logger) << "the nested logger was kept for the run";
    EXPECT_EQ(logger->GetAppenders().Count(), 1);
}

struct BadValueCase
{
    const char *name;
    QByteArray conf;    // lines after the file name and pattern
    QString warningKey; // the key the one warning names
    bool infoWritten;   // whether an INFO line passes afterwards
};

class LoggerConfBadValue : public LoggerConf, public testing::WithParamInterface<BadValueCase>
{
};

TEST_P(LoggerConfBadValue, FallsBackAndWarnsOnce)
{
    const BadValueCase &c = GetParam();
    writeConf("appender.FileAppender.FileName=" + path("app.log").toUtf8()
              + "\nappender.FileAppender.Layout.Pattern=%p %m%n\n" + c.conf);
    std::shared_ptr<ILogger> logger;
    ASSERT_NO_THROW(logger = GetLogger());
    ASSERT_GE(logger->GetAppenders().Count(), 1);
    logger->Error("registro");
    logger->Info("informação");

    const QStringList lines = readLog(path("app.log")).split("\r\n", Qt::SkipEmptyParts);
    QStringList warnings;
    for (const QString &line : lines) {
        if (line.startsWith("WARN "))
            warnings.append(line);
    }
    // Each bad value falls back and writes exactly one WARN line naming the rejected entry;
    // nothing reaches the screen.
    ASSERT_EQ(warnings.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(c.warningKey)) << warnings[0].toStdString();
    EXPECT_TRUE(lines.contains("ERROR registro"));
    EXPECT_EQ(lines.contains(QStringLiteral("INFO informação")), c.infoWritten);
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

// An unknown level falls back to the default ERROR, so the INFO line is dropped; in the other
// cases level=INFO stays in force. MaxFileSize=2048 is refused as too large, and a text value is
// refused as no number.
INSTANTIATE_TEST_SUITE_P(
    Values,
    LoggerConfBadValue,
    testing::Values(BadValueCase{"UnknownLevel", "level=TRACE\n", "level=TRACE", false},
                    BadValueCase{"UnknownLayout",
                                 "level=INFO\nappender.FileAppender.Layout=Fancy\n",
                                 "appender.FileAppender.Layout=Fancy",
                                 true},
                    BadValueCase{"UnknownThreshold",
                                 "level=INFO\nappender.FileAppender.Threshold=NADA\n",
                                 "appender.FileAppender.Threshold=NADA",
                                 true},
                    BadValueCase{"HugeMaxFileSize",
                                 "level=INFO\nappender.FileAppender.MaxFileSize=2048\n",
                                 "appender.FileAppender.MaxFileSize=2048",
                                 true},
                    BadValueCase{"TextMaxFileSize",
                                 "level=INFO\nappender.FileAppender.MaxFileSize=dez\n",
                                 "MaxFileSize=dez",
                                 true},
                    BadValueCase{"BadTraceFlag",
                                 "level=INFO\nstack_trace_enabled=talvez\n",
                                 "stack_trace_enabled=talvez",
                                 true}),
    [](const testing::TestParamInfo<BadValueCase> &info) { return std::string(info.param.name); });

TEST_F(LoggerConf, PercentWithoutLetterFallsBackToTheDefaultPattern)
{
    writeConf("appender.FileAppender.FileName=" + path("app.log").toUtf8()
              + "\nappender.FileAppender.Layout.Pattern=100%\n");
    auto logger = GetLogger();
    logger->Error("registro");
    const QString text = readLog(path("app.log"));
    // The warning is written in the default pattern's form, which shows the configured pattern was
    // replaced.
    EXPECT_TRUE(text.contains("[ WARN]")) << text.toStdString();
    EXPECT_TRUE(text.contains("Layout.Pattern=100%"));
    EXPECT_TRUE(text.contains("[ERROR]"));
}

TEST_F(LoggerConf, HugeWidthFallsBackToTheDefaultPattern)
{
    writeConf("appender.FileAppender.FileName=" + path("app.log").toUtf8()
              + "\nappender.FileAppender.Layout.Pattern=%999999999m%n\n");
    auto logger = GetLogger();
    logger->Error("registro");
    const QString text = readLog(path("app.log"));
    EXPECT_EQ(text.count("[ WARN]"), 1) << text.left(500).toStdString();
    EXPECT_TRUE(text.contains("Layout.Pattern=%999999999m%n"));
    EXPECT_TRUE(text.contains("[ERROR]"));
    // Staying under 4096 characters shows no record was padded to the huge width.
    EXPECT_LT(text.size(), 4096);
}

// A pattern that compiles but that the formatter refuses ("% f" is no
// conversion) would make every record fail.
TEST_F(LoggerConf, PatternTheFormatterRefusesFallsBackToTheDefaultPattern)
{
    writeConf("appender.FileAppender.FileName=" + path("app.log").toUtf8()
              + "\nappender.FileAppender.Layout.Pattern=100% feito %m%n\n");
    auto logger = GetLogger();
    logger->Error("registro");
    const QString text = readLog(path("app.log"));
    // Only one warning is allowed and the error line must still appear, so the refused pattern is
    // replaced once rather than failing each record.
    EXPECT_EQ(text.count("[ WARN]"), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("Layout.Pattern=100% feito %m%n"));
    EXPECT_TRUE(text.contains("[ERROR]"));
    EXPECT_TRUE(text.contains("registro"));
}

TEST_F(LoggerConf, UnwritableFileNameFallsBackToTheDefaultFile)
{
    writeConf("level=INFO\nappender.FileAppender.FileName=" + path("sem/pasta/app.log").toUtf8()
              + "\n");
    auto logger = GetLogger();
    logger->Info("ainda registra");
    // The warning and the record both go to the default file named after the program.
    const QString text = readLog(path("mdfe.log"));
    EXPECT_EQ(text.count("[ WARN]"), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("appender.FileAppender.FileName=" + path("sem/pasta/app.log")));
    EXPECT_TRUE(text.contains("ainda registra"));
}

TEST_F(LoggerConf, NoUsableAppenderFallsBackToTheFileAppender)
{
    writeConf("appender=Nenhum\n");
    auto logger = GetLogger();
    ASSERT_EQ(logger->GetAppenders().Count(), 1);
    // The unregistered appender is shown once, and a file appender with default settings takes its
    // place; its log records the rejected entry.
    EXPECT_EQ(m_ui->messages().size(), 1);
    logger->Error("ainda registra");
    const QString text = readLog(path("mdfe.log"));
    EXPECT_TRUE(text.contains("ainda registra"));
    EXPECT_TRUE(text.contains("appender=Nenhum"));
}

TEST_F(LoggerConf, ParentConfigurationReceivesTheFileEntries)
{
    writeConf("level=DEBUG\nappender.FileAppender.FileName=" + path("p.log").toUtf8() + "\n");
    auto parent = TConfiguration::Create();
    parent->SetString("level", "FATAL");
    parent->SetString("own", "1");
    auto logger = NewLogger(parent);
    // Entries from the file overwrite same-named ones in the parent and leave the others
    // untouched.
    EXPECT_EQ(parent->GetString("level"), QStringLiteral("DEBUG"));
    EXPECT_EQ(parent->GetString("own"), QStringLiteral("1"));
    logger->Debug("depurando");
    EXPECT_TRUE(readLog(path("p.log")).contains("depurando"));
    // Unlike GetLogger, NewLogger makes a fresh logger on each call.
    EXPECT_NE(NewLogger(), logger) << "NewLogger makes a fresh logger";
}

} // namespace
