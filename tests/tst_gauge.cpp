// True on the drum, on paper: the label's thickness lengthens the printed tick run; the
// circumference gauge is printed at the calibrated scale, graduated in true millimetres, and the
// circumference read on it sets the diameter and clears the label's thickness, in one step.
#include "Failures.h"
#include "PrintOutput.h"
#include "WindowFixture.h"
#include "print/GaugeTape.h"

#include <QPrinter>
#include <QTest>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDpi = 600;

struct Gauge : WindowFixture {
    QTemporaryDir out;
    Gauge() {
        start();
        QPrinter& device = printer.printer();
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setResolution(kDpi);
        // A printer that prints 0,7 % short: the calibration makes up for it.
        state.Calibration.set({.coefficient = 30 * std::numbers::pi / 25.4 * kDpi / 937 * 1.007});
    }
    QString print(const QString& read) {
        const QString file = out.filePath(u"jauge.pdf"_s);
        script.printers.enqueue(ScriptedDialogs::PrinterChoice{QString(), file});
        script.inputs.enqueue(read);
        control<QAction>(*window, "mnuJauge")->trigger();
        return file;
    }
};

} // namespace

class TestGauge : public QObject {
    Q_OBJECT
private slots:
    // Printed at a coefficient that is not 1, each millimetre tick stands k millimetres of the
    // calibrated scale from the first, within one device pixel, over the gauge's whole length.
    void graduatedInCalibratedMillimetres() {
        if (!haveTool(u"pdftoppm"_s))
            QSKIP("poppler-utils is not installed");
        Gauge f;
        const QString file = f.print(QString());
        QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'\n')));
        QVERIFY(f.script.ofKind(u"choice"_s).isEmpty()); // it fits the page as it stands
        const QImage page = renderPdfPage(file, kDpi).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!page.isNull());
        const QRect box = darkBox(page);
        QVERIFY(box.isValid());
        // Through the millimetre ticks, just under the base line: 5.5 mm below the gauge's top
        // at the print's scale, where every tick crosses.
        const double mm = kDpi / 25.4 * 1.007;
        const int y = box.top() + int(std::lround(5.4 * mm));
        QList<double> centres;
        const uchar* row = page.constScanLine(y);
        for (int x = 0, start = -1; x <= page.width(); ++x) {
            const bool ink = x < page.width() && row[x] < 128;
            if (ink && start < 0)
                start = x;
            if (!ink && start >= 0) {
                centres << (start + x) / 2.0;
                start = -1;
            }
        }
        QVERIFY2(centres.size() > 150, qPrintable(QString::number(centres.size())));
        // The start mark is wider than a tick; from the first tick on, one per millimetre. The
        // last tick stands inside the base line's end, half a line width short of its place.
        for (int k = 1; k < centres.size() - 1; ++k)
            QVERIFY2(
                std::abs(centres[k] - centres[1] - (k - 1) * mm) <= 1.0,
                qPrintable(u"tick %1 at %2 for %3"_s.arg(k).arg(centres[k] - centres[1]).arg((k - 1) * mm)));
    }

    // A label of 0,1 mm on a 30 mm drum, calibrated on that drum without thickness: the survey
    // frame's first and last ticks stand pi x 30,1 mm apart on paper, within one device pixel.
    void thicknessOnPaper() {
        if (!haveTool(u"pdftoppm"_s))
            QSKIP("poppler-utils is not installed");
        Gauge f;
        f.state.Calibration.set({.coefficient = 30 * std::numbers::pi / 25.4 * kDpi / 937,
                                 .circumference = 30 * std::numbers::pi});
        f.window->setField(control<QLineEdit>(*f.window, "edtEpaisseurSupport"), u"0,1"_s);
        control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
        control<QCheckBox>(*f.window, "chkTrameManuelle")->click();
        const QString file = f.out.filePath(u"trame.pdf"_s);
        f.script.printers.enqueue(ScriptedDialogs::PrinterChoice{QString(), file});
        control<QPushButton>(*f.window, "btnImprimer")->click();
        QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'\n')));
        const QImage page = renderPdfPage(file, kDpi).convertToFormat(QImage::Format_Grayscale8);
        const QRect frame = stripDarkBox(page);
        QVERIFY(frame.isValid());
        const int y = frame.top() + int(frame.height() * 0.4);
        const uchar* row = page.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < page.width(); ++x)
            if (row[x] < 128) {
                if (first < 0)
                    first = x;
                last = x;
            }
        // The ticks are one picture pixel wide: from the first one's left edge to the last one's.
        const double expected = 30.1 * std::numbers::pi * kDpi / 25.4;
        const int run = last - first + 1 - int(std::lround(30.1 * std::numbers::pi / 25.4 * kDpi / 937));
        QVERIFY2(std::abs(run - expected) <= 1.5, qPrintable(u"%1 for %2"_s.arg(run).arg(expected)));
    }

    // Printed at a calibrated coefficient, every tick of a 100-click survey frame on a 52,7 mm
    // drum stands within one device pixel of its exact place, k x circumference / 100 from the
    // first.
    void everyTickInPrint() {
        if (!haveTool(u"pdftoppm"_s))
            QSKIP("poppler-utils is not installed");
        Gauge f;
        f.window->setField(control<QLineEdit>(*f.window, "edtDiametre"), u"52,7"_s);
        f.window->setField(control<QLineEdit>(*f.window, "edtNbClickTourelle"), u"100"_s);
        const double circumference = 52.7 * std::numbers::pi;
        f.state.Calibration.set({.coefficient = circumference / 25.4 * kDpi / 937 * 1.007});
        control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
        control<QCheckBox>(*f.window, "chkTrameManuelle")->click();
        const QString file = f.out.filePath(u"trame100.pdf"_s);
        f.script.printers.enqueue(ScriptedDialogs::PrinterChoice{QString(), file});
        f.script.choices.enqueue(0); // landscape, if offered
        control<QPushButton>(*f.window, "btnImprimer")->click();
        QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'\n')));
        const QImage page = renderPdfPage(file, kDpi).convertToFormat(QImage::Format_Grayscale8);
        const QRect frame = stripDarkBox(page);
        QVERIFY(frame.isValid());
        const uchar* row = page.constScanLine(frame.top() + int(frame.height() * 0.4));
        QList<double> centres;
        for (int x = 0, start = -1; x <= page.width(); ++x) {
            const bool ink = x < page.width() && row[x] < 128;
            if (ink && start < 0)
                start = x;
            if (!ink && start >= 0) {
                centres << (start + x) / 2.0;
                start = -1;
            }
        }
        QCOMPARE(centres.size(), 101);
        const double spacing = circumference / 100 * kDpi / 25.4 * 1.007;
        for (int k = 0; k <= 100; ++k)
            QVERIFY2(
                std::abs(centres[k] - centres[0] - k * spacing) <= 1.0,
                qPrintable(u"tick %1 at %2 for %3"_s.arg(k).arg(centres[k] - centres[0]).arg(k * spacing)));
    }

    // The circumference read sets the diameter to C / pi and the thickness to 0, as one step that
    // is undone whole; a cancelled box changes nothing; a reading that is no drum's is refused.
    void circumferenceRead() {
        Gauge f;
        f.window->setField(control<QLineEdit>(*f.window, "edtEpaisseurSupport"), u"0,1"_s);
        f.print(u"94,5"_s);
        QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'\n')));
        const QString shown = control<QLineEdit>(*f.window, "edtDiametre")->text();
        QCOMPARE(shown, QLocale().decimalPoint() == u","_s ? u"30,08"_s : u"30.08"_s);
        QCOMPARE(control<QLineEdit>(*f.window, "edtEpaisseurSupport")->text(), u"0"_s);
        QCOMPARE(f.script.ofKind(u"message"_s).size(), 1);
        QVERIFY(f.script.ofKind(u"message"_s).constLast().prompt.contains(u"94,5"_s) ||
                f.script.ofKind(u"message"_s).constLast().prompt.contains(u"94.5"_s));
        control<QAction>(*f.window, "mnuAnnuler")->trigger();
        QCOMPARE(control<QLineEdit>(*f.window, "edtDiametre")->text(), u"30"_s);
        QCOMPARE(control<QLineEdit>(*f.window, "edtEpaisseurSupport")->text(), u"0,1"_s);
        control<QAction>(*f.window, "mnuRetablir")->trigger();
        QCOMPARE(control<QLineEdit>(*f.window, "edtDiametre")->text(), shown);
        QCOMPARE(control<QLineEdit>(*f.window, "edtEpaisseurSupport")->text(), u"0"_s);
        control<QAction>(*f.window, "mnuAnnuler")->trigger();

        f.print(QString()); // cancelled
        QCOMPARE(control<QLineEdit>(*f.window, "edtDiametre")->text(), u"30"_s);
        f.print(u"5"_s);
        QCOMPARE(f.script.errors().size(), 1);
        QVERIFY(f.script.errors().constFirst().contains(u"La circonférence lue (5 mm)"_s));
        QCOMPARE(control<QLineEdit>(*f.window, "edtDiametre")->text(), u"30"_s);
    }
};

QTEST_MAIN(TestGauge)
#include "tst_gauge.moc"
