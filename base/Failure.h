#pragma once

#include <QString>
#include <exception>

// The program's one failure type. It carries the French message that the central error
// report shows. Core code throws it; only the reaction guard of the windows catches it.
class Failure : public std::exception {
public:
    explicit Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // "'%s' n'est pas une valeur entière correcte"
    static Failure notInteger(const QString& text);
    // "'%s' n'est pas une valeur en virgule flottante correcte"
    static Failure notDecimal(const QString& text);
    // "Division par zéro en virgule flottante"
    static Failure divisionByZero();
    // Input/output failure chosen by a system error code (2, 3, 4, 5, 112 for a full disk, or any
    // other).
    static Failure io(int systemCode);
    // The same message followed by the file it concerns: "Fichier introuvable : « /x/a.clc »".
    static Failure io(int systemCode, const QString& path);
    // "Impossible d'écrire dans %s". Made while the failure of that write is being handled (in
    // its catch block), it also says when the cause was a full disk.
    static Failure cannotWrite(const QString& path);

    // Failures of a file operation that name the file and what stands in the way.
    static Failure isFolder(const QString& path);
    static Failure notRegularFile(const QString& path);
    static Failure tooLarge(const QString& path, qint64 size, qint64 limit);
    static Failure symlinkLoop(const QString& path);
    static Failure fileSizeLimitExceeded(const QString& path);
    static Failure folderAccessDenied(const QString& folder);
    // The disk (or the user's disk quota) is full: nothing more can be written on it.
    static Failure diskFull(const QString& path);

    // Whether the failure is that of a full disk.
    bool isDiskFull() const noexcept { return m_diskFull; }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_diskFull = false;
};

// The system error codes the input/output messages are chosen by.
namespace IoCode {
constexpr int FileNotFound = 2;
constexpr int BadFileName = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int DiskFull = 112;
constexpr int Other = 1117;
} // namespace IoCode

// Maps a POSIX errno value to the system error code of the input/output messages.
int ioCodeFromErrno(int err);

// The text the central error report shows for a message: a full stop is appended when the
// message's last character sorts after ".".
QString errorReportText(const QString& message);
