#include "Failures.h"
#include "PrintOutput.h"
#include "WindowFixture.h"
#include "app/Settings.h"
#include "base/FileBytes.h"
#include "base/NumberRules.h"
#include "base/ProfileFile.h"
#include "help/TfrmAide.h"
#include "print/ImagePrinting.h"
#include "print/TablePrintout.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <numbers>

// The main window's prints: the strip or the survey frame at the calibrated scale, and the
// click table's data from the grid's pop-up menu, printed to PDF files read back with poppler.
namespace {

using Choice = ScriptedDialogs::PrinterChoice;

constexpr double kCalibrated = 1.39008524495124;
constexpr int kDpi = 600;

struct Printing : WindowFixture {
    QTemporaryDir out;

    Printing() {
        start();
        // The update enables the print button, which stays off until something is drawn.
        control<QPushButton>(*window, "btnMAJBandeEtalonnage")->click();
        QPrinter& device = printer.printer();
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setResolution(kDpi);
    }

    QString pdf(const QString& name) const { return out.filePath(name + QStringLiteral(".pdf")); }
    StripImage* ima() const { return control<StripImage>(*window, "imaFull"); }
    ClickTable* grid() const { return control<ClickTable>(*window, "SG"); }

    // Presses the print button with the set-up dialog accepted on a PDF file.
    QString printStrip(const QString& name) {
        const QString file = pdf(name);
        script.printers.enqueue(Choice{QString(), file});
        control<QPushButton>(*window, "btnImprimer")->click();
        return file;
    }

    // The same picture stretched onto a page of the same layout, for comparison.
    QString printStretched(const QString& name, double factor) const {
        const QString file = pdf(name);
        QPrinter device(QPrinter::HighResolution);
        device.setOutputFormat(QPrinter::PdfFormat);
        device.setResolution(kDpi);
        device.setPageLayout(const_cast<Printing*>(this)->printer.printer().pageLayout());
        device.setOutputFileName(file);
        printImageOnDevice(device, ima()->picture(), factor);
        return file;
    }
};

} // namespace

class TestMainPrinting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void stripAtScale_data();
    void stripAtScale();
    void surveyFrameTickRun();
    void calibrationFromSettings_data();
    void landscapeWhenItFits_data();
    void landscapeWhenItFits();
    void calibrationFromSettings();
    void refusals_data();
    void refusals();

    void popupMenu_data();
    void popupMenu();

    void printsStartClean();
    void stripWidthBetweenCutLines_data();
    void stripWidthBetweenCutLines();
    void pageNamesTheStrip();
    void previewShowsThePrintedPage_data();
    void previewShowsThePrintedPage();
};

void TestMainPrinting::initTestCase() {
    if (!haveTool(QStringLiteral("pdftoppm")) || !haveTool(QStringLiteral("pdftotext")))
        QSKIP("poppler-utils is not installed");
}

void TestMainPrinting::stripAtScale_data() {
    QTest::addColumn<double>("coefficient");
    QTest::addColumn<bool>("leftward");
    QTest::newRow("calibrated") << kCalibrated << false;
    QTest::newRow("calibrated, leftward") << kCalibrated << true;
    QTest::newRow("first-run 1") << 1.0 << false;
    QTest::newRow("large") << 4.0 << false;
}

void TestMainPrinting::stripAtScale() {
    QFETCH(double, coefficient);
    QFETCH(bool, leftward);

    Printing f;
    if (leftward)
        control<QRadioButton>(*f.window, "rdoDeDroiteAGauche")->click();
    // Labels on the first and the last click, whose ticks the comparison crosses.
    f.grid()->setCell(1, 1, QStringLiteral("100"));
    f.grid()->setCell(40, 1, QStringLiteral("800"));
    control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
    f.state.Calibration.set({.coefficient = coefficient});
    const QImage before = f.ima()->picture();
    QCOMPARE(before.size(), QSize(977, 202));

    const QString crisp = f.printStrip(QStringLiteral("crisp"));
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    QCOMPARE(pdfPageCount(crisp), 1);
    // Nothing else happens: the picture and the coefficient are as they were.
    QCOMPARE(f.ima()->picture(), before);
    QCOMPARE(f.state.Calibration.coefficient(), coefficient);

    const QString stretched = f.printStretched(QStringLiteral("stretched"), coefficient);
    const QImage a = renderPdfColour(crisp, kDpi);
    const QImage b = renderPdfColour(stretched, kDpi);
    const QRect target = scaledTargetRect(QSize(977, 202), coefficient);
    const QRect area = f.printer.printer().pageLayout().paintRectPixels(kDpi);

    // The black border lines run the whole picture width, Round(977 × coefficient).
    const QRect box = stripDarkBox(a);
    QVERIFY2(std::abs(box.width() - target.width()) <= 1, qPrintable(QString::number(box.width())));
    QVERIFY2(std::abs(box.left() - area.left()) <= 1, qPrintable(QString::number(box.left())));

    // Across the ticks, just above the tick base: the runs of ink of the stretched picture, each
    // as wide, and each moved from its picture pixel to its exact place along the strip (the
    // label ticks of clicks 1 and 40, 4 + c x P; rightward the "0 clic" line at P + 24). Every
    // tick's exact place to one device pixel is measured at 1200 dpi on the PDF export.
    const double P = 937.0 / 40;
    double x = 4.0;
    QList<double> offsets{0.0};
    for (int c = 1; c <= 40; ++c) {
        x += P;
        if (c == 1 || c == 40)
            offsets << x - std::nearbyint(x);
    }
    offsets << P - std::nearbyint(P);
    const int y = area.top() + int((202 - 14) * coefficient);
    const auto crispRuns = inkRuns(a, y);
    const auto stretchedRuns = inkRuns(b, y);
    QVERIFY(crispRuns.size() >= 2);
    QCOMPARE(crispRuns.size(), stretchedRuns.size());
    for (int i = 0; i < crispRuns.size(); ++i) {
        const int width = crispRuns[i].second - crispRuns[i].first;
        QVERIFY(std::abs(width - (stretchedRuns[i].second - stretchedRuns[i].first)) <= 1);
        // Centres compared: the renderer snaps each edge of a thin fill to a device pixel, half a
        // pixel either way, on both pages.
        const double crispCentre = (crispRuns[i].first + crispRuns[i].second + 1) / 2.0;
        const double stretchedCentre = (stretchedRuns[i].first + stretchedRuns[i].second + 1) / 2.0;
        const bool placed = std::any_of(offsets.begin(), offsets.end(), [&](double offset) {
            return std::abs(crispCentre - (stretchedCentre + offset * coefficient)) <= 1.5;
        });
        QVERIFY2(placed, qPrintable(QStringLiteral("run %1 starts at %2, stretched %3")
                                        .arg(i)
                                        .arg(crispRuns[i].first)
                                        .arg(stretchedRuns[i].first)));
    }
}

void TestMainPrinting::surveyFrameTickRun() {
    Printing f;
    f.state.Calibration.set({.coefficient = kCalibrated});
    // Rightward, the wide "0 clic" line stands on an inner tick and both ends stay apart.
    control<QRadioButton>(*f.window, "rdoDeGaucheADroite")->click();
    control<QCheckBox>(*f.window, "chkTrameManuelle")->click();
    const QString file = f.printStrip(QStringLiteral("frame"));
    QVERIFY(f.script.errors().isEmpty());
    const QImage page = renderPdfColour(file, kDpi);
    const QRect area = f.printer.printer().pageLayout().paintRectPixels(kDpi);
    // Through the frame's ticks, away from the separator lines: the first and the last tick are
    // the tick run apart, 937 × coefficient device pixels.
    const int y = area.top() + int(202 * 0.4 * kCalibrated);
    const auto runs = inkRuns(page, y);
    QVERIFY(runs.size() >= 41);
    const int run = runs.last().first - runs.first().first;
    qInfo("survey frame tick run: %d device pixels (937 x %.5f = %.1f)", run, kCalibrated, 937 * kCalibrated);
    QVERIFY2(std::abs(run - 937 * kCalibrated) <= 1, qPrintable(QString::number(run)));
}

void TestMainPrinting::calibrationFromSettings_data() {
    QTest::addColumn<QString>("circumference"); // CirconferenceCalibration, "" for none
    QTest::addColumn<QString>("diameter");      // the drum printed
    QTest::addColumn<double>("scale");          // expected tick run ÷ (937 × stored coefficient)

    const double c30 = 30 * std::numbers::pi;
    // A file of an earlier version: the stored coefficient prints unchanged on every drum.
    QTest::newRow("no circumference, 30 mm") << QString() << "30" << 1.0;
    QTest::newRow("no circumference, 40 mm") << QString() << "40" << 1.0;
    // Recorded on the 30 mm drum: scaled to the drum printed.
    QTest::newRow("30 mm recorded, 30 mm") << "94.2477796076938"
                                           << "30" << 1.0;
    QTest::newRow("30 mm recorded, 52.7 mm") << "94.2477796076938"
                                             << "52.7" << 52.7 * std::numbers::pi / c30;
    QTest::newRow("30 mm recorded with a comma, 40 mm") << "94,2477796076938"
                                                        << "40" << 40 * std::numbers::pi / c30;
    // Not a positive number: said at start, and nothing is scaled.
    QTest::newRow("unreadable circumference") << "abc"
                                              << "40" << 1.0;
}

void TestMainPrinting::calibrationFromSettings() {
    QFETCH(QString, circumference);
    QFETCH(QString, diameter);
    QFETCH(double, scale);

    Printing f;
    f.window.reset();
    QByteArray bytes = FileBytes::read(settingsFilePath(f.appDir()), kMaxSettingsFileBytes);
    bytes = ProfileFile::writeValue(bytes, QStringLiteral("CalibrationImpression"),
                                    QStringLiteral("CoefficientCalibrationEnCours"),
                                    QStringLiteral("1.39008524495124"));
    if (!circumference.isEmpty())
        bytes = ProfileFile::writeValue(bytes, QStringLiteral("CalibrationImpression"),
                                        QStringLiteral("CirconferenceCalibration"), circumference);
    FileBytes::writeSafely(settingsFilePath(f.appDir()), bytes);
    f.script.asked.clear();
    f.start(diameter);
    QCOMPARE(f.script.errors().size(), circumference == QLatin1String("abc") ? 1 : 0);
    f.script.asked.clear();
    control<QRadioButton>(*f.window, "rdoDeGaucheADroite")->click();
    control<QCheckBox>(*f.window, "chkTrameManuelle")->click();
    const int height = f.ima()->picture().height();
    const QString file = f.printStrip(QStringLiteral("frame"));
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    const double coefficient = kCalibrated * scale;
    const QImage page = renderPdfColour(file, kDpi);
    const QRect area = f.printer.printer().pageLayout().paintRectPixels(kDpi);
    const auto runs = inkRuns(page, area.top() + int(height * 0.4 * coefficient));
    QVERIFY(runs.size() >= 41);
    const int run = runs.last().first - runs.first().first;
    QVERIFY2(std::abs(run - 937 * coefficient) <= 1, qPrintable(QString::number(run)));
    // The file keeps what it held: an earlier version's file gains no key.
    f.window.reset();
    const QString stored =
        ProfileFile::readString(settingsFilePath(f.appDir()), QStringLiteral("CalibrationImpression"),
                                QStringLiteral("CirconferenceCalibration"));
    QCOMPARE(stored.isEmpty(), circumference.isEmpty());
}

void TestMainPrinting::landscapeWhenItFits_data() {
    QTest::addColumn<int>("answer"); // 0 landscape, 1 anyway in portrait, 2 no
    QTest::newRow("landscape") << 0;
    QTest::newRow("print anyway") << 1;
    QTest::newRow("no") << 2;
}

void TestMainPrinting::landscapeWhenItFits() {
    QFETCH(int, answer);

    // A 70 mm drum, calibrated on a 30 mm one: the survey frame is 229 mm long at true size, too
    // long for A4 in portrait, within it in landscape.
    Printing f;
    QPrinter& device = f.printer.printer();
    QVERIFY(device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter)));
    // True size at the PDF's resolution, found on the 30 mm drum: its tick run of 937 pixels
    // prints 94.25 mm long.
    const double at30 = 30 * std::numbers::pi * kDpi / 25.4 / 937;
    f.state.Calibration.set({.coefficient = at30, .circumference = 30 * std::numbers::pi});
    f.window->setField(control<QLineEdit>(*f.window, "edtDiametre"), QStringLiteral("70"));
    control<QRadioButton>(*f.window, "rdoDeGaucheADroite")->click();
    control<QCheckBox>(*f.window, "chkTrameManuelle")->click();
    const int height = f.ima()->picture().height();
    f.script.choices.enqueue(answer);
    const QString file = f.printStrip(QStringLiteral("frame"));
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    const auto asked = f.script.ofKind(QStringLiteral("choice"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().initial.toStringList().first(), QStringLiteral("Imprimer en paysage"));
    QVERIFY(asked.first().prompt.contains(QStringLiteral("paysage")));
    QVERIFY(f.script.ofKind(QStringLiteral("question")).isEmpty());
    if (answer == 2) {
        QVERIFY(!QFileInfo::exists(file));
        return;
    }
    QCOMPARE(device.pageLayout().orientation(), answer == 0 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QImage page = renderPdfColour(file, kDpi);
    QCOMPARE(page.width() > page.height(), answer == 0);
    if (answer != 0)
        return;
    const double coefficient = at30 * 70.0 / 30.0;
    const QRect area = device.pageLayout().paintRectPixels(kDpi);
    const auto runs = inkRuns(page, area.top() + int(height * 0.4 * coefficient));
    QVERIFY(runs.size() >= 41);
    const int run = runs.last().first - runs.first().first;
    qInfo("70 mm survey frame in landscape: tick run %d device pixels, %.3f mm", run, run * 25.4 / kDpi);
    QVERIFY2(std::abs(run - 70 * std::numbers::pi * kDpi / 25.4) <= 1, qPrintable(QString::number(run)));
}

void TestMainPrinting::refusals_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("refused"); // a French failure, else the oversize question
    QTest::newRow("coefficient 0") << "zero" << true;
    QTest::newRow("picture emptied by an edit") << "emptied" << true;
    QTest::newRow("larger than the page, answered No") << "oversize" << false;
}

void TestMainPrinting::refusals() {
    QFETCH(QString, why);
    QFETCH(bool, refused);

    Printing f;
    f.state.Calibration.set({.coefficient = kCalibrated});
    if (why == QLatin1String("zero"))
        f.state.Calibration.set({.coefficient = 0.0});
    else if (why == QLatin1String("emptied"))
        f.window->setField(control<QLineEdit>(*f.window, "edtDiametre"), QStringLiteral("35"));
    else
        f.state.Calibration.set({.coefficient = 30.0});
    if (why == QLatin1String("emptied")) {
        // Nothing drawn: the button can't be pressed, and the print says so before any dialog.
        QVERIFY(f.ima()->picture().isNull());
        QVERIFY(!control<QPushButton>(*f.window, "btnImprimer")->isEnabled());
        QVERIFY(failureOf([&] {
                    f.window->btnImprimerClick();
                }).startsWith(QStringLiteral("Il n'y a rien à imprimer")));
        QVERIFY(f.script.ofKind(QStringLiteral("printerSetup")).isEmpty());
        return;
    }

    const QString file = f.printStrip(why);
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(f.script.ofKind(QStringLiteral("printerSetup")).size(), 1);
    const QStringList errors = f.script.errors();
    QCOMPARE(errors.size(), refused ? 1 : 0);
    QCOMPARE(f.script.ofKind(QStringLiteral("question")).size(), refused ? 0 : 1);
    if (refused) {
        // A sentence in French telling what to do, not an engine's message.
        QVERIFY2(errors.first().size() > 20 && errors.first().at(0).isUpper(), qPrintable(errors.first()));
    }
}

void TestMainPrinting::popupMenu_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("right mouse button") << false;
    QTest::newRow("context-menu key") << true;
}

void TestMainPrinting::popupMenu() {
    QFETCH(bool, byKeyboard);

    Printing f;
    f.grid()->setCell(1, 1, QStringLiteral("250"));
    f.grid()->setCell(2, 1, QStringLiteral("300h"));
    f.grid()->setCell(2, 2, QStringLiteral("150"));
    f.grid()->setCell(2, 3, QStringLiteral("75"));
    const QString file = f.pdf(QStringLiteral("table"));
    f.script.printers.enqueue(Choice{QString(), file});

    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

    QStringList entries;
    bool fired = false;
    QTimer::singleShot(100, f.window.get(), [&] {
        fired = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            entries << a->text();
        menu->setActiveAction(menu->actions().value(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget* viewport = f.grid()->viewport();
    if (byKeyboard) {
        // The windowing system turns the context-menu key into a keyboard context-menu event for
        // the window, which hands it to the focused control.
        f.grid()->setFocus();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(f.window->windowHandle(), &event);
    } else {
        const QPoint at = viewport->mapTo(f.window.get(), viewport->rect().center());
        QTest::mouseClick(f.window->windowHandle(), Qt::RightButton, {}, at);
    }
    QTRY_VERIFY(fired);
    QCOMPARE(entries, QStringList{QStringLiteral("Imprimer les données du tableau...")});

    QCOMPARE(f.script.ofKind(QStringLiteral("print")).size(), 1);
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(pdfPageCount(file), 1);
    const QString text = pdfText(file).simplified();
    QVERIFY2(text.contains(QStringLiteral(
                 "Nb de clics - Distance ligne du haut - Distance ligne du milieu - Distance ligne du bas")),
             qPrintable(text));
    QVERIFY(text.contains(QString(111, QLatin1Char('-'))));
    // Each click column as the grid holds it, its click number first.
    QVERIFY2(text.contains(f.grid()->cell(1, 0) + QStringLiteral(" - 250 - -")), qPrintable(text));
    QVERIFY2(text.contains(f.grid()->cell(2, 0) + QStringLiteral(" - 300h - 150 - 75")), qPrintable(text));
}

namespace {

// The title a PDF file carries, as pdfinfo reads it.
QString pdfTitle(const QString& pdf) {
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch title =
        QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
            .match(info);
    return title.hasMatch() ? title.captured(1).trimmed() : QString();
}

// The height in points of the first word `text` of a PDF file; 0 when it is not there.
double wordHeight(const QString& pdf, const QString& text) {
    for (const PdfWord& word : pdfWords(pdf))
        if (word.text == text)
            return word.box.height();
    return 0;
}

// Scripted dialogs that also note the output file each print dialog opened on.
struct NotingFiles : ScriptedDialogs {
    QStringList offered;
    bool printerSetup(QWidget* parent, QPrinter& printer) override {
        offered << printer.outputFileName();
        return ScriptedDialogs::printerSetup(parent, printer);
    }
    bool printDialog(QWidget* parent, QPrinter& printer) override {
        offered << printer.outputFileName();
        return ScriptedDialogs::printDialog(parent, printer);
    }
};

} // namespace

// A calibrated strip, the help and the table printed one after the other on the program's one
// printer: each print has its own title and its own file, and the table's text its own size.
void TestMainPrinting::printsStartClean() {
    if (!haveTool(QStringLiteral("pdfinfo")))
        QSKIP("poppler-utils is not installed");
    Printing f;
    NotingFiles noting;
    setDialogs(&noting);
    const auto restore = qScopeGuard([&f] { setDialogs(&f.script); });
    f.state.Calibration.set({.coefficient = 4.75});
    f.grid()->setCell(1, 1, QStringLiteral("450"));
    f.grid()->setCell(2, 2, QStringLiteral("300"));
    f.grid()->setCell(3, 3, QStringLiteral("150"));
    control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();

    const QString strip = f.pdf(QStringLiteral("strip"));
    noting.printers.enqueue(Choice{QString(), strip});
    control<QPushButton>(*f.window, "btnImprimer")->click();

    QFile rtf(f.path(QStringLiteral("Aide.rtf")));
    QVERIFY(rtf.open(QIODevice::WriteOnly));
    rtf.write("{\\rtf1\\ansi Aide de Korvane\\par}");
    rtf.close();
    TfrmAide aide(f.helpDocument(), f.printer, f.window.get());
    aide.FormActivate();
    const QString help = f.pdf(QStringLiteral("help"));
    noting.printers.enqueue(Choice{QString(), help});
    control<QPushButton>(aide, "btnImprimer")->click();

    const QString table = f.pdf(QStringLiteral("table"));
    noting.printers.enqueue(Choice{QString(), table});
    f.window->mnuPopClick();

    // The strip again, its dialog answered as it opens.
    noting.printers.enqueue(Choice{});
    QVERIFY(QFile::remove(strip));
    control<QPushButton>(*f.window, "btnImprimer")->click();
    QVERIFY2(noting.errors().isEmpty(), qPrintable(noting.errors().join('\n')));

    // A file chosen for one kind of print is offered again to that kind only.
    QCOMPARE(noting.offered, (QStringList{QString(), QString(), QString(), strip}));
    QCOMPARE(pdfTitle(strip), QStringLiteral("Korvane - bande étalonnée - sans nom"));
    QCOMPARE(pdfTitle(help), f.path(QStringLiteral("Aide.rtf")));
    QCOMPARE(pdfTitle(table), QStringLiteral("Korvane - données du tableau"));
    QCOMPARE(pdfPageCount(strip), 1);

    // The table's text is Arial 10 whatever scale the strip was printed at: the same size as on a
    // printer that printed nothing before.
    const QString fresh = f.pdf(QStringLiteral("fresh"));
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setResolution(kDpi);
    device.setOutputFileName(fresh);
    PrintTableData(device, {QStringLiteral("Nb de clics")});
    const double expected = wordHeight(fresh, QStringLiteral("Nb"));
    QVERIFY(expected > 0);
    QVERIFY2(
        std::abs(wordHeight(table, QStringLiteral("Nb")) - expected) < 0.5,
        qPrintable(
            QStringLiteral("%1 pt, expected %2").arg(wordHeight(table, QStringLiteral("Nb"))).arg(expected)));
    for (const QString& distance : {QStringLiteral("450"), QStringLiteral("300"), QStringLiteral("150")})
        QVERIFY2(std::abs(wordHeight(table, distance) - expected) < 0.5, qPrintable(distance));
}

void TestMainPrinting::stripWidthBetweenCutLines_data() {
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("width");
    QTest::addColumn<double>("widthMm");
    QTest::newRow("30 mm drum, 20 mm strip") << "30"
                                             << "20" << 20.0;
    QTest::newRow("52,7 mm drum, 25 mm strip") << "52,7"
                                               << "25" << 25.0;
    QTest::newRow("30 mm drum, 12,5 mm strip") << "30"
                                               << "12,5" << 12.5;
}

// Printed at the scale where the tick run is the drum's circumference, the strip's two cut lines
// (the border lines at y = 1 and y = H - 2) lie the typed width apart, centre to centre.
void TestMainPrinting::stripWidthBetweenCutLines() {
    QFETCH(QString, diameter);
    QFETCH(QString, width);
    QFETCH(double, widthMm);

    Printing f;
    f.window->setField(control<QLineEdit>(*f.window, "edtDiametre"), diameter);
    f.window->setField(control<QLineEdit>(*f.window, "edtLargeur"), width);
    control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
    const double circumference =
        NumberRules::parseDecimal(NumberRules::NormaliseDecimal(diameter)) * std::numbers::pi;
    const double factor = circumference / 25.4 * kDpi / 937;
    f.state.Calibration.set({.coefficient = factor});
    const QString file = f.printStrip(QStringLiteral("strip"));
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));

    const QImage page = renderPdfPage(file, kDpi).convertToFormat(QImage::Format_Grayscale8);
    const QRect box = stripDarkBox(page);
    // Between the click numbers and carets of clicks 20 and 21: only the border lines and the
    // separator line cross this column.
    const int x = box.left() + int(std::lround(480 * factor));
    QList<QPair<int, int>> runs;
    for (int y = box.top(); y <= box.bottom() + 1; ++y) {
        const bool dark = y <= box.bottom() && page.pixelColor(x, y).lightness() < 128;
        if (dark && (runs.isEmpty() || runs.last().second != y - 1))
            runs.append({y, y});
        else if (dark)
            runs.last().second = y;
    }
    QVERIFY(runs.size() >= 2);
    const double top = (runs.first().first + runs.first().second + 1) / 2.0;
    const double bottom = (runs.last().first + runs.last().second + 1) / 2.0;
    const double measured = (bottom - top) * 25.4 / kDpi;
    qInfo("cut lines %.3f mm apart (typed %.2f mm)", measured, widthMm);
    QVERIFY2(std::abs(measured - widthMm) <= 0.1, qPrintable(QString::number(measured)));
}

// The strip's page, printed at a calibrated coefficient after another print, says under the
// strip what it is (the file, the figures, the direction) and carries a scale that measures
// 100 mm on paper; the strip itself prints as before.
void TestMainPrinting::pageNamesTheStrip() {
    Printing f;
    f.grid()->setCell(10, 1, QStringLiteral("450"));
    control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
    f.state.Calibration.set({.coefficient = kCalibrated});
    f.printStrip(QStringLiteral("before"));
    const QString file = f.printStrip(QStringLiteral("labelled"));
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    const QString text = pdfText(file).simplified();
    for (const QString& part : {QStringLiteral("sans nom"), QStringLiteral("diamètre 30 mm"),
                                QStringLiteral("40 clics par tour"), QStringLiteral("100 mm")})
        QVERIFY2(text.contains(part), qPrintable(text));

    const QImage page = renderPdfPage(file, kDpi).convertToFormat(QImage::Format_Grayscale8);
    const QRect strip = stripDarkBox(page);
    const QRect target = scaledTargetRect(QSize(977, 202), kCalibrated);
    QVERIFY2(std::abs(strip.width() - target.width()) <= 1, qPrintable(QString::number(strip.width())));
    // The scale's base line: the longest run of ink under the strip.
    int longest = 0;
    for (int y = strip.bottom() + 2; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0, run = 0; x < page.width(); ++x) {
            run = row[x] < 128 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    qInfo("check scale %d device pixels at %d dpi, %.3f mm", longest, kDpi, longest * 25.4 / kDpi);
    // At the calibrated scale the tick run prints as the circumference, 937 picture pixels at the
    // page's scale (the picture's printed width over its own): 100 mm are 100 x that /
    // circumference.
    const double scale = double(target.width()) / 977;
    const double expected = 100 * 937 * scale / (30 * std::numbers::pi);
    QVERIFY2(std::abs(longest - expected) <= 1, qPrintable(QString::number(longest)));
}

void TestMainPrinting::previewShowsThePrintedPage_data() {
    QTest::addColumn<bool>("surveyFrame");
    QTest::addColumn<bool>("printFromPreview");
    QTest::newRow("strip") << false << false;
    QTest::newRow("strip, printed from the preview") << false << true;
    QTest::newRow("survey frame") << true << false;
}

// The preview paints the page the print would give on the same printer, by the same code; asked
// from it, that page is printed there with no further dialog. Nothing drawn is refused first.
void TestMainPrinting::previewShowsThePrintedPage() {
    QFETCH(bool, surveyFrame);
    QFETCH(bool, printFromPreview);
    Printing f;
    f.grid()->setCell(10, 1, QStringLiteral("450"));
    control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
    if (surveyFrame)
        control<QCheckBox>(*f.window, "chkTrameManuelle")->click();
    f.state.Calibration.set({.coefficient = kCalibrated});
    QVERIFY(control<QPushButton>(*f.window, "btnApercu")->isEnabled());
    const QString printed = f.printStrip(QStringLiteral("printed"));

    // The printer now prints to that file: the preview shows its page, and prints there.
    f.script.previewFile = f.pdf(QStringLiteral("preview"));
    f.script.previews << printFromPreview;
    QFile::remove(printed);
    control<QAction>(*f.window, "mnuApercu")->trigger();
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join('\n')));
    QCOMPARE(f.script.ofKind(QStringLiteral("preview")).size(), 1);
    QCOMPARE(f.script.ofKind(QStringLiteral("printerSetup")).size(), 1); // the print's only
    QCOMPARE(QFile::exists(printed), printFromPreview);
    const QImage preview = renderPdfPage(f.script.previewFile, kDpi);
    QVERIFY(!preview.isNull());
    const QImage page =
        renderPdfPage(printFromPreview ? printed : f.printStrip(QStringLiteral("again")), kDpi);
    QCOMPARE(preview.size(), page.size());
    QVERIFY(preview == page);

    // With nothing drawn there is nothing to preview.
    control<QLineEdit>(*f.window, "edtLargeur")->setText(QStringLiteral("25"));
    QVERIFY(!control<QPushButton>(*f.window, "btnApercu")->isEnabled());
    QVERIFY(!control<QAction>(*f.window, "mnuApercu")->isEnabled());
}

QTEST_MAIN(TestMainPrinting)
#include "tst_mainwindowprinting.moc"
