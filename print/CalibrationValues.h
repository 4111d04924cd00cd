#pragma once

#include "base/Failure.h"
#include "print/ImagePrinting.h"

#include <QList>
#include <QString>
#include <optional>

// One printer's own calibration: its texts as the settings keep them (the coefficients
// normalised), for the printer named by its print queue. The coefficient texts are across the
// paper's feed; alongText is the coefficient along it, which holds only with the across text it
// was measured with, alongBaseText (see alongCoefficientOf).
struct PrinterCalibration {
    QString printer;
    QString coefficientText;
    QString lastFullText;
    QString circumferenceText;
    QString alongText = QString();
    QString alongBaseText = QString();
    bool operator==(const PrinterCalibration&) const = default;
};

// The coefficient along the feed that stored texts give: the value of `alongText` when it is a
// positive number and `baseText` has the value of `acrossText` (the across coefficient it was
// measured with is still the one stored: no version that knows only one axis recalibrated in
// between); else 0, and the across coefficient serves both axes.
double alongCoefficientOf(const QString& alongText, const QString& baseText, const QString& acrossText);

// The printer calibration in force: the coefficient in use (printer device pixels per picture
// pixel; 0 until a value has been read or computed), that coefficient as text, as shown and
// stored, and the text of the last complete calibration, which is shown only.
//
// The coefficient in use may differ from the value of its text: a calibration computed in the
// calibration window is in use at once, and its text follows only when it is saved.
//
// A coefficient holds for the drum it was found on: its blue line is as long, in picture pixels,
// as that drum's tick run, and every strip's tick run has the same length in picture pixels. So
// the values also record the drum circumference (mm) they were made on, one for the coefficient
// in use and one for the two texts, and a strip for another drum prints with the coefficient
// scaled by (its circumference ÷ the recorded one). A circumference of 0 (an empty text) records
// nothing: the coefficient is then used as it is, for every drum.
//
// Each printer reproduces pixels at its own size, so the values are also kept per printer (print
// queue): a calibration saved for a printer becomes its own, and printing on a printer that has
// one makes it the calibration in use. The values in use stay those of the last printer used, and
// printer() names it; they are empty of any printer name when they come from settings of earlier
// versions or were made for a file, and then, as long as no printer has a calibration of its own,
// they serve every printer as they always did.
//
// The coefficient and its texts are across the paper's feed. A calibration that measured the
// second line also gives a coefficient along the feed (alongCoefficient, and its text with the
// across text it goes with); without one, the across coefficient serves both axes.
class CalibrationValues {
public:
    double coefficient() const { return m_coefficient; }
    const QString& coefficientText() const { return m_coefficientText; }
    const QString& lastFullText() const { return m_lastFullText; }
    // The circumference the coefficient in use was made on; 0 when none is recorded.
    double circumference() const { return m_circumference; }
    // The circumference the two texts were made on, as stored; empty when none is recorded.
    const QString& circumferenceText() const { return m_circumferenceText; }

    // The coefficient in use for a drum of this circumference.
    double coefficientFor(double circumference) const;
    // The coefficient in use along the feed: its own when one was measured, else the across one.
    double alongCoefficient() const { return m_along > 0.0 ? m_along : m_coefficient; }
    bool measuredAlong() const { return m_along > 0.0; }
    // Both axes' coefficients in use for a drum of this circumference.
    PaperScale coefficientsFor(double circumference) const;
    // The stored text along the feed and the across text it was measured with; both empty when
    // one value serves both axes.
    const QString& alongText() const { return m_alongText; }
    const QString& alongBaseText() const { return m_alongBaseText; }
    // The along-the-feed share of the stored texts (along ÷ across), when they hold one that
    // still goes with the across text.
    std::optional<double> textsAlongRatio() const;
    // The text along the feed for a drum of this circumference, as the window shows it; empty
    // when one value serves both axes.
    QString alongTextFor(double circumference) const;
    // The texts for a drum of this circumference, as the calibration window shows them: scaled
    // when a circumference is recorded for them and they read as numbers, else as they are.
    QString coefficientTextFor(double circumference) const;
    QString lastFullTextFor(double circumference) const;
    // Whether the texts record a circumference (a positive number), and its value (0 if not).
    bool textsRecordCircumference() const;
    double textsCircumference() const;

    // The printer the texts in use were saved for; empty when not known.
    const QString& printer() const { return m_printer; }
    // Every printer's own calibration, in the order they were first saved.
    const QList<PrinterCalibration>& printerCalibrations() const { return m_printers; }
    // The calibration of this printer (queue names are compared without regard to case, as the
    // print system does), or nullptr when it has none.
    const PrinterCalibration* calibrationOf(const QString& printer) const;

    // What a print on `printer` (a queue name; empty for a file) takes.
    enum class ForPrinter {
        InUse,        // the values in use: they are that printer's, or no printer is named, or
                      // no printer has a calibration of its own (settings of earlier versions)
        Own,          // the printer's own calibration: useCalibrationOf makes it the one in use
        Uncalibrated, // other printers have a calibration, this one has none
    };
    ForPrinter forPrinter(const QString& printer) const;

    // Makes the printer's own calibration the one in use (coefficient, texts, circumference) and
    // the printer the last used. A coefficient text that is not a number gives the coefficient 0,
    // which the prints refuse with checkStoredTextReadable's advice. Nothing changes when the
    // printer has no calibration.
    void useCalibrationOf(const QString& printer);

    // Keeps the texts in use as the calibration of `printer`, replacing the one it had, and names
    // it as the printer of the values in use. An empty name (a calibration printed to a file)
    // keeps nothing and leaves the values in use without a printer.
    void keepAsCalibrationOf(const QString& printer);

    // What a change replaces; values left unset stay as they are.
    // Each value left out is left as it is.
    struct Change {
        std::optional<double> coefficient = std::nullopt;
        std::optional<QString> coefficientText = std::nullopt;
        std::optional<QString> lastFullText = std::nullopt;
        std::optional<double> circumference = std::nullopt;
        std::optional<QString> circumferenceText = std::nullopt;
        std::optional<QString> printer = std::nullopt;
        std::optional<QList<PrinterCalibration>> printerCalibrations = std::nullopt;
        std::optional<double> alongCoefficient = std::nullopt; // 0: the across one serves both
        std::optional<QString> alongText = std::nullopt;
        std::optional<QString> alongBaseText = std::nullopt;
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
    double m_circumference = 0.0;
    QString m_circumferenceText;
    QString m_printer;
    QList<PrinterCalibration> m_printers;
    double m_along = 0.0; // 0: the across coefficient serves both axes
    QString m_alongText;
    QString m_alongBaseText;
};

// The factor that turns a coefficient made on the drum `recorded` into the one for the drum
// `current`: current ÷ recorded, or 1 when either is not a positive finite number.
double circumferenceScale(double current, double recorded);
