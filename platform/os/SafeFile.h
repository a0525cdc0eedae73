#pragma once

// Files the program keeps for safety (signed documents, the authority's
// replies, communication files) and the folders that hold them. A write that
// comes up short, a full disk or a failed flush is an error here, never a
// file of the right name with the wrong content: the bytes go to a new file
// beside the final name, are flushed to the disk and their size read back
// before the rename, and the folder is flushed after it.
//
// What is created is readable by its owner only: files 0600, folders 0700.
// A file replaced keeps the permissions it had; folders already there are
// left as they are.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace platform::os {

// Writes the bytes as the file at path. Empty on success; otherwise what
// failed, in words for the user (the file that was there, if any, stays as
// it was and nothing is left beside it).
QString writeFileDurably(const QString &path, const QByteArray &bytes);

// Creates the folder and every missing folder above it with mode 0700.
// Empty on success (also when it exists); otherwise what failed.
QString makePrivateFolder(const QString &path);

// The write(2) the durable writer calls, replaceable so that tests can make
// a disk fail where they cannot fill one. Null restores the system's; the
// previous one is returned.
using WriteCall = ssize_t (*)(int fd, const void *buffer, size_t count);
WriteCall setWriteCall(WriteCall call);

} // namespace platform::os
