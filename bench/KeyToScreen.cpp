// Time from a key released in the click table to the strip repainted on screen, through the
// real main window.
#include "bench/KeyToScreen.h"
#include "bench/BenchTiming.h"

#include "app/mainwindow/TfrmMain.h"
#include "gui/ClickTable.h"
#include "gui/Controls.h"
#include "gui/Dialogs.h"
#include "gui/Printer.h"
#include "tests/MainWindowAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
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
};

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
