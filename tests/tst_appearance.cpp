// The appearance commands of the main window and the manual survey frame, driven through the real
// window: colour and font dialogs answered from a script, buttons, check boxes, radio buttons and
// spinners clicked, and the strip image probed where the drawing puts its lines.
//
// Unless a test says otherwise the window starts without a turret file on a 30 mm drum, a 20 mm
// strip and 40 clicks: W 977, H 202, P 23.425, marking Leftward, lines 8 pixels wide, one
// separator line.

#include "MainWindowAccess.h"
#include "TestFiles.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int kH = 202;           // strip height for 30 mm and 20 mm
constexpr int kZeroLineX = 941;   // Leftward "0 clic" line: W - 36
constexpr int kTwoRowLineY = 101; // H div 2
constexpr int kLowerLineY = 134;  // (H div 3) * 2
constexpr int kUpperLineY = 67;   // H div 3
constexpr int kLabelColumn = 10;  // label tick of column 10 at near(4 + 10 P) = 238, Leftward
constexpr int kLabelTickX = 238;
const QPoint kBlankSpot(500, 60); // nothing but background in a strip or frame of 40 clicks

QRgb rgb(ColourValue value) {
    return toQColor(value).rgb();
}

enum class Shows { Strip, Frame, Nothing };

// Clicks a button, a check box or a radio button where a user would: on its indicator for the
// last two.
void click(QAbstractButton* button) {
    QPoint at = button->rect().center();
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<QCheckBox*>(button))
        at = button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button).center();
    else if (qobject_cast<QRadioButton*>(button))
        at = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

// The settings file a first start writes, with other line widths.
QByteArray settingsWithWidths(int horizontal, int vertical) {
    QFile file(QStringLiteral(KORVANE_TEST_DATA "/first_start.ini"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture first_start.ini");
    QByteArray ini = file.readAll();
    ini.replace("NbLignesAfficher=1\r\nEpaisseur=8",
                "NbLignesAfficher=1\r\nEpaisseur=" + QByteArray::number(horizontal));
    ini.replace("[LigneVerticale]\r\nEpaisseur=8",
                "[LigneVerticale]\r\nEpaisseur=" + QByteArray::number(vertical));
    return ini;
}

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
}

// A turret file of 2 clicks, Leftward, with its own font and colours.
QByteArray turretFile(const QString& fontName, int fontSize, const QString& style,
                      const StripColours& colours) {
    QStringList lines{QStringLiteral("droite => gauche"),
                      QStringLiteral("30"),
                      QStringLiteral("20"),
                      QStringLiteral("2"),
                      fontName,
                      QString::number(fontSize),
                      style};
    for (ColourValue c : colours)
        lines << QString::number(c);
    for (int i = 0; i < 6; ++i)
        lines << QStringLiteral("-");
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

// A window started on a new application folder, shown so that its controls have their places.
struct AppearanceWindow : WindowFixture {
    TfrmMain* w = nullptr;

    explicit AppearanceWindow(const QString& clicks = QStringLiteral("40"),
                              std::optional<QByteArray> ini = {}) {
        if (ini)
            writeBytes(path(QStringLiteral("Korvane.ini")), *ini);
        w = &start(QStringLiteral("30"), QStringLiteral("20"), clicks);
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qFatal("window not exposed");
    }

    QImage picture() const { return control<StripImage>(*w, "imaFull")->picture(); }
    QRgb at(QPoint p) const { return picture().pixel(p); }
    QRgb at(int x, int y) const { return picture().pixel(x, y); }

    // A label in column 10 of every row: the three-row layout, with a tick of each label colour.
    void fillThreeRows() {
        for (int r = 1; r <= 3; ++r)
            control<ClickTable>(*w, "SG")->setCell(kLabelColumn, r, QStringLiteral("5"));
    }

    // Whether the image shows what a redraw of the strip in the current state draws.
    bool showsCurrentStrip() const {
        const QImage shown = picture();
        w->RedrawStrip();
        return !shown.isNull() && shown == picture();
    }

    // Whether the image holds the survey frame of 40 clicks: a black tick from y 16 to H - 11
    // at click position 2 (x = 47 + 4 Leftward, 47 + 24 Rightward).
    bool showsFrame() const {
        const QImage image = picture();
        if (image.height() != kH)
            return false;
        const int x = 47 + (w->markingDirection() == MarkingDirection::Leftward ? 4 : 24);
        for (int y = 16; y <= kH - 11; ++y)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
        return true;
    }

    // The user selects the diameter and deletes it.
    void eraseDiameter() {
        control<QLineEdit>(*w, "edtDiametre")->setFocus();
        control<QLineEdit>(*w, "edtDiametre")->selectAll();
        QTest::keyClick(control<QLineEdit>(*w, "edtDiametre"), Qt::Key_Backspace);
    }
};

// Length of the run of pixels of the colour at (x, y), across a vertical line (along the row)
// or across a horizontal line (along the column).
int runAcross(const QImage& image, int x, int y, Qt::Orientation line) {
    const QRgb colour = image.pixel(x, y);
    const int dx = line == Qt::Vertical ? 1 : 0;
    const int dy = line == Qt::Horizontal ? 1 : 0;
    auto same = [&](int i) {
        const int px = x + i * dx, py = y + i * dy;
        return image.valid(px, py) && image.pixel(px, py) == colour;
    };
    int before = 0, after = 0;
    while (same(-(before + 1)))
        ++before;
    while (same(after + 1))
        ++after;
    return before + 1 + after;
}

// Everything a cancelled dialog must leave as it was.
struct Appearance {
    StripColours colours;
    std::array<ColourValue, 6> swatches;
    QString fontName;
    int fontSize;
    bool bold, italic;
    QString nameShown, sizeShown;

    explicit Appearance(const TfrmMain& w)
        : colours(w.document().coloursInForce()),
          swatches{control<ColourSwatch>(w, "shpCoulFond")->colour(),
                   control<ColourSwatch>(w, "shpCoulHaut")->colour(),
                   control<ColourSwatch>(w, "shpCoulMilieu")->colour(),
                   control<ColourSwatch>(w, "shpCoulBas")->colour(),
                   control<ColourSwatch>(w, "shpCoulLigneHorizontale")->colour(),
                   control<ColourSwatch>(w, "shpCoulLigneVertical")->colour()},
          fontName(w.document().labelFont().name), fontSize(w.document().labelFont().size), bold(w.document().labelFont().bold),
          italic(w.document().labelFont().italic), nameShown(control<StaticText>(w, "sttNomPolice")->text()),
          sizeShown(control<StaticText>(w, "sttTaillePolice")->text()) {}

    bool operator==(const Appearance&) const = default;
};

template <typename T> T* child(const TfrmMain& w, const QString& name) {
    T* found = w.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT

private slots:
    void colourCommands_data();
    void colourCommands();
    void colourDialogOpensOnLastConfirmed();
    void cancelledDialogs_data();
    void cancelledDialogs();
    void fontCommand();
    void fontDialogPreset();
    void separatorLines_data();
    void separatorLines();
    void spinners_data();
    void spinners();
    void diameterGuard_data();
    void diameterGuard();
    void surveyFrameBox_data();
    void surveyFrameBox();
    void surveyFrame_data();
    void surveyFrame();
    void verticalLineSwatch();
};

// ---- Colours ----

void TestAppearance::colourCommands_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QPoint>("probe");

    QTest::newRow("background") << "btnCoulFond"
                                << "shpCoulFond" << int(Background) << kBlankSpot;
    // Three-row layout: only the top tick reaches y 60, the middle one y 120 (below its label and
    // above the bottom row's, in Arial 22), the bottom one y 185.
    QTest::newRow("top labels") << "btnCoulHaut"
                                << "shpCoulHaut" << int(TopRow) << QPoint(kLabelTickX, 60);
    QTest::newRow("middle labels") << "btnCoulMilieu"
                                   << "shpCoulMilieu" << int(MiddleRow) << QPoint(kLabelTickX, 120);
    QTest::newRow("bottom labels") << "btnCoulBas"
                                   << "shpCoulBas" << int(BottomRow) << QPoint(kLabelTickX, 185);
    QTest::newRow("separator lines") << "btnCoulLigne"
                                     << "shpCoulLigneHorizontale" << int(HorizontalLine)
                                     << QPoint(500, kLowerLineY);
    QTest::newRow("0 clic line") << "btnCoulleurLigneVerticale"
                                 << "shpCoulLigneVertical" << int(VerticalLine) << QPoint(kZeroLineX, 60);
}

void TestAppearance::colourCommands() {
    QFETCH(QString, button);
    QFETCH(QString, swatch);
    QFETCH(int, slot);
    QFETCH(QPoint, probe);

    AppearanceWindow f;
    f.fillThreeRows();
    click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
    QCOMPARE(f.at(probe), rgb(f.w->document().coloursInForce()[slot]));

    const StripColours before = f.w->document().coloursInForce();
    const QColor chosen(200, 30, 120);
    f.script.colours << chosen;
    click(child<QPushButton>(*f.w, button));

    QCOMPARE(f.script.ofKind("colour").size(), 1);
    QCOMPARE(f.w->document().coloursInForce()[slot], fromQColor(chosen));
    QCOMPARE(child<ColourSwatch>(*f.w, swatch)->colour(), fromQColor(chosen));
    for (int other = 0; other < ColourSlotCount; ++other)
        if (other != slot)
            QCOMPARE(f.w->document().coloursInForce()[other], before[other]);
    // Redrawn at once in the new colour.
    QCOMPARE(f.at(probe), chosen.rgb());
    QVERIFY(f.showsCurrentStrip());
    QVERIFY(!control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked());
}

void TestAppearance::colourDialogOpensOnLastConfirmed() {
    AppearanceWindow f;
    const QColor red(255, 0, 0), blue(0, 0, 255);
    f.script.colours << std::nullopt << red << std::nullopt << blue << std::nullopt;
    click(control<QPushButton>(*f.w, "btnCoulBas"));                // cancelled: black, nothing confirmed yet
    click(control<QPushButton>(*f.w, "btnCoulHaut"));               // red confirmed
    click(control<QPushButton>(*f.w, "btnCoulFond"));               // opens on red, cancelled
    click(control<QPushButton>(*f.w, "btnCoulleurLigneVerticale")); // still red; blue confirmed
    click(control<QPushButton>(*f.w, "btnCoulLigne"));              // opens on blue

    QList<QColor> opened;
    for (const auto& asked : f.script.ofKind("colour"))
        opened << asked.initial.value<QColor>();
    QCOMPARE(opened, (QList<QColor>{Qt::black, Qt::black, red, red, blue}));
    // Not preset to the slot: the background stays as it was although its dialog showed red.
    QCOMPARE(f.w->document().coloursInForce()[Background], kDefaultStripColours[Background]);
}

void TestAppearance::cancelledDialogs_data() {
    QTest::addColumn<QString>("button");
    for (const char* name : {"btnCoulFond", "btnCoulHaut", "btnCoulMilieu", "btnCoulBas", "btnCoulLigne",
                             "btnCoulleurLigneVerticale", "btnChoixPolice"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAppearance::cancelledDialogs() {
    QFETCH(QString, button);
    AppearanceWindow f;
    f.fillThreeRows();
    click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
    const Appearance before(*f.w);
    QPushButton* command = child<QPushButton>(*f.w, button);

    // With the strip shown, a cancel draws nothing: an emptied picture stays empty.
    control<StripImage>(*f.w, "imaFull")->clearPicture();
    click(command);
    QVERIFY(f.picture().isNull());
    QVERIFY(Appearance(*f.w) == before);

    // With the survey frame shown, the cancel only unticks the box, which brings the strip back.
    click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
    QVERIFY(f.showsFrame());
    click(command);
    QVERIFY(!control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked());
    QVERIFY(!f.showsFrame());
    QVERIFY(f.showsCurrentStrip());
    QVERIFY(Appearance(*f.w) == before);
    QCOMPARE(f.script.ofKind("colour").size() + f.script.ofKind("font").size(), 2);
}

// ---- Label font ----

void TestAppearance::fontCommand() {
    AppearanceWindow f;
    f.fillThreeRows();
    click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
    const QImage before = f.picture();

    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    chosen.setItalic(true);
    // Effects a font dialog may offer; a label font has none.
    chosen.setUnderline(true);
    chosen.setStrikeOut(true);
    f.script.fonts << chosen;
    click(control<QPushButton>(*f.w, "btnChoixPolice"));

    QCOMPARE(control<StaticText>(*f.w, "sttNomPolice")->text(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(control<StaticText>(*f.w, "sttTaillePolice")->text(), QStringLiteral("14"));
    QCOMPARE(f.w->document().labelFont().name, QStringLiteral("DejaVu Serif"));
    QCOMPARE(f.w->document().labelFont().size, 14);
    QVERIFY(f.w->document().labelFont().bold);
    QVERIFY(f.w->document().labelFont().italic);
    // What the file saves: bold and italic, nothing of the other effects.
    const TurretFileContent saved = f.w->document().content();
    QCOMPARE(saved.fontName, QStringLiteral("DejaVu Serif"));
    QVERIFY(saved.bold && saved.italic);

    // The labels are redrawn in the new font at once.
    QVERIFY(f.picture() != before);
    QVERIFY(f.showsCurrentStrip());

    // A regular font confirmed after a bold italic one is regular: the style is taken as a whole.
    QFont regular(QStringLiteral("DejaVu Sans"));
    regular.setPointSize(10);
    f.script.fonts << regular;
    click(control<QPushButton>(*f.w, "btnChoixPolice"));
    QVERIFY(!f.w->document().labelFont().bold);
    QVERIFY(!f.w->document().labelFont().italic);
}

void TestAppearance::fontDialogPreset() {
    AppearanceWindow f;
    const auto lastPreset = [&f] { return f.script.ofKind("font").constLast().initial.value<QFont>(); };

    // From the start: Arial, 22, regular, as the displays show.
    QCOMPARE(control<StaticText>(*f.w, "sttNomPolice")->text(), QStringLiteral("Arial"));
    QCOMPARE(control<StaticText>(*f.w, "sttTaillePolice")->text(), QStringLiteral("22"));
    click(control<QPushButton>(*f.w, "btnChoixPolice"));
    QCOMPARE(lastPreset().family(), QStringLiteral("Arial"));
    QCOMPARE(lastPreset().pointSize(), 22);
    QVERIFY(!lastPreset().bold());
    QVERIFY(!lastPreset().italic());

    // A bold italic label font read from a file shows in the displays but does not preset the style.
    f.script.files << QStringLiteral(KORVANE_TEST_DATA "/reference.clc");
    control<QAction>(*f.w, "mnuOuvrir")->trigger();
    QVERIFY(f.w->document().labelFont().bold);
    click(control<QPushButton>(*f.w, "btnChoixPolice"));
    QCOMPARE(lastPreset().family(), QStringLiteral("Arial"));
    QCOMPARE(lastPreset().pointSize(), 22);
    QVERIFY(!lastPreset().bold());
    QVERIFY(!lastPreset().italic());

    // The style confirmed last is kept, even over a file with a regular label font.
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPointSize(12);
    chosen.setBold(true);
    chosen.setItalic(true);
    f.script.fonts << chosen;
    click(control<QPushButton>(*f.w, "btnChoixPolice"));
    click(control<QPushButton>(*f.w, "btnChoixPolice"));
    QCOMPARE(lastPreset().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(lastPreset().pointSize(), 12);
    QVERIFY(lastPreset().bold());
    QVERIFY(lastPreset().italic());

    const QString regularFile = f.path(QStringLiteral("regular.clc"));
    writeBytes(regularFile, turretFile(QStringLiteral("DejaVu Serif"), 11, QString(), kDefaultStripColours));
    f.script.files << regularFile;
    control<QAction>(*f.w, "mnuOuvrir")->trigger();
    QVERIFY(f.script.errors().isEmpty());
    QVERIFY(!f.w->document().labelFont().bold);
    click(control<QPushButton>(*f.w, "btnChoixPolice"));
    QCOMPARE(lastPreset().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(lastPreset().pointSize(), 11);
    QVERIFY(lastPreset().bold());
    QVERIFY(lastPreset().italic());
    // The cancelled dialog left the file's regular font in force.
    QVERIFY(!f.w->document().labelFont().bold);
}

// ---- Separator lines ----

void TestAppearance::separatorLines_data() {
    QTest::addColumn<bool>("threeRows");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("shown");

    QTest::newRow("two-row layout: the middle line") << false << QStringList{} << kTwoRowLineY << true;
    QTest::newRow("lines box unticked") << false << QStringList{"chkAffichageLigne"} << kTwoRowLineY << false;
    QTest::newRow("lines box ticked again")
        << false << QStringList{"chkAffichageLigne", "chkAffichageLigne"} << kTwoRowLineY << true;
    QTest::newRow("two-row layout ignores two lines")
        << false << QStringList{"rdo2_lignes"} << kUpperLineY << false;
    QTest::newRow("three rows, one line: lower") << true << QStringList{} << kLowerLineY << true;
    QTest::newRow("three rows, one line: no upper") << true << QStringList{} << kUpperLineY << false;
    QTest::newRow("three rows, two lines: upper")
        << true << QStringList{"rdo2_lignes"} << kUpperLineY << true;
    QTest::newRow("three rows, two lines: lower")
        << true << QStringList{"rdo2_lignes"} << kLowerLineY << true;
    QTest::newRow("three rows, back to one line")
        << true << QStringList{"rdo2_lignes", "rdo1_ligne"} << kUpperLineY << false;
    QTest::newRow("three rows, lines box unticked")
        << true << QStringList{"rdo2_lignes", "chkAffichageLigne"} << kLowerLineY << false;
}

void TestAppearance::separatorLines() {
    QFETCH(bool, threeRows);
    QFETCH(QStringList, clicks);
    QFETCH(int, y);
    QFETCH(bool, shown);

    AppearanceWindow f;
    if (threeRows)
        f.fillThreeRows();
    click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
    for (const QString& name : clicks)
        click(child<QAbstractButton>(*f.w, name));

    const QRgb line = rgb(f.w->document().coloursInForce()[HorizontalLine]);
    const QRgb background = rgb(f.w->document().coloursInForce()[Background]);
    QCOMPARE(f.at(500, y), shown ? line : background);
    QVERIFY(f.showsCurrentStrip());
}

// ---- Thickness spinners ----

void TestAppearance::spinners_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("runs");

    QTest::newRow("separator lines up") << false << 8 << true << 9 << true;
    QTest::newRow("separator lines down") << false << 8 << false << 7 << true;
    QTest::newRow("separator lines down from 30") << false << 30 << false << 29 << true;
    QTest::newRow("separator lines up at 30") << false << 30 << true << 30 << false;
    QTest::newRow("separator lines down at 1") << false << 1 << false << 1 << false;
    QTest::newRow("0 clic line up") << true << 8 << true << 9 << true;
    QTest::newRow("0 clic line up from 1") << true << 1 << true << 2 << true;
    QTest::newRow("0 clic line up at 30") << true << 30 << true << 30 << false;
    QTest::newRow("0 clic line down at 1") << true << 1 << false << 1 << false;
}

void TestAppearance::spinners() {
    QFETCH(bool, vertical);
    QFETCH(int, stored);
    QFETCH(bool, up);
    QFETCH(int, expected);
    QFETCH(bool, runs);

    AppearanceWindow f(QStringLiteral("40"),
                       settingsWithWidths(vertical ? 8 : stored, vertical ? stored : 8));
    UpDown* spinner = vertical ? control<UpDown>(*f.w, "UpDownLigneVerticale0clic")
                               : control<UpDown>(*f.w, "UpDownLigneHorizontale");
    StaticText* shown = vertical ? control<StaticText>(*f.w, "sttEpaisseurLigneVerticale")
                                 : control<StaticText>(*f.w, "sttEpaisseurLigneHorizontale");
    const int& width = vertical ? f.w->state().VerticalLineWidth : f.w->state().HorizontalLineWidth;
    QCOMPARE(spinner->position(), stored);
    QCOMPARE(shown->text(), QString::number(stored));

    // The survey frame is shown: a spinner step redraws the strip and leaves the box ticked.
    click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
    QTest::mouseClick(up ? spinner->upButton() : spinner->downButton(), Qt::LeftButton);

    QCOMPARE(spinner->position(), expected);
    QCOMPARE(width, expected);
    QCOMPARE(shown->text(), QString::number(expected));
    QVERIFY(control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked());
    if (!runs) {
        QVERIFY(f.showsFrame());
        return;
    }
    QVERIFY(f.showsCurrentStrip());
    const QImage strip = f.picture();
    if (vertical) {
        QCOMPARE(strip.pixel(kZeroLineX, 60), rgb(f.w->document().coloursInForce()[VerticalLine]));
        QCOMPARE(runAcross(strip, kZeroLineX, 60, Qt::Vertical), expected);
    } else {
        QCOMPARE(strip.pixel(500, kTwoRowLineY), rgb(f.w->document().coloursInForce()[HorizontalLine]));
        QCOMPARE(runAcross(strip, 500, kTwoRowLineY, Qt::Horizontal), expected);
    }
}

// ---- The diameter guard ----

void TestAppearance::diameterGuard_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("guarded");

    QTest::newRow("separator lines spinner") << "UpDownLigneHorizontale" << true;
    QTest::newRow("0 clic line spinner") << "UpDownLigneVerticale0clic" << true;
    QTest::newRow("two lines") << "rdo2_lignes" << true;
    QTest::newRow("lines box") << "chkAffichageLigne" << false;
    QTest::newRow("update button") << "btnMAJBandeEtalonnage" << false;
    QTest::newRow("colour") << "btnCoulFond" << false;
}

void TestAppearance::diameterGuard() {
    QFETCH(QString, command);
    QFETCH(bool, guarded);

    AppearanceWindow f;
    click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
    control<QPushButton>(*f.w, "btnImprimer")->setEnabled(false);
    // Emptying the diameter empties the picture.
    f.eraseDiameter();
    QCOMPARE(control<QLineEdit>(*f.w, "edtDiametre")->text(), QString());
    QVERIFY(f.picture().isNull());

    const bool linesShown = control<QCheckBox>(*f.w, "chkAffichageLigne")->isChecked();
    f.script.colours << QColor(0, 128, 255);
    if (auto* spinner = f.w->findChild<UpDown*>(command))
        QTest::mouseClick(spinner->upButton(), Qt::LeftButton);
    else
        click(child<QAbstractButton>(*f.w, command));

    // The command's own change happens in every case.
    if (command == QLatin1String("UpDownLigneHorizontale")) {
        QCOMPARE(f.w->state().HorizontalLineWidth, 9);
        QCOMPARE(control<StaticText>(*f.w, "sttEpaisseurLigneHorizontale")->text(), QStringLiteral("9"));
    } else if (command == QLatin1String("UpDownLigneVerticale0clic")) {
        QCOMPARE(f.w->state().VerticalLineWidth, 9);
        QCOMPARE(control<StaticText>(*f.w, "sttEpaisseurLigneVerticale")->text(), QStringLiteral("9"));
    } else if (command == QLatin1String("rdo2_lignes")) {
        QVERIFY(control<QRadioButton>(*f.w, "rdo2_lignes")->isChecked());
    } else if (command == QLatin1String("chkAffichageLigne")) {
        QCOMPARE(control<QCheckBox>(*f.w, "chkAffichageLigne")->isChecked(), !linesShown);
    } else if (command == QLatin1String("btnCoulFond")) {
        QCOMPARE(f.w->document().coloursInForce()[Background], fromQColor(QColor(0, 128, 255)));
    }

    // A redraw puts the default diameter into the blank field.
    QCOMPARE(f.picture().isNull(), guarded);
    QCOMPARE(control<QLineEdit>(*f.w, "edtDiametre")->text(), guarded ? QString() : QStringLiteral("30"));
    // The print button follows the picture, whichever command drew it.
    QCOMPARE(control<QPushButton>(*f.w, "btnImprimer")->isEnabled(), !f.picture().isNull());
    QVERIFY(f.script.errors().isEmpty());
}

// ---- The survey-frame box ----

enum class Action {
    None,
    Untick,
    ColourConfirmed,
    ColourCancelled,
    FontConfirmed,
    FontCancelled,
    TwoLines,
    OneLineAlreadySelected,
    Update,
    LinesBox,
    Spinner,
    SpinnerBlankDiameter,
    Direction,
};

void TestAppearance::surveyFrameBox_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("tickedAfter");
    QTest::addColumn<Shows>("shows");

    QTest::newRow("ticked") << Action::None << true << Shows::Frame;
    QTest::newRow("user unticks") << Action::Untick << false << Shows::Strip;
    QTest::newRow("colour confirmed") << Action::ColourConfirmed << false << Shows::Strip;
    QTest::newRow("colour cancelled") << Action::ColourCancelled << false << Shows::Strip;
    QTest::newRow("font confirmed") << Action::FontConfirmed << false << Shows::Strip;
    QTest::newRow("font cancelled") << Action::FontCancelled << false << Shows::Strip;
    QTest::newRow("two lines") << Action::TwoLines << false << Shows::Strip;
    QTest::newRow("one line, already selected") << Action::OneLineAlreadySelected << true << Shows::Frame;
    QTest::newRow("update button") << Action::Update << false << Shows::Strip;
    QTest::newRow("lines box") << Action::LinesBox << true << Shows::Strip;
    QTest::newRow("spinner") << Action::Spinner << true << Shows::Strip;
    // Erasing the diameter empties the picture; the spinner then draws nothing.
    QTest::newRow("spinner, blank diameter") << Action::SpinnerBlankDiameter << true << Shows::Nothing;
    QTest::newRow("direction") << Action::Direction << false << Shows::Strip;
}

void TestAppearance::surveyFrameBox() {
    QFETCH(Action, action);
    QFETCH(bool, tickedAfter);
    QFETCH(Shows, shows);

    AppearanceWindow f;
    QVERIFY(!control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked());
    QVERIFY(!control<QPushButton>(*f.w, "btnImprimer")->isEnabled());
    click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
    QVERIFY(control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked());
    QVERIFY(control<QPushButton>(*f.w, "btnImprimer")->isEnabled());
    QVERIFY(f.showsFrame());

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(16);
    switch (action) {
    case Action::None:
        break;
    case Action::Untick:
        click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
        break;
    case Action::ColourConfirmed:
        f.script.colours << QColor(255, 0, 0);
        click(control<QPushButton>(*f.w, "btnCoulFond"));
        QCOMPARE(f.at(kBlankSpot), qRgb(255, 0, 0));
        break;
    case Action::ColourCancelled:
        f.script.colours << std::nullopt;
        click(control<QPushButton>(*f.w, "btnCoulFond"));
        break;
    case Action::FontConfirmed:
        f.script.fonts << font;
        click(control<QPushButton>(*f.w, "btnChoixPolice"));
        break;
    case Action::FontCancelled:
        f.script.fonts << std::nullopt;
        click(control<QPushButton>(*f.w, "btnChoixPolice"));
        break;
    case Action::TwoLines:
        click(control<QRadioButton>(*f.w, "rdo2_lignes"));
        break;
    case Action::OneLineAlreadySelected:
        QVERIFY(control<QRadioButton>(*f.w, "rdo1_ligne")->isChecked());
        click(control<QRadioButton>(*f.w, "rdo1_ligne"));
        break;
    case Action::Update:
        click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
        break;
    case Action::LinesBox:
        click(control<QCheckBox>(*f.w, "chkAffichageLigne"));
        break;
    case Action::Spinner:
        QTest::mouseClick(control<UpDown>(*f.w, "UpDownLigneVerticale0clic")->upButton(), Qt::LeftButton);
        break;
    case Action::SpinnerBlankDiameter:
        f.eraseDiameter();
        QTest::mouseClick(control<UpDown>(*f.w, "UpDownLigneVerticale0clic")->upButton(), Qt::LeftButton);
        QCOMPARE(f.w->state().VerticalLineWidth, 9);
        QCOMPARE(control<StaticText>(*f.w, "sttEpaisseurLigneVerticale")->text(), QStringLiteral("9"));
        break;
    case Action::Direction:
        click(control<QRadioButton>(*f.w, "rdoDeGaucheADroite"));
        QCOMPARE(f.w->markingDirection(), MarkingDirection::Rightward);
        break;
    }

    QCOMPARE(control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked(), tickedAfter);
    if (shows == Shows::Frame) {
        QVERIFY(f.showsFrame());
    } else if (shows == Shows::Nothing) {
        QVERIFY(f.picture().isNull());
        return;
    } else {
        QVERIFY(!f.showsFrame());
        QVERIFY(f.showsCurrentStrip());
    }

    // The next click on the box turns it over: unticked with the strip, or ticked with the frame.
    click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
    QCOMPARE(control<QCheckBox>(*f.w, "chkTrameManuelle")->isChecked(), !tickedAfter);
    if (tickedAfter) {
        QVERIFY(!f.showsFrame());
        QVERIFY(f.showsCurrentStrip());
    } else {
        QVERIFY(f.showsFrame());
        // The frame takes the colours in force.
        if (action == Action::ColourConfirmed)
            QCOMPARE(f.at(kBlankSpot), qRgb(255, 0, 0));
    }
    QVERIFY(f.script.errors().isEmpty());
}

// ---- The frame itself, through the window ----

void TestAppearance::surveyFrame_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<bool>("rightward");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<int>("zeroLine");

    // N 2: X = 0, 468, 937 (468.5 goes to the even neighbour).
    QTest::newRow("2 clicks, leftward") << "2" << false << QList<int>{4, 472, 941} << 941;
    QTest::newRow("2 clicks, rightward") << "2" << true << QList<int>{24, 492, 961} << 492;
    // N 60: X = 0, 16, 31, 47, ..., X_50 = 781, ..., 921, 937 by repeated addition of 15.6166...
    QTest::newRow("60 clicks, leftward") << "60" << false << QList<int>{4, 20, 35, 51, 785, 925, 941} << 941;
    QTest::newRow("60 clicks, rightward") << "60" << true << QList<int>{24, 40, 55, 71, 805, 945, 961} << 40;
}

void TestAppearance::surveyFrame() {
    QFETCH(QString, clicks);
    QFETCH(bool, rightward);
    QFETCH(QList<int>, ticks);
    QFETCH(int, zeroLine);

    // A "0 clic" line one pixel wide, to see where it stands.
    AppearanceWindow f(clicks, settingsWithWidths(8, 1));
    if (rightward)
        click(control<QRadioButton>(*f.w, "rdoDeGaucheADroite"));
    QCOMPARE(control<QPushButton>(*f.w, "btnImprimer")->isEnabled(), !f.picture().isNull());
    click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
    QVERIFY(control<QPushButton>(*f.w, "btnImprimer")->isEnabled());

    const QImage frame = f.picture();
    QCOMPARE(frame.size(), QSize(kStripImageWidth, kH));
    const auto fullTick = [&frame](int x) {
        for (int y = 16; y <= kH - 11; ++y)
            if (frame.pixel(x, y) != qRgb(0, 0, 0))
                return false;
        return true;
    };
    for (int x : ticks)
        QVERIFY2(fullTick(x), qPrintable(QStringLiteral("no tick at x %1").arg(x)));
    int tickCount = 0;
    for (int x = 0; x < frame.width(); ++x)
        tickCount += fullTick(x) ? 1 : 0;
    QCOMPARE(tickCount, clicks.toInt() + 1);

    // The "0 clic" line shows between the click numbers and the tick tops, where no tick covers it.
    const QRgb line = rgb(f.w->document().coloursInForce()[VerticalLine]);
    const QRgb background = rgb(f.w->document().coloursInForce()[Background]);
    QCOMPARE(frame.pixel(zeroLine, 14), line);
    QCOMPARE(frame.pixel(zeroLine - 1, 14), background);
    QCOMPARE(frame.pixel(zeroLine + 1, 14), background);
    QVERIFY(fullTick(zeroLine));

    // Unticked: the strip comes back.
    click(control<QCheckBox>(*f.w, "chkTrameManuelle"));
    QVERIFY(f.showsCurrentStrip());
    for (int x : ticks)
        QVERIFY(f.picture().pixel(x, kH / 2 - 20) != qRgb(0, 0, 0));
}

// ---- The "0 clic" line swatch ----

void TestAppearance::verticalLineSwatch() {
    AppearanceWindow f;
    // The activation paints it from the colour in force.
    QCOMPARE(control<ColourSwatch>(*f.w, "shpCoulLigneVertical")->colour(),
             f.w->document().coloursInForce()[VerticalLine]);

    // A file's colours reach the swatches; the drawing repaints the first five from the colours in
    // force but leaves the sixth showing the file's colour.
    const StripColours fileColours = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFF00, 0x00FF00FF, 0x00808080};
    const QString file = f.path(QStringLiteral("colours.clc"));
    writeBytes(file, turretFile(QStringLiteral("Arial"), 22, QString(), fileColours));
    f.script.files << file;
    control<QAction>(*f.w, "mnuOuvrir")->trigger();
    click(control<QPushButton>(*f.w, "btnMAJBandeEtalonnage"));
    QVERIFY(f.script.errors().isEmpty());
    QCOMPARE(f.w->document().coloursInForce(), kDefaultStripColours);
    QCOMPARE(control<ColourSwatch>(*f.w, "shpCoulFond")->colour(), kDefaultStripColours[Background]);
    QCOMPARE(control<ColourSwatch>(*f.w, "shpCoulLigneHorizontale")->colour(),
             kDefaultStripColours[HorizontalLine]);
    QCOMPARE(control<ColourSwatch>(*f.w, "shpCoulLigneVertical")->colour(), fileColours[VerticalLine]);
    QCOMPARE(f.at(kZeroLineX, 60), rgb(kDefaultStripColours[VerticalLine]));

    // Its command paints it at once, and the next save writes what it shows.
    const QColor chosen(10, 200, 30);
    f.script.colours << chosen;
    click(control<QPushButton>(*f.w, "btnCoulleurLigneVerticale"));
    QCOMPARE(control<ColourSwatch>(*f.w, "shpCoulLigneVertical")->colour(), fromQColor(chosen));
    QCOMPARE(f.at(kZeroLineX, 60), chosen.rgb());
    control<QAction>(*f.w, "mnuSauvegarder")->trigger();
    QVERIFY(f.script.errors().isEmpty());
    const QStringList lines = readLines(file);
    QVERIFY(lines.size() > 13);
    QCOMPARE(lines.at(12), QString::number(fromQColor(chosen)));
    QCOMPARE(lines.at(7), QString::number(kDefaultStripColours[Background]));
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
