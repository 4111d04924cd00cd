// The document held by the main window: applying the strip parameters, the field reaction, the
// change of marking direction, the key released in the table, and the refusal of absurd values.
#include "Failures.h"
#include "MainWindowAccess.h"
#include "WindowFixture.h"
#include "base/Failure.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <cmath>

class TestDocumentState : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty();
    void workedExample();
    void blanksGetDefaults();
    void zeroWidthTakenAsOne();
    void zeroClicksBecomesOne();
    void failuresStopAtTheirStep_data();
    void failuresStopAtTheirStep();
    void decimalCommaAndPointAgree();
    void fieldReactionTrimsAndClears();
    void directionMirrorsTable();
    void directionWithBlankDiameterMirrorsWithoutRedraw();
    void selectingSelectedDirectionChangesNothing();
    void keyReleaseInTableRedraws();
    void clicksCountKeepsDistances();
    void firstStartQuestionsShowRealValues();
    void printButtonFollowsThePicture();
    void absurdValuesRefusedBeforeAllocation_data();
    void absurdValuesRefusedBeforeAllocation();
    void negativeValuesDrawNothing();
    void pastedLineBreaksStayOnOneLine();
};

static void type(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

void TestDocumentState::startsEmpty() {
    WindowFixture f;
    TfrmMain& w = f.create();
    QVERIFY(control<QLineEdit>(w, "edtDiametre")->text().isEmpty());
    QCOMPARE(w.document().clicksPerTurn(), 0);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 74);
    QVERIFY(!control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked());
    QVERIFY(!control<QRadioButton>(w, "rdoDeGaucheADroite")->isChecked());
    QVERIFY(control<QCheckBox>(w, "chkAffichageLigne")->isChecked());
    // The label font New would give, shown in its fields from the start.
    QCOMPARE(w.document().labelFont().name, QStringLiteral("Arial"));
    QCOMPARE(w.document().labelFont().size, 22);
    QCOMPARE(control<StaticText>(w, "sttNomPolice")->text(), QStringLiteral("Arial"));
    QCOMPARE(control<StaticText>(w, "sttTaillePolice")->text(), QStringLiteral("22"));
    QCOMPARE(control<StripImage>(w, "imaFull")->width(), 977);
    QCOMPARE(control<ClickTable>(w, "SG")->toolTip(),
             QStringLiteral("Suffixe h pour écrire plus haut, suffixe b pour écrire plus bas"));
}

void TestDocumentState::workedExample() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("2"));
    w.ApplyStripParameters();
    QCOMPARE(w.document().clicksPerTurn(), 2);
    QVERIFY(std::fabs(w.document().geometry().turretCircumference - 94.2477796076938) < 1e-9);
    QVERIFY(std::fabs(w.document().geometry().stripAspect - 4.71238898038469) < 1e-9);
    QCOMPARE(w.document().geometry().pixelsPerClick, 468.5);
    QCOMPARE(control<StripImage>(w, "imaFull")->imageHeight(), 202);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 3);
    // Leftward after the activation: the row reads 1, 0.
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 0), QStringLiteral("1"));
    QCOMPARE(control<ClickTable>(w, "SG")->cell(2, 0), QStringLiteral("0"));
    QCOMPARE(control<ClickTable>(w, "SG")->cell(0, 0), QStringLiteral("Clic"));
    QCOMPARE(control<ClickTable>(w, "SG")->cell(0, 3), QStringLiteral("Distance"));
    QCOMPARE(control<ColourSwatch>(w, "shpCoulFond")->colour(), kDefaultStripColours[Background]);
    QCOMPARE(control<ColourSwatch>(w, "shpCoulLigneHorizontale")->colour(),
             kDefaultStripColours[HorizontalLine]);
}

void TestDocumentState::blanksGetDefaults() {
    WindowFixture f;
    TfrmMain& w = f.start();
    w.setField(control<QLineEdit>(w, "edtDiametre"), QString());
    w.setField(control<QLineEdit>(w, "edtLargeur"), QStringLiteral("  "));
    w.setField(control<QLineEdit>(w, "edtNbClickTourelle"), QString());
    // A key released in the table redraws, and the drawing's parameters pass fills the blanks.
    control<ClickTable>(w, "SG")->setFocus();
    QTest::keyClick(control<ClickTable>(w, "SG"), Qt::Key_Right);
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), QStringLiteral("30"));
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), QStringLiteral("20"));
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), QStringLiteral("2"));
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
    QVERIFY(f.script.errors().isEmpty());
}

void TestDocumentState::zeroWidthTakenAsOne() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30"), QStringLiteral("0"), QStringLiteral("40"));
    w.ApplyStripParameters();
    QCOMPARE(w.document().geometry().stripAspect, w.document().geometry().turretCircumference);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), QStringLiteral("0"));
    QCOMPARE(control<StripImage>(w, "imaFull")->imageHeight(), 13);
}

void TestDocumentState::zeroClicksBecomesOne() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("0"));
    // The activation's pass: ClicksPerTurn stays 0, the field becomes "1", the grid gets 2 columns.
    QCOMPARE(w.document().clicksPerTurn(), 0);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), QStringLiteral("1"));
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 2);
    QCOMPARE(w.document().geometry().pixelsPerClick, 937.0);
    w.ApplyStripParameters();
    QCOMPARE(w.document().clicksPerTurn(), 1);
}

void TestDocumentState::failuresStopAtTheirStep_data() {
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("clicksAfter");
    QTest::newRow("two zeros") << "30"
                               << "00"
                               << "Division par zéro en virgule flottante." << 0;
    QTest::newRow("zero diameter") << "0"
                                   << "40"
                                   << "Division par zéro en virgule flottante." << 40;
    QTest::newRow("decimal clicks") << "30"
                                    << "2.5"
                                    << "'2.5' n'est pas une valeur entière correcte." << 40;
    QTest::newRow("bad diameter") << "3x"
                                  << "40"
                                  << "'3x' n'est pas une valeur en virgule flottante correcte." << 40;
    QTest::newRow("infinite diameter") << "1e999"
                                       << "40"
                                       << "'1e999' n'est pas une valeur en virgule flottante correcte." << 40;
}

void TestDocumentState::failuresStopAtTheirStep() {
    QFETCH(QString, diameter);
    QFETCH(QString, clicks);
    QFETCH(QString, message);
    QFETCH(int, clicksAfter);
    WindowFixture f;
    TfrmMain& w = f.start();
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
    type(control<QLineEdit>(w, "edtDiametre"), diameter);
    type(control<QLineEdit>(w, "edtNbClickTourelle"), clicks);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QCOMPARE(f.script.errors(), QStringList{message});
    QCOMPARE(f.script.asked.last().title, QStringLiteral("Korvane"));
    // What was set before the failing step stays set; nothing is drawn.
    QCOMPARE(w.document().clicksPerTurn(), clicksAfter);
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
}

void TestDocumentState::decimalCommaAndPointAgree() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30.5"));
    w.ApplyStripParameters();
    const double withPoint = w.document().geometry().turretCircumference;
    type(control<QLineEdit>(w, "edtDiametre"), QStringLiteral("30,5"));
    w.ApplyStripParameters();
    QCOMPARE(w.document().geometry().turretCircumference, withPoint);
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), QStringLiteral("30,5"));
}

void TestDocumentState::fieldReactionTrimsAndClears() {
    WindowFixture f;
    TfrmMain& w = f.start();
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
    control<QLineEdit>(w, "edtLargeur")
        ->setCursorPosition(control<QLineEdit>(w, "edtLargeur")->text().size());
    QTest::keyClick(control<QLineEdit>(w, "edtLargeur"), Qt::Key_Space);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), QStringLiteral("20"));
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
    // Nothing is recalculated by an edit.
    const double aspect = w.document().geometry().stripAspect;
    type(control<QLineEdit>(w, "edtLargeur"), QStringLiteral("10"));
    QCOMPARE(w.document().geometry().stripAspect, aspect);
}

void TestDocumentState::directionMirrorsTable() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("4"));
    control<QRadioButton>(w, "rdoDeGaucheADroite")->click();
    QVERIFY(control<QRadioButton>(w, "rdoDeGaucheADroite")->isChecked());
    const QStringList distances = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                   QStringLiteral("D")};
    for (int c = 1; c <= 4; ++c) {
        control<ClickTable>(w, "SG")->setCell(c, 1, distances[c - 1]);
        control<ClickTable>(w, "SG")->setCell(c, 3, distances[c - 1] + QLatin1Char('3'));
    }
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 0), QStringLiteral("0"));
    control<QRadioButton>(w, "rdoDeDroiteAGauche")->click();
    for (int c = 1; c <= 4; ++c) {
        QCOMPARE(control<ClickTable>(w, "SG")->cell(c, 1), distances[4 - c]);
        QCOMPARE(control<ClickTable>(w, "SG")->cell(c, 3), distances[4 - c] + QLatin1Char('3'));
        QCOMPARE(control<ClickTable>(w, "SG")->cell(c, 0), QString::number(4 - c));
    }
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
}

void TestDocumentState::directionWithBlankDiameterMirrorsWithoutRedraw() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("3"));
    control<ClickTable>(w, "SG")->setCell(1, 2, QStringLiteral("100"));
    w.setField(control<QLineEdit>(w, "edtDiametre"), QString());
    control<QRadioButton>(w, "rdoDeGaucheADroite")->click();
    QCOMPARE(control<ClickTable>(w, "SG")->cell(3, 2), QStringLiteral("100"));
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 0),
             QStringLiteral("2")); // numbering waits for the next pass
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
    QVERIFY(control<QLineEdit>(w, "edtDiametre")->text().isEmpty());
}

void TestDocumentState::selectingSelectedDirectionChangesNothing() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("3"));
    control<ClickTable>(w, "SG")->setCell(1, 1, QStringLiteral("100"));
    control<QRadioButton>(w, "rdoDeDroiteAGauche")->click();
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), QStringLiteral("100"));
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
}

void TestDocumentState::keyReleaseInTableRedraws() {
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    control<ClickTable>(w, "SG")->setCurrentCell(1, 0);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("250"));
    // What has been typed so far is in the cell and on the strip.
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), QStringLiteral("250"));
    const QImage strip = control<StripImage>(w, "imaFull")->picture();
    QVERIFY(!strip.isNull());
    // The top row alone is drawn by the upper pass at level U = (H div 3) * 2 + 5, in the top colour.
    const int H = strip.height();
    const int x = int(std::nearbyint(4.0 + 937.0 / 40)); // column 1, Leftward
    const int tipY = H - ((H / 3) * 2 + 5) + 1;
    QCOMPARE(QColor(strip.pixel(x, tipY)), toQColor(kDefaultStripColours[TopRow]));
}

// The column of the table that holds `click`, by its number in row 0.
static int columnOfClick(ClickTable* grid, int click) {
    for (int k = 1; k < grid->colCount(); ++k)
        if (grid->cell(k, 0) == QString::number(click))
            return k;
    return -1;
}

// A new clicks count keeps every distance at its click; one that would drop distances asks
// first, and "Annuler" puts the count back with the table as it was.
void TestDocumentState::clicksCountKeepsDistances() {
    WindowFixture f;
    TfrmMain& w = f.start(QStringLiteral("52,7"), QStringLiteral("20"), QStringLiteral("100"));
    auto* grid = control<ClickTable>(w, "SG");
    auto* clicks = control<QLineEdit>(w, "edtNbClickTourelle");
    auto* update = control<QPushButton>(w, "btnMAJBandeEtalonnage");
    QVERIFY(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked());
    grid->setCell(columnOfClick(grid, 60), 1, QStringLiteral("450"));
    grid->setCell(columnOfClick(grid, 30), 1, QStringLiteral("300"));
    update->click();

    // Cancelled: the count the table holds comes back in the field, nothing moves.
    type(clicks, QStringLiteral("50"));
    f.script.choices.enqueue(1);
    update->click();
    const auto questions = f.script.ofKind(QStringLiteral("choice"));
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().prompt.contains(QStringLiteral("1 distance, celle du clic 60")),
             qPrintable(questions.first().prompt));
    QCOMPARE(questions.first().initial.toStringList(),
             (QStringList{QStringLiteral("Retirer"), QStringLiteral("Annuler")}));
    QCOMPARE(clicks->text(), QStringLiteral("100"));
    QCOMPARE(grid->colCount(), 101);
    QCOMPARE(grid->cell(columnOfClick(grid, 60), 1), QStringLiteral("450"));
    QCOMPARE(grid->cell(columnOfClick(grid, 30), 1), QStringLiteral("300"));

    // Confirmed: 50 clicks, 300 still at click 30, and no distance at click 10.
    type(clicks, QStringLiteral("50"));
    f.script.choices.enqueue(0);
    update->click();
    QCOMPARE(grid->colCount(), 51);
    QCOMPARE(grid->cell(columnOfClick(grid, 30), 1), QStringLiteral("300"));
    QVERIFY(grid->cell(columnOfClick(grid, 10), 1).isEmpty());

    // Back to 100: click 30 keeps its 300, nothing asked.
    type(clicks, QStringLiteral("100"));
    update->click();
    QCOMPARE(f.script.ofKind(QStringLiteral("choice")).size(), 2);
    QCOMPARE(grid->cell(columnOfClick(grid, 30), 1), QStringLiteral("300"));
    QVERIFY(grid->cell(columnOfClick(grid, 60), 1).isEmpty());
    QVERIFY(f.script.errors().isEmpty());
}

// While the first start's three questions are up, the window behind them shows what it holds:
// no file, the colours in force, the label font; none of its own internals.
void TestDocumentState::firstStartQuestionsShowRealValues() {
    struct Watching : ScriptedDialogs {
        std::function<void()> onInput;
        QString inputBox(QWidget* parent, const QString& title, const QString& prompt,
                         const QString& defaultText) override {
            onInput();
            return ScriptedDialogs::inputBox(parent, title, prompt, defaultText);
        }
    } watching;
    WindowFixture f;
    setDialogs(&watching);
    watching.inputs << QStringLiteral("30") << QStringLiteral("20") << QStringLiteral("40");
    TfrmMain& w = f.create();
    QStringList statuses;
    QList<ColourValue> tops;
    watching.onInput = [&] {
        statuses << control<StaticText>(w, "sttFichier")->text();
        tops << control<ColourSwatch>(w, "shpCoulHaut")->colour();
    };
    w.FormActivate();
    setDialogs(&f.script);
    QCOMPARE(statuses, QStringList(3, QStringLiteral("< pas de fichier >")));
    QCOMPARE(tops, QList<ColourValue>(3, kDefaultStripColours[TopRow]));
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), QStringLiteral("< pas de fichier >"));
    QCOMPARE(control<StaticText>(w, "sttNomPolice")->text(), QStringLiteral("Arial"));
}

// The print button is enabled exactly while a strip or the survey frame is drawn, whatever drew
// it; pressed with nothing drawn, it says so before any dialog.
void TestDocumentState::printButtonFollowsThePicture() {
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* print = control<QPushButton>(w, "btnImprimer");
    QVERIFY(!print->isEnabled());
    // A distance typed in the table draws the strip.
    control<ClickTable>(w, "SG")->setCurrentCell(1, 0);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("250"));
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
    QVERIFY(print->isEnabled());
    // A parameter edited empties the picture.
    type(control<QLineEdit>(w, "edtLargeur"), QStringLiteral("25"));
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
    QVERIFY(!print->isEnabled());
    QVERIFY(failureOf([&] { w.btnImprimerClick(); }).startsWith(QStringLiteral("Il n'y a rien à imprimer")));
    QCOMPARE(f.script.ofKind(QStringLiteral("printerSetup")).size(), 0);
    // The survey frame enables it too.
    control<QCheckBox>(w, "chkTrameManuelle")->click();
    QVERIFY(print->isEnabled());
}

void TestDocumentState::absurdValuesRefusedBeforeAllocation_data() {
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("millions of clicks") << "30"
                                        << "20"
                                        << "5000000"
                                        << "Le nombre de clics par tour";
    QTest::newRow("938 clicks") << "30"
                                << "20"
                                << "938"
                                << "Le nombre de clics par tour";
    QTest::newRow("hex clicks") << "30"
                                << "20"
                                << "$7FFFFFFF"
                                << "Le nombre de clics par tour";
    QTest::newRow("image millions of pixels high") << "0.0001"
                                                   << "100"
                                                   << "40"
                                                   << "La bande demandée";
    QTest::newRow("huge width") << "30"
                                << "1e300"
                                << "40"
                                << "La bande demandée";
}

void TestDocumentState::absurdValuesRefusedBeforeAllocation() {
    QFETCH(QString, diameter);
    QFETCH(QString, width);
    QFETCH(QString, clicks);
    QFETCH(QString, messageStart);
    WindowFixture f;
    TfrmMain& w = f.start();
    type(control<QLineEdit>(w, "edtDiametre"), diameter);
    type(control<QLineEdit>(w, "edtLargeur"), width);
    type(control<QLineEdit>(w, "edtNbClickTourelle"), clicks);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QCOMPARE(f.script.errors().size(), 1);
    QVERIFY2(f.script.errors().first().startsWith(messageStart), qPrintable(f.script.errors().first()));
    QVERIFY(control<ClickTable>(w, "SG")->colCount() <= kMaxClicksPerTurn + 1);
    QVERIFY(control<StripImage>(w, "imaFull")->imageHeight() <= kMaxStripImageHeight);
}

void TestDocumentState::negativeValuesDrawNothing() {
    WindowFixture f;
    TfrmMain& w = f.start();
    type(control<QLineEdit>(w, "edtNbClickTourelle"), QStringLiteral("-5"));
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(w.document().clicksPerTurn(), -5);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 1);
    type(control<QLineEdit>(w, "edtNbClickTourelle"), QStringLiteral("40"));
    type(control<QLineEdit>(w, "edtDiametre"), QStringLiteral("-30"));
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QVERIFY(f.script.errors().isEmpty());
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());
}

void TestDocumentState::pastedLineBreaksStayOnOneLine() {
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    control<ClickTable>(w, "SG")->setCurrentCell(2, 3);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->insert(QStringLiteral("250\r\nm"));
    emit editor->textEdited(editor->text());
    QVERIFY(!control<ClickTable>(w, "SG")->cell(4, 2).contains(QLatin1Char('\n')));
    control<ClickTable>(w, "SG")->setCell(1, 1, QStringLiteral("a\nb"));
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), QStringLiteral("a b"));
}

QTEST_MAIN(TestDocumentState)
#include "tst_documentstate.moc"
