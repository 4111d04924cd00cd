// Turrets that turn more than once: the turns in the document and its table, the turret file's
// block after the rows, and the labels of later turns on the strip.
#include "Failures.h"
#include "base/Cp1252.h"
#include "document/StripDocument.h"
#include "document/TurretFile.h"
#include "render/DocumentScene.h"
#include "render/StripRenderer.h"
#include "render/SurveyFrame.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A document of 30 mm x 20 mm with the given clicks and turns, the rule applied.
struct Turret {
    StripDocument doc;
    Turret(const QString& clicks, const QString& turns, MarkingDirection direction = MarkingDirection::Leftward) {
        doc.setDirection(direction);
        doc.setText(StripParameter::Diameter, u"30"_s);
        doc.setText(StripParameter::Width, u"20"_s);
        doc.setText(StripParameter::Clicks, clicks);
        doc.setText(StripParameter::Turns, turns);
        doc.applyParameters();
    }
    int column(int click) const { return doc.columnOfClick(click, doc.tableClicks()); }
    void put(int click, int row, const QString& text) { doc.setCell(column(click), row, text); }
    QString at(int click, int row) const { return doc.cell(column(click), row); }
};

QStringList fileLines(const QByteArray& bytes) {
    QStringList lines = Cp1252::decode(bytes).split(u"\r\n"_s);
    lines.removeLast(); // after the last CR LF
    return lines;
}

// A view that declines every question about dropped distances, and keeps them.
struct DecliningView : StripDocumentView {
    StripDocument* doc = nullptr;
    QStringList questions;
    void parameterFilled(StripParameter p, const QString& text) override { doc->setText(p, text); }
    void cellChanged(int, int, const QString&) override {}
    void columnCountChanged(int) override {}
    void swatchChanged(ColourSlot, ColourValue) override {}
    bool confirmDroppedDistances(const QString& question) override {
        questions << question;
        return false;
    }
};

} // namespace

class TestTurns : public QObject {
    Q_OBJECT
private slots:
    void tableHoldsEveryTurn_data();
    void tableHoldsEveryTurn();
    void distancesKeepTheirClicks();
    void fewerTurnsDeclined();
    void turnsRefused_data();
    void turnsRefused();
    void turnsAndNumberingAreSteps();
    void threeTurnsSaveAndReopen();
    void firstTurnReadsAsOneTurnFile();
    void oneTurnFileHasNoBlock();
    void badBlocks_data();
    void badBlocks();
    void laterTurnAtItsClickPlace_data();
    void laterTurnAtItsClickPlace();
    void surveyFrameLinePerTurn_data();
    void surveyFrameLinePerTurn();
};

void TestTurns::tableHoldsEveryTurn_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("firstNumbers");
    QTest::addColumn<QString>("lastNumber");
    QTest::newRow("leftward") << int(MarkingDirection::Leftward) << QStringList{u"79"_s, u"78"_s} << u"0"_s;
    QTest::newRow("rightward") << int(MarkingDirection::Rightward) << QStringList{u"0"_s, u"1"_s} << u"79"_s;
}

void TestTurns::tableHoldsEveryTurn() {
    QFETCH(int, direction);
    QFETCH(QStringList, firstNumbers);
    QFETCH(QString, lastNumber);
    Turret t(u"40"_s, u"2"_s, MarkingDirection(direction));
    QCOMPARE(t.doc.columnCount(), 81);
    QCOMPARE(t.doc.totalClicks(), 80);
    QCOMPARE((QStringList{t.doc.cell(1, 0), t.doc.cell(2, 0)}), firstNumbers);
    QCOMPARE(t.doc.cell(80, 0), lastNumber);

    // The mirror keeps every distance at its click, later turns included.
    t.put(52, 1, u"450"_s);
    t.put(3, 3, u"100"_s);
    const int before = t.column(52);
    t.doc.setDirection(direction == int(MarkingDirection::Leftward) ? MarkingDirection::Rightward
                                                                  : MarkingDirection::Leftward);
    t.doc.applyParameters();
    QVERIFY(t.column(52) != before);
    QCOMPARE(t.at(52, 1), u"450"_s);
    QCOMPARE(t.at(3, 3), u"100"_s);
    QCOMPARE(t.doc.cell(t.column(52), 0), u"52"_s);
}

void TestTurns::distancesKeepTheirClicks() {
    Turret t(u"40"_s, u"2"_s);
    t.put(52, 1, u"450"_s);
    t.put(12, 1, u"300"_s);
    // Three turns: more columns, each distance at its click.
    t.doc.setText(StripParameter::Turns, u"3"_s);
    t.doc.applyParameters();
    QCOMPARE(t.doc.columnCount(), 121);
    QCOMPARE(t.at(52, 1), u"450"_s);
    QCOMPARE(t.at(12, 1), u"300"_s);
    // 50 clicks per turn: click 52 is now of the second turn's click 2, and stays click 52.
    t.doc.setText(StripParameter::Clicks, u"50"_s);
    t.doc.applyParameters();
    QCOMPARE(t.at(52, 1), u"450"_s);
    // One turn of 50 drops click 52, after the question (no view here: it goes on).
    QVERIFY(t.doc.droppedDistancesQuestion(50, 1).contains(u"1 tour de tourelle"_s));
    QVERIFY(t.doc.droppedDistancesQuestion(50, 1).contains(u"celle du clic 52"_s));
    t.doc.setText(StripParameter::Turns, u"1"_s);
    t.doc.applyParameters();
    QCOMPARE(t.doc.columnCount(), 51);
    QCOMPARE(t.at(12, 1), u"300"_s);
}

void TestTurns::fewerTurnsDeclined() {
    Turret t(u"40"_s, u"3"_s);
    DecliningView view;
    view.doc = &t.doc;
    t.doc.addView(&view);
    t.put(100, 2, u"1100"_s);
    t.doc.setText(StripParameter::Turns, u"2"_s);
    t.doc.applyParameters();
    QCOMPARE(view.questions.size(), 1);
    QCOMPARE(view.questions.first(),
             u"Avec 2 tours de tourelle, le tableau n'a plus de colonne pour 1 distance, celle du clic 100 : elle "
             u"sera retirée du tableau.\n\nRetirer cette distance, ou annuler et garder 3 tours de tourelle ?"_s);
    // Declined: the turns the table holds come back, the distance stays.
    QCOMPARE(t.doc.text(StripParameter::Turns), u"3"_s);
    QCOMPARE(t.doc.columnCount(), 121);
    QCOMPARE(t.at(100, 2), u"1100"_s);
    t.doc.removeView(&view);
}

void TestTurns::turnsRefused_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("turns");
    QTest::addColumn<QString>("message");
    QTest::newRow("not an integer") << u"40"_s << u"2,5"_s << u"'2,5' n'est pas une valeur entière correcte"_s;
    QTest::newRow("zero") << u"40"_s << u"0"_s
                          << u"Le nombre de tours de tourelle (0) n'est pas compris entre 1 et 10"_s;
    QTest::newRow("eleven") << u"40"_s << u"11"_s
                            << u"Le nombre de tours de tourelle (11) n'est pas compris entre 1 et 10"_s;
    QTest::newRow("negative") << u"40"_s << u"-2"_s
                              << u"Le nombre de tours de tourelle (-2) n'est pas compris entre 1 et 10"_s;
    QTest::newRow("beyond the table") << u"937"_s << u"3"_s
                                      << u"937 clics par tour sur 3 tours font 2811 clics, au-delà du maximum de "
                                         u"2000 clics que le tableau peut tenir"_s;
}

void TestTurns::turnsRefused() {
    QFETCH(QString, clicks);
    QFETCH(QString, turns);
    QFETCH(QString, message);
    Turret t(u"40"_s, u"1"_s);
    t.doc.setText(StripParameter::Clicks, clicks);
    t.doc.setText(StripParameter::Turns, turns);
    QCOMPARE(failureOf([&] { t.doc.applyParameters(); }), message);
    // The table is not touched, and no file is made of such a document.
    QCOMPARE(t.doc.columnCount(), 41);
    QCOMPARE(failureOf([&] { (void)t.doc.content(); }), message);
}

void TestTurns::turnsAndNumberingAreSteps() {
    Turret t(u"40"_s, u"1"_s);
    t.doc.startFresh();
    t.doc.setText(StripParameter::Turns, u"2"_s);
    QCOMPARE(t.doc.undoText(), u"la modification du nombre de tours"_s);
    QVERIFY(t.doc.modified());
    t.doc.setClickNumbering(ClickNumbering::Every5);
    QCOMPARE(t.doc.undoText(), u"le choix de la numérotation des clics"_s);
    QCOMPARE(sceneOf(t.doc, t.doc.direction(), {}).clickNumbering, ClickNumbering::Every5);
    t.doc.undo();
    QCOMPARE(t.doc.clickNumbering(), ClickNumbering::Automatic);
    t.doc.undo();
    QCOMPARE(t.doc.text(StripParameter::Turns), u"1"_s);
    QVERIFY(!t.doc.modified());
}

void TestTurns::threeTurnsSaveAndReopen() {
    for (MarkingDirection direction : {MarkingDirection::Leftward, MarkingDirection::Rightward}) {
        Turret t(u"40"_s, u"3"_s, direction);
        t.put(0, 1, u"100"_s);
        t.put(52, 1, u"450"_s);
        t.put(119, 3, u"1200b"_s);
        t.put(60, 2, u"= 5"_s);
        t.doc.setClickNumbering(ClickNumbering::Every10);
        const QByteArray bytes = serializeTurretFile(t.doc.content());

        Turret back(u"2"_s, u"1"_s);
        back.doc.load(parseTurretFile(bytes));
        back.doc.applyParameters();
        QCOMPARE(back.doc.text(StripParameter::Turns), u"3"_s);
        QCOMPARE(back.doc.columnCount(), 121);
        QCOMPARE(back.doc.clickNumbering(), ClickNumbering::Every10);
        QCOMPARE(back.at(0, 1), u"100"_s);
        QCOMPARE(back.at(52, 1), u"450"_s);
        QCOMPARE(back.at(119, 3), u"1200b"_s);
        QCOMPARE(back.at(60, 2), u"= 5"_s);
        QCOMPARE(serializeTurretFile(back.doc.content()), bytes);
    }
}

void TestTurns::firstTurnReadsAsOneTurnFile() {
    // The same distances of the first turn in a one-turn document: lines 1 to 13 + 3N of the
    // two-turn file are that file's, so a reader that stops after the rows opens the first turn.
    for (MarkingDirection direction : {MarkingDirection::Leftward, MarkingDirection::Rightward}) {
        Turret two(u"40"_s, u"2"_s, direction);
        Turret one(u"40"_s, u"1"_s, direction);
        for (Turret* t : {&two, &one}) {
            t->put(12, 1, u"300"_s);
            t->put(39, 2, u"700"_s);
        }
        two.put(52, 1, u"450"_s);
        const QStringList twoLines = fileLines(serializeTurretFile(two.doc.content()));
        const QStringList oneLines = fileLines(serializeTurretFile(one.doc.content()));
        QCOMPARE(oneLines.size(), 13 + 3 * 40);
        QCOMPARE(twoLines.mid(0, oneLines.size()), oneLines);
        QCOMPARE(twoLines.mid(oneLines.size()), (QStringList{u"[Korvane]"_s, u"tours=2"_s, u"haut.52=450"_s}));
    }
}

void TestTurns::oneTurnFileHasNoBlock() {
    Turret t(u"40"_s, u"1"_s);
    t.put(12, 1, u"300"_s);
    const QStringList lines = fileLines(serializeTurretFile(t.doc.content()));
    QCOMPARE(lines.size(), 13 + 3 * 40);
    // A numbering other than Automatic is the block's only line.
    t.doc.setClickNumbering(ClickNumbering::Every);
    const QStringList numbered = fileLines(serializeTurretFile(t.doc.content()));
    QCOMPARE(numbered.mid(lines.size()), (QStringList{u"[Korvane]"_s, u"numerotation=1"_s}));
    QCOMPARE(parseTurretFile(serializeTurretFile(t.doc.content())).clickNumbering, ClickNumbering::Every);
}

void TestTurns::badBlocks_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<QString>("message");
    const QString head = u"Le bloc « [Korvane] » du fichier tourelle ne peut pas être lu : "_s;
    QTest::newRow("no key") << u"40"_s << QStringList{u"tours 2"_s}
                            << head + u"la ligne « tours 2 » n'est pas de la forme clé=valeur"_s;
    QTest::newRow("twice") << u"40"_s << QStringList{u"tours=2"_s, u"tours=3"_s}
                           << head + u"la clé « tours » y figure deux fois"_s;
    QTest::newRow("turns not an integer") << u"40"_s << QStringList{u"tours=deux"_s}
                                          << u"'deux' n'est pas une valeur entière correcte"_s;
    QTest::newRow("eleven turns") << u"40"_s << QStringList{u"tours=11"_s}
                                  << u"Le nombre de tours de tourelle (11) n'est pas compris entre 1 et 10"_s;
    QTest::newRow("beyond the table") << u"900"_s << QStringList{u"tours=3"_s}
                                      << u"900 clics par tour sur 3 tours font 2700 clics, au-delà du maximum "
                                         u"de 2000 clics que le tableau peut tenir"_s;
    QTest::newRow("cell of the first turn") << u"40"_s << QStringList{u"tours=2"_s, u"haut.12=300"_s}
                                            << head + u"la distance « haut.12 » n'est pas à un clic d'un tour "
                                                      u"après le premier (clics 40 à 79)"_s;
    QTest::newRow("cell past the last turn") << u"40"_s << QStringList{u"tours=2"_s, u"bas.80=300"_s}
                                             << head + u"la distance « bas.80 » n'est pas à un clic d'un tour "
                                                       u"après le premier (clics 40 à 79)"_s;
    QTest::newRow("numbering") << u"40"_s << QStringList{u"numerotation=3"_s}
                               << head + u"la numérotation des clics « 3 » n'est pas 0, 1, 2, 5 ou 10"_s;
    QTest::newRow("over-long cell") << u"40"_s << QStringList{u"tours=2"_s, u"milieu.41="_s + QString(1001, u'x')}
                                    << u"La case de la ligne 2, colonne 42 du tableau compte 1001 caractères et "
                                       u"dépasse le maximum de 1000 caractères"_s;
}

void TestTurns::badBlocks() {
    QFETCH(QString, clicks);
    QFETCH(QStringList, block);
    QFETCH(QString, message);
    QStringList lines{u"droite => gauche"_s, u"30"_s, u"20"_s, clicks, u"Arial"_s, u"22"_s, QString()};
    for (int i = 0; i < 6; ++i)
        lines << u"0"_s;
    for (int i = 0; i < 3 * clicks.toInt(); ++i)
        lines << u"-"_s;
    lines << u"[Korvane]"_s << block;
    const QByteArray bytes = Cp1252::encode(lines.join(u"\r\n"_s) + u"\r\n"_s);
    QCOMPARE(failureOf([&] { parseTurretFile(bytes); }), message);
    // Nothing of such a file reaches a document: it is refused before loading.
    Turret t(u"40"_s, u"1"_s);
    t.put(5, 1, u"kept"_s);
    try {
        t.doc.load(parseTurretFile(bytes));
    } catch (const Failure&) {
    }
    QCOMPARE(t.at(5, 1), u"kept"_s);
}

void TestTurns::laterTurnAtItsClickPlace_data() {
    QTest::addColumn<int>("direction");
    QTest::newRow("leftward") << int(MarkingDirection::Leftward);
    QTest::newRow("rightward") << int(MarkingDirection::Rightward);
}

void TestTurns::laterTurnAtItsClickPlace() {
    QFETCH(int, direction);
    const auto draw = [&](bool first, bool second) {
        Turret t(u"40"_s, u"2"_s, MarkingDirection(direction));
        if (first)
            t.put(12, 1, u"300"_s);
        if (second)
            t.put(52, 1, u"450"_s);
        t.doc.applyParameters();
        StripScene scene = sceneOf(t.doc, t.doc.direction(), {});
        // Only the top row is filled: its labels are drawn in the top row's colour.
        return std::pair{scene, paintStripPicture(scene)};
    };
    const auto [scene, both] = draw(true, true);
    // The scene puts click 52 on the drum position of click 12, with its turn before it.
    const int column = direction == int(MarkingDirection::Leftward) ? 40 - 12 : 12 + 1;
    QCOMPARE(scene.rows[0].at(column - 1), u"300"_s);
    QCOMPARE(scene.laterTurns.at(0)[0].at(column - 1), u"450"_s);

    const QColor top = toQColor(scene.colours[TopRow]);
    const auto ink = [&](const QImage& image, const QRect& area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)) == top)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // The label band of the upper row, clear of the click numbers and the ticks' lower part.
    const QRect band(0, 20, scene.width, scene.height / 2 - 30);
    const QImage alone = draw(true, false).second;
    const QImage secondAlone = draw(false, true).second;
    const QRect first = ink(alone, band);
    const QRect second = ink(secondAlone, band);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Alone, the later turn's label stands where turn 1's would, and is wider ("T2 450").
    QVERIFY(std::abs(first.center().x() - second.center().x()) <= 1);
    QVERIFY(second.width() > first.width());
    // Together: turn 1's label is drawn as it is alone, and the later turn's follows it on its
    // right, beyond a gap, on the same line.
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = 0; x <= first.right() + 2; ++x)
            QCOMPARE(both.pixel(x, y), alone.pixel(x, y));
    const QRect beyond = ink(both, QRect(QPoint(first.right() + 1, band.top()), band.bottomRight()));
    QVERIFY(beyond.left() > first.right() + 2);
    QVERIFY(beyond.width() >= second.width() - 1);
    QVERIFY(std::abs(beyond.top() - first.top()) <= 1);
}

void TestTurns::surveyFrameLinePerTurn_data() {
    QTest::addColumn<int>("turns");
    QTest::newRow("one turn") << 1;
    QTest::newRow("two turns") << 2;
    QTest::newRow("three turns") << 3;
}

void TestTurns::surveyFrameLinePerTurn() {
    QFETCH(int, turns);
    Turret t(u"40"_s, QString::number(turns));
    const StripScene scene = sceneOf(t.doc, t.doc.direction(), {});
    const QImage frame = paintSurveyFramePicture(scene);
    // Between two ticks, from below the numbers to the carets: a black rule where each turn
    // after the first begins, background elsewhere.
    const int x = StripDrawing::nearPixel(10.5 * scene.pixelsPerClick) + 4;
    const int bottom = scene.height - 13;
    const double band = double(bottom - 15) / turns;
    QList<int> rules;
    for (int y = 16; y < bottom; ++y)
        if (qGray(frame.pixel(x, y)) < 60)
            rules << y;
    QList<int> expected;
    for (int k = 1; k < turns; ++k)
        expected << 15 + int(band * k);
    QCOMPARE(rules, expected);
}

QTEST_MAIN(TestTurns)
#include "tst_turns.moc"
