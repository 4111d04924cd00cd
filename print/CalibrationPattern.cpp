#include "print/CalibrationPattern.h"

#include "render/StripRenderer.h"

#include <QPainter>

namespace {

using StripDrawing::drawAxisLine;
using StripDrawing::nearPixel;

void drawPattern(QPainter& painter, const CalibrationPattern& pattern) {
    const int W = pattern.width;
    const int H = pattern.height;
    const int N = pattern.clicks;
    const double P = pattern.pixelsPerClick;
    const bool leftward = pattern.direction == MarkingDirection::Leftward;

    painter.fillRect(QRect(0, 0, W, H), Qt::white);
    drawAxisLine(painter, 0, 1, W, 1, 1, Qt::black);
    drawAxisLine(painter, 0, H - 2, W, H - 2, 1, Qt::black);

    if (N >= 0) {
        painter.setPen(Qt::black);
        // The numbers of the strip's ticks for the same direction: N down to 0 leftward,
        // -1 up to N - 1 rightward. Numbers of two digits start further left.
        const QFont numberFont = StripDrawing::arialBold(7);
        painter.setFont(numberFont);
        const int numberBaseline = 3 + StripDrawing::ascentOf(numberFont);
        double s = 0.0;
        for (int i = 0; i <= N; ++i) {
            const int number = leftward ? N - i : i - 1;
            const int offset = number < 10 ? 2 : (leftward ? 0 : -2);
            painter.drawText(QPoint(nearPixel(s) + offset, numberBaseline), QString::number(number));
            s += P;
        }

        const QFont caretFont = StripDrawing::arialBold(12);
        painter.setFont(caretFont);
        const int caretBaseline = H - 11 + StripDrawing::ascentOf(caretFont);
        const QString caret = QStringLiteral("^");
        s = 0.0;
        for (int i = 0; i <= N; ++i) {
            painter.drawText(QPoint(nearPixel(s), caretBaseline), caret);
            s += P;
        }
    }

    // The blue line spans the tick run: N additions of P, as the ticks are placed.
    double run = 0.0;
    for (int i = 0; i < N; ++i)
        run += P;
    drawAxisLine(painter, 4, H / 2, nearPixel(run) + 4, H / 2, 2, Qt::blue);
}

} // namespace

void paintCalibrationPattern(QPainter& painter, const CalibrationPattern& pattern, double factor) {
    StripDrawing::paintScaled(painter, pattern.width, pattern.height, factor,
                              [&](QPainter& p) { drawPattern(p, pattern); });
}

QImage DrawCalibrationPattern(const CalibrationPattern& pattern) {
    QImage image = StripDrawing::newPicture(pattern.width, pattern.height);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintCalibrationPattern(painter, pattern, 1.0);
    painter.end();
    return image;
}
