// The main window's printing: the strip (or the survey frame shown in its place) at the
// calibrated scale, and the click table's data as text.
#include "app/TfrmMain.h"
#include "gui/ClickTable.h"
#include "gui/Printer.h"
#include "print/TablePrintout.h"

void TfrmMain::btnImprimerClick() {
    PrintImageAtScale(this, m_printer, imaFull->picture(), m_state.CalibrationCoefficient);
}

void TfrmMain::mnuPopClick() {
    // Every click column of the grid, its four cells as the grid holds them.
    std::vector<std::array<QString, 4>> columns;
    const int count = SG->colCount();
    columns.reserve(std::max(0, count - 1));
    for (int k = 1; k < count; ++k)
        columns.push_back({SG->cell(k, 0), SG->cell(k, 1), SG->cell(k, 2), SG->cell(k, 3)});
    printTableLines(this, m_printer, composeTableLines(columns));
}
