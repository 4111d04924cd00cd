#pragma once

#include <QImage>

class QPainter;
struct StripScene; // render/StripRenderer.h

// The manual survey frame: the blank strip that is filled in by hand in the field. It is the
// strip's table-independent layer (DrawStripBase) with a black tick at every click position,
// rising from the tick base (11 pixels above the bottom edge) to just below the click numbers;
// the ticks stand 4 pixels right of the click positions leftward, 24 rightward. A turret of
// several turns gets one line per turn between the click numbers and the carets, parted by thin
// black rules, each headed at its left end with « Tour <t> » in the click numbers' font on the
// background colour.

// The frame for the scene's direction as a 96-dpi picture of W x H pixels; a null image when W
// or H is below 1.
QImage paintSurveyFramePicture(const StripScene& scene);

// The same frame onto any paint device at `factor` device pixels per picture pixel, as
// paintStrip draws the strip: at factor 1 on a 96-dpi picture it draws exactly what
// paintSurveyFramePicture returns.
void paintSurveyFrame(QPainter& painter, const StripScene& scene, double factor);
