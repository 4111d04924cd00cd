#include "base/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileBytes {

namespace {

bool folderExists(const QString& path) {
    return QFileInfo(QFileInfo(path).absolutePath()).isDir();
}

// A name the system cannot take: empty, or holding a NUL character (which would cut it short).
bool isBadName(const QString& path) {
    return path.isEmpty() || path.contains(QChar(u'\0'));
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

// The first folder on the way to `path` that may not be searched, if any: an access refusal
// there concerns the folder, not the file.
QString unsearchableFolder(const QString& path) {
    const QStringList parts = QDir::cleanPath(folderOf(path)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    for (qsizetype i = 0; i <= parts.size(); ++i) {
        if (i > 0)
            folder += (i > 1 ? QStringLiteral("/") : QString()) + parts.at(i - 1);
        if (::access(QFile::encodeName(folder).constData(), X_OK) != 0 && errno == EACCES)
            return folder;
    }
    return QString();
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and tells whether the system kept every byte (a delayed write error shows here).
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Writes every byte, going on after short writes and interruptions. Returns 0 or the errno.
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return 0;
}

// Writes, flushes to the disk and closes. Returns 0 or the errno of the first step that failed.
int writeFlushClose(Descriptor& fd, const QByteArray& bytes) {
    if (const int err = writeAll(fd.get(), bytes))
        return err;
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS)
        return errno;
    if (fd.close() != 0)
        return errno;
    return 0;
}

// Rewrites an existing file in place, for a folder that takes no new file.
void writeInPlace(const QString& path, const QByteArray& target, const QByteArray& bytes) {
    Descriptor fd(::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        throw failure(errno, path);
    if (const int err = writeFlushClose(fd, bytes))
        throw failure(err, path);
}

// The temporary files of a target are named "." + the target's name (its first 100 bytes) + "."
// + a random number in base 36 + ".tmp".
QByteArray temporaryBase(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    // Kept well below the longest name a folder takes, however long the target's name is.
    return target.mid(slash + 1).left(100);
}

// A save that was ended before its rename (killed, or the machine stopped) leaves its temporary
// file behind. The next save of the same file removes those of its own: named as this program
// names them, regular files of this user, and untouched for ten minutes, so that a save still
// under way elsewhere keeps its file.
void removeStaleTemporaries(const QByteArray& target, const QByteArray& keep) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(slash + 1);
    const QByteArray prefix = '.' + temporaryBase(target) + '.';
    QDir dir(QFile::decodeName(folder));
    const QStringList names = dir.entryList({QFile::decodeName(prefix) + QStringLiteral("*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString& name : names) {
        const QByteArray bytes = QFile::encodeName(name);
        const QByteArray middle = bytes.mid(prefix.size(), bytes.size() - prefix.size() - 4);
        const bool ours = bytes.startsWith(prefix) && bytes.endsWith(".tmp") && !middle.isEmpty() &&
                          middle.size() <= 7 &&
                          std::all_of(middle.begin(), middle.end(),
                                      [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
        const QByteArray path = (slash < 0 ? QByteArray() : folder) + bytes;
        struct stat st {};
        if (!ours || path == keep || ::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < 600)
            continue;
        ::unlink(path.constData());
    }
}

// Creates a new temporary file beside the target, with a name of its own. Returns its
// descriptor and name, or -1 with errno set.
int createTemporary(const QByteArray& target, QByteArray& name) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = temporaryBase(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '.' + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) +
               ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool refusedByFolder(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

} // namespace

int ioCode(int err, const QString& path) {
    if (err == ENOENT && !folderExists(path))
        return IoCode::BadFileName;
    return ioCodeFromErrno(err);
}

Failure failure(int err, const QString& path) {
    switch (err) {
    case ELOOP:
        return Failure::symlinkLoop(path);
    case EISDIR:
        return Failure::isFolder(path);
    case EFBIG:
        return Failure::fileSizeLimitExceeded(path);
    case ENOSPC:
    case EDQUOT:
        return Failure::diskFull(path);
    case EACCES: {
        const QString folder = unsearchableFolder(path);
        if (!folder.isEmpty())
            return Failure::folderAccessDenied(folder);
        return Failure::io(IoCode::AccessDenied, path);
    }
    default:
        return Failure::io(ioCode(err, path), path);
    }
}

QByteArray read(const QString& path, qint64 maxBytes) {
    if (isBadName(path))
        throw Failure::io(IoCode::BadFileName, path);
    const QByteArray name = QFile::encodeName(path);

    // Look before opening: opening a pipe may wait for a writer, and opening a device may act
    // on it. The descriptor is checked again, as the name may have changed meanwhile.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        throw failure(errno, path);
    const auto checkKind = [&path, maxBytes](const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            throw Failure::isFolder(path);
        if (!S_ISREG(st.st_mode))
            throw Failure::notRegularFile(path);
        if (st.st_size > maxBytes)
            throw Failure::tooLarge(path, st.st_size, maxBytes);
    };
    checkKind(info);

    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        throw failure(errno, path);
    if (::fstat(fd.get(), &info) != 0)
        throw failure(errno, path);
    checkKind(info);

    // One byte more than the size, so that a file that grew meanwhile shows it at once.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size())
            bytes.resize(qsizetype(qMin(total * 2 + 4096, maxBytes + 1)));
        const ssize_t n = ::read(fd.get(), bytes.data() + total, size_t(bytes.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw failure(errno, path);
        }
        if (n == 0)
            break;
        total += n;
        if (total > maxBytes)
            throw Failure::tooLarge(path, total, maxBytes);
    }
    bytes.truncate(qsizetype(total));
    return bytes;
}

void writeSafely(const QString& path, const QByteArray& bytes) {
    if (isBadName(path))
        throw Failure::io(IoCode::BadFileName, path);

    // Through a symbolic link, the file it points to gets the new bytes and the link stays.
    QString targetPath = path;
    const QFileInfo linkInfo(path);
    if (linkInfo.isSymLink()) {
        const QString resolved = linkInfo.canonicalFilePath();
        if (!resolved.isEmpty())
            targetPath = resolved;
    }
    const QByteArray target = QFile::encodeName(targetPath);

    struct stat info {};
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (!exists && errno != ENOENT)
        throw failure(errno, path);
    if (exists) {
        if (S_ISDIR(info.st_mode))
            throw Failure::isFolder(path);
        if (!S_ISREG(info.st_mode))
            throw Failure::notRegularFile(path);
        if (::access(target.constData(), W_OK) != 0)
            throw failure(errno, path);
    }

    QByteArray temporary;
    const int created = createTemporary(target, temporary);
    if (created < 0) {
        const int err = errno;
        if (exists && refusedByFolder(err)) {
            writeInPlace(path, target, bytes);
            return;
        }
        if (err == EACCES || err == EPERM)
            throw Failure::folderAccessDenied(QFileInfo(targetPath).absolutePath());
        throw failure(err, path);
    }

    Descriptor fd(created);
    const auto discard = [&temporary](int err) {
        ::unlink(temporary.constData());
        errno = err;
    };
    if (exists) {
        // The new file keeps the old one's permissions and, where allowed, its owner.
        if (::fchmod(fd.get(), info.st_mode & 07777) != 0) {
            const int err = errno;
            discard(err);
            throw failure(err, path);
        }
        if (::fchown(fd.get(), info.st_uid, info.st_gid) != 0) {
            // Only the superuser may give a file away; the file then stays the writer's own.
        }
    }
    if (const int err = writeFlushClose(fd, bytes)) {
        discard(err);
        throw failure(err, path);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int err = errno;
        discard(err);
        throw failure(err, path);
    }
    removeStaleTemporaries(target, temporary);
}

void ignoreFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace FileBytes
