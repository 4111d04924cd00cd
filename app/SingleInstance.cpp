#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes what stands at the lock's path and is not a usable lock file: a folder (only an empty
// one: a folder with files in it is somebody's, and is left alone), a link, a pipe, a device.
bool removeObstacle(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return ::rmdir(path.constData()) == 0;
    return ::unlink(path.constData()) == 0;
}

// Why the lock could not be made, in words for the user.
QString reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case ENOSPC:
        return QStringLiteral("le disque est plein");
    case EDQUOT:
        return QStringLiteral("le quota de disque est atteint");
    case EROFS:
        return QStringLiteral("le système de fichiers est en lecture seule");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("le dossier n'existe pas");
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("un dossier non vide porte ce nom");
    case EINVAL:
        return QStringLiteral("ce n'est pas un fichier");
    default:
        return QStringLiteral("erreur système %1").arg(error);
    }
}

} // namespace

SingleInstance::SingleInstance(const QString& lockPath) : m_path(lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    int error = 0;
    // A few rounds: each one either locks the file now at the path, or removes what is in the way,
    // or finds the file replaced under it by a copy that was ending.
    for (int round = 0; round < 4; ++round) {
        // Never follows a link, never waits on a pipe.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            // A folder, a link, a socket, or a file this user may not write (the folder being the
            // user's own, it can be replaced).
            if (error == EISDIR || error == ELOOP || error == ENXIO || error == EACCES || error == EPERM) {
                if (removeObstacle(path))
                    continue;
                error = errno == ENOTEMPTY || errno == EEXIST ? EISDIR : errno;
            }
            break;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            error = EINVAL;
            ::close(fd);
            if (removeObstacle(path))
                continue;
            error = errno == ENOTEMPTY || errno == EEXIST ? EISDIR : EINVAL;
            break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                m_outcome = Outcome::HeldByAnother;
                return;
            }
            break;
        }
        // A copy that was ending may have removed the file between our opening and locking it:
        // the lock then holds a file nobody else can find. Start again on the file now there.
        struct stat current {};
        if (::stat(path.constData(), &current) != 0 || current.st_ino != opened.st_ino ||
            current.st_dev != opened.st_dev) {
            ::close(fd);
            continue;
        }
        // The process id, for whoever looks; the lock itself is the system's. A full disk may
        // refuse it, which changes nothing.
        if (::ftruncate(fd, 0) == 0) {
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            [[maybe_unused]] const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
        }
        m_fd = fd;
        m_outcome = Outcome::Acquired;
        return;
    }
    m_outcome = Outcome::Unavailable;
    m_failure = QStringLiteral("Le verrou « %1 » n'a pas pu être créé (%2). Le programme démarre quand même, "
                               "sans pouvoir vérifier qu'il n'est pas déjà lancé.")
                    .arg(QDir::toNativeSeparators(lockPath), reason(error));
}

SingleInstance::~SingleInstance() {
    if (m_fd < 0)
        return;
    // Removed while still locked, so that the next start never locks a file about to vanish.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

QString SingleInstance::defaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("Korvane.lock"));
}
