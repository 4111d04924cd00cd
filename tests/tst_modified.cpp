// The modified document: what marks it and what clears it, its mark in the file status, and the
// question "Enregistrer les modifications de ... ?" before quitting, closing, New, Open and a
// file from outside set it aside - with each answer, nothing typed is lost.
#include "MainWindowAccess.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "document/StripDocument.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using Answer = Dialogs::SaveChangesAnswer;

Q_DECLARE_METATYPE(Dialogs::SaveChangesAnswer)

namespace {

// What the user sees of the document.
struct Seen {
    QStringList fields;
    QStringList cells; // distances of the first ten columns
    bool leftward = false;
    QString status;
    QString currentFile;

    explicit Seen(const TfrmMain& w)
        : fields{control<QLineEdit>(w, "edtDiametre")->text(), control<QLineEdit>(w, "edtLargeur")->text(),
                 control<QLineEdit>(w, "edtNbClickTourelle")->text()},
          leftward(control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked()),
          status(control<StaticText>(w, "sttFichier")->text()), currentFile(w.document().currentFilePath()) {
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 10; ++c)
                cells << w.document().cell(c, r);
    }
    bool operator==(const Seen&) const = default;
};

QString statusOf(const TfrmMain& w) {
    return control<StaticText>(w, "sttFichier")->text();
}

// The status as assistive technology reads it: its name is its label's, its value its text.
QString accessibleStatusOf(const TfrmMain& w) {
    return QAccessible::queryAccessibleInterface(control<StaticText>(w, "sttFichier"))->text(QAccessible::Value);
}

// The window with reference.clc open (unmodified), shown so that it can be closed.
TfrmMain& startWithFile(WindowFixture& f) {
    TfrmMain& w = f.start();
    writeBytes(f.path(u"reference.clc"_s), fixture(u"reference.clc"_s));
    f.script.files << f.path(u"reference.clc"_s);
    control<QAction>(w, "mnuOuvrir")->trigger();
    w.show();
    f.script.asked.clear();
    return w;
}

} // namespace

class TestModified : public QObject {
    Q_OBJECT
private slots:
    void documentTracksChanges_data();
    void documentTracksChanges();
    void freshDocumentsAreUnmodified_data();
    void freshDocumentsAreUnmodified();
    void windowChangesMarkTheStatus_data();
    void windowChangesMarkTheStatus();
    void askedBeforeSettingAside_data();
    void askedBeforeSettingAside();
    void saveThatDoesNotHappenKeepsEverything_data();
    void saveThatDoesNotHappenKeepsEverything();
    void newCancelledLeavesDocument_data();
    void newCancelledLeavesDocument();
};

// ---- The core document, without a window ----

void TestModified::documentTracksChanges_data() {
    QTest::addColumn<std::function<void(StripDocument&)>>("change");
    QTest::addColumn<bool>("modifies");
    QTest::newRow("a parameter text") << std::function([](StripDocument& d) { d.setText(StripParameter::Width, u"25"_s); }) << true;
    QTest::newRow("the same text") << std::function([](StripDocument& d) { d.setText(StripParameter::Width, u"20"_s); }) << false;
    QTest::newRow("the direction") << std::function([](StripDocument& d) { d.setDirection(MarkingDirection::Leftward); }) << true;
    QTest::newRow("the same direction") << std::function([](StripDocument& d) { d.setDirection(MarkingDirection::Rightward); }) << false;
    QTest::newRow("a distance") << std::function([](StripDocument& d) { d.setCell(2, 1, u"100"_s); }) << true;
    QTest::newRow("a distance typed in the table") << std::function([](StripDocument& d) { d.setCellShown(2, 3, u"100"_s); }) << true;
    QTest::newRow("the click numbers") << std::function([](StripDocument& d) { d.setCell(2, 0, u"7"_s); }) << false;
    QTest::newRow("the distances mirrored") << std::function([](StripDocument& d) { d.mirrorDistanceRows(); }) << true;
    QTest::newRow("a swatch") << std::function([](StripDocument& d) { d.setSwatch(TopRow, 0x123456); }) << true;
    QTest::newRow("the same swatch") << std::function([](StripDocument& d) { d.setSwatch(TopRow, d.swatch(TopRow)); }) << false;
    QTest::newRow("the label font") << std::function([](StripDocument& d) { d.setLabelFont({u"DejaVu Serif"_s, 14, true, false}); }) << true;
    QTest::newRow("the rule redrawing") << std::function([](StripDocument& d) { d.applyParameters(); }) << false;
    QTest::newRow("the rule filling a blank") << std::function([](StripDocument& d) {
        d.setText(StripParameter::Diameter, QString());
        d.markUnmodified();
        d.applyParameters();
    }) << true;
}

void TestModified::documentTracksChanges() {
    QFETCH(std::function<void(StripDocument&)>, change);
    QFETCH(bool, modifies);
    StripDocument doc;
    doc.setText(StripParameter::Diameter, u"30"_s);
    doc.setText(StripParameter::Width, u"20"_s);
    doc.setText(StripParameter::Clicks, u"4"_s);
    doc.setColumnCount(5);
    doc.applyParameters();
    doc.setCell(1, 1, u"50"_s);
    QVERIFY(doc.modified());
    doc.markUnmodified(); // as a load or a save leaves it
    QVERIFY(!doc.modified());

    change(doc);
    QCOMPARE(doc.modified(), modifies);
    doc.markUnmodified();
    QVERIFY(!doc.modified());
}

// ---- The window ----

void TestModified::freshDocumentsAreUnmodified_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("start-up boxes") << u"start"_s;
    QTest::newRow("last file at start") << u"last"_s;
    QTest::newRow("Nouveau...") << u"new"_s;
    QTest::newRow("Ouvrir...") << u"open"_s;
    QTest::newRow("older layout opened and written back") << u"legacy"_s;
    QTest::newRow("Sauvegarder sous...") << u"saveAs"_s;
}

void TestModified::freshDocumentsAreUnmodified() {
    QFETCH(QString, how);
    WindowFixture f;
    if (how == u"last") {
        writeBytes(f.path(u"reference.clc"_s), fixture(u"reference.clc"_s));
        TfrmMain& w = f.create();
        w.openFromOutside(f.path(u"reference.clc"_s)); // before activation: the file to load
        w.FormActivate();
    } else {
        TfrmMain& w = f.start();
        control<ClickTable>(w, "SG")->setCell(1, 1, u"typed"_s);
        QVERIFY(w.document().modified());
        f.script.saveChanges << Answer::Discard;
        if (how == u"new") {
            f.script.inputs << u"35"_s << u"25"_s << u"10"_s;
            control<QAction>(w, "mnuNouveau")->trigger();
        } else if (how == u"open" || how == u"legacy") {
            const QString file = f.path(how + u".clc"_s);
            writeBytes(file, fixture(how == u"open" ? u"reference.clc"_s : u"legacy.clc"_s));
            f.script.files << file;
            control<QAction>(w, "mnuOuvrir")->trigger();
        } else {
            f.script.saveChanges.clear();
            f.script.files << f.path(u"saved.clc"_s);
            control<QAction>(w, "mnuSauvegarderSous")->trigger();
        }
    }
    const TfrmMain& w = *f.window;
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    QVERIFY(!w.document().modified());
    QVERIFY(!statusOf(w).endsWith(u" *"_s));
}

void TestModified::windowChangesMarkTheStatus_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("a parameter typed") << u"field"_s;
    QTest::newRow("a distance typed") << u"cell"_s;
    QTest::newRow("the direction") << u"direction"_s;
    QTest::newRow("a swatch colour") << u"colour"_s;
    QTest::newRow("the label font") << u"font"_s;
}

void TestModified::windowChangesMarkTheStatus() {
    QFETCH(QString, change);
    WindowFixture f;
    TfrmMain& w = startWithFile(f);
    QCOMPARE(statusOf(w), u"reference.clc"_s);

    if (change == u"field") {
        control<QLineEdit>(w, "edtLargeur")->setText(u"27"_s);
    } else if (change == u"cell") {
        control<ClickTable>(w, "SG")->setCell(2, 2, u"150"_s);
    } else if (change == u"direction") {
        QRadioButton* other = control<QRadioButton>(w, "rdoDeDroiteAGauche")->isChecked()
                                  ? control<QRadioButton>(w, "rdoDeGaucheADroite")
                                  : control<QRadioButton>(w, "rdoDeDroiteAGauche");
        other->click();
    } else if (change == u"colour") {
        f.script.colours << QColor(10, 20, 30);
        control<QPushButton>(w, "btnCoulMilieu")->click();
    } else {
        QFont font(u"DejaVu Sans"_s, 31);
        f.script.fonts << font;
        control<QPushButton>(w, "btnChoixPolice")->click();
    }
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    QVERIFY(w.document().modified());
    QCOMPARE(statusOf(w), u"reference.clc *"_s);
    QCOMPARE(accessibleStatusOf(w), u"reference.clc *"_s);
    QCOMPARE(w.windowTitle().endsWith(u"*"_s), false);

    // Saving clears the mark, and the file holds the change.
    control<QAction>(w, "mnuSauvegarder")->trigger();
    QVERIFY(!w.document().modified());
    QCOMPARE(statusOf(w), u"reference.clc"_s);
    QCOMPARE(accessibleStatusOf(w), u"reference.clc"_s);
    QVERIFY(readBytes(f.path(u"reference.clc"_s)) != fixture(u"reference.clc"_s));
}

// Each path that sets the document aside, with each answer, and with nothing modified.
void TestModified::askedBeforeSettingAside_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<Answer>("answer");
    for (const QString& path : {u"quit"_s, u"close"_s, u"new"_s, u"open"_s, u"outside"_s, u"drop"_s}) {
        QTest::addRow("%s, unmodified", qPrintable(path)) << path << false << Answer::Cancel;
        QTest::addRow("%s, Enregistrer", qPrintable(path)) << path << true << Answer::Save;
        QTest::addRow("%s, Ne pas enregistrer", qPrintable(path)) << path << true << Answer::Discard;
        QTest::addRow("%s, Annuler", qPrintable(path)) << path << true << Answer::Cancel;
    }
}

void TestModified::askedBeforeSettingAside() {
    QFETCH(QString, path);
    QFETCH(bool, modified);
    QFETCH(Answer, answer);
    WindowFixture f;
    TfrmMain& w = startWithFile(f);
    const QString reference = f.path(u"reference.clc"_s);
    const QString other = f.path(u"other.clc"_s);
    writeBytes(other, fixture(u"reference.clc"_s));
    if (modified)
        control<ClickTable>(w, "SG")->setCell(1, 1, u"999"_s);
    const Seen before(w);
    f.script.saveChanges << answer;
    f.script.inputs << u"35"_s << u"25"_s << u"10"_s;
    f.script.files << other;

    if (path == u"quit") {
        control<QAction>(w, "mnuQuitter")->trigger();
    } else if (path == u"close") {
        w.close();
    } else if (path == u"new") {
        control<QAction>(w, "mnuNouveau")->trigger();
    } else if (path == u"open") {
        control<QAction>(w, "mnuOuvrir")->trigger();
    } else if (path == u"outside") {
        w.openFromOutside(other);
    } else {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(other)});
        const QPointF at(w.width() / 2, w.height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        QTest::qWait(100); // the drop opens once it is over
    }

    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'|')));
    const QList<ScriptedDialogs::Asked> asked = f.script.ofKind(u"saveChanges"_s);
    if (!modified) {
        QVERIFY(asked.isEmpty());
    } else {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].prompt, u"Enregistrer les modifications de « reference.clc » ?"_s);
    }

    // The file holds the typed distance only when it was saved.
    const QByteArray saved = readBytes(reference);
    QCOMPARE(saved == fixture(u"reference.clc"_s), !(modified && answer == Answer::Save));
    if (modified && answer == Answer::Save)
        QVERIFY(saved.contains("999"));

    const bool goesOn = !modified || answer != Answer::Cancel;
    if (!goesOn) {
        // "Annuler": the window, the document and its mark stay, no further dialog opened.
        QCOMPARE(f.script.asked.size(), 1);
        QVERIFY(w.isVisible());
        QVERIFY(Seen(w) == before);
        QVERIFY(w.document().modified());
        return;
    }
    if (path == u"quit" || path == u"close") {
        QVERIFY(!w.isVisible());
    } else if (path == u"new") {
        QCOMPARE(Seen(w).fields, (QStringList{u"35"_s, u"25"_s, u"10"_s}));
        QVERIFY(!w.document().modified());
    } else {
        QCOMPARE(w.document().currentFilePath(), other);
        QCOMPARE(statusOf(w), u"other.clc"_s);
        QVERIFY(w.document().cell(1, 1) != u"999"_s); // the other file's distances
        QVERIFY(!w.document().modified());
    }
}

// "Enregistrer" whose save is cancelled (no file yet: the save dialog asks for a name) or fails
// keeps the document, its mark and the program.
void TestModified::saveThatDoesNotHappenKeepsEverything_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fails");
    for (const QString& path : {u"quit"_s, u"new"_s, u"open"_s, u"outside"_s}) {
        QTest::addRow("%s, name cancelled", qPrintable(path)) << path << false;
        QTest::addRow("%s, write fails", qPrintable(path)) << path << true;
    }
}

void TestModified::saveThatDoesNotHappenKeepsEverything() {
    QFETCH(QString, path);
    QFETCH(bool, fails);
    WindowFixture f;
    TfrmMain& w = f.start();
    w.show();
    const QString other = f.path(u"other.clc"_s);
    writeBytes(other, fixture(u"reference.clc"_s));
    control<ClickTable>(w, "SG")->setCell(2, 2, u"typed"_s);
    f.script.asked.clear();
    const Seen before(w);
    QCOMPARE(before.status, u"< pas de fichier > *"_s);
    f.script.saveChanges << Answer::Save;
    if (fails) {
        // A name in a folder that is not there: the save says why and ends.
        f.script.files << f.path(u"absent/folder/tir.clc"_s);
    }

    if (path == u"quit")
        control<QAction>(w, "mnuQuitter")->trigger();
    else if (path == u"new")
        control<QAction>(w, "mnuNouveau")->trigger();
    else if (path == u"open")
        control<QAction>(w, "mnuOuvrir")->trigger();
    else
        w.openFromOutside(other);

    const QList<ScriptedDialogs::Asked> asked = f.script.ofKind(u"saveChanges"_s);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].prompt, u"Enregistrer les modifications de « sans nom » ?"_s);
    QCOMPARE(f.script.ofKind(u"save"_s).size(), 1);
    QCOMPARE(f.script.errors().size(), fails ? 1 : 0);
    // Nothing else was asked: no input box, no open dialog.
    QCOMPARE(f.script.ofKind(u"input"_s).size() + f.script.ofKind(u"open"_s).size(), 0);
    QVERIFY(w.isVisible());
    QVERIFY(w.document().modified());
    QCOMPARE(w.document().cell(2, 2), u"typed"_s);
    QCOMPARE(Seen(w).fields, before.fields);
    QCOMPARE(Seen(w).cells, before.cells);
    QVERIFY(Seen(w).status.endsWith(u" *"_s));
}

void TestModified::newCancelledLeavesDocument_data() {
    QTest::addColumn<QStringList>("answers"); // a null entry cancels its box
    QTest::addColumn<QString>("error");
    QTest::newRow("Diamètre cancelled") << QStringList{QString()} << QString();
    QTest::newRow("Largeur cancelled") << QStringList{u"35"_s, QString()} << QString();
    QTest::newRow("Clic cancelled") << QStringList{u"35"_s, u"25"_s, QString()} << QString();
    QTest::newRow("Clic left blank") << QStringList{u"35"_s, u"25"_s, u""_s}
                                     << u"'' n'est pas une valeur entière correcte"_s;
    QTest::newRow("Clic not a number") << QStringList{u"35"_s, u"25"_s, u"dix"_s}
                                       << u"'dix' n'est pas une valeur entière correcte"_s;
}

void TestModified::newCancelledLeavesDocument() {
    QFETCH(QStringList, answers);
    QFETCH(QString, error);
    WindowFixture f;
    TfrmMain& w = startWithFile(f);
    control<ClickTable>(w, "SG")->setCell(1, 2, u"typed"_s);
    const Seen before(w);
    const QImage picture = control<StripImage>(w, "imaFull")->picture();
    f.script.saveChanges << Answer::Discard;
    for (const QString& a : answers)
        f.script.inputs << a;

    control<QAction>(w, "mnuNouveau")->trigger();

    QCOMPARE(f.script.ofKind(u"input"_s).size(), answers.size());
    QCOMPARE(f.script.errors().size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(f.script.errors().constFirst().startsWith(error), qPrintable(f.script.errors().constFirst()));
    QVERIFY(Seen(w) == before);
    QCOMPARE(control<StripImage>(w, "imaFull")->picture(), picture);
    QVERIFY(w.document().modified());
}

QTEST_MAIN(TestModified)
#include "tst_modified.moc"
