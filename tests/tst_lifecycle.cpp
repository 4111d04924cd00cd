// Start-up and the main window's life: the first start, a restart with a last file (current
// layout, older layout, unreadable), the window's bounds, the menu, the activation that runs
// once, quitting an unchanged document without a question, and the single-instance lock.
#include "MainWindowAccess.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "base/NumberRules.h"
#include "app/SingleInstance.h"
#include "base/Failure.h"
#include "help/TfrmAbout.h"
#include "help/TfrmAide.h"
#include "print/TfrmCalibration.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The settings file of a first start, byte for byte (Windows-1252, CR LF).
const QByteArray kFirstStartSettings = "[Fenetre]\r\n"
                                       "Haut=1\r\n"
                                       "Gauche=1\r\n"
                                       "Hauteur=768\r\n"
                                       "Largeur=1024\r\n"
                                       "\r\n"
                                       "[Couleurs]\r\n"
                                       "CouleurDeFond=$00DFFFFF\r\n"
                                       "CouleurHaut=$00006C00\r\n"
                                       "CouleurMilieu=$00404080\r\n"
                                       "CouleurBas=$00930000\r\n"
                                       "CouleurLigneHorizontale=$00DD0000\r\n"
                                       "CouleurLigneVerticale=$005BEE96\r\n"
                                       "\r\n"
                                       "[LigneHorizontale]\r\n"
                                       "Affichage=1\r\n"
                                       "NbLignesAfficher=1\r\n"
                                       "Epaisseur=8\r\n"
                                       "\r\n"
                                       "[LigneVerticale]\r\n"
                                       "Epaisseur=8\r\n"
                                       "\r\n"
                                       "[DernierFichier]\r\n"
                                       "Nom=\r\n"
                                       "\r\n"
                                       "[CalibrationImpression]\r\n"
                                       "Derni\xe8reCalibrationComplete=1\r\n"
                                       "CoefficientCalibrationEnCours=1\r\n";

const QString kTitle =
    u"Programme dédié à la réalisation de bande d'étalonnage de tourelle de hausse  -  version 1.4"_s;
const QString kNoFile = u"< pas de fichier >"_s;

// The first-start settings with some values replaced, e.g. {"Nom=", "Nom=/x.clc"}.
QByteArray settingsWith(const QList<std::pair<QByteArray, QByteArray>>& replacements) {
    QByteArray text = kFirstStartSettings;
    for (const auto& [from, to] : replacements) {
        const QByteArray line = "\r\n" + from + "\r\n";
        Q_ASSERT(text.contains(line));
        text.replace(line, "\r\n" + to + "\r\n");
    }
    return text;
}

// The three input boxes of the activation, as the user sees them.
void verifyStartupInputBoxes(const ScriptedDialogs& script) {
    const QList<ScriptedDialogs::Asked> inputs = script.ofKind(u"input"_s);
    QCOMPARE(inputs.size(), 3);
    QCOMPARE(inputs[0].title, u"Diamètre"_s);
    QCOMPARE(inputs[0].prompt,
             u"Quel est le diamètre de la tourelle en mm (valeur entière ou décimale) : "_s);
    QCOMPARE(inputs[1].title, u"Largeur"_s);
    QCOMPARE(inputs[1].prompt, u"Quelle est la largeur de la bande en mm (valeur entière ou décimale) : "_s);
    QCOMPARE(inputs[2].title, u"Clic"_s);
    QCOMPARE(inputs[2].prompt, u"Quel est le nombre de clics pour un tour de tourelle (valeur entière) : "_s);
}

// Runs the window's activation the way the platform does: an activation event, then the
// queued reaction.
void activate(TfrmMain& w) {
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activation);
    QCoreApplication::processEvents();
}

} // namespace

class TestLifecycle : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesSettingsFile();
    void firstStartWindow();
    void activationAnswers_data();
    void activationAnswers();
    void separatorLinesFromSettings_data();
    void separatorLinesFromSettings();
    void restartReloadsLastFile();
    void restartRewritesOlderLayout();
    void restartWithUnreadableLastFile_data();
    void restartWithUnreadableLastFile();
    void settingsSurviveStartsThatStopEarly_data();
    void settingsSurviveStartsThatStopEarly();
    void windowBoundsFromSettings_data();
    void windowBoundsFromSettings();
    void windowBoundsSavedAtExit();
    void minimumSizeAndMaximise();
    void clickTableRowsShowWhole();
    void menuEntries_data();
    void menuEntries();
    void captionsReadCorrectly();
    void visibleTextsWellFormed();
    void shortcutsReachTheirCommands_data();
    void shortcutsReachTheirCommands();
    void activationRunsOnce();
    void quitAsksNoQuestion_data();
    void quitAsksNoQuestion();
    void secondInstanceRefused();
    void lockTakenOver_data();
    void lockTakenOver();
    void lockUnavailable_data();
    void lockUnavailable();
};

void TestLifecycle::firstStartCreatesSettingsFile() {
    WindowFixture f;
    f.create();
    QCOMPARE(readBytes(f.path(u"Korvane.ini"_s)), kFirstStartSettings);
    QVERIFY(!QFile::exists(f.path(u"Old.ini"_s)));
}

void TestLifecycle::firstStartWindow() {
    WindowFixture f;
    TfrmMain& w = f.start(u"30"_s, u"20"_s, u"40"_s);

    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    verifyStartupInputBoxes(f.script);
    QCOMPARE(w.windowTitle(), kTitle);
    QCOMPARE(w.pos(), QPoint(1, 1));
    QCOMPARE(w.size(), QSize(1024, 768));

    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"30"_s);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), u"20"_s);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), u"40"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 41);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(0, 0), u"Clic"_s);
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(control<ClickTable>(w, "SG")->cell(0, r), u"Distance"_s);
    QVERIFY(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked());
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 0), u"39"_s);

    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), kNoFile);
    QVERIFY(!control<QPushButton>(w, "btnImprimer")->isEnabled());
    QVERIFY(w.document().currentFilePath().isEmpty());
    // The strip stays blank until the user asks for a drawing.
    QVERIFY(control<StripImage>(w, "imaFull")->picture().isNull());

    QVERIFY(control<QCheckBox>(w, "chkAffichageLigne")->isChecked());
    QVERIFY(control<QRadioButton>(w, "rdo1_ligne")->isChecked());
    QCOMPARE(control<StaticText>(w, "sttEpaisseurLigneHorizontale")->text(), u"8"_s);
    QCOMPARE(control<UpDown>(w, "UpDownLigneHorizontale")->position(), 8);
    QCOMPARE(control<StaticText>(w, "sttEpaisseurLigneVerticale")->text(), u"8"_s);
    QCOMPARE(control<UpDown>(w, "UpDownLigneVerticale0clic")->position(), 8);
    QCOMPARE(control<ColourSwatch>(w, "shpCoulLigneVertical")->colour(), 0x005BEE96);
    QCOMPARE(w.state().Calibration.coefficient(), 1.0);

    QCOMPARE(w.focusWidget(), control<QPushButton>(w, "btnMAJBandeEtalonnage"));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(control<QPushButton>(w, "btnMAJBandeEtalonnage")->hasFocus());
}

void TestLifecycle::activationAnswers_data() {
    QTest::addColumn<QStringList>("answers"); // fewer than three: the others are cancelled
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("error");

    QTest::newRow("typed") << QStringList{u"35,5"_s, u"18"_s, u"12"_s}
                           << QStringList{u"35,5"_s, u"18"_s, u"12"_s} << QString();
    QTest::newRow("blanks trimmed") << QStringList{u" 35 "_s, u"18 "_s, u" 12"_s}
                                    << QStringList{u"35"_s, u"18"_s, u"12"_s} << QString();
    QTest::newRow("clicks cancelled")
        << QStringList{u"30"_s, u"20"_s} << QStringList{u"30"_s, u"20"_s, QString()}
        << u"'' n'est pas une valeur entière correcte."_s;
    QTest::newRow("clicks not integer")
        << QStringList{u"30"_s, u"20"_s, u"douze"_s} << QStringList{u"30"_s, u"20"_s, u"douze"_s}
        << u"'douze' n'est pas une valeur entière correcte."_s;
}

void TestLifecycle::activationAnswers() {
    QFETCH(QStringList, answers);
    QFETCH(QStringList, fields);
    QFETCH(QString, error);

    WindowFixture f;
    for (const QString& a : answers)
        f.script.inputs << a;
    TfrmMain& w = f.create();
    activate(w);

    verifyStartupInputBoxes(f.script);
    QCOMPARE((QStringList{control<QLineEdit>(w, "edtDiametre")->text(),
                          control<QLineEdit>(w, "edtLargeur")->text(),
                          control<QLineEdit>(w, "edtNbClickTourelle")->text()}),
             fields);
    QCOMPARE(f.script.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    if (error.isEmpty())
        QCOMPARE(control<ClickTable>(w, "SG")->colCount(), fields[2].toInt() + 1);
}

void TestLifecycle::separatorLinesFromSettings_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("1") << QByteArray("Affichage=1") << true;
    QTest::newRow("0") << QByteArray("Affichage=0") << false;
    QTest::newRow("missing") << QByteArray("NbLignesAfficher=1") << false;
}

void TestLifecycle::separatorLinesFromSettings() {
    QFETCH(QByteArray, line);
    QFETCH(bool, ticked);
    WindowFixture f;
    // "missing" drops the Affichage line by writing the next line over it.
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Affichage=1", line}}));
    TfrmMain& w = f.start();
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(control<QCheckBox>(w, "chkAffichageLigne")->isChecked(), ticked);
}

void TestLifecycle::restartReloadsLastFile() {
    WindowFixture f;
    const QString last = f.path(u"reference.clc"_s);
    writeBytes(last, fixture(u"reference.clc"_s));
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Nom=", "Nom=" + last.toUtf8()}}));

    TfrmMain& w = f.create();
    activate(w);

    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    QVERIFY(f.script.ofKind(u"input"_s).isEmpty());
    QCOMPARE(w.document().currentFilePath(), last);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"reference.clc"_s);
    QVERIFY(control<QPushButton>(w, "btnImprimer")->isEnabled());
    QVERIFY(control<QRadioButton>(w, "rdoDeGaucheADroite")->isChecked());
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"30"_s);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), u"20"_s);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), u"2"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 3);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), u"100"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(2, 1), u"150"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 2), QString());
    QCOMPARE(w.document().labelFont().name, u"Arial"_s);
    QCOMPARE(w.document().labelFont().size, 22);
    // Drawn at once, in the strip's proportions.
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
    QCOMPARE(control<StripImage>(w, "imaFull")->picture().width(), 977);
    QCOMPARE(control<StripImage>(w, "imaFull")->picture().height(),
             control<StripImage>(w, "imaFull")->imageHeight());
    // A file in the current layout is not written back.
    QCOMPARE(readBytes(last), fixture(u"reference.clc"_s));
}

void TestLifecycle::restartRewritesOlderLayout() {
    WindowFixture f;
    const QString last = f.path(u"ancien.clc"_s);
    writeBytes(last, fixture(u"legacy.clc"_s));
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Nom=", "Nom=" + last.toUtf8()}}));

    TfrmMain& w = f.create();
    activate(w);

    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    QVERIFY(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked());
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"30"_s);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), u"3"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), u"250 m à plat"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(3, 3), u"400 m"_s);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"ancien.clc"_s);
    QVERIFY(!w.document().legacyFormatLoaded());
    // Written back in the current layout: the direction line first, the rest as it was.
    QCOMPARE(readBytes(last), "droite => gauche\r\n" + fixture(u"legacy.clc"_s));
}

void TestLifecycle::restartWithUnreadableLastFile_data() {
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << QByteArray() << u"Fichier introuvable : « %1 »."_s;
    // Direction and diameter are good: nothing of them may reach the window.
    QTest::newRow("bad clicks line") << QByteArray("gauche => droite\r\n99\r\n77\r\nx\r\nArial\r\n22\r\n\r\n")
                                     << u"'x' n'est pas une valeur entière correcte."_s;
}

void TestLifecycle::restartWithUnreadableLastFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    WindowFixture f;
    const QString last = f.path(u"perdu.clc"_s);
    if (!content.isEmpty())
        writeBytes(last, content);
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Nom=", "Nom=" + last.toUtf8()}}));

    f.script.inputs << u"30"_s << u"20"_s << u"40"_s;
    TfrmMain& w = f.create();
    activate(w);

    // Reported, then the start goes on as one without a last file.
    QCOMPARE(f.script.errors(), QStringList{error.contains(u"%1"_s) ? error.arg(last) : error});
    QCOMPARE(f.script.asked.first().kind, u"error"_s);
    verifyStartupInputBoxes(f.script);
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"30"_s);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), u"20"_s);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), u"40"_s);
    QVERIFY(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked());
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 41);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(0, 1), u"Distance"_s);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), kNoFile);
    QVERIFY(!control<QPushButton>(w, "btnImprimer")->isEnabled());
    QCOMPARE(w.document().currentFilePath(), last);

    // The stored path stays, so that a later start tries the file again; the file is untouched.
    f.window.reset();
    QVERIFY(readBytes(f.path(u"Korvane.ini"_s)).contains("\r\nNom=" + last.toUtf8() + "\r\n"));
    QCOMPARE(QFile::exists(last), !content.isEmpty());
    if (!content.isEmpty())
        QCOMPARE(readBytes(last), content);
}

void TestLifecycle::settingsSurviveStartsThatStopEarly_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("lastFileContent"); // empty: no last file on disk
    // Every input box cancelled: the clicks field is empty, the activation stops there.
    QTest::newRow("input boxes cancelled") << QStringList() << QString();
    QTest::newRow("clicks answer not a number") << QStringList{u"30"_s, u"20"_s, u"beaucoup"_s} << QString();
    // A last file whose diameter is not a number: the activation stops while applying it.
    QTest::newRow("last file with a bad diameter")
        << QStringList()
        << u"droite => gauche\r\ntrente\r\n20\r\n2\r\nArial\r\n22\r\n\r\n"
           "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n-\r\n-\r\n-\r\n-\r\n-\r\n-\r\n"_s;
}

void TestLifecycle::settingsSurviveStartsThatStopEarly() {
    QFETCH(QStringList, answers);
    QFETCH(QString, lastFileContent);
    WindowFixture f;
    const QString last = f.path(u"tourelle.clc"_s);
    if (!lastFileContent.isEmpty())
        writeBytes(last, lastFileContent.toLatin1());
    const QByteArray stored =
        settingsWith({{"Nom=", "Nom=" + last.toUtf8()},
                      {"Derni\xe8reCalibrationComplete=1", "Derni\xe8reCalibrationComplete=1.3901"},
                      {"CoefficientCalibrationEnCours=1", "CoefficientCalibrationEnCours=1.39"}});
    writeBytes(f.path(u"Korvane.ini"_s), stored);

    // Three starts in a row that each stop early, each ended by quitting.
    for (int run = 0; run < 3; ++run) {
        f.script.inputs = QQueue<QString>();
        for (const QString& a : answers)
            f.script.inputs << a;
        TfrmMain& w = f.create();
        bool stopped = !f.script.errors().isEmpty();
        try {
            w.FormActivate();
        } catch (const Failure&) {
            stopped = true;
        }
        QVERIFY(stopped || !f.script.errors().isEmpty()); // the start did stop early
        // Whatever stopped the activation, the stored values were all read...
        QCOMPARE(w.document().currentFilePath(), last);
        // The coefficient's text is kept with the locale's decimal mark.
        QCOMPARE(w.state().Calibration.coefficientText(), u"1"_s + NumberRules::decimalSeparator() + u"39"_s);
        QCOMPARE(w.state().Calibration.coefficient(), 1.39);
        QCOMPARE(w.state().Calibration.lastFullText(), u"1.3901"_s);
        QCOMPARE(control<StaticText>(w, "sttEpaisseurLigneHorizontale")->text(), u"8"_s);
        QCOMPARE(control<UpDown>(w, "UpDownLigneVerticale0clic")->position(), 8);
        f.script.asked.clear();
        f.window.reset();
    }
    // ...and are still stored as they were (the colours in the decimal form every exit writes).
    const QByteArray saved = readBytes(f.path(u"Korvane.ini"_s));
    for (const QByteArray& line :
         {QByteArray("\r\nNom=") + last.toUtf8() + "\r\n",
          QByteArray("\r\nDerni\xe8reCalibrationComplete=1.3901\r\n"),
          QByteArray("\r\nCoefficientCalibrationEnCours=1") + QString(NumberRules::decimalSeparator()).toLatin1() +
              "39\r\n",
          QByteArray("[LigneHorizontale]\r\nAffichage=1\r\nNbLignesAfficher=1\r\nEpaisseur=8\r\n"),
          QByteArray("[LigneVerticale]\r\nEpaisseur=8\r\n")})
        QVERIFY2(saved.contains(line), saved.constData());
}

void TestLifecycle::windowBoundsFromSettings_data() {
    QTest::addColumn<QByteArray>("height");
    QTest::addColumn<QByteArray>("width");
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QByteArray("900") << QByteArray("1100") << QSize(1100, 900);
    QTest::newRow("below the minimum") << QByteArray("500") << QByteArray("800") << QSize(1024, 768);
}

void TestLifecycle::windowBoundsFromSettings() {
    QFETCH(QByteArray, height);
    QFETCH(QByteArray, width);
    QFETCH(QSize, size);
    WindowFixture f;
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Haut=1", "Haut=40"},
                                                       {"Gauche=1", "Gauche=$1E"},
                                                       {"Hauteur=768", "Hauteur=" + height},
                                                       {"Largeur=1024", "Largeur=" + width}}));
    TfrmMain& w = f.create();
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(w.pos(), QPoint(30, 40));
    QCOMPARE(w.size(), size);
}

void TestLifecycle::windowBoundsSavedAtExit() {
    WindowFixture f;
    TfrmMain& w = f.start();
    w.move(50, 60);
    w.resize(1200, 900);
    f.window.reset();
    const QByteArray saved = readBytes(f.path(u"Korvane.ini"_s));
    QVERIFY(saved.startsWith("[Fenetre]\r\nHaut=60\r\nGauche=50\r\nHauteur=900\r\nLargeur=1200\r\n"));
    // Colours are written back as plain decimal numbers.
    QVERIFY(saved.contains("\r\nCouleurDeFond=14680063\r\n"));
}

void TestLifecycle::minimumSizeAndMaximise() {
    WindowFixture f;
    TfrmMain& w = f.start();
    QCOMPARE(w.minimumSize(), QSize(1024, 768));
    w.resize(800, 600);
    QCOMPARE(w.size(), QSize(1024, 768));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

    // Maximised at exit, the settings keep the normal bounds, the position included.
    w.move(40, 30);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(w.isMaximized());
    QTRY_VERIFY(w.width() > 1024);
    f.window.reset();
    const QByteArray saved = readBytes(f.path(u"Korvane.ini"_s));
    QVERIFY2(saved.startsWith("[Fenetre]\r\nHaut=30\r\nGauche=40\r\nHauteur=768\r\nLargeur=1024\r\n"),
             saved.constData());
}

void TestLifecycle::clickTableRowsShowWhole() {
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* table = control<ClickTable>(w, "SG");
    for (int r = 0; r < ClickTable::kRows; ++r)
        QCOMPARE(table->rowHeight(r), 17);
    // All four rows show whole above the horizontal scroll bar.
    const int lastRowBottom = table->rowViewportPosition(ClickTable::kRows - 1) + 17;
    QVERIFY(table->viewport()->height() >= lastRowBottom);
    const int barTop = table->horizontalScrollBar()->mapTo(table, QPoint(0, 0)).y();
    QVERIFY(table->viewport()->mapTo(table, QPoint(0, lastRowBottom)).y() <= barTop);
}

void TestLifecycle::menuEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("calibrate") << u"mnuCalibrerImpression"_s << u"Calibrer l'impression..."_s << QKeySequence();
    QTest::newRow("new") << u"mnuNouveau"_s << u"Nouveau..."_s << QKeySequence(u"Ctrl+N"_s);
    QTest::newRow("open") << u"mnuOuvrir"_s << u"Ouvrir..."_s << QKeySequence(u"Ctrl+O"_s);
    QTest::newRow("save") << u"mnuSauvegarder"_s << u"Sauvegarder"_s << QKeySequence(u"Ctrl+S"_s);
    QTest::newRow("save as") << u"mnuSauvegarderSous"_s << u"Sauvegarder sous..."_s << QKeySequence();
    QTest::newRow("quit") << u"mnuQuitter"_s << u"Quitter le programme"_s << QKeySequence(u"Ctrl+Q"_s);
    QTest::newRow("help") << u"mnuAide"_s << u"Aide..."_s << QKeySequence(u"F1"_s);
    QTest::newRow("about") << u"mnuAPropos"_s << u"À propos..."_s << QKeySequence();
}

void TestLifecycle::menuEntries() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    WindowFixture f;
    TfrmMain& w = f.create();
    auto* action = w.findChild<QAction*>(name);
    QVERIFY(action);
    // The caption as shown, its mnemonic marker left out.
    QCOMPARE(action->text().remove(u'&'), caption);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->shortcuts().size(), shortcut.isEmpty() ? 0 : 1);
}

namespace {

// The program's windows as they are built at start, before anything is shown.
struct ProgramWindows {
    WindowFixture f;
    TfrmMain& main = f.create();
    TfrmCalibration calibration{f.state.Calibration, f.printer};
    TfrmAbout about{f.state.AppVersion};
    TfrmAide help{f.helpDocument(), f.printer};

    QList<const QWidget*> all() const { return {&main, &calibration, &about, &help}; }
};

// The texts a window shows or gives to assistive technology, each with where it comes from.
QList<std::pair<QString, QString>> visibleTexts(const QWidget& window) {
    QList<std::pair<QString, QString>> texts;
    const auto add = [&](const QObject* from, const QString& text) {
        if (!text.isEmpty())
            texts.append({window.objectName() + u'/' + from->objectName(), QString(text).remove(u'&')});
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (auto* group = qobject_cast<const QGroupBox*>(w))
            add(w, group->title());
        if (auto* button = qobject_cast<const QAbstractButton*>(w))
            add(w, button->text());
        if (auto* label = qobject_cast<const QLabel*>(w))
            add(w, label->text());
        add(w, w->toolTip());
        add(w, w->accessibleName());
        add(w, w->accessibleDescription());
    }
    for (const QAction* action : window.findChildren<QAction*>())
        add(action, action->text());
    return texts;
}

// Whether every "(" and "[" of a text is closed, each by its own kind.
bool bracketsBalanced(const QString& text) {
    QString open;
    for (const QChar ch : text) {
        if (ch == u'(' || ch == u'[') {
            open.append(ch);
        } else if (ch == u')' || ch == u']') {
            if (open.isEmpty() || open.back() != (ch == u')' ? u'(' : u'['))
                return false;
            open.chop(1);
        }
    }
    return open.isEmpty();
}

} // namespace

void TestLifecycle::captionsReadCorrectly() {
    // Window, control, whether the caption is that of the label naming the control, caption.
    struct Caption {
        const char* window;
        const char* control;
        bool byLabel;
        QString text;
    };
    const Caption captions[] = {
        {"frmMain", "GroupBox1", false, u"[ Caractéristiques de la bande à imprimer ]"_s},
        {"frmMain", "edtDiametre", true, u"Diamètre du barillet (mm) :"_s},
        {"frmMain", "edtLargeur", true, u"Largeur de la bande (mm) :"_s},
        {"frmMain", "edtNbClickTourelle", true, u"Nbre de clics par tour de tourelle :"_s},
        {"frmMain", "GroupBox2", false, u"[ Gestion des couleurs ]"_s},
        {"frmMain", "RadioGroup2", false, u"[ Marquage des repères ]"_s},
        {"frmMain", "GroupBox3", false, u"[ Lignes de séparation horizontales ]"_s},
        {"frmMain", "chkAffichageLigne", false, u"Afficher les lignes de séparation :"_s},
        {"frmMain", "btnCoulLigne", false, u"Couleur des lignes..."_s},
        {"frmMain", "UpDownLigneHorizontale", true, u"Épaisseur :"_s},
        {"frmMain", "GroupBox5", false, u"[ Ligne verticale \"0 clic\" ]"_s},
        {"frmMain", "btnCoulleurLigneVerticale", false, u"Couleur de la ligne..."_s},
        {"frmMain", "UpDownLigneVerticale0clic", true, u"Épaisseur :"_s},
        {"frmMain", "GroupBox4", false, u"[ Police de caractères ]"_s},
        {"frmMain", "Label6", false, u"Fichier en cours d'utilisation :"_s},
        {"frmCalibration", "Label2", false,
         u"2 - Indiquez la longueur exacte de la ligne bleue imprimée (en millimètres, avec les décimales) :"_s},
        {"frmCalibration", "GroupBox2", false, u"[ * FACULTATIF * Ajustement manuel de la calibration ]"_s},
        {"frmCalibration", "Label6", false,
         u"Vous pouvez affiner ou modifier, si vous le souhaitez, la valeur actuelle de la calibration de "
         u"l'impression inscrite en vert ci-dessus :"_s},
        {"frmCalibration", "Label7", false,
         u"- si vous diminuez cette valeur, vous diminuez les dimensions du document imprimé ;"_s},
        {"frmCalibration", "Label8", false,
         u"- si vous augmentez cette valeur, vous augmentez les dimensions du document imprimé."_s},
    };
    const ProgramWindows windows;
    QStringList wrong;
    for (const Caption& c : captions) {
        const QWidget* window = nullptr;
        for (const QWidget* w : windows.all())
            window = w->objectName() == QLatin1String(c.window) ? w : window;
        QVERIFY2(window, c.window);
        const QWidget* control = window->findChild<QWidget*>(QLatin1String(c.control));
        QVERIFY2(control, c.control);
        QString shown;
        if (c.byLabel) {
            for (const QLabel* label : window->findChildren<QLabel*>())
                shown = label->buddy() == control ? label->text() : shown;
        } else if (auto* group = qobject_cast<const QGroupBox*>(control)) {
            shown = group->title();
        } else if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
            shown = button->text();
        } else if (auto* label = qobject_cast<const QLabel*>(control)) {
            shown = label->text();
        }
        if (shown.remove(u'&') != c.text)
            wrong << u"%1/%2: \"%3\", expected \"%4\""_s.arg(QLatin1String(c.window), QLatin1String(c.control),
                                                              shown, c.text);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QCOMPARE(windows.calibration.windowTitle(), u"Calibration de l'impression"_s);
    QCOMPARE(windows.about.windowTitle(), u"À propos"_s);
}

void TestLifecycle::visibleTextsWellFormed() {
    // Faults a reader sees at once, in every window: a run of blanks inside a text, a bracket
    // left open or closed by the other kind, a lone "A" where French writes "À".
    static const QRegularExpression blanks(u"\\S {2,}\\S"_s);
    static const QRegularExpression loneA(u"(?<![\\w'])A(?![\\w'])"_s);
    const ProgramWindows windows;
    QStringList wrong;
    for (const QWidget* window : windows.all()) {
        const QList<std::pair<QString, QString>> texts = visibleTexts(*window);
        QVERIFY2(!texts.isEmpty(), qPrintable(window->objectName()));
        for (const auto& [where, text] : texts) {
            if (!bracketsBalanced(text) || blanks.match(text).hasMatch() || loneA.match(text).hasMatch())
                wrong << where + u": \""_s + text + u'"';
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void TestLifecycle::shortcutsReachTheirCommands_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+N") << u"mnuNouveau"_s << int(Qt::Key_N) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+O") << u"mnuOuvrir"_s << int(Qt::Key_O) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+S") << u"mnuSauvegarder"_s << int(Qt::Key_S) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Q") << u"mnuQuitter"_s << int(Qt::Key_Q) << int(Qt::ControlModifier);
    QTest::newRow("F1") << u"mnuAide"_s << int(Qt::Key_F1) << int(Qt::NoModifier);
}

void TestLifecycle::shortcutsReachTheirCommands() {
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QSignalSpy triggered(w.findChild<QAction*>(name), &QAction::triggered);
    // From the click table, where the user spends most of the time.
    control<ClickTable>(w, "SG")->setFocus();
    QTest::keyClick(control<ClickTable>(w, "SG"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(triggered.size(), 1);
}

void TestLifecycle::activationRunsOnce() {
    WindowFixture f;
    const QString last = f.path(u"reference.clc"_s);
    writeBytes(last, fixture(u"reference.clc"_s));
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Nom=", "Nom=" + last.toUtf8()}}));
    TfrmMain& w = f.create();
    activate(w);
    QVERIFY(w.activationDone());
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), u"100"_s);

    // Unsaved work, then the user comes back from the help window.
    control<ClickTable>(w, "SG")->setCell(1, 1, u"120"_s);
    w.setTicked(control<QCheckBox>(w, "chkAffichageLigne"), false);
    w.setField(control<QLineEdit>(w, "edtDiametre"), QString());
    activate(w);

    // Nothing reloaded, no direction reset, no input box, the separator-line box as left.
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), u"120"_s);
    QVERIFY(control<QLineEdit>(w, "edtDiametre")->text().isEmpty());
    QVERIFY(control<QRadioButton>(w, "rdoDeGaucheADroite")->isChecked());
    QVERIFY(!control<QCheckBox>(w, "chkAffichageLigne")->isChecked());
    QVERIFY(f.script.asked.isEmpty());
}

void TestLifecycle::quitAsksNoQuestion_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Quitter le programme") << true;
    QTest::newRow("close button") << false;
}

void TestLifecycle::quitAsksNoQuestion() {
    QFETCH(bool, byMenu);
    WindowFixture f;
    const QString last = f.path(u"reference.clc"_s);
    writeBytes(last, fixture(u"reference.clc"_s));
    writeBytes(f.path(u"Korvane.ini"_s), settingsWith({{"Nom=", "Nom=" + last.toUtf8()}}));
    TfrmMain& w = f.create();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(w.activationDone());
    QTRY_COMPARE(control<StaticText>(w, "sttFichier")->text(), u"reference.clc"_s);

    // Nothing changed since the load: nothing to ask, nothing written.
    if (byMenu)
        control<QAction>(w, "mnuQuitter")->trigger();
    else
        w.close();

    QVERIFY(!w.isVisible());
    QVERIFY(f.script.asked.isEmpty());
    QCOMPARE(readBytes(last), fixture(u"reference.clc"_s));
    f.window.reset();
    QVERIFY(readBytes(f.path(u"Korvane.ini"_s)).contains("\r\nNom=" + last.toUtf8() + "\r\n"));
}

void TestLifecycle::secondInstanceRefused() {
    QTemporaryDir dir;
    const QString lock = dir.filePath(u"Korvane.lock"_s);
    {
        SingleInstance first(lock);
        QVERIFY(first.acquired());
        SingleInstance second(lock);
        QVERIFY(!second.acquired());
        QVERIFY(QFile::exists(lock));
    }
    // Released with its holder: the next start runs.
    QVERIFY(!QFile::exists(lock));
    SingleInstance next(lock);
    QVERIFY(next.acquired());
}

// Whatever stands at the lock's place without a running copy holding it is taken over: the start
// goes on, and the lock file then names this process.
void TestLifecycle::lockTakenOver_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("left by a copy that is gone, as after a crash") << u"stale"_s;
    QTest::newRow("naming a running process that holds no lock") << u"running"_s;
    QTest::newRow("empty file") << u"empty"_s;
    QTest::newRow("garbage") << u"garbage"_s;
    QTest::newRow("read-only file") << u"readonly"_s;
    QTest::newRow("empty folder") << u"folder"_s;
    QTest::newRow("named pipe") << u"fifo"_s;
    QTest::newRow("link to nowhere") << u"link"_s;
}

void TestLifecycle::lockTakenOver() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString lock = dir.filePath(u"Korvane.lock"_s);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    if (kind == u"stale") {
        QProcess gone;
        gone.start(u"true"_s, {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        writeBytes(lock, QByteArray::number(pid) + "\nkorvane\n" + host + "\n");
    } else if (kind == u"running") {
        writeBytes(lock, QByteArray::number(QCoreApplication::applicationPid()) + "\nkorvane\n" + host + "\n");
    } else if (kind == u"empty") {
        writeBytes(lock, QByteArray());
    } else if (kind == u"garbage") {
        writeBytes(lock, QByteArray::fromHex("ff0017") + " not a lock\n");
    } else if (kind == u"readonly") {
        writeBytes(lock, "1\n");
        QFile::setPermissions(lock, QFileDevice::ReadOwner);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(lock));
    } else if (kind == u"fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
    } else if (kind == u"link") {
        QVERIFY(QFile::link(dir.filePath(u"nowhere/Korvane.lock"_s), lock));
    }

    {
        SingleInstance instance(lock);
        QCOMPARE(instance.outcome(), SingleInstance::Outcome::Acquired);
        QVERIFY(instance.failure().isEmpty());
        QVERIFY(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
        QCOMPARE(readBytes(lock), QByteArray::number(QCoreApplication::applicationPid()) + "\n");
        // Held now: the next start finds this copy running.
        SingleInstance second(lock);
        QCOMPARE(second.outcome(), SingleInstance::Outcome::HeldByAnother);
    }
    QVERIFY(!QFileInfo::exists(lock));
}

// No lock can be made: the start goes on without one, and says why in French.
void TestLifecycle::lockUnavailable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder with files in it") << u"folder"_s << u"un dossier non vide porte ce nom"_s;
    QTest::newRow("its folder is a file") << u"notdir"_s << u"le dossier n'existe pas"_s;
}

void TestLifecycle::lockUnavailable() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString lock = dir.filePath(u"Korvane.lock"_s);
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(lock));
        writeBytes(lock + u"/somebody's.txt"_s, "keep me");
    } else {
        writeBytes(dir.filePath(u"run"_s), "a file");
        lock = dir.filePath(u"run/Korvane.lock"_s);
    }

    SingleInstance instance(lock);
    QCOMPARE(instance.outcome(), SingleInstance::Outcome::Unavailable);
    QVERIFY(!instance.acquired());
    QCOMPARE(instance.failure(),
             u"Le verrou « %1 » n'a pas pu être créé (%2). Le programme démarre quand même, sans pouvoir "
             "vérifier qu'il n'est pas déjà lancé."_s.arg(lock, reason));
    // What was there is left alone.
    if (kind == u"folder")
        QCOMPARE(readBytes(lock + u"/somebody's.txt"_s), QByteArray("keep me"));
}

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
