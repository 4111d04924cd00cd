#include "base/NumberRules.h"

#include "base/Failure.h"

#include <QLocale>
#include <cerrno>
#include <cmath>
#include <cstdio>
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

QChar decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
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
    if (at >= 0)
        result[at] = separator;
    return result;
}

QString NormaliseDecimal(const QString& text) {
    return NormaliseDecimal(text, decimalSeparator());
}

QString formatNumber(double value, QChar separator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");
    // Round to 15 significant digits first; the exponent of the rounded value decides the form.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    const QString scientific = QString::fromLatin1(buffer);
    const qsizetype ePos = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(ePos + 1).toInt();
    const bool negative = scientific.startsWith(QLatin1Char('-'));
    QString digits = scientific.left(ePos);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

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
    return negative ? QLatin1Char('-') + out : out;
}

QString formatNumber(double value) {
    return formatNumber(value, decimalSeparator());
}

long long roundHalfEven(double value) {
    // The default rounding mode rounds halves to the even neighbour. Callers bound their values;
    // the clamp only keeps an unbounded value from being undefined behaviour.
    if (!(std::fabs(value) < 9.0e18))
        return std::isnan(value) ? 0 : (value > 0 ? 9000000000000000000LL : -9000000000000000000LL);
    return static_cast<long long>(std::nearbyint(value));
}

} // namespace NumberRules
