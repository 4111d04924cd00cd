// Every writer of the program on a full disk says that the disk is full, and the previous file stays
// as it was: the system error mapped to its message, then the turret file, the PDF export (from
// the main window too) and the settings file written on a small file system that is really full.
#include "Failures.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/Settings.h"
#include "base/Failure.h"
#include "base/FileBytes.h"
#include "document/TurretFile.h"
#include "render/PdfExport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <numbers>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString diskFull(const QString& path) {
    return u"Le disque est plein : impossible d'écrire « %1 ». Libérez de la place sur le disque, puis "
           u"recommencez"_s.arg(path);
}

// A small file system of the test's own, a tmpfs mounted on a temporary folder, that fill() fills
// to the last block. Mounting needs the superuser; elsewhere whyNot() says so. Unmounted when the
// object goes.
class FullDisk {
public:
    FullDisk() {
        if (!m_dir.isValid()) {
            m_whyNot = u"no temporary folder"_s;
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=512k,mode=0755") != 0) {
            m_whyNot = u"cannot mount a small tmpfs here (%1): needs the superuser"_s.arg(
                QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    QString whyNot() const { return m_whyNot; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList files() const {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // Writes a filler file until the file system has no block left.
    bool fill() {
        const int fd = ::open(QFile::encodeName(path(kFiller)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        // A last partial block fills what a whole one could not.
        while (::write(fd, block.constData(), 1) > 0) {
        }
        ::close(fd);
        return full;
    }

    static inline const QString kFiller = u"remplissage"_s;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};

StripScene smallScene() {
    StripScene s;
    s.width = 977;
    s.height = 207;
    s.clicks = 40;
    s.pixelsPerClick = (977 - 40) / 40.0;
    s.colours[Background] = 0x00FFFFFF;
    s.labelFont = labelFontFor(u"Arial"_s, 10, false, false);
    return s;
}

} // namespace

class TestDiskFull : public QObject {
    Q_OBJECT

private slots:
    void systemErrorNamed_data();
    void systemErrorNamed();
    void writers_data();
    void writers();
    void exportFromTheWindow();
};

// The mapping alone, for systems where no file system can be filled by the test.
void TestDiskFull::systemErrorNamed_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<bool>("full");
    QTest::newRow("no space") << ENOSPC << true;
    QTest::newRow("quota") << EDQUOT << true;
    QTest::newRow("input/output error") << EIO << false;
}

void TestDiskFull::systemErrorNamed() {
    QFETCH(int, err);
    QFETCH(bool, full);
    const QString path = u"/mnt/clé/t.clc"_s;

    const Failure failure = FileBytes::failure(err, path);
    QCOMPARE(failure.isDiskFull(), full);
    if (full)
        QCOMPARE(failure.message(), diskFull(path));
    else
        QCOMPARE(failure.message(), u"Erreur E/S %1 : « %2 »"_s.arg(ioCodeFromErrno(err)).arg(path));
    // The code alone says it too.
    QCOMPARE(Failure::io(ioCodeFromErrno(err)).message().startsWith(u"Le disque est plein"_s), full);

    // The settings file's message, made while the write's failure is handled, keeps the cause.
    QString cannotWrite;
    try {
        throw failure;
    } catch (const Failure&) {
        cannotWrite = Failure::cannotWrite(u"/mnt/Korvane.ini"_s).message();
    }
    QCOMPARE(cannotWrite, full ? u"Impossible d'écrire dans /mnt/Korvane.ini : le disque est plein"_s
                               : u"Impossible d'écrire dans /mnt/Korvane.ini"_s);
    // Outside a handler it is the plain message.
    QCOMPARE(Failure::cannotWrite(u"/mnt/Korvane.ini"_s).message(), u"Impossible d'écrire dans /mnt/Korvane.ini"_s);
}

void TestDiskFull::writers_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("turret file") << u"t.clc"_s;
    QTest::newRow("PDF export") << u"bande.pdf"_s;
    QTest::newRow("settings file") << u"Korvane.ini"_s;
}

void TestDiskFull::writers() {
    QFETCH(QString, file);
    FullDisk disk;
    if (!disk.whyNot().isEmpty())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.path(file);
    const QByteArray old = "[Fenetre]\r\nHaut=10\r\n";
    writeBytes(path, old);
    QVERIFY(disk.fill());

    QString message;
    if (file.endsWith(u".clc"_s)) {
        TurretFileContent content;
        content.diameter = u"30"_s;
        content.width = u"20"_s;
        content.clicks = u"40"_s;
        content.fontName = u"Arial"_s;
        content.fontSize = 10;
        message = failureOf([&] { writeTurretFileContent(path, content); });
    } else if (file.endsWith(u".pdf"_s)) {
        const PdfCaption caption{30.0, 20.0, 40, MarkingDirection::Rightward, QString()};
        message = failureOf([&] { exportStripPdf(path, smallScene(), false, caption); });
    } else {
        SettingsToSave values;
        values.top = 20;
        values.lastFile = QString(4096, u'x');
        message = failureOf([&] { SaveSettings(QFileInfo(path).absolutePath() + u'/', values); });
    }

    QCOMPARE(message, file == u"Korvane.ini"_s ? u"Impossible d'écrire dans %1 : le disque est plein"_s.arg(path)
                                               : diskFull(path));
    QCOMPARE(readBytes(path), old);
    QStringList expected{file, FullDisk::kFiller};
    expected.sort();
    QCOMPARE(disk.files(), expected);
}

// What the user met: "Exporter la bande en PDF..." onto a full disk.
void TestDiskFull::exportFromTheWindow() {
    FullDisk disk;
    if (!disk.whyNot().isEmpty())
        QSKIP(qPrintable(disk.whyNot()));
    const QString path = disk.path(u"bande.pdf"_s);
    writeBytes(path, "%PDF-1.4 old");
    QVERIFY(disk.fill());

    WindowFixture f;
    TfrmMain& w = f.start();
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    f.script.files << path;
    f.script.answers << true; // replace the earlier file
    control<QAction>(w, "mnuExporterPdf")->trigger();
    QCOMPARE(f.script.ofKind(u"question"_s).size(), 1);
    QCOMPARE(f.script.errors(), QStringList{errorReportText(diskFull(path))});
    QCOMPARE(readBytes(path), QByteArray("%PDF-1.4 old"));
}

QTEST_MAIN(TestDiskFull)
#include "tst_diskfull.moc"
