#pragma once

// A print server on a loopback port that misbehaves in one of the ways real ones do: it answers
// the first question and never another, or answers every question late, or trickles its answer
// a byte at a time without end. Its answers are minimal IPP responses (status OK, no printer).
// Each connection is served on a thread of its own; everything ends with the object.
#include <QByteArray>
#include <QString>
#include <QThread>
#include <atomic>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class StallingPrintServer {
public:
    enum class Manner { FirstQuestionOnly, Late, Trickling };

    StallingPrintServer(Manner manner, int lateMs = 0) : m_manner(manner), m_lateMs(lateMs) {}
    ~StallingPrintServer() {
        m_stop = true;
        if (m_listener >= 0)
            ::shutdown(m_listener, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::thread& t : m_connections)
            t.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool start() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(m_listener, 16) != 0)
            return false;
        m_server = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
        m_acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }

    QString server() const { return m_server; }
    int questions() const { return m_questions; }

private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connections.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Waits for bytes, a little at a time so that the end of the test is seen. False at the end.
    bool readSome(int fd, QByteArray& into) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, 50);
            if (ready == 0)
                continue;
            char chunk[4096];
            const ssize_t n = ready > 0 ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
            if (n <= 0)
                return false;
            into.append(chunk, n);
            return true;
        }
        return false;
    }

    bool sendAll(int fd, const QByteArray& bytes) {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    void pause(int ms) {
        for (int waited = 0; waited < ms && !m_stop; waited += 10)
            QThread::msleep(10);
    }

    // One HTTP request after another on the connection: headers, then the IPP body.
    void serve(int fd) {
        QByteArray in;
        while (!m_stop) {
            qsizetype end;
            while ((end = in.indexOf("\r\n\r\n")) < 0)
                if (!readSome(fd, in))
                    return;
            const QByteArray head = in.left(end).toLower();
            in.remove(0, end + 4);
            if (head.contains("expect: 100-continue") && !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
                return;
            qsizetype length = 0;
            const qsizetype at = head.indexOf("content-length:");
            if (at >= 0)
                length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            while (in.size() < length)
                if (!readSome(fd, in))
                    return;
            const QByteArray body = in.left(length);
            in.remove(0, length);
            const int question = ++m_questions;

            if (m_manner == Manner::FirstQuestionOnly && question > 1) {
                while (readSome(fd, in)) // silent from now on
                    ;
                return;
            }
            if (m_manner == Manner::Trickling) {
                const QByteArray start = "HTTP/1.1 200 OK\r\n";
                for (qsizetype i = 0; !m_stop; ++i) {
                    const char byte = i < start.size() ? start.at(i) : "X-Attente: encore\r\n"[(i - start.size()) % 19];
                    if (!sendAll(fd, QByteArray(1, byte)))
                        return;
                    pause(50);
                }
                return;
            }
            if (m_manner == Manner::Late)
                pause(m_lateMs);
            const QByteArray ipp = answer(body);
            if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                 QByteArray::number(ipp.size()) + "\r\n\r\n" + ipp))
                return;
        }
    }

    // An IPP response to the request: version 2.0, status OK, the request's id, the charset and
    // language attributes, no printer.
    static QByteArray answer(const QByteArray& request) {
        QByteArray out("\x02\x00\x00\x00", 4);
        out += request.size() >= 8 ? request.mid(4, 4) : QByteArray(4, '\0');
        out += '\x01';
        const auto attribute = [&out](char tag, const QByteArray& name, const QByteArray& value) {
            out += tag;
            out += char(name.size() >> 8);
            out += char(name.size() & 0xff);
            out += name;
            out += char(value.size() >> 8);
            out += char(value.size() & 0xff);
            out += value;
        };
        attribute('\x47', "attributes-charset", "utf-8");
        attribute('\x48', "attributes-natural-language", "fr");
        out += '\x03';
        return out;
    }

    Manner m_manner;
    int m_lateMs;
    int m_listener = -1;
    QString m_server;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_questions{0};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::list<std::thread> m_connections;
};
