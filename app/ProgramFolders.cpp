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

bool isInstalled(const QString& appDir) {
    const QDir bin(QDir::cleanPath(appDir));
    return bin.dirName() == QLatin1String("bin") &&
           QFileInfo(bin.filePath(QStringLiteral("../share/korvane"))).isDir();
}

bool canCreateFilesIn(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(withSeparator(folder) + QStringLiteral(".korvane-XXXXXX"));
    return probe.open();
}

QString settingsFolder(const QString& appDir, const QString& configDir) {
    if (!isInstalled(appDir) && canCreateFilesIn(appDir))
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
    // XDG_CONFIG_HOME counts only as an absolute path; otherwise, unset or empty included,
    // "~/.config" (a relative one would follow the folder the program was started from).
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.config");
    return withSeparator(QDir::cleanPath(base)) + QStringLiteral("Korvane/");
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
    if (!isInstalled(appDir) && canCreateFilesIn(appDir))
        return withSeparator(appDir);
    // The documents folder is named even on systems where it was never created.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? withSeparator(documents) : withSeparator(QDir::homePath());
}

} // namespace ProgramFolders
