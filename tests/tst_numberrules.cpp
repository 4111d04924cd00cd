// The number rules: integer and decimal parsing, NormaliseDecimal, the number text, the error
// report's full stop, under a "." and a "," locale.
#include "base/Failure.h"
#include "document/DocumentTypes.h"
#include "base/NumberRules.h"

#include <QLocale>
#include <QtTest>
#include <cmath>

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
    void followsLocaleSeparator();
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

void TestNumberRules::followsLocaleSeparator() {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QCOMPARE(decimalSeparator(), QLatin1Char(','));
    QCOMPARE(parseDecimal(NormaliseDecimal(QStringLiteral("30.5"))), 30.5);
    QCOMPARE(parseDecimal(NormaliseDecimal(QStringLiteral("30,5"))), 30.5);
    QCOMPARE(formatNumber(2.5), QStringLiteral("2,5"));
    QCOMPARE(formatNumber(1234567.0), QStringLiteral("1234567"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(decimalSeparator(), QLatin1Char('.'));
    QCOMPARE(parseDecimal(NormaliseDecimal(QStringLiteral("30,5"))), 30.5);
    QCOMPARE(formatNumber(2.5), QStringLiteral("2.5"));
    QCOMPARE(formatNumber(1234567.0), QStringLiteral("1234567"));
    QLocale::setDefault(saved);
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
