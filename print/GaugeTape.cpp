#include "print/GaugeTape.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// In millimetres on paper.
constexpr double kLeftMargin = 4.0;   // before the start mark
constexpr double kRightMargin = 8.0;  // after the last tick, for its number
constexpr double kNumberHeight = 2.5; // the millimetres' figures
constexpr double kNumbersTop = 1.0;
constexpr double kBaseLine = 5.0; // the top of the base line; the ticks hang from it
constexpr double kLineWidth = 0.15;
constexpr double kTenTick = 5.0;
constexpr double kFiveTick = 3.5;
constexpr double kOneTick = 2.0;
constexpr double kInstructionTop = 12.0;
constexpr double kInstructionHeight = 2.5;
constexpr double kHeight = 16.0;

} // namespace

int gaugeLengthFor(double widthMm) {
    const double room = widthMm - kLeftMargin - kRightMargin;
    if (!std::isfinite(room) || room < 20.0)
        return 0;
    return std::min(kMaxGaugeMm, int(std::floor(room)));
}

QSize gaugePictureSize(const GaugeTape& gauge) {
    const double m = gauge.millimetre;
    if (!(m > 0.0) || gauge.lengthMm <= 0)
        return {};
    return QSize(int(std::ceil((kLeftMargin + gauge.lengthMm + kRightMargin) * m)),
                 int(std::ceil(kHeight * m)));
}

QString gaugeInstruction() {
    return QStringLiteral(
        "Enroulez la jauge autour du barillet, le repère 0 au départ, et lisez la circonférence "
        "en millimètres là où le repère 0 retombe sur la graduation.");
}

void paintGaugeTape(QPainter& painter, const GaugeTape& gauge) {
    const double m = gauge.millimetre;
    if (!(m > 0.0) || gauge.lengthMm <= 0)
        return;
    const double x0 = kLeftMargin * m;
    const double line = kLineWidth * m;
    const double base = kBaseLine * m;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, gaugePictureSize(gauge).width(), gaugePictureSize(gauge).height()),
                     Qt::white);
    // The base line runs the whole length; each tick is centred on its millimetre, those of the
    // two ends inside the line's ends.
    painter.fillRect(QRectF(x0, base, gauge.lengthMm * m, line), Qt::black);
    for (int mm = 0; mm <= gauge.lengthMm; ++mm) {
        const double length = mm % 10 == 0 ? kTenTick : mm % 5 == 0 ? kFiveTick : kOneTick;
        const double left = std::clamp(x0 + mm * m - line / 2, x0, x0 + gauge.lengthMm * m - line);
        painter.fillRect(QRectF(left, base, line, length * m), Qt::black);
    }
    // The start mark: a bold bar the height of the gauge's graduations.
    painter.fillRect(QRectF(x0, kNumbersTop * m, 3 * line, (kBaseLine + kTenTick - kNumbersTop) * m),
                     Qt::black);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(std::lround(kNumberHeight * m))));
    font.setKerning(false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int mm = 0; mm <= gauge.lengthMm; mm += 10) {
        const double x = x0 + mm * m;
        const QRectF cell = mm == 0
                                ? QRectF(x + 4 * line, kNumbersTop * m, 10 * m, (kBaseLine - kNumbersTop) * m)
                                : QRectF(x - 8 * m, kNumbersTop * m, 16 * m, (kBaseLine - kNumbersTop) * m);
        painter.drawText(cell, (mm == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                         QString::number(mm));
    }
    font.setPixelSize(std::max(1, int(std::lround(kInstructionHeight * m))));
    painter.setFont(font);
    const QRectF instruction(x0, kInstructionTop * m, gauge.lengthMm * m, (kHeight - kInstructionTop) * m);
    painter.drawText(instruction, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(font).elidedText(gaugeInstruction(), Qt::ElideRight, instruction.width()));
    painter.restore();
}
