#include "app/ProgramFolders.h"
#include "app/ProgramState.h"
#include "app/SingleInstance.h"
#include "app/TfrmMain.h"
#include "base/FileBytes.h"
#include "gui/Printer.h"
#include "help/TfrmAbout.h"
#include "help/TfrmAide.h"
#include "print/TfrmCalibration.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    // Only one copy runs at a time; a second start ends at once with nothing shown.
    SingleInstance instance(SingleInstance::defaultLockPath());
    if (!instance.acquired())
        return 0;

    QApplication app(argc, argv);
    Q_INIT_RESOURCE(korvane);
    // The program's picture, a turret drum with its strip, at every size the desktop asks for.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/korvane/icons/korvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // A save beyond the file-size limit fails with a message instead of ending the program.
    FileBytes::ignoreFileSizeSignal();
    QApplication::setApplicationName(QStringLiteral("Korvane"));

    // The standard dialogs speak French like the rest of the program.
    QTranslator qtFrench;
    if (qtFrench.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtFrench);

    // The program's shared variables, handed to each window that needs them.
    ProgramState state;
    state.AppDir = QDir(QApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');
    state.SettingsDir = ProgramFolders::settingsFolder(state.AppDir, ProgramFolders::userConfigFolder());
    state.TurretFileDir = ProgramFolders::turretFileFolder(state.AppDir);
    ProgramPrinter printer;
    TfrmMain frmMain(state, printer);
    TfrmAbout frmAbout(state, &frmMain);
    TfrmAide frmAide(state, printer, &frmMain);
    TfrmCalibration frmCalibration(state, printer, &frmMain);
    frmMain.setSecondaryWindows(&frmAbout, &frmAide, &frmCalibration);

    frmMain.show();
    frmMain.activateWindow();
    return QApplication::exec();
}
