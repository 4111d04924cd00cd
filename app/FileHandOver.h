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
// last NUL byte; the running copy answers "K" once it has it all. Anything else, or more than
// `MaxMessageBytes`, is dropped.
class FileHandOver : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxMessageBytes = 256 * 1024;

    explicit FileHandOver(QObject* parent = nullptr);
    ~FileHandOver() override;

    // Listens at `serverPath`. Only the holder of the lock calls it, so a socket file left there by
    // a copy that crashed is stale and replaced. False, with errorString(), when it cannot listen.
    bool listen(const QString& serverPath);
    QString errorString() const;

    // Hands `paths` to the copy listening at `serverPath`, trying for at most `timeoutMs` (the
    // copy may be starting and not listening yet). True once that copy confirmed it has them.
    static bool handOver(const QString& serverPath, const QStringList& paths, int timeoutMs = 5000);

    // The socket's place: beside the lock file, named after it ("Korvane.lock" -> "Korvane.socket").
    static QString serverPathBeside(const QString& lockPath);

    // The message for `paths`, and the paths of a whole message (nullopt-like: false when the
    // bytes are not a whole, well-formed message).
    static QByteArray encode(const QStringList& paths);
    static bool decode(const QByteArray& message, QStringList& paths);

signals:
    void received(const QStringList& paths);

private:
    void serve(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
};

// The turret file in a drop: the first local file named "*.clc" (any letter case), or an empty
// text when the drop holds none.
QString droppedTurretFile(const QMimeData* data);
