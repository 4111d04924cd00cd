#pragma once

#include "base/Failure.h"

#include <QString>
#include <optional>

// The printer calibration in force: the coefficient in use (printer device pixels per picture
// pixel; 0 until a value has been read or computed), that coefficient as text, as shown and
// stored, and the text of the last complete calibration, which is shown only.
//
// The coefficient in use may differ from the value of its text: a calibration computed in the
// calibration window is in use at once, and its text follows only when it is saved.
class CalibrationValues {
public:
    double coefficient() const { return m_coefficient; }
    const QString& coefficientText() const { return m_coefficientText; }
    const QString& lastFullText() const { return m_lastFullText; }

    // What a change replaces; values left unset stay as they are.
    struct Change {
        std::optional<double> coefficient;
        std::optional<QString> coefficientText;
        std::optional<QString> lastFullText;
    };
    // The one way to change the values.
    void set(const Change& change);

    // Refuses, before anything is sent to a printer, a coefficient that can't be used because
    // the stored text did not read as a number (the coefficient stayed 0): the message names the
    // stored text and says how to calibrate again. Other unusable coefficients are left to the
    // print operation's own check.
    void checkStoredTextReadable() const;

    // The failure of a stored coefficient text that is not a number, named by its settings key.
    static Failure unreadableStoredText(const QString& text);

    bool operator==(const CalibrationValues&) const = default;

private:
    double m_coefficient = 0.0;
    QString m_coefficientText;
    QString m_lastFullText;
};
