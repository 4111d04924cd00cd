#pragma once

#include "render/PdfExport.h"

#include <QByteArray>
#include <QString>

namespace SvgExport {

// The SVG document in memory, at true size for cutters and engravers: its width and height in
// millimetres and its user unit one millimetre, the tick run measuring the drum's circumference
// grown by the label's thickness
// (no printer coefficient: a file is exact). Each part of the strip is a group of its own with a
// readable id, in drawing order: "fond" (background), "ligne-0-clic", "reperes" (the caret under
// every click), "numeros-clics", "distances-haut", "distances-milieu", "distances-bas",
// "lignes-separation" and, last, "contour", the outline to cut (a closed rectangle through the
// centres of the two cut lines, from one end of the strip to the other). The survey frame is
// the group "trame" and its outline. Texts are SVG text, or outlines (paths, no text element)
// for tools that have no fonts. Throws Failure, with a French message, when the scene has no
// picture or the diameter gives no size.
QByteArray stripSvg(const StripScene& scene, bool surveyFrame, const PdfCaption& caption,
                    bool textAsOutlines);

// The file the export writes for the name chosen in the save dialog, by the PDF export's rules
// with ".svg".
QString svgFilePath(const QString& chosen);

} // namespace SvgExport

// Writes the SVG of the strip (or of the survey frame) to a file, safely: a failure leaves any
// previous file as it was and throws Failure.
void exportStripSvg(const QString& path, const StripScene& scene, bool surveyFrame, const PdfCaption& caption,
                    bool textAsOutlines);
