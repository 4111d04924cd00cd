// The number rules: the throwing and the non-throwing parsers agree, an integer read is written
// back as a text that reads to the same value, NormaliseDecimal keeps what it is given but one
// mark and the blanks around, and a decimal read is written as a number text that reads back.
#include "FuzzCheck.h"
#include "base/Cp1252.h"
#include "base/Failure.h"
#include "base/NumberRules.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void checkText(const QString& text) {
    int32_t value = 0;
    const bool isInteger = NumberRules::tryParseInteger(text, value);
    bool thrown = false;
    try {
        FUZZ_CHECK(NumberRules::parseInteger(text) == value);
    } catch (const Failure&) {
        thrown = true;
    }
    FUZZ_CHECK(thrown == !isInteger);
    if (isInteger)
        FUZZ_CHECK(NumberRules::parseInteger(QString::number(value)) == value);

    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        const QString normalised = NumberRules::NormaliseDecimal(text, separator);
        FUZZ_CHECK(normalised.size() <= text.size());
        FUZZ_CHECK(NumberRules::NormaliseDecimal(normalised, separator).size() == normalised.size());
        double decimal = 0;
        if (NumberRules::tryParseDecimal(normalised, separator, decimal)) {
            FUZZ_CHECK(std::isfinite(decimal));
            const QString shown = NumberRules::formatNumber(decimal, separator);
            double again = 0;
            FUZZ_CHECK(NumberRules::tryParseDecimal(shown, separator, again));
            FUZZ_CHECK(again == decimal || std::fabs(again - decimal) <= 1e-14 * std::fabs(decimal));
        }
    }
    (void)NumberRules::trimBlanks(text);
    (void)NumberRules::roundHalfEven(double(value) + 0.5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes as a turret or settings file line, and as text typed in a field.
    checkText(Cp1252::decode(bytes));
    checkText(QString::fromUtf8(bytes));
    return 0;
}
