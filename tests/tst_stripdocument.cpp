// The turret document without a window: the parameter rule (its defaults, its geometry, the
// order in which a failure leaves things), the click numbering, the mirror of the distances, the
// scene and the turret content.
#include "Failures.h"
#include "base/Failure.h"
#include "base/NumberRules.h"
#include "document/StripDocument.h"
#include "render/DocumentScene.h"

#include <QtTest>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// Records what the document tells its view; a filled parameter is set back, as the window's
// field reaction does.
struct RecordingView : StripDocumentView {
    StripDocument* doc = nullptr;
    QStringList told;
    void parameterFilled(StripParameter p, const QString& text) override {
        told << u"fill %1 %2"_s.arg(int(p)).arg(text);
        doc->setText(p, text);
    }
    void cellChanged(int, int, const QString&) override {}
    void columnCountChanged(int count) override { told << u"columns %1"_s.arg(count); }
    void swatchChanged(ColourSlot, ColourValue) override {}
    // Questions about distances a smaller count drops, and the answer given.
    QStringList questions;
    bool keepNewCount = true;
    bool confirmDroppedDistances(const QString& question) override {
        questions << question;
        return keepNewCount;
    }
};

struct Document {
    StripDocument doc;
    RecordingView view;
    Document(const QString& diameter, const QString& width, const QString& clicks) {
        view.doc = &doc;
        doc.addView(&view);
        doc.setText(StripParameter::Diameter, diameter);
        doc.setText(StripParameter::Width, width);
        doc.setText(StripParameter::Clicks, clicks);
    }
};

} // namespace

class TestStripDocument : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void failureKeepsEarlierSteps();
    void sameRuleForTextsAlone_data();
    void sameRuleForTextsAlone();
    void numberingAndMirror();
    void distancesKeepTheirClicks_data();
    void distancesKeepTheirClicks();
    void sceneAndContent();
};

void TestStripDocument::rule_data() {
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<int>("clicksPerTurn");
    QTest::addColumn<double>("pixelsPerClick");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("clicksAfter");

    QTest::newRow("worked example") << "30" << "20" << "40" << QStringList{u"columns 41"_s} << 40 << 23.425 << 202
                                    << "40";
    QTest::newRow("blanks take the defaults in order")
        << "" << " " << ""
        << QStringList{u"fill 2 2"_s, u"fill 0 30"_s, u"fill 1 20"_s, u"columns 3"_s} << 2 << 468.5 << 202 << "2";
    // "0" clicks: this pass keeps 0 and its numbering; the text is 1 for the next.
    QTest::newRow("zero clicks") << "30" << "20" << "0" << QStringList{u"fill 2 1"_s, u"columns 2"_s} << 0
                                 << 937.0 << 202 << "1";
    QTest::newRow("width 0 counts as 1") << "30" << "0" << "40" << QStringList{u"columns 41"_s} << 40 << 23.425
                                         << 13 << "40";
    QTest::newRow("either decimal mark") << "30,0" << "20.0" << "40" << QStringList{u"columns 41"_s} << 40 << 23.425
                                         << 202 << "40";
}

void TestStripDocument::rule() {
    QFETCH(QString, diameter);
    QFETCH(QString, width);
    QFETCH(QString, clicks);
    QFETCH(QStringList, told);
    QFETCH(int, clicksPerTurn);
    QFETCH(double, pixelsPerClick);
    QFETCH(int, height);
    QFETCH(QString, clicksAfter);
    Document d(diameter, width, clicks);
    d.doc.applyParameters();
    QCOMPARE(d.view.told, told);
    const StripGeometry& g = d.doc.geometry();
    QCOMPARE(g.clicksPerTurn, clicksPerTurn);
    QCOMPARE(g.pixelsPerClick, pixelsPerClick);
    QCOMPARE(g.pictureHeight, height);
    QCOMPARE(d.doc.text(StripParameter::Clicks), clicksAfter);
    QVERIFY(std::fabs(g.turretCircumference - 30 * std::numbers::pi) < 1e-9);
    // The swatches take the colours in force, all but the "0 clic" line's.
    QCOMPARE(d.doc.swatch(TopRow), kDefaultStripColours[TopRow]);
    QCOMPARE(d.doc.swatch(VerticalLine), 0);
}

// A failure ends the rule at its step: what it had set before stays set, nothing after is.
void TestStripDocument::failureKeepsEarlierSteps() {
    Document d(u"30"_s, u"20"_s, u"40"_s);
    d.doc.applyParameters();
    d.doc.setText(StripParameter::Clicks, u"50"_s);
    d.doc.setText(StripParameter::Diameter, u"abc"_s);
    QCOMPARE(failureOf([&] { d.doc.applyParameters(); }),
             u"'abc' n'est pas une valeur en virgule flottante correcte"_s);
    QCOMPARE(d.doc.clicksPerTurn(), 50);
    QCOMPARE(d.doc.cell(1, 0), u"0"_s);
    QCOMPARE(d.doc.columnCount(), 41); // the columns come last
    QCOMPARE(d.doc.geometry().pixelsPerClick, 23.425);

    d.doc.setText(StripParameter::Diameter, u"30"_s);
    d.doc.setText(StripParameter::Width, u"20000"_s);
    QVERIFY(failureOf([&] { d.doc.applyParameters(); }).startsWith(u"La bande demandée"_s));
    QCOMPARE(d.doc.geometry().pixelsPerClick, 18.74); // set before the height is refused
    QCOMPARE(d.doc.geometry().pictureHeight, 202);
}

void TestStripDocument::sameRuleForTextsAlone_data() {
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("clicks");
    QTest::newRow("fine") << "30" << "20" << "40";
    QTest::newRow("blank") << "" << "" << "";
    QTest::newRow("diameter no number") << "abc" << "20" << "40";
    QTest::newRow("clicks no integer") << "30" << "20" << "4.5";
    QTest::newRow("too many clicks") << "30" << "20" << "938";
    QTest::newRow("zero diameter") << "0" << "20" << "40";
    QTest::newRow("too tall") << "1" << "900" << "40";
    QTest::newRow("blanks around") << " 30 " << "\t20" << "40 ";
}

// The drawable check and the height for texts alone are the document's own rule.
void TestStripDocument::sameRuleForTextsAlone() {
    QFETCH(QString, diameter);
    QFETCH(QString, width);
    QFETCH(QString, clicks);
    Document d(NumberRules::trimBlanks(diameter), NumberRules::trimBlanks(width), NumberRules::trimBlanks(clicks));
    const QString inDocument = failureOf([&] { d.doc.applyParameters(); });
    StripGeometry alone;
    const QString forTexts = failureOf([&] { alone = StripDocument::geometryFor(diameter, width, clicks); });
    QCOMPARE(forTexts, inDocument);
    if (inDocument.isEmpty()) {
        QCOMPARE(alone.pictureHeight, d.doc.geometry().pictureHeight);
        QCOMPARE(alone.pixelsPerClick, d.doc.geometry().pixelsPerClick);
    }
    TurretFileContent content;
    content.diameter = diameter;
    content.width = width;
    content.clicks = clicks;
    QCOMPARE(failureOf([&] { StripDocument::checkDrawable(content); }), inDocument);
}

void TestStripDocument::numberingAndMirror() {
    Document d(u"30"_s, u"20"_s, u"4"_s);
    d.doc.applyParameters();
    QStringList numbers;
    for (int c = 1; c <= 4; ++c)
        numbers << d.doc.cell(c, 0);
    QCOMPARE(numbers, (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s}));
    d.doc.setCell(1, 1, u"100"_s); // click 0
    d.doc.setCell(2, 3, u"150"_s); // click 1
    d.doc.setDirection(MarkingDirection::Leftward); // mirrors the distances
    d.doc.applyParameters();
    numbers.clear();
    for (int c = 1; c <= 4; ++c)
        numbers << d.doc.cell(c, 0);
    QCOMPARE(numbers, (QStringList{u"3"_s, u"2"_s, u"1"_s, u"0"_s}));
    // Each distance keeps its click count.
    QCOMPARE(d.doc.cell(4, 1), u"100"_s);
    QCOMPARE(d.doc.cell(3, 3), u"150"_s);
    QCOMPARE(d.doc.cell(1, 1), QString());
}

void TestStripDocument::sceneAndContent() {
    Document d(u"30"_s, u"20"_s, u"3"_s);
    d.doc.applyParameters();
    d.doc.setCell(2, 2, u"250"_s);
    d.doc.setSwatch(MiddleRow, 0x00112233);
    StripColours inForce = kDefaultStripColours;
    inForce[Background] = 0x00010203;
    d.doc.setColoursInForce(inForce);
    const StripAppearance a;
    const StripScene scene = sceneOf(d.doc, MarkingDirection::Rightward, a);
    QCOMPARE(scene.height, 202);
    QCOMPARE(scene.clicks, 3);
    QCOMPARE(scene.rows[1], (QStringList{QString(), u"250"_s, QString()}));
    QCOMPARE(scene.colours[Background], 0x00010203);
    QCOMPARE(scene.colours[MiddleRow], 0x00112233);

    // What is saved reads back to the same document.
    const TurretFileContent saved = d.doc.content();
    const TurretFileContent read = parseTurretFile(serializeTurretFile(saved));
    QCOMPARE(read.rows[1], saved.rows[1]);
    QCOMPARE(read.diameter, u"30"_s);
    QCOMPARE(read.colours[MiddleRow], 0x00112233);
    QCOMPARE(read.fontSize, 22);
    // A clicks text that is no integer can't make a readable file.
    d.doc.setText(StripParameter::Clicks, u"3.5"_s);
    QCOMPARE(failureOf([&] { d.doc.content(); }), u"'3.5' n'est pas une valeur entière correcte"_s);
}

// The column that holds `click` in the table as the document numbers it.
static int columnOfClick(const StripDocument& doc, int click) {
    for (int k = 1; k < doc.columnCount(); ++k)
        if (doc.cell(k, 0) == QString::number(click))
            return k;
    return -1;
}

void TestStripDocument::distancesKeepTheirClicks_data() {
    QTest::addColumn<bool>("leftward");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<bool>("keepNewCount");
    QTest::addColumn<QString>("question"); // a part of the question asked, "" for none
    QTest::addColumn<QString>("clicksAfter");
    QTest::addColumn<QList<int>>("kept"); // the clicks that still hold their distances

    QTest::newRow("leftward, fewer, confirmed")
        << true << u"50"_s << true << u"celles du clic 60"_s << u"50"_s << QList<int>{30, 0};
    QTest::newRow("leftward, fewer, cancelled")
        << true << u"50"_s << false << u"garder 100 clics"_s << u"100"_s << QList<int>{60, 30, 0};
    QTest::newRow("rightward, fewer, confirmed")
        << false << u"50"_s << true << u"2 distances"_s << u"50"_s << QList<int>{30, 0};
    QTest::newRow("leftward, more") << true << u"150"_s << true << QString() << u"150"_s << QList<int>{60, 30, 0};
    QTest::newRow("leftward, fewer, none dropped")
        << true << u"61"_s << true << QString() << u"61"_s << QList<int>{60, 30, 0};
    QTest::newRow("rightward, more") << false << u"150"_s << true << QString() << u"150"_s << QList<int>{60, 30, 0};
}

// A new clicks count keeps every distance at its click; one that would drop some asks first.
void TestStripDocument::distancesKeepTheirClicks() {
    QFETCH(bool, leftward);
    QFETCH(QString, clicks);
    QFETCH(bool, keepNewCount);
    QFETCH(QString, question);
    QFETCH(QString, clicksAfter);
    QFETCH(QList<int>, kept);

    Document d(u"52,7"_s, u"20"_s, u"100"_s);
    d.doc.setDirection(leftward ? MarkingDirection::Leftward : MarkingDirection::Rightward);
    d.doc.applyParameters();
    const QMap<int, QString> given{{60, u"450"_s}, {30, u"300"_s}, {0, u"100"_s}};
    for (auto it = given.begin(); it != given.end(); ++it)
        d.doc.setCell(columnOfClick(d.doc, it.key()), 1, it.value());
    d.doc.setCell(columnOfClick(d.doc, 60), 3, u"900"_s);

    d.view.keepNewCount = keepNewCount;
    d.doc.setText(StripParameter::Clicks, clicks);
    d.doc.applyParameters();

    QCOMPARE(d.view.questions.size(), question.isEmpty() ? 0 : 1);
    if (!question.isEmpty())
        QVERIFY2(d.view.questions.first().contains(question), qPrintable(d.view.questions.first()));
    QCOMPARE(d.doc.text(StripParameter::Clicks), clicksAfter);
    QCOMPARE(d.doc.columnCount(), clicksAfter.toInt() + 1);
    // Every distance kept is at its own click, and no other click holds one.
    int distances = 0;
    for (int k = 1; k < d.doc.columnCount(); ++k)
        for (int r = 1; r <= 3; ++r)
            distances += d.doc.cell(k, r).isEmpty() ? 0 : 1;
    QCOMPARE(distances, int(kept.size()) + (kept.contains(60) ? 1 : 0));
    for (int click : kept) {
        QVERIFY2(columnOfClick(d.doc, click) > 0, qPrintable(QString::number(click)));
        QCOMPARE(d.doc.cell(columnOfClick(d.doc, click), 1), given.value(click));
    }

    // Back to 100 clicks: what was kept is still at its click.
    d.doc.setText(StripParameter::Clicks, u"100"_s);
    d.doc.applyParameters();
    for (int click : kept)
        QCOMPARE(d.doc.cell(columnOfClick(d.doc, click), 1), given.value(click));
}

QTEST_GUILESS_MAIN(TestStripDocument)
#include "tst_stripdocument.moc"
