#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The print system (CUPS) asked directly, each question bounded in time. Qt's print support asks
// the print server for its queues without a time limit: a server that takes the connection and
// never answers would hold the program for minutes at the first printer or print dialog. The
// program's printer asks here first, within a few seconds, and reports a silent server, a queue
// that refuses jobs or is stopped, and a job the server refused, as French failures.
//
// A server is written as in CUPS_SERVER: "host", "host:port", "[v6 address]:port" or the path of
// a local socket. An empty server stands for the one the print system uses (CUPS_SERVER, the
// client configuration, the local socket or localhost).
namespace PrintServer {

// How long the program waits for the print server before saying that it does not answer.
constexpr int kAnswerTimeoutMs = 3000;

// The wait the program's questions use: kAnswerTimeoutMs, unless a test of a server that never
// answers set a shorter one (setAnswerTimeoutMs; 0 or less restores kAnswerTimeoutMs), so that
// it sees every window say so without sitting through the full wait each time.
int answerTimeoutMs();
void setAnswerTimeoutMs(int timeoutMs);

// The server as the user knows it: "127.0.0.1:631", "localhost:631", "/run/cups/cups.sock".
QString displayName(const QString& server = QString());

enum class Reach {
    Answers,     // it answered a request (whatever the answer)
    Unreachable, // nobody there: no socket, connection refused or closed; the print system itself
                 // then finds no printer at once
    Silent,      // no answer within the time given: connection not refused but nothing came back
};

// Asks the server a question of no consequence (its default queue) and tells how it went.
Reach reach(const QString& server = QString(), int timeoutMs = answerTimeoutMs());

// Throws Failure, naming the server, when it does not answer in time. A server that is not there
// at all passes: printing then goes on and finds no printer without waiting.
void checkAnswers(const QString& server = QString(), int timeoutMs = answerTimeoutMs());

// The kinds of question the print support asks the server on the program's behalf: the default
// queue, the list of queues (behind every print dialog), a queue's attributes, and the job.
enum class Request { DefaultQueue, QueueList, QueueAttributes, JobCheck };

// Asks the server each kind of question given (the job as a Validate-Job, which prints nothing),
// for `queue` where it matters, all within `timeoutMs` together. Throws Failure naming the
// server and the question when the time runs out, whether the server is silent, answers late or
// trickles its answer. A server that is not there at all passes.
void checkRequests(const QList<Request>& kinds, const QString& queue = QString(), const QString& server = QString(),
                   int timeoutMs = answerTimeoutMs());

// Runs `work` (questions to the print system) on a thread of its own, the calling thread's events
// going on meanwhile (user input waits), and throws here what `work` threw.
void runOffThread(const std::function<void()>& work);

// Watches the thread that creates it while the print support works on it (creating the printer,
// a print dialog, a job), for as long as it lives. Qt's print support asks the print server on
// that thread and waits without limit: when the thread has been asleep, its events stopped, for
// longer than the deadline while it holds a connection to the print server, the watch shuts that
// connection down, so that the wait ends in a failure of the request, and says so afterwards. A
// thread that computes (drawing a page) or runs its events (a dialog open) is never cut.
class StallWatch {
public:
    explicit StallWatch(const QString& server = QString(), int timeoutMs = answerTimeoutMs());
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // Whether a connection was cut.
    bool fired() const;
    // Throws Failure naming the server when a connection was cut.
    void check() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

struct QueueState {
    bool known = false; // the server answered for this queue (false: no such queue there, or no
                        // server; nothing is known then and nothing is refused)
    bool acceptingJobs = true;
    bool stopped = false;
    bool missing = false; // the server answered that it has no such queue
    QString reason; // what the server says of the queue's state, if anything
};

// The state of a queue ("name" or "name/instance"). Throws Failure when the server is silent.
QueueState queueState(const QString& queue, const QString& server = QString(),
                      int timeoutMs = answerTimeoutMs());

// Throws Failure naming the queue and what to do when it refuses jobs or is stopped, or when the
// server no longer has it (a network printer that went away while its dialog was open), before
// anything is sent. Returns whether the server knows the queue (see jobRefusal).
bool checkQueueReady(const QString& queue, const QString& server = QString(),
                     int timeoutMs = answerTimeoutMs());

// How the last request of this thread ended, as the print system keeps it.
struct LastRequest {
    int status = 0;
    QString message;
};
LastRequest lastRequest();

// After the print system handed a job to `queue` on this thread: the French message saying the
// server refused it, or an empty text when the job's request succeeded. `before` is lastRequest()
// taken right before the job, so that an earlier failure of this thread is not taken for the
// job's. Meaningful only for a job whose queue checkQueueReady found known.
QString jobRefusal(const QString& queue, const LastRequest& before = {});

// Throws Failure with jobRefusal's message when there is one.
void checkJobAccepted(const QString& queue, const LastRequest& before = {});

} // namespace PrintServer
