// "Fichier > Exporter la bande en PDF...": where it stands, when it can be chosen, what it writes.
#include "MainWindowAccess.h"
#include "PrintOutput.h"
#include "TestFiles.h"
#include "WindowFixture.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void entryFollowsCalibration();
    void enabledWhileThereIsAPicture();
    void writesTheFile_data();
    void writesTheFile();
    void firstStartLabelsReadable();
    void svgFromTheWindow_data();
    void svgFromTheWindow();
};

void TestExport::entryFollowsCalibration() {
    WindowFixture f;
    TfrmMain& w = f.start();
    QMenu* fichier = w.findChild<QMenu*>(u"mnuFichier"_s);
    QVERIFY(fichier);
    const QList<QAction*> actions = fichier->actions();
    QStringList names;
    for (const QAction* action : actions)
        names << action->objectName();
    QCOMPARE(names.mid(0, 6), (QStringList{u"mnuCalibrerImpression"_s, u"mnuJauge"_s, u"mnuImprimerBande"_s,
                                           u"mnuApercu"_s, u"mnuExporterPdf"_s, u"mnuExporterSvg"_s}));
    QCOMPARE(actions.at(4)->text().remove(u'&'), u"Exporter la bande en PDF..."_s);
    // Ctrl+P prints the strip, and the menu shows it.
    QCOMPARE(actions.at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

void TestExport::enabledWhileThereIsAPicture() {
    WindowFixture f;
    TfrmMain& w = f.start();
    auto* exportEntry = control<QAction>(w, "mnuExporterPdf");
    // The first start draws nothing.
    QVERIFY(!exportEntry->isEnabled());
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    QVERIFY(exportEntry->isEnabled());
    // Editing a strip parameter empties the picture.
    control<QLineEdit>(w, "edtLargeur")->setText(u"25"_s);
    QVERIFY(!exportEntry->isEnabled());
    control<QCheckBox>(w, "chkTrameManuelle")->setChecked(true);
    QVERIFY(exportEntry->isEnabled());
}

void TestExport::writesTheFile_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << u"bande"_s << u"bande.pdf"_s;
    QTest::newRow(".pdf") << u"bande.pdf"_s << u"bande.pdf"_s;
    QTest::newRow(".PDF") << u"bande.PDF"_s << u"bande.PDF"_s;
    QTest::newRow("other extension") << u"bande.clc"_s << u"bande.clc.pdf"_s;
    // Dots and blanks at the end of a typed name are dropped, not kept before a second ".pdf".
    QTest::newRow(".pdf and a dot") << u"bande.pdf."_s << u"bande.pdf"_s;
    QTest::newRow("a dot, no extension") << u"bande."_s << u"bande.pdf"_s;
    QTest::newRow(".PDF, dots and a blank") << u"bande.PDF.. "_s << u"bande.PDF"_s;
}

void TestExport::writesTheFile() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    WindowFixture f;
    TfrmMain& w = f.start();
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();

    // A cancelled dialog writes nothing.
    control<QAction>(w, "mnuExporterPdf")->trigger();
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{u"Korvane.ini"_s});
    const ScriptedDialogs::Asked asked = f.script.ofKind(u"save"_s).constLast();
    QCOMPARE(asked.filter, u"Document PDF (*.pdf)"_s);
    QCOMPARE(asked.proposedName, u"bande.pdf"_s);

    f.script.files << f.path(typed);
    control<QAction>(w, "mnuExporterPdf")->trigger();
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    QVERIFY(readBytes(f.path(written)).startsWith("%PDF-"));
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{u"Korvane.ini"_s, written}));
}

// A strip made right after the first start's questions has labels in the font New gives, Arial
// 22: on a 30 mm drum they stand about 3 mm tall on paper, not 1.
void TestExport::firstStartLabelsReadable() {
    if (!haveTool(u"pdftotext"_s))
        QSKIP("poppler-utils is not installed");
    WindowFixture f;
    TfrmMain& w = f.start();
    control<ClickTable>(w, "SG")->setCell(10, 1, u"450"_s);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    f.script.files << f.path(u"bande.pdf"_s);
    control<QAction>(w, "mnuExporterPdf")->trigger();
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    double heightMm = 0;
    for (const PdfWord& word : pdfWords(f.path(u"bande.pdf"_s)))
        if (word.text == u"450"_s)
            heightMm = word.box.height() * 25.4 / 72;
    QVERIFY2(heightMm > 2.5 && heightMm < 5, qPrintable(QString::number(heightMm)));
}

void TestExport::svgFromTheWindow_data() {
    QTest::addColumn<bool>("outlines");
    QTest::addColumn<bool>("replace"); // the answer when the file is already there
    QTest::newRow("texts") << false << true;
    QTest::newRow("outlines") << true << true;
    QTest::newRow("file kept") << false << false;
}

// "Exporter la bande en SVG..." asks for the file with the outline box beside the name, adds
// ".svg", asks before replacing a file, and writes texts as the box says.
void TestExport::svgFromTheWindow() {
    QFETCH(bool, outlines);
    QFETCH(bool, replace);
    WindowFixture f;
    TfrmMain& w = f.start();
    control<ClickTable>(w, "SG")->setCell(10, 1, u"450"_s);
    control<QPushButton>(w, "btnMAJBandeEtalonnage")->click();
    const QString path = f.path(u"bande.svg"_s);
    writeBytes(path, "earlier");
    f.script.files << f.path(u"bande"_s);
    f.script.ticks << outlines;
    f.script.answers << replace;
    control<QAction>(w, "mnuExporterSvg")->trigger();
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    const ScriptedDialogs::Asked asked = f.script.ofKind(u"save"_s).constLast();
    QCOMPARE(asked.title, u"Exporter la bande en SVG"_s);
    QCOMPARE(QString(asked.prompt).remove(u'&'), u"Texte en contours (pour découpe/gravure)"_s);
    QCOMPARE(asked.proposedName, u"bande.svg"_s);
    QCOMPARE(f.script.ofKind(u"question"_s).size(), 1);
    const QByteArray svg = readBytes(path);
    if (!replace) {
        QCOMPARE(svg, QByteArray("earlier"));
        return;
    }
    QVERIFY(svg.startsWith("<?xml"));
    QVERIFY(svg.contains("id=\"distances-haut\""));
    QCOMPARE(svg.contains("<text"), !outlines);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
