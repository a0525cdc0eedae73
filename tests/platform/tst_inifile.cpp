/*
 * Tests IniFile against real files on disk. It covers case-insensitive lookup of sections and
 * keys, trimmed and quoted values, and writes that change only the touched lines while keeping
 * comments, blank lines and line endings. It also covers integers in decimal or after 0x, refusal
 * of text that would read back differently, and files that are unreadable, in a missing folder or
 * reached through a symbolic link. Each test builds its own file in a QTemporaryDir, and several
 * compare the file byte for byte after writing, which pins the exact layout IniFile produces.
 */
#include "platform/os/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using platform::os::IniFile;

namespace {

// Creates or replaces pd_config.ini in dir with content exactly as given, opened without text mode
// so CR LF and 8-bit bytes reach the file untranslated.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("pd_config.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Returns raw bytes, so expected contents are compared including their line endings and encoding.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Runs body as a user whom file permissions bind: on a thread of its own
// without the capabilities that let root read and write any file (Linux
// keeps capabilities per thread, so the rest of the program keeps them).
// Under a normal user there is nothing to drop.
void withoutPermissionOverride(const std::function<void()> &body)
{
    // The lambda captures body by reference, which is sound because join below waits for the
    // thread before the function returns.
    std::thread worker([&] {
        // Version 3 with pid 0 addresses the calling thread, and the kernel fills two 32-bit
        // capability words.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, sets) != 0) {
            ADD_FAILURE() << "capget: " << std::strerror(errno);
            return;
        }
        // CAP_TO_INDEX picks which of the two words holds a capability and CAP_TO_MASK its bit.
        // Clearing it from the permitted set as well means this thread cannot raise it again.
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
            const quint32 bit = CAP_TO_MASK(capability);
            __user_cap_data_struct &set = sets[CAP_TO_INDEX(capability)];
            set.effective &= ~bit;
            set.permitted &= ~bit;
            set.inheritable &= ~bit;
        }
        // If capset fails, body never runs and the test records a failure instead of passing
        // without having checked anything.
        if (::syscall(SYS_capset, &header, sets) != 0) {
            ADD_FAILURE() << "capset: " << std::strerror(errno);
            return;
        }
        body();
    });
    worker.join();
}

// Holds a comment before any section, a key and value padded with spaces, a blank line and a #
// comment, and a quoted value with inner spaces. Several tests expect it back byte for byte.
const QByteArray kSample = "; station file\n"
                           "[Data Location]\n"
                           "Pradelo=/data/mdfe.fdb\n"
                           "  ServerName = host1  \n"
                           "\n"
                           "# keep me\n"
                           "[Estacao]\n"
                           "ID=3\n"
                           "Quoted=\" a b \"\n";

} // namespace

TEST(IniFile, ReadsIgnoringCaseAndTrimming)
{
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, kSample));
    // Section and key names match in any case, spaces around key and value are trimmed, and one
    // pair of enclosing quotes is stripped while the spaces inside them are kept.
    EXPECT_EQ(ini.readString("data location", "servername"), "host1");
    EXPECT_EQ(ini.readString("DATA LOCATION", "PRADELO"), "/data/mdfe.fdb");
    EXPECT_EQ(ini.readString("Estacao", "Quoted"), " a b ");
    EXPECT_EQ(ini.readInteger("estacao", "id", 1), 3);
    EXPECT_EQ(ini.readInteger("estacao", "missing", 1), 1);
    EXPECT_EQ(ini.readString("Nowhere", "x", "dflt"), "dflt");
    EXPECT_TRUE(ini.valueExists("ESTACAO", "id"));
    // valueExists looks only in the named section: Pradelo exists, but under Data Location.
    EXPECT_FALSE(ini.valueExists("Estacao", "Pradelo"));
    // Names come back spelt as in the file and in file order, and readSectionValues gives
    // key=value with the value already unquoted.
    EXPECT_EQ(ini.readSections(), (QStringList{"Data Location", "Estacao"}));
    EXPECT_EQ(ini.readSection("Data Location"), (QStringList{"Pradelo", "ServerName"}));
    EXPECT_EQ(ini.readSectionValues("Estacao"), (QStringList{"ID=3", "Quoted= a b "}));
}

TEST(IniFile, WritingOneValueKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kSample);
    IniFile ini(path);
    ini.writeString("DATA LOCATION", "servername", "localhost");
    ini.writeString("Data Location", "NewKey", "v");
    // The rewritten line keeps the file's spelling ServerName but loses its padding. NewKey goes
    // right after the section's last key, before the blank line.
    EXPECT_EQ(readFile(path),
              QByteArray("; station file\n"
                         "[Data Location]\n"
                         "Pradelo=/data/mdfe.fdb\n"
                         "ServerName=localhost\n"
                         "NewKey=v\n"
                         "\n"
                         "# keep me\n"
                         "[Estacao]\n"
                         "ID=3\n"
                         "Quoted=\" a b \"\n"));
}

TEST(IniFile, CreatesFileAndSectionsAndDeletes)
{
    QTemporaryDir dir;
    // The file does not exist yet, so the first write creates it.
    const QString path = dir.filePath("new.ini");
    IniFile ini(path);
    ini.writeString("A", "x", "1");
    ini.writeString("B", "y", "ç=ã");
    EXPECT_EQ(ini.readString("b", "Y"), QStringLiteral("ç=ã"));
    ini.deleteKey("A", "x");
    EXPECT_FALSE(ini.valueExists("A", "x"));
    EXPECT_TRUE(ini.sectionExists("a"));
    ini.eraseSection("A");
    EXPECT_FALSE(ini.sectionExists("A"));
    // Deleting the last key leaves the header in place, so the section still exists until
    // eraseSection. Values are stored as UTF-8.
    EXPECT_EQ(readFile(path), QByteArray("[B]\ny=\xC3\xA7=\xC3\xA3\n"));
}

TEST(IniFile, ValuesReadBackExactlyAsWritten)
{
    // A value with a leading or trailing space, or one that starts and ends with a double quote,
    // is stored inside quotes, so that stripping one pair on reading gives it back. For example,
    // "quoted" becomes ""quoted"", while a lone opening quote is stored bare. Each write replaces
    // the same key, so the file always holds one line.
    const struct
    {
        const char *value;
        const char *line; // as the file keeps it
    } cases[] = {
        {"plain", "k=plain"},
        {"a b", "k=a b"},
        {"", "k="},
        {" leading", "k=\" leading\""},
        {"trailing ", "k=\"trailing \""},
        {"\"quoted\"", "k=\"\"quoted\"\""},
        {"'single'", "k=\"'single'\""},
        {"\"open", "k=\"open"},
        {"a=b;c", "k=a=b;c"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("v.ini");
    IniFile ini(path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        ini.writeString("S", "k", QString::fromUtf8(c.value));
        EXPECT_EQ(ini.readString("S", "k"), QString::fromUtf8(c.value));
        EXPECT_EQ(readFile(path), QByteArray("[S]\n") + c.line + "\n");
    }
}

TEST(IniFile, ReadsEightBitFilesAndCrLf)
{
    QTemporaryDir dir;
    // Bytes that are not UTF-8 are read as an 8-bit encoding, in which 0xE3 gives ã, and the CR of
    // CR LF stays out of the value.
    IniFile ini(writeFile(dir, "[S]\r\nName=Jo\xE3o\r\n"));
    EXPECT_EQ(ini.readString("S", "Name"), QStringLiteral("João"));
}

TEST(IniFile, UnwritableFileRaisesClearError)
{
    QTemporaryDir dir;
    // Reading from a folder that does not exist yields the default, while writing throws
    // IniFileError with a message naming the file.
    IniFile ini(dir.filePath("no-such-folder/pd_config.ini"));
    EXPECT_EQ(ini.readString("S", "k", "d"), "d");
    try {
        ini.writeString("S", "k", "v");
        FAIL() << "writing into a missing folder must fail";
    } catch (const platform::os::IniFileError &e) {
        EXPECT_TRUE(e.message().contains("pd_config.ini")) << e.message().toStdString();
    }
}

// Hex is accepted only after 0x or 0X, with at least one hex digit and nothing else. 0xFFFFFFFF
// wraps to -1 as a 32-bit value, and any text not parsed in full, including a $ prefix or trailing
// letters, yields the default.
TEST(IniFile, ReadsIntegersInDecimalOrAfter0xInHex)
{
    struct Case
    {
        const char *text;
        int expected; // the default is 7
    };
    const Case cases[] = {
        {"31", 31},
        {"-3", -3},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x", 7},
        {"0x-5", 7},
        {"0x 1", 7},
        {"0x1G", 7},
        {"$1F", 7},
        {"12abc", 7},
        {"", 7},
    };
    QTemporaryDir dir;
    IniFile ini(dir.filePath("n.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ini.writeString("S", "n", QLatin1String(c.text));
        EXPECT_EQ(ini.readInteger("S", "n", 7), c.expected);
    }
}

TEST(IniFile, KeepsTheFilesLineEndings)
{
    QTemporaryDir dir;
    // In a CR LF file, rewritten and added lines also end in CR LF. "s" matches [S], and c is
    // appended after b at the end of the file.
    const QString path = writeFile(dir, "; estação\r\n[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n");
    IniFile ini(path);
    ini.writeString("s", "A", "9");
    ini.writeString("T", "c", "3");
    EXPECT_EQ(readFile(path), QByteArray("; estação\r\n[S]\r\na=9\r\n\r\n[T]\r\nb=2\r\nc=3\r\n"));
}

// Each case would split a line, inject another key or section, or store a key or section header
// that reads back under a different name, such as " Estacao" trimmed to Estacao. Every case must
// throw, and the final comparison shows that none of them touched the file.
TEST(IniFile, RefusesTextThatWouldBreakIntoOtherLines)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kSample);
    IniFile ini(path);
    const struct
    {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"Estacao", "ID", "4\n[Data Location]\nPradelo=/outro.fdb"},
        {"Estacao", "ID", "4\rX=1"},
        {"Estacao", "Nova\nChave", "1"},
        {"Estacao", "Nova=Chave", "1"},
        {"Est]\n[acao", "ID", "1"},
        // Keys that no read would find again.
        {"Estacao", "", "1"},
        {"Estacao", " ID", "1"},
        {"Estacao", "ID ", "1"},
        {"Estacao", ";ID", "1"},
        {"Estacao", "#ID", "1"},
        {"Estacao", "[ID]", "1"},
        // Sections whose header reads back trimmed, as another section.
        {" Estacao", "ID", "1"},
        {"Estacao ", "ID", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " | " + c.key + " | " + c.value);
        EXPECT_THROW(ini.writeString(QString::fromUtf8(c.section),
                                     QString::fromUtf8(c.key),
                                     QString::fromUtf8(c.value)),
                     platform::os::IniFileError);
    }
    EXPECT_EQ(readFile(path), kSample);
}

TEST(IniFile, NeverReplacesAFileItCannotRead)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, kSample);
    // Owner write-only. Root could still read the file, so the body runs without the override
    // capabilities, and the probe confirms the file is really unreadable there.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    withoutPermissionOverride([&] {
        QFile probe(path);
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "a write-only file stays readable";
        IniFile ini(path);
        EXPECT_EQ(ini.readString("Estacao", "ID", "d"), "d");
        // With nothing read, a write or delete must throw rather than replace the file with one
        // built from an empty state. The original bytes must survive once read permission is
        // restored.
        EXPECT_THROW(ini.writeString("Estacao", "ID", "4"), platform::os::IniFileError);
        EXPECT_THROW(ini.deleteKey("Estacao", "ID"), platform::os::IniFileError);
    });
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(path), kSample);
}

TEST(IniFile, WritingThroughALinkChangesTheFileItNamesAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString target = writeFile(dir, kSample);
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    const QString link = dir.filePath(QStringLiteral("station.ini"));
    ASSERT_TRUE(QFile::link(target, link));

    // Writing through the link must change the target and leave the link a symbolic link rather
    // than a regular file.
    IniFile(link).writeString("Estacao", "ID", "4");

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(IniFile(target).readString("Estacao", "ID"), "4");
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask keeps the owner's read and write bits and all group and other bits, so the target
    // must still be exactly 0640 after the write.
    EXPECT_EQ(QFile::permissions(target) & (others | QFile::ReadOwner | QFile::WriteOwner), mode);
}
