// The document's undo history without a window: each kind of edit undone and redone, the steps
// it makes and their names, what the views are told, and the modified state following the
// history's clean point through save, undo and redo.
#include "document/StripDocument.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Edit = std::function<void(StripDocument&)>;

// Everything a user sees of a document.
struct Seen {
    QStringList texts;
    MarkingDirection direction;
    QList<QStringList> rows; // rows 0 to 3 of every column
    StripColours swatches;
    StripColours inForce;
    LabelFont font;

    explicit Seen(const StripDocument& d)
        : texts{d.text(StripParameter::Diameter), d.text(StripParameter::Width), d.text(StripParameter::Clicks)},
          direction(d.direction()), inForce(d.coloursInForce()), font(d.labelFont()) {
        for (int r = 0; r <= 3; ++r) {
            QStringList row;
            for (int c = 1; c < d.columnCount(); ++c)
                row << d.cell(c, r);
            rows << row;
        }
        for (int i = 0; i < ColourSlotCount; ++i)
            swatches[i] = d.swatch(ColourSlot(i));
    }
    bool operator==(const Seen&) const = default;
};

// Counts what the views are told.
struct CountingView : StripDocumentView {
    int replaced = 0;
    QList<bool> modified;
    void parameterFilled(StripParameter, const QString&) override {}
    void cellChanged(int, int, const QString&) override {}
    void columnCountChanged(int) override {}
    void swatchChanged(ColourSlot, ColourValue) override {}
    void documentReplaced() override { ++replaced; }
    void modifiedChanged(bool m) override { modified << m; }
};

// 30 mm, 20 mm, 4 clicks, drawn once, every distance cell filled: a document of record.
struct FullTable {
    StripDocument doc;
    CountingView view;
    FullTable() {
        doc.addView(&view);
        doc.setText(StripParameter::Diameter, u"30"_s);
        doc.setText(StripParameter::Width, u"20"_s);
        doc.setText(StripParameter::Clicks, u"4"_s);
        doc.setColumnCount(5);
        doc.applyParameters();
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c)
                doc.setCell(c, r, QString::number(100 * r + c));
        doc.startFresh();
    }
};

TurretFileContent fileContent() {
    TurretFileContent c;
    c.direction = MarkingDirection::Leftward;
    c.diameter = u" 45 "_s;
    c.width = u"25"_s;
    c.clicks = u"3"_s;
    c.clicksPerTurn = 3;
    c.fontName = u"DejaVu Sans"_s;
    c.fontSize = 12;
    c.bold = true;
    c.colours = {1, 2, 3, 4, 5, 6};
    c.rows[0] = {u"7"_s, u"8"_s, u"9"_s};
    return c;
}

} // namespace

class TestDocumentUndo : public QObject {
    Q_OBJECT
private slots:
    void eachEditUndoesAndRedoes_data();
    void eachEditUndoesAndRedoes();
    void cellTypedTwice();
    void undoDuringAnEntryUndoesIt();
    void fieldTypingIsOneStep();
    void cleanPointFollowsSaveUndoRedo();
    void freshHistoryAfterLoad();
    void colourInForceAloneDoesNotModify();
};

void TestDocumentUndo::eachEditUndoesAndRedoes_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("lastName");

    QTest::newRow("a parameter text") << Edit([](StripDocument& d) { d.setText(StripParameter::Width, u"25"_s); })
                                      << 1 << u"la modification de la largeur"_s;
    QTest::newRow("a cell set") << Edit([](StripDocument& d) { d.setCell(2, 1, u"999"_s); }) << 1
                                << u"la saisie d'une distance"_s;
    QTest::newRow("a cell typed key by key") << Edit([](StripDocument& d) {
        d.setCellShown(3, 2, u"5"_s);
        d.setCellShown(3, 2, u"55"_s);
        d.setCellShown(3, 2, u"550"_s);
        d.finishCellEntry();
    }) << 1 << u"la saisie d'une distance"_s;
    QTest::newRow("the direction on a full table")
        << Edit([](StripDocument& d) { d.setDirection(MarkingDirection::Leftward); }) << 1
        << u"le changement de sens du marquage"_s;
    QTest::newRow("the direction and the redraw as one step") << Edit([](StripDocument& d) {
        const StripDocument::Step step(d);
        d.setDirection(MarkingDirection::Leftward);
        d.applyParameters(); // renumbers the click row
    }) << 1 << u"le changement de sens du marquage"_s;
    QTest::newRow("a colour") << Edit([](StripDocument& d) { d.setColour(TopRow, 0x123456); }) << 1
                              << u"le choix de la couleur info haute"_s;
    QTest::newRow("the label font") << Edit([](StripDocument& d) { d.setLabelFont({u"DejaVu Serif"_s, 14, true, true}); })
                                    << 1 << u"le choix de la police"_s;
    QTest::newRow("a smaller count, then the rule") << Edit([](StripDocument& d) {
        d.setText(StripParameter::Clicks, u"2"_s);
        d.applyParameters(); // drops the distances of clicks 2 and 3
    }) << 2 << u"la mise à jour de la bande"_s;
    QTest::newRow("the rule filling a blank") << Edit([](StripDocument& d) {
        d.setText(StripParameter::Clicks, QString());
        d.applyParameters(); // "2" clicks, and the table laid out for them
    }) << 2 << u"la mise à jour de la bande"_s;
    QTest::newRow("New") << Edit([](StripDocument& d) { d.resetForNew(u"40"_s, u"25"_s, u"6"_s); }) << 1
                         << u"le nouveau document"_s;
    QTest::newRow("a file loaded") << Edit([](StripDocument& d) { d.load(fileContent()); }) << 1
                                   << u"l'ouverture du fichier"_s;
}

void TestDocumentUndo::eachEditUndoesAndRedoes() {
    QFETCH(Edit, edit);
    QFETCH(int, steps);
    QFETCH(QString, lastName);
    FullTable f;
    const Seen before(f.doc);
    QVERIFY(!f.doc.canUndo());

    edit(f.doc);
    const Seen after(f.doc);
    QVERIFY(!(after == before));
    QVERIFY(f.doc.modified());
    QCOMPARE(f.doc.undoText(), lastName);

    for (int i = 0; i < steps; ++i) {
        QVERIFY(f.doc.canUndo());
        f.doc.undo();
    }
    QVERIFY(!f.doc.canUndo());
    QCOMPARE(Seen(f.doc), before);
    QVERIFY(!f.doc.modified()); // back at the document of record
    QCOMPARE(f.view.replaced >= steps, true);

    for (int i = 0; i < steps; ++i)
        f.doc.redo();
    QVERIFY(!f.doc.canRedo());
    QCOMPARE(Seen(f.doc), after);
    QCOMPARE(f.doc.undoText(), lastName);
    QVERIFY(f.doc.modified());
}

// The same cell typed in two entries: two steps, undone one at a time.
void TestDocumentUndo::cellTypedTwice() {
    FullTable f;
    f.doc.setCellShown(1, 1, u"1"_s);
    QVERIFY(f.doc.modified()); // the mark shows while the entry is under way
    f.doc.setCellShown(1, 1, u"12"_s);
    f.doc.finishCellEntry();
    f.doc.setCellShown(1, 1, u"3"_s);
    f.doc.finishCellEntry();

    f.doc.undo();
    QCOMPARE(f.doc.cell(1, 1), u"12"_s);
    f.doc.undo();
    QCOMPARE(f.doc.cell(1, 1), u"101"_s);
    QVERIFY(!f.doc.canUndo());
    f.doc.redo();
    QCOMPARE(f.doc.cell(1, 1), u"12"_s);

    // An entry that ends where it began makes no step.
    f.doc.setCellShown(2, 2, u"2020"_s);
    f.doc.setCellShown(2, 2, u"202"_s);
    f.doc.finishCellEntry();
    QCOMPARE(f.doc.undoText(), u"la saisie d'une distance"_s);
    QVERIFY(f.doc.canRedo()); // the redo of "3" is still there
}

// An undo while a cell is being typed finishes the entry and undoes it; any other edit first
// makes it a step of its own.
void TestDocumentUndo::undoDuringAnEntryUndoesIt() {
    FullTable f;
    f.doc.setCellShown(4, 3, u"7"_s);
    QVERIFY(f.doc.canUndo());
    QCOMPARE(f.doc.undoText(), u"la saisie d'une distance"_s);
    f.doc.undo();
    QCOMPARE(f.doc.cell(4, 3), u"304"_s);
    QCOMPARE(f.doc.redoText(), u"la saisie d'une distance"_s);

    f.doc.setCellShown(4, 3, u"8"_s);
    f.doc.setColour(BottomRow, 0x010203);
    f.doc.undo();
    QCOMPARE(f.doc.cell(4, 3), u"8"_s);
    QCOMPARE(f.doc.swatch(BottomRow), f.doc.coloursInForce()[BottomRow]);
    QVERIFY(f.doc.coloursInForce()[BottomRow] != 0x010203);
    f.doc.undo();
    QCOMPARE(f.doc.cell(4, 3), u"304"_s);
}

// Texts typed into one field are one step until the field is left; typed back, no step.
void TestDocumentUndo::fieldTypingIsOneStep() {
    FullTable f;
    f.doc.setText(StripParameter::Diameter, u"3"_s);
    f.doc.setText(StripParameter::Diameter, u"35"_s);
    f.doc.endTyping();
    f.doc.setText(StripParameter::Diameter, u"355"_s);
    f.doc.undo();
    QCOMPARE(f.doc.text(StripParameter::Diameter), u"35"_s);
    f.doc.undo();
    QCOMPARE(f.doc.text(StripParameter::Diameter), u"30"_s);
    QVERIFY(!f.doc.canUndo());

    FullTable g;
    g.doc.setText(StripParameter::Width, u"2"_s);
    g.doc.setText(StripParameter::Width, u"20"_s);
    QVERIFY(!g.doc.canUndo());
    QVERIFY(!g.doc.modified());
}

void TestDocumentUndo::cleanPointFollowsSaveUndoRedo() {
    FullTable f;
    f.view.modified.clear();
    f.doc.setCell(1, 2, u"1"_s);
    f.doc.setCell(1, 2, u"2"_s);
    f.doc.markUnmodified(); // saved with "2"
    QVERIFY(!f.doc.modified());

    f.doc.undo();
    QVERIFY(f.doc.modified());
    f.doc.redo();
    QVERIFY(!f.doc.modified()); // back at what was saved
    f.doc.undo();
    f.doc.undo();
    QVERIFY(f.doc.modified());
    f.doc.redo();
    f.doc.redo();
    QVERIFY(!f.doc.modified());
    QCOMPARE(f.view.modified, (QList<bool>{true, false, true, false, true, false}));

    // A new edit after an undo: the saved state can't be reached again by redo.
    f.doc.undo();
    f.doc.setCell(1, 2, u"9"_s);
    QVERIFY(!f.doc.canRedo());
    QVERIFY(f.doc.modified());

    // A save during an entry saves what is typed, and the entry is a step.
    f.doc.setCellShown(1, 3, u"42"_s);
    f.doc.markUnmodified();
    QVERIFY(!f.doc.modified());
    f.doc.undo();
    QCOMPARE(f.doc.cell(1, 3), u"301"_s);
    QVERIFY(f.doc.modified());
}

void TestDocumentUndo::freshHistoryAfterLoad() {
    FullTable f;
    f.doc.setCell(1, 1, u"5"_s);
    f.doc.load(fileContent());
    f.doc.startFresh();
    QVERIFY(!f.doc.canUndo() && !f.doc.canRedo());
    QVERIFY(!f.doc.modified());
    // What the file gave: trimmed texts, its font and swatches, its distances, its direction.
    QCOMPARE(f.doc.text(StripParameter::Diameter), u"45"_s);
    QCOMPARE(f.doc.labelFont(), (LabelFont{u"DejaVu Sans"_s, 12, true, false}));
    QCOMPARE(f.doc.swatch(VerticalLine), 6);
    QCOMPARE(f.doc.cell(3, 1), u"9"_s);
    QCOMPARE(f.doc.cell(4, 1), QString()); // the distances laid out before are emptied
    QCOMPARE(f.doc.direction(), MarkingDirection::Leftward);
    QVERIFY(f.doc.coloursInForce() == kDefaultStripColours);
}

// A colour chosen that its swatch already shows changes only the colour in force, which the
// file does not save: a step, but nothing to save.
void TestDocumentUndo::colourInForceAloneDoesNotModify() {
    FullTable f;
    f.doc.load(fileContent()); // swatch TopRow 2, unlike the colour in force
    f.doc.startFresh();
    f.doc.setColour(TopRow, 2);
    QVERIFY(f.doc.canUndo());
    QCOMPARE(f.doc.coloursInForce()[TopRow], 2);
    QVERIFY(!f.doc.modified());
    f.doc.setColour(TopRow, 7);
    QVERIFY(f.doc.modified());
    f.doc.undo();
    QVERIFY(!f.doc.modified());
    f.doc.undo();
    QCOMPARE(f.doc.coloursInForce()[TopRow], kDefaultStripColours[TopRow]);
}

QTEST_GUILESS_MAIN(TestDocumentUndo)
#include "tst_documentundo.moc"
