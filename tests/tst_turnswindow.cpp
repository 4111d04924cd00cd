// The main window with a turret of several turns: the turns field and its messages, the click
// numbering choice, the table of every turn and its printout, the strip exported with the later
// turns' labels.
#include "PrintOutput.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Choice = ScriptedDialogs::PrinterChoice;

void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

int columnOfClick(const TfrmMain& w, int click) {
    return w.document().columnOfClick(click, w.document().tableClicks());
}

} // namespace

class TestTurnsWindow : public QObject {
    Q_OBJECT
private slots:
    void controlsNamedAfterTheirCaptions();
    void badTurnsGetTheMessage_data();
    void badTurnsGetTheMessage();
    void twoTurnsInTheTable();
    void numberingChoice();
    void tableAndStripPrinted();
};

void TestTurnsWindow::controlsNamedAfterTheirCaptions() {
    WindowFixture f;
    TfrmMain& w = f.create();
    auto* turns = control<QLineEdit>(w, "edtNbToursTourelle");
    auto* numbering = control<QComboBox>(w, "cbxNumerotation");
    QCOMPARE(turns->text(), u"1"_s);
    QCOMPARE(turns->accessibleName(), u"Nbre de tours de tourelle :"_s);
    QCOMPARE(numbering->accessibleName(), u"Numérotation des clics :"_s);
    QStringList items;
    for (int i = 0; i < numbering->count(); ++i)
        items << numbering->itemText(i);
    QCOMPARE(items, (QStringList{u"Automatique"_s, u"Tous"_s, u"Tous les 2"_s, u"Tous les 5"_s, u"Tous les 10"_s}));
    QCOMPARE(numbering->currentText(), u"Automatique"_s);
    // Each caption is a label whose buddy is its control: its shortcut and the screen reader's
    // name lead to it.
    for (QWidget* widget : std::initializer_list<QWidget*>{turns, numbering}) {
        bool labelled = false;
        for (const QLabel* label : w.findChildren<QLabel*>())
            labelled |= label->buddy() == widget && label->text() == widget->accessibleName();
        QVERIFY(labelled);
        QVERIFY(widget->focusPolicy() & Qt::TabFocus);
    }
}

void TestTurnsWindow::badTurnsGetTheMessage_data() {
    QTest::addColumn<QString>("turns");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << u"deux"_s << u"40"_s << u"'deux' n'est pas une valeur entière correcte."_s;
    QTest::newRow("zero") << u"0"_s << u"40"_s
                          << u"Le nombre de tours de tourelle (0) n'est pas compris entre 1 et 10."_s;
    QTest::newRow("eleven") << u"11"_s << u"40"_s
                            << u"Le nombre de tours de tourelle (11) n'est pas compris entre 1 et 10."_s;
    QTest::newRow("too many clicks") << u"10"_s << u"201"_s
                                     << u"201 clics par tour sur 10 tours font 2010 clics, au-delà du maximum de "
                                        u"2000 clics que le tableau peut tenir."_s;
}

void TestTurnsWindow::badTurnsGetTheMessage() {
    QFETCH(QString, turns);
    QFETCH(QString, clicks);
    QFETCH(QString, message);
    WindowFixture f;
    TfrmMain& w = f.start();
    type(control<QLineEdit>(w, "edtNbClickTourelle"), clicks);
    type(control<QLineEdit>(w, "edtNbToursTourelle"), turns);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QCOMPARE(f.script.errors(), QStringList{message});
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 41);
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
}

void TestTurnsWindow::twoTurnsInTheTable() {
    WindowFixture f;
    TfrmMain& w = f.start();
    auto* grid = control<ClickTable>(w, "SG");
    grid->setCell(columnOfClick(w, 12), 1, u"300"_s);
    type(control<QLineEdit>(w, "edtNbToursTourelle"), u"2"_s);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(grid->colCount(), 81);
    // Leftward: the headings run 79 down to 0, click 12 kept its distance.
    QCOMPARE(grid->cell(1, 0), u"79"_s);
    QCOMPARE(grid->cell(80, 0), u"0"_s);
    QCOMPARE(grid->cell(columnOfClick(w, 12), 1), u"300"_s);
    grid->setCell(columnOfClick(w, 52), 1, u"450"_s);
    QCOMPARE(w.document().cell(columnOfClick(w, 52), 1), u"450"_s);
    // Rightward mirrors every column.
    control<QRadioButton>(w, "rdoDeGaucheADroite")->click();
    QCOMPARE(grid->cell(1, 0), u"0"_s);
    QCOMPARE(grid->cell(53, 1), u"450"_s);
    QCOMPARE(grid->cell(13, 1), u"300"_s);
}

void TestTurnsWindow::numberingChoice() {
    WindowFixture f;
    TfrmMain& w = f.start(u"52,7"_s, u"20"_s, u"100"_s);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    const QImage automatic = control<StripImage>(w, "imaFull")->picture();
    auto* numbering = control<QComboBox>(w, "cbxNumerotation");
    // Chosen from outside (keyboard, screen reader): the document takes it, the strip is drawn
    // again with every click numbered, and one step can undo it.
    numbering->setFocus();
    QTest::keyClick(numbering, Qt::Key_Down);
    QCOMPARE(numbering->currentText(), u"Tous"_s);
    QCOMPARE(w.document().clickNumbering(), ClickNumbering::Every);
    QVERIFY(control<StripImage>(w, "imaFull")->picture() != automatic);
    auto* undo = w.findChild<QAction*>(u"mnuAnnuler"_s);
    QCOMPARE(undo->text(), u"&Annuler le choix de la numérotation des clics"_s);
    undo->trigger();
    QCOMPARE(numbering->currentText(), u"Automatique"_s);
    QVERIFY(f.script.errors().isEmpty());
}

void TestTurnsWindow::tableAndStripPrinted() {
    WindowFixture f;
    TfrmMain& w = f.start();
    type(control<QLineEdit>(w, "edtNbToursTourelle"), u"3"_s);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    auto* grid = control<ClickTable>(w, "SG");
    grid->setCell(columnOfClick(w, 12), 1, u"300"_s);
    grid->setCell(columnOfClick(w, 52), 1, u"450"_s);
    grid->setCell(columnOfClick(w, 92), 3, u"777"_s);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QTemporaryDir out;
    QPrinter& device = f.printer.printer();
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setResolution(300);

    // The table printout lists every click of every turn.
    const QString table = out.filePath(u"table.pdf"_s);
    f.script.printers.enqueue(Choice{QString(), table});
    w.mnuPopClick();
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    const QString text = pdfText(table);
    for (const QString& line : {u"119 -"_s, u"92 -"_s, u"52 -"_s, u"0 -"_s})
        QVERIFY2(text.contains(line), qPrintable(line));
    QVERIFY(text.contains(u"450"_s) && text.contains(u"777"_s));

    // The printed strip carries the later turns' labels, as text.
    const QString strip = out.filePath(u"strip.pdf"_s);
    f.script.printers.enqueue(Choice{QString(), strip});
    control<QPushButton>(w, "btnImprimer")->click();
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    const QString printed = pdfText(strip).simplified();
    QVERIFY2(printed.contains(u"300 T2 450"_s), qPrintable(printed));
    QVERIFY2(printed.contains(u"T3 777"_s), qPrintable(printed));
}

QTEST_MAIN(TestTurnsWindow)
#include "tst_turnswindow.moc"
