#include "app/FileHandOver.h"
#include "app/ProgramFolders.h"
#include "app/ProgramState.h"
#include "app/SingleInstance.h"
#include "app/mainwindow/TfrmMain.h"
#include "base/FileBytes.h"
#include "print/ProgramPrinter.h"
#include "gui/ReactionGuard.h"
#include "help/TfrmAbout.h"
#include "help/TfrmAide.h"
#include "print/TfrmCalibration.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QUrl>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    // The desktop entry's name, so that docks and task bars tie the window to its launcher.
    QGuiApplication::setDesktopFileName(QStringLiteral(KORVANE_APP_ID));

    Q_INIT_RESOURCE(korvane);
    // The program's picture, a turret drum with its strip, at every size the desktop asks for.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/korvane/icons/korvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // A save beyond the file-size limit fails with a message instead of ending the program.
    FileBytes::ignoreFileSizeSignal();

    // The standard dialogs speak French like the rest of the program.
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    // The turret files named on the command line ("Ouvrir avec", a double click), made absolute
    // here, where the folder they are relative to is known.
    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument.isEmpty())
            continue;
        const QString path = argument.startsWith(QLatin1String("file:")) ? QUrl(argument).toLocalFile() : argument;
        if (!path.isEmpty())
            files << QFileInfo(path).absoluteFilePath();
    }

    // Only one copy runs at a time: a second start hands its files to the running copy, which
    // comes to the front, and ends.
    SingleInstance instance(SingleInstance::defaultLockPath());
    const QString handOverPath = FileHandOver::serverPathBeside(instance.path());
    if (instance.outcome() == SingleInstance::Outcome::HeldByAnother) {
        if (FileHandOver::handOver(handOverPath, files))
            return 0;
        showErrorReport(nullptr, QStringLiteral("Korvane est déjà lancé, mais il ne répond pas. Fermez-le ou "
                                                "attendez qu'il réponde, puis recommencez."));
        return 1;
    }
    FileHandOver handOver;
    if (instance.acquired()) {
        // Listening from now on: a start that comes while the windows are being built waits in
        // the queue until the event loop runs.
        if (!handOver.listen(handOverPath))
            qWarning("Korvane: %s: %s", qUtf8Printable(handOverPath), qUtf8Printable(handOver.errorString()));
    } else {
        showErrorReport(nullptr, instance.failure());
    }

    // The program's shared variables, handed to each window that needs them.
    ProgramState state;
    state.AppDir = QDir(QApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    state.SettingsDir = ProgramFolders::settingsFolder(state.AppDir, ProgramFolders::userConfigFolder());
    state.TurretFileDir = ProgramFolders::turretFileFolder(state.AppDir);
    ProgramPrinter printer;
    TfrmMain frmMain(state, printer);
    TfrmAbout frmAbout(state.AppVersion, &frmMain);
    TfrmAide frmAide([&state] { return ProgramFolders::helpDocumentPath(state.AppDir); }, printer, &frmMain);
    TfrmCalibration frmCalibration(state.Calibration, printer, &frmMain);
    frmMain.setSecondaryWindows(&frmAbout, &frmAide, &frmCalibration);

    // A file named on the command line opens in place of the last file; files from later starts
    // open in the running window.
    if (!files.isEmpty())
        frmMain.openFromOutside(files.first());
    QObject::connect(&handOver, &FileHandOver::received, &frmMain,
                     [&frmMain](const QStringList& paths) { frmMain.openFromOutside(paths.value(0)); });

    frmMain.show();
    frmMain.activateWindow();
    return QApplication::exec();
}
