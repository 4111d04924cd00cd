// A print server that takes the connection and never answers: every print of every window says so
// in French, naming the server, and opens no dialog; the print server layer tells such a server
// from one that is not there at all (refused port, no socket), which is let through at once.
#include "StallingPrintServer.h"
#include "WindowFixture.h"
#include "base/Failure.h"
#include "gui/ReactionGuard.h"
#include "help/TfrmAide.h"
#include "print/PrintServer.h"
#include "print/TfrmCalibration.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// How long each question waits here for a server that never answers: long enough for a refused
// connection to come back first even on a busy machine.
constexpr int kShortWaitMs = 500;

// A socket that listens and never accepts: the system completes the connections into its
// backlog, so a client connects and then waits for an answer that never comes.
class SilentListener {
public:
    ~SilentListener() { close(); }

    // On a loopback TCP port of the system's choosing. `listen` false leaves the port bound but
    // not listening: connections to it are refused.
    bool openTcp(bool listen = true) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listen && ::listen(m_fd, 16) != 0))
            return false;
        m_server = u"127.0.0.1:%1"_s.arg(ntohs(address.sin_port));
        return true;
    }

    // On a local socket at `path`.
    bool openLocal(const QString& path) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 16) != 0)
            return false;
        m_server = path;
        return true;
    }

    QString server() const { return m_server; }

    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QString m_server;
};

} // namespace

class TestPrintServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void reach_data();
    void reach();
    void everyPrintSaysTheServerIsSilent_data();
    void everyPrintSaysTheServerIsSilent();
    void stallingServerSaidWithoutFreezing_data();
    void stallingServerSaidWithoutFreezing();
    void calibrationWindowSaysTheServerIsSilent();
    void stallWatch_data();
    void stallWatch();

private:
    QTemporaryDir m_dir;
    SilentListener m_silent;      // the print system's server in this test
    SilentListener m_silentLocal; // a local socket that never answers
    SilentListener m_refusing;    // a port that refuses connections
};

void TestPrintServer::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_silent.openTcp());
    QVERIFY(m_silentLocal.openLocal(m_dir.filePath(u"silent.sock"_s)));
    QVERIFY(m_refusing.openTcp(false));
    // Before anything asks the print system for its server.
    qputenv("CUPS_SERVER", m_silent.server().toLatin1());
    // What is tested is what each print says of a server that never answers, not how long the
    // program waits for it: a short wait, so that no print sits through the full one.
    PrintServer::setAnswerTimeoutMs(kShortWaitMs);
}

void TestPrintServer::reach_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("reach");
    QTest::addColumn<QString>("named"); // as the message names it

    QTest::newRow("silent port") << m_silent.server() << int(PrintServer::Reach::Silent) << m_silent.server();
    QTest::newRow("silent local socket")
        << m_silentLocal.server() << int(PrintServer::Reach::Silent) << m_silentLocal.server();
    QTest::newRow("refused port") << m_refusing.server() << int(PrintServer::Reach::Unreachable) << QString();
    QTest::newRow("no socket") << m_dir.filePath(u"none.sock"_s) << int(PrintServer::Reach::Unreachable)
                               << QString();
}

void TestPrintServer::reach() {
    QFETCH(QString, server);
    QFETCH(int, reach);
    QFETCH(QString, named);

    QCOMPARE(int(PrintServer::reach(server, kShortWaitMs)), reach);
    QString message = u"(no failure)"_s;
    try {
        PrintServer::checkAnswers(server, kShortWaitMs);
    } catch (const Failure& failure) {
        message = failure.message();
    }
    if (named.isEmpty()) {
        // Nobody there: let through, the print system finds no printer by itself at once.
        QCOMPARE(message, u"(no failure)"_s);
    } else {
        QVERIFY2(message.startsWith(u"Le serveur d'impression « %1 » ne répond pas"_s.arg(named)),
                 qPrintable(message));
    }
}

void TestPrintServer::everyPrintSaysTheServerIsSilent_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("action");

    QTest::newRow("strip") << u"main"_s << u"btnImprimer"_s;
    QTest::newRow("table") << u"main"_s << u"mnuPop"_s;
    QTest::newRow("calibration test") << u"calibration"_s << u"btnImpressionInitiale"_s;
    QTest::newRow("help") << u"help"_s << u"btnImprimer"_s;
}

void TestPrintServer::everyPrintSaysTheServerIsSilent() {
    QFETCH(QString, window);
    QFETCH(QString, action);

    WindowFixture f;
    TfrmMain& main = f.start();
    control<QPushButton>(main, "btnMAJBandeEtalonnage")->click();
    if (window == "main"_L1) {
        if (auto* button = main.findChild<QPushButton*>(action))
            button->click();
        else
            control<QAction>(main, qPrintable(action))->trigger();
    } else if (window == "calibration"_L1) {
        TfrmCalibration calibration(f.state.Calibration, f.printer, &main);
        control<QPushButton>(calibration, qPrintable(action))->click();
    } else {
        TfrmAide aide(f.helpDocument(), f.printer, &main);
        control<QPushButton>(aide, qPrintable(action))->click();
    }

    // The central error report says it; no print dialog was opened.
    const QStringList errors = f.script.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(u"Le serveur d'impression « %1 » ne répond pas"_s.arg(m_silent.server())),
             qPrintable(errors.first()));
    QVERIFY(f.script.ofKind(u"printerSetup"_s).isEmpty());
    QVERIFY(f.script.ofKind(u"print"_s).isEmpty());
}

void TestPrintServer::stallingServerSaidWithoutFreezing_data() {
    QTest::addColumn<int>("manner");
    QTest::addColumn<QString>("question"); // the question the message names
    using M = StallingPrintServer::Manner;
    QTest::newRow("answers the first question only")
        << int(M::FirstQuestionOnly) << u"à la demande de la liste des imprimantes"_s;
    // Each answer within the time of one question, but the questions together take longer.
    QTest::newRow("answers each question late") << int(M::Late) << u"à la demande de la liste des imprimantes"_s;
    QTest::newRow("trickles its answer") << int(M::Trickling) << u"à la demande de l'imprimante par défaut"_s;
}

// A server that is there but stalls, late or early: the print says so, naming the server and
// the question, before any dialog; the window's events go on while the program waits.
void TestPrintServer::stallingServerSaidWithoutFreezing() {
    QFETCH(int, manner);
    QFETCH(QString, question);
    StallingPrintServer stalling(StallingPrintServer::Manner(manner), kShortWaitMs * 7 / 10);
    QVERIFY(stalling.start());
    const QByteArray before = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", stalling.server().toLatin1());
    struct Restore {
        QByteArray server;
        ~Restore() { qputenv("CUPS_SERVER", server); }
    } restore{before};

    WindowFixture f;
    TfrmMain& main = f.start();
    control<QPushButton>(main, "btnMAJBandeEtalonnage")->click();
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(20);
    control<QPushButton>(main, "btnImprimer")->click();
    ticking.stop();

    const QStringList errors = f.script.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(u"Le serveur d'impression « %1 » ne répond pas %2"_s.arg(stalling.server(), question)),
             qPrintable(errors.first()));
    QVERIFY(f.script.ofKind(u"printerSetup"_s).isEmpty());
    QVERIFY(stalling.questions() >= 1);
    // The window's timers ran during the wait.
    QVERIFY2(ticks > 0, qPrintable(QString::number(ticks)));
}

// Opening the calibration window asks the printer for its paper: with a silent server the window
// opens all the same, with the shortest enlargement, says why, and its events go on meanwhile.
void TestPrintServer::calibrationWindowSaysTheServerIsSilent() {
    WindowFixture f;
    TfrmMain& main = f.start();
    TfrmCalibration calibration(f.state.Calibration, f.printer, &main);
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(20);
    runGuarded(&calibration, [&] { calibration.FormActivate(); });
    ticking.stop();
    const QStringList errors = f.script.errors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(u"L'agrandissement 1x est proposé"_s), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(u"Le serveur d'impression « %1 » ne répond pas"_s.arg(m_silent.server())),
             qPrintable(errors.first()));
    QCOMPARE(control<QComboBox>(calibration, "cbxZoom")->currentIndex(), 0);
    QVERIFY(ticks > 0);
}

void TestPrintServer::stallWatch_data() {
    QTest::addColumn<QString>("thread"); // what the watched thread does meanwhile
    QTest::addColumn<bool>("cut");
    QTest::newRow("waits on the server") << u"waits"_s << true;
    QTest::newRow("computes") << u"computes"_s << false;
    QTest::newRow("runs its events") << u"events"_s << false;
}

// While the print support waits on the server on the window's thread, the watch cuts the
// connection past the deadline and says so; a thread that computes or runs its events is left.
void TestPrintServer::stallWatch() {
    QFETCH(QString, thread);
    QFETCH(bool, cut);
    // A connection to the print server, as the print support holds one.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(m_silent.server().section(u':', 1).toUInt()));
    QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    QString said = u"(nothing said)"_s;
    {
        const PrintServer::StallWatch watch(m_silent.server(), kShortWaitMs);
        if (thread == "waits"_L1) {
            char byte = 0;
            // Ends only when the watch cuts the connection.
            QCOMPARE(::recv(fd, &byte, 1, 0), ssize_t(0));
        } else if (thread == "computes"_L1) {
            QElapsedTimer busy;
            busy.start();
            volatile double x = 0;
            while (busy.elapsed() < kShortWaitMs * 3)
                x = x + 1.0;
        } else {
            QTest::qWait(kShortWaitMs * 3);
        }
        QCOMPARE(watch.fired(), cut);
        try {
            watch.check();
        } catch (const Failure& failure) {
            said = failure.message();
        }
    }
    ::close(fd);
    if (cut)
        QVERIFY2(said.startsWith(u"Le serveur d'impression « %1 » a cessé de répondre"_s.arg(m_silent.server())),
                 qPrintable(said));
    else
        QCOMPARE(said, u"(nothing said)"_s);
}

QTEST_MAIN(TestPrintServer)
#include "tst_printserver.moc"
