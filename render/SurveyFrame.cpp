#include "render/SurveyFrame.h"

#include "render/StripDrawing.h"
#include "render/StripRenderer.h"

#include <QPainter>

namespace {

// The base layer, then a black tick at every click position from the tick base up to y = 15.
void drawFrameLayers(QPainter& painter, const StripScene& scene) {
    DrawStripBase(painter, scene);
    const int H = scene.height;
    const int tickOffset = scene.direction == MarkingDirection::Leftward ? 4 : 24;
    const bool exact = StripDrawing::placesExactly(painter);
    double s = 0.0;
    for (int i = 0; i <= scene.clicks; ++i) {
        StripDrawing::drawVerticalLineAt(painter, StripDrawing::placed(s, exact) + tickOffset, H - 11, 15, 1,
                                         Qt::black);
        s += scene.pixelsPerClick;
    }
}

} // namespace

void paintSurveyFrame(QPainter& painter, const StripScene& scene, double factor) {
    StripDrawing::paintScaled(painter, scene.width, scene.height, factor,
                              [&](QPainter& p) { drawFrameLayers(p, scene); });
}

QImage paintSurveyFramePicture(const StripScene& scene) {
    QImage image = newStripPicture(scene);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintSurveyFrame(painter, scene, 1.0);
    painter.end();
    return image;
}
