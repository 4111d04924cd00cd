// The INI layer of the settings file: reading a value, writing one while every other byte of the
// file stays as it was, and the file-level helpers.

#include "TestFiles.h"
#include "base/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Bytes of a literal that may hold NUL bytes.
template <size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

} // namespace

Q_DECLARE_METATYPE(ProfileFile::Entry)

class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    void readValue_data();
    void readValue();
    void writeValue_data();
    void writeValue();
    void writtenValueReadsBack_data();
    void writtenValueReadsBack();
    void severalWritesInOnePass_data();
    void severalWritesInOnePass();
    void valueEncodings_data();
    void valueEncodings();
    void sectionsStartingWith_data();
    void sectionsStartingWith();
    void fileHelpers();
    void failedWriteKeepsFile();
};

void TestProfileFile::readValue_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray basic = "[Fenetre]\r\nHaut=12\r\nGauche=3\r\n[Couleurs]\r\nHaut=99\r\n";
    QTest::newRow("plain") << basic << u"Fenetre"_s << u"Haut"_s << u"12"_s;
    QTest::newRow("key of the second section") << basic << u"Couleurs"_s << u"Haut"_s << u"99"_s;
    QTest::newRow("names without regard to case") << basic << u"FENETRE"_s << u"gauche"_s << u"3"_s;
    QTest::newRow("missing key") << basic << u"Fenetre"_s << u"Largeur"_s << QString();
    QTest::newRow("key of another section only") << basic << u"Couleurs"_s << u"Gauche"_s << QString();
    QTest::newRow("missing section") << basic << u"Calibration"_s << u"Haut"_s << QString();
    QTest::newRow("empty file") << QByteArray() << u"Fenetre"_s << u"Haut"_s << QString();
    QTest::newRow("blanks trimmed") << QByteArray("  [ Fenetre ]  \r\n\tHaut \t=  1 2 \t\r\n") << u"Fenetre"_s
                                    << u"Haut"_s << u"1 2"_s;
    QTest::newRow("after the first equals sign")
        << QByteArray("[S]\r\nk==a=b\r\n") << u"S"_s << u"k"_s << u"=a=b"_s;
    QTest::newRow("empty value") << QByteArray("[S]\r\nk=\r\nk=2\r\n") << u"S"_s << u"k"_s << QString();
    QTest::newRow("first of two sections")
        << QByteArray("[S]\r\na=1\r\n[S]\r\nk=2\r\n") << u"S"_s << u"k"_s << QString();
    QTest::newRow("LF and lone CR lines") << QByteArray("[S]\na=1\rk=2\n") << u"S"_s << u"k"_s << u"2"_s;
    QTest::newRow("comment is no key") << QByteArray("[S]\r\n;k=1\r\n") << u"S"_s << u";k"_s << QString();
    QTest::newRow("Windows-1252 name and value")
        << QByteArray("[CalibrationImpression]\r\nDERNI\xc8REcalibrationcomplete=\xe9t\xe9\r\n")
        << u"CalibrationImpression"_s << u"DernièreCalibrationComplete"_s << u"été"_s;
    QTest::newRow("at most 2047 characters") << "[S]\r\nk=" + QByteArray(3000, 'v') + "\r\n"
                                             << u"S"_s << u"k"_s << QString(2047, u'v');
    QTest::newRow("section line without bracket")
        << QByteArray("[S\r\nk=1\r\n") << u"S"_s << u"k"_s << u"1"_s;
}

void TestProfileFile::readValue() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(ProfileFile::readValue(file, section, key), value);
}

void TestProfileFile::writeValue_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << u"S"_s << u"k"_s << u"v"_s << QByteArray("[S]\r\nk=v\r\n");
    QTest::newRow("replaced in place, other bytes kept")
        << QByteArray("; top\n[S]\nk=1\nx=2\n") << u"s"_s << u"K"_s << u"12"_s
        << QByteArray("; top\n[S]\nk=12\nx=2\n");
    QTest::newRow("key spelt as in the file, blanks around it kept")
        << QByteArray("[S]\r\n  KEY  = 1 \r\nz=0") << u"S"_s << u"key"_s << u"2"_s
        << QByteArray("[S]\r\n  KEY=2\r\nz=0");
    QTest::newRow("only the first of two keys") << QByteArray("[S]\r\nk=1\r\nk=1\r\n") << u"S"_s << u"k"_s
                                                << u"2"_s << QByteArray("[S]\r\nk=2\r\nk=1\r\n");
    QTest::newRow("key in the right section only")
        << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=1\r\n") << u"B"_s << u"k"_s << u"2"_s
        << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n");
    QTest::newRow("new key before the empty line that ends the section")
        << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n") << u"A"_s << u"c"_s << u"3"_s
        << QByteArray("[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=1\r\n");
    QTest::newRow("new key before a comment that leads to the next section")
        << QByteArray("[A]\r\na=1\r\n\r\n; the B keys\r\n[B]\r\n") << u"A"_s << u"c"_s << u"3"_s
        << QByteArray("[A]\r\na=1\r\nc=3\r\n\r\n; the B keys\r\n[B]\r\n");
    QTest::newRow("new key in an empty section")
        << QByteArray("[A]\n[B]\n") << u"A"_s << u"c"_s << u"3"_s << QByteArray("[A]\nc=3\r\n[B]\n");
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[A]\r\na=1") << u"A"_s << u"c"_s << u"3"_s << QByteArray("[A]\r\na=1\r\nc=3\r\n");
    QTest::newRow("new section at the end") << QByteArray("[A]\r\na=1\r\n\r\n") << u"B"_s << u"b"_s << u"2"_s
                                            << QByteArray("[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n");
    QTest::newRow("new section after a last line without line end")
        << QByteArray("[A]\r\na=1") << u"B"_s << u"b"_s << u"2"_s
        << QByteArray("[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    QTest::newRow("new section after a lone CR")
        << QByteArray("[A]\ra=1\r") << u"B"_s << u"b"_s << u"2"_s << QByteArray("[A]\ra=1\r[B]\r\nb=2\r\n");
    QTest::newRow("empty value") << QByteArray("[S]\r\nk=1\r\n") << u"S"_s << u"k"_s << QString()
                                 << QByteArray("[S]\r\nk=\r\n");
    QTest::newRow("line breaks in the value become blanks")
        << QByteArray("[S]\r\nk=1\r\n") << u"S"_s << u"k"_s << u"a\r\nb"_s << QByteArray("[S]\r\nk=a  b\r\n");
    QTest::newRow("Windows-1252 out, odd bytes elsewhere untouched")
        << bytes("[X]\r\n\x81\0\xff=\x9d\r\n") << u"CalibrationImpression"_s
        << u"DernièreCalibrationComplete"_s << u"1,5 €"_s
        << bytes("[X]\r\n\x81\0\xff=\x9d\r\n[CalibrationImpression]\r\nDerni\xe8reCalibrationComplete=1,5 "
                 "\x80\r\n");
}

void TestProfileFile::writeValue() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QCOMPARE(ProfileFile::writeValue(before, section, key, value), after);
}

void TestProfileFile::writtenValueReadsBack_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other sections") << QByteArray("[A]\r\nk=1\r\n[B]\r\n");
    QTest::newRow("same section, other case") << QByteArray("[s]\r\nK=1\r\n");
    QTest::newRow("section without line end") << QByteArray("[S]");
    QTest::newRow("key without line end") << QByteArray("[S]\r\nk=1");
    QTest::newRow("key line without equals sign") << QByteArray("[S]\r\nk\r\n");
}

void TestProfileFile::writtenValueReadsBack() {
    QFETCH(QByteArray, before);
    const QByteArray once = ProfileFile::writeValue(before, u"S"_s, u"k"_s, u"v 1"_s);
    QCOMPARE(ProfileFile::readValue(once, u"S"_s, u"k"_s), u"v 1"_s);
    // A second write of the same key replaces the first instead of adding a line.
    const QByteArray twice = ProfileFile::writeValue(once, u"S"_s, u"k"_s, u"w"_s);
    QCOMPARE(ProfileFile::readValue(twice, u"S"_s, u"k"_s), u"w"_s);
    QCOMPARE(twice.size(), once.size() - 2);
}

// Several keys written in one pass give the file that writing them one by one gives.
void TestProfileFile::severalWritesInOnePass_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<ProfileFile::Entry>>("entries");
    const QList<ProfileFile::Entry> settings = {
        {u"Fenetre"_s, u"Haut"_s, u"1"_s},
        {u"Fenetre"_s, u"Gauche"_s, u"2"_s},
        {u"Couleurs"_s, u"CouleurDeFond"_s, u"3"_s},
        {u"LigneHorizontale"_s, u"Epaisseur"_s, u"4"_s},
        {u"LigneVerticale"_s, u"Epaisseur"_s, u"5"_s},
        {u"DernierFichier"_s, u"Nom"_s, u"/tmp/Łódź.clc"_s},
        {u"CalibrationImpression"_s, u"DernièreCalibrationComplete"_s, u"0,9"_s}};
    QTest::newRow("new file") << QByteArray() << settings;
    QTest::newRow("some keys and sections there")
        << QByteArray("; r\r\n[fenetre]\r\nhaut = 9\r\n\r\n[LigneVerticale]\r\nx=1\r\n; fin\r\n") << settings;
    QTest::newRow("last line without line end") << QByteArray("[Fenetre]\r\nGauche=0") << settings;
    QTest::newRow("lone CR line ends") << QByteArray("[Couleurs]\rCouleurDeFond=1\r[Fenetre]\r") << settings;
    QTest::newRow("section twice, only the first counts")
        << QByteArray("[Fenetre]\r\na=1\r\n[Autre]\r\n[FENETRE]\r\nHaut=7\r\n") << settings;
    QTest::newRow("section header as last line") << QByteArray("[A]\r\n[Fenetre]") << settings;
    QTest::newRow("same key twice, spelt differently") << QByteArray("[S]\r\nk=0\r\n")
                                                       << QList<ProfileFile::Entry>{{u"S"_s, u"k"_s, u"1"_s},
                                                                                    {u"s"_s, u"K"_s, u"2"_s},
                                                                                    {u"S"_s, u"n"_s, u"3"_s},
                                                                                    {u"S"_s, u"N"_s, u"4"_s}};
    QTest::newRow("new section written twice, around another")
        << QByteArray("[A]\r\na=1")
        << QList<ProfileFile::Entry>{{u"B"_s, u"x"_s, u"1"_s}, {u"A"_s, u"y"_s, u"2"_s},
                                     {u"b"_s, u"z"_s, u"3"_s}, {u"C"_s, u"x"_s, u"4"_s},
                                     {u"B"_s, u"X"_s, u"5"_s}, {u"a"_s, u"A"_s, u"6"_s}};
}

void TestProfileFile::severalWritesInOnePass() {
    QFETCH(QByteArray, before);
    QFETCH(QList<ProfileFile::Entry>, entries);
    QByteArray oneByOne = before;
    for (const ProfileFile::Entry& e : entries)
        oneByOne = ProfileFile::writeValue(oneByOne, e.section, e.key, e.value);
    QCOMPARE(ProfileFile::writeValues(before, entries), oneByOne);
}

// Values Windows-1252 lacks are written in UTF-8; bytes read as UTF-8 only when they are valid
// UTF-8 for at least one character Windows-1252 lacks. Each value is written as the bytes it is
// read from.
void TestProfileFile::valueEncodings_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("value");
    QTest::newRow("Windows-1252") << QByteArray("\xe9t\xe9 \x80") << u"été €"_s;
    QTest::newRow("UTF-8 of a character Windows-1252 lacks")
        << QByteArray("\xc5\x81\xc3\xb3" "d\xc5\xba") << u"Łódź"_s;
    QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x98\x80") << u"😀"_s;
    QTest::newRow("UTF-8 of Windows-1252 characters reads as Windows-1252")
        << QByteArray("\xc3\xa9\xe2\x82\xac") << u"Ã©â‚¬"_s;
    QTest::newRow("invalid UTF-8") << QByteArray("\xc5\x81\xc5") << u"Å\u0081Å"_s;
    QTest::newRow("overlong UTF-8") << QByteArray("\xc0\xaf\xc5\x81") << u"À¯Å\u0081"_s;
    QTest::newRow("UTF-8 of a surrogate") << QByteArray("\xed\xa0\x80") << u"í\u00a0€"_s;
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf\xc5\x81") << u"\ufeffŁ"_s;
}

void TestProfileFile::valueEncodings() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, value);
    const QByteArray file = "[S]\r\nk=" + stored + "\r\n";
    QCOMPARE(ProfileFile::readValue(file, u"S"_s, u"k"_s), value);
    // And the value is written as those bytes.
    QCOMPARE(ProfileFile::writeValue(QByteArray(), u"S"_s, u"k"_s, value), file);
}

void TestProfileFile::sectionsStartingWith_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("sections"); // "name:v" for each section given
    QTest::newRow("prefix without regard to case")
        << QByteArray("[p.a]\r\nk=oui\r\nv=1\r\n[P.\xc9]\r\nK=oui\r\n[q.c]\r\nk=oui\r\n[p]\r\nk=oui\r\n")
        << QStringList{u"p.a:1"_s, u"P.É:"_s};
    QTest::newRow("not kept") << QByteArray("[p.a]\r\nk=non\r\n") << QStringList{};
    QTest::newRow("without the first key") << QByteArray("[p.a]\r\nv=1\r\n") << QStringList{};
    QTest::newRow("first key of the section") << QByteArray("[p.a]\r\nk=oui\r\nk=non\r\n") << QStringList{u"p.a:"_s};
    // Only the first section of a name counts, kept or not, as readValue reads it.
    QTest::newRow("repeats a name not kept")
        << QByteArray("[p.a]\r\nk=non\r\n[x]\r\n[P.A]\r\nk=oui\r\nv=2\r\n") << QStringList{};
    QTest::newRow("repeats a name kept")
        << QByteArray("[p.\xe9]\r\nk=oui\r\nv=1\r\n[P.\xc9]\r\nk=oui\r\nv=2\r\n") << QStringList{u"p.é:1"_s};
    QTest::newRow("repeats a name without the first key")
        << QByteArray("[p.a]\r\nv=1\r\n[p.a]\r\nk=oui\r\nv=2\r\n") << QStringList{};
}

void TestProfileFile::sectionsStartingWith() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, sections);
    const QList<ProfileFile::SectionValues> found = ProfileFile::sectionsStartingWith(
        file, u"P."_s, {u"k"_s, u"v"_s},
        [](const ProfileFile::SectionValues& s) { return s.values.at(0) == u"oui"_s; });
    QStringList got;
    for (const ProfileFile::SectionValues& s : found)
        got << s.name + u':' + s.values.at(1);
    QCOMPARE(got, sections);
    // Each section given reads as readValue reads it.
    for (const ProfileFile::SectionValues& s : found)
        QCOMPARE(ProfileFile::readValue(file, s.name, u"v"_s), s.values.at(1));
}

void TestProfileFile::fileHelpers() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Korvane.ini"_s);
    QCOMPARE(ProfileFile::readString(path, u"S"_s, u"k"_s), QString());
    QVERIFY(ProfileFile::writeString(path, u"S"_s, u"k"_s, u"1"_s));
    QVERIFY(ProfileFile::writeString(path, u"S"_s, u"j"_s, u"2"_s));
    QCOMPARE(readBytes(path), QByteArray("[S]\r\nk=1\r\nj=2\r\n"));
    QCOMPARE(ProfileFile::readString(path, u"s"_s, u"J"_s), u"2"_s);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Korvane.ini"_s});

    // A folder in place of the file reads empty and cannot be written.
    QVERIFY(QDir(dir.path()).mkdir(u"folder.ini"_s));
    QCOMPARE(ProfileFile::readString(dir.filePath(u"folder.ini"_s), u"S"_s, u"k"_s), QString());
    QVERIFY(!ProfileFile::writeString(dir.filePath(u"folder.ini"_s), u"S"_s, u"k"_s, u"1"_s));
    QVERIFY(!ProfileFile::writeString(dir.filePath(u"absent/Korvane.ini"_s), u"S"_s, u"k"_s, u"1"_s));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"absent"_s)));
}

void TestProfileFile::failedWriteKeepsFile() {
    if (geteuid() == 0)
        QSKIP("file permissions do not bind the superuser");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Korvane.ini"_s);
    writeBytes(path, "[S]\r\nk=1\r\n");
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool written = ProfileFile::writeString(path, u"S"_s, u"k"_s, u"2"_s);
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!written);
    QCOMPARE(readBytes(path), QByteArray("[S]\r\nk=1\r\n"));
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
