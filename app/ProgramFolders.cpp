#include "app/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace ProgramFolders {

namespace {
QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(withSeparator(folder) + QStringLiteral(".korvane-XXXXXX"));
    return probe.open();
}

QString settingsFolder(const QString& appDir, const QString& configDir) {
    if (canCreateFilesIn(appDir))
        return withSeparator(appDir);
    const QString config = withSeparator(configDir);
    QDir().mkpath(config);
    const QString settings = config + QStringLiteral("Korvane.ini");
    const QString beside = withSeparator(appDir) + QStringLiteral("Korvane.ini");
    if (!QFileInfo::exists(settings) && QFileInfo(beside).isFile() && QFile::copy(beside, settings)) {
        // The copy keeps the permissions of the installed file, read-only for the user as a rule;
        // the program writes its settings back at exit.
        QFile::setPermissions(settings, QFile::permissions(settings) | QFileDevice::ReadOwner |
                                            QFileDevice::WriteOwner);
    }
    return config;
}

QString userConfigFolder() {
    return withSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("Korvane/");
}

QString helpDocumentPath(const QString& appDir) {
    const QString beside = withSeparator(appDir) + QStringLiteral("Aide.rtf");
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed =
        QDir::cleanPath(withSeparator(appDir) + QStringLiteral("../share/korvane/Aide.rtf"));
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

QString turretFileFolder(const QString& appDir) {
    if (canCreateFilesIn(appDir))
        return withSeparator(appDir);
    // The documents folder is named even on systems where it was never created.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? withSeparator(documents) : withSeparator(QDir::homePath());
}

} // namespace ProgramFolders
