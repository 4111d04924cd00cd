#include "render/StripRenderer.h"

#include <QPainter>

namespace {

// The manual survey frame: the strip's table-independent layer with a black tick at every
// click position, rising from the tick base to just below the click numbers.
void drawSurveyFrame(QPainter& painter, const StripScene& scene) {
    DrawStripBase(painter, scene);
    const int H = scene.height;
    const int tickOffset = scene.direction == MarkingDirection::Leftward ? 4 : 24;
    double s = 0.0;
    for (int i = 0; i <= scene.clicks; ++i) {
        const int x = StripDrawing::nearPixel(s) + tickOffset;
        StripDrawing::drawAxisLine(painter, x, H - 11, x, 15, 1, Qt::black);
        s += scene.pixelsPerClick;
    }
}

} // namespace

void paintSurveyFrame(QPainter& painter, const StripScene& scene, double factor) {
    StripDrawing::paintScaled(painter, scene.width, scene.height, factor,
                              [&](QPainter& p) { drawSurveyFrame(p, scene); });
}

QImage DrawSurveyFrame(const StripScene& scene) {
    QImage image = newStripPicture(scene);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintSurveyFrame(painter, scene, 1.0);
    painter.end();
    return image;
}
