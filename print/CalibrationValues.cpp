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
                                 "avec le menu \"Fichier > Calibrer impression...\" et enregistrez la "
                                 "calibration : elle remplacera cette valeur.")
                      .arg(text.left(60)));
}

Failure CalibrationValues::unreadableStoredText(const QString& text) {
    return Failure(QStringLiteral("Le coefficient d'impression enregistré dans les réglages "
                                  "(CoefficientCalibrationEnCours=%1) n'est pas un nombre : l'impression à "
                                  "l'échelle est impossible. Calibrez l'imprimante avec le menu \"Fichier > "
                                  "Calibrer impression...\" et enregistrez la calibration : elle remplacera "
                                  "cette valeur.")
                       .arg(text.left(60)));
}
