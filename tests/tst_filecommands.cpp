// The file commands New, Open, Save and Save As: their dialogs, the extension rule, the current
// file and its status, and what a cancelled dialog or an unreadable file leaves behind.
#include "MainWindowAccess.h"
#include "TestFiles.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kNoFile = u"< pas de fichier >"_s;
const QString kOpenTitle = u"Indiquez le fichier tourelle à ouvrir..."_s;
const QString kSaveTitle = u"Indiquez le fichier tourelle à créer..."_s;
const QString kFilter = u"Fichier tourelle (*.clc)"_s;

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// What the user sees of the document and the current file.
struct Seen {
    QStringList fields;
    bool leftward = false;
    QStringList cells; // every cell, row by row
    QString status;
    QString currentFile;
    bool printEnabled = false;
    QImage strip;
    QList<ColourValue> swatches;
    QString fontName;
    int fontSize = 0;

    explicit Seen(const TfrmMain& w)
        : fields{control<QLineEdit>(w, "edtDiametre")->text(), control<QLineEdit>(w, "edtLargeur")->text(),
                 control<QLineEdit>(w, "edtNbClickTourelle")->text()},
          leftward(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked()),
          status(control<StaticText>(w, "sttFichier")->text()), currentFile(w.document().currentFilePath()),
          printEnabled(control<QPushButton>(w, "btnImprimer")->isEnabled()),
          strip(control<StripImage>(w, "imaFull")->picture()), fontName(w.document().labelFont().name),
          fontSize(w.document().labelFont().size) {
        for (const ColourSwatch* s :
             {control<ColourSwatch>(w, "shpCoulFond"), control<ColourSwatch>(w, "shpCoulHaut"),
              control<ColourSwatch>(w, "shpCoulMilieu"), control<ColourSwatch>(w, "shpCoulBas"),
              control<ColourSwatch>(w, "shpCoulLigneHorizontale"),
              control<ColourSwatch>(w, "shpCoulLigneVertical")})
            swatches << s->colour();
        for (int r = 0; r < ClickTable::kRows; ++r)
            for (int c = 0; c < control<ClickTable>(w, "SG")->colCount(); ++c)
                cells << control<ClickTable>(w, "SG")->cell(c, r);
    }
};

void verifySame(const Seen& after, const Seen& before) {
    QCOMPARE(after.fields, before.fields);
    QCOMPARE(after.leftward, before.leftward);
    QCOMPARE(after.cells, before.cells);
    QCOMPARE(after.status, before.status);
    QCOMPARE(after.currentFile, before.currentFile);
    QCOMPARE(after.printEnabled, before.printEnabled);
    QCOMPARE(after.strip, before.strip);
    QCOMPARE(after.swatches, before.swatches);
    QCOMPARE(after.fontName, before.fontName);
    QCOMPARE(after.fontSize, before.fontSize);
}

// A started window with reference.clc (2 clicks, rightward, top row 100 and 150) opened: a file
// is current, the strip drawn and the print button enabled.
TfrmMain& startWithFile(WindowFixture& f, const QString& name = u"reference.clc"_s) {
    TfrmMain& w = f.start();
    writeBytes(f.path(name), fixture(u"reference.clc"_s));
    f.script.files << f.path(name);
    control<QAction>(w, "mnuOuvrir")->trigger();
    f.script.asked.clear();
    return w;
}

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    void newCommand_data();
    void newCommand();
    void openChosen();
    void openOlderLayoutRewritesIt();
    void openCancelledChangesNothing_data();
    void openCancelledChangesNothing();
    void openFailedReadChangesNothing_data();
    void openFailedReadChangesNothing();
    void saveWithFileCurrent();
    void saveWithoutFileAsksName();
    void saveCancelledChangesNothing();
    void saveAsWritesChosenFile_data();
    void saveAsWritesChosenFile();
    void saveAsCancelledChangesNothing_data();
    void saveAsCancelledChangesNothing();
    void extensionRule_data();
    void extensionRule();
    void clicksNotIntegerRefusedOnSave_data();
    void clicksNotIntegerRefusedOnSave();
    void savedFileReadsBack_data();
    void savedFileReadsBack();
    void savedBytes();
    void namesTheSettingsFileCanHold_data();
    void namesTheSettingsFileCanHold();
};

void TestFileCommands::newCommand_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("frameShown");
    QTest::newRow("no file") << false << false;
    QTest::newRow("file current") << true << false;
    QTest::newRow("file current, survey frame shown") << true << true;
}

void TestFileCommands::newCommand() {
    QFETCH(bool, withFile);
    QFETCH(bool, frameShown);
    WindowFixture f;
    TfrmMain& w = withFile ? startWithFile(f) : f.start();
    const QString before = w.document().currentFilePath();
    const bool leftward = control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked();
    w.setTicked(control<QCheckBox>(w, "chkTrameManuelle"), frameShown);
    f.script.asked.clear();

    f.script.inputs << u"35"_s << u"25"_s << u"10"_s;
    control<QAction>(w, "mnuNouveau")->trigger();

    QVERIFY(f.script.errors().isEmpty());
    const QList<ScriptedDialogs::Asked> inputs = f.script.ofKind(u"input"_s);
    QCOMPARE(inputs.size(), 3);
    QCOMPARE(inputs[0].title, u"Diamètre"_s);
    QCOMPARE(inputs[0].prompt, u"Quel est le diamètre de la tourelle en mm : "_s);
    QCOMPARE(inputs[1].title, u"Largeur"_s);
    QCOMPARE(inputs[1].prompt, u"Quelle est la largeur de la bande en mm : "_s);
    QCOMPARE(inputs[2].title, u"Clic"_s);
    QCOMPARE(inputs[2].prompt, u"Quel est le nombre de clics pour un tour de tourelle : "_s);

    // New keeps the current file; the status says there is none.
    QCOMPARE(w.document().currentFilePath(), before);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), kNoFile);
    // The print button follows the picture (a survey frame unticked draws the strip again).
    QCOMPARE(control<QPushButton>(w, "btnImprimer")->isEnabled(),
             !control<StripImage>(w, "imaFull")->picture().isNull());
    QCOMPARE(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked(), leftward);
    QVERIFY(!control<QCheckBox>(w, "chkTrameManuelle")->isChecked());

    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"35"_s);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), u"25"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 11);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 10; ++c)
            QVERIFY(control<ClickTable>(w, "SG")->cell(c, r).isEmpty());
    QCOMPARE(w.document().labelFont().name, u"Arial"_s);
    QCOMPARE(w.document().labelFont().size, 22);
    // New draws nothing itself; unticking the survey frame redraws the strip.
    QCOMPARE(control<StripImage>(w, "imaFull")->picture().isNull(), !frameShown);
}

void TestFileCommands::openChosen() {
    WindowFixture f;
    TfrmMain& w = f.start(u"35"_s, u"25"_s, u"10"_s);
    control<ClickTable>(w, "SG")->setCell(5, 1, u"900"_s);
    w.setTicked(control<QCheckBox>(w, "chkTrameManuelle"), true);
    const QString file = f.path(u"reference.clc"_s);
    writeBytes(file, fixture(u"reference.clc"_s));
    f.script.asked.clear();

    f.script.files << file;
    control<QAction>(w, "mnuOuvrir")->trigger();

    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    const QList<ScriptedDialogs::Asked> asked = f.script.ofKind(u"open"_s);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, kOpenTitle);
    QCOMPARE(asked[0].folder, f.appDir());
    QCOMPARE(asked[0].proposedName, QString());
    QCOMPARE(asked[0].filter, kFilter);

    QCOMPARE(w.document().currentFilePath(), file);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"reference.clc"_s);
    QVERIFY(control<QPushButton>(w, "btnImprimer")->isEnabled());
    QVERIFY(control<QRadioButton>(w, "rdoDeGaucheADroite")->isChecked());
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"30"_s);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), u"2"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 3);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), u"100"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->cell(2, 1), u"150"_s);
    QVERIFY(w.document().labelFont().bold && w.document().labelFont().italic);
    QVERIFY(!control<StripImage>(w, "imaFull")->picture().isNull());
    QVERIFY(!control<QCheckBox>(w, "chkTrameManuelle")->isChecked());
    QCOMPARE(readBytes(file), fixture(u"reference.clc"_s));
}

void TestFileCommands::openOlderLayoutRewritesIt() {
    WindowFixture f;
    TfrmMain& w = f.start();
    const QString file = f.path(u"ancien.clc"_s);
    writeBytes(file, fixture(u"legacy.clc"_s));
    f.script.files << file;
    control<QAction>(w, "mnuOuvrir")->trigger();
    QVERIFY(f.script.errors().isEmpty());
    QVERIFY(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked());
    QCOMPARE(control<ClickTable>(w, "SG")->cell(1, 1), u"250 m à plat"_s);
    QVERIFY(!w.document().legacyFormatLoaded());
    QCOMPARE(readBytes(file), "droite => gauche\r\n" + fixture(u"legacy.clc"_s));
}

void TestFileCommands::openCancelledChangesNothing_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("no file") << false;
    QTest::newRow("file current") << true;
}

void TestFileCommands::openCancelledChangesNothing() {
    QFETCH(bool, withFile);
    WindowFixture f;
    TfrmMain& w = withFile ? startWithFile(f) : f.start();
    control<ClickTable>(w, "SG")->setCell(1, 2, u"unsaved"_s);
    w.RedrawStrip();
    const Seen before(w);

    control<QAction>(w, "mnuOuvrir")->trigger();

    QCOMPARE(f.script.ofKind(u"open"_s).size(), 1);
    QVERIFY(f.script.errors().isEmpty());
    verifySame(Seen(w), before);
}

void TestFileCommands::openFailedReadChangesNothing_data() {
    QTest::addColumn<QByteArray>("content"); // empty: the file is missing
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << QByteArray() << u"Fichier introuvable : « %1 »."_s;
    QTest::newRow("bad clicks line") << QByteArray("droite => gauche\r\n99\r\n77\r\nx\r\nArial\r\n22\r\n\r\n")
                                     << u"'x' n'est pas une valeur entière correcte."_s;
    QTest::newRow("bad colour line") << QByteArray("droite => gauche\r\n99\r\n77\r\n5\r\nArial\r\n22\r\n\r\n"
                                                   "16777215\r\nvert\r\n")
                                     << u"'vert' n'est pas une valeur entière correcte."_s;
    QTest::newRow("cut before the colours")
        << fixture(u"cut_before_colours.clc"_s) << u"'' n'est pas une valeur entière correcte."_s;
}

void TestFileCommands::openFailedReadChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    WindowFixture f;
    TfrmMain& w = startWithFile(f);
    control<ClickTable>(w, "SG")->setCell(1, 2, u"unsaved"_s);
    const Seen before(w);
    const QString bad = f.path(u"mauvais.clc"_s);
    if (!content.isEmpty())
        writeBytes(bad, content);

    f.script.files << bad;
    control<QAction>(w, "mnuOuvrir")->trigger();

    QCOMPARE(f.script.errors(), QStringList{error.contains(u"%1"_s) ? error.arg(bad) : error});
    verifySame(Seen(w), before);

    // The next save goes to the file that was current, never over the one that failed.
    control<QAction>(w, "mnuSauvegarder")->trigger();
    QVERIFY(f.script.ofKind(u"save"_s).isEmpty());
    QVERIFY(readBytes(f.path(u"reference.clc"_s)).contains("\r\nunsaved\r\n"));
    QCOMPARE(QFile::exists(bad), !content.isEmpty());
    if (!content.isEmpty())
        QCOMPARE(readBytes(bad), content);
}

void TestFileCommands::saveWithFileCurrent() {
    WindowFixture f;
    TfrmMain& w = startWithFile(f);
    const QString file = f.path(u"reference.clc"_s);
    control<ClickTable>(w, "SG")->setCell(2, 3, u"800 m"_s);
    const bool printEnabled = control<QPushButton>(w, "btnImprimer")->isEnabled();

    // Written to the full path, whatever the process's current folder is.
    QTemporaryDir elsewhere;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    control<QAction>(w, "mnuSauvegarder")->trigger();
    QDir::setCurrent(cwd);

    QVERIFY(f.script.asked.isEmpty());
    QVERIFY(filesIn(elsewhere.path()).isEmpty());
    QByteArray expected = fixture(u"reference.clc"_s);
    expected.chop(3);
    QCOMPARE(readBytes(file), expected + "800 m\r\n");
    QCOMPARE(w.document().currentFilePath(), file);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"reference.clc"_s);
    QCOMPARE(control<QPushButton>(w, "btnImprimer")->isEnabled(), printEnabled);
}

void TestFileCommands::saveWithoutFileAsksName() {
    WindowFixture f;
    TfrmMain& w = f.start();
    QVERIFY(!control<QPushButton>(w, "btnImprimer")->isEnabled());

    f.script.files << f.path(u"essai"_s);
    control<QAction>(w, "mnuSauvegarder")->trigger();

    QVERIFY(f.script.errors().isEmpty());
    const QList<ScriptedDialogs::Asked> first = f.script.ofKind(u"save"_s);
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].title, kSaveTitle);
    QCOMPARE(first[0].folder, f.appDir());
    QCOMPARE(first[0].proposedName, QString());
    QCOMPARE(first[0].filter, kFilter);

    const QString file = f.path(u"essai.clc"_s);
    QVERIFY(readBytes(file).startsWith("droite => gauche\r\n30\r\n20\r\n40\r\n"));
    QCOMPARE(w.document().currentFilePath(), file);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"essai.clc"_s);
    QVERIFY(!control<QPushButton>(w, "btnImprimer")->isEnabled());

    // After New no file is current: Save asks again and proposes the name last used.
    f.script.inputs << u"30"_s << u"20"_s << u"2"_s;
    control<QAction>(w, "mnuNouveau")->trigger();
    f.script.asked.clear();
    control<QAction>(w, "mnuSauvegarder")->trigger();
    const QList<ScriptedDialogs::Asked> second = f.script.ofKind(u"save"_s);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second[0].proposedName, u"essai.clc"_s);
}

void TestFileCommands::saveCancelledChangesNothing() {
    WindowFixture f;
    TfrmMain& w = f.start();
    const QStringList files = filesIn(f.dir.path());
    const Seen before(w);

    control<QAction>(w, "mnuSauvegarder")->trigger();

    QCOMPARE(f.script.ofKind(u"save"_s).size(), 1);
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(filesIn(f.dir.path()), files);
    verifySame(Seen(w), before);
}

void TestFileCommands::saveAsWritesChosenFile_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("no file") << false;
    QTest::newRow("file current") << true;
}

void TestFileCommands::saveAsWritesChosenFile() {
    QFETCH(bool, withFile);
    WindowFixture f;
    TfrmMain& w = withFile ? startWithFile(f) : f.start();
    const bool printEnabled = control<QPushButton>(w, "btnImprimer")->isEnabled();
    const QByteArray old = readBytes(f.path(u"reference.clc"_s));
    control<ClickTable>(w, "SG")->setCell(1, 3, u"42"_s);

    f.script.files << f.path(u"copie.clc"_s);
    control<QAction>(w, "mnuSauvegarderSous")->trigger();

    QVERIFY(f.script.errors().isEmpty());
    const QList<ScriptedDialogs::Asked> asked = f.script.ofKind(u"save"_s);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, kSaveTitle);
    QCOMPARE(asked[0].folder, f.appDir());
    QCOMPARE(asked[0].proposedName, withFile ? u"reference.clc"_s : QString());
    QCOMPARE(asked[0].filter, kFilter);

    const QString copy = f.path(u"copie.clc"_s);
    QVERIFY(readBytes(copy).contains("\r\n42\r\n"));
    QCOMPARE(readBytes(f.path(u"reference.clc"_s)), old);
    QCOMPARE(w.document().currentFilePath(), copy);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"copie.clc"_s);
    QCOMPARE(control<QPushButton>(w, "btnImprimer")->isEnabled(), printEnabled);
}

void TestFileCommands::saveAsCancelledChangesNothing_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("no file") << u"none"_s;
    QTest::newRow("file current") << u"file"_s;
    // After New the old path stays current without being shown.
    QTest::newRow("after New") << u"new"_s;
}

void TestFileCommands::saveAsCancelledChangesNothing() {
    QFETCH(QString, state);
    WindowFixture f;
    TfrmMain& w = state == u"none"_s ? f.start() : startWithFile(f);
    if (state == u"new"_s) {
        f.script.inputs << u"30"_s << u"20"_s << u"2"_s;
        control<QAction>(w, "mnuNouveau")->trigger();
    }
    control<ClickTable>(w, "SG")->setCell(1, 3, u"unsaved"_s);
    const QStringList files = filesIn(f.dir.path());
    const QByteArray old = readBytes(f.path(u"reference.clc"_s));
    const QDateTime modified = QFileInfo(f.path(u"reference.clc"_s)).lastModified();
    const Seen before(w);
    f.script.asked.clear();

    control<QAction>(w, "mnuSauvegarderSous")->trigger();

    QCOMPARE(f.script.ofKind(u"save"_s).size(), 1);
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(filesIn(f.dir.path()), files);
    QCOMPARE(readBytes(f.path(u"reference.clc"_s)), old);
    QCOMPARE(QFileInfo(f.path(u"reference.clc"_s)).lastModified(), modified);
    verifySame(Seen(w), before);
}

void TestFileCommands::extensionRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << u"tourelle"_s << u"tourelle.clc"_s;
    QTest::newRow(".clc") << u"tourelle.clc"_s << u"tourelle.clc"_s;
    QTest::newRow(".CLC") << u"tourelle.CLC"_s << u"tourelle.CLC.clc"_s;
    QTest::newRow("other extension") << u"tourelle.txt"_s << u"tourelle.txt.clc"_s;
    QTest::newRow(".clc inside") << u"tourelle.clc.bak"_s << u"tourelle.clc.bak.clc"_s;
}

void TestFileCommands::extensionRule() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    for (const char* command : {"mnuSauvegarder", "mnuSauvegarderSous"}) {
        WindowFixture f;
        TfrmMain& w = f.start();
        f.script.files << f.path(typed);
        control<QAction>(w, command)->trigger();
        QVERIFY(f.script.errors().isEmpty());
        QCOMPARE(filesIn(f.dir.path()), (QStringList{u"Korvane.ini"_s, saved}));
        QCOMPARE(w.document().currentFilePath(), f.path(saved));
        QCOMPARE(control<StaticText>(w, "sttFichier")->text(), saved);
    }
}

void TestFileCommands::clicksNotIntegerRefusedOnSave_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("no file") << false;
    QTest::newRow("file current") << true;
}

void TestFileCommands::clicksNotIntegerRefusedOnSave() {
    QFETCH(bool, withFile);
    WindowFixture f;
    TfrmMain& w = withFile ? startWithFile(f) : f.start();
    QLineEdit* clicks = control<QLineEdit>(w, "edtNbClickTourelle");
    clicks->selectAll();
    QTest::keyClicks(clicks, u"2,5"_s);
    QCOMPARE(clicks->text(), u"2,5"_s);
    const QStringList files = filesIn(f.dir.path());
    const QByteArray old = readBytes(f.path(u"reference.clc"_s));
    const Seen before(w);

    f.script.files << f.path(u"nouveau.clc"_s);
    control<QAction>(w, "mnuSauvegarder")->trigger();

    QCOMPARE(f.script.errors(), QStringList{u"'2,5' n'est pas une valeur entière correcte."_s});
    QCOMPARE(filesIn(f.dir.path()), files);
    QCOMPARE(readBytes(f.path(u"reference.clc"_s)), old);
    verifySame(Seen(w), before);
}

void TestFileCommands::savedFileReadsBack_data() {
    QTest::addColumn<bool>("savedLeftward");
    QTest::newRow("leftward") << true;
    QTest::newRow("rightward") << false;
}

void TestFileCommands::savedFileReadsBack() {
    QFETCH(bool, savedLeftward);
    WindowFixture f;
    TfrmMain& w = f.start(u"35,5"_s, u"18"_s, u"4"_s);
    w.selectRadio(savedLeftward ? control<QRadioButton>(w, "rdoDeDroiteAGauche")
                                : control<QRadioButton>(w, "rdoDeGaucheADroite"));
    QFont chosen(u"Trébuchet MS"_s, 12);
    chosen.setItalic(true);
    f.script.fonts << chosen;
    control<QPushButton>(w, "btnChoixPolice")->click();
    const QStringList rows[3] = {{u"250 m à plat"_s, u"300"_s, QString(), u"  "_s},
                                 {QString(), u"275h"_s, QString(), QString()},
                                 {u"100b"_s, QString(), QString(), u"400 m"_s}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            control<ClickTable>(w, "SG")->setCell(c, r, rows[r - 1][c - 1]);
    const QString file = f.path(u"aller-retour.clc"_s);
    f.script.files << file;
    control<QAction>(w, "mnuSauvegarderSous")->trigger();

    // Another document in the other direction, its survey frame shown, then the saved one
    // opened over it.
    f.script.inputs << u"40"_s << u"30"_s << u"6"_s;
    control<QAction>(w, "mnuNouveau")->trigger();
    w.selectRadio(savedLeftward ? control<QRadioButton>(w, "rdoDeGaucheADroite")
                                : control<QRadioButton>(w, "rdoDeDroiteAGauche"));
    for (int c = 1; c <= 6; ++c)
        control<ClickTable>(w, "SG")->setCell(c, 1, u"x"_s);
    w.setTicked(control<QCheckBox>(w, "chkTrameManuelle"), true);
    f.script.files << file;
    control<QAction>(w, "mnuOuvrir")->trigger();

    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    QCOMPARE(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked(), savedLeftward);
    QCOMPARE(control<QLineEdit>(w, "edtDiametre")->text(), u"35,5"_s);
    QCOMPARE(control<QLineEdit>(w, "edtLargeur")->text(), u"18"_s);
    QCOMPARE(control<QLineEdit>(w, "edtNbClickTourelle")->text(), u"4"_s);
    QCOMPARE(control<ClickTable>(w, "SG")->colCount(), 5);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(control<ClickTable>(w, "SG")->cell(c, r), rows[r - 1][c - 1]);
    QCOMPARE(w.document().labelFont().name, u"Trébuchet MS"_s);
    QCOMPARE(w.document().labelFont().size, 12);
    QVERIFY(!w.document().labelFont().bold);
    QVERIFY(w.document().labelFont().italic);
    QCOMPARE(w.document().currentFilePath(), file);
    QCOMPARE(control<StaticText>(w, "sttFichier")->text(), u"aller-retour.clc"_s);
    QVERIFY(!control<QCheckBox>(w, "chkTrameManuelle")->isChecked());
}

void TestFileCommands::savedBytes() {
    // 2 clicks under Rightward, diameter 30, width 20, Arial 22 bold and italic, the default
    // colours, the top row 100 and 150.
    WindowFixture f;
    TfrmMain& w = f.start(u"30"_s, u"20"_s, u"2"_s);
    w.selectRadio(control<QRadioButton>(w, "rdoDeGaucheADroite"));
    QFont chosen(u"Arial"_s, 22);
    chosen.setBold(true);
    chosen.setItalic(true);
    f.script.fonts << chosen;
    control<QPushButton>(w, "btnChoixPolice")->click();
    control<ClickTable>(w, "SG")->setCell(1, 1, u"100"_s);
    control<ClickTable>(w, "SG")->setCell(2, 1, u"150"_s);
    f.script.files << f.path(u"exemple"_s);
    control<QAction>(w, "mnuSauvegarderSous")->trigger();
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(readBytes(f.path(u"exemple.clc"_s)), fixture(u"reference.clc"_s));
}

void TestFileCommands::namesTheSettingsFileCanHold_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Windows-1252") << u"Sélestat.clc"_s << true;
    QTest::newRow("beyond Windows-1252") << u"Łódź.clc"_s << true;
    QTest::newRow("line break") << u"deux\nlignes.clc"_s << true;
}

void TestFileCommands::namesTheSettingsFileCanHold() {
    QFETCH(QString, name);
    QFETCH(bool, kept);
    WindowFixture f;
    TfrmMain& w = f.start();
    f.script.files << f.path(name);
    control<QAction>(w, "mnuSauvegarderSous")->trigger();
    // The file is written in every case; a name the settings can't keep is said at once.
    QVERIFY(QFile::exists(f.path(name)));
    QCOMPARE(f.script.errors().isEmpty(), kept);
    f.window.reset();
    if (kept) {
        // The next start finds the file again.
        f.script.asked.clear();
        TfrmMain& again = f.create();
        QCOMPARE(again.document().currentFilePath(), f.path(name));
        again.FormActivate();
        QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
        QCOMPARE(control<StaticText>(again, "sttFichier")->text(), name);
    }
}

QTEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
