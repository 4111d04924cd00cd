#include "base/NumberRules.h"

#include "base/Failure.h"

#include <QLocale>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <string>
#include <string_view>
#include <cstdlib>
#include <locale.h>

namespace NumberRules {

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// strtod bound to the "C" locale, so that the separator is always "." whatever the process's
// locale says; the text has been checked and rewritten before it gets here.
double strtodC(const QByteArray& ascii) {
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    errno = 0;
    return strtod_l(ascii.constData(), nullptr, cLocale);
}

} // namespace

QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool tryParseInteger(const QString& text, int32_t& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i < n && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    uint64_t magnitude = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = hexDigit(text.at(i));
            if (d < 0)
                return false;
            magnitude = magnitude * 16 + uint64_t(d);
            if (magnitude > 0xFFFFFFFFull)
                return false;
        }
        uint32_t bits = uint32_t(magnitude);
        if (negative)
            bits = 0u - bits;
        value = int32_t(bits);
        return true;
    }
    for (; i < n; ++i) {
        if (!isDigit(text.at(i)))
            return false;
        magnitude = magnitude * 10 + uint64_t(text.at(i).unicode() - u'0');
        if (magnitude > 2147483648ull)
            return false;
    }
    if (!negative && magnitude > 2147483647ull)
        return false;
    value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return true;
}

int32_t parseInteger(const QString& text) {
    int32_t value = 0;
    if (!tryParseInteger(text, value))
        throw Failure::notInteger(text);
    return value;
}

namespace {
// The locale's own decimal sign, whatever it is ("٫" under Arabic locales).
QChar localeDecimalSign() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point.front() : QLatin1Char('.');
}
} // namespace

QChar decimalSeparator() {
    // Numbers are shown and stored with "." or ","; a locale whose sign is another one gets ".",
    // so that every file the program writes reads back under any other locale.
    const QChar sign = localeDecimalSign();
    return sign == QLatin1Char(',') ? sign : QLatin1Char('.');
}

bool tryParseDecimal(const QString& text, QChar separator, double& value) {
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text.at(i) == QLatin1Char(' '))
        ++i;
    while (n > i && text.at(n - 1) == QLatin1Char(' '))
        --n;
    QByteArray ascii;
    ascii.reserve(n - i + 1);
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        ascii.append(char(text.at(i).unicode()));
        ++i;
    }
    int mantissaDigits = 0;
    bool separatorSeen = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (isDigit(c)) {
            ascii.append(char(c.unicode()));
            ++mantissaDigits;
        } else if (c == separator && !separatorSeen) {
            ascii.append('.');
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ascii.append('e');
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            ascii.append(char(text.at(i).unicode()));
            ++i;
        }
        int exponentDigits = 0;
        for (; i < n && isDigit(text.at(i)); ++i) {
            ascii.append(char(text.at(i).unicode()));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const double v = strtodC(ascii);
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

double parseDecimal(const QString& text, QChar separator) {
    double value = 0.0;
    if (!tryParseDecimal(text, separator, value))
        throw Failure::notDecimal(text);
    return value;
}

double parseDecimal(const QString& text) {
    return parseDecimal(text, decimalSeparator());
}

QString NormaliseDecimal(const QString& text, QChar separator) {
    QString result = trimBlanks(text);
    qsizetype at = result.indexOf(QLatin1Char('.'));
    if (at < 0)
        at = result.indexOf(QLatin1Char(','));
    if (at < 0) {
        // A number typed with the locale's own sign when that is neither "." nor ",".
        const QChar sign = localeDecimalSign();
        if (sign != QLatin1Char('.') && sign != QLatin1Char(','))
            at = result.indexOf(sign);
    }
    if (at >= 0)
        result[at] = separator;
    return result;
}

QString NormaliseDecimal(const QString& text) {
    return NormaliseDecimal(text, decimalSeparator());
}

namespace {

// The 15 significant digits of a finite, non-zero value and its decimal exponent, written and
// read with the locale-independent conversions. When rounding the 15th digit up carries the
// value past the largest double (±1.7976931348623157E308 gives 1.79769313486232E308), the last
// digit is rounded toward zero instead, so that every text written reads back as a finite value.
struct Digits {
    bool negative = false;
    std::string mantissa; // 15 digits, the first not 0
    int exponent = 0;
};

Digits significantDigits(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, size_t(written.ptr - buffer));
    Digits d;
    size_t i = 0;
    if (text[i] == '-') {
        d.negative = true;
        ++i;
    }
    const size_t e = text.find('e');
    for (; i < e; ++i) {
        if (text[i] != '.')
            d.mantissa.push_back(text[i]);
    }
    size_t k = e + 1;
    if (text[k] == '+')
        ++k;
    std::from_chars(text.data() + k, text.data() + text.size(), d.exponent);

    // The text as it will be read: does it still name a finite value?
    const std::string check = d.mantissa + "e" + std::to_string(d.exponent - 14);
    double back = 0.0;
    const auto read = std::from_chars(check.data(), check.data() + check.size(), back);
    if (read.ec == std::errc::result_out_of_range && std::fabs(value) > 1.0) {
        // Step the 15 digits down by one unit of the last place.
        for (size_t j = d.mantissa.size(); j-- > 0;) {
            if (d.mantissa[j] != '0') {
                --d.mantissa[j];
                break;
            }
            d.mantissa[j] = '9';
        }
    }
    return d;
}

} // namespace

QString formatNumber(double value, QChar separator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");
    // Round to 15 significant digits first; the exponent of the rounded value decides the form.
    const Digits d = significantDigits(value);
    QString digits = QString::fromLatin1(d.mantissa.data(), qsizetype(d.mantissa.size()));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const int exponent = d.exponent;

    QString out;
    if (exponent >= 15 || std::fabs(value) < 0.00001) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += separator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        out = QLatin1Char('0') + QString(separator) + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        const qsizetype intDigits = exponent + 1;
        if (digits.size() <= intDigits) {
            out = digits + QString(intDigits - digits.size(), QLatin1Char('0'));
        } else {
            out = digits.left(intDigits) + separator + digits.mid(intDigits);
        }
    }
    return d.negative ? QLatin1Char('-') + out : out;
}

QString formatNumber(double value) {
    return formatNumber(value, decimalSeparator());
}

QString formatRounded(double value, int decimals) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return formatNumber(value);
    const double scale = std::pow(10.0, decimals);
    return formatNumber(double(roundHalfEven(value * scale)) / scale);
}

long long roundHalfEven(double value) {
    // The default rounding mode rounds halves to the even neighbour. Callers bound their values;
    // the clamp only keeps an unbounded value from being undefined behaviour.
    if (!(std::fabs(value) < 9.0e18))
        return std::isnan(value) ? 0 : (value > 0 ? 9000000000000000000LL : -9000000000000000000LL);
    return static_cast<long long>(std::nearbyint(value));
}

} // namespace NumberRules
