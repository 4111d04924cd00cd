#include "render/SurveyFrame.h"

#include "render/StripDrawing.h"
#include "render/StripRenderer.h"

#include <QFontMetrics>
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
    if (scene.turns <= 1)
        return;
    // One line per turn from below the click numbers down to the carets.
    constexpr int kTop = 15;
    const int bottom = H - 13;
    const double band = double(bottom - kTop) / scene.turns;
    const QFont font = StripDrawing::arialBold(7);
    painter.setFont(font);
    const QFontMetrics metrics(font, StripDrawing::measuringDevice());
    for (int t = 1; t <= scene.turns; ++t) {
        const int top = kTop + int(band * (t - 1));
        if (t > 1)
            StripDrawing::drawAxisLine(painter, 0, top, scene.width, top, 1, Qt::black);
        const QString heading = QStringLiteral("Tour %1").arg(t);
        const QRect cell(2, top + 2, metrics.horizontalAdvance(heading) + 4, metrics.height());
        painter.fillRect(cell, toQColor(scene.colours[Background]));
        painter.setPen(Qt::black);
        painter.drawText(cell.left() + 2, cell.top() + metrics.ascent(), heading);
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
