// The writer of the files kept for safety: a full disk, a short write or a
// failed flush is an error and leaves the old file as it was; what it
// creates is the owner's only.

#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the permission bits of a path, masked with 07777 so that the file-type bits drop out, or
// -1 when stat fails.
int modeOf(const QString &path)
{
    struct stat st{};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the system call for the life of the object.
class WriteCallScope
{
public:
    // Installs the given write call and keeps the one it replaces; the destructor puts that one
    // back even when an assertion returns early. Copying is deleted so that only one object
    // restores it.
    explicit WriteCallScope(platform::os::WriteCall call)
        : m_previous(platform::os::setWriteCall(call))
    {}
    ~WriteCallScope() { platform::os::setWriteCall(m_previous); }
    WriteCallScope(const WriteCallScope &) = delete;
    WriteCallScope &operator=(const WriteCallScope &) = delete;

private:
    platform::os::WriteCall m_previous;
};

// A disk that takes a few bytes per call, as a busy or network disk may.
ssize_t fewBytesAtATime(int fd, const void *buffer, size_t count)
{
    // Writes at most 7 bytes per call, so the writer must loop over short writes: the 45000-byte
    // content below takes 6429 calls.
    return ::write(fd, buffer, count < 7 ? count : 7);
}

// A disk that fills up after the first bytes.
ssize_t fullAfterSomeBytes(int fd, const void *buffer, size_t count)
{
    // The counter is static and thread_local, so its count carries over from call to call. Odd
    // calls write up to 10 bytes and even calls fail with ENOSPC: call 1 writes 10 bytes, call 2
    // fails.
    static thread_local int calls = 0;
    if (++calls % 2 == 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, buffer, count < 10 ? count : 10);
}

// A disk that takes nothing and says nothing.
ssize_t takesNothing(int, const void *, size_t)
{
    // Returning 0 for a nonzero count is neither progress nor an errno; the test below expects the
    // same out-of-space message as for a real ENOSPC.
    return 0;
}

TEST(SafeFile, WritesEveryByteAndReplacesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    const QByteArray content = QByteArray("<a>\xc3\xa7</a>").repeated(5000);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and longer content than nothing");
    }
    // The old file gets 0644, so the replacement must carry these permissions over instead of the
    // 0600 that new files get.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    WriteCallScope slow(&fewBytesAtATime);
    EXPECT_EQ(platform::os::writeFileDurably(path, content), QString());
    EXPECT_EQ(readAll(path), content);
    EXPECT_EQ(modeOf(path), 0644) << "a file replaced keeps its permissions";
    // Only doc.xml is left, so no temporary or hidden file remains beside it after the
    // replacement.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.xml"});
}

TEST(SafeFile, NewFilesAndFoldersAreTheOwnersOnly)
{
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.filePath(QStringLiteral("a/b/c"));
    // Missing parents are created too, and each level created must be 0700.
    EXPECT_EQ(platform::os::makePrivateFolder(folder), QString());
    for (const QString &made : {dir.filePath("a"), dir.filePath("a/b"), folder})
        EXPECT_EQ(modeOf(made), 0700) << made.toStdString();
    EXPECT_EQ(modeOf(dir.path()), 0755) << "a folder already there is left as it is";
    EXPECT_EQ(platform::os::makePrivateFolder(folder), QString()) << "already there";

    const QString path = folder + QStringLiteral("/reply.xml");
    // A file created where none existed gets 0600.
    EXPECT_EQ(platform::os::writeFileDurably(path, "<x/>"), QString());
    EXPECT_EQ(modeOf(path), 0600);

    // A plain file where the folder should be.
    EXPECT_NE(platform::os::makePrivateFolder(path), QString());
}

TEST(SafeFile, FailedWritesLeaveTheOldFileAndNothingBeside)
{
    const struct
    {
        const char *name;
        platform::os::WriteCall call;
    } cases[] = {
        {"disk fills up midway", &fullAfterSomeBytes},
        {"write takes nothing", &takesNothing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("the old content");
        }
        WriteCallScope failing(c.call);
        const QString error = platform::os::writeFileDurably(path, QByteArray(5000, 'x'));
        // Both the ENOSPC failure and the zero-byte write must give a message that names the path
        // and carries the same out-of-space text.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("não há espaço livre no disco")))
            << error.toStdString();
        // The old content is unchanged and doc.xml is the only file left, so a failed write
        // changes nothing in the folder.
        EXPECT_EQ(readAll(path), QByteArray("the old content"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"doc.xml"});
    }
}

TEST(SafeFile, AFullFilesystemIsAnErrorNotAnEmptyFile)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("cheio"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray target = QFile::encodeName(mountPoint);
    // Mounting a 16 KiB tmpfs needs privileges; without them the case is skipped.
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (not root?); the injected failures of "
                        "FailedWritesLeaveTheOldFileAndNothingBeside stand for it";
    // Declared after dir, so it is destroyed first: the mount is detached even when an ASSERT
    // returns early, and before QTemporaryDir removes the folder.
    struct Unmount
    {
        QByteArray target;
        ~Unmount() { ::umount2(target.constData(), MNT_DETACH); }
    } unmount{target};

    const QString path = mountPoint + QStringLiteral("/mdfe-assinado.xml");
    // 64 KiB cannot fit into 16 KiB, so the real filesystem reports ENOSPC, and neither the target
    // nor a partial file may remain.
    const QString error = platform::os::writeFileDurably(path, QByteArray(64 * 1024, 'x'));
    EXPECT_TRUE(error.contains(QStringLiteral("não há espaço livre no disco")))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), QStringList());

    // What fits is written whole.
    EXPECT_EQ(platform::os::writeFileDurably(path, QByteArray(1024, 'y')), QString());
    EXPECT_EQ(readAll(path), QByteArray(1024, 'y'));
}

} // namespace
