#include "print/CalibrationPattern.h"
#include "render/LabelText.h"
#include "render/StripDrawing.h"
#include "render/StripRenderer.h"

#include <QTest>

// The print calibration's test image. Drum 30 mm and strip 20 mm give 977 x 207 pixels.
namespace {

constexpr int kW = 977;
constexpr int kH = 207;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kBlue = 0xFF0000FF;

CalibrationPattern pattern(int clicks, MarkingDirection direction) {
    return {kW, kH, clicks, clicks > 0 ? double(kW - 40) / clicks : 937.0, direction};
}

bool isDark(QRgb pixel) {
    return qGray(pixel) < 110;
}

// The runs of columns holding dark pixels within a band of rows, gaps of up to 3 columns
// inside: one run per text.
QList<QPair<int, int>> darkRuns(const QImage& image, int top, int bottom) {
    QList<QPair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool dark = false;
        for (int y = top; y <= bottom && !dark; ++y)
            dark = isDark(image.pixel(x, y));
        if (!dark)
            continue;
        if (!runs.isEmpty() && runs.last().second >= x - 4)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// The first dark column at or after x in the number band, -1 when none within 8 pixels.
int numberStart(const QImage& image, int x) {
    for (int column = std::max(0, x - 2); column <= x + 8 && column < image.width(); ++column)
        for (int y = 3; y <= 13; ++y)
            if (isDark(image.pixel(column, y)))
                return column;
    return -1;
}

} // namespace

class TestCalibrationPattern : public QObject {
    Q_OBJECT

private slots:
    void picture();
    void blueLine_data();
    void blueLine();
    void numbers_data();
    void numbers();
    void carets();
    void textCounts_data();
    void textCounts();
};

void TestCalibrationPattern::picture() {
    const QImage image = paintCalibrationPatternPicture(pattern(40, MarkingDirection::Leftward));
    QCOMPARE(image.size(), QSize(kW, kH));
    QCOMPARE(image.logicalDpiX(), 96);
    // White ground, black border lines of one pixel at y = 1 and y = H - 2, full width (probed
    // between the carets, whose points reach down to the lower line).
    for (int x : {12, 510, 960, kW - 1}) {
        QCOMPARE(image.pixel(x, 0), kWhite);
        QCOMPARE(image.pixel(x, 1), kBlack);
        QCOMPARE(image.pixel(x, 2), kWhite);
        QCOMPARE(image.pixel(x, kH - 3), kWhite);
        QCOMPARE(image.pixel(x, kH - 2), kBlack);
        QCOMPARE(image.pixel(x, kH - 1), kWhite);
    }
    QCOMPARE(image.pixel(500, 60), kWhite);
    QVERIFY(paintCalibrationPatternPicture({kW, 0, 40, 937.0 / 40, MarkingDirection::Leftward}).isNull());
}

void TestCalibrationPattern::blueLine_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<double>("pixelsPerClick");
    QTest::addColumn<int>("lastX"); // -1: no line

    QTest::newRow("40 clicks") << 40 << 937.0 / 40 << 940;
    QTest::newRow("one click: the whole run") << 1 << 937.0 << 940;
    QTest::newRow("three clicks, sum of additions") << 3 << 937.0 / 3 << 940;
    QTest::newRow("150 clicks") << 150 << 937.0 / 150 << 940;
    // A run that is not the strip's: the line follows N additions of P, rounded half to even.
    QTest::newRow("half rounds to even") << 2 << 100.25 << 203;
    QTest::newRow("no clicks") << 0 << 937.0 << -1;
    QTest::newRow("negative clicks") << -4 << 937.0 / -4 << -1;
}

// Width 2 around H div 2 (rows 102 and 103), from x = 4 up to Round(sN) + 4, the end point left out.
void TestCalibrationPattern::blueLine() {
    QFETCH(int, clicks);
    QFETCH(double, pixelsPerClick);
    QFETCH(int, lastX);

    for (auto direction : {MarkingDirection::Leftward, MarkingDirection::Rightward}) {
        const QImage image = paintCalibrationPatternPicture({kW, kH, clicks, pixelsPerClick, direction});
        int blue = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                blue += image.pixel(x, y) == kBlue;
        if (lastX < 0) {
            QCOMPARE(blue, 0);
            continue;
        }
        for (int y : {kH / 2 - 1, kH / 2}) {
            QCOMPARE(image.pixel(3, y), kWhite);
            QCOMPARE(image.pixel(4, y), kBlue);
            QCOMPARE(image.pixel(lastX, y), kBlue);
            QCOMPARE(image.pixel(lastX + 1, y), kWhite);
        }
        QCOMPARE(blue, 2 * (lastX - 3));
    }
}

void TestCalibrationPattern::numbers_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");

    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    // x(i) = Round(i x 23.425): 0, 23, 703 (i 30), 726 (i 31), 937 (i 40); 258 (i 11), 234 (i 10).
    QTest::newRow("leftward 40 at tick 0") << L << 40 << 0 << "40" << 0;
    QTest::newRow("leftward 10 at tick 30") << L << 40 << 30 << "10" << 703;
    QTest::newRow("leftward 9 at tick 31") << L << 40 << 31 << "9" << 728;
    QTest::newRow("leftward 0 at tick 40") << L << 40 << 40 << "0" << 939;
    QTest::newRow("rightward -1 at tick 0") << R << 40 << 0 << "-1" << 2;
    QTest::newRow("rightward 9 at tick 10") << R << 40 << 10 << "9" << 236;
    QTest::newRow("rightward 10 at tick 11") << R << 40 << 11 << "10" << 256;
    QTest::newRow("rightward 39 at tick 40") << R << 40 << 40 << "39" << 935;
    QTest::newRow("one click, leftward 1 then 0") << L << 1 << 0 << "1" << 2;
    QTest::newRow("one click, rightward 0 at the end") << R << 1 << 1 << "0" << 939;
}

void TestCalibrationPattern::numbers() {
    QFETCH(MarkingDirection, direction);
    QFETCH(int, clicks);
    QFETCH(QString, text);
    QFETCH(int, x);

    const QImage image = paintCalibrationPatternPicture(pattern(clicks, direction));
    const int start = numberStart(image, x);
    // The first glyph starts on x or one pixel further (its left bearing).
    QVERIFY2(start == x || start == x + 1, qPrintable(QString::number(start)));
    // Its dark pixels span about the text's width, which tells "9", "-1" and "10" apart.
    const int width = MeasureText(text, StripDrawing::arialBold(7)).width();
    const auto runs = darkRuns(image, 3, 13);
    const auto it = std::find_if(runs.begin(), runs.end(), [&](auto r) { return r.first == start; });
    QVERIFY(it != runs.end());
    const int inkWidth = it->second - it->first + 1;
    QVERIFY2(inkWidth <= width && inkWidth >= width - 3, qPrintable(QString::number(inkWidth)));
}

// Carets "^" at (x(i), H - 11) in Arial 12 points bold: 16 pixels, their point in the upper part
// of the cell, under the blue line and clear of the lower border.
void TestCalibrationPattern::carets() {
    const QImage image = paintCalibrationPatternPicture(pattern(40, MarkingDirection::Leftward));
    const auto runs = darkRuns(image, kH - 11, kH - 3);
    QCOMPARE(runs.size(), 41);
    double s = 0.0;
    for (int i = 0; i <= 40; ++i, s += 937.0 / 40) {
        const int x = int(std::nearbyint(s));
        QVERIFY2(runs.at(i).first >= x && runs.at(i).first <= x + 2, qPrintable(QString::number(i)));
        QVERIFY(runs.at(i).second - runs.at(i).first <= 9);
    }
    // Nothing of the carets above their cell.
    for (int x = 0; x < kW; ++x)
        QVERIFY(!isDark(image.pixel(x, kH - 12)));
}

void TestCalibrationPattern::textCounts_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("texts");

    QTest::newRow("40 clicks: 41 positions") << 40 << 41;
    QTest::newRow("one click: two numbers, two carets") << 1 << 2;
    QTest::newRow("no clicks: one position") << 0 << 1;
    QTest::newRow("negative: none") << -3 << 0;
}

void TestCalibrationPattern::textCounts() {
    QFETCH(int, clicks);
    QFETCH(int, texts);

    for (auto direction : {MarkingDirection::Leftward, MarkingDirection::Rightward}) {
        const QImage image = paintCalibrationPatternPicture(pattern(clicks, direction));
        QCOMPARE(darkRuns(image, 3, 13).size(), texts);
        QCOMPARE(darkRuns(image, kH - 11, kH - 3).size(), texts);
    }
}

QTEST_MAIN(TestCalibrationPattern)
#include "tst_calibrationpattern.moc"
