// Whole-file reading and safe writing: what is read (regular files only, within a size limit),
// how a save goes through links, keeps permissions, falls back to writing in place in a folder
// that takes no new file, and fails with a message instead of a signal at a file size limit.

#include "Failures.h"
#include "TestFiles.h"
#include "base/Failure.h"
#include "base/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Makes a folder refuse new files while the files in it stay writable, as a folder without
// write permission does: for the superuser, whom permissions don't bind, by making the folder
// immutable. Undone when the object goes.
class RefusingFolder {
public:
    explicit RefusingFolder(const QString& path) : m_path(path) {
        if (geteuid() != 0) {
            m_done = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            m_immutable = false;
            return;
        }
        m_done = setImmutable(true);
    }
    ~RefusingFolder() {
        if (!m_done)
            return;
        if (m_immutable)
            setImmutable(false);
        else
            QFile::setPermissions(m_path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool done() const { return m_done; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_done = false;
    bool m_immutable = true;
};

// Runs `action` in a child process whose files may not grow beyond `limit` bytes. Returns the
// child's wait status; what it wrote to `out` (a pipe) comes back in `message`.
int inChildWithSizeLimit(rlim_t limit, const std::function<QByteArray()>& action, QByteArray& message) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limited{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &limited);
        const QByteArray text = action();
        if (::write(pipeEnds[1], text.constData(), size_t(text.size())) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

class TestFileBytes : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void savingThroughLinkKeepsPermissions();
    void savingInPlaceWhenFolderRefuses();
    void fileSizeLimitGivesMessage();
    void killedSaveLeftoversRemoved();
};

void TestFileBytes::reading_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("failure"); // %1: the full path; empty when the file reads
    QTest::newRow("exactly the limit") << u"ten"_s << QString();
    QTest::newRow("empty file") << u"empty"_s << QString();
    QTest::newRow("link to a file") << u"link to ten"_s << QString();
    QTest::newRow("one byte over the limit")
        << u"eleven"_s << u"Le fichier « %1 » est trop volumineux (11 octets, au plus 10 octets)"_s;
    QTest::newRow("link to a link to itself")
        << u"link to loop"_s
        << u"Impossible d'atteindre « %1 » : trop de liens symboliques (les liens forment une boucle)"_s;
    QTest::newRow("link to nothing") << u"dangling"_s << u"Fichier introuvable : « %1 »"_s;
    QTest::newRow("link to a folder") << u"link to folder"_s << u"« %1 » est un dossier et non un fichier"_s;
    QTest::newRow("socket") << u"socket"_s
                            << u"« %1 » n'est pas un fichier ordinaire (tube, périphérique ou socket)"_s;
    QTest::newRow("device") << u"null"_s
                            << u"« %1 » n'est pas un fichier ordinaire (tube, périphérique ou socket)"_s;
}

void TestFileBytes::reading() {
    QFETCH(QString, name);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const auto at = [&dir](const QString& n) { return dir.filePath(n); };
    writeBytes(at(u"ten"_s), "0123456789");
    writeBytes(at(u"eleven"_s), "0123456789A");
    writeBytes(at(u"empty"_s), QByteArray());
    QVERIFY(QFile::link(at(u"ten"_s), at(u"link to ten"_s)));
    QVERIFY(QFile::link(at(u"loop"_s), at(u"loop"_s)));
    QVERIFY(QFile::link(at(u"loop"_s), at(u"link to loop"_s)));
    QVERIFY(QFile::link(at(u"absent"_s), at(u"dangling"_s)));
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY(QFile::link(at(u"folder"_s), at(u"link to folder"_s)));
    QVERIFY(QFile::link(u"/dev/null"_s, at(u"null"_s)));
    QCOMPARE(::mknod(QFile::encodeName(at(u"socket"_s)).constData(), S_IFSOCK | 0600, 0), 0);

    const QString path = at(name);
    QByteArray bytes;
    const QString result = failureOf([&] { bytes = FileBytes::read(path, 10); });
    QCOMPARE(result, failure.contains(u"%1"_s) ? failure.arg(path) : failure);
    if (failure.isEmpty())
        QCOMPARE(bytes, readBytes(path));
}

// A save through a symbolic link replaces the bytes of the file it points to; the link stays,
// and the file keeps its permissions.
void TestFileBytes::savingThroughLinkKeepsPermissions() {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"t.clc"_s);
    const QString link = dir.filePath(u"lien.clc"_s);
    writeBytes(target, "old");
    QVERIFY(QFile::setPermissions(target,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QVERIFY(QFile::link(target, link));
    FileBytes::writeSafely(link, "new bytes");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("new bytes"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0640));
    QCOMPARE(filesIn(dir.path()), (QStringList{u"lien.clc"_s, u"t.clc"_s}));

    // Neither a pipe nor a device is replaced by a file.
    const QString pipe = dir.filePath(u"pipe.clc"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(failureOf([&] { FileBytes::writeSafely(pipe, "x"); }),
             u"« %1 » n'est pas un fichier ordinaire (tube, périphérique ou socket)"_s.arg(pipe));
    QVERIFY(!QFileInfo(pipe).isFile());
}

// A folder that takes no new file (no write permission, read-only or immutable): the file it
// holds, which may be written, is rewritten in place; a new file can't be made there.
void TestFileBytes::savingInPlaceWhenFolderRefuses() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, QByteArray(5000, 'x'));
    RefusingFolder refusing(dir.path());
    if (!refusing.done())
        QSKIP("this file system can't make a folder refuse new files");

    QCOMPARE(failureOf([&] { FileBytes::writeSafely(path, "shorter"); }), QString());
    QCOMPARE(readBytes(path), QByteArray("shorter"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});

    const QString other = dir.filePath(u"nouveau.clc"_s);
    QCOMPARE(failureOf([&] { FileBytes::writeSafely(other, "x"); }),
             u"Accès refusé au dossier « %1 »"_s.arg(QFileInfo(other).absolutePath()));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

// Beyond the process's file size limit, a save fails with a message that says so, leaves the
// previous file and no temporary file, instead of the process being ended by SIGXFSZ.
void TestFileBytes::fileSizeLimitGivesMessage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");
    const auto save = [&path] {
        try {
            FileBytes::writeSafely(path, QByteArray(4096, 'y'));
        } catch (const Failure& failure) {
            return failure.message().toUtf8();
        }
        return QByteArray("(no failure)");
    };

    QByteArray message;
    int status = inChildWithSizeLimit(1024, save, message);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGXFSZ);
    // Killed half-way, it left its temporary file behind.
    for (const QString& name : filesIn(dir.path())) {
        if (name != u"t.clc"_s)
            QVERIFY(QFile::remove(dir.filePath(name)));
    }

    message.clear();
    status = inChildWithSizeLimit(
        1024,
        [&save] {
            FileBytes::ignoreFileSizeSignal();
            return save();
        },
        message);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(QString::fromUtf8(message),
             u"Impossible d'écrire « %1 » : le fichier dépasserait la taille maximale "
             u"permise aux fichiers de ce programme"_s.arg(path));
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

// A save killed before its rename leaves its temporary file; the next save of the same file
// removes it once it is old enough, and nothing else.
void TestFileBytes::killedSaveLeftoversRemoved() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");
    // Killed half-way, by the system, for writing beyond its file size limit.
    QByteArray message;
    const int status = inChildWithSizeLimit(
        1000,
        [&] {
            std::signal(SIGXFSZ, SIG_DFL);
            FileBytes::writeSafely(path, QByteArray(5000, 'x'));
            return QByteArray("written");
        },
        message);
    QVERIFY(WIFSIGNALED(status));
    QStringList left = filesIn(dir.path());
    left.removeAll(u"t.clc"_s);
    QCOMPARE(left.size(), 1);
    const QString killed = left.first();
    QVERIFY2(killed.startsWith(u".t.clc."_s) && killed.endsWith(u".tmp"_s), qPrintable(killed));

    // Look-alikes that are not a killed save's: too recent, another file's, another name, a folder.
    const QStringList kept{u".t.clc.recent1.tmp"_s, u".u.clc.abc.tmp"_s, u".t.clc.ABC.tmp"_s,
                           u".t.clc.abc.tmp.bak"_s, u"t.clc.abc.tmp"_s};
    for (const QString& name : kept)
        writeBytes(dir.filePath(name), "x");
    QVERIFY(QDir(dir.path()).mkdir(u".t.clc.dossier.tmp"_s));
    const auto age = [&](const QString& name) {
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times, 0), 0);
    };
    age(killed);
    for (const QString& name : kept.mid(1))
        age(name);
    age(u".t.clc.dossier.tmp"_s);

    FileBytes::writeSafely(path, "new");
    QCOMPARE(readBytes(path), QByteArray("new"));
    QStringList expected = kept;
    expected << u"t.clc"_s << u".t.clc.dossier.tmp"_s;
    expected.sort();
    QStringList now = filesIn(dir.path());
    now.sort();
    QCOMPARE(now, expected);
}

QTEST_GUILESS_MAIN(TestFileBytes)
#include "tst_filebytes.moc"

