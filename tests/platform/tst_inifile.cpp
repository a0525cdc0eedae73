#include "platform/os/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::os::IniFile;

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("pd_config.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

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
    EXPECT_EQ(ini.readString("data location", "servername"), "host1");
    EXPECT_EQ(ini.readString("DATA LOCATION", "PRADELO"), "/data/mdfe.fdb");
    EXPECT_EQ(ini.readString("Estacao", "Quoted"), " a b ");
    EXPECT_EQ(ini.readInteger("estacao", "id", 1), 3);
    EXPECT_EQ(ini.readInteger("estacao", "missing", 1), 1);
    EXPECT_EQ(ini.readString("Nowhere", "x", "dflt"), "dflt");
    EXPECT_TRUE(ini.valueExists("ESTACAO", "id"));
    EXPECT_FALSE(ini.valueExists("Estacao", "Pradelo"));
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
    EXPECT_EQ(readFile(path), QByteArray("; station file\n"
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
    EXPECT_EQ(readFile(path), QByteArray("[B]\ny=\xC3\xA7=\xC3\xA3\n"));
}

TEST(IniFile, ReadsEightBitFilesAndCrLf)
{
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, "[S]\r\nName=Jo\xE3o\r\n"));
    EXPECT_EQ(ini.readString("S", "Name"), QStringLiteral("João"));
}

TEST(IniFile, UnwritableFileRaisesClearError)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("no-such-folder/pd_config.ini"));
    EXPECT_EQ(ini.readString("S", "k", "d"), "d");
    try {
        ini.writeString("S", "k", "v");
        FAIL() << "writing into a missing folder must fail";
    } catch (const platform::os::IniFileError &e) {
        EXPECT_TRUE(e.message().contains("pd_config.ini")) << e.message().toStdString();
    }
}
