// The number rules: integer and decimal parsing, NormaliseDecimal, the number text, the error
// report's full stop, under a "." and a "," locale.
#include "base/Failure.h"
#include "document/StripTypes.h"
#include "base/NumberRules.h"
#include "UnderLocale.h"

#include <QLocale>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <numbers>

using namespace NumberRules;

class TestNumberRules : public QObject {
    Q_OBJECT
private slots:
    void integers_data();
    void integers();
    void integerFailureQuotesText();
    void longQuotesCutShort();
    void decimals_data();
    void decimals();
    void decimalFailureQuotesText();
    void normalise_data();
    void normalise();
    void numberText_data();
    void numberText();
    void underRealLocales_data();
    void underRealLocales();
    void everyTextReadsBack_data();
    void everyTextReadsBack();
    void roundsHalfToEven();
    void errorReportFullStop_data();
    void errorReportFullStop();
    void absurdValuesRefused();
};

void TestNumberRules::integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "40" << true << 40;
    QTest::newRow("leading spaces") << "  40" << true << 40;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-12" << true << -12;
    QTest::newRow("dollar hex") << "$00DFFFFF" << true << 0x00DFFFFF;
    QTest::newRow("x hex") << "x1F" << true << 31;
    QTest::newRow("0x hex") << "0x1f" << true << 31;
    QTest::newRow("negative hex") << "-$10" << true << -16;
    QTest::newRow("full 32-bit hex wraps") << "$FFFFFFFF" << true << -1;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("trailing blank") << "40 " << false << 0;
    QTest::newRow("decimal") << "2.5" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("hex too wide") << "$100000000" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("leading tab") << "\t4" << false << 0;
}

void TestNumberRules::integers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int32_t parsed = 0;
    QCOMPARE(tryParseInteger(text, parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

void TestNumberRules::integerFailureQuotesText() {
    try {
        parseInteger(QStringLiteral("2 "));
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.message(), QStringLiteral("'2 ' n'est pas une valeur entière correcte"));
    }
}

void TestNumberRules::longQuotesCutShort() {
    const QString line(4 * 1024 * 1024, QLatin1Char('7'));
    try {
        parseInteger(line + QLatin1Char('x'));
        QFAIL("no failure");
    } catch (const Failure& f) {
        QVERIFY(f.message().size() < 300);
        QVERIFY(f.message().startsWith(QStringLiteral("'777")));
        QVERIFY(f.message().endsWith(QStringLiteral("…' n'est pas une valeur entière correcte")));
    }
}

void TestNumberRules::decimals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "30"
                             << "." << true << 30.0;
    QTest::newRow("point") << "30.5"
                           << "." << true << 30.5;
    QTest::newRow("comma locale") << "30,5"
                                  << "," << true << 30.5;
    QTest::newRow("comma under point locale") << "30,5"
                                              << "." << false << 0.0;
    QTest::newRow("blanks around") << "  -2.25  "
                                   << "." << true << -2.25;
    QTest::newRow("exponent") << "1.5e3"
                              << "." << true << 1500.0;
    QTest::newRow("negative exponent") << "25E-1"
                                       << "." << true << 2.5;
    QTest::newRow("leading separator") << ".5"
                                       << "." << true << 0.5;
    QTest::newRow("trailing separator") << "5."
                                        << "." << true << 5.0;
    QTest::newRow("two separators") << "1.2.3"
                                    << "." << false << 0.0;
    QTest::newRow("empty") << ""
                           << "." << false << 0.0;
    QTest::newRow("separator only") << "."
                                    << "." << false << 0.0;
    QTest::newRow("exponent without digits") << "1e"
                                             << "." << false << 0.0;
    QTest::newRow("overflow") << "1e999"
                              << "." << false << 0.0;
    QTest::newRow("inf text") << "inf"
                              << "." << false << 0.0;
    QTest::newRow("nan text") << "nan"
                              << "." << false << 0.0;
    QTest::newRow("hex") << "$10"
                         << "." << false << 0.0;
    QTest::newRow("underflow is zero") << "1e-999"
                                       << "." << true << 0.0;
}

void TestNumberRules::decimals() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double parsed = -1;
    QCOMPARE(tryParseDecimal(text, separator.front(), parsed), ok);
    if (ok)
        QCOMPARE(parsed, value);
}

void TestNumberRules::decimalFailureQuotesText() {
    try {
        parseDecimal(QStringLiteral("1e999"), QLatin1Char('.'));
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.message(), QStringLiteral("'1e999' n'est pas une valeur en virgule flottante correcte"));
    }
}

void TestNumberRules::normalise_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("point to comma") << " 30.5 "
                                    << ","
                                    << "30,5";
    QTest::newRow("comma to point") << "30,5"
                                    << "."
                                    << "30.5";
    QTest::newRow("first point wins over comma") << "1,000.5"
                                                 << ","
                                                 << "1,000,5";
    QTest::newRow("only first point") << "1.2.3"
                                      << ","
                                      << "1,2.3";
    QTest::newRow("control characters trimmed") << "\t30\r\n"
                                                << "."
                                                << "30";
    QTest::newRow("nothing to replace") << "30"
                                        << ","
                                        << "30";
}

void TestNumberRules::normalise() {
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(NormaliseDecimal(text, separator.front()), expected);
}

void TestNumberRules::numberText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 30.0 << "30";
    QTest::newRow("fraction") << 1.25 << "1.25";
    QTest::newRow("negative") << -0.5 << "-0.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("15 digits") << 94.24777960769379 << "94.2477796076938";
    QTest::newRow("aspect") << 4.71238898038469 << "4.71238898038469";
    QTest::newRow("one third") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("large fixed") << 123456789012345.0 << "123456789012345";
    QTest::newRow("large scientific") << 1e20 << "1E20";
    QTest::newRow("small fixed") << 0.0001 << "0.0001";
    QTest::newRow("small scientific") << 1.5e-7 << "1.5E-7";
    QTest::newRow("rounding carries") << 0.99999999999999999 << "1";
}

void TestNumberRules::numberText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, QLatin1Char('.')), expected);
}

void TestNumberRules::underRealLocales_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("qtPoint"); // what Qt and the C library write there
    QTest::addColumn<QString>("cPoint");
    QTest::addColumn<QString>("separator"); // what the program writes there
    QTest::addColumn<QString>("typed");     // a decimal typed with the locale's own sign
    QTest::newRow("C") << QByteArray("C.UTF-8") << "." << "." << "." << "67.8";
    QTest::newRow("French") << QByteArray("fr_FR.UTF-8") << "," << "," << "," << "67,8";
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << "," << "," << "," << "67,8";
    QTest::newRow("Turkish") << QByteArray("tr_TR.UTF-8") << "," << "," << "," << "67,8";
    // Qt writes U+066B there: the program writes "." so that its files read back elsewhere.
    QTest::newRow("Egyptian Arabic") << QByteArray("ar_EG.UTF-8") << "\u066B" << "." << "." << "67\u066B8";
}

// The rules under locales really set for Qt and the C library, as on a user's desktop: the
// number text must never pick up the C library's separator on its own.
void TestNumberRules::underRealLocales() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, qtPoint);
    QFETCH(QString, cPoint);
    QFETCH(QString, separator);
    QFETCH(QString, typed);
    const UnderLocale under(locale.constData());
    QVERIFY2(under.active(qtPoint.toUtf8().constData(), cPoint.toUtf8().constData()),
             "the locale is not active: is it compiled into LOCPATH?");
    const QChar sep = separator.front();
    QCOMPARE(decimalSeparator(), sep);

    // Typed with either mark, or the locale's own sign, a decimal reads the same.
    for (const QString& text : {typed, QStringLiteral("67.8"), QStringLiteral("67,8"), QStringLiteral(" 67,8 ")})
        QCOMPARE(parseDecimal(NormaliseDecimal(text)), 67.8);

    // The worked calibration: a 30 mm drum, "1x", a blue line measured at 67,8 mm.
    const double circumference = 30.0 * std::numbers::pi;
    const double coefficient = circumference / (parseDecimal(NormaliseDecimal(typed)) / 1.0);
    const QString text = formatNumber(coefficient);
    QCOMPARE(text, QStringLiteral("1") + sep + QStringLiteral("39008524495124"));
    QCOMPARE(parseDecimal(NormaliseDecimal(text)), 1.39008524495124);
    // The calibration window's step 4 for 38,5 mm and 30 mm, and the figures of the messages.
    QCOMPARE(formatRounded(38.5 * std::numbers::pi, 2), QStringLiteral("120") + sep + QStringLiteral("95"));
    QCOMPARE(formatRounded(circumference, 2), QStringLiteral("94") + sep + QStringLiteral("25"));
    QCOMPARE(formatRounded(294.79999, 1), QStringLiteral("294") + sep + QStringLiteral("8"));
    QCOMPARE(formatRounded(30.0, 1), QStringLiteral("30"));
    QCOMPARE(formatNumber(1.02068622078656), QStringLiteral("1") + sep + QStringLiteral("02068622078656"));
    QCOMPARE(formatNumber(-2.5e-7), QStringLiteral("-2") + sep + QStringLiteral("5E-7"));
    QCOMPARE(formatNumber(1234567.0), QStringLiteral("1234567"));
}

void TestNumberRules::everyTextReadsBack_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // The 15th digit of the largest doubles rounds up past the largest double: it is cut instead.
    QTest::newRow("largest") << DBL_MAX << "1.79769313486231E308";
    QTest::newRow("largest negative") << -DBL_MAX << "-1.79769313486231E308";
    QTest::newRow("just below the largest") << 1.7976931348623e308 << "1.7976931348623E308";
    QTest::newRow("smallest normal") << DBL_MIN << "2.2250738585072E-308";
    QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << "4.94065645841247E-324";
    QTest::newRow("coefficient") << 1.0206862207865633 << "1.02068622078656";
}

void TestNumberRules::everyTextReadsBack() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatNumber(value, QLatin1Char('.')), text);
    double back = 0.0;
    QVERIFY(tryParseDecimal(text, QLatin1Char('.'), back));
    QVERIFY(std::isfinite(back));
    QVERIFY(std::fabs(back - value) <= std::fabs(value) * 1e-14);
}

void TestNumberRules::roundsHalfToEven() {
    QCOMPARE(roundHalfEven(468.5), 468LL);
    QCOMPARE(roundHalfEven(469.5), 470LL);
    QCOMPARE(roundHalfEven(207.33), 207LL);
    QCOMPARE(roundHalfEven(-2.5), -2LL);
    QCOMPARE(roundHalfEven(1e300), 9000000000000000000LL);
}

void TestNumberRules::errorReportFullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Fichier introuvable"
                            << "Fichier introuvable.";
    QTest::newRow("quote") << "'x' n'est pas une valeur entière correcte"
                           << "'x' n'est pas une valeur entière correcte.";
    QTest::newRow("digit") << "Erreur E/S 112"
                           << "Erreur E/S 112.";
    QTest::newRow("already a stop") << "Fin."
                                    << "Fin.";
    QTest::newRow("dash sorts before") << "a -"
                                       << "a -";
    QTest::newRow("closing parenthesis sorts before") << "(x)"
                                                      << "(x)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNumberRules::errorReportFullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorReportText(message), shown);
}

void TestNumberRules::absurdValuesRefused() {
    QVERIFY_THROWS_EXCEPTION(Failure, checkClicksPerTurn(938));
    checkClicksPerTurn(937);
    checkClicksPerTurn(-5); // negative counts draw nothing but are no failure
    QVERIFY_THROWS_EXCEPTION(Failure, checkStripImageHeight(1e9));
    QVERIFY_THROWS_EXCEPTION(Failure, checkStripImageHeight(32767.5));
    checkStripImageHeight(32767);
    checkStripImageHeight(-1e9);
    QVERIFY_THROWS_EXCEPTION(Failure, checkLabelFontSize(100000));
    QVERIFY_THROWS_EXCEPTION(Failure, checkLineWidth(0));
    QVERIFY_THROWS_EXCEPTION(Failure, checkLineWidth(31));
}

QTEST_GUILESS_MAIN(TestNumberRules)
#include "tst_numberrules.moc"
