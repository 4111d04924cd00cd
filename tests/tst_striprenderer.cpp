#include "StripPixels.h"
#include "WorkedStrip.h"
#include "render/LabelText.h"
#include "render/StripDrawing.h"
#include "render/StripRenderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <limits>

// The usual strip: W 977, H 202 (drum 30 mm, strip 20 mm), N 40, P = 937 / 40.
// Levels: three rows T 165, M 98, B 29; two rows U 143, Lo 54.
namespace {

using namespace WorkedStrip;

StripScene usualStrip(MarkingDirection direction) {
    StripScene scene = WorkedStrip::scene(direction);
    scene.labelFont = labelFontFor(QStringLiteral("Arial"), 22, true, false);
    scene.horizontalLineWidth = 3;
    scene.verticalLineWidth = 1;
    scene.separatorLinesShown = false;
    scene.separatorLineCount = 1;
    return scene;
}

// Sets the cell of a grid row (0 top, 1 middle, 2 bottom) at a column counted from 1.
void setCell(StripScene& scene, int row, int column, const QString& text) {
    QStringList& cells = scene.rows[size_t(row)];
    while (cells.size() < column)
        cells.append(QString());
    cells[column - 1] = text;
}

// True when the pixel is the ink colour laid over the background, fully or mostly covered:
// anti-aliased glyph edges count when at least a third of the ink shows.
bool isInk(QRgb pixel, QRgb ink, QRgb background = rgbOf(Background)) {
    const int channels[3][3] = {{qRed(pixel), qRed(ink), qRed(background)},
                                {qGreen(pixel), qGreen(ink), qGreen(background)},
                                {qBlue(pixel), qBlue(ink), qBlue(background)}};
    int strongest = 0;
    for (int c = 1; c < 3; ++c)
        if (std::abs(channels[c][1] - channels[c][2]) >
            std::abs(channels[strongest][1] - channels[strongest][2]))
            strongest = c;
    const double span = channels[strongest][1] - channels[strongest][2];
    if (span == 0)
        return false;
    const double share = (channels[strongest][0] - channels[strongest][2]) / span;
    if (share < 0.33 || share > 1.01)
        return false;
    for (const auto& c : channels)
        if (std::abs(c[2] + share * (c[1] - c[2]) - c[0]) > 24)
            return false;
    return true;
}

QFont arialBold(int points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(points);
    font.setBold(true);
    return font;
}


// The strip drawn the plain way, for a table whose three rows are all filled: every label
// measured and drawn whole, wherever it falls.
QImage drawnWhole(const StripScene& scene) {
    QImage image = newStripPicture(scene);
    QPainter painter(&image);
    DrawStripBase(painter, scene);
    const int H = scene.height;
    const int levels[3] = {(H / 6) * 5 - 5, H / 2 - 5, H / 6 - 5};
    const ColourSlot rowSlots[3] = {TopRow, MiddleRow, BottomRow};
    const QFont font = StripDrawing::screenFont(scene.labelFont);
    painter.setFont(font);
    for (int row = 0; row < 3; ++row) {
        const QColor colour = toQColor(scene.colours[rowSlots[row]]);
        painter.setPen(colour);
        double x = 4.0;
        for (int c = 1; c <= scene.clicks; ++c) {
            x += scene.pixelsPerClick;
            const QString s = scene.rows[size_t(row)].value(c - 1);
            if (s.isEmpty())
                continue;
            QString t = s;
            int level = levels[row];
            if (s.endsWith(u'h') || s.endsWith(u'b')) {
                t.chop(1);
                level += s.endsWith(u'h') ? 20 : -20;
            }
            const int X =
                StripDrawing::nearPixel(x) + (scene.direction == MarkingDirection::Leftward ? 0 : 20);
            StripDrawing::drawAxisLine(painter, X, H - 11, X, H - level, row + 1, colour);
            const int top = H - level - (MeasureText(s, scene.labelFont).height() - 2);
            painter.drawText(
                QPoint(X - MeasureText(t, scene.labelFont).width() / 2, top + StripDrawing::ascentOf(font)),
                t);
        }
    }
    if (scene.separatorLinesShown) {
        const QColor colour = toQColor(scene.colours[HorizontalLine]);
        StripDrawing::drawAxisLine(painter, 0, (H / 3) * 2, scene.width, (H / 3) * 2,
                                   scene.horizontalLineWidth, colour);
        if (scene.separatorLineCount == 2)
            StripDrawing::drawAxisLine(painter, 0, H / 3, scene.width, H / 3, scene.horizontalLineWidth,
                                       colour);
    }
    painter.end();
    return image;
}

} // namespace

struct Tick {
    int level = 0; // 0: no tick
    int slot = 0;
    int width = 0;
};
Q_DECLARE_METATYPE(Tick)

class TestStripRenderer : public QObject {
    Q_OBJECT

private slots:
    void picture();
    void labelFont_data();
    void labelFont();
    void measureText_data();
    void measureText();

    void zeroClicLine_data();
    void zeroClicLine();
    void borderLines_data();
    void borderLines();
    void numbersAndCarets_data();
    void numbersAndCarets();
    void tickColumns_data();
    void tickColumns();

    void layout_data();
    void layout();
    void labels_data();
    void labels();
    void separators_data();
    void separators();

    void labelsAsDrawnWhole_data();
    void labelsAsDrawnWhole();
    void cellsPastTheLastColumn();
    void fewClicks_data();
    void fewClicks();
    void absurdValues_data();
    void absurdValues();
    void emptyPicture_data();
    void emptyPicture();
};

void TestStripRenderer::picture() {
    const QImage image = paintStripPicture(usualStrip(MarkingDirection::Leftward));
    QCOMPARE(image.size(), QSize(kW, kH));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    // 96 dots per inch, so that point sizes give the pixel sizes of a 96-dpi screen.
    QCOMPARE(image.logicalDpiX(), 96);
    QCOMPARE(image.logicalDpiY(), 96);
}

void TestStripRenderer::labelFont_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");

    QTest::newRow("no font chosen yet") << QString() << 0 << false << false << "Arial" << 8;
    QTest::newRow("chosen font") << "Liberation Serif" << 12 << true << true << "Liberation Serif" << 12;
    QTest::newRow("no name, chosen size") << QString() << 22 << true << false << "Arial" << 22;
    // Sizes a turret file may hold that the text engine cannot use get the default size.
    QTest::newRow("negative size") << "Arial" << -12 << false << false << "Arial" << 8;
    QTest::newRow("largest drawable size") << "Arial" << 1638 << false << false << "Arial" << 1638;
    QTest::newRow("beyond the drawable sizes") << "Arial" << 1639 << true << false << "Arial" << 8;
    QTest::newRow("largest integer") << "Arial" << std::numeric_limits<int>::max() << false << true << "Arial"
                                     << 8;
    QTest::newRow("smallest integer")
        << "Arial" << std::numeric_limits<int>::min() << false << false << "Arial" << 8;
}

void TestStripRenderer::labelFont() {
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QString, family);
    QFETCH(int, points);

    const QFont font = labelFontFor(name, size, bold, italic);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSize(), points);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);

    // The strip draws with it, whatever size was asked for.
    StripScene scene = usualStrip(MarkingDirection::Leftward);
    scene.labelFont = font;
    setCell(scene, 2, 20, QStringLiteral("250"));
    const QImage image = paintStripPicture(scene);
    QCOMPARE(image.size(), QSize(kW, kH));
    QCOMPARE(image.pixel(472, kH - 20), rgbOf(BottomRow)); // the tick of column 20
}

void TestStripRenderer::measureText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("sameWidthAs");

    QTest::newRow("empty") << QString() << 1 << QString();
    QTest::newRow("one line") << "250" << 1 << "250";
    QTest::newRow("CR LF is one break") << "12\r\n345" << 2 << "345";
    QTest::newRow("lone CR") << "1234\r5" << 2 << "1234";
    QTest::newRow("lone LF") << "1\n23" << 2 << "23";
    QTest::newRow("empty line between") << "1\n\n22" << 3 << "22";
    QTest::newRow("tabs reach the same stop") << "a\tb" << 1 << "abc\tb";
    QTest::newRow("long line not wrapped") << QString(200, u'8') << 1 << QString(200, u'8');
}

void TestStripRenderer::measureText() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(QString, sameWidthAs);

    for (const QFont& font :
         {labelFontFor(QString(), 0, false, false), labelFontFor("Arial", 22, true, false)}) {
        const QSize size = MeasureText(text, font);
        const QSize line = MeasureText(QStringLiteral("8"), font);
        QVERIFY(line.height() > 0);
        QCOMPARE(size.height(), lines * line.height());
        QCOMPARE(size.width(), MeasureText(sameWidthAs, font).width());
    }
}

void TestStripRenderer::zeroClicLine_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<int>("x");

    QTest::newRow("leftward, width 1") << MarkingDirection::Leftward << 1 << 941;
    QTest::newRow("leftward, width 2") << MarkingDirection::Leftward << 2 << 941;
    QTest::newRow("leftward, width 30") << MarkingDirection::Leftward << 30 << 941;
    QTest::newRow("rightward, width 1") << MarkingDirection::Rightward << 1 << 47;
    QTest::newRow("rightward, width 3") << MarkingDirection::Rightward << 3 << 47;
    QTest::newRow("rightward, width 30") << MarkingDirection::Rightward << 30 << 47;
}

void TestStripRenderer::zeroClicLine() {
    QFETCH(MarkingDirection, direction);
    QFETCH(int, penWidth);
    QFETCH(int, x);

    StripScene scene = usualStrip(direction);
    scene.verticalLineWidth = penWidth;
    const QImage image = paintStripPicture(scene);
    const QRgb line = rgbOf(VerticalLine);
    const int left = x - penWidth / 2;
    const int right = left + penWidth - 1;
    for (int y : {2, 100, kH - 12}) {
        QCOMPARE(image.pixel(left, y), line);
        QCOMPARE(image.pixel(right, y), line);
        QCOMPARE(image.pixel(left - 1, y), rgbOf(Background));
        QCOMPARE(image.pixel(right + 1, y), rgbOf(Background));
    }
    // From y = 1 (under the black border line) down to the bottom edge.
    QCOMPARE(image.pixel(x, 0), rgbOf(Background));
    QCOMPARE(image.pixel(x, 1), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(left, kH - 1), line);
}

void TestStripRenderer::borderLines_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::newRow("leftward") << MarkingDirection::Leftward;
    QTest::newRow("rightward") << MarkingDirection::Rightward;
}

void TestStripRenderer::borderLines() {
    QFETCH(MarkingDirection, direction);

    StripScene scene = usualStrip(direction);
    scene.verticalLineWidth = 30;
    const QImage image = paintStripPicture(scene);
    // Full width, one pixel high, over the "0 clic" line.
    for (int x : {0, 45, 488, 941, kW - 1}) {
        QCOMPARE(image.pixel(x, 1), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(x, kH - 2), qRgb(0, 0, 0));
        QVERIFY(image.pixel(x, 0) != qRgb(0, 0, 0));
        QVERIFY(image.pixel(x, 2) != qRgb(0, 0, 0));
    }
    QCOMPARE(image.pixel(481, kH - 3), rgbOf(Background));
}

void TestStripRenderer::numbersAndCarets_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<bool>("caret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");

    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    QTest::newRow("leftward 40 at position 0") << L << false << "40" << 0;
    QTest::newRow("leftward 39 at position 1") << L << false << "39" << 23;
    QTest::newRow("leftward 10 at position 30") << L << false << "10" << 703;
    QTest::newRow("leftward 9 at position 31") << L << false << "9" << 728;
    QTest::newRow("leftward 0 at position 40") << L << false << "0" << 939;
    QTest::newRow("rightward -1 at position 0") << R << false << "-1" << 22;
    QTest::newRow("rightward 0 at position 1") << R << false << "0" << 45;
    QTest::newRow("rightward 30 at position 31") << R << false << "30" << 744;
    QTest::newRow("rightward 39 at position 40") << R << false << "39" << 955;
    QTest::newRow("leftward caret at position 1") << L << true << "^" << 22;
    QTest::newRow("rightward caret at position 1") << R << true << "^" << 42;
    QTest::newRow("rightward caret at position 40") << R << true << "^" << 956;
}

// A text drawn at (x, y) starts at x: its first dark column is x or, for a glyph with a small
// left bearing, the next one; its dark pixels span about the text's width, which tells "0",
// "-1" and "10" apart; and its glyphs stand on the baseline y + ascent.
void TestStripRenderer::numbersAndCarets() {
    QFETCH(MarkingDirection, direction);
    QFETCH(bool, caret);
    QFETCH(QString, text);
    QFETCH(int, x);

    const QImage image = paintStripPicture(usualStrip(direction));
    const QFont font = arialBold(caret ? 14 : 7);
    const int width = MeasureText(text, font).width();
    const QRect band = caret ? caretBand(x - 6, x + width + 3) : numberBand(x - 6, x + width + 3);
    const QRect ink = inkBox(image, band, isDark);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.left() == x || ink.left() == x + 1, qPrintable(QString::number(ink.left())));
    QVERIFY2(ink.width() >= width - 2 && ink.width() <= width, qPrintable(QString::number(ink.width())));

    const QFontMetrics metrics(arialBoldPixels(caret ? 19 : 9));
    const int baseline = (caret ? kH - 13 : 3) + metrics.ascent();
    const QRect glyphs = metrics.tightBoundingRect(text).translated(0, baseline);
    QVERIFY2(std::abs(ink.top() - glyphs.top()) <= 1, qPrintable(QString::number(ink.top() - glyphs.top())));
    if (glyphs.bottom() < kH - 3)
        QVERIFY2(std::abs(ink.bottom() - glyphs.bottom()) <= 1,
                 qPrintable(QString::number(ink.bottom() - glyphs.bottom())));
}

void TestStripRenderer::tickColumns_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("x");

    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    QTest::newRow("leftward column 1") << L << 1 << 27;
    QTest::newRow("leftward column 2") << L << 2 << 51;
    QTest::newRow("leftward column 39") << L << 39 << 918;
    QTest::newRow("leftward column 40, on the 0 clic line") << L << 40 << 941;
    QTest::newRow("rightward column 1, on the 0 clic line") << R << 1 << 47;
    QTest::newRow("rightward column 2") << R << 2 << 71;
    QTest::newRow("rightward column 40") << R << 40 << 961;
}

void TestStripRenderer::tickColumns() {
    QFETCH(MarkingDirection, direction);
    QFETCH(int, column);
    QFETCH(int, x);

    StripScene scene = usualStrip(direction);
    for (int c = 1; c <= kN; ++c)
        setCell(scene, 2, c, QStringLiteral("5"));
    const QImage image = paintStripPicture(scene);
    // Only the bottom row: lower pass, width 3, over the "0 clic" line.
    const QRgb red = rgbOf(BottomRow);
    for (int dx : {-1, 0, 1})
        QCOMPARE(image.pixel(x + dx, 170), red);
    QVERIFY(image.pixel(x - 2, 170) != red);
    QVERIFY(image.pixel(x + 2, 170) != red);
}

void TestStripRenderer::layout_data() {
    QTest::addColumn<bool>("topFilled");
    QTest::addColumn<bool>("middleFilled");
    QTest::addColumn<bool>("bottomFilled");
    QTest::addColumn<Tick>("top");
    QTest::addColumn<Tick>("middle");
    QTest::addColumn<Tick>("bottom");

    const Tick none;
    const Tick upper{139, TopRow, 2};
    const Tick lower{52, BottomRow, 3};
    QTest::newRow("three rows") << true << true << true << Tick{160, TopRow, 1} << Tick{96, MiddleRow, 2}
                                << Tick{28, BottomRow, 3};
    QTest::newRow("middle only") << false << true << false << none << lower << none;
    QTest::newRow("top and middle") << true << true << false << upper << lower << none;
    QTest::newRow("top and bottom") << true << false << true << upper << none << lower;
    QTest::newRow("middle and bottom") << false << true << true << none << upper << lower;
    QTest::newRow("top only") << true << false << false << upper << lower << none;
    QTest::newRow("bottom only") << false << false << true << none << upper << lower;
    QTest::newRow("nothing filled") << false << false << false << none << lower << none;
}

// Every row has a cell holding only a blank, at its own probe column: a blank does not make its
// row filled, but in a row that a pass draws it gets a tick (and an invisible text). Rows are
// filled by a label in another column. The probes show which row each pass draws, at which
// level, in which colour and with which pen.
void TestStripRenderer::layout() {
    QFETCH(bool, topFilled);
    QFETCH(bool, middleFilled);
    QFETCH(bool, bottomFilled);
    QFETCH(Tick, top);
    QFETCH(Tick, middle);
    QFETCH(Tick, bottom);

    StripScene scene = usualStrip(MarkingDirection::Leftward);
    const bool filled[3] = {topFilled, middleFilled, bottomFilled};
    const int probeColumn[3] = {1, 2, 39};
    const int probeX[3] = {27, 51, 918};
    for (int row = 0; row < 3; ++row) {
        setCell(scene, row, probeColumn[row], QStringLiteral(" "));
        if (filled[row])
            setCell(scene, row, 10 + 10 * row, QStringLiteral("100"));
    }
    const QImage image = paintStripPicture(scene);

    const Tick expected[3] = {top, middle, bottom};
    for (int row = 0; row < 3; ++row) {
        const int x = probeX[row];
        const Tick& tick = expected[row];
        if (tick.level == 0) {
            QCOMPARE(image.pixel(x, kH - 20), rgbOf(Background));
            continue;
        }
        const QRgb colour = rgbOf(tick.slot);
        const int firstY = kH - tick.level + 1; // the upper end point itself is not drawn
        const int lastY = kH - 11;
        QCOMPARE(image.pixel(x, firstY), colour);
        QCOMPARE(image.pixel(x, lastY), colour);
        // Nothing above: no other pass drew this cell.
        QCOMPARE(image.pixel(x, firstY - 1), rgbOf(Background));
        QVERIFY(image.pixel(x, lastY + 1) != colour);
        const int left = x - tick.width / 2;
        const int y = (firstY + lastY) / 2;
        for (int dx = 0; dx < tick.width; ++dx)
            QCOMPARE(image.pixel(left + dx, y), colour);
        QCOMPARE(image.pixel(left - 1, y), rgbOf(Background));
        QCOMPARE(image.pixel(left + tick.width, y), rgbOf(Background));
    }
}

void TestStripRenderer::labels_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("threeRows");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << 2 << false << "250" << 52 << int(BottomRow) << "250";
    QTest::newRow("h raises") << 2 << false << "250h" << 72 << int(BottomRow) << "250";
    QTest::newRow("b lowers") << 2 << false << "250b" << 32 << int(BottomRow) << "250";
    QTest::newRow("H is text") << 2 << false << "250H" << 52 << int(BottomRow) << "250H";
    QTest::newRow("B is text") << 2 << false << "250B" << 52 << int(BottomRow) << "250B";
    QTest::newRow("blank before the suffix is text")
        << 2 << false << "250 h" << 72 << int(BottomRow) << "250 ";
    QTest::newRow("only the letter h") << 2 << false << "h" << 72 << int(BottomRow) << "";
    QTest::newRow("1h is a raised 1") << 2 << false << "1h" << 72 << int(BottomRow) << "1";
    QTest::newRow("blanks around a label") << 2 << false << " 250 " << 52 << int(BottomRow) << " 250 ";
    QTest::newRow("beyond Latin-1") << 2 << false << QString::fromUtf8("250\u20ac") << 52 << int(BottomRow)
                                    << QString::fromUtf8("250\u20ac");
    // The height of a cell of two lines raises its text by one line.
    QTest::newRow("line break") << 2 << false << "250\r\n" << 52 << int(BottomRow) << "250\r\n";
    QTest::newRow("line break and suffix") << 2 << false << "250\nh" << 72 << int(BottomRow) << "250\n";
    QTest::newRow("two rows, top row") << 0 << false << "250" << 139 << int(TopRow) << "250";
    QTest::newRow("two rows, middle row in the bottom colour")
        << 1 << false << "250" << 52 << int(BottomRow) << "250";
    QTest::newRow("three rows, top") << 0 << true << "250h" << 180 << int(TopRow) << "250";
    QTest::newRow("three rows, middle") << 1 << true << "250" << 96 << int(MiddleRow) << "250";
    QTest::newRow("three rows, bottom") << 2 << true << "250" << 28 << int(BottomRow) << "250";
    // Level 8, below the tick base: the tick runs downwards, y 191 to 193.
    QTest::newRow("three rows, bottom lowered below the base")
        << 2 << true << "250b" << 8 << int(BottomRow) << "250";
}

// The label at column 2 (tick x 51): its tick ends at the level, its text is centred on the
// tick (blanks included) with the lower edge of its text cell 2 pixels below the tick's upper
// end, and text and tick share the pass colour.
void TestStripRenderer::labels() {
    QFETCH(int, row);
    QFETCH(bool, threeRows);
    QFETCH(QString, cell);
    QFETCH(int, level);
    QFETCH(int, slot);
    QFETCH(QString, shown);

    StripScene scene = usualStrip(MarkingDirection::Leftward);
    setCell(scene, row, 2, cell);
    if (threeRows)
        for (int other = 0; other < 3; ++other)
            if (other != row)
                setCell(scene, other, 30, QStringLiteral("7"));
    const QImage image = paintStripPicture(scene);
    const QRgb colour = rgbOf(slot);
    const int x = 51;
    const int end = kH - level;

    // The tick.
    if (level > 11) {
        QCOMPARE(image.pixel(x, end + 1), colour);
        QVERIFY(image.pixel(x, end) != colour);
    } else {
        QCOMPARE(image.pixel(x, kH - 11), colour);
        QCOMPARE(image.pixel(x, end - 1), colour);
        QVERIFY(image.pixel(x, end) != colour);
    }

    // The text, above the tick and clear of the tick base.
    const QRect area(QPoint(x - 70, end - 90), QPoint(x + 70, std::min(end, kH - 12)));
    const QRect ink = inkBox(image, area, [colour](QRgb pixel) { return isInk(pixel, colour); });
    const QString visible = shown.trimmed();
    if (visible.isEmpty()) {
        QVERIFY2(ink.isEmpty(), "no text is shown");
        return;
    }
    QVERIFY(!ink.isEmpty());
    // Digits and capitals stand on the baseline: the text cell's lower edge less the descent.
    // 22 points are 29 pixels on a 96-dpi screen.
    QFont pixelFont(scene.labelFont);
    pixelFont.setPixelSize(29);
    pixelFont.setKerning(false);
    const QFontMetrics metrics(pixelFont);
    const int lines = int(shown.count(u'\n')) + 1;
    const int baseline = end + 2 - metrics.descent() - (lines - 1) * (metrics.ascent() + metrics.descent());
    QVERIFY2(ink.bottom() == baseline - 1 || ink.bottom() == baseline,
             qPrintable(QString::number(ink.bottom())));
    // Centred on the tick as the whole shown text, blanks included; the ink starts and ends
    // within the glyphs' side bearings.
    const int textLeft = x - MeasureText(shown, scene.labelFont).width() / 2;
    const int visibleLeft =
        textLeft + MeasureText(shown.left(shown.indexOf(visible)), scene.labelFont).width();
    const int visibleRight = visibleLeft + MeasureText(visible, scene.labelFont).width();
    const int inkLeft = visibleLeft + metrics.leftBearing(visible.front());
    const int inkRight = visibleRight - metrics.rightBearing(visible.back());
    QVERIFY2(std::abs(ink.left() - inkLeft) <= 1, qPrintable(QString::number(ink.left() - inkLeft)));
    QVERIFY2(std::abs(ink.right() + 1 - inkRight) <= 1,
             qPrintable(QString::number(ink.right() + 1 - inkRight)));
}

void TestStripRenderer::separators_data() {
    QTest::addColumn<bool>("threeRows");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("ys");

    QTest::newRow("three rows, one line") << true << true << 1 << QList<int>{134};
    QTest::newRow("three rows, two lines") << true << true << 2 << QList<int>{134, 67};
    QTest::newRow("two rows, one line") << false << true << 1 << QList<int>{101};
    QTest::newRow("two rows ignore the count") << false << true << 2 << QList<int>{101};
    QTest::newRow("three rows, hidden") << true << false << 2 << QList<int>{};
    QTest::newRow("two rows, hidden") << false << false << 1 << QList<int>{};
}

void TestStripRenderer::separators() {
    QFETCH(bool, threeRows);
    QFETCH(bool, shown);
    QFETCH(int, count);
    QFETCH(QList<int>, ys);

    StripScene scene = usualStrip(MarkingDirection::Leftward);
    scene.separatorLinesShown = shown;
    scene.separatorLineCount = count;
    // Labels at column 1 (tick x 27): ticks that the lines cross.
    setCell(scene, 0, 1, QStringLiteral("300"));
    setCell(scene, 2, 1, QStringLiteral("100"));
    if (threeRows)
        setCell(scene, 1, 1, QStringLiteral("200"));
    const QImage image = paintStripPicture(scene);
    const QRgb magenta = rgbOf(HorizontalLine);

    // Width 3 around each y, full width, drawn last: over the ticks of column 1.
    for (int y : ys) {
        for (int x : {0, 27, 500, kW - 1}) {
            for (int dy : {-1, 0, 1})
                QCOMPARE(image.pixel(x, y + dy), magenta);
            QVERIFY(image.pixel(x, y - 2) != magenta);
            QVERIFY(image.pixel(x, y + 2) != magenta);
        }
    }
    int rows = 0;
    for (int y = 0; y < kH; ++y)
        rows += image.pixel(kW - 1, y) == magenta;
    QCOMPARE(rows, 3 * int(ys.size()));
}

void TestStripRenderer::labelsAsDrawnWhole_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<MarkingDirection>("direction");

    const QFont bold22 = labelFontFor("Arial", 22, true, false);
    const QFont italic30 = labelFontFor("Liberation Serif", 30, false, true);
    const QFont small = labelFontFor(QString(), 0, false, false);
    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    const QString remark = QStringLiteral(" m, vent 3 m/s de gauche, 12 degres, tir couche sur sac");
    QString sixty = QStringLiteral("1250") + remark;
    sixty.truncate(60);

    QTest::newRow("short distances") << "250" << bold22 << 150 << L;
    QTest::newRow("60 characters") << sixty << bold22 << 150 << L;
    QTest::newRow("60 characters, rightward") << sixty << bold22 << 150 << R;
    QTest::newRow("60 characters, italic overhang") << sixty << italic30 << 40 << L;
    QTest::newRow("60 characters, default font") << sixty << small << 150 << R;
    QTest::newRow("very long, past both edges") << QString(5000, u'8') << bold22 << 40 << L;
    QTest::newRow("very long with blanks") << (sixty + u' ').repeated(50) << italic30 << 40 << R;
    QTest::newRow("accented Latin-1")
        << QString::fromUtf8("été à 300 m, réglé ÀÉÎÕÜ ÿ ø ß ¿¡ «»") << bold22 << 40 << L;
    QTest::newRow("ligature candidates") << "fifty fine flags ffi ffl" << italic30 << 40 << L;
    QTest::newRow("tabs") << "12\t345\t\t6" << bold22 << 40 << L;
    QTest::newRow("line breaks") << "300\r\n12 m\n4" << bold22 << 40 << R;
    QTest::newRow("line breaks, lone CR") << "300\r12 m\r\r4" << italic30 << 40 << L;
    QTest::newRow("line breaks, very long") << (sixty + "\r\n").repeated(80) << bold22 << 40 << L;
    QTest::newRow("line breaks and tabs") << "300\n12\t4" << bold22 << 40 << R;
    QTest::newRow("tabs, very long") << (sixty + "\t").repeated(60) << bold22 << 40 << L;
    QTest::newRow("tabs, italic, on a stop") << "\t\t1234567\t8\t\t\t9" << italic30 << 40 << R;
    QTest::newRow("tabs and beyond Latin-1") << QString::fromUtf8("300\t\u20ac 12\t4") << bold22 << 40 << L;
    QTest::newRow("combining marks") << QString::fromUtf8("e\u0301te\u0301 300 a\u0308\u0323") << bold22 << 40
                                     << L;
    QTest::newRow("surrogate pairs") << QString::fromUtf8("300 \U0001F3AF m \U0001D400") << bold22 << 40 << L;
    QTest::newRow("right to left") << QString::fromUtf8(
                                          "\u05E9\u05DC\u05D5\u05DD 300 \u0645\u0631\u062D\u0628\u0627")
                                   << bold22 << 40 << L;
    QTest::newRow("right to left, very long")
        << QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 300 ").repeated(200) << bold22 << 40 << R;
    QTest::newRow("beyond Latin-1, very long")
        << QString::fromUtf8("\u20ac250 \u2192 \u03a9 ").repeated(300) << bold22 << 40 << L;
    QTest::newRow("other scripts and symbols, very long")
        << QString::fromUtf8("\u8ddd\u96e2 300 \u043c \u03a9\u03bc \u2248 \u00bd \u2116 \u2030 \uac00 ")
               .repeated(100)
        << small << 40 << R;
    QTest::newRow("fallback font") << QString::fromUtf8("\u2603 \u263a 300 \u2665") << bold22 << 40 << L;
    QTest::newRow("control characters") << QString::fromUtf8("12\u0001 3\u200b4\u00ad5") << bold22 << 40 << L;
}

// However long or strange the labels, the strip is, pixel for pixel, the one that measures and
// draws every label whole. Each column's label starts with its own number, so that no two are
// the same; every fifth is raised, every seventh lowered.
void TestStripRenderer::labelsAsDrawnWhole() {
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(int, clicks);
    QFETCH(MarkingDirection, direction);

    StripScene scene = usualStrip(direction);
    scene.clicks = clicks;
    scene.pixelsPerClick = 937.0 / clicks;
    scene.labelFont = font;
    scene.separatorLinesShown = true;
    scene.separatorLineCount = 2;
    for (int row = 0; row < 3; ++row)
        for (int c = 1; c <= clicks; ++c)
            setCell(scene, row, c,
                    QString::number(c * (row + 1)) + text +
                        (c % 5 == 0   ? "h"
                         : c % 7 == 0 ? "b"
                                      : ""));
    const QImage drawn = paintStripPicture(scene);
    const QImage whole = drawnWhole(scene);
    if (drawn != whole) {
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                differing += drawn.pixel(x, y) != whole.pixel(x, y);
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }
}

// Only columns 1 to N count: cells past them neither fill a row nor draw.
void TestStripRenderer::cellsPastTheLastColumn() {
    StripScene scene = usualStrip(MarkingDirection::Leftward);
    scene.separatorLinesShown = true;
    const QImage empty = paintStripPicture(scene);
    for (int row = 0; row < 3; ++row)
        setCell(scene, row, kN + 1, QStringLiteral("250"));
    QCOMPARE(paintStripPicture(scene), empty);
}

void TestStripRenderer::fewClicks_data() {
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("number"); // the only number, or none
    QTest::addColumn<int>("x");

    // Zero clicks: the clicks field already reads "1", so P is 937.
    QTest::newRow("leftward, 0 clicks") << MarkingDirection::Leftward << 0 << "0" << 2;
    QTest::newRow("rightward, 0 clicks") << MarkingDirection::Rightward << 0 << "-1" << 22;
    QTest::newRow("leftward, negative") << MarkingDirection::Leftward << -3 << QString() << 0;
    QTest::newRow("rightward, negative") << MarkingDirection::Rightward << -3 << QString() << 0;
}

// No label is drawn, whatever the table holds; the base layer stays.
void TestStripRenderer::fewClicks() {
    QFETCH(MarkingDirection, direction);
    QFETCH(int, clicks);
    QFETCH(QString, number);
    QFETCH(int, x);

    StripScene scene = usualStrip(direction);
    scene.clicks = clicks;
    scene.pixelsPerClick = clicks == 0 ? 937.0 : 937.0 / clicks;
    scene.separatorLinesShown = true;
    for (int row = 0; row < 3; ++row)
        setCell(scene, row, 1, QStringLiteral("250"));
    const QImage image = paintStripPicture(scene);

    const QRect numbers = inkBox(image, numberBand(0, kW - 1), isDark);
    const QRect carets = inkBox(image, caretBand(0, kW - 1), isDark);
    if (number.isEmpty()) {
        QVERIFY(numbers.isEmpty());
        QVERIFY(carets.isEmpty());
    } else {
        QVERIFY(numbers.left() == x || numbers.left() == x + 1);
        QVERIFY(numbers.right() < x + MeasureText(number, arialBold(7)).width());
        QVERIFY(!carets.isEmpty());
        QVERIFY(carets.right() < x + 20);
    }
    for (int slot : {TopRow, MiddleRow, BottomRow}) {
        const QRgb colour = rgbOf(slot);
        QVERIFY(inkBox(image, image.rect(), [colour](QRgb pixel) { return pixel == colour; }).isEmpty());
    }
    // Empty of labels: the two-row layout's separator line.
    QCOMPARE(image.pixel(500, kH / 2), rgbOf(HorizontalLine));
    QCOMPARE(image.pixel(500, 1), qRgb(0, 0, 0));
    if (direction == MarkingDirection::Leftward)
        QCOMPARE(image.pixel(941, 60), rgbOf(VerticalLine));
}

void TestStripRenderer::absurdValues_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<double>("pixelsPerClick");
    QTest::addColumn<int>("lineWidth");

    QTest::newRow("not a number") << kN << qQNaN() << 8;
    QTest::newRow("infinite") << kN << qInf() << 8;
    QTest::newRow("minus infinite") << kN << -qInf() << 8;
    QTest::newRow("huge") << kN << 1e300 << 8;
    QTest::newRow("negative") << kN << -23.4 << 8;
    QTest::newRow("negative clicks") << -150 << 937.0 / -150 << 8;
    QTest::newRow("line width 0") << kN << 937.0 / kN << 0;
    QTest::newRow("negative line width") << kN << 937.0 / kN << -7;
    QTest::newRow("line wider than the strip") << kN << 937.0 / kN << 5000;
}

// Values that the document refuses before drawing still draw a picture and never crash.
void TestStripRenderer::absurdValues() {
    QFETCH(int, clicks);
    QFETCH(double, pixelsPerClick);
    QFETCH(int, lineWidth);

    StripScene scene = usualStrip(MarkingDirection::Rightward);
    scene.clicks = clicks;
    scene.pixelsPerClick = pixelsPerClick;
    scene.verticalLineWidth = lineWidth;
    scene.horizontalLineWidth = lineWidth;
    scene.separatorLinesShown = true;
    for (int row = 0; row < 3; ++row)
        for (int c = 1; c <= kN; ++c)
            setCell(scene, row, c, QStringLiteral("250h"));
    QCOMPARE(paintStripPicture(scene).size(), QSize(kW, kH));
    const QImage frame = paintSurveyFramePicture(scene);
    QCOMPARE(frame.size(), QSize(kW, kH));
    QCOMPARE(frame.pixel(kW / 2, kH - 2), qRgb(0, 0, 0));
}

void TestStripRenderer::emptyPicture_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("no height") << kW << 0;
    QTest::newRow("negative height") << kW << -5;
    QTest::newRow("no width") << 0 << kH;
}

void TestStripRenderer::emptyPicture() {
    QFETCH(int, width);
    QFETCH(int, height);

    StripScene scene = usualStrip(MarkingDirection::Rightward);
    scene.width = width;
    scene.height = height;
    setCell(scene, 0, 1, QStringLiteral("250"));
    QVERIFY(newStripPicture(scene).isNull());
    QVERIFY(paintStripPicture(scene).isNull());
    QVERIFY(paintSurveyFramePicture(scene).isNull());

    // The base layer draws nothing for such a scene, even on a real picture.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    DrawStripBase(painter, scene);
    painter.end();
    QCOMPARE(image.pixel(10, 1), QColor(Qt::gray).rgb());
}

QTEST_MAIN(TestStripRenderer)
#include "tst_striprenderer.moc"
