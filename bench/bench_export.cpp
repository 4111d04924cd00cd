// Cost of the strip's vector outputs against one redraw.
//
// For the heaviest real strip (150 clicks, three rows of labels in Arial 22 bold, drum 30 mm,
// strip 20 mm) this times, in alternation in the same run: one paintStripPicture (the redraw on screen),
// the true-size PDF export, and a crisp print job (the strip painted at 6.25 device pixels per
// picture pixel onto a 600-dpi PDF page, as scaled printing does). It prints the medians, their
// ratios to paintStripPicture, and the sizes of both documents.
//
// Run: build-dir/bench_export [rounds]

#include "bench/BenchScenes.h"
#include "bench/BenchTiming.h"
#include "render/PdfExport.h"
#include "render/StripRenderer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchScenes::kClicks;
constexpr double kPrintFactor = 6.25;

QByteArray crispPrint(const StripScene& scene) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    paintStrip(painter, scene, kPrintFactor);
    painter.end();
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

    const StripScene scene = BenchScenes::worstCase();
    const PdfCaption caption{30.0, 20.0, kClicks, MarkingDirection::Leftward, QStringLiteral("banc.clc")};
    const qsizetype pdfSize = PdfExport::stripPdf(scene, false, caption).size();
    const qsizetype printSize = crispPrint(scene).size();

    std::vector<double> draw;
    std::vector<double> pdf;
    std::vector<double> print;
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        paintStripPicture(scene);
        PdfExport::stripPdf(scene, false, caption);
        crispPrint(scene);
    }
    for (int round = 0; round < rounds; ++round) {
        draw.push_back(timeMs([&] { paintStripPicture(scene); }));
        pdf.push_back(timeMs([&] { PdfExport::stripPdf(scene, false, caption); }));
        print.push_back(timeMs([&] { crispPrint(scene); }));
    }
    const double drawMs = median(draw);
    const double pdfMs = median(pdf);
    const double printMs = median(print);
    std::printf("Strip: %d x %d pixels, %d clicks, three rows of labels in Arial 22 bold, %d rounds\n",
                scene.width, scene.height, scene.clicks, rounds);
    std::printf("  paintStripPicture, median:                        %.3f ms\n", drawMs);
    std::printf("  true-size PDF export, median:             %.3f ms  (%.1f x paintStripPicture)\n", pdfMs,
                pdfMs / drawMs);
    std::printf("  crisp print at 6.25 on 600 dpi, median:   %.3f ms  (%.1f x paintStripPicture)\n", printMs,
                printMs / drawMs);
    std::printf("  PDF export size:                          %lld bytes\n", static_cast<long long>(pdfSize));
    std::printf("  crisp print job size:                     %lld bytes\n",
                static_cast<long long>(printSize));
    return 0;
}
