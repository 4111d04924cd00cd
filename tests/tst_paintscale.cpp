#include "WorkedStrip.h"
#include "print/CalibrationPattern.h"
#include "print/ImagePrinting.h"
#include "render/StripDrawing.h"
#include "render/StripRenderer.h"

#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Drawing at a scale: the worked example (drum 30 mm, strip 20 mm, 40 clicks, W 977, H 202) painted
// crisp at 6.25 device pixels per picture pixel must put every line where the 1x picture
// stretched by the same factor puts it, within one device pixel.
namespace {

using namespace WorkedStrip;
constexpr double kFactor = 6.25;

StripScene workedExample(MarkingDirection direction) {
    StripScene scene = WorkedStrip::scene(direction);
    scene.labelFont = labelFontFor(QStringLiteral("Arial"), 10, true, false);
    scene.horizontalLineWidth = 3;
    scene.verticalLineWidth = 5;
    scene.separatorLinesShown = true;
    scene.separatorLineCount = 2;
    for (int c = 1; c <= kN; ++c) {
        scene.rows[0].append(QString::number(900 + 10 * c));
        scene.rows[1].append(QString::number(400 + 5 * c));
        scene.rows[2].append(QString::number(100 + c));
    }
    return scene;
}

QImage deviceImage(int width, int height) {
    QImage image(int(std::ceil(width * kFactor)), int(std::ceil(height * kFactor)), QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

// The picture stretched by the factor, each device pixel taking the picture pixel it falls in.
QImage stretched(const QImage& picture) {
    QImage image = deviceImage(picture.width(), picture.height());
    QPainter painter(&image);
    painter.scale(kFactor, kFactor);
    painter.drawImage(0, 0, picture);
    return image;
}

QImage crisp(int width, int height, const std::function<void(QPainter&, double)>& paint) {
    QImage image = deviceImage(width, height);
    QPainter painter(&image);
    paint(painter, kFactor);
    return image;
}

// The run of pixels of one colour through a device point, along x or along y: first and last.
QPair<int, int> run(const QImage& image, QPoint at, bool alongX, QRgb colour) {
    auto is = [&](int i) {
        const QPoint p = alongX ? QPoint(i, at.y()) : QPoint(at.x(), i);
        return image.rect().contains(p) && image.pixel(p) == colour;
    };
    int i = alongX ? at.x() : at.y();
    // Start from the nearest pixel of the colour within a few pixels.
    int start = -1;
    for (int d = 0; d <= 4 && start < 0; ++d)
        for (int candidate : {i - d, i + d})
            if (start < 0 && is(candidate))
                start = candidate;
    if (start < 0)
        return {-1, -1};
    int first = start;
    int last = start;
    while (is(first - 1))
        --first;
    while (is(last + 1))
        ++last;
    return {first, last};
}

// A picture point's device point: the centre of the device pixels it covers.
QPoint device(double x, double y) {
    return QPoint(int((x + 0.5) * kFactor), int((y + 0.5) * kFactor));
}

struct Probe {
    double x;
    double y;
    bool alongX;
    QRgb colour;
    const char* what;
};

void compareRuns(const QImage& crispImage, const QImage& stretchedImage, const QList<Probe>& probes) {
    for (const Probe& probe : probes) {
        const QPoint at = device(probe.x, probe.y);
        const auto expected = run(stretchedImage, at, probe.alongX, probe.colour);
        const auto actual = run(crispImage, at, probe.alongX, probe.colour);
        const QString where = QStringLiteral("%1 at (%2, %3): expected %4..%5, got %6..%7")
                                  .arg(QLatin1String(probe.what))
                                  .arg(probe.x)
                                  .arg(probe.y)
                                  .arg(expected.first)
                                  .arg(expected.second)
                                  .arg(actual.first)
                                  .arg(actual.second);
        QVERIFY2(expected.first >= 0, qPrintable(where));
        QVERIFY2(actual.first >= 0, qPrintable(where));
        QVERIFY2(std::abs(actual.first - expected.first) <= 1, qPrintable(where));
        QVERIFY2(std::abs(actual.second - expected.second) <= 1, qPrintable(where));
    }
}

int tickX(MarkingDirection direction, int column) {
    double x = 4.0;
    for (int c = 1; c <= column; ++c)
        x += double(kW - 40) / kN;
    return int(std::nearbyint(x)) + (direction == MarkingDirection::Leftward ? 0 : 20);
}

} // namespace

class TestPaintScale : public QObject {
    Q_OBJECT

private slots:
    void unchangedAtOne_data();
    void unchangedAtOne();
    void strip_data();
    void strip();
    void surveyFrame_data();
    void surveyFrame();
    void calibrationPattern();
    void textsScaled();
    void scaledPrintingCallback();
};

void TestPaintScale::unchangedAtOne_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::newRow("leftward") << MarkingDirection::Leftward;
    QTest::newRow("rightward") << MarkingDirection::Rightward;
}

// Painted at factor 1 onto a 96-dpi picture, each drawing is the picture its Draw function returns,
// also onto a larger device, where it stays inside its W x H corner.
void TestPaintScale::unchangedAtOne() {
    QFETCH(MarkingDirection, direction);
    const StripScene scene = workedExample(direction);
    const CalibrationPattern pattern{kW, kH, kN, double(kW - 40) / kN, direction};

    const QList<QPair<QImage, std::function<void(QPainter&)>>> cases = {
        {paintStripPicture(scene), [&](QPainter& p) { paintStrip(p, scene, 1.0); }},
        {paintSurveyFramePicture(scene), [&](QPainter& p) { paintSurveyFrame(p, scene, 1.0); }},
        {paintCalibrationPatternPicture(pattern),
         [&](QPainter& p) { paintCalibrationPattern(p, pattern, 1.0); }},
    };
    for (const auto& [picture, paint] : cases) {
        QImage larger = StripDrawing::newPicture(kW + 30, kH + 30);
        larger.fill(Qt::gray);
        QPainter painter(&larger);
        paint(painter);
        painter.end();
        QCOMPARE(larger.copy(0, 0, kW, kH), picture);
        QCOMPARE(larger.pixel(kW + 5, 50), QColor(Qt::gray).rgb());
        QCOMPARE(larger.pixel(50, kH + 5), QColor(Qt::gray).rgb());
    }
}

void TestPaintScale::strip_data() {
    unchangedAtOne_data();
}

void TestPaintScale::strip() {
    QFETCH(MarkingDirection, direction);
    const StripScene scene = workedExample(direction);
    const QImage crispImage = crisp(kW, kH, [&](QPainter& p, double f) { paintStrip(p, scene, f); });
    const QImage stretchedImage = stretched(paintStripPicture(scene));

    const QRgb black = qRgb(0, 0, 0);
    const int zeroX = direction == MarkingDirection::Leftward ? 941 : 47;
    QList<Probe> probes = {
        // Between two carets, and above the labels of the top row.
        {508, 1, false, black, "upper border"},
        {508, kH - 2, false, black, "lower border"},
        {double(zeroX), 20, true, rgbOf(VerticalLine), "0 clic line"},
        {5, 134, false, rgbOf(HorizontalLine), "separator line"},
        {5, 67, false, rgbOf(HorizontalLine), "second separator line"},
    };
    for (int c = 1; c <= kN; ++c) {
        const double x = tickX(direction, c);
        // Bottom ticks near the tick base, middle ticks under the bottom labels, top ticks
        // between the middle labels and the top ones.
        probes.append({x, 190, true, rgbOf(BottomRow), "bottom tick"});
        probes.append({x, 125, true, rgbOf(MiddleRow), "middle tick"});
        probes.append({x, 60, true, rgbOf(TopRow), "top tick"});
        probes.append({x, 45, false, rgbOf(TopRow), "upper end of a top tick"});
    }
    compareRuns(crispImage, stretchedImage, probes);
}

void TestPaintScale::surveyFrame_data() {
    unchangedAtOne_data();
}

void TestPaintScale::surveyFrame() {
    QFETCH(MarkingDirection, direction);
    StripScene scene = workedExample(direction);
    scene.colours[VerticalLine] = 0x00FFFF00;
    const QImage crispImage = crisp(kW, kH, [&](QPainter& p, double f) { paintSurveyFrame(p, scene, f); });
    const QImage stretchedImage = stretched(paintSurveyFramePicture(scene));

    const QRgb black = qRgb(0, 0, 0);
    QList<Probe> probes = {{508, 1, false, black, "upper border"},
                           {508, kH - 2, false, black, "lower border"}};
    const int offset = direction == MarkingDirection::Leftward ? 4 : 24;
    double s = 0.0;
    for (int i = 0; i <= kN; ++i, s += double(kW - 40) / kN) {
        const double x = std::nearbyint(s) + offset;
        probes.append({x, 100, true, black, "tick"});
        probes.append({x, 17, false, black, "upper end of a tick"});
        probes.append({x, kH - 12, false, black, "lower end of a tick"});
    }
    compareRuns(crispImage, stretchedImage, probes);
}

void TestPaintScale::calibrationPattern() {
    for (auto direction : {MarkingDirection::Leftward, MarkingDirection::Rightward}) {
        const CalibrationPattern pattern{kW, kH, kN, double(kW - 40) / kN, direction};
        const QImage crispImage =
            crisp(kW, kH, [&](QPainter& p, double f) { paintCalibrationPattern(p, pattern, f); });
        const QImage stretchedImage = stretched(paintCalibrationPatternPicture(pattern));
        const QRgb blue = qRgb(0, 0, 255);
        compareRuns(crispImage, stretchedImage,
                    {{508, 1, false, qRgb(0, 0, 0), "upper border"},
                     {508, kH - 2, false, qRgb(0, 0, 0), "lower border"},
                     {500, kH / 2, false, blue, "blue line, across"},
                     {500, kH / 2, true, blue, "blue line, along"}});
    }
}

// Texts are drawn as text at the scale, not stretched pixels: the crisp numbers and labels hold
// many more grey levels of anti-aliasing than a stretched picture, and they stand at the same place.
void TestPaintScale::textsScaled() {
    const StripScene scene = workedExample(MarkingDirection::Leftward);
    const QImage crispImage = crisp(kW, kH, [&](QPainter& p, double f) { paintStrip(p, scene, f); });
    const QImage stretchedImage = stretched(paintStripPicture(scene));
    // The number "40" at position 0, in the number row.
    const QRect numberArea(device(0, 3), device(14, 13));
    auto darkBox = [&](const QImage& image) {
        QRect box;
        for (int y = numberArea.top(); y <= numberArea.bottom(); ++y)
            for (int x = numberArea.left(); x <= numberArea.right(); ++x)
                if (qGray(image.pixel(x, y)) < 110)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect crispBox = darkBox(crispImage);
    const QRect stretchedBox = darkBox(stretchedImage);
    QVERIFY(!crispBox.isEmpty());
    // Same place within about one picture pixel.
    QVERIFY2(std::abs(crispBox.left() - stretchedBox.left()) <= kFactor + 1,
             qPrintable(QString::number(crispBox.left())));
    QVERIFY2(std::abs(crispBox.bottom() - stretchedBox.bottom()) <= kFactor + 1,
             qPrintable(QString::number(crispBox.bottom())));
    QVERIFY2(std::abs(crispBox.width() - stretchedBox.width()) <= 2 * kFactor,
             qPrintable(QString::number(crispBox.width())));
    // A stretched glyph is made of blocks of whole picture pixels, six or seven device pixels
    // wide; a glyph drawn at the scale has smooth edges, with short runs of one grey.
    auto shortRuns = [&](const QImage& image) {
        int runs = 0;
        for (int y = numberArea.top(); y <= numberArea.bottom(); ++y) {
            int length = 1;
            for (int x = numberArea.left() + 1; x <= numberArea.right(); ++x) {
                if (image.pixel(x, y) == image.pixel(x - 1, y)) {
                    ++length;
                    continue;
                }
                runs += length < 5 && x - length > numberArea.left();
                length = 1;
            }
        }
        return runs;
    };
    QCOMPARE(shortRuns(stretchedImage), 0);
    QVERIFY(shortRuns(crispImage) > 20);
}

// Through scaled printing, whose callback gets a painter already scaled to picture coordinates:
// the survey frame's tick run on a 600-dpi page spans 937 picture pixels times the factor.
void TestPaintScale::scaledPrintingCallback() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftoppm is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.pdf"));
    StripScene scene = workedExample(MarkingDirection::Leftward);
    scene.colours[VerticalLine] = 0x0080FFFF; // light, so that only ticks and borders are dark
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageOrientation(QPageLayout::Landscape);
        printSceneOnDevice(writer, QSize(kW, kH), kFactor,
                          [&](QPainter& painter, double) { paintSurveyFrame(painter, scene, 1.0); });
    }
    QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"),
                               QStringLiteral("-H"), QStringLiteral("2000"), QStringLiteral("-singlefile"),
                               path, dir.filePath(QStringLiteral("page"))}) == 0);
    QImageReader::setAllocationLimit(0);
    const QImage page(dir.filePath(QStringLiteral("page.pgm")));
    QVERIFY(!page.isNull());
    // The row through the middle of the strip: find it as the one with 41 dark runs.
    QList<int> starts;
    for (int y = 0; y < page.height() && starts.size() != kN + 1; ++y) {
        starts.clear();
        const uchar* row = page.constScanLine(y);
        for (int x = 1; x < page.width(); ++x)
            if (row[x] < 128 && row[x - 1] >= 128)
                starts.append(x);
    }
    QCOMPARE(starts.size(), kN + 1);
    const double run = starts.last() - starts.first();
    QVERIFY2(std::abs(run - 937 * kFactor) <= 1.5, qPrintable(QString::number(run)));
}

QTEST_MAIN(TestPaintScale)
#include "tst_paintscale.moc"
