// Where the program keeps its settings, finds its help and opens its turret-file dialogs, in a
// folder of its own and once installed.
//
// Folder permissions mean nothing to root: run as root, the test drops to the unprivileged user
// "nobody" before anything else, so that a read-only folder is read-only for it too.

#include "app/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void makeReadOnly(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

// Leaves root for "nobody"; false when that is not possible.
bool dropRoot() {
    const passwd* user = getpwnam("nobody");
    if (!user)
        return false;
    if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)
        return false;
    // Changing user makes the process undumpable, which would keep the leak checker of a
    // sanitizer build from inspecting it.
    prctl(PR_SET_DUMPABLE, 1);
    return true;
}

} // namespace

class TestProgramFolders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void canCreateFilesIn_data();
    void canCreateFilesIn();
    void settingsFolder_data();
    void settingsFolder();
    void settingsFolderSeededOnce();
    void isInstalled_data();
    void isInstalled();
    void userConfigFolder_data();
    void userConfigFolder();
    void helpDocumentPath_data();
    void helpDocumentPath();
    void helpDocumentInInstalledTree();
    void turretFileFolder_data();
    void turretFileFolder();

private:
    // The executable's folder "bin/" in the scratch folder, writable or not, with the given
    // settings file in it (read-only, as installed) unless null.
    QString makeAppDir(bool writable, const QByteArray& besideSettings = {});

    std::unique_ptr<QTemporaryDir> m_tmp;
    bool m_readOnlyEnforced = false;
};

#define SKIP_UNLESS_READ_ONLY_ENFORCED(writable)                                                             \
    if (!(writable) && !m_readOnlyEnforced)                                                                  \
    QSKIP("folder permissions are not enforced for this user")

void TestProgramFolders::initTestCase() {
    QTemporaryDir probe;
    QVERIFY(probe.isValid());
    makeReadOnly(probe.path());
    m_readOnlyEnforced = !ProgramFolders::canCreateFilesIn(probe.path());
    QFile::setPermissions(probe.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestProgramFolders::init() {
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
}

void TestProgramFolders::cleanup() {
    // A read-only folder would keep its files from being removed.
    QFile::setPermissions(m_tmp->filePath(u"bin"_s),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_tmp.reset();
}

QString TestProgramFolders::makeAppDir(bool writable, const QByteArray& besideSettings) {
    const QString bin = m_tmp->filePath(u"bin"_s);
    QDir().mkpath(bin);
    if (!besideSettings.isNull()) {
        if (!writeBytes(bin + u"/Korvane.ini"_s, besideSettings))
            qFatal("cannot write the settings beside the executable");
        makeReadOnly(bin + u"/Korvane.ini"_s);
    }
    if (!writable)
        makeReadOnly(bin);
    return bin + u'/';
}

void TestProgramFolders::canCreateFilesIn_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("expected");
    QTest::newRow("writable folder") << u"writable"_s << true;
    QTest::newRow("read-only folder") << u"readonly"_s << false;
    QTest::newRow("missing folder") << u"missing"_s << false;
    QTest::newRow("a file, not a folder") << u"file"_s << false;
}

void TestProgramFolders::canCreateFilesIn() {
    QFETCH(QString, kind);
    QFETCH(bool, expected);
    SKIP_UNLESS_READ_ONLY_ENFORCED(kind != u"readonly");
    QString folder = m_tmp->filePath(u"bin"_s);
    if (kind == u"writable")
        folder = makeAppDir(true);
    else if (kind == u"readonly")
        folder = makeAppDir(false);
    else if (kind == u"file")
        QVERIFY(writeBytes(folder, "x"));
    QCOMPARE(ProgramFolders::canCreateFilesIn(folder), expected);
    // The probe leaves nothing behind.
    if (QFileInfo(folder).isDir())
        QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void TestProgramFolders::settingsFolder_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("beside");
    QTest::addColumn<bool>("inConfig");
    QTest::addColumn<QByteArray>("seeded");
    const QByteArray ini = "[Fenetre]\r\nHaut=7\r\n";
    QTest::newRow("writable, no settings yet") << false << true << QByteArray() << false << QByteArray();
    QTest::newRow("writable, settings beside") << false << true << ini << false << QByteArray();
    QTest::newRow("read-only, no settings beside") << false << false << QByteArray() << true << QByteArray();
    QTest::newRow("read-only, settings beside") << false << false << ini << true << ini;
    // Installed, the program's folder is never used, even by a user who may write there (root).
    QTest::newRow("installed, writable") << true << true << QByteArray() << true << QByteArray();
    QTest::newRow("installed, writable, settings beside") << true << true << ini << true << ini;
    QTest::newRow("installed, read-only") << true << false << QByteArray() << true << QByteArray();
}

void TestProgramFolders::settingsFolder() {
    QFETCH(bool, installed);
    QFETCH(bool, writable);
    QFETCH(QByteArray, beside);
    QFETCH(bool, inConfig);
    QFETCH(QByteArray, seeded);
    SKIP_UNLESS_READ_ONLY_ENFORCED(writable);
    if (installed)
        QVERIFY(QDir().mkpath(m_tmp->filePath(u"share/korvane"_s)));
    const QString appDir = makeAppDir(writable, beside);
    const QStringList inBin = QDir(appDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The configuration folder and its parents do not exist yet.
    const QString configDir = m_tmp->filePath(u"home/.config/Korvane"_s);

    const QString folder = ProgramFolders::settingsFolder(appDir, configDir);

    QCOMPARE(folder, inConfig ? configDir + u'/' : appDir);
    QCOMPARE(QFileInfo(configDir).isDir(), inConfig);
    // Nothing was written beside the executable.
    QCOMPARE(QDir(appDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), inBin);
    if (!inConfig)
        return;
    QVERIFY(ProgramFolders::canCreateFilesIn(folder));
    const QString settings = folder + u"Korvane.ini"_s;
    QCOMPARE(QFileInfo::exists(settings), !seeded.isNull());
    if (seeded.isNull())
        return;
    QCOMPARE(readBytes(settings), seeded);
    // The copy of the read-only installed file can be written back at exit.
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
}

void TestProgramFolders::settingsFolderSeededOnce() {
    SKIP_UNLESS_READ_ONLY_ENFORCED(false);
    const QByteArray installed = "[DernierFichier]\r\nNom=\r\n";
    const QString appDir = makeAppDir(false, installed);
    const QString configDir = m_tmp->filePath(u"config/Korvane/"_s);
    const QString settings = configDir + u"Korvane.ini"_s;

    QCOMPARE(ProgramFolders::settingsFolder(appDir, configDir), configDir);
    QCOMPARE(readBytes(settings), installed);

    // The user's own settings, written at exit, survive the next starts.
    const QByteArray own = "[DernierFichier]\r\nNom=/home/moi/tir.clc\r\n";
    QVERIFY(writeBytes(settings, own));
    QCOMPARE(ProgramFolders::settingsFolder(appDir, configDir), configDir);
    QCOMPARE(ProgramFolders::settingsFolder(appDir, configDir), configDir);
    QCOMPARE(readBytes(settings), own);
}

void TestProgramFolders::isInstalled_data() {
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<bool>("expected");
    QTest::newRow("bin with share/korvane beside") << u"usr/bin"_s << u"usr/share/korvane"_s << true;
    QTest::newRow("bin of a scratch prefix") << u"prefix/bin"_s << u"prefix/share/korvane"_s << true;
    QTest::newRow("bin without the data folder") << u"usr/bin"_s << u"usr/share/other"_s << false;
    QTest::newRow("a build folder") << u"src/build"_s << u"src/share/korvane"_s << false;
    QTest::newRow("an unpacked copy") << u"Korvane"_s << QString() << false;
    QTest::newRow("share/korvane a file, not a folder") << u"usr/bin"_s << u"usr/share/korvane:file"_s << false;
}

void TestProgramFolders::isInstalled() {
    QFETCH(QString, appDir);
    QFETCH(QString, dataDir);
    QFETCH(bool, expected);
    const QString root = m_tmp->path() + u'/';
    QVERIFY(QDir().mkpath(root + appDir));
    if (dataDir.endsWith(u":file"_s)) {
        dataDir.chop(5);
        QVERIFY(QDir().mkpath(QFileInfo(root + dataDir).path()));
        QVERIFY(writeBytes(root + dataDir, "x"));
    } else if (!dataDir.isEmpty()) {
        QVERIFY(QDir().mkpath(root + dataDir));
    }
    QCOMPARE(ProgramFolders::isInstalled(root + appDir + u'/'), expected);
    QCOMPARE(ProgramFolders::isInstalled(root + appDir), expected);
}

void TestProgramFolders::userConfigFolder_data() {
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << QString() << u"HOME/.config/Korvane/"_s;
    QTest::newRow("XDG_CONFIG_HOME") << u"HOME/conf"_s << u"HOME/conf/Korvane/"_s;
    // Only an absolute path counts; any other would follow the folder the program starts in.
    QTest::newRow("relative XDG_CONFIG_HOME") << u"relcfg"_s << u"HOME/.config/Korvane/"_s;
    QTest::newRow("relative XDG_CONFIG_HOME with ./") << u"./conf"_s << u"HOME/.config/Korvane/"_s;
    QTest::newRow("empty XDG_CONFIG_HOME") << u"(empty)"_s << u"HOME/.config/Korvane/"_s;
}

void TestProgramFolders::userConfigFolder() {
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, expected);
    const QString home = m_tmp->path();
    qputenv("HOME", home.toLocal8Bit());
    if (xdgConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else if (xdgConfigHome == u"(empty)")
        qputenv("XDG_CONFIG_HOME", QByteArray());
    else
        qputenv("XDG_CONFIG_HOME", QString(xdgConfigHome).replace(u"HOME"_s, home).toLocal8Bit());
    QCOMPARE(ProgramFolders::userConfigFolder(), expected.replace(u"HOME"_s, home));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestProgramFolders::helpDocumentPath_data() {
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("beside the executable") << true << false << u"bin/Aide.rtf"_s;
    QTest::newRow("in the data folder") << false << true << u"share/korvane/Aide.rtf"_s;
    QTest::newRow("both: beside wins") << true << true << u"bin/Aide.rtf"_s;
    QTest::newRow("nowhere: named beside") << false << false << u"bin/Aide.rtf"_s;
}

void TestProgramFolders::helpDocumentPath() {
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    const QString root = m_tmp->path() + u'/';
    QDir().mkpath(root + u"bin"_s);
    QDir().mkpath(root + u"share/korvane"_s);
    if (beside)
        QVERIFY(writeBytes(root + u"bin/Aide.rtf"_s, "{\\rtf1 beside}"));
    if (installed)
        QVERIFY(writeBytes(root + u"share/korvane/Aide.rtf"_s, "{\\rtf1 installed}"));
    // The executable's folder as the program knows it, and without the trailing separator.
    QCOMPARE(ProgramFolders::helpDocumentPath(root + u"bin/"_s), root + expected);
    QCOMPARE(ProgramFolders::helpDocumentPath(root + u"bin"_s), root + expected);
}

// The help of the program installed by the install test into KORVANE_INSTALLED_PREFIX.
void TestProgramFolders::helpDocumentInInstalledTree() {
    const QString prefix = qEnvironmentVariable("KORVANE_INSTALLED_PREFIX");
    if (prefix.isEmpty())
        QSKIP("no installed tree given");
    const QString help = ProgramFolders::helpDocumentPath(prefix + u"/bin/"_s);
    QCOMPARE(help, QDir::cleanPath(prefix + u"/share/korvane/Aide.rtf"_s));
    QVERIFY(readBytes(help).startsWith("{\\rtf"));
}

void TestProgramFolders::turretFileFolder_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("documentsExists");
    QTest::addColumn<QString>("expected");
    QTest::newRow("writable folder") << false << true << true << u"bin/"_s;
    QTest::newRow("read-only, documents folder") << false << false << true << u"home/Documents/"_s;
    QTest::newRow("read-only, no documents folder") << false << false << false << u"home/"_s;
    QTest::newRow("installed, writable") << true << true << true << u"home/Documents/"_s;
}

void TestProgramFolders::turretFileFolder() {
    QFETCH(bool, installed);
    QFETCH(bool, writable);
    QFETCH(bool, documentsExists);
    QFETCH(QString, expected);
    SKIP_UNLESS_READ_ONLY_ENFORCED(writable);
    const QString home = m_tmp->filePath(u"home"_s);
    QDir().mkpath(home);
    if (documentsExists)
        QDir().mkpath(home + u"/Documents"_s);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + u"/.config"_s).toLocal8Bit());
    if (installed)
        QVERIFY(QDir().mkpath(m_tmp->filePath(u"share/korvane"_s)));
    const QString appDir = makeAppDir(writable);
    QCOMPARE(ProgramFolders::turretFileFolder(appDir), m_tmp->path() + u'/' + expected);
}

int main(int argc, char* argv[]) {
    if (geteuid() == 0 && !dropRoot())
        qWarning("running as root: the read-only folder cases are skipped");
    // The scratch folders go where the unprivileged user may write.
    qputenv("TMPDIR", "/tmp");
    QCoreApplication app(argc, argv);
    TestProgramFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programfolders.moc"
