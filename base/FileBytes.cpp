#include "base/FileBytes.h"

#include "base/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace FileBytes {

namespace {

bool folderExists(const QString& path) {
    return QFileInfo(QFileInfo(path).absolutePath()).isDir();
}

// The code of a failure that left no errno behind: Qt refuses some cases before asking the
// system. Look at the path to tell the usual ones apart.
int codeWithoutErrno(const QString& path, bool writing) {
    if (!folderExists(path))
        return IoCode::BadFileName;
    const QFileInfo info(path);
    if (writing && !QFileInfo(info.absolutePath()).isWritable())
        return IoCode::AccessDenied;
    if (!writing && !info.exists())
        return IoCode::FileNotFound;
    return IoCode::Other;
}

// A name the system cannot take: empty, or holding a NUL character (which would cut it short).
bool isBadName(const QString& path) {
    return path.isEmpty() || path.contains(QChar(u'\0'));
}

[[noreturn]] void fail(int err, const QString& path, bool writing) {
    throw Failure::io(err != 0 ? ioCode(err, path) : codeWithoutErrno(path, writing));
}

} // namespace

int ioCode(int err, const QString& path) {
    if (err == ENOENT && !folderExists(path))
        return IoCode::BadFileName;
    return ioCodeFromErrno(err);
}

QByteArray read(const QString& path) {
    if (isBadName(path))
        throw Failure::io(IoCode::BadFileName);
    // A folder opens on this system but never on the one whose codes the messages use, where
    // it is refused access.
    if (QFileInfo(path).isDir())
        throw Failure::io(IoCode::AccessDenied);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        fail(errno, path, false);
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(errno, path, false);
    return bytes;
}

void writeSafely(const QString& path, const QByteArray& bytes) {
    if (isBadName(path))
        throw Failure::io(IoCode::BadFileName);
    const QFileInfo info(path);
    if (info.isDir() || (info.exists() && !info.isWritable()))
        throw Failure::io(IoCode::AccessDenied);

    QSaveFile file(path);
    errno = 0;
    // Unbuffered, so that every byte reaches the temporary file within write() and a short
    // write (full disk, size limit) shows in its result: commit() does not notice a failure of
    // the flush it makes itself, and would then rename a truncated file over the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(errno, path, true);
    errno = 0;
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        const int err = errno;
        file.cancelWriting();
        fail(err, path, true);
    }
    errno = 0;
    // Flushes, closes and renames the temporary file over the target; the temporary file is
    // removed when any of this fails.
    if (!file.commit())
        fail(errno, path, true);
}

} // namespace FileBytes
