// The main window's printing: the strip (or the survey frame shown in its place) at the
// calibrated scale, and the click table's data as text.
#include "app/TfrmMain.h"
#include "gui/ClickTable.h"
#include "gui/Printer.h"
#include "print/TablePrintout.h"

void TfrmMain::btnImprimerClick() {
    // The picture's own scene is drawn again at the printer's resolution, into the rectangle the
    // stretched picture would cover: the same geometry, sharp lines and texts. An emptied
    // picture prints nothing (the refusal says to update the drawing).
    const StripScene scene = m_pictureScene;
    const bool frame = m_pictureIsFrame;
    PrintSceneAtScale(this, m_printer, imaFull->picture().size(), m_state.CalibrationCoefficient,
                      [&scene, frame](QPainter& painter, double) {
                          if (frame)
                              paintSurveyFrame(painter, scene, 1.0);
                          else
                              paintStrip(painter, scene, 1.0);
                      });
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
