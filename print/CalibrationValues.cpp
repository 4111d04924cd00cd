#include "print/CalibrationValues.h"

#include "base/NumberRules.h"

#include <cmath>

void CalibrationValues::set(const Change& change) {
    if (change.coefficient)
        m_coefficient = *change.coefficient;
    if (change.coefficientText)
        m_coefficientText = *change.coefficientText;
    if (change.lastFullText)
        m_lastFullText = *change.lastFullText;
    if (change.circumference)
        m_circumference = *change.circumference;
    if (change.circumferenceText)
        m_circumferenceText = *change.circumferenceText;
    if (change.printer)
        m_printer = *change.printer;
    if (change.printerCalibrations)
        m_printers = *change.printerCalibrations;
    if (change.alongCoefficient)
        m_along = *change.alongCoefficient;
    if (change.alongText)
        m_alongText = *change.alongText;
    if (change.alongBaseText)
        m_alongBaseText = *change.alongBaseText;
}

namespace {

bool positive(double value) {
    return std::isfinite(value) && value > 0.0;
}

// The value of a stored number text, when it is one.
std::optional<double> valueOf(const QString& text) {
    const QString trimmed = NumberRules::trimBlanks(text);
    double value = 0.0;
    if (trimmed.isEmpty() ||
        !NumberRules::tryParseDecimal(NumberRules::NormaliseDecimal(trimmed), NumberRules::decimalSeparator(), value))
        return std::nullopt;
    return value;
}

} // namespace

double circumferenceScale(double current, double recorded) {
    return positive(current) && positive(recorded) ? current / recorded : 1.0;
}

double CalibrationValues::coefficientFor(double circumference) const {
    return m_coefficient * circumferenceScale(circumference, m_circumference);
}

PaperScale CalibrationValues::coefficientsFor(double circumference) const {
    const double scale = circumferenceScale(circumference, m_circumference);
    return PaperScale(m_coefficient * scale, alongCoefficient() * scale);
}

double alongCoefficientOf(const QString& alongText, const QString& baseText, const QString& acrossText) {
    const std::optional<double> along = valueOf(alongText);
    const std::optional<double> base = valueOf(baseText);
    const std::optional<double> across = valueOf(acrossText);
    if (!along || !base || !across || !positive(*along) || *base != *across)
        return 0.0;
    return *along;
}

std::optional<double> CalibrationValues::textsAlongRatio() const {
    const double along = alongCoefficientOf(m_alongText, m_alongBaseText, m_coefficientText);
    const std::optional<double> across = valueOf(m_coefficientText);
    if (along <= 0.0 || !across || !positive(*across))
        return std::nullopt;
    return along / *across;
}

namespace {

QString scaledText(const QString& text, const QString& circumferenceText, double circumference) {
    const std::optional<double> recorded = valueOf(circumferenceText);
    const std::optional<double> value = valueOf(text);
    if (!recorded || !value || !positive(*recorded) || !positive(circumference) || *recorded == circumference)
        return text;
    return NumberRules::formatNumber(*value * circumferenceScale(circumference, *recorded));
}

} // namespace

bool CalibrationValues::textsRecordCircumference() const {
    const std::optional<double> recorded = valueOf(m_circumferenceText);
    return recorded && positive(*recorded);
}

double CalibrationValues::textsCircumference() const {
    return textsRecordCircumference() ? *valueOf(m_circumferenceText) : 0.0;
}

QString CalibrationValues::coefficientTextFor(double circumference) const {
    return scaledText(m_coefficientText, m_circumferenceText, circumference);
}

QString CalibrationValues::lastFullTextFor(double circumference) const {
    return scaledText(m_lastFullText, m_circumferenceText, circumference);
}

QString CalibrationValues::alongTextFor(double circumference) const {
    if (!textsAlongRatio())
        return QString();
    return scaledText(m_alongText, m_circumferenceText, circumference);
}

const PrinterCalibration* CalibrationValues::calibrationOf(const QString& printer) const {
    if (printer.isEmpty())
        return nullptr;
    for (const PrinterCalibration& own : m_printers)
        if (own.printer.compare(printer, Qt::CaseInsensitive) == 0)
            return &own;
    return nullptr;
}

CalibrationValues::ForPrinter CalibrationValues::forPrinter(const QString& printer) const {
    if (printer.isEmpty() || m_printer.compare(printer, Qt::CaseInsensitive) == 0)
        return ForPrinter::InUse;
    if (calibrationOf(printer))
        return ForPrinter::Own;
    return m_printers.isEmpty() ? ForPrinter::InUse : ForPrinter::Uncalibrated;
}

void CalibrationValues::useCalibrationOf(const QString& printer) {
    const PrinterCalibration* own = calibrationOf(printer);
    if (!own)
        return;
    const PrinterCalibration chosen = *own;
    const std::optional<double> circumference = valueOf(chosen.circumferenceText);
    Change change;
    change.coefficient = valueOf(chosen.coefficientText).value_or(0.0);
    change.coefficientText = chosen.coefficientText;
    change.lastFullText = chosen.lastFullText;
    change.circumference = circumference && positive(*circumference) ? *circumference : 0.0;
    change.circumferenceText = chosen.circumferenceText;
    change.printer = chosen.printer;
    change.alongCoefficient = alongCoefficientOf(chosen.alongText, chosen.alongBaseText, chosen.coefficientText);
    change.alongText = chosen.alongText;
    change.alongBaseText = chosen.alongBaseText;
    set(change);
}

void CalibrationValues::keepAsCalibrationOf(const QString& printer) {
    Change change;
    change.printer = printer;
    if (printer.isEmpty()) {
        set(change);
        return;
    }
    const PrinterCalibration own{printer,           m_coefficientText, m_lastFullText, m_circumferenceText,
                                 m_alongText,       m_alongBaseText};
    QList<PrinterCalibration> printers = m_printers;
    bool replaced = false;
    for (PrinterCalibration& kept : printers)
        if (kept.printer.compare(printer, Qt::CaseInsensitive) == 0) {
            kept = own;
            replaced = true;
        }
    if (!replaced)
        printers.append(own);
    change.printerCalibrations = printers;
    set(change);
}

void CalibrationValues::checkStoredTextReadable() const {
    if (std::isfinite(m_coefficient) && m_coefficient > 0.0)
        return;
    const QString text = NumberRules::trimBlanks(m_coefficientText);
    double value = 0.0;
    if (text.isEmpty() ||
        NumberRules::tryParseDecimal(NumberRules::NormaliseDecimal(text), NumberRules::decimalSeparator(), value))
        return;
    throw Failure(QStringLiteral("L'imprimante n'est pas calibrée : le coefficient d'impression enregistré "
                                 "dans les réglages (« %1 ») n'est pas un nombre. Calibrez-la à nouveau "
                                 "avec le menu « Fichier > Calibrer l'impression... » et enregistrez la "
                                 "calibration : elle remplacera cette valeur.")
                      .arg(text.left(60)));
}

Failure CalibrationValues::unreadableStoredText(const QString& text) {
    return Failure(QStringLiteral("Le coefficient d'impression enregistré dans les réglages "
                                  "(CoefficientCalibrationEnCours=%1) n'est pas un nombre : l'impression à "
                                  "l'échelle est impossible. Calibrez l'imprimante avec le menu « Fichier > "
                                  "Calibrer l'impression... » et enregistrez la calibration : elle "
                                  "remplacera cette valeur.")
                       .arg(text.left(60)));
}
