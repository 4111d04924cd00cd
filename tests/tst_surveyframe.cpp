#include "render/StripRenderer.h"

#include <QTest>

// The manual survey frame for W 977, H 207 (drum 30 mm, strip 20 mm), P = 937 / N.
namespace {

constexpr int kW = 977;
constexpr int kH = 207;
constexpr QRgb kBlack = 0xFF000000;

constexpr StripColours kColours = {
    0x00E0FFFF, // background: pale yellow
    0x00FF0000, // top row: blue
    0x0000A000, // middle row: green
    0x000000FF, // bottom row: red
    0x00FF00FF, // separator lines: magenta
    0x00FFFF00, // "0 clic" line: cyan
};

QRgb rgbOf(int slot) {
    return toQColor(kColours[size_t(slot)]).rgb();
}

StripScene frameScene(int clicks, MarkingDirection direction) {
    StripScene scene;
    scene.width = kW;
    scene.height = kH;
    scene.clicks = clicks;
    scene.pixelsPerClick = double(kW - 40) / clicks;
    scene.direction = direction;
    scene.colours = kColours;
    scene.verticalLineWidth = 1;
    scene.separatorLinesShown = true;
    scene.labelFont = labelFontFor(QString(), 22, true, false);
    // The table does not show in the frame.
    for (int row = 0; row < 3; ++row)
        scene.rows[size_t(row)] = QStringList(std::max(clicks, 1), QStringLiteral("250h"));
    return scene;
}

bool isDark(QRgb pixel) {
    return qGray(pixel) < 110;
}

// First column holding a dark pixel in the click-number band (above the ticks), or -1.
int firstDarkColumn(const QImage& image, int fromX, int toX) {
    for (int x = std::max(fromX, 0); x <= std::min(toX, image.width() - 1); ++x)
        for (int y = 3; y <= 15; ++y)
            if (isDark(image.pixel(x, y)))
                return x;
    return -1;
}

} // namespace

class TestSurveyFrame : public QObject {
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void numbers_data();
    void numbers();
    void zeroClicLine_data();
    void zeroClicLine();
    void thickZeroClicLine_data();
    void thickZeroClicLine();
    void onlyTheBaseAndTicks();
    void negativeClicks();
};

void TestSurveyFrame::ticks_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<QList<int>>("xs");

    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    // N 2: X = 0, 468, 937 (468.5 goes to the even neighbour).
    QTest::newRow("2 clicks, leftward") << 2 << L << QList<int>{4, 472, 941};
    QTest::newRow("2 clicks, rightward") << 2 << R << QList<int>{24, 492, 961};
    // N 60: X = 0, 16, 31, 47, ... 921, 937, by repeated addition of 15.6166...
    QTest::newRow("60 clicks, leftward") << 60 << L << QList<int>{4, 20, 35, 51, 785, 925, 941};
    QTest::newRow("60 clicks, rightward") << 60 << R << QList<int>{24, 40, 55, 71, 805, 945, 961};
}

// Every listed tick covers y = 16 ... H - 11 in black, one pixel wide; the full count of ticks
// is N + 1.
void TestSurveyFrame::ticks() {
    QFETCH(int, clicks);
    QFETCH(MarkingDirection, direction);
    QFETCH(QList<int>, xs);

    const QImage image = paintSurveyFramePicture(frameScene(clicks, direction));
    QCOMPARE(image.size(), QSize(kW, kH));
    for (int x : xs) {
        QCOMPARE(image.pixel(x, 16), kBlack);
        QCOMPARE(image.pixel(x, 60), kBlack);
        QCOMPARE(image.pixel(x, kH - 11), kBlack);
        QVERIFY(image.pixel(x, 15) != kBlack);
        QVERIFY(image.pixel(x - 1, 60) != kBlack);
        QVERIFY(image.pixel(x + 1, 60) != kBlack);
    }
    int ticks = 0;
    for (int x = 0; x < kW; ++x)
        ticks += image.pixel(x, 60) == kBlack;
    QCOMPARE(ticks, clicks + 1);
}

void TestSurveyFrame::numbers_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<QList<int>>("xs"); // where the numbers start, left to right

    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    QTest::newRow("2 clicks, leftward: 2 1 0") << 2 << L << QList<int>{2, 470, 939};
    QTest::newRow("2 clicks, rightward: -1 0 1") << 2 << R << QList<int>{22, 490, 959};
    // "60" at X_0, "10" at X_50, "9" at X_51 + 2.
    QTest::newRow("60 clicks, leftward: 60 10 9") << 60 << L << QList<int>{0, 781, 798};
    // "9" at X_10 + 22, "10" at X_11 + 18.
    QTest::newRow("60 clicks, rightward: 9 10") << 60 << R << QList<int>{178, 190};
}

// A number drawn at x has its first dark column at x, or at x + 1 for a glyph with a small
// left bearing; nothing dark lies in the few columns before it.
void TestSurveyFrame::numbers() {
    QFETCH(int, clicks);
    QFETCH(MarkingDirection, direction);
    QFETCH(QList<int>, xs);

    const QImage image = paintSurveyFramePicture(frameScene(clicks, direction));
    for (int x : xs) {
        const int first = firstDarkColumn(image, x - 3, x + 8);
        QVERIFY2(first == x || first == x + 1, qPrintable(QStringLiteral("%1 for %2").arg(first).arg(x)));
    }
}

void TestSurveyFrame::zeroClicLine_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("x");

    QTest::newRow("2 clicks, leftward") << 2 << MarkingDirection::Leftward << 941;
    QTest::newRow("2 clicks, rightward") << 2 << MarkingDirection::Rightward << 492;
    QTest::newRow("60 clicks, leftward") << 60 << MarkingDirection::Leftward << 941;
    QTest::newRow("60 clicks, rightward") << 60 << MarkingDirection::Rightward << 40;
}

// The line lies on a tick: its colour shows where the tick does not reach, above y 16 and below
// the tick base, under the black border line at y 1.
void TestSurveyFrame::zeroClicLine() {
    QFETCH(int, clicks);
    QFETCH(MarkingDirection, direction);
    QFETCH(int, x);

    const QImage image = paintSurveyFramePicture(frameScene(clicks, direction));
    const QRgb line = rgbOf(VerticalLine);
    QCOMPARE(image.pixel(x, 0), rgbOf(Background));
    QCOMPARE(image.pixel(x, 1), kBlack);
    QCOMPARE(image.pixel(x, 2), line);
    QCOMPARE(image.pixel(x, 100), kBlack);
    QCOMPARE(image.pixel(x, kH - 2), kBlack);
    QCOMPARE(image.pixel(x - 1, 100), rgbOf(Background));
    QCOMPARE(image.pixel(x + 1, 100), rgbOf(Background));
}

void TestSurveyFrame::thickZeroClicLine_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("x");

    QTest::newRow("leftward") << MarkingDirection::Leftward << 941;
    QTest::newRow("rightward") << MarkingDirection::Rightward << 492;
}

// Width 30 covers x - 15 ... x + 14 and is crossed by the black tick that lies on it.
void TestSurveyFrame::thickZeroClicLine() {
    QFETCH(MarkingDirection, direction);
    QFETCH(int, x);

    StripScene scene = frameScene(2, direction);
    scene.verticalLineWidth = 30;
    const QImage image = paintSurveyFramePicture(scene);
    const QRgb line = rgbOf(VerticalLine);
    QCOMPARE(image.pixel(x - 15, 100), line);
    QCOMPARE(image.pixel(x - 1, 100), line);
    QCOMPARE(image.pixel(x, 100), kBlack);
    QCOMPARE(image.pixel(x + 1, 100), line);
    QCOMPARE(image.pixel(x + 14, 100), line);
    QCOMPARE(image.pixel(x - 16, 100), rgbOf(Background));
    QCOMPARE(image.pixel(x + 15, 100), rgbOf(Background));
}

// The frame is the strip's base layer (with the same border lines, numbers and carets) plus the
// ticks: no labels, no separator lines, whatever the table and the line options say.
void TestSurveyFrame::onlyTheBaseAndTicks() {
    for (auto direction : {MarkingDirection::Leftward, MarkingDirection::Rightward}) {
        const StripScene scene = frameScene(60, direction);
        const QImage frame = paintSurveyFramePicture(scene);
        StripScene emptyTable = scene;
        emptyTable.rows = {};
        emptyTable.separatorLinesShown = false;
        const QImage strip = paintStripPicture(emptyTable);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const QRgb pixel = frame.pixel(x, y);
                QVERIFY(pixel != rgbOf(TopRow) && pixel != rgbOf(MiddleRow) && pixel != rgbOf(BottomRow));
                QVERIFY(pixel != rgbOf(HorizontalLine));
                // Outside the ticks the frame is the empty strip.
                if (y < 16 || y > kH - 11)
                    QVERIFY2(pixel == strip.pixel(x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            }
        }
    }
}

void TestSurveyFrame::negativeClicks() {
    StripScene scene = frameScene(-4, MarkingDirection::Leftward);
    const QImage image = paintSurveyFramePicture(scene);
    QCOMPARE(image.size(), QSize(kW, kH));
    for (int x = 0; x < kW; ++x) {
        QVERIFY(image.pixel(x, 60) != kBlack);
        QVERIFY(!isDark(image.pixel(x, 8)));
    }
    QCOMPARE(image.pixel(941, 60), rgbOf(VerticalLine));
    QCOMPARE(image.pixel(500, kH - 2), kBlack);
}

QTEST_MAIN(TestSurveyFrame)
#include "tst_surveyframe.moc"
