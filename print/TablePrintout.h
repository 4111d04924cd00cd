#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QPagedPaintDevice;

// The click table printed as plain text: a heading, a rule, then one line per click column.

// The lines for the click columns, each given as its four cells exactly as the grid holds them
// (click number, top, middle and bottom distance): the heading, a rule of 111 hyphens, then per
// column  cell0 " -  " cell1 TAB " -  " cell2 TAB " -  " cell3, untrimmed.
QStringList composeTableLines(const std::vector<std::array<QString, 4>>& columns);

// Prints the lines on the device, Arial 10 points at the device's resolution:
// - L, the height of "q/[]", is the row height; Wc is the width of "W"; a page holds
//   R = (printable height div L) - 2 rows, at y = r × L from the top of the printable area;
// - each row starts 250 device pixels from the left edge; tabs go to the stops 3 × Wc and
//   6 × Wc from the left edge of the printable area and, past those, to the next multiple of
//   6 × Wc from that same edge, so that the columns line up from one line to the next;
// - a line wider than (printable width - 500), its width measured as if it began at the left
//   edge, is cut at a character and its rest continues on the following rows from the margin;
// - an empty line uses no row; a new page begins only when a row follows a full page.
// The document is ended in every case; a failure is rethrown after the end.
void PrintTableData(QPagedPaintDevice& device, const QStringList& lines);

// The layout PrintTableData uses on a device, for callers that need to know it (all in device
// pixels).
struct TableLayout {
    double lineHeight = 0; // L
    double widestChar = 0; // Wc
    int rowsPerPage = 0;   // R, at least 1
    double maxWidth = 0;   // printable width - 500
    double leftMargin = 250;
};
TableLayout tableLayoutFor(QPagedPaintDevice& device);
