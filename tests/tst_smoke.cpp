// The real program on a virtual screen: it starts and asks its first input box, a second copy
// ends at once, and the first one quits on Ctrl+Q with its settings file written beside it. Under
// a window manager that keeps a panel's strip, on a small screen, its window fits the work area
// and maximises into it.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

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

// Lets a stopped process run again, whatever happens in the test.
struct Resumed {
    const QProcess* process;
    ~Resumed() {
        if (process->state() != QProcess::NotRunning)
            ::kill(pid_t(process->processId()), SIGCONT);
    }
};

// The numbers after the "=" of an xprop line.
QList<int> numbersOf(const QString& line) {
    QList<int> numbers;
    for (const QString& part : line.section(u'=', 1).split(u',', Qt::SkipEmptyParts))
        numbers << part.trimmed().toInt();
    return numbers;
}

} // namespace

class TestSmoke : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startSecondCopyAndQuit();
    void smallScreenWithPanel();

private:
    // Starts Xvfb with one screen of `size` (as "1280x1024x24") on a display number it picks
    // itself, and makes it the display of the test; false when it did not start.
    bool startScreen(QProcess& xvfb, const QString& folder, const QString& size);
    // The program copied into `folder`/app, and its environment on the virtual screen.
    QString installProgram(const QString& folder);
    QProcessEnvironment programEnvironment(const QString& folder);
    // Answers the three input boxes of a start as a user would; false when one did not come.
    bool answerInputBoxes(const QProcess& program);
    // Runs a tool on the virtual screen; its output, or an empty text when it failed.
    QString run(const QString& tool, const QStringList& arguments);
    QString xdotool(const QStringList& arguments) { return run(m_xdotool, arguments); }
    // Polls until a window whose whole name is `name` exists; its id or an empty text.
    QString waitForWindow(const QString& name, int timeoutMs, const QProcess& program, bool visible = true);
    // The window's client area and, with the window manager's frame, its outer bounds, on the
    // root window; empty when they could not be read.
    QRect clientOf(const QString& window);
    QRect frameOf(const QString& window);
    // The work area the window manager leaves to windows; empty before it sets one.
    QRect workArea();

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

QString TestSmoke::run(const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    const Ended ended{&tool};
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString TestSmoke::waitForWindow(const QString& name, int timeoutMs, const QProcess& program, bool visible) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        QStringList arguments{u"search"_s, u"--name"_s, u"^"_s + name + u"$"_s};
        if (visible)
            arguments.insert(1, u"--onlyvisible"_s);
        const QString ids = xdotool(arguments);
        if (!ids.isEmpty())
            return ids.split(u'\n').constFirst();
        QTest::qWait(200);
    }
    return QString();
}

bool TestSmoke::startScreen(QProcess& xvfb, const QString& folder, const QString& size) {
    const QString displayFile = QDir(folder).filePath(u"display"_s);
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb.start(u"/bin/sh"_s, {u"-c"_s, u"exec \"$0\" -displayfd 3 -screen 0 $2 -nolisten tcp 3>\"$1\""_s,
                              m_xvfb, displayFile, size});
    if (!xvfb.waitForStarted())
        return false;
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
    if (!number.endsWith('\n'))
        return false;
    m_display = u":"_s + QString::fromLatin1(number.trimmed());
    return true;
}

QString TestSmoke::installProgram(const QString& folder) {
    const QDir dir(folder);
    const QString program = dir.filePath(u"app/korvane"_s);
    const QString runtime = dir.filePath(u"run"_s);
    if (!dir.mkpath(u"app"_s) || !dir.mkpath(u"run"_s) ||
        !QFile::copy(QStringLiteral(KORVANE_EXECUTABLE), program) ||
        !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return program;
}

QProcessEnvironment TestSmoke::programEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, m_display);
    env.insert(u"XDG_RUNTIME_DIR"_s, QDir(folder).filePath(u"run"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"LSAN_OPTIONS"_s, u"print_suppressions=0:suppressions="_s + displayLeakSuppressions(folder));
    return env;
}

bool TestSmoke::answerInputBoxes(const QProcess& program) {
    const std::pair<QString, QString> answers[] = {
        {u"Diamètre"_s, u"30"_s}, {u"Largeur"_s, u"20"_s}, {u"Clic"_s, u"40"_s}};
    for (const auto& [title, answer] : answers) {
        const QString box = waitForWindow(title, kStepTimeoutMs, program);
        if (box.isEmpty()) {
            qWarning("no input box %s (the program %s, exit code %d)", qPrintable(title),
                     program.state() == QProcess::Running ? "runs" : "has ended", program.exitCode());
            return false;
        }
        xdotool({u"windowfocus"_s, u"--sync"_s, box});
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, answer});
        xdotool({u"key"_s, u"Return"_s});
        const QDeadlineTimer deadline(kStepTimeoutMs);
        while (!xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + title + u"$"_s}).isEmpty()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
    }
    return true;
}

QRect TestSmoke::clientOf(const QString& window) {
    const QString info = run(u"xwininfo"_s, {u"-id"_s, window});
    int x = 0, y = 0, width = 0, height = 0;
    for (const QString& line : info.split(u'\n')) {
        const QString value = line.section(u':', 1).trimmed();
        if (line.contains(u"Absolute upper-left X:"_s))
            x = value.toInt();
        else if (line.contains(u"Absolute upper-left Y:"_s))
            y = value.toInt();
        else if (line.trimmed().startsWith(u"Width:"_s))
            width = value.toInt();
        else if (line.trimmed().startsWith(u"Height:"_s))
            height = value.toInt();
    }
    return QRect(x, y, width, height);
}

QRect TestSmoke::frameOf(const QString& window) {
    const QList<int> extents = numbersOf(run(u"xprop"_s, {u"-id"_s, window, u"_NET_FRAME_EXTENTS"_s}));
    const QRect client = clientOf(window);
    if (extents.size() != 4 || client.isEmpty())
        return QRect();
    return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]); // left, right, top, bottom
}

QRect TestSmoke::workArea() {
    const QList<int> area = numbersOf(run(u"xprop"_s, {u"-root"_s, u"_NET_WORKAREA"_s}));
    return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
}

void TestSmoke::startSecondCopyAndQuit() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QProcess xvfb;
    const Ended xvfbEnded{&xvfb};
    QVERIFY2(startScreen(xvfb, dir.path(), u"1280x1024x24"_s), "Xvfb did not report its display");

    // The program in a folder of its own, so that its settings file is written there.
    const QString program = installProgram(dir.path());
    QVERIFY(!program.isEmpty());
    const QProcessEnvironment env = programEnvironment(dir.path());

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
    QVERIFY(answerInputBoxes(first));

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

void TestSmoke::smallScreenWithPanel() {
    const QString openbox = QStandardPaths::findExecutable(u"openbox"_s);
    if (openbox.isEmpty() || QStandardPaths::findExecutable(u"xprop"_s).isEmpty() ||
        QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty())
        QSKIP("openbox, xprop or xwininfo is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A 1366 x 768 screen whose window manager keeps the bottom 40 pixels for a panel; Super+Up
    // maximises and restores.
    QProcess xvfb;
    const Ended xvfbEnded{&xvfb};
    QVERIFY2(startScreen(xvfb, dir.path(), u"1366x768x24"_s), "Xvfb did not report its display");
    const QString config = dir.filePath(u"rc.xml"_s);
    QFile rc(config);
    QVERIFY(rc.open(QIODevice::WriteOnly));
    rc.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
             "<margins><top>0</top><bottom>40</bottom><left>0</left><right>0</right></margins>\n"
             "<keyboard><keybind key=\"W-Up\"><action name=\"ToggleMaximize\"/></keybind></keyboard>\n"
             "</openbox_config>\n");
    rc.close();
    QProcess wm;
    QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
    wmEnv.insert(u"DISPLAY"_s, m_display);
    wm.setProcessEnvironment(wmEnv);
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.setStandardOutputFile(QProcess::nullDevice());
    wm.start(openbox, {u"--config-file"_s, config});
    const Ended wmEnded{&wm};
    const Resumed wmResumed{&wm};
    const QRect area(0, 0, 1366, 728);
    // A window manager starts slowly on a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(workArea(), area, kStartTimeoutMs);

    // Settings of a start that left the title bar above the screen.
    const QString program = installProgram(dir.path());
    QVERIFY(!program.isEmpty());
    QFile settings(dir.filePath(u"app/Korvane.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(
        "[Fenetre]\r\nHaut=-20\r\nGauche=0\r\nHauteur=703\r\nLargeur=1024\r\n\r\n"
        "[Couleurs]\r\nCouleurDeFond=$00DFFFFF\r\nCouleurHaut=$00006C00\r\nCouleurMilieu=$00404080\r\n"
        "CouleurBas=$00930000\r\nCouleurLigneHorizontale=$00DD0000\r\nCouleurLigneVerticale=$005BEE96\r\n\r\n"
        "[LigneHorizontale]\r\nAffichage=1\r\nNbLignesAfficher=1\r\nEpaisseur=8\r\n\r\n"
        "[LigneVerticale]\r\nEpaisseur=8\r\n\r\n[DernierFichier]\r\nNom=\r\n\r\n"
        "[CalibrationImpression]\r\nDerni\xe8reCalibrationComplete=1\r\nCoefficientCalibrationEnCours=1\r\n");
    settings.close();

    // The window manager is busy when the program starts, as on a loaded machine: it frames the
    // window only a dozen seconds after the window appeared.
    QProcess korvane;
    korvane.setProcessEnvironment(programEnvironment(dir.path()));
    korvane.setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY(::kill(pid_t(wm.processId()), SIGSTOP) == 0);
    korvane.start(program, {});
    const Ended korvaneEnded{&korvane};
    QVERIFY(korvane.waitForStarted());
    const QString main = waitForWindow(u"Programme dédié .*"_s, kStartTimeoutMs, korvane, false);
    QVERIFY(!main.isEmpty());
    QTest::qWait(12000);
    QVERIFY(::kill(pid_t(wm.processId()), SIGCONT) == 0);
    QVERIFY(answerInputBoxes(korvane));

    // The frame, title bar included, lies inside the work area.
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(frameOf(main)),
                              qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                             .arg(frameOf(main).x())
                                             .arg(frameOf(main).y())
                                             .arg(frameOf(main).width())
                                             .arg(frameOf(main).height())),
                              kStepTimeoutMs);
    const QRect normal = clientOf(main);

    // Maximised, it fills the work area; restored, it has its bounds again.
    xdotool({u"windowfocus"_s, u"--sync"_s, main});
    xdotool({u"key"_s, u"super+Up"_s});
    QTRY_COMPARE_WITH_TIMEOUT(frameOf(main), area, kStepTimeoutMs);
    QTest::qWait(300); // still maximised a moment later
    QCOMPARE(frameOf(main), area);
    xdotool({u"key"_s, u"super+Up"_s});
    QTRY_COMPARE_WITH_TIMEOUT(clientOf(main), normal, kStepTimeoutMs);

    const QDeadlineTimer quitDeadline(kStepTimeoutMs);
    while (korvane.state() == QProcess::Running && !quitDeadline.hasExpired()) {
        xdotool({u"windowfocus"_s, u"--sync"_s, main});
        xdotool({u"key"_s, u"ctrl+q"_s});
        korvane.waitForFinished(3000);
    }
    QCOMPARE(korvane.state(), QProcess::NotRunning);
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
