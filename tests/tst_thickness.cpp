// The label's thickness: a strip bent round the drum keeps its length along its middle, so the
// tick run is pi x (diameter + thickness). The document's rule, the turret file's block and the
// true-size export.
#include "Failures.h"
#include "base/Cp1252.h"
#include "document/StripDocument.h"
#include "document/TurretFile.h"
#include "render/DocumentScene.h"
#include "render/PdfExport.h"

#include <QtTest>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

struct Strip {
    StripDocument doc;
    explicit Strip(const QString& thickness) {
        doc.setText(StripParameter::Diameter, u"30"_s);
        doc.setText(StripParameter::Width, u"20"_s);
        doc.setText(StripParameter::Clicks, u"40"_s);
        doc.setText(StripParameter::Thickness, thickness);
        doc.applyParameters();
    }
};

} // namespace

class TestThickness : public QObject {
    Q_OBJECT
private slots:
    void tickRunGrowsWithTheLabel_data() {
        QTest::addColumn<QString>("thickness");
        QTest::addColumn<QString>("shown"); // the field after the rule
        QTest::addColumn<double>("run");    // mm
        QTest::newRow("none") << u"0"_s << u"0"_s << 30 * std::numbers::pi;
        QTest::newRow("blank becomes 0") << u""_s << u"0"_s << 30 * std::numbers::pi;
        QTest::newRow("paper, comma") << u"0,1"_s << u"0,1"_s << 30.1 * std::numbers::pi;
        QTest::newRow("vinyl, point") << u"0.15"_s << u"0.15"_s << 30.15 * std::numbers::pi;
    }
    void tickRunGrowsWithTheLabel() {
        QFETCH(QString, thickness);
        QFETCH(QString, shown);
        QFETCH(double, run);
        Strip s(thickness);
        QCOMPARE(s.doc.text(StripParameter::Thickness), shown);
        QVERIFY(std::abs(s.doc.geometry().turretCircumference - run) < 1e-9);
        // The strip's picture keeps its width; its height follows the longer run.
        QVERIFY(std::abs(s.doc.geometry().height - (937 / (run / 20) + 3)) < 1e-9);
    }

    void badThicknessRefused_data() {
        QTest::addColumn<QString>("thickness");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number")
            << u"abc"_s << u"'abc' n'est pas une valeur en virgule flottante correcte"_s;
        QTest::newRow("negative") << u"-0,1"_s
                                  << u"L'épaisseur du support (-0,1 mm) n'est pas comprise entre 0 et 5 mm"_s;
        QTest::newRow("too thick") << u"6"_s
                                   << u"L'épaisseur du support (6 mm) n'est pas comprise entre 0 et 5 mm"_s;
    }
    void badThicknessRefused() {
        QFETCH(QString, thickness);
        QFETCH(QString, message);
        Strip s(u"0"_s);
        s.doc.setText(StripParameter::Thickness, thickness);
        QString expected = message;
        // The figures of the message are written as the desktop writes them.
        if (QLocale().decimalPoint() == u"."_s)
            expected.replace(u"-0,1"_s, u"-0.1"_s);
        QCOMPARE(failureOf([&] { s.doc.applyParameters(); }), expected);
    }

    void isAnUndoableStep() {
        Strip s(u"0"_s);
        s.doc.startFresh();
        s.doc.setText(StripParameter::Thickness, u"0,1"_s);
        QCOMPARE(s.doc.undoText(), u"la modification de l'épaisseur du support"_s);
        s.doc.undo();
        QCOMPARE(s.doc.text(StripParameter::Thickness), u"0"_s);
        QVERIFY(!s.doc.modified());
        s.doc.redo();
        QCOMPARE(s.doc.text(StripParameter::Thickness), u"0,1"_s);
        QVERIFY(s.doc.modified());
    }

    // A file without thickness is written as before, with no block; a thickness goes in the
    // block and comes back; a bad one in a file is refused with a message.
    void turretFile() {
        const QByteArray none = serializeTurretFile(Strip(u"0"_s).doc.content());
        QVERIFY(!none.contains("[Korvane]"));
        const QByteArray paper = serializeTurretFile(Strip(u"0,1"_s).doc.content());
        QVERIFY(paper.contains("[Korvane]\r\nepaisseur=0,1\r\n"));
        Strip back(u"0"_s);
        back.doc.load(parseTurretFile(paper));
        back.doc.applyParameters();
        QCOMPARE(back.doc.text(StripParameter::Thickness), u"0,1"_s);
        QVERIFY(std::abs(back.doc.geometry().turretCircumference - 30.1 * std::numbers::pi) < 1e-9);
        QCOMPARE(serializeTurretFile(back.doc.content()), paper);

        QByteArray bad = paper;
        bad.replace("epaisseur=0,1", "epaisseur=9");
        QVERIFY(failureOf([&] { (void)parseTurretFile(bad); }).contains(u"l'épaisseur du support « 9 »"_s));
    }

    // The PDF export's tick run is pi x (D + t) at true size.
    void exportAtTheGrownRun() {
        Strip s(u"0,1"_s);
        const StripScene scene = sceneOf(s.doc, s.doc.direction(), {});
        PdfCaption caption{30.0, 20.0, 40, s.doc.direction(), QString()};
        caption.thicknessMm = 0.1;
        QVERIFY(std::abs(PdfExport::millimetresPerPixel(scene, caption) * 937 - 30.1 * std::numbers::pi) <
                1e-9);
        QVERIFY(stripCaptionText(caption, QDate(2027, 1, 2)).contains(u"(support 0"_s));
    }
};

QTEST_GUILESS_MAIN(TestThickness)
#include "tst_thickness.moc"
