// Time from a key released in the click table to the strip repainted on screen, through the
// real main window.
#include "bench/KeyToScreen.h"
#include "bench/BenchTiming.h"

#include "app/mainwindow/TfrmMain.h"
#include "bench/BenchScenes.h"
#include "document/TurretFile.h"
#include "gui/ClickTable.h"
#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "print/ProgramPrinter.h"
#include "tests/MainWindowAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Answers the start-up input boxes with the worst realistic strip: 150 clicks.
class BenchDialogs : public QtDialogs {
public:
    QStringList answers{QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("150")};
    QString inputBox(QWidget*, const QString&, const QString&, const QString& defaultText) override {
        return answers.isEmpty() ? defaultText : answers.takeFirst();
    }
    // The label font of the measured strip: Arial 22 bold, as if chosen in the font dialog.
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override {
        QFont font(QStringLiteral("Arial"), 22);
        font.setBold(true);
        return font;
    }
    void errorBox(QWidget*, const QString&, const QString& text) override {
        std::printf("error: %s\n", qPrintable(text));
    }
    // The file that "Ouvrir" opens, and no changes to save before it.
    QString fileToOpen;
    std::optional<QString> openFileName(QWidget*, const FileRequest&) override { return fileToOpen; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
};

// A turret file of the measured strip's parameters, `clicks` clicks per turn, every cell of the
// three rows holding a label of `length` characters (the usual 3 and 4 for 0).
QByteArray turretFile(int clicks, int length) {
    TurretFileContent content;
    content.direction = MarkingDirection::Leftward;
    content.diameter = QStringLiteral("30");
    content.width = QStringLiteral("20");
    content.clicks = QString::number(clicks);
    content.fontName = QStringLiteral("Arial");
    content.fontSize = 22;
    content.bold = true;
    content.colours = kDefaultStripColours;
    for (int c = 1; c <= clicks; ++c) {
        content.rows[0].append(BenchScenes::longLabel(900 + 13 * c, length));
        content.rows[1].append(BenchScenes::longLabel(400 + 7 * c, length));
        content.rows[2].append(BenchScenes::longLabel(100 + 3 * c, length));
    }
    return serializeTurretFile(content);
}

} // namespace

void measureKeyToScreen(int rounds) {
    BenchDialogs answers;
    setDialogs(&answers);
    QTemporaryDir dir;
    {
        ProgramState state;
        state.AppDir = dir.path() + QLatin1Char('/');
        ProgramPrinter printer;
        TfrmMain window(state, printer);
        window.FormActivate();
        window.btnChoixPoliceClick();
        const char* suffixes[] = {"", "", "h", "", "b", ""};
        for (int c = 1; c <= 150; ++c) {
            for (int r = 1; r <= 3; ++r)
                control<ClickTable>(window, "SG")
                    ->setCell(c, r,
                              QString::number(100 + 7 * c + r * 300) + QLatin1String(suffixes[(c + r) % 6]));
        }
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::printf("the window could not be shown\n");
            setDialogs(nullptr);
            return;
        }
        control<ClickTable>(window, "SG")->setFocus();
        control<ClickTable>(window, "SG")->setCurrentCell(1, 0);
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : control<ClickTable>(window, "SG");

        bool painted = false;
        QObject::connect(control<StripImage>(window, "imaFull"), &StripImage::painted,
                         [&painted] { painted = true; });
        std::vector<double> times;
        for (int round = 0; round < rounds + 10; ++round) {
            QCoreApplication::processEvents();
            painted = false;
            QElapsedTimer timer;
            timer.start();
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            while (!painted && timer.elapsed() < 2000)
                QCoreApplication::processEvents();
            if (round >= 10)
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("Key released in the table to the strip repainted on screen (real window, 150 clicks, "
                    "Arial 22 bold):\n");
        std::printf("  median:                            %.3f ms\n", median(times));
    }
    setDialogs(nullptr);
}

void measureOpenLongestCells(int rounds) {
    BenchDialogs answers;
    setDialogs(&answers);
    QTemporaryDir dir;
    const QString usual = dir.filePath(QStringLiteral("usual.clc"));
    const QString longest = dir.filePath(QStringLiteral("longest.clc"));
    const QByteArray usualBytes = turretFile(BenchScenes::kClicks, 0);
    const QByteArray longestBytes = turretFile(kMaxClicksPerTurn, int(kMaxCellCharacters));
    for (const auto& [path, bytes] : {std::pair{usual, usualBytes}, std::pair{longest, longestBytes}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::printf("the turret files could not be written\n");
            setDialogs(nullptr);
            return;
        }
    }
    {
        ProgramState state;
        state.AppDir = dir.path() + QLatin1Char('/');
        ProgramPrinter printer;
        TfrmMain window(state, printer);
        window.FormActivate();
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::printf("the window could not be shown\n");
            setDialogs(nullptr);
            return;
        }
        // Opening the file, drawing its strip, then painting the whole window, the click table
        // with its visible cells included.
        auto open = [&](const QString& path) {
            answers.fileToOpen = path;
            return timeMs([&] {
                window.mnuOuvrirClick();
                window.repaint();
            });
        };
        std::vector<double> usualMs;
        std::vector<double> longestMs;
        for (int round = 0; round < rounds + 2; ++round) {
            const double u = open(usual);
            const double l = open(longest);
            if (round >= 2) {
                usualMs.push_back(u);
                longestMs.push_back(l);
            }
        }
        const double u = median(usualMs);
        const double l = median(longestMs);
        std::printf("\"Ouvrir\" to the window repainted (real window), %d rounds\n", rounds);
        std::printf("  %d clicks, every cell %d characters (%.1f MB), median: %.3f ms\n",
                    int(kMaxClicksPerTurn), int(kMaxCellCharacters), double(longestBytes.size()) / 1e6, l);
        std::printf("  %d clicks, labels of 3 and 4 characters, median:       %.3f ms\n",
                    BenchScenes::kClicks, u);
        std::printf("  ratio longest / usual:                                 %.2f\n", l / u);
    }
    setDialogs(nullptr);
}
