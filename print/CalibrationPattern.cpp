#include "print/CalibrationPattern.h"

#include "render/StripDrawing.h"

#include <QPainter>

namespace {

using StripDrawing::drawAxisLine;
using StripDrawing::nearPixel;

void drawPattern(QPainter& painter, const CalibrationPattern& pattern) {
    const int W = pattern.width;
    const int H = pattern.height;
    const int N = pattern.clicks;
    const double P = pattern.pixelsPerClick;

    painter.fillRect(QRect(0, 0, W, H), Qt::white);
    StripDrawing::drawBorderLines(painter, W, H);
    // The numbers and carets of the strip's click positions for the same direction, without
    // the rightward strip's shift.
    StripDrawing::drawClickNumbers(painter, N, P, pattern.direction, 0);
    StripDrawing::drawCarets(painter, N, P, 12, 0, H - 11);

    drawAxisLine(painter, 4, H / 2, blueLineEnd(pattern), H / 2, 2, Qt::blue);
}

} // namespace

int blueLineEnd(const CalibrationPattern& pattern) {
    // The blue line spans the tick run: N additions of P, as the ticks are placed.
    double run = 0.0;
    for (int i = 0; i < pattern.clicks; ++i)
        run += pattern.pixelsPerClick;
    return nearPixel(run) + 4;
}

int largestFittingZoom(int lineEnd, long long printableWidth) {
    for (int zoom = kMaxCalibrationZoom; zoom > 1; --zoom)
        if (static_cast<long long>(lineEnd) * zoom <= printableWidth)
            return zoom;
    return 1;
}

void paintCalibrationPattern(QPainter& painter, const CalibrationPattern& pattern, double factor) {
    StripDrawing::paintScaled(painter, pattern.width, pattern.height, factor,
                              [&](QPainter& p) { drawPattern(p, pattern); });
}

QImage paintCalibrationPatternPicture(const CalibrationPattern& pattern) {
    QImage image = StripDrawing::newPicture(pattern.width, pattern.height);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintCalibrationPattern(painter, pattern, 1.0);
    painter.end();
    return image;
}
