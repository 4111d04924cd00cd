#include "print/PrintServer.h"

#include "base/Failure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <QDir>
#include <QFile>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <cups/cups.h>
#include <memory>

namespace PrintServer {

namespace {

struct Endpoint {
    QByteArray host; // a host name, an address ("[v6]" kept in brackets) or a socket path
    int port = 0;
};

// Splits "host:port" as the print system does; a socket path or a bare host keeps the IPP port.
Endpoint endpointOf(const QString& server) {
    if (server.isEmpty())
        return {QByteArray(cupsServer()), ippPort()};
    if (server.startsWith(QLatin1Char('/')))
        return {server.toLocal8Bit(), ippPort()};
    Endpoint out{server.toUtf8(), ippPort()};
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    const bool bracketed = server.startsWith(QLatin1Char('['));
    // One colon, or the one after a bracketed IPv6 address, starts a port.
    if (colon > 0 && (bracketed ? server.at(colon - 1) == QLatin1Char(']') : server.indexOf(QLatin1Char(':')) == colon)) {
        bool ok = false;
        const int port = server.mid(colon + 1).toInt(&ok);
        if (ok && port > 0 && port < 65536) {
            out.host = server.left(colon).toUtf8();
            out.port = port;
        }
    }
    return out;
}

QString nameOf(const Endpoint& endpoint) {
    const QString host = QString::fromLocal8Bit(endpoint.host);
    if (host.startsWith(QLatin1Char('/')))
        return host;
    return host + QLatin1Char(':') + QString::number(endpoint.port);
}

using Response = std::unique_ptr<ipp_t, decltype(&ippDelete)>;

struct Deadline {
    QElapsedTimer clock;
    qint64 limitMs = 0;
    bool expired() const { return clock.elapsed() >= limitMs; }
};

// Called by the print system each time a wait on the connection times out: go on waiting while
// the question's time is not over.
int keepWaiting(http_t*, void* data) {
    return static_cast<const Deadline*>(data)->expired() ? 0 : 1;
}

// Ends a connection whose question is not over when its time is: the print system's own waits
// end only when nothing comes for a while, so a server that trickles its answer a byte at a
// time would hold them forever. Shutting the socket down makes the waiting read fail at once.
class ConnectionWatch {
public:
    explicit ConnectionWatch(int timeoutMs)
        : m_thread([this, timeoutMs] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; })) {
                  m_expired = true;
                  if (m_fd >= 0)
                      ::shutdown(m_fd, SHUT_RDWR);
              }
          }) {}
    ~ConnectionWatch() { finish(); }
    void watch(int fd) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fd = fd;
        if (m_expired && fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Stops watching; true when the time ran out first.
    bool finish() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
            m_fd = -1;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_expired = false;
    int m_fd = -1;
    std::thread m_thread;
};

// Sends one request (which it frees) on a connection of its own, bounded by `timeoutMs` in all:
// connecting, sending and the answer, however the server answers. The response is left in
// `response` when there is one.
Reach ask(const Endpoint& to, ipp_t* request, const char* resource, int timeoutMs, Response& response) {
    timeoutMs = std::max(timeoutMs, 1);
    Deadline deadline;
    deadline.clock.start();
    // A connection still pending when the time is over counts as silence; a refusal or a missing
    // socket fails well before. The connect wait counts in steps: leave it a tenth of slack.
    deadline.limitMs = timeoutMs - timeoutMs / 10;
    http_t* http = httpConnect2(to.host.constData(), to.port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                timeoutMs, nullptr);
    if (!http) {
        ippDelete(request);
        return deadline.expired() ? Reach::Silent : Reach::Unreachable;
    }
    deadline.limitMs = timeoutMs;
    httpSetTimeout(http, 0.25, keepWaiting, &deadline);
    ConnectionWatch watch(int(std::max<qint64>(timeoutMs - deadline.clock.elapsed(), 1)));
    watch.watch(httpGetFd(http));
    response.reset(cupsDoRequest(http, request, resource));
    const bool cut = watch.finish();
    const bool timedOut = cut || httpError(http) == ETIMEDOUT || deadline.expired();
    if (cut)
        response.reset();
    httpClose(http);
    if (response)
        return Reach::Answers;
    return timedOut ? Reach::Silent : Reach::Unreachable;
}

Failure silentServer(const Endpoint& endpoint, int timeoutMs, const QString& what = QString()) {
    const int seconds = (timeoutMs + 999) / 1000;
    const QString asked = what.isEmpty() ? QString() : QStringLiteral(" à la demande %1").arg(what);
    return Failure(QStringLiteral("Le serveur d'impression « %1 » ne répond pas%4 (aucune réponse en %2 "
                                  "seconde%3) : rien n'a été imprimé. Vérifiez que le service "
                                  "d'impression (CUPS) fonctionne et que ce serveur est joignable, "
                                  "puis recommencez.")
                       .arg(nameOf(endpoint))
                       .arg(seconds)
                       .arg(seconds > 1 ? QStringLiteral("s") : QString(), asked));
}

// The queue's own name, without the instance the print dialog may add ("name/instance").
QString baseName(const QString& queue) {
    return queue.section(QLatin1Char('/'), 0, 0);
}

std::atomic<int> g_answerTimeoutMs{kAnswerTimeoutMs};

// How long a question off the GUI thread is waited for without running the thread's events.
constexpr int kPromptAnswerMs = 100;

} // namespace

int answerTimeoutMs() {
    return g_answerTimeoutMs;
}

void setAnswerTimeoutMs(int timeoutMs) {
    g_answerTimeoutMs = timeoutMs > 0 ? timeoutMs : kAnswerTimeoutMs;
}

QString displayName(const QString& server) {
    return nameOf(endpointOf(server));
}

Reach reach(const QString& server, int timeoutMs) {
    Response response(nullptr, &ippDelete);
    return ask(endpointOf(server), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/", timeoutMs, response);
}

void checkAnswers(const QString& server, int timeoutMs) {
    if (reach(server, timeoutMs) == Reach::Silent)
        throw silentServer(endpointOf(server), timeoutMs);
}

QueueState queueState(const QString& queue, const QString& server, int timeoutMs) {
    const Endpoint endpoint = endpointOf(server);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     baseName(queue).toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs",
                                         "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);

    Response response(nullptr, &ippDelete);
    const Reach reached = ask(endpoint, request, "/", timeoutMs, response);
    if (reached == Reach::Silent)
        throw silentServer(endpoint, timeoutMs);
    QueueState state;
    if (reached == Reach::Answers && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND)
        state.missing = true;
    if (reached != Reach::Answers || ippGetStatusCode(response.get()) >= IPP_STATUS_REDIRECTION_OTHER_SITE)
        return state;
    state.known = true;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.acceptingJobs = ippGetBoolean(a, 0) != 0;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-state-message", IPP_TAG_TEXT))
        state.reason = QString::fromUtf8(ippGetString(a, 0, nullptr)).trimmed();
    return state;
}

bool checkQueueReady(const QString& queue, const QString& server, int timeoutMs) {
    const QueueState state = queueState(queue, server, timeoutMs);
    const QString name = baseName(queue);
    if (state.missing)
        throw Failure(QStringLiteral("L'imprimante « %1 » n'existe plus sur le serveur d'impression « %2 » : rien "
                                     "n'a été envoyé et le document reste tel quel. Elle a peut-être été "
                                     "retirée ou débranchée pendant que la fenêtre d'impression était "
                                     "ouverte ; choisissez une autre imprimante ou rebranchez-la, puis "
                                     "imprimez à nouveau.")
                          .arg(name, displayName(server)));
    if (state.acceptingJobs && !state.stopped)
        return state.known;

    QString message;
    if (!state.acceptingJobs && state.stopped)
        message = QStringLiteral("L'imprimante « %1 » est arrêtée et refuse les travaux d'impression : rien "
                                 "n'a été envoyé. Remettez-la en service dans les réglages d'impression "
                                 "du système (ou avec les commandes « cupsenable %1 » et « cupsaccept "
                                 "%1 »), puis imprimez à nouveau.")
                      .arg(name);
    else if (!state.acceptingJobs)
        message = QStringLiteral("L'imprimante « %1 » refuse les travaux d'impression : rien n'a été "
                                 "envoyé. Remettez-la en service dans les réglages d'impression du "
                                 "système (ou avec la commande « cupsaccept %1 »), puis imprimez à "
                                 "nouveau.")
                      .arg(name);
    else
        message = QStringLiteral("L'imprimante « %1 » est arrêtée : rien n'a été envoyé. Redémarrez-la "
                                 "dans les réglages d'impression du système (ou avec la commande "
                                 "« cupsenable %1 »), puis imprimez à nouveau.")
                      .arg(name);
    if (!state.reason.isEmpty())
        message += QStringLiteral(" Le serveur d'impression indique : « %1 ».").arg(state.reason);
    throw Failure(message);
}

void checkRequests(const QList<Request>& kinds, const QString& queue, const QString& server, int timeoutMs) {
    const Endpoint endpoint = endpointOf(server);
    QElapsedTimer clock;
    clock.start();
    for (const Request kind : kinds) {
        ipp_t* request = nullptr;
        QString what;
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         baseName(queue).toUtf8().constData());
        switch (kind) {
        case Request::DefaultQueue:
            request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
            what = QStringLiteral("de l'imprimante par défaut");
            break;
        case Request::QueueList:
            request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
            what = QStringLiteral("de la liste des imprimantes");
            break;
        case Request::QueueAttributes:
            request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
            what = QStringLiteral("des réglages de l'imprimante « %1 »").arg(baseName(queue));
            break;
        case Request::JobCheck:
            request = ippNewRequest(IPP_OP_VALIDATE_JOB);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            what = QStringLiteral("de vérification du travail pour l'imprimante « %1 »").arg(baseName(queue));
            break;
        }
        // The questions share the time: a server that answers each one late is as silent, for
        // the print support's many questions, as one that does not answer.
        const qint64 left = timeoutMs - clock.elapsed();
        Response response(nullptr, &ippDelete);
        const Reach reached = left > 0 ? ask(endpoint, request, "/", int(left), response)
                                       : (ippDelete(request), Reach::Silent);
        if (reached == Reach::Silent)
            throw silentServer(endpoint, timeoutMs, what);
        if (reached == Reach::Unreachable)
            return; // nobody there: the print system finds no printer at once
    }
}

void runOffThread(const std::function<void()>& work) {
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A server that answers at once is simply waited for, as a call would be. Beyond a moment
    // the window repaints and its timers run meanwhile; what the user does waits for the answer.
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::milliseconds(kPromptAnswerMs), [&] { return done; })) {
        while (!done) {
            lock.unlock();
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    lock.unlock();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

struct StallWatch::State {
    std::atomic<qint64> lastBeatMs{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> fired{false};
    // Wakes the watcher at once when the watch ends, so that ending it costs nothing.
    std::mutex stopping;
    std::condition_variable stopped;
    Endpoint endpoint;
    int timeoutMs = 0;
    pid_t thread = 0;
    QElapsedTimer clock;
    std::thread watcher;
    QTimer* heartbeat = nullptr;
};

namespace {

// Whether the thread is asleep (waiting in the system), from /proc.
bool asleep(pid_t thread) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'S';
}

// Shuts down this process's connections to the server; true when there was one.
// Shuts down this process's connections to the server. `cut` is set before each shutdown: the
// thread held by the connection wakes the moment it is shut down, and must then find it said.
bool cutConnections(const Endpoint& endpoint, std::atomic<bool>& cut) {
    const bool local = endpoint.host.startsWith('/');
    std::vector<QByteArray> addresses; // the server's addresses, as the system gives them back
    if (!local) {
        QByteArray host = endpoint.host;
        if (host.startsWith('[') && host.endsWith(']'))
            host = host.mid(1, host.size() - 2);
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.constData(), QByteArray::number(endpoint.port).constData(), &hints, &found) != 0)
            return false;
        for (addrinfo* a = found; a; a = a->ai_next)
            addresses.emplace_back(reinterpret_cast<const char*>(a->ai_addr), qsizetype(a->ai_addrlen));
        ::freeaddrinfo(found);
    }
    bool shut = false;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& entry : fds) {
        const int fd = entry.toInt();
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        bool theServer = false;
        if (local && peer.ss_family == AF_UNIX) {
            const auto* un = reinterpret_cast<const sockaddr_un*>(&peer);
            theServer = QByteArray(un->sun_path) == endpoint.host;
        } else if (!local) {
            const QByteArray seen(reinterpret_cast<const char*>(&peer), qsizetype(length));
            theServer = std::find(addresses.begin(), addresses.end(), seen) != addresses.end();
        }
        if (!theServer)
            continue;
        const bool before = cut.exchange(true);
        if (::shutdown(fd, SHUT_RDWR) == 0)
            shut = true;
        else if (!before)
            cut = false;
    }
    return shut;
}

} // namespace

StallWatch::StallWatch(const QString& server, int timeoutMs) : m_state(std::make_shared<State>()) {
    State& s = *m_state;
    s.endpoint = endpointOf(server);
    s.timeoutMs = timeoutMs;
    s.thread = pid_t(::gettid());
    s.clock.start();
    s.heartbeat = new QTimer();
    s.heartbeat->setInterval(50);
    QObject::connect(s.heartbeat, &QTimer::timeout, [state = m_state.get()] {
        state->lastBeatMs = state->clock.elapsed();
    });
    s.heartbeat->start();
    s.watcher = std::thread([state = m_state] {
        qint64 stalledSince = -1;
        qint64 beatSeen = -1;
        while (true) {
            {
                std::unique_lock lock(state->stopping);
                if (state->stopped.wait_for(lock, std::chrono::milliseconds(50), [&] { return state->stop.load(); }))
                    break;
            }
            const qint64 now = state->clock.elapsed();
            const qint64 beat = state->lastBeatMs;
            if (beat != beatSeen || !asleep(state->thread)) {
                beatSeen = beat;
                stalledSince = now;
                continue;
            }
            if (now - stalledSince >= state->timeoutMs) {
                cutConnections(state->endpoint, state->fired);
                stalledSince = now;
            }
        }
    });
}

StallWatch::~StallWatch() {
    {
        const std::lock_guard lock(m_state->stopping);
        m_state->stop = true;
    }
    m_state->stopped.notify_all();
    m_state->watcher.join();
    delete m_state->heartbeat;
}

bool StallWatch::fired() const {
    return m_state->fired;
}

void StallWatch::check() const {
    if (!fired())
        return;
    const int seconds = (m_state->timeoutMs + 999) / 1000;
    throw Failure(QStringLiteral("Le serveur d'impression « %1 » a cessé de répondre (aucune réponse en %2 "
                                 "seconde%3) : la demande en cours a été interrompue et rien n'a peut-être "
                                 "été imprimé. Vérifiez que le service d'impression (CUPS) fonctionne et "
                                 "que ce serveur est joignable, puis recommencez.")
                      .arg(nameOf(m_state->endpoint))
                      .arg(seconds)
                      .arg(seconds > 1 ? QStringLiteral("s") : QString()));
}

LastRequest lastRequest() {
    return {int(cupsLastError()), QString::fromUtf8(cupsLastErrorString())};
}

QString jobRefusal(const QString& queue, const LastRequest& before) {
    const LastRequest now = lastRequest();
    if (now.status < IPP_STATUS_REDIRECTION_OTHER_SITE)
        return QString();
    // The same failure as before the job: the job made no request of its own.
    if (before.status >= IPP_STATUS_REDIRECTION_OTHER_SITE && now.status == before.status &&
        now.message == before.message)
        return QString();
    QString said = now.message.trimmed();
    while (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    return QStringLiteral("Le serveur d'impression a refusé le travail destiné à l'imprimante « %1 » : "
                          "rien ne sera imprimé.%2 Vérifiez l'imprimante, puis imprimez à nouveau.")
        .arg(baseName(queue),
             said.isEmpty() ? QString() : QStringLiteral(" Réponse du serveur : « %1 ».").arg(said));
}

void checkJobAccepted(const QString& queue, const LastRequest& before) {
    const QString refusal = jobRefusal(queue, before);
    if (!refusal.isEmpty())
        throw Failure(refusal);
}

} // namespace PrintServer
