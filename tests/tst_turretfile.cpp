// Turret files: the reader's line rules, the writer's output, round trips and the input/output
// failures of reading and saving.

#include "Failures.h"
#include "TestFiles.h"
#include "base/Failure.h"
#include "document/StripDocument.h"
#include "document/TurretFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The document of the 19-line reference file.
TurretFileContent referenceDocument() {
    TurretFileContent c;
    c.direction = MarkingDirection::Rightward;
    c.diameter = u"30"_s;
    c.width = u"20"_s;
    c.clicks = u"2"_s;
    c.clicksPerTurn = 2;
    c.fontName = u"Arial"_s;
    c.fontSizeText = u"22"_s;
    c.fontSize = 22;
    c.bold = true;
    c.italic = true;
    c.colours = kDefaultStripColours;
    c.rows = {QStringList{u"100"_s, u"150"_s}, QStringList{QString(), QString()},
              QStringList{QString(), QString()}};
    return c;
}

// Lines 1 to 13 of a file with three clicks per turn, for tests about the rows.
const QByteArray kThreeClickHeader = "gauche => droite\r\n30\r\n20\r\n3\r\nArial\r\n10\r\n\r\n"
                                     "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n";

void compareContent(const TurretFileContent& actual, const TurretFileContent& expected) {
    QCOMPARE(actual.legacyLayout, expected.legacyLayout);
    QCOMPARE(actual.direction, expected.direction);
    QCOMPARE(actual.diameter, expected.diameter);
    QCOMPARE(actual.width, expected.width);
    QCOMPARE(actual.clicks, expected.clicks);
    QCOMPARE(actual.clicksPerTurn, expected.clicksPerTurn);
    QCOMPARE(actual.fontName, expected.fontName);
    QCOMPARE(actual.fontSizeText, expected.fontSizeText);
    QCOMPARE(actual.fontSize, expected.fontSize);
    QCOMPARE(actual.bold, expected.bold);
    QCOMPARE(actual.italic, expected.italic);
    QCOMPARE(actual.colours, expected.colours);
    for (size_t r = 0; r < 3; ++r)
        QCOMPARE(actual.rows[r], expected.rows[r]);
}

// An expected message, with the path in place of its "%1" if it names the file.
QString withPath(const QString& message, const QString& path) {
    return message.contains(u"%1"_s) ? message.arg(path) : message;
}

QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestTurretFile : public QObject {
    Q_OBJECT

private slots:
    void readsReferenceFile();
    void writesReferenceFile();
    void readsSameDocumentWhateverTheLineEnds_data();
    void readsSameDocumentWhateverTheLineEnds();
    void rowLines_data();
    void rowLines();
    void cellLength_data();
    void cellLength();
    void styleLine_data();
    void styleLine();
    void integerLines_data();
    void integerLines();
    void refusals_data();
    void refusals();
    void olderLayout();
    void fileCutInsideRows();
    void writerOutput_data();
    void writerOutput();
    void writerRefusesWhatCouldNotBeReadBack_data();
    void writerRefusesWhatCouldNotBeReadBack();
    void roundTrip_data();
    void roundTrip();
    void fixturesRoundTripByteForByte_data();
    void fixturesRoundTripByteForByte();
    void readFailures_data();
    void readFailures();
    void permissionsWhenNotRoot();
    void saveWritesAndReplaces();
    void failedSaveLeavesOldFile_data();
    void failedSaveLeavesOldFile();
    void negativeClicksNotSaved();
    void saveFailingHalfWayLeavesOldFile_data();
    void saveFailingHalfWayLeavesOldFile();
    void drawableCheck_data();
    void drawableCheck();
};

void TestTurretFile::readsReferenceFile() {
    compareContent(parseTurretFile(fixture(u"reference.clc"_s)), referenceDocument());
}

void TestTurretFile::writesReferenceFile() {
    QCOMPARE(serializeTurretFile(referenceDocument()), fixture(u"reference.clc"_s));
}

void TestTurretFile::readsSameDocumentWhateverTheLineEnds_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray crlf = fixture(u"reference.clc"_s);
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QTest::newRow("LF only") << lf;
    QTest::newRow("last line end missing") << crlf.chopped(2);
    QTest::newRow("lines after the last one ignored") << crlf + "garbage\r\nmore\r\n";
    QTest::newRow("Ctrl-Z ends the data") << crlf + "\x1a"
                                                    "garbage\r\n";
    QByteArray mixed = crlf;
    mixed.replace("30\r\n", "30\n");
    QTest::newRow("mixed line ends") << mixed;
}

void TestTurretFile::readsSameDocumentWhateverTheLineEnds() {
    QFETCH(QByteArray, bytes);
    compareContent(parseTurretFile(bytes), referenceDocument());
}

void TestTurretFile::rowLines_data() {
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("middle");
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\nc\r\nd\r\n") << QStringList{"a", "b", "c"}
                           << QStringList{"d", "", ""};
    QTest::newRow("lone CR dropped") << QByteArray("a\rx\r\nb\n\rc\r\r\n") << QStringList{"ax", "b", "c"}
                                     << QStringList{"", "", ""};
    QTest::newRow("Ctrl-Z inside a line") << QByteArray("a\r\nb\x1a"
                                                        "c\r\nd\r\n")
                                          << QStringList{"a", "b", ""} << QStringList{"", "", ""};
    QTest::newRow("dash is an empty cell, nothing else is")
        << QByteArray("-\r\n - \r\n--\r\n\r\n   \r\n-x\r\n") << QStringList{"", " - ", "--"}
        << QStringList{"", "   ", "-x"};
    QTest::newRow("cut inside the top row")
        << QByteArray("a") << QStringList{"a", "", ""} << QStringList{"", "", ""};
    QTest::newRow("Windows-1252 text")
        << QByteArray("250 m \xe0 plat\r\n\x80 5\r\n\x81\r\n")
        << QStringList{u"250 m à plat"_s, u"€ 5"_s, QString(QChar(0x81))} << QStringList{"", "", ""};
    QTest::newRow("NUL bytes kept") << QByteArray("a\0b\r\n", 5)
                                    << QStringList{QString::fromLatin1("a\0b", 3), "", ""}
                                    << QStringList{"", "", ""};
}

void TestTurretFile::rowLines() {
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, top);
    QFETCH(QStringList, middle);
    const TurretFileContent c = parseTurretFile(kThreeClickHeader + rows);
    QCOMPARE(c.rows[0], top);
    QCOMPARE(c.rows[1], middle);
    QCOMPARE(c.rows[2].size(), 3);
}

void TestTurretFile::cellLength_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("failure");
    QTest::newRow("longest cell, top row") << 1 << 1 << int(kMaxCellCharacters) << QString();
    QTest::newRow("longest cell, bottom row") << 3 << 3 << int(kMaxCellCharacters) << QString();
    QTest::newRow("one character more, top row")
        << 1 << 2 << int(kMaxCellCharacters) + 1
        << u"La case de la ligne 1, colonne 2 du tableau compte 1001 caractères et dépasse le maximum "
           u"de 1000 caractères"_s;
    QTest::newRow("one character more, bottom row")
        << 3 << 3 << int(kMaxCellCharacters) + 1
        << u"La case de la ligne 3, colonne 3 du tableau compte 1001 caractères et dépasse le maximum "
           u"de 1000 caractères"_s;
    // Just under the 8 MiB file limit: refused as soon as its line is read.
    QTest::newRow("cell of 7.9 MB, middle row")
        << 2 << 1 << 7900000
        << u"La case de la ligne 2, colonne 1 du tableau compte 7900000 caractères et dépasse le maximum "
           u"de 1000 caractères"_s;
}

// A cell longer than the table can show in reasonable time is refused by the reader, and the
// writer refuses to write what the reader would refuse, leaving the file on disk as it was.
void TestTurretFile::cellLength() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, length);
    QFETCH(QString, failure);
    QList<QByteArray> cells(9, QByteArray("-"));
    cells[(row - 1) * 3 + column - 1] = QByteArray(length, '7');
    const QByteArray bytes = kThreeClickHeader + cells.join("\r\n") + "\r\n";
    QVERIFY(bytes.size() <= kMaxTurretFileBytes);
    QCOMPARE(failureOf([&] { parseTurretFile(bytes); }), failure);

    TurretFileContent c = parseTurretFile(kThreeClickHeader);
    for (QStringList& r : c.rows)
        r = QStringList(3, QString());
    c.rows[size_t(row - 1)][column - 1] = QString(length, u'7');
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");
    QCOMPARE(failureOf([&] { writeTurretFileContent(path, c); }),
             failure);
    if (failure.isEmpty())
        QCOMPARE(parseTurretFile(readBytes(path)).rows, c.rows);
    else
        QCOMPARE(readBytes(path), QByteArray("old"));
}

void TestTurretFile::styleLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("bold") << QByteArray("fsBold") << true << false;
    QTest::newRow("italic as written") << QByteArray(",fsItalic") << false << true;
    QTest::newRow("both") << QByteArray("fsBold,fsItalic") << true << true;
    QTest::newRow("italic without comma") << QByteArray("fsItalic") << false << true;
    QTest::newRow("only the ends count") << QByteArray("fsBoldfsUnderlinefsItalic") << true << true;
    QTest::newRow("underline ignored") << QByteArray("fsUnderline") << false << false;
    QTest::newRow("letter case matters") << QByteArray("FSBOLD,FSITALIC") << false << false;
    QTest::newRow("leading blank") << QByteArray(" fsBold") << false << false;
}

void TestTurretFile::styleLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QByteArray bytes = fixture(u"reference.clc"_s);
    bytes.replace("fsBold,fsItalic", line);
    const TurretFileContent c = parseTurretFile(bytes);
    QCOMPARE(c.bold, bold);
    QCOMPARE(c.italic, italic);
}

void TestTurretFile::integerLines_data() {
    // Replaces a line of the reference file: clicks (line 4), size (6) or a colour (8 to 13).
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure"); // empty when the file reads
    const QString notInteger = u"'%1' n'est pas une valeur entière correcte"_s;
    QTest::newRow("clicks with trailing blank") << 4 << QByteArray("2 ") << notInteger.arg("2 ");
    QTest::newRow("clicks with leading blanks") << 4 << QByteArray("  2") << QString();
    QTest::newRow("clicks decimal") << 4 << QByteArray("2.5") << notInteger.arg("2.5");
    QTest::newRow("clicks empty") << 4 << QByteArray() << notInteger.arg("");
    QTest::newRow("clicks hexadecimal") << 4 << QByteArray("$2") << QString();
    QTest::newRow("size not a number") << 6 << QByteArray("grand") << notInteger.arg("grand");
    QTest::newRow("colour hexadecimal") << 8 << QByteArray("$00DFFFFF") << QString();
    QTest::newRow("colour negative") << 9 << QByteArray("-1") << QString();
    QTest::newRow("colour beyond 32 bits") << 10 << QByteArray("4294967296") << notInteger.arg("4294967296");
    QTest::newRow("colour huge") << 11 << QByteArray("99999999999999999999999")
                                 << notInteger.arg("99999999999999999999999");
    QTest::newRow("colour bad hexadecimal") << 12 << QByteArray("$GG") << notInteger.arg("$GG");
    QTest::newRow("last colour accented") << 13 << QByteArray("\xe9t\xe9") << notInteger.arg(u"été"_s);
}

void TestTurretFile::integerLines() {
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    QList<QByteArray> lines = fixture(u"reference.clc"_s).split('\n');
    lines[line - 1] = text + '\r';
    const QByteArray bytes = lines.join('\n');
    QCOMPARE(failureOf([&] { parseTurretFile(bytes); }), failure);
}

void TestTurretFile::refusals_data() {
    QTest::addColumn<QByteArray>("clicks");
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QString>("failure");
    QTest::newRow("937 clicks") << QByteArray("937") << QByteArray("22") << QString();
    QTest::newRow("938 clicks")
        << QByteArray("938") << QByteArray("22")
        << u"Le nombre de clics par tour de tourelle (938) dépasse le maximum de 937 clics"_s;
    QTest::newRow("two billion clicks")
        << QByteArray("2000000000") << QByteArray("22")
        << u"Le nombre de clics par tour de tourelle (2000000000) dépasse le maximum de 937 clics"_s;
    // Any font size is read, and written back as it was: drawing it is not the file's concern.
    QTest::newRow("size 401") << QByteArray("2") << QByteArray("401") << QString();
    QTest::newRow("size negative") << QByteArray("2") << QByteArray("-1") << QString();
    QTest::newRow("size huge") << QByteArray("2") << QByteArray("2147483647") << QString();
}

void TestTurretFile::refusals() {
    QFETCH(QByteArray, clicks);
    QFETCH(QByteArray, size);
    QFETCH(QString, failure);
    QList<QByteArray> lines = fixture(u"reference.clc"_s).split('\n');
    lines[3] = clicks + '\r';
    lines[5] = size + '\r';
    const QByteArray bytes = lines.join('\n');
    QCOMPARE(failureOf([&] { parseTurretFile(bytes); }), failure);
    if (failure.isEmpty()) {
        const TurretFileContent c = parseTurretFile(bytes);
        QCOMPARE(c.fontSize, size.toInt());
        QCOMPARE(c.rows[0].size(), clicks.toInt());
        QCOMPARE(serializeTurretFile(c).split('\n').at(5), size + '\r');
    }
}

void TestTurretFile::olderLayout() {
    const QByteArray bytes = fixture(u"legacy.clc"_s);
    const TurretFileContent c = parseTurretFile(bytes);
    QVERIFY(c.legacyLayout);
    QCOMPARE(c.direction, MarkingDirection::Leftward);
    QCOMPARE(c.diameter, u"30"_s);
    QCOMPARE(c.clicksPerTurn, 3);
    QCOMPARE(c.fontName, u"Trébuchet MS"_s);
    QVERIFY(!c.bold);
    QVERIFY(c.italic);
    QCOMPARE(c.rows[0], (QStringList{u"250 m à plat"_s, u"300"_s, QString()}));
    QCOMPARE(c.rows[2], (QStringList{QString(), QString(), u"400 m"_s}));

    // Written back in the current layout: the direction line first, every other line as it was.
    QCOMPARE(serializeTurretFile(c), "droite => gauche\r\n" + bytes);

    // Any first line that is not exactly a direction token is the diameter of such a file.
    const TurretFileContent almost = parseTurretFile("Gauche => Droite" + bytes.mid(2));
    QVERIFY(almost.legacyLayout);
    QCOMPARE(almost.diameter, u"Gauche => Droite"_s);
    QCOMPARE(almost.rows, c.rows);
}

void TestTurretFile::fileCutInsideRows() {
    const TurretFileContent c = parseTurretFile(fixture(u"cut_in_rows.clc"_s));
    QVERIFY(!c.legacyLayout);
    QCOMPARE(c.direction, MarkingDirection::Leftward);
    QCOMPARE(c.diameter, u"35,5"_s);
    QCOMPARE(c.clicksPerTurn, 4);
    QCOMPARE(c.rows[0], (QStringList{u"100"_s, u"150"_s, QString(), QString()}));
    QCOMPARE(c.rows[1], QStringList(4, QString()));
    QCOMPARE(c.rows[2], QStringList(4, QString()));
}

void TestTurretFile::writerOutput_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QByteArray>("expectedTail"); // from the style line on, colours left out
    const QByteArray colours = "14680063\r\n27648\r\n4210816\r\n9633792\r\n14483456\r\n6024854\r\n";
    QTest::newRow("italic alone") << u"1"_s << false << true << QStringList{"x"}
                                  << ",fsItalic\r\n" + colours + "x\r\n-\r\n-\r\n";
    QTest::newRow("regular") << u"1"_s << false << false << QStringList{"x"}
                             << "\r\n" + colours + "x\r\n-\r\n-\r\n";
    QTest::newRow("bold") << u"1"_s << true << false << QStringList{"x"}
                          << "fsBold\r\n" + colours + "x\r\n-\r\n-\r\n";
    QTest::newRow("short row padded") << u"3"_s << false << false << QStringList{"x"}
                                      << "\r\n" + colours + "x\r\n-\r\n-\r\n-\r\n-\r\n-\r\n-\r\n-\r\n-\r\n";
    QTest::newRow("long row cut to the clicks line")
        << u"$1"_s << false << false << QStringList{"x", "y", "z"} << "\r\n" + colours + "x\r\n-\r\n-\r\n";
    QTest::newRow("no clicks, no cells") << u"0"_s << false << false << QStringList{"x"} << "\r\n" + colours;
    QTest::newRow("negative clicks, no cells")
        << u"-2"_s << false << false << QStringList{"x"} << "\r\n" + colours;
    QTest::newRow("line breaks and Ctrl-Z become blanks")
        << u"1"_s << false << false << QStringList{u"250 m\r\n\u001a300"_s}
        << "\r\n" + colours + "250 m   300\r\n-\r\n-\r\n";
    QTest::newRow("blanks kept, dash written as is") << u"2"_s << false << false << QStringList{"  ", "-"}
                                                     << "\r\n" + colours + "  \r\n-\r\n-\r\n-\r\n-\r\n-\r\n";
    QTest::newRow("accented text in Windows-1252")
        << u"1"_s << false << false << QStringList{u"250 m à plat €"_s}
        << "\r\n" + colours + "250 m \xe0 plat \x80\r\n-\r\n-\r\n";
}

void TestTurretFile::writerOutput() {
    QFETCH(QString, clicks);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QStringList, top);
    QFETCH(QByteArray, expectedTail);
    TurretFileContent c = referenceDocument();
    c.clicks = clicks;
    c.clicksPerTurn = 2; // the count of the last redraw, which the clicks text overrides
    c.bold = bold;
    c.italic = italic;
    c.rows = {top, QStringList(), QStringList()};
    const QByteArray head = "gauche => droite\r\n30\r\n20\r\n" + clicks.toLatin1() + "\r\nArial\r\n22\r\n";
    QCOMPARE(serializeTurretFile(c), head + expectedTail);
}

void TestTurretFile::writerRefusesWhatCouldNotBeReadBack_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("failure");
    QTest::newRow("clicks empty") << QString() << 22 << u"'' n'est pas une valeur entière correcte"_s;
    QTest::newRow("clicks decimal") << u"2,5"_s << 22 << u"'2,5' n'est pas une valeur entière correcte"_s;
    QTest::newRow("clicks trailing blank")
        << u"2 "_s << 22 << u"'2 ' n'est pas une valeur entière correcte"_s;
    QTest::newRow("too many clicks")
        << u"938"_s << 22
        << u"Le nombre de clics par tour de tourelle (938) dépasse le maximum de 937 clics"_s;
}

void TestTurretFile::writerRefusesWhatCouldNotBeReadBack() {
    QFETCH(QString, clicks);
    QFETCH(int, fontSize);
    QFETCH(QString, failure);
    TurretFileContent c = referenceDocument();
    c.clicks = clicks;
    c.fontSize = fontSize;
    QCOMPARE(failureOf([&] { serializeTurretFile(c); }), failure);

    // Nothing is written: the file on disk keeps its bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");
    QCOMPARE(failureOf([&] { writeTurretFileContent(path, c); }), failure);
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

void TestTurretFile::roundTrip_data() {
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QStringList>("cells"); // top row then middle then bottom, three clicks
    QTest::newRow("accented texts") << u"Sécurité Grasse"_s << u"35,5"_s
                                    << QStringList{u"250 m à plat"_s, u"300 m"_s, {}, {}, {}, {}, {}, {},
                                                   u"Ça descend €"_s};
    QTest::newRow("blanks and odd cells")
        << u"Arial"_s << u"30"_s
        << QStringList{u"   "_s, u" - "_s, u"--"_s, u"gauche => droite"_s, u"fsBold"_s, u"$10"_s, {}, {}, {}};
    QTest::newRow("undefined Windows-1252 bytes")
        << QString(QChar(0x81)) << u"\u009d"_s << QStringList(9, QString(QChar(0x8d)));
}

void TestTurretFile::roundTrip() {
    QFETCH(QString, fontName);
    QFETCH(QString, diameter);
    QFETCH(QStringList, cells);
    TurretFileContent c = referenceDocument();
    c.direction = MarkingDirection::Leftward;
    c.fontName = fontName;
    c.diameter = diameter;
    c.clicks = u"3"_s;
    c.clicksPerTurn = 3;
    c.colours = {-1, 0, 1, 0x7FFFFFFF, int32_t(0x80000000), 14680063};
    for (int r = 0; r < 3; ++r)
        c.rows[r] = cells.mid(r * 3, 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"round trip.clc"_s);
    writeTurretFileContent(path, c);
    const QByteArray written = readBytes(path);
    const TurretFileContent back = readTurretFileContent(path);
    compareContent(back, c);
    QCOMPARE(serializeTurretFile(back), written);
}

void TestTurretFile::fixturesRoundTripByteForByte_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("reference") << u"reference.clc"_s;
    QTest::newRow("older layout") << u"legacy.clc"_s;
}

void TestTurretFile::fixturesRoundTripByteForByte() {
    QFETCH(QString, name);
    const QByteArray bytes = fixture(name);
    TurretFileContent c = parseTurretFile(bytes);
    const QByteArray again = serializeTurretFile(c);
    QCOMPARE(again.mid(again.indexOf('\n') + 1), c.legacyLayout ? bytes : bytes.mid(bytes.indexOf('\n') + 1));
    QCOMPARE(serializeTurretFile(parseTurretFile(again)), again);
}

void TestTurretFile::readFailures_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("failure"); // %1 stands for the full path
    QTest::newRow("missing file") << u"absent.clc"_s << u"Fichier introuvable : « %1 »"_s;
    QTest::newRow("missing folder") << u"absent/t.clc"_s << u"Nom de fichier incorrect : « %1 »"_s;
    QTest::newRow("through a file") << u"file.clc/t.clc"_s << u"Nom de fichier incorrect : « %1 »"_s;
    QTest::newRow("name too long") << QString(300, u'n') << u"Nom de fichier incorrect : « %1 »"_s;
    QTest::newRow("folder") << u"folder"_s << u"« %1 » est un dossier et non un fichier"_s;
    QTest::newRow("NUL in the name") << u"file.clc\0x"_s << u"Nom de fichier incorrect : « %1 »"_s;
    QTest::newRow("pipe") << u"pipe.clc"_s
                          << u"« %1 » n'est pas un fichier ordinaire (tube, périphérique ou socket)"_s;
    QTest::newRow("link to an endless device")
        << u"zero.clc"_s << u"« %1 » n'est pas un fichier ordinaire (tube, périphérique ou socket)"_s;
    QTest::newRow("larger than 8 MiB")
        << u"large.clc"_s << u"Le fichier « %1 » est trop volumineux (8 388 609 octets, au plus 8 388 608)"_s;
    QTest::newRow("exactly 8 MiB, read") << u"limit.clc"_s << u"'' n'est pas une valeur entière correcte"_s;
    // A negative count would open an empty strip without a word; "0" opens (and becomes 1).
    QTest::newRow("clicks INT_MIN")
        << u"-2147483648.clc"_s
        << u"Le fichier « %1 » ne peut pas être ouvert : son nombre de clics par tour de tourelle "
           u"(-2147483648) est négatif"_s;
    QTest::newRow("clicks -1") << u"-1.clc"_s
                               << u"Le fichier « %1 » ne peut pas être ouvert : son nombre de clics par tour de "
                                  u"tourelle (-1) est négatif"_s;
    QTest::newRow("clicks 0, read") << u"0.clc"_s << QString();
}

void TestTurretFile::readFailures() {
    QFETCH(QString, relativePath);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    writeBytes(dir.filePath(u"file.clc"_s), fixture(u"reference.clc"_s));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(u"pipe.clc"_s)).constData(), 0600), 0);
    QVERIFY(QFile::link(u"/dev/zero"_s, dir.filePath(u"zero.clc"_s)));
    // Sparse files of the limit's size and one byte more (a file of NUL bytes is one long line).
    {
        QFile large(dir.filePath(u"large.clc"_s));
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(kMaxTurretFileBytes + 1));
        QFile limit(dir.filePath(u"limit.clc"_s));
        QVERIFY(limit.open(QIODevice::WriteOnly) && limit.resize(kMaxTurretFileBytes));
    }
    for (const char* clicks : {"-2147483648", "-1", "0"})
        writeBytes(dir.filePath(QString::fromLatin1(clicks) + u".clc"_s),
                   "droite => gauche\r\n30\r\n20\r\n" + QByteArray(clicks) + "\r\nArial\r\n22\r\n\r\n" +
                       QByteArray("0\r\n").repeated(ColourSlotCount));
    const QString path = dir.filePath(relativePath);
    QCOMPARE(failureOf([&] { readTurretFileContent(path); }), withPath(failure, path));
}

void TestTurretFile::permissionsWhenNotRoot() {
    if (geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    QCOMPARE(failureOf([&] { readTurretFileContent(path); }), u"Accès au fichier refusé : « %1 »"_s.arg(path));
    QCOMPARE(failureOf([&] { writeTurretFileContent(path, referenceDocument()); }),
             u"Accès au fichier refusé : « %1 »"_s.arg(path));

    // A folder that may not be written takes no temporary file: the file it holds, which may be
    // written, is rewritten in place.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString failure = failureOf([&] { writeTurretFileContent(path, referenceDocument()); });
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(failure, QString());
    QCOMPARE(readBytes(path), fixture(u"reference.clc"_s));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

void TestTurretFile::saveWritesAndReplaces() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeTurretFileContent(path, referenceDocument());
    QCOMPARE(readBytes(path), fixture(u"reference.clc"_s));

    writeBytes(path, QByteArray(5000, 'x')); // a longer file is replaced, not overwritten in place
    writeTurretFileContent(path, referenceDocument());
    QCOMPARE(readBytes(path), fixture(u"reference.clc"_s));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

// A document with a negative count makes no file, since the file would not open again.
void TestTurretFile::negativeClicksNotSaved() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");
    TurretFileContent c = referenceDocument();
    c.clicks = u"-3"_s;
    QCOMPARE(failureOf([&] { writeTurretFileContent(path, c); }),
             u"Le fichier « %1 » n'est pas enregistré : le nombre de clics par tour de tourelle (-3) est "
             u"négatif et le fichier ne pourrait pas être rouvert. Indiquez un nombre positif, puis "
             u"enregistrez à nouveau"_s.arg(path));
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

void TestTurretFile::failedSaveLeavesOldFile_data() {
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("failure");
    QTest::newRow("missing folder") << u"absent/t.clc"_s << u"Nom de fichier incorrect : « %1 »"_s;
    QTest::newRow("target is a folder") << u"folder"_s << u"« %1 » est un dossier et non un fichier"_s;
    QTest::newRow("name too long") << QString(300, u'n') << u"Nom de fichier incorrect : « %1 »"_s;
    QTest::newRow("empty name") << u""_s << u"Nom de fichier incorrect"_s;
    QTest::newRow("NUL in the name") << u"folder\0x"_s << u"Nom de fichier incorrect : « %1 »"_s;
}

void TestTurretFile::failedSaveLeavesOldFile() {
    QFETCH(QString, relativePath);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    writeBytes(dir.filePath(u"folder/keep.clc"_s), "old");
    const QString path = relativePath.isEmpty() ? QString() : dir.filePath(relativePath);
    QCOMPARE(failureOf([&] { writeTurretFileContent(path, referenceDocument()); }), withPath(failure, path));
    QCOMPARE(filesIn(dir.path()), (QStringList{u"folder"_s}));
    QCOMPARE(filesIn(dir.filePath(u"folder"_s)), QStringList{u"keep.clc"_s});
    QCOMPARE(readBytes(dir.filePath(u"folder/keep.clc"_s)), QByteArray("old"));
}

// A save that fails after part of the file has gone to disk (here, the file size limit of the
// process, as a full disk would) leaves the previous file as it was, and no temporary file.
void TestTurretFile::saveFailingHalfWayLeavesOldFile_data() {
    QTest::addColumn<int>("cellLength");
    QTest::addColumn<int>("sizeLimit");
    QTest::newRow("small file") << 1 << 64;
    QTest::newRow("large file") << 200 << 4096;
}

void TestTurretFile::saveFailingHalfWayLeavesOldFile() {
    QFETCH(int, cellLength);
    QFETCH(int, sizeLimit);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.clc"_s);
    writeBytes(path, "old");

    TurretFileContent doc = referenceDocument();
    doc.clicks = u"937"_s;
    doc.rows[0] = QStringList(937, QString(cellLength, u'x'));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(sizeLimit);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString failure = failureOf([&] { writeTurretFileContent(path, doc); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(failure, u"Impossible d'écrire « %1 » : le fichier dépasserait la taille maximale permise aux "
                      u"fichiers de ce programme"_s.arg(path));
    QCOMPARE(readBytes(path), QByteArray("old"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"t.clc"_s});
}

// The check Open makes before it replaces the document: the failures ApplyStripParameters would
// give for the file's parameters, in its order, and the height it would give the strip.
void TestTurretFile::drawableCheck_data() {
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<double>("height"); // when there is no failure
    const QString notDecimal = u"'%1' n'est pas une valeur en virgule flottante correcte"_s;
    const QString tooTall = u"La bande demandée serait haute de plus de 32767 pixels : la largeur de la "
                            u"bande est trop grande pour ce diamètre de barillet"_s;
    const QString byZero = u"Division par zéro en virgule flottante"_s;
    QTest::newRow("reference") << u"30"_s << u"20"_s << u"2"_s << QString() << 937 * 20 / (30 * M_PI) + 3;
    QTest::newRow("blank texts take the defaults")
        << u" "_s << QString() << QString() << QString() << 937 * 20 / (30 * M_PI) + 3;
    QTest::newRow("decimal comma and blanks")
        << u" 35,5 "_s << u"20.5"_s << u" 937 "_s << QString() << 937 * 20.5 / (35.5 * M_PI) + 3;
    QTest::newRow("width 0 counts as 1") << u"30"_s << u"0"_s << u"0"_s << QString() << 937 / (30 * M_PI) + 3;
    QTest::newRow("tallest strip drawn")
        << u"0,19"_s << u"20"_s << u"2"_s << QString() << 937 * 20 / (0.19 * M_PI) + 3;
    QTest::newRow("strip too tall") << u"0,18"_s << u"20"_s << u"2"_s << tooTall << 0.0;
    QTest::newRow("width beyond any drum") << u"30"_s << u"1e9"_s << u"2"_s << tooTall << 0.0;
    QTest::newRow("clicks no integer")
        << u"30"_s << u"20"_s << u"2,5"_s << u"'2,5' n'est pas une valeur entière correcte"_s << 0.0;
    QTest::newRow("too many clicks")
        << u"30"_s << u"20"_s << u"938"_s
        << u"Le nombre de clics par tour de tourelle (938) dépasse le maximum de 937 clics"_s << 0.0;
    QTest::newRow("diameter no number")
        << u"trente"_s << u"x"_s << u"2"_s << notDecimal.arg(u"trente"_s) << 0.0;
    QTest::newRow("width no number") << u"30"_s << u"1e999"_s << u"00"_s << notDecimal.arg(u"1e999"_s) << 0.0;
    QTest::newRow("clicks zero in another form") << u"0"_s << u"20"_s << u"00"_s << byZero << 0.0;
    QTest::newRow("clicks hexadecimal, no decimal")
        << u"30"_s << u"20"_s << u"$10"_s << notDecimal.arg(u"$10"_s) << 0.0;
    QTest::newRow("zero diameter") << u"-0"_s << u"20"_s << u"2"_s << byZero << 0.0;
}

void TestTurretFile::drawableCheck() {
    QFETCH(QString, diameter);
    QFETCH(QString, width);
    QFETCH(QString, clicks);
    QFETCH(QString, failure);
    QFETCH(double, height);
    TurretFileContent c = referenceDocument();
    c.diameter = diameter;
    c.width = width;
    c.clicks = clicks;
    QCOMPARE(failureOf([&] { StripDocument::checkDrawable(c); }),
             failure);
    if (failure.isEmpty())
        QCOMPARE(StripDocument::geometryFor(diameter, width, QStringLiteral("1")).height, height);
}

QTEST_GUILESS_MAIN(TestTurretFile)
#include "tst_turretfile.moc"
