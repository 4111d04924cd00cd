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
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <cstring>
#include <memory>

namespace {
const QByteArray kMagic("KORVANE\0", 8);
const char kAnswer = 'K';
// A client that sends nothing for this long is dropped.
constexpr int kClientSilenceMs = 5000;
// What the system holds for one client before the program reads it.
constexpr qint64 kClientReadBuffer = 64 * 1024;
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

FileHandOver::Reader::State FileHandOver::Reader::feed(const char* data, qsizetype size) {
    qsizetype at = 0;
    while (at < size && m_state == State::Reading) {
        if (m_magicRead < kMagic.size()) {
            if (data[at] != kMagic.at(m_magicRead)) {
                m_state = State::Refused;
                break;
            }
            ++m_magicRead;
            ++at;
            continue;
        }
        const char* end = static_cast<const char*>(std::memchr(data + at, '\0', size_t(size - at)));
        const qsizetype take = end ? end - (data + at) : size - at;
        if (m_field.size() + take > MaxPathBytes) {
            m_state = State::Refused;
            break;
        }
        m_field.append(data + at, take);
        at += take;
        if (!end)
            break;
        ++at; // the NUL
        if (m_field.isEmpty()) {
            m_state = State::Done;
            break;
        }
        // Paths beyond what is kept are read and passed over: the window opens the first.
        if (m_keptBytes + m_field.size() <= MaxKeptBytes) {
            m_keptBytes += m_field.size();
            m_paths << QString::fromUtf8(m_field);
        }
        m_field.clear();
    }
    if (m_state == State::Done && at < size)
        m_state = State::Refused;
    return m_state;
}

void FileHandOver::serve(QLocalSocket* socket) {
    // A newcomer beyond the limit takes the place of the client served the longest.
    if (m_clients.size() >= MaxClients)
        m_clients.takeFirst()->abort();
    m_clients.append(socket);
    socket->setReadBufferSize(kClientReadBuffer);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_clients.removeOne(socket); });
    auto* silence = new QTimer(socket);
    silence->setSingleShot(true);
    silence->start(kClientSilenceMs);
    connect(silence, &QTimer::timeout, socket, [socket] { socket->abort(); });
    auto reader = std::make_shared<Reader>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, silence] {
        silence->start(kClientSilenceMs);
        char chunk[16 * 1024];
        qint64 n = 0;
        while (reader->state() == Reader::State::Reading && (n = socket->read(chunk, sizeof chunk)) > 0)
            reader->feed(chunk, n);
        if (reader->state() == Reader::State::Reading)
            return; // not all there yet
        if (reader->state() == Reader::State::Refused || socket->bytesAvailable() > 0) {
            socket->abort();
            return;
        }
        silence->stop();
        const QStringList paths = reader->paths();
        m_clients.removeOne(socket);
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
    Reader reader;
    const bool whole = reader.feed(message.constData(), message.size()) == Reader::State::Done;
    paths = whole ? reader.paths() : QStringList();
    return whole;
}

namespace {

// The bytes written to the socket that the other end has not read yet: those Qt still holds,
// and those the system holds for the other end.
qint64 unreadByPeer(QLocalSocket& socket) {
    int queued = 0;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &queued) != 0)
        queued = 0;
    return socket.bytesToWrite() + queued;
}

} // namespace

bool FileHandOver::handOver(const QString& serverPath, const QStringList& paths, int timeoutMs) {
    // Every step that makes progress (connected, bytes read by the running copy) gives the copy
    // `timeoutMs` more: a copy that reads a long message slowly is waited for, one that stops
    // reading or answering is not.
    QDeadlineTimer deadline(timeoutMs);
    const QByteArray message = encode(paths);
    const auto slice = [&deadline] { return int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)); };
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverPath);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            deadline.setRemainingTime(timeoutMs);
            // Written a piece at a time, with a few pieces in flight: the system frees a piece
            // once the copy has read it, which is how its reading shows from here.
            constexpr qsizetype kPiece = 4096;
            constexpr qint64 kInFlight = 16 * kPiece;
            qsizetype sent = 0;
            while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState &&
                   !deadline.hasExpired()) {
                while (sent < message.size() && unreadByPeer(socket) < kInFlight) {
                    const qsizetype n = std::min(kPiece, message.size() - sent);
                    socket.write(message.constData() + sent, n);
                    socket.flush();
                    sent += n;
                }
                const qint64 unread = unreadByPeer(socket);
                if (socket.bytesToWrite() > 0)
                    socket.waitForBytesWritten(slice());
                else
                    socket.waitForReadyRead(slice());
                if (unreadByPeer(socket) < unread)
                    deadline.setRemainingTime(timeoutMs);
            }
            char answer = 0;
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
