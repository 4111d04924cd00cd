// The real program on a virtual screen: it starts and asks its first input box, a second copy
// ends at once, and the first one quits on Ctrl+Q with its settings file written beside it.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStartTimeoutMs = 30000; // sanitizer builds start slowly
constexpr int kStepTimeoutMs = 15000;

// Ends a process it was given, whatever happens in the test.
struct Ended {
    QProcess* process;
    ~Ended() {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
};

// In a sanitizer build the program's leaks are checked at exit. The display libraries keep
// caches for the process's whole life (D-Bus, X, keyboard maps, fonts): a suppression file for
// them, added to the one the tests run with, if any.
QString displayLeakSuppressions(const QString& folder) {
    QByteArray lines = "leak:libdbus-1.so\nleak:libxcb\nleak:libX11.so\nleak:libxkbcommon\n"
                       "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libglib-2.0.so\n";
    const QStringList options = qEnvironmentVariable("LSAN_OPTIONS").split(u':');
    for (const QString& option : options) {
        if (option.startsWith(u"suppressions="_s)) {
            QFile inherited(option.mid(13));
            if (inherited.open(QIODevice::ReadOnly))
                lines += inherited.readAll() + '\n';
        }
    }
    const QString path = QDir(folder).filePath(u"lsan.supp"_s);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(lines);
    return path;
}

} // namespace

class TestSmoke : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startSecondCopyAndQuit();

private:
    // Runs xdotool on the virtual screen; its output, or an empty text when it failed.
    QString xdotool(const QStringList& arguments);
    // Polls until a window whose whole name is `name` exists; its id or an empty text.
    QString waitForWindow(const QString& name, int timeoutMs, const QProcess& program);

    QString m_xvfb;
    QString m_xdotool;
    QString m_display;
};

void TestSmoke::initTestCase() {
    m_xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    m_xdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
        QSKIP("Xvfb or xdotool is not installed");
}

QString TestSmoke::xdotool(const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    tool.setProcessEnvironment(env);
    tool.start(m_xdotool, arguments);
    const Ended ended{&tool};
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString TestSmoke::waitForWindow(const QString& name, int timeoutMs, const QProcess& program) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        const QString ids = xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + name + u"$"_s});
        if (!ids.isEmpty())
            return ids.split(u'\n').constFirst();
        QTest::qWait(200);
    }
    return QString();
}

void TestSmoke::startSecondCopyAndQuit() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // The virtual screen, on a display number it picks itself.
    const QString displayFile = dir.filePath(u"display"_s);
    QProcess xvfb;
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb.start(u"/bin/sh"_s,
               {u"-c"_s, u"exec \"$0\" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>\"$1\""_s, m_xvfb,
                displayFile});
    const Ended xvfbEnded{&xvfb};
    QVERIFY(xvfb.waitForStarted());
    QDeadlineTimer deadline(kStepTimeoutMs);
    QByteArray number;
    while (!deadline.hasExpired() && xvfb.state() == QProcess::Running) {
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly))
            number = file.readAll();
        if (number.endsWith('\n'))
            break;
        QTest::qWait(100);
    }
    QVERIFY2(number.endsWith('\n'), "Xvfb did not report its display");
    m_display = u":"_s + QString::fromLatin1(number.trimmed());

    // The program in a folder of its own, so that its settings file is written there.
    QVERIFY(QDir(dir.path()).mkpath(u"app"_s));
    QVERIFY(QDir(dir.path()).mkpath(u"run"_s));
    const QString program = dir.filePath(u"app/korvane"_s);
    QVERIFY(QFile::copy(QStringLiteral(KORVANE_EXECUTABLE), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString runtime = dir.filePath(u"run"_s);
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"LSAN_OPTIONS"_s,
               u"print_suppressions=0:suppressions="_s + displayLeakSuppressions(dir.path()));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(program, {});
    const Ended firstEnded{&first};
    QVERIFY(first.waitForStarted());
    QVERIFY2(!waitForWindow(u"Diamètre"_s, kStartTimeoutMs, first).isEmpty(), "no first input box");
    QVERIFY(QFile::exists(dir.filePath(u"run/Korvane.lock"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"app/Korvane.ini"_s)));

    // A second copy ends at once, silently.
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program, {});
    const Ended secondEnded{&second};
    QVERIFY(second.waitForFinished(kStepTimeoutMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // The three input boxes, answered as a user would.
    const std::pair<QString, QString> answers[] = {
        {u"Diamètre"_s, u"30"_s}, {u"Largeur"_s, u"20"_s}, {u"Clic"_s, u"40"_s}};
    for (const auto& [title, answer] : answers) {
        const QString box = waitForWindow(title, kStepTimeoutMs, first);
        QVERIFY2(!box.isEmpty(), qPrintable(u"no input box "_s + title));
        xdotool({u"windowfocus"_s, u"--sync"_s, box});
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, answer});
        xdotool({u"key"_s, u"Return"_s});
        QTRY_VERIFY_WITH_TIMEOUT(
            xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + title + u"$"_s}).isEmpty(),
            kStepTimeoutMs);
    }

    // Ctrl+Q in the main window ends the program without a question.
    const QString main = waitForWindow(u"Programme dédié .*"_s, kStepTimeoutMs, first);
    QVERIFY(!main.isEmpty());
    const QDeadlineTimer quitDeadline(kStepTimeoutMs);
    while (first.state() == QProcess::Running && !quitDeadline.hasExpired()) {
        xdotool({u"windowfocus"_s, u"--sync"_s, main});
        xdotool({u"key"_s, u"ctrl+q"_s});
        first.waitForFinished(3000);
    }
    QCOMPARE(first.state(), QProcess::NotRunning);
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);

    // The settings were written at exit (colours as decimal numbers), and the lock released.
    QFile settings(dir.filePath(u"app/Korvane.ini"_s));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray written = settings.readAll();
    QVERIFY(written.startsWith("[Fenetre]\r\n"));
    QVERIFY(written.contains("\r\nCouleurDeFond=14680063\r\n"));
    QVERIFY(!QFile::exists(dir.filePath(u"run/Korvane.lock"_s)));
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
