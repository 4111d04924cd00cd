#include "app/FileHandOver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {
const QByteArray kMagic("KORVANE\0", 8);
const char kAnswer = 'K';
// A client that connects and never finishes its message is dropped after this long.
constexpr int kClientTimeoutMs = 5000;
} // namespace

FileHandOver::FileHandOver(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    // The runtime folder is the user's own; the socket is for the user alone as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

FileHandOver::~FileHandOver() = default;

bool FileHandOver::listen(const QString& serverPath) {
    QLocalServer::removeServer(serverPath);
    return m_server->listen(serverPath);
}

QString FileHandOver::errorString() const {
    return m_server->errorString();
}

void FileHandOver::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] { socket->abort(); });
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() > MaxMessageBytes || !buffer->startsWith(kMagic.left(buffer->size()))) {
            socket->abort();
            return;
        }
        QStringList paths;
        if (!decode(*buffer, paths))
            return; // not all there yet
        buffer->clear();
        socket->write(&kAnswer, 1);
        socket->flush();
        socket->disconnectFromServer();
        emit received(paths);
    });
}

QByteArray FileHandOver::encode(const QStringList& paths) {
    QByteArray message = kMagic;
    for (const QString& path : paths) {
        if (path.isEmpty() || path.contains(QChar(0)))
            continue;
        message += path.toUtf8();
        message += '\0';
    }
    message += '\0';
    return message;
}

bool FileHandOver::decode(const QByteArray& message, QStringList& paths) {
    paths.clear();
    if (!message.startsWith(kMagic))
        return false;
    qsizetype at = kMagic.size();
    for (;;) {
        const qsizetype end = message.indexOf('\0', at);
        if (end < 0)
            return false;
        if (end == at) // the closing empty field
            return end + 1 == message.size();
        paths << QString::fromUtf8(message.mid(at, end - at));
        at = end + 1;
    }
}

bool FileHandOver::handOver(const QString& serverPath, const QStringList& paths, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray message = encode(paths);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverPath);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(message);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime())))
                ;
            char answer = 0;
            while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
                   !deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime())))
                ;
            return socket.read(&answer, 1) == 1 && answer == kAnswer;
        }
        // Not listening yet (a copy that has just taken the lock): try again shortly.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

QString FileHandOver::serverPathBeside(const QString& lockPath) {
    const QFileInfo lock(lockPath);
    return lock.dir().filePath(lock.completeBaseName() + QStringLiteral(".socket"));
}

QString droppedTurretFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && path.endsWith(QStringLiteral(".clc"), Qt::CaseInsensitive))
            return path;
    }
    return {};
}
