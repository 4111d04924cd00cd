#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QMimeData;

// Files handed to the running program from outside its window.
//
// A second start of the program does not run: it hands its command line (the turret files to
// open, as absolute paths) to the copy already running, over a local socket beside the
// single-instance lock, and ends. The running copy listens on that socket and announces each
// hand-over with `received`, an empty list meaning "come to the front".
//
// The message is "KORVANE" and a NUL byte, then each path in UTF-8 followed by a NUL byte, then a
// last NUL byte; the running copy answers "K" once it has it all. The message may be of any
// length: the running copy reads it as it comes, path by path, and keeps what it can use (the
// paths up to `MaxKeptBytes` in all; the window opens the first), so that a second start with
// thousands of files is served like one with a single file. A client that sends anything else,
// a path longer than `MaxPathBytes`, or stays silent for a while, is dropped; at most
// `MaxClients` are served at once, a newcomer beyond that taking the place of the oldest.
class FileHandOver : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxPathBytes = 64 * 1024;
    static constexpr qsizetype MaxKeptBytes = 64 * 1024;
    static constexpr int MaxClients = 8;

    explicit FileHandOver(QObject* parent = nullptr);
    ~FileHandOver() override;

    // Listens at `serverPath`. Only the holder of the lock calls it, so a socket file left there by
    // a copy that crashed is stale and replaced. False, with errorString(), when it cannot listen.
    bool listen(const QString& serverPath);
    QString errorString() const;

    // Hands `paths` to the copy listening at `serverPath`. Waits as long as that copy takes the
    // message and answers, giving up only after `timeoutMs` without any progress (the copy may
    // be starting and not listening yet, or may no longer answer). True once that copy
    // confirmed it has them.
    static bool handOver(const QString& serverPath, const QStringList& paths, int timeoutMs = 5000);

    // The socket's place: beside the lock file, named after it ("Korvane.lock" -> "Korvane.socket").
    static QString serverPathBeside(const QString& lockPath);

    // The message for `paths`, and the paths of a whole message (false when the bytes are not a
    // whole, well-formed message), kept as the running copy keeps them.
    static QByteArray encode(const QStringList& paths);
    static bool decode(const QByteArray& message, QStringList& paths);

    // Reads a message as it comes, holding at most one path being read and the paths kept.
    class Reader {
    public:
        enum class State { Reading, Done, Refused };
        // Takes the next bytes of the message; bytes after its end refuse it.
        State feed(const char* data, qsizetype size);
        State state() const { return m_state; }
        const QStringList& paths() const { return m_paths; }

    private:
        State m_state = State::Reading;
        qsizetype m_magicRead = 0;
        QByteArray m_field;
        QStringList m_paths;
        qsizetype m_keptBytes = 0;
    };

signals:
    void received(const QStringList& paths);

private:
    void serve(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    QList<QLocalSocket*> m_clients; // oldest first
};

// The turret file in a drop: the first local file named "*.clc" (any letter case), or an empty
// text when the drop holds none.
QString droppedTurretFile(const QMimeData* data);
