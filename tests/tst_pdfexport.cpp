#include "UnderLocale.h"
#include "base/Failure.h"
#include "render/PdfExport.h"

#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

// The true-size PDF export, measured on the page rendered at 1200 dots per inch.
namespace {

constexpr int kW = 977;
constexpr int kDpi = 1200;
constexpr double kPixelsPerMm = kDpi / 25.4;

StripScene scene(double diameter, double width, int clicks, MarkingDirection direction) {
    StripScene s;
    s.width = kW;
    const double circumference = diameter * std::numbers::pi;
    s.height = int(std::nearbyint(kW / (circumference / width)));
    s.clicks = clicks;
    s.pixelsPerClick = double(kW - 40) / clicks;
    s.direction = direction;
    s.colours[Background] = 0x00FFFFFF;
    s.colours[VerticalLine] = 0x0080FFFF; // light: only ticks and borders are dark
    s.verticalLineWidth = 3;
    s.labelFont = labelFontFor(QStringLiteral("Arial"), 10, false, false);
    for (int c = 1; c <= clicks; ++c)
        s.rows[1].append(QString::number(100 + c));
    return s;
}

PdfCaption caption(double diameter, double width, int clicks, MarkingDirection direction) {
    return {diameter, width, clicks, direction, QStringLiteral("essai.clc")};
}

// The page's upper part, rendered in grey levels.
QImage render(const QString& pdf, int heightMm) {
    const QString out = pdf + QStringLiteral(".render");
    const int code = QProcess::execute(QStringLiteral("pdftoppm"),
                                       {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
                                        QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"),
                                        QStringLiteral("0"), QStringLiteral("-W"), QString::number(14100),
                                        QStringLiteral("-H"), QString::number(int(heightMm * kPixelsPerMm)),
                                        QStringLiteral("-singlefile"), pdf, out});
    if (code != 0)
        return {};
    return QImage(out + QStringLiteral(".pgm"));
}

QList<QPair<int, int>> darkRuns(const QImage& image, int y) {
    QList<QPair<int, int>> runs;
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
        if (row[x] >= 128)
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

bool havePdftoppm() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

} // namespace

class TestPdfExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QImageReader::setAllocationLimit(0); }
    void tickRunAtTrueSize_data();
    void tickRunAtTrueSize();
    void ruler();
    void catalogue_data();
    void catalogue();
    void captionIsText();
    void captionNamesTheStrip();
    void numbersOnAFrenchDesktop();
    void tooWide_data();
    void tooWide();
    void unwritable();

private:
    QTemporaryDir m_dir;
};

void TestPdfExport::tickRunAtTrueSize_data() {
    QTest::addColumn<double>("diameter");
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("clicks");

    QTest::newRow("30 mm, leftward") << 30.0 << MarkingDirection::Leftward << 40;
    QTest::newRow("30 mm, rightward") << 30.0 << MarkingDirection::Rightward << 40;
    QTest::newRow("52.7 mm, leftward") << 52.7 << MarkingDirection::Leftward << 40;
    QTest::newRow("52.7 mm, 100 clicks") << 52.7 << MarkingDirection::Leftward << 100;
    QTest::newRow("30 mm, 100 clicks, rightward") << 30.0 << MarkingDirection::Rightward << 100;
    QTest::newRow("70 mm on a landscape page") << 70.0 << MarkingDirection::Rightward << 40;
}

// The survey frame's ticks stand at every click: from the first to the last is the tick run,
// which measures the drum's circumference (94.25 mm for 30 mm) within 0.05 mm, and every tick
// stands within one device pixel of its exact place, k x circumference / N from the first (not
// on the screen picture's pixel grid, which would move a tick by up to half a picture pixel).
void TestPdfExport::tickRunAtTrueSize() {
    QFETCH(double, diameter);
    QFETCH(MarkingDirection, direction);
    QFETCH(int, clicks);
    if (!havePdftoppm())
        QSKIP("pdftoppm is not installed");

    const StripScene s = scene(diameter, 20.0, clicks, direction);
    const QString path = m_dir.filePath(QStringLiteral("frame.pdf"));
    exportStripPdf(path, s, true, caption(diameter, 20.0, clicks, direction));
    const double mmPerPixel = diameter * std::numbers::pi / 937.0;
    const QImage page = render(path, 10 + int(s.height * mmPerPixel) + 2);
    QVERIFY(!page.isNull());

    // Halfway down the strip: the ticks only.
    const int y = int((10.0 + s.height / 2 * mmPerPixel) * kPixelsPerMm);
    const auto runs = darkRuns(page, y);
    QCOMPARE(runs.size(), clicks + 1);
    const double runMm = (runs.last().first - runs.first().first) / kPixelsPerMm;
    QVERIFY2(std::abs(runMm - diameter * std::numbers::pi) <= 0.05, qPrintable(QString::number(runMm)));
    const double spacing = diameter * std::numbers::pi / clicks * kPixelsPerMm;
    for (int k = 0; k <= clicks; ++k) {
        const double centre = (runs[k].first + runs[k].second + 1) / 2.0;
        const double first = (runs[0].first + runs[0].second + 1) / 2.0;
        QVERIFY2(std::abs(centre - first - k * spacing) <= 1.0,
                 qPrintable(QStringLiteral("tick %1 at %2 device pixels from the first, %3 expected")
                                .arg(k)
                                .arg(centre - first)
                                .arg(k * spacing)));
    }
    // The strip starts at the page's margin of about 10 mm.
    const double offset = direction == MarkingDirection::Leftward ? 4 : 24;
    const double firstTickMm = runs.first().first / kPixelsPerMm;
    QVERIFY2(std::abs(firstTickMm - (10.0 + offset * mmPerPixel)) <= 0.2,
             qPrintable(QString::number(firstTickMm)));
}

// The check ruler: its centimetre marks, the longest, span 100 mm.
void TestPdfExport::ruler() {
    if (!havePdftoppm())
        QSKIP("pdftoppm is not installed");
    const StripScene s = scene(30.0, 20.0, 40, MarkingDirection::Leftward);
    const QString path = m_dir.filePath(QStringLiteral("strip.pdf"));
    exportStripPdf(path, s, false, caption(30.0, 20.0, 40, MarkingDirection::Leftward));
    const QImage page = render(path, 80);
    QVERIFY(!page.isNull());

    const int stripBottom = int((10.0 + s.height * 30.0 * std::numbers::pi / 937.0) * kPixelsPerMm);
    int found = 0;
    for (int y = stripBottom + 10; y < page.height() && found < 3; ++y) {
        const auto runs = darkRuns(page, y);
        if (runs.size() != 11)
            continue;
        const double lengthMm = (runs.last().first - runs.first().first) / kPixelsPerMm;
        QVERIFY2(std::abs(lengthMm - 100.0) <= 0.05, qPrintable(QString::number(lengthMm)));
        const double stepMm = (runs.at(1).first - runs.at(0).first) / kPixelsPerMm;
        QVERIFY2(std::abs(stepMm - 10.0) <= 0.05, qPrintable(QString::number(stepMm)));
        ++found;
    }
    QVERIFY(found > 0);
    // Millimetre marks: a row through the short marks holds 101 of them.
    bool millimetres = false;
    for (int y = stripBottom + 10; y < page.height() && !millimetres; ++y)
        millimetres = darkRuns(page, y).size() == 101;
    QVERIFY(millimetres);
}

void TestPdfExport::catalogue_data() {
    QTest::addColumn<double>("diameter");
    QTest::addColumn<bool>("landscape");

    // The strip is 977 / 937 times the circumference: 98 mm for 30 mm, 190 mm at about 58 mm.
    QTest::newRow("30 mm, portrait") << 30.0 << false;
    QTest::newRow("58 mm, portrait") << 58.0 << false;
    QTest::newRow("58.1 mm, landscape") << 58.1 << true;
    QTest::newRow("84 mm, landscape") << 84.0 << true;
}

// One A4 page in the needed orientation, and viewers told not to scale it when printing.
void TestPdfExport::catalogue() {
    QFETCH(double, diameter);
    QFETCH(bool, landscape);

    const StripScene s = scene(diameter, 20.0, 40, MarkingDirection::Leftward);
    const QByteArray pdf =
        PdfExport::stripPdf(s, false, caption(diameter, 20.0, 40, MarkingDirection::Leftward));
    QPDF document;
    document.processMemoryFile("test.pdf", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle preferences = document.getRoot().getKey("/ViewerPreferences");
    QVERIFY(preferences.isDictionary());
    QVERIFY(preferences.getKey("/PrintScaling").isNameAndEquals("/None"));

    const auto pages = QPDFPageDocumentHelper(document).getAllPages();
    QCOMPARE(int(pages.size()), 1);
    QPDFPageObjectHelper page = pages.front();
    QPDFObjectHandle box = page.getObjectHandle().getKey("/MediaBox");
    const double width = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
    const double height = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
    const double a4Short = 210.0 / 25.4 * 72.0;
    const double a4Long = 297.0 / 25.4 * 72.0;
    QVERIFY2(std::abs(width - (landscape ? a4Long : a4Short)) < 1.0, qPrintable(QString::number(width)));
    QVERIFY2(std::abs(height - (landscape ? a4Short : a4Long)) < 1.0, qPrintable(QString::number(height)));
}

// The caption and the strip's numbers are text in the PDF, not pictures.
void TestPdfExport::captionIsText() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    const QString path = m_dir.filePath(QStringLiteral("text.pdf"));
    exportStripPdf(path, scene(30.0, 20.0, 40, MarkingDirection::Rightward), false,
                   caption(30.0, 20.0, 40, MarkingDirection::Rightward));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(process.waitForFinished());
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* expected : {"diamètre 30 mm", "largeur 20 mm", "40 clics par tour",
                                 "marquage vers la droite", "essai.clc", "139"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(text.contains(today) || text.contains(QDate::currentDate().addDays(-1).toString(u"dd/MM/yyyy")),
             qPrintable(text));
}

// The caption shared by the printed page and the PDF: a strip without a file says so, and the
// date is the one given.
void TestPdfExport::captionNamesTheStrip() {
    const QDate date(2027, 1, 2);
    const QString unnamed = stripCaptionText({52.7, 25.0, 100, MarkingDirection::Leftward, QString()}, date);
    QVERIFY2(unnamed.startsWith(QStringLiteral("sans nom – ")), qPrintable(unnamed));
    for (const QString& part :
         {QStringLiteral("100 clics par tour"), QStringLiteral("marquage vers la gauche"),
          QStringLiteral("02/01/2027"), QStringLiteral("largeur 25 mm")})
        QVERIFY2(unnamed.contains(part), qPrintable(unnamed));
    PdfCaption named = caption(30.0, 20.0, 40, MarkingDirection::Rightward);
    const QString oneTurn = stripCaptionText(named, date);
    QVERIFY2(oneTurn.startsWith(QStringLiteral("essai.clc – diamètre 30 mm")), qPrintable(oneTurn));
    QVERIFY2(oneTurn.contains(QStringLiteral("40 clics par tour – ")), qPrintable(oneTurn));
    named.turns = 3;
    const QString threeTurns = stripCaptionText(named, date);
    QVERIFY2(threeTurns.contains(QStringLiteral("40 clics par tour sur 3 tours – ")), qPrintable(threeTurns));
}

// Under fr_FR.UTF-8 the caption and the messages write their figures as the windows do.
void TestPdfExport::numbersOnAFrenchDesktop() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    const UnderLocale french("fr_FR.UTF-8");
    QVERIFY2(french.active(","), "fr_FR.UTF-8 is not active");
    const QString path = m_dir.filePath(QStringLiteral("french.pdf"));
    exportStripPdf(path, scene(38.5, 2.5, 40, MarkingDirection::Rightward), false,
                   caption(38.5, 2.5, 40, MarkingDirection::Rightward));
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY(process.waitForFinished());
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* expected : {"diamètre 38,5 mm", "largeur 2,5 mm"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));

    try {
        exportStripPdf(m_dir.filePath(QStringLiteral("wide.pdf")),
                       scene(90.0, 20.0, 40, MarkingDirection::Rightward), false,
                       caption(90.0, 20.0, 40, MarkingDirection::Rightward));
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QVERIFY2(failure.message().contains(QRegularExpression(QStringLiteral("\\d,\\d mm"))) &&
                     !failure.message().contains(QRegularExpression(QStringLiteral("\\d\\.\\d"))),
                 qPrintable(failure.message()));
    }
}

void TestPdfExport::tooWide_data() {
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("message");

    const QString notCreated = QStringLiteral("le PDF n'est pas créé");
    QTest::newRow("longer than a landscape page") << 90.0 << 20.0 << notCreated;
    QTest::newRow("wider than the page is high") << 30.0 << 300.0 << notCreated;
    QTest::newRow("no picture") << 30.0 << 0.001 << QStringLiteral("Il n'y a pas de bande à exporter");
    QTest::newRow("no diameter") << 0.0 << 20.0 << QStringLiteral("ne permet pas d'exporter la bande");
    QTest::newRow("diameter not a number")
        << qQNaN() << 20.0 << QStringLiteral("ne permet pas d'exporter la bande");
}

// A strip that does not fit on the page, or that cannot be drawn at true size, gets a French
// message and writes nothing: an older file of that name stays as it was.
void TestPdfExport::tooWide() {
    QFETCH(double, diameter);
    QFETCH(double, width);
    QFETCH(QString, message);

    const QString fresh = m_dir.filePath(QStringLiteral("none.pdf"));
    const QString older = m_dir.filePath(QStringLiteral("older.pdf"));
    {
        QFile file(older);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older");
    }
    StripScene s = scene(std::isfinite(diameter) && diameter > 0 ? diameter : 30.0, width, 40,
                         MarkingDirection::Leftward);
    for (const QString& path : {fresh, older}) {
        try {
            exportStripPdf(path, s, false, caption(diameter, width, 40, MarkingDirection::Leftward));
            QFAIL("no failure");
        } catch (const Failure& failure) {
            QVERIFY2(failure.message().contains(message), qPrintable(failure.message()));
        }
    }
    QVERIFY(!QFile::exists(fresh));
    QFile file(older);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("older"));
}

// A file that cannot be written gets the input/output message.
void TestPdfExport::unwritable() {
    const QString path = m_dir.filePath(QStringLiteral("missing/folder/strip.pdf"));
    try {
        exportStripPdf(path, scene(30.0, 20.0, 40, MarkingDirection::Leftward), false,
                       caption(30.0, 20.0, 40, MarkingDirection::Leftward));
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.message(), Failure::io(IoCode::BadFileName, path).message());
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestPdfExport)
#include "tst_pdfexport.moc"
