#include "CupsSpooler.h"
#include "PrintOutput.h"
#include "ScriptedDialogs.h"
#include "base/Failure.h"
#include "print/ProgramPrinter.h"
#include "print/ImagePrinting.h"
#include "print/TablePrintout.h"

#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QTest>
#include <QTextDocument>
#include <cmath>

// The print operations the windows call: their dialogs, refusals and question answered from a
// script, printing to PDF files and, end to end, through a private CUPS spooler whose queue is
// set to fit every job to the page unless the job says otherwise.
namespace {

constexpr double kCalibrated = 1.39008524495124;
const QString kQueue = QStringLiteral("korvane_test");
const QString kOtherQueue = QStringLiteral("korvane_other");
const QString kPdfQueue = QStringLiteral("korvane_pdf");
// Queues that refuse jobs (cupsreject) or are stopped (cupsdisable), and one that begins to refuse
// them while the program is already printing.
const QString kRejecting = QStringLiteral("korvane_rejecting");
const QString kStopped = QStringLiteral("korvane_stopped");
const QString kLate = QStringLiteral("korvane_late");
// Queues removed while their dialog is open, one for each way of printing.
const QStringList kGone{QStringLiteral("korvane_gone_strip"), QStringLiteral("korvane_gone_table"),
                        QStringLiteral("korvane_gone_help")};

QStringList kinds(const ScriptedDialogs& script) {
    QStringList out;
    for (const auto& a : script.asked)
        out << a.kind;
    return out;
}

QString squeezed(QString text) {
    return text.simplified();
}

using Choice = ScriptedDialogs::PrinterChoice;

// The scripted dialogs, running a step of the test when the question is asked.
class DialogsWithStep : public ScriptedDialogs {
public:
    std::function<void()> onQuestion;
    std::function<void()> onPrinterChosen; // after the printer is chosen, before the dialog closes
    bool printerSetup(QWidget* parent, QPrinter& printer) override {
        const bool accepted = ScriptedDialogs::printerSetup(parent, printer);
        if (onPrinterChosen)
            onPrinterChosen();
        return accepted;
    }
    bool printDialog(QWidget* parent, QPrinter& printer) override {
        const bool accepted = ScriptedDialogs::printDialog(parent, printer);
        if (onPrinterChosen)
            onPrinterChosen();
        return accepted;
    }
    bool question(QWidget* parent, const QString& title, const QString& text) override {
        if (onQuestion)
            onQuestion();
        return ScriptedDialogs::question(parent, title, text);
    }
};

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutScaling_data();
    void withoutScaling();

    void scaledPrintToFile_data();
    void scaledPrintToFile();
    void failureAfterAcceptedDialog();
    void tablePrintToFile();

    void spoolerPrintsAtTrueSize();
    void tableReachesSpooler();
    void printerKeptBetweenPrints();
    void refusingQueue_data();
    void refusingQueue();
    void refusalAfterTheCheckReported();
    void queueRemovedWhileDialogOpen_data();
    void queueRemovedWhileDialogOpen();

private:
    QString spooled(const char* why);

    QTemporaryDir m_dir;
    CupsSpooler m_spooler;
    QString m_noSpooler; // why the spooler tests can't run
    ScriptedDialogs m_script;
};

void TestPrintJobs::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The spooler starts before anything asks for printers: CUPS_SERVER must be set by then.
    m_noSpooler = CupsSpooler::missingForMeasuring();
    if (!m_noSpooler.isEmpty())
        return;
    QVERIFY2(m_spooler.startWithFittingQueue(kQueue), qPrintable(m_spooler.lastError()));
    QVERIFY2(m_spooler.addQueue(kOtherQueue), qPrintable(m_spooler.lastError()));
    // PostScript made by the filters keeps the glyphs but not the characters they stand for; a
    // queue that spools PDF lets the text be read back.
    QVERIFY2(m_spooler.addQueue(
                 kPdfQueue,
                 {QStringLiteral("print-scaling-default=fit"), QStringLiteral("fit-to-page-default=true")},
                 CupsSpooler::Output::Pdf),
             qPrintable(m_spooler.lastError()));
    for (const QString& queue : QStringList{kRejecting, kStopped, kLate} + kGone)
        QVERIFY2(m_spooler.addQueue(queue), qPrintable(m_spooler.lastError()));
    QVERIFY2(m_spooler.reject(kRejecting, QStringLiteral("Bac à papier en réparation")),
             qPrintable(m_spooler.lastError()));
    QVERIFY2(m_spooler.disable(kStopped, QStringLiteral("Bourrage papier")), qPrintable(m_spooler.lastError()));
}

void TestPrintJobs::init() {
    m_script = ScriptedDialogs();
    setDialogs(&m_script);
}

void TestPrintJobs::cleanup() {
    setDialogs(nullptr);
}

void TestPrintJobs::withoutScaling_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("none yet") << QStringList{}
                              << QStringList{"print-scaling", "none", "fit-to-page", "false"};
    QTest::newRow("others kept") << QStringList{"number-up", "1", "media", "A4"}
                                 << QStringList{"number-up",     "1",    "media",       "A4",
                                                "print-scaling", "none", "fit-to-page", "false"};
    QTest::newRow("fitting replaced")
        << QStringList{"fit-to-page", "true", "sides", "one-sided", "print-scaling", "fit"}
        << QStringList{"fit-to-page", "false", "sides", "one-sided", "print-scaling", "none"};
    QTest::newRow("value missing at the end")
        << QStringList{"print-scaling"} << QStringList{"print-scaling", "none", "fit-to-page", "false"};
}

void TestPrintJobs::withoutScaling() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    QCOMPARE(ProgramPrinter::withoutScaling(options), expected);
}

void TestPrintJobs::scaledPrintToFile_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QList<bool>>("answers"); // to "print anyway?"
    QTest::addColumn<bool>("asked");          // whether that question came
    QTest::addColumn<bool>("printed");

    // A4 at 1200 dpi: the strip fits up to a coefficient of about 10.
    QTest::newRow("cancelled") << false << kCalibrated << QList<bool>{} << false << false;
    QTest::newRow("fits") << true << kCalibrated << QList<bool>{} << false << true;
    // Wider than the page even in landscape, so that the plain question is asked.
    QTest::newRow("too large, not printed") << true << 16.0 << QList<bool>{false} << true << false;
    QTest::newRow("too large, printed anyway") << true << 16.0 << QList<bool>{true} << true << true;
}

void TestPrintJobs::scaledPrintToFile() {
    QFETCH(bool, accept);
    QFETCH(double, factor);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, asked);
    QFETCH(bool, printed);

    const QString pdf = m_dir.filePath(QStringLiteral("scaled-%1.pdf").arg(QTest::currentDataTag()));
    if (accept)
        m_script.printers.enqueue(Choice{QString(), pdf});
    else
        m_script.printers.enqueue(std::nullopt);
    for (bool answer : answers)
        m_script.answers.enqueue(answer);

    ProgramPrinter printer;
    QCOMPARE(PrintImageAtScale(nullptr, printer, framedPicture(), factor), accept);
    QCOMPARE(kinds(m_script).first(), QStringLiteral("printerSetup"));
    QCOMPARE(m_script.ofKind(QStringLiteral("question")).size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(m_script.ofKind(QStringLiteral("question")).first().prompt.contains(QStringLiteral(" mm")));
    QCOMPARE(QFileInfo::exists(pdf), printed);
    if (printed)
        QCOMPARE(pdfPageCount(pdf), 1);
}

void TestPrintJobs::failureAfterAcceptedDialog() {
    // A missing calibration is refused after the dialog, an empty picture before it, as French
    // failures; nothing is sent.
    const QString pdf = m_dir.filePath(QStringLiteral("refused.pdf"));
    ProgramPrinter printer;
    m_script.printers.enqueue(Choice{QString(), pdf});
    QVERIFY_THROWS_EXCEPTION(Failure, PrintImageAtScale(nullptr, printer, framedPicture(), 0.0));
    m_script.printers.enqueue(Choice{QString(), pdf});
    QVERIFY_THROWS_EXCEPTION(Failure, PrintImageAtScale(nullptr, printer, QImage(), kCalibrated));
    QCOMPARE(kinds(m_script), QStringList{"printerSetup"});
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestPrintJobs::tablePrintToFile() {
    const QString pdf = m_dir.filePath(QStringLiteral("table.pdf"));
    const QStringList lines = composeTableLines({{"1", "250", "", ""}, {"2", "300h", "150", "75"}});
    ProgramPrinter printer;

    m_script.printers.enqueue(std::nullopt);
    printTableLines(nullptr, printer, lines);
    QVERIFY(!QFileInfo::exists(pdf));

    m_script.printers.enqueue(Choice{QString(), pdf});
    printTableLines(nullptr, printer, lines);
    QCOMPARE(kinds(m_script), (QStringList{"print", "print"}));
    QCOMPARE(pdfPageCount(pdf), 1);
    const QString text = squeezed(pdfText(pdf));
    QVERIFY2(text.contains(squeezed(lines[0])), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("2 - 300h - 150 - 75")));
}

// Prints the framed strip to the queue through the program's printer, or, for the comparison,
// through a plain printer that does not ask for no scaling.
void TestPrintJobs::spoolerPrintsAtTrueSize() {
    if (!m_noSpooler.isEmpty())
        QSKIP(qPrintable(m_noSpooler));

    ProgramPrinter program;
    QPrinter& printer = program.printer();
    // The coefficient counts device pixels at the printer's own resolution.
    const int dpi = printer.resolution();
    const double factor = kCalibrated * dpi / 600.0;
    const QSize expected = scaledTargetRect(QSize(977, 207), factor).size();

    m_spooler.clearOutput(kQueue);
    m_script.printers.enqueue(Choice{kQueue, QString()});
    QVERIFY(PrintImageAtScale(nullptr, program, framedPicture(), factor));
    QCOMPARE(printer.printerName(), kQueue);
    QCOMPARE(printer.resolution(), dpi);
    QVERIFY(printer.printEngine()
                ->property(QPrintEngine::PrintEnginePropertyKey(0xfe00))
                .toStringList()
                .join(' ')
                .contains(QStringLiteral("print-scaling none")));
    QVERIFY2(m_spooler.waitForOutput(kQueue), qPrintable(m_spooler.lastError()));
    const QRect printed = darkBox(renderPostScript(m_spooler.outputPath(kQueue), dpi));
    qInfo("asked for no scaling: %d x %d device pixels at %d dpi (expected %d x %d)", printed.width(),
          printed.height(), dpi, expected.width(), expected.height());
    QVERIFY2(std::abs(printed.width() - expected.width()) <= 1, qPrintable(QString::number(printed.width())));
    QVERIFY2(std::abs(printed.height() - expected.height()) <= 1,
             qPrintable(QString::number(printed.height())));
    // At the top-left corner of the printable area.
    const QRect area = printer.pageLayout().paintRectPixels(dpi);
    QVERIFY2(std::abs(printed.left() - area.left()) <= 1 && std::abs(printed.top() - area.top()) <= 1,
             qPrintable(QStringLiteral("at %1, %2").arg(printed.left()).arg(printed.top())));

    // The same job without the options: the queue fits the page to its printable area and the
    // strip comes out about 4 % short. This is what the options prevent.
    m_spooler.clearOutput(kQueue);
    {
        QPrinter plain(QPrinter::HighResolution);
        plain.setPrinterName(kQueue);
        QCOMPARE(plain.resolution(), dpi);
        printImageOnDevice(plain, framedPicture(), factor);
    }
    QVERIFY2(m_spooler.waitForOutput(kQueue), qPrintable(m_spooler.lastError()));
    const QRect fitted = darkBox(renderPostScript(m_spooler.outputPath(kQueue), dpi));
    const double ratio = double(fitted.width()) / expected.width();
    qInfo("without the options: %d device pixels wide, %.2f %% of the true size", fitted.width(),
          ratio * 100);
    QVERIFY2(ratio > 0.94 && ratio < 0.98, qPrintable(QString::number(ratio)));
}

void TestPrintJobs::tableReachesSpooler() {
    if (!m_noSpooler.isEmpty())
        QSKIP(qPrintable(m_noSpooler));

    const QStringList lines = composeTableLines({{"1", "250", "", ""}, {"2", "300h", "150", "75"}});
    ProgramPrinter printer;
    m_spooler.clearOutput(kPdfQueue);
    m_script.printers.enqueue(Choice{kPdfQueue, QString()});
    printTableLines(nullptr, printer, lines);
    QVERIFY2(m_spooler.waitForOutput(kPdfQueue), qPrintable(m_spooler.lastError()));
    const QString spooled = m_spooler.outputPath(kPdfQueue);
    QCOMPARE(pdfPageCount(spooled), 1);
    const QString text = squeezed(pdfText(spooled));
    QVERIFY2(text.contains(squeezed(lines[0])), qPrintable(text));
    QVERIFY2(text.contains(squeezed(lines[1])), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("1 - 250 - -")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("2 - 300h - 150 - 75")), qPrintable(text));
}

void TestPrintJobs::printerKeptBetweenPrints() {
    if (!m_noSpooler.isEmpty())
        QSKIP(qPrintable(m_noSpooler));

    // The queue chosen in one dialog is where the next dialog, of either kind, opens.
    ProgramPrinter printer;
    m_spooler.clearOutput(kOtherQueue);
    m_script.printers.enqueue(Choice{kOtherQueue, QString()});
    QVERIFY(PrintImageAtScale(nullptr, printer, framedPicture(), kCalibrated));
    m_script.printers.enqueue(std::nullopt);
    printTableLines(nullptr, printer, {QStringLiteral("x")});
    m_script.printers.enqueue(std::nullopt);
    QVERIFY(!PrintImageAtScale(nullptr, printer, framedPicture(), kCalibrated));
    QCOMPARE(m_script.asked.size(), 3);
    QCOMPARE(m_script.asked[1].initial.toString(), kOtherQueue);
    QCOMPARE(m_script.asked[2].initial.toString(), kOtherQueue);
    QVERIFY2(m_spooler.waitForOutput(kOtherQueue), qPrintable(m_spooler.lastError()));
}

void TestPrintJobs::refusingQueue_data() {
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("print"); // "strip", "table" or "help": the three ways of printing
    QTest::addColumn<QStringList>("said");

    const QStringList rejecting{QStringLiteral("L'imprimante « korvane_rejecting » refuse les travaux"),
                                QStringLiteral("rien n'a été envoyé"),
                                QStringLiteral("« cupsaccept korvane_rejecting »"),
                                QStringLiteral("« Bac à papier en réparation »")};
    const QStringList stopped{QStringLiteral("L'imprimante « korvane_stopped » est arrêtée"),
                              QStringLiteral("rien n'a été envoyé"),
                              QStringLiteral("« cupsenable korvane_stopped »"),
                              QStringLiteral("« Bourrage papier »")};
    for (const QString print : {QStringLiteral("strip"), QStringLiteral("table"), QStringLiteral("help")}) {
        QTest::addRow("rejecting, %s", qPrintable(print)) << kRejecting << print << rejecting;
        QTest::addRow("stopped, %s", qPrintable(print)) << kStopped << print << stopped;
    }
}

void TestPrintJobs::refusingQueue() {
    if (!m_noSpooler.isEmpty())
        QSKIP(qPrintable(m_noSpooler));
    QFETCH(QString, queue);
    QFETCH(QString, print);
    QFETCH(QStringList, said);

    // A strip too large for the page, so that the question would come if nothing stopped it.
    ProgramPrinter printer;
    QString message = QStringLiteral("(no failure)");
    try {
        if (print == QLatin1String("strip")) {
            m_script.printers.enqueue(Choice{queue, QString()});
            m_script.answers.enqueue(true);
            PrintImageAtScale(nullptr, printer, framedPicture(), 12.0);
        } else if (print == QLatin1String("table")) {
            m_script.printers.enqueue(Choice{queue, QString()});
            printTableLines(nullptr, printer, {QStringLiteral("1 -  250")});
        } else {
            m_script.printers.enqueue(Choice{queue, QString()});
            QTextDocument guide(QStringLiteral("Aide"));
            printDocument(nullptr, printer, guide, QStringLiteral("Aide"));
        }
    } catch (const Failure& failure) {
        message = failure.message();
    }
    for (const QString& part : said)
        QVERIFY2(message.contains(part), qPrintable(message));
    QVERIFY(m_script.ofKind(QStringLiteral("question")).isEmpty());
    QCOMPARE(m_spooler.jobs(queue), QStringList());
}

void TestPrintJobs::refusalAfterTheCheckReported() {
    if (!m_noSpooler.isEmpty())
        QSKIP(qPrintable(m_noSpooler));

    // The queue accepts jobs when it is checked, then refuses them while the user answers the
    // question about the page: the job handed over is refused, and that is said.
    DialogsWithStep script;
    setDialogs(&script);
    script.onQuestion = [this] {
        QVERIFY2(m_spooler.reject(kLate, QStringLiteral("Plus de papier")), qPrintable(m_spooler.lastError()));
    };
    script.printers.enqueue(Choice{kLate, QString()});
    script.answers.enqueue(true);
    ProgramPrinter printer;
    QString message = QStringLiteral("(no failure)");
    try {
        // Wider than the page even in landscape: the plain question is asked.
        PrintImageAtScale(nullptr, printer, framedPicture(), 16.0);
    } catch (const Failure& failure) {
        message = failure.message();
    }
    QCOMPARE(script.ofKind(QStringLiteral("question")).size(), 1);
    QVERIFY2(message.contains(QStringLiteral("a refusé le travail destiné à l'imprimante « korvane_late »")),
             qPrintable(message));
    QCOMPARE(m_spooler.jobs(kLate), QStringList());
}

void TestPrintJobs::queueRemovedWhileDialogOpen_data() {
    QTest::addColumn<QString>("print");
    QTest::newRow("strip") << QStringLiteral("strip");
    QTest::newRow("table") << QStringLiteral("table");
    QTest::newRow("help") << QStringLiteral("help");
}

// The queue goes away while its dialog is open: said, naming it, and nothing is sent.
void TestPrintJobs::queueRemovedWhileDialogOpen() {
    if (!m_noSpooler.isEmpty())
        QSKIP(qPrintable(m_noSpooler));
    QFETCH(QString, print);
    const QString queue = QStringLiteral("korvane_gone_") + print;
    DialogsWithStep script;
    setDialogs(&script);
    script.onPrinterChosen = [&] { QVERIFY2(m_spooler.removeQueue(queue), qPrintable(m_spooler.lastError())); };
    script.printers.enqueue(Choice{queue, QString()});
    ProgramPrinter printer;
    QString message = QStringLiteral("(no failure)");
    try {
        if (print == QLatin1String("strip")) {
            PrintImageAtScale(nullptr, printer, framedPicture(), 1.0);
        } else if (print == QLatin1String("table")) {
            printTableLines(nullptr, printer, {QStringLiteral("1 -  250")});
        } else {
            QTextDocument guide(QStringLiteral("Aide"));
            printDocument(nullptr, printer, guide, QStringLiteral("Aide"));
        }
    } catch (const Failure& failure) {
        message = failure.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("L'imprimante « %1 » n'existe plus sur le serveur d'impression « ")
                                    .arg(queue)),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("rien n'a été envoyé")), qPrintable(message));
}

QTEST_MAIN(TestPrintJobs)
#include "tst_printwithdialogs.moc"
