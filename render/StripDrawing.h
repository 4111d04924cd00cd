#pragma once

#include "document/StripTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <functional>

class QPaintDevice;
class QPainter;

// Drawing steps shared by the strip, the survey frame and the print calibration's test image.
namespace StripDrawing {

// 96 dots per inch, the resolution the strip and the test image are laid out for.
constexpr int kDotsPerMeter = 3780;

// The device texts are measured on: a 96-dpi picture like the strip itself.
const QPaintDevice* measuringDevice();

// A new 96-dpi picture of W x H pixels; a null image when a side is below 1 or the picture
// cannot be allocated.
QImage newPicture(int width, int height);

// A font as a 96-dpi screen canvas sets its texts: the point size becomes a whole number of
// pixels (7 points are 9 pixels, 14 points 19), a font given in pixels keeps its size, and
// characters are set by their own advances without pair kerning.
QFont screenFont(const QFont& font);

// "Arial" bold at a size in points, as screenFont sets it.
QFont arialBold(int pointSize);

// The ascent of a font on a 96-dpi picture: a text whose cell's top-left corner is at y stands
// on the baseline y + ascent.
int ascentOf(const QFont& font);

// Runs a drawing given in picture pixels (W x H) at `factor` device pixels per picture pixel:
// the painter is scaled and cut to the picture, then restored.
void paintScaled(QPainter& painter, int width, int height, double factor,
                 const std::function<void(QPainter&)>& draw);

// near(v): the integer nearest to v, halves to the even neighbour, as a pixel coordinate.
int nearPixel(double value);

// A horizontal or vertical line as the raster canvas draws it: the start point is drawn, the
// end point is not, and a pen of width w covers the w pixels from x - w/2 (or y - w/2) across
// the line. A line that starts where it ends draws nothing.
void drawAxisLine(QPainter& painter, int x1, int y1, int x2, int y2, int penWidth, const QColor& colour);

// The black border lines along the top and bottom edges of a W x H picture: (0, 1) to (W, 1)
// and (0, H - 2) to (W, H - 2), one pixel wide.
void drawBorderLines(QPainter& painter, int width, int height);

// The click numbers along the top edge, in "Arial" 7 points bold, black, their cells' tops at
// y = 3: at click position i (0 to N, position a(i) the sum of i steps of P) the number N - i
// leftward, i - 1 rightward, starting at near(a(i)) + shift + 2 for numbers below 10 and at
// near(a(i)) + shift for longer ones (2 pixels further left rightward). Nothing when N < 0.
void drawClickNumbers(QPainter& painter, int clicks, double pixelsPerClick, MarkingDirection direction,
                      int shift);

// Whether the painter draws onto an output (a printer, a PDF or SVG file, a print preview) rather
// than a picture for the screen. On an output each click's marks (ticks, carets, numbers, labels)
// stand at their exact place along the strip, at the output's own resolution; on a picture they
// stand on the picture pixel nearest to it.
bool placesExactly(const QPainter& painter);

// A position along the strip as drawn: `value` itself when `exact`, nearPixel(value) otherwise.
double placed(double value, bool exact);

// A vertical line from y1 to y2, `penWidth` wide (at least 1), as drawAxisLine draws it but at
// a real x: it covers [x - penWidth / 2, x - penWidth / 2 + penWidth) across, integer division.
void drawVerticalLineAt(QPainter& painter, double x, int y1, int y2, int penWidth, const QColor& colour);

// Which click numbers a strip writes (document/StripTypes.h).
using ClickNumbering = ::ClickNumbering;

// A click number as drawClickNumbers writes it: its click position i, its value, and its cell
// from x to x + width (its advance in the numbers' font).
struct NumberedClick {
    int position = 0;
    int number = 0;
    int x = 0;
    int width = 0;
    double at = 0.0; // the click position a(i) itself; x stands at nearPixel(at) + offsets
};

// The numbers written with `step` (1 for every click), left to right.
QList<NumberedClick> clickNumberLayout(int clicks, double pixelsPerClick, MarkingDirection direction,
                                       int shift, int step);

// The step a choice gives: its own, or for Automatic the first of 1, 2, 5, 10 whose numbers
// leave at least one pixel between each other (10 when none does).
int clickNumberStep(int clicks, double pixelsPerClick, MarkingDirection direction, int shift,
                    ClickNumbering choice);

// drawClickNumbers writing only the numbers of clickNumberLayout(..., step).
void drawClickNumbersEvery(QPainter& painter, int clicks, double pixelsPerClick, MarkingDirection direction,
                           int shift, int step);

// The longer caret of a numbered click when not every click is numbered: a black stroke one
// pixel wide rising `length` pixels from the top of the caret drawn by drawCarets with the same
// `left`, `top` and size, at the caret's middle.
void drawCaretStems(QPainter& painter, const QList<NumberedClick>& numbered, double pixelsPerClick,
                    int pointSize, int left, int top, int length);

// A caret "^" in "Arial" bold at a size in points, black, at every click position i (0 to N):
// its cell's top-left corner at (near(a(i)) + left, top). Nothing when N < 0.
void drawCarets(QPainter& painter, int clicks, double pixelsPerClick, int pointSize, int left, int top);

} // namespace StripDrawing
