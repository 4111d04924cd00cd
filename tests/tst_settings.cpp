// The settings file: creation at first start, loading key by key, saving at exit.

#include "TestFiles.h"
#include "base/Failure.h"
#include "app/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return QString();
}

// The folder of the settings file, with the trailing separator AppDir has.
QString appDirOf(const QTemporaryDir& dir) {
    return dir.path() + u'/';
}

// The first-start file with one line replaced (or removed when `line` is empty).
QByteArray firstStartWith(const QByteArray& from, const QByteArray& line) {
    QByteArray bytes = fixture(u"first_start.ini"_s);
    const QByteArray old = from + "\r\n";
    const qsizetype at = bytes.indexOf(old);
    if (at < 0)
        qFatal("no line %s", from.constData());
    return bytes.replace(at, old.size(), line.isEmpty() ? QByteArray() : line + "\r\n");
}

SettingsToSave someValues() {
    SettingsToSave v;
    v.top = -8;
    v.left = 120;
    v.height = 700;
    v.width = 1100;
    v.colours = {0x00DFFFFF, 255, 0, -1, 0x00DD0000, 0x005BEE96};
    v.separatorLinesShown = false;
    v.oneSeparatorLine = false;
    v.horizontalLineWidthText = u"3"_s;
    v.verticalLineWidthText = u"12"_s;
    v.lastFile = u"/home/élise/Tourelle 4,5.clc"_s;
    v.lastFullCalibrationText = u"0,987654"_s;
    v.calibrationCoefficientText = u"0.98"_s;
    return v;
}

// The first-start file after SaveSettings(someValues()).
QByteArray savedFile() {
    return QByteArray(
        "[Fenetre]\r\nHaut=-8\r\nGauche=120\r\nHauteur=700\r\nLargeur=1100\r\n\r\n"
        "[Couleurs]\r\nCouleurDeFond=14680063\r\nCouleurHaut=255\r\nCouleurMilieu=0\r\n"
        "CouleurBas=-1\r\nCouleurLigneHorizontale=14483456\r\nCouleurLigneVerticale=6024854\r\n\r\n"
        "[LigneHorizontale]\r\nAffichage=0\r\nNbLignesAfficher=2\r\nEpaisseur=3\r\n\r\n"
        "[LigneVerticale]\r\nEpaisseur=12\r\n\r\n"
        "[DernierFichier]\r\nNom=/home/\xe9lise/Tourelle 4,5.clc\r\n\r\n"
        "[CalibrationImpression]\r\nDerni\xe8reCalibrationComplete=0,987654\r\n"
        "CoefficientCalibrationEnCours=0.98\r\n");
}

// Runs an action with the size of the files the process may write limited, as a full disk would.
void withFileSizeLimit(rlim_t limit, const std::function<void()>& action) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    action();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void firstStart();
    void prepareKeepsExistingFile();
    void prepareFailures();
    void loadSettings_data();
    void loadSettings();
    void loadStopsAtFirstFailure_data();
    void loadStopsAtFirstFailure();
    void separatorLinesSetting();
    void saveSettings();
    void saveKeepsUnrelatedBytes();
    void saveRecreatesDeletedFile();
    void saveFailures();
    void saveStopsAtFailingKey();
};

void TestSettings::firstStart() {
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"Old.ini"_s), "left over");
    PrepareSettingsFile(appDirOf(dir));
    QCOMPARE(readBytes(settingsFilePath(appDirOf(dir))), fixture(u"first_start.ini"_s));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Korvane.ini"_s});

    LoadedSettings s;
    LoadSettings(appDirOf(dir), s);
    QCOMPARE(s.top, 1);
    QCOMPARE(s.left, 1);
    QCOMPARE(s.height, 768);
    QCOMPARE(s.width, 1024);
    for (int slot = 0; slot < ColourSlotCount; ++slot)
        QCOMPARE(s.colours[slot], kDefaultStripColours[slot]);
    QCOMPARE(s.oneSeparatorLine, true);
    QCOMPARE(s.horizontalLineWidth, 8);
    QCOMPARE(s.verticalLineWidth, 8);
    QCOMPARE(s.lastFile, QString());
    QCOMPARE(s.lastFullCalibrationText, u"1"_s);
    QCOMPARE(s.calibrationCoefficientText, u"1"_s);
    QCOMPARE(s.calibrationCoefficient, 1.0);
}

void TestSettings::prepareKeepsExistingFile() {
    QTemporaryDir dir;
    writeBytes(settingsFilePath(appDirOf(dir)), "[Fenetre]\nHaut=5");
    PrepareSettingsFile(appDirOf(dir));
    QCOMPARE(readBytes(settingsFilePath(appDirOf(dir))), QByteArray("[Fenetre]\nHaut=5"));
}

void TestSettings::prepareFailures() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"absent/"_s);
    QCOMPARE(failureOf([&] { PrepareSettingsFile(missing); }),
             u"Impossible d'écrire dans "_s + missing + u"Korvane.ini"_s);

    // The layout pass cannot remove a folder named Old.ini: the input/output message, and the
    // settings file, complete and laid out, stays.
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkpath(u"Old.ini/inside"_s));
    QCOMPARE(failureOf([&] { PrepareSettingsFile(appDirOf(other)); }), u"Accès au fichier refusé"_s);
    QCOMPARE(readBytes(settingsFilePath(appDirOf(other))), fixture(u"first_start.ini"_s));
}

void TestSettings::loadSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("background");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<QString>("coefficientText");
    QTest::addColumn<double>("coefficient"); // -1 when not set
    const QByteArray first = fixture(u"first_start.ini"_s);
    QTest::newRow("first start") << first << 0x00DFFFFF << true << u"1"_s << 1.0;
    QTest::newRow("colour in decimal") << firstStartWith("CouleurDeFond=$00DFFFFF", "CouleurDeFond=14680063")
                                       << 0x00DFFFFF << true << u"1"_s << 1.0;
    QTest::newRow("colour negative") << firstStartWith("CouleurDeFond=$00DFFFFF", "couleurdefond = -1 ") << -1
                                     << true << u"1"_s << 1.0;
    QTest::newRow("no NbLignesAfficher")
        << firstStartWith("NbLignesAfficher=1", "") << 0x00DFFFFF << false << u"1"_s << 1.0;
    QTest::newRow("NbLignesAfficher 2")
        << firstStartWith("NbLignesAfficher=1", "NbLignesAfficher=2") << 0x00DFFFFF << false << u"1"_s << 1.0;
    QTest::newRow("NbLignesAfficher 01") << firstStartWith("NbLignesAfficher=1", "NbLignesAfficher=01")
                                         << 0x00DFFFFF << false << u"1"_s << 1.0;
    QTest::newRow("NbLignesAfficher blanks") << firstStartWith("NbLignesAfficher=1", "NbLignesAfficher= 1 ")
                                             << 0x00DFFFFF << true << u"1"_s << 1.0;
    QTest::newRow("coefficient with comma")
        << firstStartWith("CoefficientCalibrationEnCours=1", "CoefficientCalibrationEnCours=0,975")
        << 0x00DFFFFF << true << u"0.975"_s << 0.975;
    QTest::newRow("coefficient with both marks")
        << firstStartWith("CoefficientCalibrationEnCours=1", "CoefficientCalibrationEnCours=1,000.5")
        << 0x00DFFFFF << true << u"1,000.5"_s << -1.0;
    QTest::newRow("coefficient empty")
        << firstStartWith("CoefficientCalibrationEnCours=1", "CoefficientCalibrationEnCours=") << 0x00DFFFFF
        << true << QString() << -1.0;
    QByteArray noCalibration = first;
    noCalibration.truncate(first.indexOf("\r\n[CalibrationImpression]"));
    QTest::newRow("no calibration section") << noCalibration << 0x00DFFFFF << true << QString() << -1.0;
}

void TestSettings::loadSettings() {
    QFETCH(QByteArray, file);
    QFETCH(int, background);
    QFETCH(bool, oneLine);
    QFETCH(QString, coefficientText);
    QFETCH(double, coefficient);
    QTemporaryDir dir;
    writeBytes(settingsFilePath(appDirOf(dir)), file);
    LoadedSettings s;
    const QString failure = failureOf([&] { LoadSettings(appDirOf(dir), s); });
    if (coefficient < 0 && !coefficientText.isEmpty())
        QCOMPARE(failure, u"'%1' n'est pas une valeur en virgule flottante correcte"_s.arg(coefficientText));
    else
        QCOMPARE(failure, QString());
    QCOMPARE(s.colours[Background], background);
    QCOMPARE(s.oneSeparatorLine, oneLine);
    QCOMPARE(s.calibrationCoefficientText, coefficientText);
    if (coefficient < 0)
        QVERIFY(!s.calibrationCoefficient);
    else
        QCOMPARE(s.calibrationCoefficient, coefficient);
}

void TestSettings::loadStopsAtFirstFailure_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("keysSet"); // how many of the 16 texts and values were set, in file order
    QTest::newRow("no file") << QByteArray() << u"'' n'est pas une valeur entière correcte"_s << 0;
    QTest::newRow("no Haut") << firstStartWith("Haut=1", "") << u"'' n'est pas une valeur entière correcte"_s
                             << 0;
    QTest::newRow("Hauteur not an integer") << firstStartWith("Hauteur=768", "Hauteur=7 68")
                                            << u"'7 68' n'est pas une valeur entière correcte"_s << 2;
    QTest::newRow("colour too large") << firstStartWith("CouleurMilieu=$00404080", "CouleurMilieu=$100000000")
                                      << u"'$100000000' n'est pas une valeur entière correcte"_s << 6;
    QTest::newRow("line width 0") << firstStartWith("Affichage=1\r\nNbLignesAfficher=1\r\nEpaisseur=8",
                                                    "Affichage=1\r\nNbLignesAfficher=1\r\nEpaisseur=0")
                                  << u"L'épaisseur de ligne 0 n'est pas comprise entre 1 et 30"_s << 11;
    QTest::newRow("line width 31") << firstStartWith("[LigneVerticale]\r\nEpaisseur=8",
                                                     "[LigneVerticale]\r\nEpaisseur=31")
                                   << u"L'épaisseur de ligne 31 n'est pas comprise entre 1 et 30"_s << 12;
    QTest::newRow("coefficient not decimal")
        << firstStartWith("CoefficientCalibrationEnCours=1", "CoefficientCalibrationEnCours=un")
        << u"'un' n'est pas une valeur en virgule flottante correcte"_s << 16;
}

void TestSettings::loadStopsAtFirstFailure() {
    QFETCH(QByteArray, file);
    QFETCH(QString, failure);
    QFETCH(int, keysSet);
    QTemporaryDir dir;
    if (!file.isEmpty())
        writeBytes(settingsFilePath(appDirOf(dir)), file);
    LoadedSettings s;
    QCOMPARE(failureOf([&] { LoadSettings(appDirOf(dir), s); }), failure);
    const bool set[16] = {bool(s.top),
                          bool(s.left),
                          bool(s.height),
                          bool(s.width),
                          bool(s.colours[0]),
                          bool(s.colours[1]),
                          bool(s.colours[2]),
                          bool(s.colours[3]),
                          bool(s.colours[4]),
                          bool(s.colours[5]),
                          bool(s.oneSeparatorLine),
                          bool(s.horizontalLineWidth),
                          bool(s.verticalLineWidth),
                          bool(s.lastFile),
                          bool(s.lastFullCalibrationText),
                          bool(s.calibrationCoefficientText)};
    for (int i = 0; i < 16; ++i)
        QCOMPARE(set[i], i < keysSet);
    QVERIFY(!s.calibrationCoefficient);
}

void TestSettings::separatorLinesSetting() {
    QTemporaryDir dir;
    QCOMPARE(readSeparatorLinesSetting(appDirOf(dir)), QString());
    writeBytes(settingsFilePath(appDirOf(dir)), firstStartWith("Affichage=1", "AFFICHAGE = 0"));
    QCOMPARE(readSeparatorLinesSetting(appDirOf(dir)), u"0"_s);
}

void TestSettings::saveSettings() {
    QTemporaryDir dir;
    PrepareSettingsFile(appDirOf(dir));
    SaveSettings(appDirOf(dir), someValues());
    QCOMPARE(readBytes(settingsFilePath(appDirOf(dir))), savedFile());

    // What was saved loads back.
    LoadedSettings s;
    LoadSettings(appDirOf(dir), s);
    QCOMPARE(s.top, -8);
    QCOMPARE(s.colours[BottomRow], -1);
    QCOMPARE(s.oneSeparatorLine, false);
    QCOMPARE(s.verticalLineWidth, 12);
    QCOMPARE(s.lastFile, u"/home/élise/Tourelle 4,5.clc"_s);
    QCOMPARE(s.calibrationCoefficient, 0.98);
    QCOMPARE(readSeparatorLinesSetting(appDirOf(dir)), u"0"_s);
}

void TestSettings::saveKeepsUnrelatedBytes() {
    QTemporaryDir dir;
    const QByteArray before =
        "; R\xe9glages de Korvane\r\n[Fenetre]\r\nhaut = 3\r\n; garder\r\nGauche=4\r\n\r\n"
        "[Autre]\nCle=valeur\n\n[couleurs]\r\nCouleurDeFond=1\r\n";
    writeBytes(settingsFilePath(appDirOf(dir)), before);
    SaveSettings(appDirOf(dir), someValues());
    const QByteArray expected =
        "; R\xe9glages de Korvane\r\n[Fenetre]\r\nhaut=-8\r\n; garder\r\nGauche=120\r\n"
        "Hauteur=700\r\nLargeur=1100\r\n\r\n"
        "[Autre]\nCle=valeur\n\n[couleurs]\r\nCouleurDeFond=14680063\r\nCouleurHaut=255\r\n"
        "CouleurMilieu=0\r\nCouleurBas=-1\r\nCouleurLigneHorizontale=14483456\r\n"
        "CouleurLigneVerticale=6024854\r\n"
        "[LigneHorizontale]\r\nAffichage=0\r\nNbLignesAfficher=2\r\nEpaisseur=3\r\n"
        "[LigneVerticale]\r\nEpaisseur=12\r\n"
        "[DernierFichier]\r\nNom=/home/\xe9lise/Tourelle 4,5.clc\r\n"
        "[CalibrationImpression]\r\nDerni\xe8reCalibrationComplete=0,987654\r\n"
        "CoefficientCalibrationEnCours=0.98\r\n";
    QCOMPARE(readBytes(settingsFilePath(appDirOf(dir))), expected);
}

void TestSettings::saveRecreatesDeletedFile() {
    QTemporaryDir dir;
    PrepareSettingsFile(appDirOf(dir));
    QVERIFY(QFile::remove(settingsFilePath(appDirOf(dir))));
    SaveSettings(appDirOf(dir), someValues());
    // Created again by the profile writer alone: no empty line between the sections.
    QByteArray expected = savedFile();
    expected.replace("\r\n\r\n", "\r\n");
    QCOMPARE(readBytes(settingsFilePath(appDirOf(dir))), expected);
}

void TestSettings::saveFailures() {
    QTemporaryDir dir;
    const QString path = settingsFilePath(appDirOf(dir));
    QVERIFY(QDir().mkdir(path)); // a folder where the file should be
    QCOMPARE(failureOf([&] { SaveSettings(appDirOf(dir), someValues()); }),
             u"Impossible d'écrire dans "_s + path);

    const QString missing = dir.filePath(u"absent/"_s);
    QCOMPARE(failureOf([&] { SaveSettings(missing, someValues()); }),
             u"Impossible d'écrire dans "_s + missing + u"Korvane.ini"_s);
    QVERIFY(!QFileInfo::exists(missing));
}

// A write that fails stops SaveSettings at that key: the keys before it are written, the keys
// after it keep their old values, and the file is never left half-written.
void TestSettings::saveStopsAtFailingKey() {
    QTemporaryDir dir;
    const QString path = settingsFilePath(appDirOf(dir));
    SettingsToSave values = someValues();
    // The file already holds every value but the last file name and the two calibration texts,
    // so that only the name makes the file grow.
    QByteArray before = savedFile();
    before.replace("Nom=/home/\xe9lise/Tourelle 4,5.clc", "Nom=");
    before.replace("Complete=0,987654", "Complete=0,111111");
    before.replace("Epaisseur=12", "Epaisseur=99");
    writeBytes(path, before);
    values.lastFile = QString(4000, u'x');

    QString failure;
    withFileSizeLimit(rlim_t(before.size() + 100),
                      [&] { failure = failureOf([&] { SaveSettings(appDirOf(dir), values); }); });
    QCOMPARE(failure, u"Impossible d'écrire dans "_s + path);
    QByteArray expected = before;
    expected.replace("Epaisseur=99", "Epaisseur=12");
    QCOMPARE(readBytes(path), expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"Korvane.ini"_s});
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
