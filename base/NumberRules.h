#pragma once

#include <QString>
#include <cstdint>

// The number rules shared by every part of the program: how integers and decimal numbers are
// read from text, and how a real is written for the user.
namespace NumberRules {

// Removes leading and trailing blanks: every character up to and including the space
// (control characters and spaces).
QString trimBlanks(const QString& text);

// Integer value of a text: leading spaces, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x" or "0x". Nothing may follow; an empty text is no integer.
// The value must fit a signed 32-bit integer (hexadecimal up to $FFFFFFFF, read as its
// two's complement). Throws Failure::notInteger(text) otherwise.
int32_t parseInteger(const QString& text);
bool tryParseInteger(const QString& text, int32_t& value);

// The decimal separator of the program's locale (the system locale unless a test sets another):
// "," where the locale writes ",", "." everywhere else, also where the locale's own sign is
// neither (Arabic locales), so that stored numbers always read back under another locale.
QChar decimalSeparator();

// Decimal value of a text: blanks around the number, an optional sign, digits with at most one
// decimal separator (the locale's), an optional exponent. A value too large to be represented
// is no decimal number either. Throws Failure::notDecimal(text) otherwise.
double parseDecimal(const QString& text);
double parseDecimal(const QString& text, QChar separator);
bool tryParseDecimal(const QString& text, QChar separator, double& value);

// Trims blanks and replaces the first "." (or, when there is none, the first ",", or then the
// locale's own sign where that is neither) by the locale's decimal separator, so that both
// marks serve as decimal mark.
QString NormaliseDecimal(const QString& text);
QString NormaliseDecimal(const QString& text, QChar separator);

// Number text: general form, at most 15 significant digits, no trailing zeros, the locale's
// decimal separator, no thousands separator. Made without the C library's locale, and every
// finite value gives a text that reads back as a finite value (the largest doubles lose their
// last digit toward zero rather than overflow).
QString formatNumber(double value);
QString formatNumber(double value, QChar separator);

// The number text of a value rounded to `decimals` places first (halves to even): the same
// text as formatNumber, for figures such as millimetres that are shown to a tenth or a hundredth.
QString formatRounded(double value, int decimals);

// Nearest integer, halves to the even neighbour.
long long roundHalfEven(double value);

} // namespace NumberRules
