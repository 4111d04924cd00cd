#pragma once

#include "document/DocumentTypes.h"

#include <QImage>

class QPainter;

// The print calibration's test image: W x H pixels (W the strip image's width, H its height)
// with the strip's border lines, a click number and a caret at every click position, and a blue
// line exactly as long as the strip's tick run, N x P pixels, which stands for the drum's
// circumference.
struct CalibrationPattern {
    int width = kStripImageWidth; // W
    int height = 0;               // H
    int clicks = 0;               // N = ClicksPerTurn
    double pixelsPerClick = 0.0;  // P
    MarkingDirection direction = MarkingDirection::Rightward;
};

// The test image as a 96-dpi picture of W x H pixels; a null image when a side is below 1.
QImage paintCalibrationPatternPicture(const CalibrationPattern& pattern);

// The same image onto any paint device at `factor` device pixels per picture pixel, its top-left
// corner at the painter's origin, cut at its edges; lines as vector rectangles, numbers and
// carets as text. At factor 1 on a 96-dpi picture it draws exactly what
// paintCalibrationPatternPicture returns; on a painter already scaled to picture coordinates
// (printSceneOnDevice's callbacks) pass factor 1.
void paintCalibrationPattern(QPainter& painter, const CalibrationPattern& pattern, double factor);

// The x coordinate, in picture pixels, where the blue line ends: 4 + Round(N additions of P).
int blueLineEnd(const CalibrationPattern& pattern);

// The enlargements of the test print, "1x" to "6x".
constexpr int kMaxCalibrationZoom = 6;

// The largest enlargement (1 to kMaxCalibrationZoom) at which a test print whose blue line ends at
// `lineEnd` picture pixels keeps the whole line within `printableWidth` device pixels, one picture
// pixel becoming `zoom` device pixels; 1 when even that does not fit. The longer the printed line,
// the smaller the error a ruler's misreading makes in the coefficient.
int largestFittingZoom(int lineEnd, long long printableWidth);
