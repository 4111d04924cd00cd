#pragma once

#include "document/StripTypes.h"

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

// The tick run N x P in picture pixels, summed as the ticks are placed (not rounded).
double tickRun(const CalibrationPattern& pattern);

// The test print's second line, green, 2 pixels wide from x = 4, running down the picture's
// columns below the test image: `length` picture pixels from `top`. Printed at the same
// enlargement as the blue line, which runs along the rows, it measures the printer's scale along
// the other axis of the paper. A length of 0 prints no second line.
struct ColumnLine {
    int top = 0;
    int length = 0;
};
constexpr int kColumnLineX = 4;

// The longest second line that keeps the test print within `printableHeight` device pixels at
// `zoom` device pixels per picture pixel: it starts 8 pixels below the test image and stops 2
// pixels before the printable area's bottom; none when fewer than 20 pixels are left.
ColumnLine columnLineFor(const CalibrationPattern& pattern, int zoom, long long printableHeight);

// The test print's picture: the test image, with the second line below it when there is one.
QSize testPrintSize(const CalibrationPattern& pattern, const ColumnLine& line);
void paintTestPrint(QPainter& painter, const CalibrationPattern& pattern, const ColumnLine& line);

// The verification print: the test image with, below it, a ruled 100 mm scale drawn at the
// calibrated scale, where the tick run stands for the drum's circumference: one millimetre is
// tickRun ÷ circumference picture pixels. Printed at a correct coefficient the scale measures
// 100 mm on paper; a wrong reading of the blue line makes it longer or shorter by the same share,
// which a ruler shows.
//
// The scale starts at the blue line's left end. Its base line runs exactly 100 mm, the ticks of
// 0 and 100 mm within it; a tick every millimetre, longer ones every 5 mm and every centimetre,
// the centimetres numbered, and "100 mm" written under the line.
//
// A second 100 mm scale runs down the picture's columns, to the right of the first, its top at
// the same height: it checks the printer's other axis. Its millimetre is columnMillimetre, which
// differs from the first when the printer's two axes were calibrated apart and the print uses
// one of them for the whole page: the scale then makes up for the other.
struct VerificationScale {
    double millimetre = 0.0;       // picture pixels per millimetre; 0 draws no scale
    int left = 4;                  // where the scale starts, as the blue line
    int top = 0;                   // the top of the scale's numbers
    double columnMillimetre = 0.0; // the same down the columns; 0 draws no second scale
};

// The left of the scale down the columns: beyond the first scale and its last number.
double columnScaleLeft(const VerificationScale& scale);

// The scale for this pattern and circumference (mm): below the test image, or none (millimetre 0)
// when the circumference or the tick run is not a positive number.
VerificationScale verificationScale(const CalibrationPattern& pattern, double circumference);

// The picture the verification print covers: the test image widened and lengthened so that the
// whole scale lies inside (the test image's size when there is no scale).
QSize verificationPictureSize(const CalibrationPattern& pattern, const VerificationScale& scale);

// The test image and the scale, on a painter in picture coordinates (printSceneOnDevice's
// callback); the x positions of the scale's base line: [left, left + 100 mm].
void paintVerificationPage(QPainter& painter, const CalibrationPattern& pattern,
                           const VerificationScale& scale);

// The scale alone, its numbers' top at scale.top, on a painter in picture coordinates (the
// scale along the rows only).
void paintMillimetreScale(QPainter& painter, const VerificationScale& scale);

// The room the scale takes from its left end and its top, in millimetres: its length with its
// last number, and its height with "100 mm" under it.
constexpr double kMillimetreScaleWidthMm = 103.0;
constexpr double kMillimetreScaleHeightMm = 15.0;

// The enlargements of the test print, "1x" to "6x".
constexpr int kMaxCalibrationZoom = 6;

// The largest enlargement (1 to kMaxCalibrationZoom) at which a test print whose blue line ends at
// `lineEnd` picture pixels keeps the whole line within `printableWidth` device pixels, one picture
// pixel becoming `zoom` device pixels; 1 when even that does not fit. The longer the printed line,
// the smaller the error a ruler's misreading makes in the coefficient.
int largestFittingZoom(int lineEnd, long long printableWidth);
