/*
 * Tests the string, number, file and process helpers, one group per test: character classes and
 * sets, text slicing and capitalisation, the reversible byte scrambler, truncating rounding, bit
 * tests and MD5 digests, file sizes, version data of an executable, and running a program to its
 * exit code. The version test relies on platform::os::setExecutablePath to decide which file
 * counts as the program's own, and restores it with an empty path at the end.
 */
#include "lib/core/kxFunc.h"

#include "platform/os/BuildInfo.h"
#include "platform/os/Executable.h"
#include "platform/os/RunProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(KxFunc, CharacterClasses)
{
    // The accepted letters are a fixed set, not all letters: ç, Õ and ú are alphabetic while è, ñ
    // and ş are not, and the blank counts as alphabetic.
    const struct
    {
        QChar ch;
        bool alpha, numeric, control;
    } cases[] = {
        {u'a', true, false, false},
        {u'Z', true, false, false},
        {u' ', true, false, false},
        {u'ç', true, false, false},
        {u'Õ', true, false, false},
        {u'ú', true, false, false},
        {u'è', false, false, false},
        {u'ñ', false, false, false},
        {u'ş', false, false, false},
        {u'7', false, true, false},
        {u'-', false, false, false},
        {u'\t', false, false, true},
        {QChar(31), false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString(c.ch).toStdString());
        EXPECT_EQ(IsAlpha(c.ch), c.alpha);
        EXPECT_EQ(IsNumeric(c.ch), c.numeric);
        EXPECT_EQ(IsAlphaNumeric(c.ch), c.alpha || c.numeric);
        EXPECT_EQ(IsControlChar(c.ch), c.control);
    }
    const TCharSet digits = TString::CharRange(u'0', u'9');
    EXPECT_TRUE(CharInSet(u'5', digits));
    EXPECT_FALSE(CharInSet(u'x', digits));
    // A character above the set's range is never a member, even of a set with every bit on.
    EXPECT_FALSE(CharInSet(QChar(0x0135), TCharSet().set()));
}

TEST(KxFunc, TextHelpers)
{
    // The start index is one-based: position 3 of "abcdef" is "c", so the rest is "cdef". A start
    // past the end gives an empty string.
    EXPECT_EQ(CopyFrom("abcdef", 3), QStringLiteral("cdef"));
    EXPECT_EQ(CopyFrom("abc", 4), QString());
    EXPECT_EQ(CopyFrom("abc", 1), QStringLiteral("abc"));

    // Each word is capitalised, and the linking words de, da and do are lowered only after a
    // blank. A hyphen starts a new capitalised word.
    const struct
    {
        const char *in;
        const char *out;
    } names[] = {
        {"JOSÉ DA SILVA-SANTOS", "José da Silva-Santos"},
        {"maria DE souza DO carmo", "Maria de Souza do Carmo"},
        {"av. brasil", "Av. Brasil"},
        {"DA SILVA", "Da Silva"}, // no blank before: stays capitalised
        {"", ""},
    };
    for (const auto &c : names)
        EXPECT_EQ(CapitalizeWords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Despite its name, the helper appends "/", and only when the path does not already end in
    // one.
    EXPECT_EQ(AddTrailingBackslash("/opt/mdfe"), QStringLiteral("/opt/mdfe/"));
    EXPECT_EQ(AddTrailingBackslash("/opt/mdfe/"), QStringLiteral("/opt/mdfe/"));
}

TEST(KxFunc, ScramblerIsByteCompatibleAndReversible)
{
    // Each character becomes one byte, so the output is as long as the input. A character that
    // needs more than a byte (€) raises EConvertError.
    EXPECT_EQ(ScrambleText(QStringLiteral("abcdefghijç")).toHex(),
              QByteArray("58c4b191ac66ce1a4b9acf"));
    for (const QString &text : {QString(),
                                QStringLiteral("a"),
                                QStringLiteral("senha123"),
                                QStringLiteral("uma senha bem mais longa que nove"),
                                QStringLiteral("ÿ\x01 çÇ~")}) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray scrambled = ScrambleText(text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(UnscrambleText(scrambled), text);
    }
    // Every byte value survives, control characters included.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Going through all 256 byte values, unscramble then scramble gives back the same bytes.
    EXPECT_EQ(ScrambleText(UnscrambleText(all)), all);
    EXPECT_THROW(ScrambleText(QStringLiteral("senha€")), EConvertError);
}

TEST(KxFunc, RoundToDigitTruncatesWithTheSmallAddend)
{
    // A negative digit counts decimal places and a positive one counts powers of ten: 1234 at 2
    // becomes 1200. 2.996 gives 299.6 hundredths, cut to 2.99, while 2.9996 gives 299.96
    // hundredths, which the small addend lifts past 300, so 3.00.
    const struct
    {
        long double value;
        int digit;
        double expected;
    } cases[] = {
        {2.994L, -2, 2.99},
        {2.996L, -2, 2.99},
        {2.9996L, -2, 3.00},
        {2.9949L, -2, 2.99},
        {10.0L, -2, 10.0},
        {1234.0L, 2, 1200.0},
        {1.26L, -1, 1.2},
        {-2.994L, -2, -2.99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(double(c.value));
        EXPECT_NEAR(RoundToDigit(c.value, qint8(c.digit)), c.expected, 1e-9);
    }
    // A value too large to scale and NaN both raise instead of returning.
    EXPECT_THROW(RoundToDigit(1e30L, -2), EConvertError);
    EXPECT_THROW(RoundToDigit(std::nanl(""), -2), EConvertError);
}

TEST(KxFunc, BitsAndDigests)
{
    EXPECT_TRUE(IsBitSet(0x80000001u, 0));
    EXPECT_TRUE(IsBitSet(0x80000001u, 31));
    EXPECT_FALSE(IsBitSet(0x80000001u, 1));
    // Bit 32 lies outside a 32-bit value and reads as clear.
    EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, 32));

    // Digests come out as uppercase hex; the empty string and "abc" give the usual MD5 values.
    EXPECT_EQ(TCryptService::MD5(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(TCryptService::MD5("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(TCryptService::MD5(QStringLiteral("ação")),
              QStringLiteral("AE4A7803202641A834921DAD2D15BB2C"));
}

TEST(KxFunc, FileSizes)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("f.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    file.close();
    EXPECT_EQ(GetFileSizeByName(file.fileName()), 1234);
    EXPECT_EQ(GetFileSizeByName(dir.filePath("missing")), -1);
    // A missing file reads as -1 and a directory reads as 0.
    EXPECT_EQ(GetFileSizeByName(dir.path()), 0);
}

TEST(KxFunc, VersionOfThisProgramAndOfOtherFiles)
{
    const platform::os::BuildInfo &info = platform::os::buildInfo();
    const QString own = QCoreApplication::applicationFilePath();
    const QString expected = QStringLiteral("%1.%2.%3.%4")
                                 .arg(info.major)
                                 .arg(info.minor)
                                 .arg(info.release)
                                 .arg(info.build);
    EXPECT_EQ(GetFileVersionText(own), expected);
    EXPECT_EQ(expected, QStringLiteral("3.0.0.1")) << "the project version";
    quint32 ms, ls;
    GetFileVersionRaw(own, ms, ls);
    EXPECT_EQ(ms, (3u << 16) | 0u);
    EXPECT_EQ(ls, (0u << 16) | 1u);
    EXPECT_EQ(FormatFileVersion(own, "v%d.%d (%d) build %d"), QStringLiteral("v3.0 (0) build 1"));
    // pre starts opposite to the build's flag, so the check proves the call wrote it.
    bool special = true, priv = true, debug = true, pre = !info.preRelease;
    EXPECT_TRUE(GetFileVersionFlags(own, special, priv, debug, pre));
    EXPECT_FALSE(special);
    EXPECT_FALSE(priv);
    EXPECT_EQ(pre, info.preRelease);

    QTemporaryDir dir;
    const QString other = dir.filePath("other");
    QFile(other).open(QIODevice::WriteOnly);
    // A file without version data, or no file at all, reads as 0.0.0.0. The flags call then
    // returns false after clearing debug and pre.
    EXPECT_EQ(GetFileVersionText(other), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(GetFileVersionText(dir.filePath("missing")), QStringLiteral("0.0.0.0"));
    pre = debug = true;
    EXPECT_FALSE(GetFileVersionFlags(other, special, priv, debug, pre));
    EXPECT_FALSE(pre || debug);

    // The program's own file is the one the program runs from.
    platform::os::setExecutablePath(other);
    // Once set as the executable path, the empty file reports the build's version, and its folder
    // becomes the exe folder.
    EXPECT_EQ(GetFileVersionText(other), expected);
    EXPECT_EQ(GetExeFolder(), dir.path() + "/");
    platform::os::setExecutablePath(QString());
    EXPECT_EQ(GetExeFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST(KxFunc, ExecuteAndWait)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("args.txt");
    const QString longArgument(400, QLatin1Char('x'));
    // Under sh -c the first extra argument becomes $0 (the output file) and the rest arrive as
    // "$@". Blanks, semicolons, $HOME and quotes must reach the script unexpanded.
    const QStringList arguments{"com espaço", "a;b", "$HOME", "\"q\"", longArgument};
    // Each argument on its own line, exactly as received.
    const int code = ExecuteAndWait(
        "sh", QStringList{"-c", "printf '%s\\n' \"$@\" > \"$0\"; exit 7", out} + arguments);
    EXPECT_EQ(code, 7);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), arguments.join('\n') + '\n');

    EXPECT_EQ(ExecuteAndWait("sh", {"-c", "exit 0"}), 0);
    // A child killed by a signal reports 128 plus the signal number, here SIGTERM's 15.
    EXPECT_EQ(ExecuteAndWait("sh", {"-c", "kill -TERM $$"}), 128 + 15);
    EXPECT_THROW(ExecuteAndWait(dir.filePath("no-such-program"), {}),
                 platform::os::ProgramStartError);
}

} // namespace
