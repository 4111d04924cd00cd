#include "help/RtfReader.h"

#include "base/Failure.h"
#include "base/FileBytes.h"
#include "help/RtfDocumentBuilder.h"

#include <QFileInfo>
#include <QTextDocument>

using namespace Qt::StringLiterals;

RtfReadResult readRtf(const QByteArray& bytes, QTextDocument& document, const RtfLayoutLimits& limits) {
    Rtf::DocumentBuilder builder(document, limits);
    return builder.read(bytes);
}

RtfReadResult readRtfFile(const QString& path, QTextDocument& document) {
    document.clear();
    // A file that can't be opened is reported in the words of the file-open message.
    const QFileInfo info(path);
    QString reason;
    if (!info.exists())
        reason = u"Le fichier spécifié est introuvable"_s;
    else if (info.isDir())
        reason = u"Le chemin désigne un dossier"_s;
    else if (!info.isReadable())
        reason = u"Accès refusé"_s;
    if (!reason.isEmpty())
        throw Failure(u"Impossible d'ouvrir le fichier \""_s + path + u"\". "_s + reason);
    // Read as every file of the program is: a regular file only, never waiting on a pipe, within
    // a size limit.
    const QByteArray bytes = FileBytes::read(path, kMaxRtfFileBytes);
    return readRtf(bytes, document);
}
