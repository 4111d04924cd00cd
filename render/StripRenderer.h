#pragma once

#include "document/DocumentTypes.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <array>

class QPainter;

// Everything the strip drawing reads, gathered from the document at the moment of drawing.
// The renderer keeps nothing between calls.
struct StripScene {
    int width = kStripImageWidth; // W
    int height = 0;               // H, set by ApplyStripParameters
    int clicks = 0;               // N = ClicksPerTurn
    double pixelsPerClick = 0.0;  // P
    MarkingDirection direction = MarkingDirection::Rightward;
    StripColours colours = kDefaultStripColours;
    QFont labelFont; // the label font (see labelFontFor)
    int horizontalLineWidth = 8;
    int verticalLineWidth = 8;
    bool separatorLinesShown = true;
    int separatorLineCount = 1;
    // rows[0..2]: grid rows 1 (top), 2 (middle) and 3 (bottom); entry c - 1 is column c, as typed.
    // A row may hold fewer than N entries; missing ones are empty cells.
    std::array<QStringList, 3> rows;
};

// The label font for a name, a size in points and a style. An empty name gives "Arial", a size
// of 0 gives the text engine's default height.
QFont labelFontFor(const QString& name, int pointSize, bool bold, bool italic);

// Extent of a text as the screen (96 dpi) lays it out in a font: tabs expanded to the standard
// tab stops, line breaks starting new lines, no wrapping. An empty text has width 0; a one-line
// text is one line height (ascent plus descent) high.
QSize MeasureText(const QString& text, const QFont& font);

// A new picture of the scene's size at 96 dots per inch; a null image when W or H is below 1.
QImage newStripPicture(const StripScene& scene);

// The table-independent layer: background, "0 clic" line, border lines, click numbers, carets.
void DrawStripBase(QPainter& painter, const StripScene& scene);

// The whole strip for the scene's direction (layers drawn in the fixed order).
QImage DrawStrip(const StripScene& scene);

// The blank manual survey frame: the base layer plus a full-height tick at every click.
QImage DrawSurveyFrame(const StripScene& scene);

// Drawing steps shared by the strip and the survey frame.
namespace StripDrawing {

// near(v): the integer nearest to v, halves to the even neighbour, as a pixel coordinate.
int nearPixel(double value);

// A horizontal or vertical line as the raster canvas draws it: the start point is drawn, the
// end point is not, and a pen of width w covers the w pixels from x - w/2 (or y - w/2) across
// the line. A line that starts where it ends draws nothing.
void drawAxisLine(QPainter& painter, int x1, int y1, int x2, int y2, int penWidth, const QColor& colour);

} // namespace StripDrawing
