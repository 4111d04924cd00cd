#include "render/StripRenderer.h"

#include <QPainter>

// The manual survey frame: the strip's table-independent layer with a black tick at every
// click position, rising from the tick base to just below the click numbers.
QImage DrawSurveyFrame(const StripScene& scene) {
    QImage image = newStripPicture(scene);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    DrawStripBase(painter, scene);

    const int H = scene.height;
    const int tickOffset = scene.direction == MarkingDirection::Leftward ? 4 : 24;
    double s = 0.0;
    for (int i = 0; i <= scene.clicks; ++i) {
        const int x = StripDrawing::nearPixel(s) + tickOffset;
        StripDrawing::drawAxisLine(painter, x, H - 11, x, 15, 1, Qt::black);
        s += scene.pixelsPerClick;
    }
    painter.end();
    return image;
}
