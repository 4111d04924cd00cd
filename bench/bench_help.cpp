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
// Then the time to open the help: reading the file and laying the document out at the help
// view's width, as the window does at each activation, on the guide and on the worst documents
// the help accepts (files of the size limit made of paragraph marks, of one paragraph of words,
// of one word, of line breaks, of table cells, of characters in the largest size, of changes of
// format). Each is given as a ratio to the guide, timed in alternation with it in the same run;
// the reader's layout limits keep them within about a second.
//
// Run: build-dir/bench_help [rounds]

#include "bench/BenchTiming.h"
#include "help/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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

// The width the help view lays its text out at: the view less its vertical scroll bar.
constexpr double kHelpViewTextWidth = 880;

// A document of the help's size limit: `start`, then `unit` as many times as fits, then the end.
QByteArray worstDocument(const QByteArray& start, const QByteArray& unit) {
    const qsizetype room = kMaxRtfFileBytes - start.size() - 1;
    return start + unit.repeated(room / unit.size()) + "}";
}

// Opens the help file as the window does: reads it, then lays it out for the view.
double openHelpMs(const QString& path) {
    return timeMs([&] {
        QTextDocument document;
        readRtfFile(path, document);
        document.setTextWidth(kHelpViewTextWidth);
        (void)document.documentLayout()->documentSize();
    });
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

    // Opening the help on the worst accepted documents, beside the guide.
    QTemporaryDir dir;
    const QString guidePath = dir.filePath(QStringLiteral("Aide.rtf"));
    QFile guideFile(guidePath);
    if (!guideFile.open(QIODevice::WriteOnly) || guideFile.write(rtf) != rtf.size())
        return 1;
    guideFile.close();
    struct Worst {
        const char* name;
        QByteArray bytes;
    };
    const QByteArray start = "{\\rtf1\\ansi ";
    const std::vector<Worst> worst = {
        {"many paragraphs", worstDocument(start, "\\par ")},
        {"one long paragraph", worstDocument(start, "mot ")},
        {"one long word", worstDocument(start, "x")},
        {"many line breaks", worstDocument(start, "ab\\line ")},
        {"many table cells", worstDocument(start, "\\trowd\\cellx500\\cellx1000\\intbl a\\cell b\\cell\\row ")},
        {"largest characters", worstDocument(start + "\\fs1000 ", "ab cd ")},
        {"changes of format", worstDocument(start, "{\\b x} {\\i y} ")},
    };
    const int openRounds = std::max(3, rounds / 40);
    std::printf("Opening the help (read and lay out at %.0f px), %d rounds, files of %lld bytes:\n",
                kHelpViewTextWidth, openRounds, static_cast<long long>(kMaxRtfFileBytes));
    for (const Worst& w : worst) {
        const QString path = dir.filePath(QStringLiteral("worst.rtf"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(w.bytes) != w.bytes.size())
            return 1;
        out.close();
        std::vector<double> guideOpen, worstOpen;
        for (int i = 0; i < openRounds; ++i) {
            guideOpen.push_back(openHelpMs(guidePath));
            worstOpen.push_back(openHelpMs(path));
        }
        const double gm = median(guideOpen), wm = median(worstOpen);
        std::printf("  %-20s %8.1f ms, guide %6.1f ms, ratio %7.1f\n", w.name, wm, gm, wm / gm);
    }
    return 0;
}
