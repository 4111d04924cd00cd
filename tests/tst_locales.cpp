// A French desktop and others: the calibration, the settings and the turret files under locales
// really set for Qt and the C library (compiled into LOCPATH), written under one and read
// under another, as when a user changes the desktop's language between two starts.
#include "CalibrationWindow.h"
#include "UnderLocale.h"
#include "WindowFixture.h"
#include "app/Settings.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "base/NumberRules.h"

#include <QComboBox>
#include <QtTest>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

struct LocaleInfo {
    const char* name;
    QChar separator;
};

LocaleInfo localeOf(const QString& name) {
    return name == u"fr"_s ? LocaleInfo{"fr_FR.UTF-8", u','} : LocaleInfo{"C.UTF-8", u'.'};
}

// Switches both Qt and the C library, and fails the test when the locale did not take.
#define UNDER_LOCALE(var, info)                                                                    \
    UnderLocale var((info).name);                                                                  \
    QVERIFY2(var.active((info).separator == u',' ? "," : "."), (info).name)

QString settingsText(const WindowFixture& f) {
    return Cp1252::decode(FileBytes::read(f.path(u"Korvane.ini"_s), kMaxSettingsFileBytes));
}

} // namespace

class TestLocales : public QObject {
    Q_OBJECT
private slots:
    void calibrationSavedAndRestarted_data();
    void calibrationSavedAndRestarted();
    void unreadableStoredCoefficient_data();
    void unreadableStoredCoefficient();
    void turretFileAcrossLocales_data();
    void turretFileAcrossLocales();
};

void TestLocales::calibrationSavedAndRestarted_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    for (const char* w : {"fr", "C"})
        for (const char* r : {"fr", "C"})
            QTest::newRow(qPrintable(u"%1 then %2"_s.arg(QLatin1String(w), QLatin1String(r))))
                << QString::fromLatin1(w) << QString::fromLatin1(r);
}

// A 38,5 mm drum: step 4 asks for 120,95 mm; a blue line measured at 118,5 mm gives
// 1,02068622078656, which is stored and read back at the next start under either locale.
void TestLocales::calibrationSavedAndRestarted() {
    QFETCH(QString, written);
    QFETCH(QString, read);
    const LocaleInfo w = localeOf(written);
    const LocaleInfo r = localeOf(read);
    const double expected = 38.5 * std::numbers::pi / 118.5;
    WindowFixture f;
    {
        UNDER_LOCALE(under, w);
        const QString sep(w.separator);
        f.start(u"38"_s + sep + u"5"_s, u"20"_s, u"40"_s);
        CalibrationWindow cal(f);
        QVERIFY(cal.open([&] {
            QVERIFY2(cal.c<QLabel>("lblVerificationCalibration")
                         ->text()
                         .endsWith(u" maintenant 120"_s + sep + u"95 mm :"_s),
                     qPrintable(cal.c<QLabel>("lblVerificationCalibration")->text()));
            cal.c<QComboBox>("cbxZoom")->setCurrentIndex(0); // "1x"
            cal.c<QLineEdit>("edtLongueurMesuree")->setText(u"118,5"_s);
            cal.c<QPushButton>("btnCalibrer")->click();
            QCOMPARE(cal.c<QLabel>("sttCoefCalibrationCalculee")->text(), u"1"_s + sep + u"02068622078656"_s);
            cal.c<QPushButton>("btnEnregistrer")->click();
        }));
        QCOMPARE(f.script.errors(), QStringList());
        QCOMPARE(f.state.Calibration.coefficient(), 1.02068622078656);
        QCOMPARE(f.state.Calibration.coefficient(), NumberRules::parseDecimal(NumberRules::formatNumber(expected)));
        f.window.reset(); // the settings are written at exit
        QVERIFY2(settingsText(f).contains(u"CoefficientCalibrationEnCours=1"_s + sep + u"02068622078656\r\n"_s),
                 qPrintable(settingsText(f)));
    }
    {
        UNDER_LOCALE(under, r);
        f.create();
        QCOMPARE(f.script.errors(), QStringList());
        QCOMPARE(f.state.Calibration.coefficient(), 1.02068622078656);
        QCOMPARE(f.state.Calibration.coefficientText(), u"1"_s + QString(r.separator) + u"02068622078656"_s);
        f.window.reset();
    }
}

void TestLocales::unreadableStoredCoefficient_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("fr") << u"fr"_s;
    QTest::newRow("C") << u"C"_s;
}

// A coefficient stored garbled by an earlier version: the start says which setting and what to
// do, printing refuses with the same advice, and a new calibration replaces it for good.
void TestLocales::unreadableStoredCoefficient() {
    QFETCH(QString, locale);
    const LocaleInfo info = localeOf(locale);
    UNDER_LOCALE(under, info);
    WindowFixture f;
    QByteArray settings = FileBytes::read(QStringLiteral(KORVANE_TEST_DATA "/first_start.ini"), 1 << 20);
    settings.replace("CoefficientCalibrationEnCours=1\r\n", "CoefficientCalibrationEnCours=4,,75278767562752\r\n");
    FileBytes::writeSafely(f.path(u"Korvane.ini"_s), settings);
    f.script.inputs << u"30"_s << u"20"_s << u"40"_s;
    f.create();
    QCOMPARE(f.script.errors().size(), 1);
    const QString atStart = f.script.errors().first();
    QVERIFY2(!atStart.contains(u"n'est pas une valeur"_s), qPrintable(atStart)); // the only fault
    QVERIFY2(atStart.contains(u"CoefficientCalibrationEnCours="_s) && atStart.contains(u"4,,75278767562752"_s) &&
                 atStart.contains(u"Fichier > Calibrer l'impression..."_s),
             qPrintable(atStart));
    QCOMPARE(f.state.Calibration.coefficient(), 0.0); // no value guessed
    f.window->FormActivate();
    control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();

    // Printing explains the same, before any printer dialog.
    f.script.asked.clear();
    control<QPushButton>(*f.window, "btnImprimer")->click();
    QCOMPARE(f.script.ofKind(u"printerSetup"_s).size(), 0);
    QCOMPARE(f.script.errors().size(), 1);
    const QString atPrint = f.script.errors().first();
    QVERIFY2(atPrint.contains(u"75278767562752"_s) && atPrint.contains(u"Fichier > Calibrer l'impression..."_s),
             qPrintable(atPrint));

    // A new calibration saved from the window replaces the stored text.
    f.script.asked.clear();
    CalibrationWindow cal(f);
    QVERIFY(cal.open([&] {
        cal.c<QComboBox>("cbxZoom")->setCurrentIndex(0); // "1x"
        cal.c<QLineEdit>("edtLongueurMesuree")->setText(u"67,8"_s);
        cal.c<QPushButton>("btnCalibrer")->click();
        cal.c<QPushButton>("btnEnregistrer")->click();
    }));
    QVERIFY2(f.script.errors().isEmpty(), qPrintable(f.script.errors().join(u'\n')));
    const QString found = u"1"_s + QString(info.separator) + u"39008524495124"_s;
    QCOMPARE(f.state.Calibration.coefficientText(), found);
    f.window.reset();
    QVERIFY2(settingsText(f).contains(u"CoefficientCalibrationEnCours="_s + found + u"\r\n"_s),
             qPrintable(settingsText(f)));
    f.script.asked.clear();
    f.create();
    QCOMPARE(f.script.errors(), QStringList());
    QCOMPARE(f.state.Calibration.coefficient(), 1.39008524495124);
    f.window.reset();
}

void TestLocales::turretFileAcrossLocales_data() {
    calibrationSavedAndRestarted_data();
}

// A turret file saved with the numbers typed under one locale opens under the other with the
// same geometry.
void TestLocales::turretFileAcrossLocales() {
    QFETCH(QString, written);
    QFETCH(QString, read);
    const LocaleInfo w = localeOf(written);
    const LocaleInfo r = localeOf(read);
    WindowFixture f;
    const QString file = f.path(u"tambour.clc"_s);
    {
        UNDER_LOCALE(under, w);
        f.start(u"38"_s + QString(w.separator) + u"5"_s, u"2"_s + QString(w.separator) + u"5"_s, u"40"_s);
        control<QPushButton>(*f.window, "btnMAJBandeEtalonnage")->click();
        f.script.files << file;
        control<QAction>(*f.window, "mnuSauvegarderSous")->trigger();
        QCOMPARE(f.script.errors(), QStringList());
        f.window.reset();
    }
    {
        UNDER_LOCALE(under, r);
        WindowFixture g;
        TfrmMain& window = g.start();
        g.script.files << file;
        control<QAction>(window, "mnuOuvrir")->trigger();
        QCOMPARE(g.script.errors(), QStringList());
        QCOMPARE(window.document().geometry().turretCircumference, 38.5 * std::numbers::pi);
        QCOMPARE(window.document().clicksPerTurn(), 40);
    }
}

QTEST_MAIN(TestLocales)
#include "tst_locales.moc"
