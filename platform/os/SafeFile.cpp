/*
 * Implements the durable write as temporary file, fsync, size check, close, rename and folder
 * fsync, each failed step removing the temporary file and returning a message for the user built
 * from reason and failure. The write calls go through a function pointer held atomically, so a
 * test can swap in a failing write. makePrivateFolder climbs by recursion to the first existing
 * ancestor and creates each missing level below it with mode 0700.
 */
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// Null means the system's write; it is loaded on every call, so a swap takes effect for the next
// write call.
std::atomic<WriteCall> g_write{nullptr};

ssize_t callWrite(int fd, const void *buffer, size_t count)
{
    const WriteCall call = g_write.load();
    return call ? call(fd, buffer, count) : ::write(fd, buffer, count);
}

// The reason of a failed system call, in the user's words where it is one
// a clerk can act on.
QString reason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EDQUOT:
        return QStringLiteral("a cota de disco do usuário está esgotada");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de gravação");
    case EROFS:
        return QStringLiteral("o disco está protegido contra gravação");
    case EIO:
        return QStringLiteral("erro de entrada e saída no disco");
    default:
        // Any other error falls back to the system's text for the errno, decoded from the local
        // encoding.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString failure(const QString &path, const QString &what)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(path, what);
}

bool syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot flush a folder and report EINVAL; that is taken as success so the
    // whole write does not fail for it.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Closes and removes the temporary file of a failed write; keeps errno.
void discard(int fd, const QByteArray &temporary)
{
    // Saved because close and unlink may change errno, and callers read errno after discard to
    // word the failure.
    const int saved = errno;
    if (fd >= 0)
        ::close(fd);
    ::unlink(temporary.constData());
    errno = saved;
}

} // namespace

WriteCall setWriteCall(WriteCall call)
{
    return g_write.exchange(call);
}

QString writeFileDurably(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QByteArray finalName = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    // A file being replaced keeps its permissions; a new one is the owner's.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat old{};
    // Only a regular file lends its mode; masking with 07777 keeps the permission, setuid, setgid
    // and sticky bits and drops the file-type bits.
    if (::stat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    // Created in the final name's folder so the rename stays on one file system; mkostemp replaces
    // the six X with a unique suffix and opens the new file exclusively.
    QByteArray temporary = finalName + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(path, reason(errno));
    // Sets the mode chosen above, so replacing a 0644 file gives a 0644 file.
    if (::fchmod(fd, mode) != 0) {
        discard(fd, temporary);
        return failure(path, reason(errno));
    }

    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop advances by what was taken, so a 10-byte
        // buffer written as 6 then 4 ends with left at 0.
        const ssize_t written = callWrite(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing and reports no error is a full disk.
            if (written == 0)
                errno = ENOSPC;
            discard(fd, temporary);
            return failure(path, reason(errno));
        }
        data += written;
        left -= written;
    }
    if (::fsync(fd) != 0) {
        discard(fd, temporary);
        return failure(path, reason(errno));
    }
    struct stat fileStatus{};
    if (::fstat(fd, &fileStatus) != 0) {
        discard(fd, temporary);
        return failure(path, reason(errno));
    }
    // Reading the size back catches a file left short even though every write reported success.
    if (qint64(fileStatus.st_size) != qint64(bytes.size())) {
        discard(fd, temporary);
        return failure(path,
                       QStringLiteral("o arquivo gravado tem %1 bytes em vez de %2")
                           .arg(qint64(fileStatus.st_size))
                           .arg(bytes.size()));
    }
    // close can report a deferred write error; the descriptor is gone by then, so discard only
    // unlinks.
    if (::close(fd) != 0) {
        discard(-1, temporary);
        return failure(path, reason(errno));
    }
    // rename swaps the name in one step: a reader sees the old file or the new one, never a mix.
    if (::rename(temporary.constData(), finalName.constData()) != 0) {
        discard(-1, temporary);
        return failure(path, reason(errno));
    }
    // Without it the rename itself may be lost with the power.
    if (!syncFolder(folder))
        return failure(path, reason(errno));
    return {};
}

QString makePrivateFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo target(absolute);
    // An existing folder is accepted as it is, its mode left untouched.
    if (target.isDir())
        return {};
    if (target.exists())
        return QStringLiteral("Não foi possível criar a pasta \"%1\": já existe um arquivo com "
                              "esse nome")
            .arg(path);
    const QString parent = target.absolutePath();
    // The root is its own parent, which ends the recursion.
    if (parent != absolute) {
        const QString error = makePrivateFolder(parent);
        if (!error.isEmpty())
            return error;
    }
    const QByteArray name = QFile::encodeName(absolute);
    // EEXIST is let through because the folder may appear between the checks above and this call;
    // the isDir test below still rejects a file of that name.
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QStringLiteral("Não foi possível criar a pasta \"%1\": %2").arg(path, reason(errno));
    if (!QFileInfo(absolute).isDir())
        return QStringLiteral("Não foi possível criar a pasta \"%1\"").arg(path);
    return {};
}

} // namespace platform::os
