// The main window's drawing: the document's scene, with the appearance the window shows, handed
// to the renderer.
#include "app/mainwindow/TfrmMain.h"
#include "render/StripRenderer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

StripAppearance TfrmMain::appearance() const {
    StripAppearance a;
    a.horizontalLineWidth = m_state.HorizontalLineWidth;
    a.verticalLineWidth = m_state.VerticalLineWidth;
    a.separatorLinesShown = m_state.SeparatorLinesShown;
    a.separatorLineCount = m_state.SeparatorLineCount;
    return a;
}

StripScene TfrmMain::sceneFor(MarkingDirection direction) const {
    return sceneOf(m_doc, direction, appearance());
}

void TfrmMain::RedrawStrip() {
    DrawStrip(markingDirection());
}

void TfrmMain::DrawStrip(MarkingDirection direction) {
    ApplyStripParameters();
    m_pictureScene = sceneFor(direction);
    m_pictureIsFrame = false;
    imaFull->setPicture(
        paintStripPicture(m_pictureScene),
        [scene = m_pictureScene](QPainter& p, double factor) { paintStrip(p, scene, factor); });
}

void TfrmMain::DrawSurveyFrame(MarkingDirection direction) {
    ApplyStripParameters();
    m_pictureScene = sceneFor(direction);
    m_pictureIsFrame = true;
    imaFull->setPicture(
        paintSurveyFramePicture(m_pictureScene),
        [scene = m_pictureScene](QPainter& p, double factor) { paintSurveyFrame(p, scene, factor); });
}
