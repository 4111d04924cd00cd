#pragma once

#include "document/DocumentTypes.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <array>
#include <functional>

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

// The largest label font size, in points, that the text engine draws sensibly.
constexpr int kMaxDrawableFontPoints = 1638;

// The label font for a name, a size in points and a style. An empty name gives "Arial". A size
// of 0 (no font chosen yet), a negative size or one beyond kMaxDrawableFontPoints, as a turret
// file may hold, gives the text engine's default height of 8 points.
QFont labelFontFor(const QString& name, int pointSize, bool bold, bool italic);

// Extent of a text as the screen (96 dpi) lays it out in a font: tabs expanded to the standard
// tab stops, line breaks starting new lines, no wrapping. An empty text has width 0; a one-line
// text is one line height (ascent plus descent) high.
QSize MeasureText(const QString& text, const QFont& font);

// A new picture of the scene's size at 96 dots per inch; a null image when W or H is below 1.
QImage newStripPicture(const StripScene& scene);

// The table-independent layer: background, "0 clic" line, border lines, click numbers, carets,
// in picture pixels on the painter's current coordinates.
void DrawStripBase(QPainter& painter, const StripScene& scene);

// The whole strip for the scene's direction (layers drawn in the fixed order), as a 96-dpi
// picture of W x H pixels.
QImage DrawStrip(const StripScene& scene);

// The blank manual survey frame: the base layer plus a full-height tick at every click.
QImage DrawSurveyFrame(const StripScene& scene);

// The same drawings onto any paint device (a picture, a printer, a PDF page) at `factor` device
// pixels per picture pixel, the picture's top-left corner at the painter's origin and the
// drawing cut at the picture's edges. Lines and fills are vector rectangles that cover what the
// picture stretched by the factor covers; texts are drawn as text, in the picture's fonts
// scaled by the factor, where the picture has them. At factor 1 on a 96-dpi picture they draw
// exactly what DrawStrip and DrawSurveyFrame return. A painter that is already scaled to picture
// coordinates, as printSceneAtScale (print/ImagePrinting.h) hands its callbacks, takes factor 1:
// [&](QPainter& p, double) { paintStrip(p, scene, 1.0); }.
void paintStrip(QPainter& painter, const StripScene& scene, double factor);
void paintSurveyFrame(QPainter& painter, const StripScene& scene, double factor);

// Drawing steps shared by the strip and the survey frame.
namespace StripDrawing {

// 96 dots per inch, the resolution the strip and the test image are laid out for.
constexpr int kDotsPerMeter = 3780;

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

} // namespace StripDrawing
