#pragma once

#include "render/StripRenderer.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// What the line of text under the exported strip says.
struct PdfCaption {
    double diameterMm = 0.0; // drum diameter; the tick run measures diameter x pi
    double stripWidthMm = 0.0;
    int clicksPerTurn = 0;
    MarkingDirection direction = MarkingDirection::Rightward;
    QString fileName; // the turret file's name, empty for none
    int turns = 1;    // turns of the turret
    double thicknessMm = 0.0; // the label's thickness: the tick run is pi x (diameter + thickness)
};

// The one line that tells a strip on paper or in a file from another's: the turret file's name
// (« sans nom » for none), the drum's diameter, the strip's width, the clicks per turn (and the
// turns when more than one), the marking direction and the date.
QString stripCaptionText(const PdfCaption& caption, const QDate& date);

namespace PdfExport {

// Margins of the A4 page on every side, in millimetres.
constexpr double kMarginMm = 10.0;
// Length of the check ruler drawn under the strip, in millimetres.
constexpr double kRulerMm = 100.0;

// Millimetres on paper per picture pixel: the tick run, W - 40 picture pixels, measures the
// drum's circumference grown by the label's thickness.
double millimetresPerPixel(const StripScene& scene, const PdfCaption& caption);

// The PDF document in memory: one A4 page, portrait, or landscape when the strip is wider than
// the portrait page's usable width. The strip (or the survey frame) in vectors at true size at
// the top-left corner of the usable area, under it a 100 mm ruler graduated in millimetres and
// one line of text; the viewer is asked not to scale it when printing. Throws Failure, with a
// French message, when the strip does not fit on a landscape page or the scene has no picture.
QByteArray stripPdf(const StripScene& scene, bool surveyFrame, const PdfCaption& caption);

// The file the export writes for the name chosen in the save dialog: the name without the dots
// and blanks it may end with ("bande.pdf." is "bande.pdf"), with ".pdf" added unless it ends so
// (in any case), as an absolute path.
QString pdfFilePath(const QString& chosen);

// The same rule for any extension (given with its dot, as ".svg").
QString exportFilePath(const QString& chosen, const QString& extension);

} // namespace PdfExport

// Writes the PDF of the strip (or of the survey frame) to a file, safely: a failure leaves any
// previous file as it was and throws Failure.
void exportStripPdf(const QString& path, const StripScene& scene, bool surveyFrame,
                    const PdfCaption& caption);
