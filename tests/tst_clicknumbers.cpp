#include "StripPixels.h"
#include "WorkedStrip.h"
#include "render/StripDrawing.h"
#include "render/StripRenderer.h"

#include <QFontMetrics>
#include <QTest>
#include <algorithm>

// Which click numbers the strip writes, and the longer carets of the numbered clicks.
namespace {

using namespace WorkedStrip;

StripScene usualStrip(MarkingDirection direction) {
    StripScene scene = WorkedStrip::scene(direction);
    scene.labelFont = labelFontFor(QStringLiteral("Arial"), 22, true, false);
    return scene;
}

} // namespace

Q_DECLARE_METATYPE(StripDrawing::ClickNumbering)

class TestClickNumbers : public QObject {
    Q_OBJECT

private slots:
    void clickNumbering_data();
    void clickNumbering();
};

void TestClickNumbers::clickNumbering_data() {
    using N = StripDrawing::ClickNumbering;
    QTest::addColumn<int>("clicks");
    QTest::addColumn<MarkingDirection>("direction");
    QTest::addColumn<N>("choice");
    QTest::addColumn<int>("step");
    const auto L = MarkingDirection::Leftward;
    const auto R = MarkingDirection::Rightward;
    QTest::newRow("40 clicks: every one") << 40 << L << N::Automatic << 1;
    QTest::newRow("40 clicks rightward: every one") << 40 << R << N::Automatic << 1;
    QTest::newRow("100 clicks: every 2nd") << 100 << L << N::Automatic << 2;
    QTest::newRow("100 clicks rightward: every 2nd") << 100 << R << N::Automatic << 2;
    QTest::newRow("150 clicks: every 5th") << 150 << L << N::Automatic << 5;
    QTest::newRow("40 clicks, every 10th asked") << 40 << L << N::Every10 << 10;
    QTest::newRow("100 clicks, all asked") << 100 << L << N::Every << 1;
}

// Automatic numbering writes every click while the numbers leave room between them, otherwise
// only the multiples of the first step of 2, 5 and 10 that does, 0 included; only the numbers of
// the layout are drawn, and the numbered clicks' carets are longer only when not every click is
// numbered. A strip whose numbers all fit is drawn exactly as before.
void TestClickNumbers::clickNumbering() {
    QFETCH(int, clicks);
    QFETCH(MarkingDirection, direction);
    QFETCH(StripDrawing::ClickNumbering, choice);
    QFETCH(int, step);

    StripScene scene = usualStrip(direction);
    scene.clicks = clicks;
    scene.pixelsPerClick = 937.0 / clicks;
    scene.clickNumbering = choice;
    scene.rows = {}; // no label ticks across the carets' stems
    const int shift = direction == MarkingDirection::Leftward ? 0 : 20;
    QCOMPARE(StripDrawing::clickNumberStep(clicks, scene.pixelsPerClick, direction, shift, choice), step);

    const QList<StripDrawing::NumberedClick> layout =
        StripDrawing::clickNumberLayout(clicks, scene.pixelsPerClick, direction, shift, step);
    QVERIFY(!layout.isEmpty());
    for (const auto& n : layout)
        QCOMPARE(n.number % step, 0);
    QVERIFY(std::any_of(layout.begin(), layout.end(), [](const auto& n) { return n.number == 0; }));
    if (choice == StripDrawing::ClickNumbering::Automatic)
        for (qsizetype k = 1; k < layout.size(); ++k)
            QVERIFY2(layout[k - 1].x + layout[k - 1].width < layout[k].x, qPrintable(QString::number(k)));

    const QImage image = paintStripPicture(scene);
    // Ink in every numbered cell; the band between two numbered cells holds nothing.
    for (qsizetype k = 0; k < layout.size(); ++k) {
        const auto& n = layout[k];
        QVERIFY(!inkBox(image, numberBand(n.x, n.x + n.width - 1), isDark).isEmpty());
        if (k > 0 && step > 1) {
            const int from = layout[k - 1].x + layout[k - 1].width + 1;
            QCOMPARE(inkBox(image, numberBand(from, n.x - 2), isDark), QRect());
        }
    }
    // The carets' stems rise above the carets' tips only at the numbered clicks.
    const QFontMetrics caret(arialBoldPixels(19));
    const int tip = kH - 13 + caret.ascent() + caret.tightBoundingRect(QStringLiteral("^")).top();
    const QRect stems(QPoint(0, tip - 4), QPoint(kW - 1, tip - 2));
    const QRect stemInk = inkBox(image, stems, isDark);
    if (step == 1) {
        QCOMPARE(stemInk, QRect());
        scene.clickNumbering = StripDrawing::ClickNumbering::Every;
        QCOMPARE(image, paintStripPicture(scene));
    } else {
        int columns = 0;
        for (int x = 0; x < kW; ++x)
            columns += !inkBox(image, QRect(x, tip - 4, 1, 3), isDark).isEmpty();
        QCOMPARE(columns, int(layout.size()));
    }
}

QTEST_MAIN(TestClickNumbers)
#include "tst_clicknumbers.moc"
