#include "base/Failure.h"

#include "base/NumberRules.h"

#include <cerrno>
#include <exception>

namespace {
// A text quoted in a message is cut short when it is very long (a damaged file can hold lines of
// several megabytes), so that the message box stays readable and quick to show.
QString quoted(const QString& text) {
    constexpr qsizetype kLongest = 200;
    return text.size() <= kLongest ? text : text.left(kLongest) + QStringLiteral("…");
}

// A file size as a person reads it: "512 octets", "1,5 Kio", "64 Mio".
QString sizeText(qint64 bytes) {
    const auto units = [](double value, const QString& unit) {
        return NumberRules::formatRounded(value, 1) + QLatin1Char(' ') + unit;
    };
    if (bytes < 1024)
        return QStringLiteral("%1 octets").arg(bytes);
    if (bytes < 1024 * 1024)
        return units(bytes / 1024.0, QStringLiteral("Kio"));
    return units(bytes / (1024.0 * 1024.0), QStringLiteral("Mio"));
}

// A count of bytes with its thousands apart: "8 388 608".
QString byteCount(qint64 bytes) {
    QString digits = QString::number(bytes);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(' '));
    return digits;
}

QString named(const QString& path) {
    return QStringLiteral("« %1 »").arg(path);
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
    case IoCode::DiskFull: {
        Failure full(QStringLiteral("Le disque est plein : libérez de la place sur le disque, puis recommencez"));
        full.m_diskFull = true;
        return full;
    }
    default:
        return Failure(QStringLiteral("Erreur E/S %1").arg(systemCode));
    }
}

Failure Failure::io(int systemCode, const QString& path) {
    Failure failure = io(systemCode);
    if (path.isEmpty())
        return failure;
    Failure named_(QStringLiteral("%1 : %2").arg(failure.m_message, named(path)));
    named_.m_diskFull = failure.m_diskFull;
    return named_;
}

Failure Failure::cannotWrite(const QString& path) {
    QString message = QStringLiteral("Impossible d'écrire dans %1").arg(path);
    // The writer of the settings file replaces the failure of its write by this message, in the
    // handler of that failure: a full disk, the one cause the user can act on, is kept.
    if (const std::exception_ptr cause = std::current_exception()) {
        try {
            std::rethrow_exception(cause);
        } catch (const Failure& failure) {
            if (failure.isDiskFull())
                message += QStringLiteral(" : le disque est plein");
        } catch (...) {
        }
    }
    return Failure(message);
}

Failure Failure::isFolder(const QString& path) {
    return Failure(QStringLiteral("%1 est un dossier et non un fichier").arg(named(path)));
}

Failure Failure::notRegularFile(const QString& path) {
    return Failure(
        QStringLiteral("%1 n'est pas un fichier ordinaire (tube, périphérique ou socket)").arg(named(path)));
}

Failure Failure::tooLarge(const QString& path, qint64 size, qint64 limit) {
    // Sizes just beyond the limit read the same once rounded: they are then given in bytes.
    const QString sizeShown = sizeText(size);
    const QString limitShown = sizeText(limit);
    if (sizeShown == limitShown)
        return Failure(QStringLiteral("Le fichier %1 est trop volumineux (%2 octets, au plus %3)")
                           .arg(named(path), byteCount(size), byteCount(limit)));
    return Failure(QStringLiteral("Le fichier %1 est trop volumineux (%2, au plus %3)")
                       .arg(named(path), sizeShown, limitShown));
}

Failure Failure::symlinkLoop(const QString& path) {
    return Failure(
        QStringLiteral("Impossible d'atteindre %1 : trop de liens symboliques (les liens forment une boucle)")
            .arg(named(path)));
}

Failure Failure::fileSizeLimitExceeded(const QString& path) {
    return Failure(QStringLiteral("Impossible d'écrire %1 : le fichier dépasserait la taille maximale "
                                  "permise aux fichiers de ce programme")
                       .arg(named(path)));
}

Failure Failure::folderAccessDenied(const QString& folder) {
    return Failure(QStringLiteral("Accès refusé au dossier %1").arg(named(folder)));
}

Failure Failure::diskFull(const QString& path) {
    Failure full(QStringLiteral("Le disque est plein : impossible d'écrire %1. Libérez de la place sur le "
                                "disque, puis recommencez")
                     .arg(named(path)));
    full.m_diskFull = true;
    return full;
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
