#include "PrintOutput.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "base/Failure.h"
#include "gui/ReactionGuard.h"
#include "help/RtfReader.h"
#include "help/TfrmAbout.h"
#include "help/TfrmAide.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QMessageBox>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTimer>
#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The help window and the About box as the program builds them: children of a real main window
// over a temporary program folder, the error reports and other dialogs answered from a script.
namespace {

// Error reports that open a real modal box, as the program's do, and close it a moment later:
// the box takes the activation away from the window that reported and gives it back when it
// closes. Past a few boxes only the report is recorded, so that a window reacting to each
// box's closing with a new report ends instead of looping.
class BoxedDialogs : public ScriptedDialogs {
public:
    int realBoxes = 0;

    void errorBox(QWidget* parent, const QString& title, const QString& text) override {
        ScriptedDialogs::errorBox(parent, title, text);
        if (++realBoxes > 3)
            return;
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        QTimer::singleShot(300, &box, [&box] { box.accept(); });
        box.exec();
        // The window manager gives the activation back to the window the box belonged to.
        if (parent)
            parent->window()->activateWindow();
    }
};

// Waits for `window` to be the application's active window. (A window's own "is active" also
// holds while its parent window is, which would not show that the help window got the focus.)
bool becomesActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 5000);
}

struct HelpFixture : WindowFixture {
    std::unique_ptr<TfrmAbout> about;
    std::unique_ptr<TfrmAide> aide;

    ~HelpFixture() {
        aide.reset();
        about.reset();
    }

    QString helpPath() const { return path(u"Aide.rtf"_s); }

    // The main window shown and active, its two secondary windows created hidden beside it.
    TfrmMain& open() {
        TfrmMain& w = start();
        about = std::make_unique<TfrmAbout>(state.AppVersion, &w);
        aide = std::make_unique<TfrmAide>(helpDocument(), printer, &w);
        w.setSecondaryWindows(about.get(), aide.get(), nullptr);
        w.show();
        w.activateWindow();
        if (!becomesActive(&w))
            qFatal("the main window did not become active");
        script.asked.clear();
        return w;
    }

    // Opens the help from the menu and waits for it to be the active window.
    bool showHelp() {
        window->mnuAideClick();
        return becomesActive(aide.get());
    }

    QTextEdit* text() const { return control<QTextEdit>(*aide, "RichEdit"); }
};

// A guide of `lines` numbered paragraphs after a first line `title`: long enough to scroll.
QByteArray guide(const QByteArray& title, int lines = 150) {
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + title + "\\par\n";
    for (int i = 1; i <= lines; ++i)
        rtf += "Paragraphe " + QByteArray::number(i) +
               " du guide, assez long pour remplir la largeur de la vue et bien au-delà, "
               "afin que la barre de défilement horizontale serve aussi.\\par\n";
    return rtf + "Fin du guide.}";
}

QByteArray installedGuide() {
    QFile file(QStringLiteral(KORVANE_AIDE_RTF));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing %s", KORVANE_AIDE_RTF);
    return file.readAll();
}

// Runs `gesture` once the modal box `box` is shown and active; a box still open after a few
// seconds is closed so that a failing test ends.
void whenShown(QDialog* box, const std::function<void()>& gesture) {
    QTimer::singleShot(0, box, [box, gesture] {
        if (becomesActive(box))
            gesture();
    });
    QTimer::singleShot(5000, box, [box] {
        if (box->isVisible())
            box->done(-1);
    });
}

// The number of pages the document takes when laid out over the printer's pages, as the print
// lays it out: the printer's fonts and resolution, the page body within 2 cm margins.
int pagesAt(const QTextDocument& document, QPrinter& printer) {
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->documentLayout()->setPaintDevice(&printer);
    const double margin = 2 / 2.54 * 96; // in the document's own 96-dpi units
    QTextFrameFormat frame = copy->rootFrame()->frameFormat();
    frame.setMargin(margin);
    copy->rootFrame()->setFrameFormat(frame);
    copy->setPageSize(QSizeF(printer.width(), printer.height()));
    return copy->pageCount();
}

} // namespace

class TestHelpWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void helpWindowShape();
    void helpReloadsAtEachActivation_data();
    void helpReloadsAtEachActivation();
    void helpHides_data();
    void helpHides();
    void helpMissingDocument_data();
    void helpMissingDocument();
    void helpRefusedDocument_data();
    void helpRefusedDocument();
    void helpCutDocumentSaysSo_data();
    void helpCutDocumentSaysSo();
    void helpPrintsWholeDocument_data();
    void helpPrintsWholeDocument();
    void helpPrintWithoutPrinter_data();
    void helpPrintWithoutPrinter();

    void aboutShape();
    void aboutVersionAtEachShowing();
    void aboutCloses_data();
    void aboutCloses();
};

void TestHelpWindows::initTestCase() {
    Q_INIT_RESOURCE(korvane);
}

void TestHelpWindows::helpWindowShape() {
    HelpFixture f;
    writeBytes(f.helpPath(), installedGuide());
    TfrmMain& w = f.open();
    // F1 in the main window opens the help, not modal.
    QTest::keyClick(&w, Qt::Key_F1);
    QVERIFY(becomesActive(f.aide.get()));
    TfrmAide& aide = *f.aide;
    QCOMPARE(aide.windowTitle(), u"Aide"_s);
    QVERIFY(!aide.isModal());
    QCOMPARE(aide.size(), QSize(934, 664));
    // The reader may enlarge it to read.
    QVERIFY(aide.minimumSize() != aide.maximumSize());
    QVERIFY(aide.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    // The text view fills the upper part; the two buttons lie below it, left and right.
    QTextEdit* text = f.text();
    QVERIFY(text->isReadOnly());
    QVERIFY(qAbs(text->width() - 897) <= 16);
    QVERIFY(qAbs(text->height() - 569) <= 40);
    auto* print = control<QPushButton>(aide, "btnImprimer");
    auto* close = control<QPushButton>(aide, "btnFermer");
    QCOMPARE(print->text(), u"&Imprimer l'aide"_s);
    QCOMPARE(close->text(), u"&Fermer"_s);
    const QRect textBox(text->mapTo(&aide, QPoint(0, 0)), text->size());
    for (QPushButton* b : {print, close}) {
        const QRect box(b->mapTo(&aide, QPoint(0, 0)), b->size());
        QVERIFY(aide.rect().contains(box));
        QVERIFY(box.top() > textBox.bottom());
        QVERIFY(b->width() >= b->sizeHint().width());
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(print->x() < aide.width() / 2);
    QVERIFY(close->x() > aide.width() / 2);
    QCOMPARE(text->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xF4));

    // The guide is there, and the focus waits on "Fermer".
    QVERIFY(text->toPlainText().contains(u"Korvane"_s));
    QCOMPARE(aide.focusWidget(), close);
    QVERIFY(f.script.errors().isEmpty());
}

void TestHelpWindows::helpReloadsAtEachActivation_data() {
    QTest::addColumn<QString>("comeBack");
    QTest::newRow("from the main window") << u"activate"_s;
    QTest::newRow("activation events") << u"events"_s;
    QTest::newRow("menu while behind the main window") << u"menu"_s;
    QTest::newRow("F1 while behind the main window") << u"F1"_s;
}

void TestHelpWindows::helpReloadsAtEachActivation() {
    QFETCH(QString, comeBack);
    HelpFixture f;
    writeBytes(f.helpPath(), guide("Premier guide"));
    TfrmMain& w = f.open();
    QVERIFY(f.showHelp());
    QTextEdit* text = f.text();
    QVERIFY(text->toPlainText().startsWith(u"Premier guide"_s));

    // The user reads down to the end, the cursor placed there, then leaves for the main window
    // while the guide is replaced.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    QVERIFY(text->verticalScrollBar()->value() > 0);
    writeBytes(f.helpPath(), guide("Second guide"));

    if (comeBack == u"events"_s) {
        QEvent leave(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(f.aide.get(), &leave);
        QEvent back(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f.aide.get(), &back);
    } else {
        w.activateWindow();
        QVERIFY(becomesActive(&w));
        QVERIFY(f.aide->isVisible());
        if (comeBack == u"activate"_s)
            f.aide->activateWindow();
        else if (comeBack == u"menu"_s)
            w.mnuAideClick();
        else
            QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(becomesActive(f.aide.get()));
    }
    QTest::qWait(50);

    // The new guide, from its beginning, the focus on "Fermer".
    QVERIFY(f.aide->isVisible());
    QVERIFY(text->toPlainText().startsWith(u"Second guide"_s));
    QCOMPARE(text->verticalScrollBar()->value(), 0);
    QCOMPARE(text->horizontalScrollBar()->value(), 0);
    QCOMPARE(f.aide->focusWidget(), control<QPushButton>(*f.aide, "btnFermer"));
    // Going into the text view again keeps the view at the beginning.
    text->setFocus();
    QTest::qWait(50);
    QCOMPARE(text->verticalScrollBar()->value(), 0);
    QVERIFY(f.script.errors().isEmpty());
}

void TestHelpWindows::helpHides_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key"); // 0: a click on "Fermer"; -1: the title bar's close box
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape in the text view") << u"RichEdit"_s << int(Qt::Key_Escape) << 0;
    QTest::newRow("F1 in the text view") << u"RichEdit"_s << int(Qt::Key_F1) << 0;
    QTest::newRow("Escape on Imprimer") << u"btnImprimer"_s << int(Qt::Key_Escape) << 0;
    QTest::newRow("F1 on Fermer") << u"btnFermer"_s << int(Qt::Key_F1) << 0;
    QTest::newRow("Shift+Escape in the text view")
        << u"RichEdit"_s << int(Qt::Key_Escape) << int(Qt::ShiftModifier);
    QTest::newRow("click on Fermer") << u"btnFermer"_s << 0 << 0;
    QTest::newRow("close box") << u"RichEdit"_s << -1 << 0;
}

void TestHelpWindows::helpHides() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    HelpFixture f;
    writeBytes(f.helpPath(), guide("Guide"));
    TfrmMain& w = f.open();
    QVERIFY(f.showHelp());
    auto* target = control<QWidget>(*f.aide, qPrintable(focus));
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    if (key == 0)
        QTest::mouseClick(target, Qt::LeftButton);
    else if (key == -1)
        QVERIFY(f.aide->close());
    else // through the window, as the platform delivers keys: to the focused control
        QTest::keySequence(f.aide->windowHandle(),
                           QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))));
    QTest::qWait(50);

    // Hidden, not destroyed, and F1 did not open it again from the main window behind.
    QVERIFY(f.aide);
    QVERIFY(!f.aide->isVisible());
    // It opens again as usual, once the main window has taken the focus back.
    w.activateWindow();
    QVERIFY(becomesActive(&w));
    QVERIFY(f.showHelp());
    QVERIFY(f.text()->toPlainText().startsWith(u"Guide"_s));
}

void TestHelpWindows::helpMissingDocument_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << false << u"Le fichier spécifié est introuvable."_s;
    QTest::newRow("a folder of that name") << true << u"Le chemin désigne un dossier."_s;
}

void TestHelpWindows::helpMissingDocument() {
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    HelpFixture f;
    if (folder)
        QVERIFY(QDir(f.dir.path()).mkdir(u"Aide.rtf"_s));
    const QString expected = u"Impossible d'ouvrir le fichier \""_s + f.helpPath() + u"\". "_s + reason;
    TfrmMain& w = f.open();
    BoxedDialogs boxes;
    setDialogs(&boxes);
    const auto restore = qScopeGuard([&f] { setDialogs(&f.script); });
    w.mnuAideClick();
    // The report's box opens, closes and gives the activation back to the help window: it
    // reports once, not again at each box.
    QTRY_VERIFY_WITH_TIMEOUT(boxes.realBoxes >= 1 && !QApplication::activeModalWidget(), 5000);
    QTest::qWait(800);
    QCOMPARE(boxes.errors(), QStringList{expected});
    QCOMPARE(boxes.asked.first().title, u"Korvane"_s);

    // Shown all the same, empty, the focus not sent to "Fermer".
    QVERIFY(f.aide->isVisible());
    QVERIFY(f.text()->toPlainText().isEmpty());
    auto* close = control<QPushButton>(*f.aide, "btnFermer");
    QVERIFY(f.aide->focusWidget() != close);

    // Coming back from the main window is a new activation: a new report.
    w.activateWindow();
    QVERIFY(becomesActive(&w));
    f.aide->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(boxes.realBoxes >= 2 && !QApplication::activeModalWidget(), 5000);
    QTest::qWait(800);
    QCOMPARE(boxes.errors(), (QStringList{expected, expected}));

    // And it closes as usual.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!f.aide->isVisible());
}

void TestHelpWindows::helpRefusedDocument_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link to an endless device") << u"device"_s;
    QTest::newRow("pipe with no writer") << u"fifo"_s;
    QTest::newRow("larger than the size limit") << u"oversized"_s;
}

void TestHelpWindows::helpRefusedDocument() {
    // The help file is refused before anything is read: the window comes back at once with
    // the report, it neither waits on the pipe nor fills the memory from the device.
    QFETCH(QString, kind);
    HelpFixture f;
    const QString path = f.helpPath();
    QString expected;
    if (kind == u"device"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
        expected = Failure::notRegularFile(path).message();
    } else if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        expected = Failure::notRegularFile(path).message();
    } else {
        writeBytes(path, guide("Guide") + QByteArray(kMaxRtfFileBytes, ' '));
        expected = Failure::tooLarge(path, QFileInfo(path).size(), kMaxRtfFileBytes).message();
    }
    f.open();
    QVERIFY(f.showHelp());
    QCOMPARE(f.script.errors(), QStringList{errorReportText(expected)});
    QVERIFY(f.aide->isVisible());
    QVERIFY(f.text()->toPlainText().isEmpty());
}

void TestHelpWindows::helpCutDocumentSaysSo_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("said");
    const QByteArray start = "{\\rtf1\\ansi D\\'e9but\\par ";
    QTest::newRow("paragraphs up to the size limit")
        << start + QByteArray("\\par ").repeated((kMaxRtfFileBytes - 32) / 5) + "}" << u"n'est pas affichée"_s;
    QTest::newRow("one word of a megabyte")
        << start + QByteArray(1 << 20, 'x') + "}" << u"caractères y sont coupés"_s;
}

void TestHelpWindows::helpCutDocumentSaysSo() {
    // Documents that Qt's layout would take minutes over are cut to what it lays out at once;
    // the end of the view says so.
    QFETCH(QByteArray, rtf);
    QFETCH(QString, said);
    HelpFixture f;
    writeBytes(f.helpPath(), rtf);
    f.open();
    QVERIFY(f.showHelp());
    QVERIFY(f.script.errors().isEmpty());
    const QTextDocument& document = *f.text()->document();
    QVERIFY(document.blockCount() <= RtfLayoutLimits().paragraphs + 2);
    QVERIFY(document.characterCount() <= RtfLayoutLimits().characters + 200);
    QVERIFY(document.firstBlock().text().startsWith(u"Début"_s));
    QVERIFY(document.lastBlock().text().contains(said));
}

void TestHelpWindows::helpPrintsWholeDocument_data() {
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("orientation");
    QTest::newRow("A4 portrait") << int(QPageSize::A4) << int(QPageLayout::Portrait);
    QTest::newRow("A5 landscape") << int(QPageSize::A5) << int(QPageLayout::Landscape);
}

void TestHelpWindows::helpPrintsWholeDocument() {
    QFETCH(int, pageSize);
    QFETCH(int, orientation);
    if (!haveTool(u"pdfinfo"_s) || !haveTool(u"pdftotext"_s))
        QSKIP("poppler-utils is not installed");
    HelpFixture f;
    writeBytes(f.helpPath(), installedGuide());
    const QString pdf = f.path(u"aide.pdf"_s);
    QPrinter& printer = f.printer.printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::PageSizeId(pageSize)));
    printer.setPageOrientation(QPageLayout::Orientation(orientation));

    f.open();
    QVERIFY(f.showHelp());
    QTextDocument& document = *f.text()->document();
    const int expected = pagesAt(document, printer);
    QVERIFY2(expected > 1, "the guide fits on one page: the test can't tell a whole print");

    // The print dialog comes first, as for the other prints.
    f.script.printers.enqueue(ScriptedDialogs::PrinterChoice{QString(), pdf});
    QTest::mouseClick(control<QPushButton>(*f.aide, "btnImprimer"), Qt::LeftButton);
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(f.script.ofKind(u"print"_s).size(), 1);
    QCOMPARE(pdfPageCount(pdf), expected);

    // The job is titled with the document's full path.
    const QString info = QString::fromUtf8(runTool(u"pdfinfo"_s, {pdf}));
    const QRegularExpressionMatch title =
        QRegularExpression(u"^Title:\\s+(.*)$"_s, QRegularExpression::MultilineOption).match(info);
    QVERIFY(title.hasMatch());
    QCOMPARE(title.captured(1).trimmed(), f.helpPath());

    // The guide's first and last words are printed, on the first and last pages.
    const QString first = document.firstBlock().text().simplified();
    QTextBlock lastBlock = document.lastBlock();
    while (lastBlock.isValid() && lastBlock.text().simplified().isEmpty())
        lastBlock = lastBlock.previous();
    const QString last = lastBlock.text().simplified();
    QVERIFY(!first.isEmpty() && !last.isEmpty());
    const QString firstWords = first.section(u' ', 0, 2);
    const QString lastWords = last.section(u' ', -3);
    QVERIFY2(pdfText(pdf, 1, 1).simplified().contains(firstWords), qPrintable(firstWords));
    QVERIFY2(pdfText(pdf, expected, expected).simplified().contains(lastWords), qPrintable(lastWords));
}

void TestHelpWindows::helpPrintWithoutPrinter_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("no printer") << QString();
    QTest::newRow("output file in a missing folder") << u"absent/aide.pdf"_s;
}

void TestHelpWindows::helpPrintWithoutPrinter() {
    // A print that cannot begin says so, as the other prints do, instead of doing nothing.
    QFETCH(QString, output);
    HelpFixture f;
    writeBytes(f.helpPath(), guide("Guide"));
    QPrinter& printer = f.printer.printer();
    // Without any print queue the printer writes PDF, with no file to write to.
    printer.setOutputFileName(output.isEmpty() ? QString() : f.path(output));
    printer.setOutputFormat(QPrinter::PdfFormat);
    f.open();
    QVERIFY(f.showHelp());
    f.script.printers.enqueue(ScriptedDialogs::PrinterChoice{});
    QTest::mouseClick(control<QPushButton>(*f.aide, "btnImprimer"), Qt::LeftButton);
    QCOMPARE(f.script.errors(), QStringList{u"L'impression n'a pas pu commencer : l'imprimante ou le fichier "
                                            u"de sortie n'est pas disponible."_s});
    QCOMPARE(f.script.ofKind(u"print"_s).size(), 1);
    // The window stays, with its guide.
    QVERIFY(f.aide->isVisible());
    QVERIFY(f.text()->toPlainText().startsWith(u"Guide"_s));
}

void TestHelpWindows::aboutShape() {
    HelpFixture f;
    f.open();
    TfrmAbout& about = *f.about;
    whenShown(&about, [&about] { about.accept(); });
    about.exec();

    QCOMPARE(about.windowTitle(), u"À propos"_s);
    QCOMPARE(about.size(), QSize(370, 287));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    auto* picture = control<QLabel>(about, "ProgramIcon");
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(picture->pixmap().size(), QSize(150, 120));
    QCOMPARE(picture->size(), QSize(150, 120));
    QCOMPARE(control<QLabel>(about, "ProductName")->text(), u"Korvane"_s);
    auto* close = control<QPushButton>(about, "btnFermer");
    QCOMPARE(close->text(), u"&Fermer"_s);
    QVERIFY(close->isDefault());
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);

    // The picture in the panel's top-left corner, everything inside the box, the button below
    // the panel, no text cut short.
    auto* panel = control<QFrame>(about, "Panel1");
    const QRect panelBox(panel->mapTo(&about, QPoint(0, 0)), panel->size());
    QVERIFY(about.rect().contains(panelBox));
    const QPoint corner = picture->mapTo(panel, QPoint(0, 0));
    QVERIFY(corner.x() < 20 && corner.y() < 20);
    const QRect closeBox(close->mapTo(&about, QPoint(0, 0)), close->size());
    QVERIFY(about.rect().contains(closeBox));
    QVERIFY(closeBox.top() > panelBox.bottom());
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (label == picture)
            continue;
        const QRect box(label->mapTo(panel, QPoint(0, 0)), label->size());
        QVERIFY2(panel->rect().contains(box), qPrintable(label->objectName()));
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        QVERIFY2(label->height() >= needed, qPrintable(label->objectName()));
        if (!label->wordWrap())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        QVERIFY2(!box.intersects(QRect(corner, picture->size())), qPrintable(label->objectName()));
    }
}

void TestHelpWindows::aboutVersionAtEachShowing() {
    HelpFixture f;
    TfrmMain& w = f.open();
    QStringList seen;
    bool modal = false;
    for (const QString& version : {u"1.4"_s, u"2.10"_s}) {
        f.state.AppVersion = version;
        whenShown(f.about.get(), [&] {
            seen << control<QLabel>(*f.about, "lblVersion")->text();
            modal = QApplication::activeModalWidget() == f.about.get();
            f.about->accept();
        });
        w.mnuAProposClick();
    }
    QCOMPARE(seen, (QStringList{u"Version 1.4"_s, u"Version 2.10"_s}));
    QVERIFY(modal);
    QVERIFY(!f.about->isVisible());
    QVERIFY(f.script.asked.isEmpty());
}

void TestHelpWindows::aboutCloses_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key"); // 0: a click on "Fermer"; -1: the title bar's close box
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << u"btnFermer"_s << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Enter") << u"btnFermer"_s << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter") << u"btnFermer"_s << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Escape on the box") << u""_s << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Enter on the box") << u""_s << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("click on Fermer") << u"btnFermer"_s << 0 << int(QDialog::Accepted);
    QTest::newRow("close box") << u""_s << -1 << int(QDialog::Rejected);
}

void TestHelpWindows::aboutCloses() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    HelpFixture f;
    f.open();
    TfrmAbout& about = *f.about;
    whenShown(&about, [&] {
        QWidget* target =
            focus.isEmpty() ? static_cast<QWidget*>(&about) : control<QWidget>(about, qPrintable(focus));
        if (key == 0)
            QTest::mouseClick(target, Qt::LeftButton);
        else if (key == -1)
            about.close();
        else
            QTest::keyClick(target, Qt::Key(key));
    });
    QCOMPARE(about.exec(), result);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestHelpWindows)
#include "tst_helpwindows.moc"
