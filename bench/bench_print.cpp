// Print speed of the strip.
//
// Measures the time from an accepted printer set-up dialog to the job handed over (the picture
// checked, the fit question skipped because it fits, the job options set, the one-page document
// written) for the heaviest real strip (150 clicks, three rows of labels), printed by the
// program's printer at 1200 dpi into a PDF file, beside the time of one paintStripPicture of the same
// strip. The two are timed in alternation in the same run and given as a ratio, so that the
// figure does not depend on the machine's speed or load of the moment.
//
// Run: build-dir/bench_print [rounds]

#include "bench/BenchScenes.h"
#include "bench/BenchTiming.h"
#include "gui/Dialogs.h"
#include "print/ProgramPrinter.h"
#include "render/StripRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchScenes::kClicks;
using BenchScenes::worstCase;
// A calibration on a 1200 dpi device: 1.39008524495124 at 600 dpi.
constexpr double kCoefficient = 2 * 1.39008524495124;

// Dialogs that accept every print dialog at once, printing into one PDF file.
class AcceptingDialogs : public QtDialogs {
public:
    explicit AcceptingDialogs(QString pdf) : m_pdf(std::move(pdf)) {}
    bool printerSetup(QWidget*, QPrinter& printer) override {
        printer.setOutputFileName(m_pdf);
        return true;
    }
    bool printDialog(QWidget* parent, QPrinter& printer) override { return printerSetup(parent, printer); }
    bool question(QWidget*, const QString&, const QString&) override { return true; }

private:
    QString m_pdf;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("strip.pdf"));
    AcceptingDialogs accepting(pdf);
    setDialogs(&accepting);
    ProgramPrinter printer;

    const StripScene scene = worstCase();
    const QImage picture = paintStripPicture(scene);
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        paintStripPicture(scene);
        PrintImageAtScale(nullptr, printer, picture, kCoefficient);
    }
    std::vector<double> print;
    std::vector<double> draw;
    for (int round = 0; round < rounds; ++round) {
        print.push_back(timeMs([&] { PrintImageAtScale(nullptr, printer, picture, kCoefficient); }));
        draw.push_back(timeMs([&] { paintStripPicture(scene); }));
    }
    setDialogs(nullptr);

    const double printMs = median(print);
    const double drawMs = median(draw);
    std::printf("Strip: %d x %d pixels, %d clicks, printed at %g on a %d dpi PDF printer, %d rounds\n",
                picture.width(), picture.height(), kClicks, kCoefficient, printer.printer().resolution(),
                rounds);
    std::printf("  PDF written:                             %s (%lld bytes)\n",
                QFileInfo(pdf).size() > 0 ? "yes" : "NO", QFileInfo(pdf).size());
    std::printf("  dialog accepted to job handed, median:   %.3f ms\n", printMs);
    std::printf("  paintStripPicture, median:                       %.3f ms\n", drawMs);
    std::printf("  ratio print / paintStripPicture:                 %.2f\n", printMs / drawMs);
    return 0;
}
