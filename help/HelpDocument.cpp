#include "help/HelpDocument.h"

#include "base/Failure.h"
#include "help/RtfReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <cerrno>

namespace HelpDocument {

namespace {
// A help document is a few hundred kilobytes; anything far beyond is not one.
constexpr qint64 kLargestDocument = 32 * 1024 * 1024;
} // namespace

QString pathIn(const QString& appDir) {
    return appDir + QStringLiteral("Aide.rtf");
}

QString systemReason(int err) {
    switch (err) {
    case ENOENT:
        return QStringLiteral("Le fichier spécifié est introuvable");
    case ENOTDIR:
        return QStringLiteral("Le chemin d'accès spécifié est introuvable");
    case EACCES:
    case EPERM:
        return QStringLiteral("Accès refusé");
    case EISDIR:
        return QStringLiteral("Le chemin désigne un dossier, pas un fichier");
    case ELOOP:
        return QStringLiteral("Trop de liens symboliques");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Trop de fichiers ouverts");
    case EFBIG:
        return QStringLiteral("Le fichier est trop volumineux");
    case EIO:
        return QStringLiteral("Erreur d'entrée/sortie");
    default:
        return QStringLiteral("Erreur système %1").arg(err);
    }
}

void load(const QString& path, QTextDocument& document) {
    document.clear();
    const auto fail = [&path](const QString& reason) {
        return Failure(QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2").arg(path, reason));
    };
    const QFileInfo info(path);
    if (info.isDir())
        throw fail(systemReason(EISDIR));
    if (info.exists() && !info.isFile())
        throw fail(QStringLiteral("Ce n'est pas un fichier ordinaire"));
    if (info.exists() && info.size() > kLargestDocument)
        throw fail(systemReason(EFBIG));
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw fail(systemReason(errno != 0 ? errno : ENOENT));
    const QByteArray bytes = file.read(kLargestDocument + 1);
    if (file.error() != QFileDevice::NoError)
        throw fail(systemReason(EIO));
    readRtf(bytes, document);
}

} // namespace HelpDocument
