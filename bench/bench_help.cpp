// Reading speed of the help document.
//
// The help window reads Aide.rtf afresh each time it becomes active. This measures readRtf on the
// shipped guide against Qt's own HTML import of the same content (the HTML that QTextDocument
// writes for the document readRtf built, fed back to QTextDocument::setHtml), the usual way a Qt
// program fills a text view. The two are timed in alternation in the same run, so that the ratio
// does not depend on the machine's speed or load of the moment. Two more figures time readRtf on
// the guide repeated 8 and 16 times in one document: their ratio, 2 when reading time grows in
// line with size, shows that no step of the reader slows down as the document grows.
//
// Run: build-dir/bench_help [rounds]

#include "bench/BenchTiming.h"
#include "help/RtfReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The guide's body repeated `times` times inside one document group.
QByteArray repeated(const QByteArray& rtf, int times) {
    const qsizetype bodyStart = rtf.indexOf("\\paperw");
    const qsizetype bodyEnd = rtf.lastIndexOf('}');
    if (bodyStart < 0 || bodyEnd <= bodyStart)
        return rtf;
    QByteArray out = rtf.left(bodyEnd);
    const QByteArray body = rtf.mid(bodyStart, bodyEnd - bodyStart);
    for (int i = 1; i < times; ++i)
        out += body;
    return out + "}";
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    QFile file(QStringLiteral(KORVANE_AIDE_RTF));
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("cannot read %s\n", KORVANE_AIDE_RTF);
        return 1;
    }
    const QByteArray rtf = file.readAll();
    QTextDocument reference;
    const RtfReadResult result = readRtf(rtf, reference);
    const QString html = reference.toHtml();
    const QByteArray big8 = repeated(rtf, 8);
    const QByteArray big16 = repeated(rtf, 16);

    std::vector<double> rtfMs, htmlMs, big8Ms, big16Ms;
    for (int i = 0; i < rounds; ++i) {
        QTextDocument a, b;
        rtfMs.push_back(timeMs([&] { readRtf(rtf, a); }));
        htmlMs.push_back(timeMs([&] { b.setHtml(html); }));
        if (i % 8 == 0) {
            QTextDocument c, d;
            big8Ms.push_back(timeMs([&] { readRtf(big8, c); }));
            big16Ms.push_back(timeMs([&] { readRtf(big16, d); }));
        }
    }
    QTextDocument fromHtml;
    fromHtml.setHtml(html);

    const double r = median(rtfMs), h = median(htmlMs), g8 = median(big8Ms), g16 = median(big16Ms);
    std::printf("Aide.rtf: %lld bytes, %d paragraphs, %d characters, read %s, %d rounds\n",
                static_cast<long long>(rtf.size()), result.paragraphs, reference.characterCount(),
                result.complete ? "completely" : "INCOMPLETELY", rounds);
    std::printf("  same text through HTML:            %s\n",
                fromHtml.toPlainText() == reference.toPlainText() ? "yes" : "NO");
    std::printf("  readRtf, median:                   %.3f ms\n", r);
    std::printf("  QTextDocument::setHtml, median:    %.3f ms\n", h);
    std::printf("  ratio readRtf / setHtml:           %.3f\n", r / h);
    std::printf("  readRtf on 8 times the guide:      %.3f ms\n", g8);
    std::printf("  readRtf on 16 times the guide:     %.3f ms\n", g16);
    std::printf("  ratio 16 times / 8 times:          %.3f (2 when linear)\n", g16 / g8);
    return 0;
}
