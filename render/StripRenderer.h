#pragma once

#include "document/StripTypes.h"
#include "render/StripDrawing.h"
// The manual survey frame, drawn in the strip's place from the same scene, has a header of its
// own; whoever draws the strip can draw the frame too.
#include "render/SurveyFrame.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <array>

class QPainter;

// Everything the strip drawing reads, gathered from the document at the moment of drawing.
// The renderer keeps nothing between calls.
struct StripScene {
    int width = kStripImageWidth; // W
    int height = 0;               // H, set by ApplyStripParameters
    int clicks = 0;               // N = ClicksPerTurn
    int turns = 1;                // turns of the turret (the survey frame has a line for each)
    double pixelsPerClick = 0.0;  // P
    MarkingDirection direction = MarkingDirection::Rightward;
    StripColours colours = kDefaultStripColours;
    QFont labelFont; // the label font (see labelFontFor)
    int horizontalLineWidth = 8;
    int verticalLineWidth = 8;
    bool separatorLinesShown = true;
    int separatorLineCount = 1;
    StripDrawing::ClickNumbering clickNumbering = StripDrawing::ClickNumbering::Automatic;
    // rows[0..2]: grid rows 1 (top), 2 (middle) and 3 (bottom); entry c - 1 is column c, as typed.
    // A row may hold fewer than N entries; missing ones are empty cells.
    std::array<QStringList, 3> rows;
    // The distances of turns 2, 3, ... (entry t - 2 for turn t), laid out as `rows`: entry c - 1
    // is the click of that turn at the drum position of column c. Their labels read
    // "T<t> <distance>"; where several turns have a label at one click of one row, the first
    // stands on the tick as a lone label does and the others follow it on its right, each after
    // a space, on the same line.
    std::vector<std::array<QStringList, 3>> laterTurns;
};

// The label text of a cell of turn t (1 and up): the cell itself for turn 1, "T<t> " before it
// for a later turn; a cell of blanks stays as it is.
QString turnLabelCell(const QString& cell, int turn);

// The largest label font size, in points, that the text engine draws sensibly.
constexpr int kMaxDrawableFontPoints = 1638;

// The label font for a name, a size in points and a style. An empty name gives "Arial". A size
// of 0 (no font chosen yet), a negative size or one beyond kMaxDrawableFontPoints, as a turret
// file may hold, gives the text engine's default height of 8 points.
QFont labelFontFor(const QString& name, int pointSize, bool bold, bool italic);

// A new picture of the scene's size at 96 dots per inch; a null image when W or H is below 1.
QImage newStripPicture(const StripScene& scene);

// The table-independent layer: background, "0 clic" line, border lines, click numbers, carets,
// in picture pixels on the painter's current coordinates.
void DrawStripBase(QPainter& painter, const StripScene& scene);

// The whole strip for the scene's direction (layers drawn in the fixed order), as a 96-dpi
// picture of W x H pixels.
QImage paintStripPicture(const StripScene& scene);

// The same drawing onto any paint device (a picture, a printer, a PDF page) at `factor` device
// pixels per picture pixel, the picture's top-left corner at the painter's origin and the
// drawing cut at the picture's edges. Lines and fills are vector rectangles that cover what the
// picture stretched by the factor covers; texts are drawn as text, in the picture's fonts
// scaled by the factor, where the picture has them. At factor 1 on a 96-dpi picture it draws
// exactly what paintStripPicture returns. A painter that is already scaled to picture
// coordinates, as printSceneOnDevice (print/ImagePrinting.h) hands its callbacks, takes factor 1:
// [&](QPainter& p, double) { paintStrip(p, scene, 1.0); }.
void paintStrip(QPainter& painter, const StripScene& scene, double factor);

// The parts of the strip, for a file that keeps each of them apart (a cutter or an engraver
// takes each part as a layer of its own).
enum StripPart : unsigned {
    StripBackground = 1u << 0,
    StripZeroLine = 1u << 1,    // the vertical "0 clic" line
    StripBorderLines = 1u << 2, // the two cut lines along the strip
    StripClickNumbers = 1u << 3,
    StripCarets = 1u << 4,    // the caret under every click position
    StripTopRow = 1u << 5,    // ticks and texts of grid row 1
    StripMiddleRow = 1u << 6, // ... of grid row 2
    StripBottomRow = 1u << 7, // ... of grid row 3
    StripSeparatorLines = 1u << 8,
    StripAllParts = (1u << 9) - 1
};

// paintStrip, drawing only the given parts (StripPart flags); every part stands where the whole
// drawing puts it.
void paintStripParts(QPainter& painter, const StripScene& scene, double factor, unsigned parts);
