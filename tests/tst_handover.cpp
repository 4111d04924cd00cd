// Files handed to the running program from outside its window: the hand-over between two starts
// over the local socket, the window's entry point for such files (and for a drop), and two real
// starts of the program side by side.

#include "MainWindowAccess.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/FileHandOver.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The first line of a turret file: the current layout begins with its marking direction.
QByteArray firstLine(const QString& path) {
    return readBytes(path).split('\n').value(0).trimmed();
}

// Hands `paths` over from another thread, as a second start does from another process.
bool handOverFromThread(const QString& serverPath, const QStringList& paths, int timeoutMs = 5000) {
    bool result = false;
    std::unique_ptr<QThread> client(QThread::create(
        [&] { result = FileHandOver::handOver(serverPath, paths, timeoutMs); }));
    client->start();
    while (!client->wait(10))
        QCoreApplication::processEvents();
    return result;
}

// A copy of the built program in a folder of its own, so that its settings file, its lock and its
// socket are the test's: settings naming `lastFile`, the user's folders in the same scratch folder.
struct ProgramCopy {
    QTemporaryDir dir;
    QString program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> running;

    explicit ProgramCopy(const QString& lastFile) {
        QDir().mkpath(path(u"app"_s));
        QDir().mkpath(path(u"home/.config"_s));
        QDir().mkpath(path(u"run"_s));
        QFile::setPermissions(path(u"run"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program = path(u"app/korvane"_s);
        if (!QFile::copy(QStringLiteral(KORVANE_EXECUTABLE), program))
            qFatal("cannot copy the program");
        writeBytes(path(u"app/Korvane.ini"_s),
                   fixture(u"first_start.ini"_s).replace("Nom=\r\n", "Nom=" + lastFile.toUtf8() + "\r\n"));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"HOME"_s, path(u"home"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"home/.config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"run"_s));
    }
    ~ProgramCopy() {
        for (auto& p : running) {
            p->kill();
            p->waitForFinished();
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QProcess& start(const QStringList& arguments, const QString& workingFolder = {}) {
        running.push_back(std::make_unique<QProcess>());
        QProcess& p = *running.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingFolder.isEmpty())
            p.setWorkingDirectory(workingFolder);
        p.start(program, arguments);
        if (!p.waitForStarted())
            qFatal("cannot start the program");
        return p;
    }
};

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT

private slots:
    void messageRoundTrip_data();
    void messageRoundTrip();
    void messageRefused_data();
    void messageRefused();
    void handOverReachesTheRunningCopy();
    void handOverWithNobodyListening();
    void badClientsAreDropped();
    void thousandsOfPaths();
    void floodOfClients();
    void slowCopyIsWaitedFor();
    void droppedTurretFile_data();
    void droppedTurretFile();
    void openFromOutside_data();
    void openFromOutside();
    void openFromOutsideBeforeActivation();
    void dropOpensTurretFile_data();
    void dropOpensTurretFile();
    void startWithFileAndUnusableLock_data();
    void startWithFileAndUnusableLock();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
};

void TestHandOver::messageRoundTrip_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("nothing: come to the front") << QStringList();
    QTest::newRow("one file") << QStringList{u"/home/moi/tir.clc"_s};
    QTest::newRow("several, spaces and accents")
        << QStringList{u"/home/moi/Mes tirs/hausse 300 m.clc"_s, u"/tmp/étalonnage « été ».clc"_s};
}

void TestHandOver::messageRoundTrip() {
    QFETCH(QStringList, paths);
    QStringList read{u"left over"_s};
    QVERIFY(FileHandOver::decode(FileHandOver::encode(paths), read));
    QCOMPARE(read, paths);
}

void TestHandOver::messageRefused_data() {
    QTest::addColumn<QByteArray>("message");
    const QByteArray whole = FileHandOver::encode({u"/a.clc"_s});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another program's") << QByteArray("HELLO\0/a.clc\0\0", 14);
    QTest::newRow("cut short") << whole.chopped(1);
    QTest::newRow("bytes after the end") << whole + "x";
}

void TestHandOver::messageRefused() {
    QFETCH(QByteArray, message);
    QStringList paths;
    QVERIFY(!FileHandOver::decode(message, paths));
}

void TestHandOver::handOverReachesTheRunningCopy() {
    QTemporaryDir dir;
    const QString socketPath = FileHandOver::serverPathBeside(dir.filePath(u"Korvane.lock"_s));
    QCOMPARE(socketPath, dir.filePath(u"Korvane.socket"_s));
    // A socket file left by a copy that crashed is replaced.
    writeBytes(socketPath, "stale");
    FileHandOver server;
    QVERIFY2(server.listen(socketPath), qPrintable(server.errorString()));
    QSignalSpy received(&server, &FileHandOver::received);

    const QStringList paths{u"/home/moi/tir.clc"_s, u"/home/moi/autre.clc"_s};
    QVERIFY(handOverFromThread(socketPath, paths));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), paths);

    QVERIFY(handOverFromThread(socketPath, {}));
    QTRY_COMPARE(received.size(), 2);
    QCOMPARE(received.at(1).at(0).toStringList(), QStringList());
}

void TestHandOver::handOverWithNobodyListening() {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(u"Korvane.socket"_s);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!FileHandOver::handOver(socketPath, {u"/a.clc"_s}, 300));
    // A socket nobody serves any more, as after a crash.
    writeBytes(socketPath, "stale");
    QVERIFY(!FileHandOver::handOver(socketPath, {u"/a.clc"_s}, 300));
    QVERIFY(timer.elapsed() < 5000);

    // A listener that never answers: the start gives up at its time limit.
    QLocalServer silent;
    QLocalServer::removeServer(socketPath);
    QVERIFY(silent.listen(socketPath));
    timer.restart();
    QVERIFY(!handOverFromThread(socketPath, {u"/a.clc"_s}, 300));
    QVERIFY(timer.elapsed() < 5000);
}

void TestHandOver::badClientsAreDropped() {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(u"Korvane.socket"_s);
    FileHandOver server;
    QVERIFY(server.listen(socketPath));
    QSignalSpy received(&server, &FileHandOver::received);

    const QByteArray oversized = QByteArray("KORVANE\0", 8) + QByteArray(FileHandOver::MaxPathBytes + 1, 'a');
    for (const QByteArray& bytes : {QByteArray("GET / HTTP/1.0\r\n\r\n"), oversized}) {
        QLocalSocket client;
        client.connectToServer(socketPath);
        QVERIFY(client.waitForConnected(2000));
        client.write(bytes);
        client.flush();
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(received.size(), 0);
    // The program still serves the next start.
    QVERIFY(handOverFromThread(socketPath, {u"/a.clc"_s}));
    QTRY_COMPARE(received.size(), 1);
}

// Paths of many times what one client may hold: all read, the first kept and handed on.
void TestHandOver::thousandsOfPaths() {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(u"Korvane.socket"_s);
    FileHandOver server;
    QVERIFY(server.listen(socketPath));
    QSignalSpy received(&server, &FileHandOver::received);
    QStringList paths;
    for (int i = 0; i < 3000; ++i)
        paths << u"/home/moi/Documents/Tir/tourelles de l'année/lunettes de précision/%1 hausse à 300 mètres.clc"_s.arg(i, 4, 10, QLatin1Char('0'));
    QVERIFY(FileHandOver::encode(paths).size() > 256 * 1024);
    QVERIFY(handOverFromThread(socketPath, paths));
    QTRY_COMPARE(received.size(), 1);
    const QStringList kept = received.at(0).at(0).toStringList();
    QVERIFY(!kept.isEmpty());
    QCOMPARE(kept, paths.mid(0, kept.size()));
    QVERIFY(kept.join(QString()).toUtf8().size() <= FileHandOver::MaxKeptBytes);
}

// Clients of the same user that connect and hold on: no more than a few are kept, and a real
// start is served among them.
void TestHandOver::floodOfClients() {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(u"Korvane.socket"_s);
    FileHandOver server;
    QVERIFY(server.listen(socketPath));
    QSignalSpy received(&server, &FileHandOver::received);
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        flood.back()->connectToServer(socketPath);
        QVERIFY(flood.back()->waitForConnected(2000));
        // The start of a message, and a long path that never ends.
        flood.back()->write(QByteArray("KORVANE\0", 8) + QByteArray(60 * 1024, 'p'));
        flood.back()->flush();
        QCoreApplication::processEvents();
    }
    const auto stillConnected = [&flood] {
        return std::count_if(flood.begin(), flood.end(), [](const std::unique_ptr<QLocalSocket>& c) {
            return c->state() == QLocalSocket::ConnectedState;
        });
    };
    // Dropped at once, well before any client would be for its silence.
    QTRY_VERIFY_WITH_TIMEOUT(stillConnected() <= FileHandOver::MaxClients, 2000);
    QVERIFY(handOverFromThread(socketPath, {u"/a.clc"_s}));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), QStringList{u"/a.clc"_s});
}

// A copy that takes the message slowly, pausing longer than the time limit in all but never
// for that long at once, is waited for.
void TestHandOver::slowCopyIsWaitedFor() {
    QTemporaryDir dir;
    const QString socketPath = dir.filePath(u"Korvane.socket"_s);
    // A listener that reads from the system a little at a time, as a busy copy does.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socketPath);
    QVERIFY(size_t(name.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 4), 0);

    QStringList paths;
    for (int i = 0; i < 2000; ++i)
        paths << u"/home/moi/Tir/%1 tourelle.clc"_s.arg(i);
    const QByteArray message = FileHandOver::encode(paths);
    bool result = false;
    std::unique_ptr<QThread> client(
        QThread::create([&] { result = FileHandOver::handOver(socketPath, paths, 400); }));
    client->start();
    const int served = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(served >= 0);
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    char chunk[4096];
    while (got.size() < message.size()) {
        QTest::qWait(100);
        const ssize_t n = ::read(served, chunk, sizeof chunk);
        QVERIFY(n > 0);
        got.append(chunk, n);
    }
    QVERIFY(timer.elapsed() > 400);
    QCOMPARE(got, message);
    QCOMPARE(::write(served, "K", 1), ssize_t(1));
    while (!client->wait(10))
        QCoreApplication::processEvents();
    ::close(served);
    ::close(listener);
    QVERIFY(result);
}

void TestHandOver::droppedTurretFile_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a turret file") << QList<QUrl>{QUrl::fromLocalFile(u"/d/tir.clc"_s)} << u"/d/tir.clc"_s;
    QTest::newRow("upper case") << QList<QUrl>{QUrl::fromLocalFile(u"/d/TIR.CLC"_s)} << u"/d/TIR.CLC"_s;
    QTest::newRow("the first turret file among others")
        << QList<QUrl>{QUrl::fromLocalFile(u"/d/photo.png"_s), QUrl::fromLocalFile(u"/d/a.clc"_s),
                       QUrl::fromLocalFile(u"/d/b.clc"_s)}
        << u"/d/a.clc"_s;
    QTest::newRow("another kind of file") << QList<QUrl>{QUrl::fromLocalFile(u"/d/tir.txt"_s)} << QString();
    QTest::newRow("not a local file") << QList<QUrl>{QUrl(u"https://example.org/tir.clc"_s)} << QString();
    QTest::newRow("no file at all") << QList<QUrl>{} << QString();
}

void TestHandOver::droppedTurretFile() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, expected);
    QMimeData data;
    if (urls.isEmpty())
        data.setText(u"/d/tir.clc"_s);
    else
        data.setUrls(urls);
    QCOMPARE(::droppedTurretFile(&data), expected);
    QCOMPARE(::droppedTurretFile(nullptr), QString());
}

void TestHandOver::openFromOutside_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a turret file") << u"reference.clc"_s << true;
    QTest::newRow("the older layout, rewritten") << u"legacy.clc"_s << true;
    QTest::newRow("a file that is not there") << u"missing.clc"_s << false;
    QTest::newRow("a file that is not a turret file") << u"not-a-turret.clc"_s << false;
    QTest::newRow("nothing: only to the front") << QString() << false;
}

void TestHandOver::openFromOutside() {
    QFETCH(QString, file);
    QFETCH(bool, opens);
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    w.showMinimized();
    QVERIFY(w.isMinimized());
    const QString before = control<StaticText>(w, "sttFichier")->text();
    writeBytes(f.path(u"reference.clc"_s), fixture(u"reference.clc"_s));
    writeBytes(f.path(u"legacy.clc"_s), fixture(u"legacy.clc"_s));
    writeBytes(f.path(u"not-a-turret.clc"_s), "une lettre\r\n");
    const QString path = file.isEmpty() ? QString() : f.path(file);

    w.openFromOutside(path);

    QVERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
    if (opens) {
        QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
        QCOMPARE(w.document().currentFilePath(), path);
        QCOMPARE(control<StaticText>(w, "sttFichier")->text(), file);
        QVERIFY(control<QPushButton>(w, "btnImprimer")->isEnabled());
        // As "Ouvrir..." does, a file in the older layout is written back in the current one.
        QCOMPARE(firstLine(path), file == u"legacy.clc" ? QByteArray("droite => gauche")
                                                         : firstLine(f.path(u"reference.clc"_s)));
    } else {
        // Nothing changes but the window's place in front; a file that can't be read says so.
        QCOMPARE(f.script.errors().size(), file.isEmpty() ? 0 : 1);
        QVERIFY(w.document().currentFilePath().isEmpty());
        QCOMPARE(control<StaticText>(w, "sttFichier")->text(), before);
    }
}

void TestHandOver::openFromOutsideBeforeActivation() {
    // A file named on the command line opens at start in place of the last file.
    WindowFixture f;
    const QString last = f.path(u"last.clc"_s);
    const QString given = f.path(u"given.clc"_s);
    writeBytes(last, fixture(u"reference.clc"_s));
    writeBytes(given, fixture(u"legacy.clc"_s));
    writeBytes(f.path(u"Korvane.ini"_s),
               fixture(u"first_start.ini"_s).replace("Nom=\r\n", "Nom=" + last.toUtf8() + "\r\n"));
    TfrmMain& w = f.create();
    QCOMPARE(w.document().currentFilePath(), last);

    w.openFromOutside(given);
    QVERIFY(!w.isVisible());
    w.FormActivate();

    QVERIFY(f.script.asked.isEmpty());
    QCOMPARE(w.document().currentFilePath(), given);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"given.clc"_s);
    // The older layout was read and written back; the last file was not touched.
    QCOMPARE(firstLine(given), QByteArray("droite => gauche"));
    QCOMPARE(readBytes(last), fixture(u"reference.clc"_s));
}

void TestHandOver::dropOpensTurretFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a turret file") << u"tir.clc"_s << true;
    QTest::newRow("another kind of file") << u"tir.txt"_s << false;
}

void TestHandOver::dropOpensTurretFile() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    const QString file = f.path(name);
    writeBytes(file, fixture(u"reference.clc"_s));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    const QPointF at(w.width() / 2, w.height() / 2);

    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(&w, &drop);
    QCOMPARE(drop.isAccepted(), accepted);

    if (accepted)
        QTRY_COMPARE(w.document().currentFilePath(), file);
    else
        QTest::qWait(100);
    QCOMPARE(w.document().currentFilePath(), accepted ? file : QString());
    QVERIFY(f.script.errors().isEmpty());
}

// Whatever stands at the lock's place, the program starts and opens the file named on its command
// line, and keeps running.
void TestHandOver::startWithFileAndUnusableLock_data() {
    QTest::addColumn<QString>("lock");
    QTest::newRow("no lock yet") << QString();
    QTest::newRow("empty lock file") << u"empty"_s;
    QTest::newRow("garbage") << u"garbage"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a named pipe") << u"fifo"_s;
}

void TestHandOver::startWithFileAndUnusableLock() {
    QFETCH(QString, lock);
    QTemporaryDir files;
    const QString last = files.filePath(u"last.clc"_s);
    const QString given = files.filePath(u"given.clc"_s);
    writeBytes(last, fixture(u"reference.clc"_s));
    writeBytes(given, fixture(u"legacy.clc"_s));
    ProgramCopy copy(last);
    const QString lockPath = copy.path(u"run/Korvane.lock"_s);
    if (lock == u"empty")
        writeBytes(lockPath, {});
    else if (lock == u"garbage")
        writeBytes(lockPath, QByteArray::fromHex("00ff17") + "?");
    else if (lock == u"folder")
        QVERIFY(QDir().mkdir(lockPath));
    else if (lock == u"fifo")
        QVERIFY(::mkfifo(QFile::encodeName(lockPath).constData(), 0600) == 0);

    QProcess& program = copy.start({given});
    // The given file is opened, and being in the older layout, written back in the current one.
    QTRY_COMPARE_WITH_TIMEOUT(firstLine(given), QByteArray("droite => gauche"), 30000);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(readBytes(last), fixture(u"reference.clc"_s));
    QVERIFY(QFileInfo(lockPath).isFile());
}

void TestHandOver::secondStartHandsOver_data() {
    QTest::addColumn<int>("others"); // files named after the one that opens
    QTest::newRow("one file") << 0;
    // As from a file manager: more than a quarter of a megabyte of paths.
    QTest::newRow("3,000 files") << 3000;
}

void TestHandOver::secondStartHandsOver() {
    QFETCH(int, others);
    QTemporaryDir files;
    const QString last = files.filePath(u"last.clc"_s);
    const QString given = files.filePath(u"given.clc"_s);
    writeBytes(last, fixture(u"reference.clc"_s));
    writeBytes(given, fixture(u"legacy.clc"_s));
    ProgramCopy copy(last);
    QProcess& first = copy.start({});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy.path(u"run/Korvane.socket"_s)), 30000);

    // Named relative to the folder the second start runs in, as a file manager does.
    QStringList arguments{u"given.clc"_s};
    for (int i = 0; i < others; ++i)
        arguments << u"autres/tourelle de la carabine numéro %1, hausse de 100 à 600 mètres.clc"_s.arg(i);
    QProcess& second = copy.start(arguments, files.path());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // The running copy opened it.
    QTRY_COMPARE_WITH_TIMEOUT(firstLine(given), QByteArray("droite => gauche"), 30000);
    QCOMPARE(first.state(), QProcess::Running);

    // A start with nothing to open only brings the running copy forward, and ends as well.
    QProcess& third = copy.start({});
    QVERIFY(third.waitForFinished(30000));
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
