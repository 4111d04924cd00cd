#include "base/Failure.h"

#include <cerrno>

namespace {
// A text quoted in a message is cut short when it is very long (a damaged file can hold lines of
// several megabytes), so that the message box stays readable and quick to show.
QString quoted(const QString& text) {
    constexpr qsizetype kLongest = 200;
    return text.size() <= kLongest ? text : text.left(kLongest) + QStringLiteral("…");
}
} // namespace

Failure Failure::notInteger(const QString& text) {
    return Failure(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(quoted(text)));
}

Failure Failure::notDecimal(const QString& text) {
    return Failure(
        QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(quoted(text)));
}

Failure Failure::divisionByZero() {
    return Failure(QStringLiteral("Division par zéro en virgule flottante"));
}

Failure Failure::io(int systemCode) {
    switch (systemCode) {
    case IoCode::FileNotFound:
        return Failure(QStringLiteral("Fichier introuvable"));
    case IoCode::BadFileName:
        return Failure(QStringLiteral("Nom de fichier incorrect"));
    case IoCode::TooManyOpenFiles:
        return Failure(QStringLiteral("Trop de fichiers ouverts"));
    case IoCode::AccessDenied:
        return Failure(QStringLiteral("Accès au fichier refusé"));
    default:
        return Failure(QStringLiteral("Erreur E/S %1").arg(systemCode));
    }
}

Failure Failure::cannotWrite(const QString& path) {
    return Failure(QStringLiteral("Impossible d'écrire dans %1").arg(path));
}

int ioCodeFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return IoCode::FileNotFound;
    case ENAMETOOLONG:
    case ENOTDIR:
    case EINVAL:
    case EISDIR:
        return IoCode::BadFileName;
    case EMFILE:
    case ENFILE:
        return IoCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return IoCode::AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return IoCode::DiskFull;
    default:
        // Keep other codes as they are, but never let them pass for one of the four named above.
        return err > IoCode::AccessDenied ? err : IoCode::Other;
    }
}

QString errorReportText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
