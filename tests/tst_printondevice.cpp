#include "PrintOutput.h"
#include "base/Failure.h"
#include "base/NumberRules.h"
#include "print/ImagePrinting.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <cmath>
#include <limits>

// Pictures printed to PDF at 600 dots per inch on A4 without margins, read back with pdftoppm at
// the same resolution, so that one PDF device pixel is one pixel of the rendering.
namespace {

constexpr int kDpi = 600;
constexpr double kCalibrated = 1.39008524495124;
// The part of the page the pictures of these tests print on.
const QRect kTopLeft(0, 0, 4958, 1600);

void setUpA4(QPdfWriter& writer) {
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// White with one black pixel.
QImage dotPicture(int w, int h, QPoint dot) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(dot, qRgb(0, 0, 0));
    return picture;
}

bool withinOnePixel(const QRect& actual, const QRect& expected) {
    return std::abs(actual.left() - expected.left()) <= 1 && std::abs(actual.top() - expected.top()) <= 1 &&
           std::abs(actual.right() - expected.right()) <= 1 &&
           std::abs(actual.bottom() - expected.bottom()) <= 1;
}

// Pixels that are neither paper nor ink: what smoothing or lossy compression leaves around a
// stretched pixel.
int greyPixels(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (const int v = grey.constScanLine(y)[x]; v > 6 && v < 249)
                ++count;
    return count;
}

QString mm(double value) {
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), NumberRules::decimalSeparator());
}

} // namespace

class TestImagePrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void scaledTargetRect_data();
    void scaledTargetRect();
    void refusals_data();
    void refusals();
    void refusalSendsNothing();

    void printedPicture_data();
    void printedPicture();
    void sceneIsScaledAndClipped();
    void failureWhileDrawingStillEndsDocument();
    void labelledPage_data();
    void labelledPage();

    void printableArea_data();
    void printableArea();

private:
    QTemporaryDir m_dir;
};

void TestImagePrinting::initTestCase() {
    if (!haveTool(QStringLiteral("pdftoppm")) || !haveTool(QStringLiteral("pdfinfo")))
        QSKIP("poppler-utils (pdftoppm, pdfinfo) is not installed");
    QVERIFY(m_dir.isValid());
}

void TestImagePrinting::scaledTargetRect_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("calibrated strip") << QSize(977, 207) << kCalibrated << QSize(1358, 288);
    QTest::newRow("first-run coefficient") << QSize(977, 207) << 1.0 << QSize(977, 207);
    QTest::newRow("no coefficient") << QSize(977, 207) << 0.0 << QSize(0, 0);
    QTest::newRow("no picture") << QSize(0, 0) << kCalibrated << QSize(0, 0);
    // Exact halves go to the even neighbour, in both directions.
    QTest::newRow("halves 2.5 and 3.5") << QSize(5, 7) << 0.5 << QSize(2, 4);
    QTest::newRow("halves 1465.5 and 310.5") << QSize(977, 207) << 1.5 << QSize(1466, 310);
    // Just above a half rounds up: the product is not truncated nor taken as an exact half.
    QTest::newRow("just above a half") << QSize(5, 5) << std::nextafter(0.5, 1.0) << QSize(3, 3);
    QTest::newRow("just below a half") << QSize(7, 7) << std::nextafter(0.5, 0.0) << QSize(3, 3);
}

void TestImagePrinting::scaledTargetRect() {
    QFETCH(QSize, picture);
    QFETCH(double, factor);
    QFETCH(QSize, expected);
    QCOMPARE(::scaledTargetRect(picture, factor), QRect(QPoint(0, 0), expected));
}

void TestImagePrinting::refusals_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("told");

    const QString calibrate = QStringLiteral("Calibrer l'impression...");
    const QString update = QStringLiteral("Mise à jour du graphique");
    QTest::newRow("coefficient 0") << QSize(977, 207) << 0.0 << calibrate;
    QTest::newRow("negative coefficient") << QSize(977, 207) << -1.39 << calibrate;
    QTest::newRow("not a number") << QSize(977, 207) << std::numeric_limits<double>::quiet_NaN() << calibrate;
    QTest::newRow("infinite") << QSize(977, 207) << std::numeric_limits<double>::infinity() << calibrate;
    QTest::newRow("absurdly large") << QSize(977, 207) << 1e300 << calibrate;
    QTest::newRow("empty picture") << QSize(0, 0) << kCalibrated << update;
    QTest::newRow("no height") << QSize(977, 0) << kCalibrated << update;
}

void TestImagePrinting::refusals() {
    QFETCH(QSize, picture);
    QFETCH(double, factor);
    QFETCH(QString, told);
    try {
        checkPrintable(picture, factor);
        ::scaledTargetRect(picture, factor);
        QFAIL("accepted");
    } catch (const Failure& failure) {
        QVERIFY2(failure.message().contains(told), qPrintable(failure.message()));
    }
}

void TestImagePrinting::refusalSendsNothing() {
    const QString pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
    {
        QPdfWriter writer(pdf);
        setUpA4(writer);
        QVERIFY_THROWS_EXCEPTION(Failure, printImageOnDevice(writer, framedPicture(977, 207), 0.0));
        QVERIFY_THROWS_EXCEPTION(Failure, printImageOnDevice(writer, QImage(), kCalibrated));
    }
    QCOMPARE(QFileInfo(pdf).size(), 0);
}

void TestImagePrinting::printedPicture_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QRect>("expected");
    // Whole blocks, no grey at all. pdftoppm itself smooths pictures enlarged less than four
    // times, so sharpness is checked from 4x on.
    QTest::addColumn<bool>("sharp");

    QTest::newRow("strip at the calibrated coefficient")
        << framedPicture(977, 207) << kCalibrated << QRect(0, 0, 1358, 288) << false;
    QTest::newRow("strip at 1") << framedPicture(977, 207) << 1.0 << QRect(0, 0, 977, 207) << true;
    QTest::newRow("strip at 3") << framedPicture(977, 207) << 3.0 << QRect(0, 0, 2931, 621) << false;
    QTest::newRow("one pixel becomes a block")
        << dotPicture(20, 10, QPoint(10, 5)) << 4.0 << QRect(40, 20, 4, 4) << true;
    QTest::newRow("strip at 5") << framedPicture(977, 207) << 5.0 << QRect(0, 0, 4885, 1035) << true;
}

void TestImagePrinting::printedPicture() {
    QFETCH(QImage, picture);
    QFETCH(double, factor);
    QFETCH(QRect, expected);
    QFETCH(bool, sharp);

    const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    {
        QPdfWriter writer(pdf);
        setUpA4(writer);
        printImageOnDevice(writer, picture, factor);
    }
    QCOMPARE(pdfPageCount(pdf), 1);
    const QImage page = renderPdfPage(pdf, kDpi, 1, kTopLeft);
    QVERIFY(!page.isNull());
    const QRect box = darkBox(page);
    QVERIFY2(withinOnePixel(box, expected), qPrintable(QStringLiteral("printed %1,%2 %3x%4")
                                                           .arg(box.x())
                                                           .arg(box.y())
                                                           .arg(box.width())
                                                           .arg(box.height())));
    if (sharp)
        QCOMPARE(greyPixels(page.copy(expected.adjusted(-4, -4, 4, 4))), 0);
}

void TestImagePrinting::sceneIsScaledAndClipped() {
    const QString pdf = m_dir.filePath(QStringLiteral("scene.pdf"));
    double seenFactor = 0;
    {
        QPdfWriter writer(pdf);
        setUpA4(writer);
        // Fills far beyond the picture: only the target rectangle may receive ink.
        printSceneOnDevice(writer, QSize(977, 207), kCalibrated, [&](QPainter& painter, double factor) {
            seenFactor = factor;
            painter.fillRect(QRect(-100, -100, 3000, 3000), Qt::black);
            painter.fillRect(QRect(1, 1, 975, 205), Qt::white);
        });
    }
    QCOMPARE(seenFactor, kCalibrated);
    QCOMPARE(pdfPageCount(pdf), 1);
    const QImage page = renderPdfPage(pdf, kDpi, 1, kTopLeft);
    const QRect box = darkBox(page);
    QVERIFY2(withinOnePixel(box, QRect(0, 0, 1358, 288)),
             qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    // The white inside is scaled with the picture: ink only in a frame about 1.39 pixels thick.
    QCOMPARE(darkBox(page.copy(QRect(3, 3, 1352, 282))), QRect());
}

void TestImagePrinting::labelledPage_data() {
    QTest::addColumn<QSizeF>("pageMm");
    QTest::addColumn<bool>("scale");
    QTest::addColumn<bool>("caption");
    QTest::newRow("A4: scale and caption") << QSizeF(210, 297) << true << true;
    // 57.5 mm of strip (at 600 dpi, 1358 x 288 device pixels: 57.5 x 12.2 mm) on narrow labels.
    QTest::newRow("too narrow for the scale") << QSizeF(90, 60) << false << true;
    QTest::newRow("room for the strip only") << QSizeF(90, 14) << false << false;
}

// The strip's page with what names it: under the strip a 100 mm scale at the print's scale and
// a caption, each only when it fits; the strip itself prints exactly as without them.
void TestImagePrinting::labelledPage() {
    QFETCH(QSizeF, pageMm);
    QFETCH(bool, scale);
    QFETCH(bool, caption);
    const QString pdf = m_dir.filePath(QStringLiteral("labelled %1.pdf").arg(QTest::currentDataTag()));
    // 100 mm on paper: at the calibrated factor, 1.39 device pixels of 600 dpi per picture pixel.
    const double millimetre = kDpi / 25.4 / kCalibrated;
    PrintedLabels printed;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(pageMm, QPageSize::Millimeter), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        printed = printLabelledSceneOnDevice(writer, QSize(977, 207), kCalibrated,
                                             [](QPainter& painter, double) {
                                                 painter.fillRect(QRect(-100, -100, 3000, 3000), Qt::black);
                                                 painter.fillRect(QRect(1, 1, 975, 205), Qt::white);
                                             },
                                             {QStringLiteral("essai.clc – diamètre 30 mm"), millimetre});
    }
    QCOMPARE(printed.scale, scale);
    QCOMPARE(printed.caption, caption);
    const QImage page = renderPdfPage(pdf, kDpi);
    QVERIFY(!page.isNull());
    // The strip where it always is, nothing of the labels on it.
    QVERIFY(withinOnePixel(darkBox(page.copy(QRect(0, 0, page.width(), 289))), QRect(0, 0, 1358, 288)));
    QCOMPARE(darkBox(page.copy(QRect(3, 3, 1352, 282))), QRect());
    const QRect below(0, 292, page.width(), page.height() - 292);
    if (!scale && !caption) {
        QCOMPARE(darkBox(page.copy(below)), QRect());
        return;
    }
    // The scale's base line is the longest run of ink below the strip: 100 mm.
    int longest = 0;
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    for (int y = below.top(); y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0, run = 0; x < grey.width(); ++x) {
            run = row[x] < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    if (scale)
        QVERIFY2(std::abs(longest - 100 * kDpi / 25.4) <= 1, qPrintable(QString::number(longest)));
    else
        QVERIFY2(longest < 50 * kDpi / 25.4, qPrintable(QString::number(longest)));
    const QString text = pdfText(pdf).simplified();
    QCOMPARE(text.contains(QStringLiteral("diamètre 30 mm")), caption);
    QCOMPARE(text.contains(QStringLiteral("100 mm")), scale);
}

void TestImagePrinting::failureWhileDrawingStillEndsDocument() {
    const QString pdf = m_dir.filePath(QStringLiteral("failed.pdf"));
    {
        QPdfWriter writer(pdf);
        setUpA4(writer);
        QVERIFY_THROWS_EXCEPTION(
            Failure, printSceneOnDevice(writer, QSize(977, 207), 1.0, [](QPainter& painter, double) {
                painter.fillRect(QRect(0, 0, 977, 207), Qt::black);
                throw Failure(QStringLiteral("Erreur E/S 1117"));
            }));
    }
    // The document was ended: a complete one-page PDF.
    QCOMPARE(pdfPageCount(pdf), 1);
}

void TestImagePrinting::printableArea_data() {
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("pageRelative"); // target added to the printable area's size
    QTest::addColumn<bool>("fits");

    QTest::newRow("calibrated strip") << QSize(1358, 288) << false << true;
    QTest::newRow("whole page") << QSize(0, 0) << true << true;
    QTest::newRow("one pixel too wide") << QSize(1, -7000) << true << false;
    QTest::newRow("one pixel too tall") << QSize(-3600, 1) << true << false;
    QTest::newRow("strip at 6x") << QSize(5862, 1242) << false << false;
}

void TestImagePrinting::printableArea() {
    QFETCH(QSize, target);
    QFETCH(bool, pageRelative);
    QFETCH(bool, fits);

    QPdfWriter writer(m_dir.filePath(QStringLiteral("area.pdf")));
    setUpA4(writer);
    // A4 at 600 dpi without margins: the printable area is the whole sheet, 210 × 297 mm.
    const QSize page(writer.width(), writer.height());
    QVERIFY(std::abs(page.width() - 4960) <= 3 && std::abs(page.height() - 7016) <= 3);
    const QRect rect(QPoint(0, 0), pageRelative ? page + target : target);
    QCOMPARE(fitsPrintableArea(rect, writer), fits);
    if (!fits) {
        const QString question = oversizeQuestion(rect, writer);
        // Both sizes in millimetres: the strip's and the printable area's.
        QVERIFY2(question.contains(mm(rect.width() * 25.4 / kDpi) + QStringLiteral(" × ") +
                                   mm(rect.height() * 25.4 / kDpi)),
                 qPrintable(question));
        QVERIFY2(question.contains(mm(page.width() * 25.4 / kDpi) + QStringLiteral(" × ") +
                                   mm(page.height() * 25.4 / kDpi)),
                 qPrintable(question));
    }
}

QTEST_MAIN(TestImagePrinting)
#include "tst_printondevice.moc"
