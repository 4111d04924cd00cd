// The main window's drawing: gathers the document into a scene and hands it to the renderer.
#include "app/TfrmMain.h"
#include "gui/ClickTable.h"
#include "render/StripRenderer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

StripScene TfrmMain::sceneFor(MarkingDirection direction) const {
    StripScene scene;
    scene.width = kStripImageWidth;
    scene.height = imaFull->imageHeight();
    scene.clicks = m_state.ClicksPerTurn;
    scene.pixelsPerClick = m_state.PixelsPerClick;
    scene.direction = direction;
    // Background and "0 clic" line come from the colours in force, the label rows and the
    // separator lines from their swatches (which the parameters pass has just repainted).
    scene.colours[Background] = m_state.StripColours[Background];
    scene.colours[TopRow] = shpCoulHaut->colour();
    scene.colours[MiddleRow] = shpCoulMilieu->colour();
    scene.colours[BottomRow] = shpCoulBas->colour();
    scene.colours[HorizontalLine] = shpCoulLigneHorizontale->colour();
    scene.colours[VerticalLine] = m_state.StripColours[VerticalLine];
    scene.labelFont = labelFontFor(m_state.LabelFontName, m_state.LabelFontSize, m_state.LabelFontBold,
                                   m_state.LabelFontItalic);
    scene.horizontalLineWidth = m_state.HorizontalLineWidth;
    scene.verticalLineWidth = m_state.VerticalLineWidth;
    scene.separatorLinesShown = chkAffichageLigne->isChecked();
    scene.separatorLineCount = rdo1_ligne->isChecked() ? 1 : 2;
    const int n = std::max(0, std::min(m_state.ClicksPerTurn, SG->colCount() - 1));
    for (int r = 1; r <= 3; ++r) {
        QStringList& row = scene.rows[r - 1];
        row.reserve(n);
        for (int c = 1; c <= n; ++c)
            row.append(SG->cell(c, r));
    }
    return scene;
}

void TfrmMain::RedrawStrip() {
    DrawStrip(markingDirection());
}

void TfrmMain::DrawStrip(MarkingDirection direction) {
    ApplyStripParameters();
    m_pictureScene = sceneFor(direction);
    m_pictureIsFrame = false;
    imaFull->setPicture(paintStripPicture(m_pictureScene));
}

void TfrmMain::DrawSurveyFrame(MarkingDirection direction) {
    ApplyStripParameters();
    m_pictureScene = sceneFor(direction);
    m_pictureIsFrame = true;
    imaFull->setPicture(paintSurveyFramePicture(m_pictureScene));
    setPrintEnabled(true);
}
