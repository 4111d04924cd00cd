// The main window's drawing: gathers the document into a scene and hands it to the renderer.
#include "app/TfrmMain.h"
#include "gui/ClickTable.h"
#include "render/StripRenderer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

StripScene sceneOf(const TfrmMain& w, MarkingDirection direction) {
    StripScene scene;
    scene.width = kStripImageWidth;
    scene.height = w.imaFull->imageHeight();
    scene.clicks = w.ClicksPerTurn;
    scene.pixelsPerClick = w.PixelsPerClick;
    scene.direction = direction;
    // Background and "0 clic" line come from the colours in force, the label rows and the
    // separator lines from their swatches (which the parameters pass has just repainted).
    scene.colours[Background] = w.StripColours[Background];
    scene.colours[TopRow] = w.shpCoulHaut->colour();
    scene.colours[MiddleRow] = w.shpCoulMilieu->colour();
    scene.colours[BottomRow] = w.shpCoulBas->colour();
    scene.colours[HorizontalLine] = w.shpCoulLigneHorizontale->colour();
    scene.colours[VerticalLine] = w.StripColours[VerticalLine];
    scene.labelFont = labelFontFor(w.LabelFontName, w.LabelFontSize, w.LabelFontBold, w.LabelFontItalic);
    scene.horizontalLineWidth = w.HorizontalLineWidth;
    scene.verticalLineWidth = w.VerticalLineWidth;
    scene.separatorLinesShown = w.chkAffichageLigne->isChecked();
    scene.separatorLineCount = w.rdo1_ligne->isChecked() ? 1 : 2;
    const int n = std::max(0, std::min(w.ClicksPerTurn, w.SG->colCount() - 1));
    for (int r = 1; r <= 3; ++r) {
        QStringList& row = scene.rows[r - 1];
        row.reserve(n);
        for (int c = 1; c <= n; ++c)
            row.append(w.SG->cell(c, r));
    }
    return scene;
}

} // namespace

void TfrmMain::RedrawStrip() {
    DrawStrip(markingDirection());
}

void TfrmMain::DrawStrip(MarkingDirection direction) {
    ApplyStripParameters();
    imaFull->setPicture(::DrawStrip(sceneOf(*this, direction)));
}

void TfrmMain::DrawSurveyFrame(MarkingDirection direction) {
    ApplyStripParameters();
    imaFull->setPicture(::DrawSurveyFrame(sceneOf(*this, direction)));
    btnImprimer->setEnabled(true);
}
