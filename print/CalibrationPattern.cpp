#include "print/CalibrationPattern.h"

#include "render/StripDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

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

double tickRun(const CalibrationPattern& pattern) {
    // N additions of P, as the ticks are placed.
    double run = 0.0;
    for (int i = 0; i < pattern.clicks; ++i)
        run += pattern.pixelsPerClick;
    return run;
}

int blueLineEnd(const CalibrationPattern& pattern) {
    // The blue line spans the tick run.
    return nearPixel(tickRun(pattern)) + 4;
}

namespace {

// The scale's layout, in millimetres from the top of its numbers.
constexpr double kScaleLength = 100.0;
constexpr double kGapAbove = 3.0;     // between the test image and the numbers
constexpr double kNumberHeight = 3.0; // the centimetres' numbers
constexpr double kBaseLine = 9.0;     // the top of the base line; the ticks stand on it
constexpr double kLineWidth = 0.3;    // base line and ticks
constexpr double kCentimetreTick = 5.0;
constexpr double kHalfTick = 3.5;
constexpr double kMillimetreTick = 2.0;
constexpr double kLabelTop = 10.3; // "100 mm"
constexpr double kLabelHeight = 3.5;
constexpr double kScaleHeight = 15.0;
constexpr double kRightRoom = 3.0; // the last number, centred on the last tick

} // namespace

VerificationScale verificationScale(const CalibrationPattern& pattern, double circumference) {
    VerificationScale scale;
    const double run = tickRun(pattern);
    if (!std::isfinite(circumference) || circumference <= 0.0 || !std::isfinite(run) || run <= 0.0)
        return scale;
    scale.millimetre = run / circumference;
    scale.columnMillimetre = scale.millimetre;
    scale.left = 4;
    scale.top = pattern.height + int(std::ceil(kGapAbove * scale.millimetre));
    return scale;
}

namespace {

constexpr double kColumnGap = 4.0; // between the two scales

bool hasColumnScale(const VerificationScale& scale) {
    return std::isfinite(scale.columnMillimetre) && scale.columnMillimetre > 0.0;
}

} // namespace

double columnScaleLeft(const VerificationScale& scale) {
    return scale.left + (kScaleLength + kRightRoom + kColumnGap) * scale.millimetre;
}

QSize verificationPictureSize(const CalibrationPattern& pattern, const VerificationScale& scale) {
    if (scale.millimetre <= 0.0)
        return QSize(pattern.width, pattern.height);
    const double m = scale.millimetre;
    double right = scale.left + (kScaleLength + kRightRoom) * m;
    double bottom = scale.top + kScaleHeight * m;
    if (hasColumnScale(scale)) {
        // Standing on its side: as wide as the first is high, as long as the first is wide.
        right = columnScaleLeft(scale) + kScaleHeight * m;
        bottom = std::max(bottom, scale.top + (kScaleLength + kRightRoom) * scale.columnMillimetre);
    }
    // Sides beyond what a device coordinate holds are left to the print's own refusal.
    const auto side = [](double v, int least) { return std::max(least, int(std::min(std::ceil(v), 1e9))); };
    return QSize(side(right, pattern.width), side(bottom, pattern.height));
}

void paintVerificationPage(QPainter& painter, const CalibrationPattern& pattern,
                           const VerificationScale& scale) {
    paintCalibrationPattern(painter, pattern, 1.0);
    paintMillimetreScale(painter, scale);
    if (scale.millimetre <= 0.0 || !hasColumnScale(scale))
        return;
    // The same scale turned a quarter clockwise: its length runs down the columns, its numbers
    // on the right, its base line on the left.
    VerificationScale column;
    column.millimetre = scale.columnMillimetre;
    column.left = 0;
    column.top = 0;
    painter.save();
    painter.translate(columnScaleLeft(scale) + kScaleHeight * scale.millimetre, scale.top);
    painter.rotate(90);
    paintMillimetreScale(painter, column);
    painter.restore();
}

static_assert(kMillimetreScaleWidthMm == kScaleLength + kRightRoom &&
              kMillimetreScaleHeightMm == kScaleHeight);

void paintMillimetreScale(QPainter& painter, const VerificationScale& scale) {
    if (scale.millimetre <= 0.0)
        return;
    const double m = scale.millimetre;
    const double x0 = scale.left;
    const double y0 = scale.top;
    const double line = kLineWidth * m;
    const double base = y0 + kBaseLine * m;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The base line: exactly 100 mm.
    painter.fillRect(QRectF(x0, base, kScaleLength * m, line), Qt::black);
    // The ticks stand on it, each centred on its millimetre; those of 0 and 100 mm inside the
    // line's ends, so that the whole scale measures 100 mm.
    for (int mm = 0; mm <= int(kScaleLength); ++mm) {
        const double length = mm % 10 == 0 ? kCentimetreTick : mm % 5 == 0 ? kHalfTick : kMillimetreTick;
        double left = x0 + mm * m - line / 2;
        left = std::clamp(left, x0, x0 + kScaleLength * m - line);
        painter.fillRect(QRectF(left, base - length * m, line, length * m), Qt::black);
    }
    // The centimetres, and what the whole line measures.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(std::lround(kNumberHeight * m))));
    font.setKerning(false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int cm = 0; cm <= int(kScaleLength) / 10; ++cm) {
        // Each number centred over its tick; the first starts at the scale's start, which lies
        // near the edge of the page.
        const double x = x0 + cm * 10 * m;
        const QRectF cell = cm == 0 ? QRectF(x, y0, 10 * m, (kBaseLine - kCentimetreTick) * m)
                                    : QRectF(x - 5 * m, y0, 10 * m, (kBaseLine - kCentimetreTick) * m);
        painter.drawText(cell, (cm == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignBottom,
                         QString::number(cm));
    }
    font.setPixelSize(std::max(1, int(std::lround(kLabelHeight * m))));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(x0, y0 + kLabelTop * m, kScaleLength * m, kLabelHeight * m * 1.3),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("100 mm"));
    painter.restore();
}

ColumnLine columnLineFor(const CalibrationPattern& pattern, int zoom, long long printableHeight) {
    constexpr int kGap = 8;
    constexpr int kBottom = 2;
    constexpr long long kShortest = 20;
    ColumnLine line;
    if (zoom < 1 || printableHeight <= 0)
        return line;
    line.top = std::max(0, pattern.height) + kGap;
    const long long length = printableHeight / zoom - line.top - kBottom;
    line.length = length >= kShortest ? int(std::min<long long>(length, 1000000)) : 0;
    return line;
}

QSize testPrintSize(const CalibrationPattern& pattern, const ColumnLine& line) {
    if (line.length <= 0)
        return QSize(pattern.width, pattern.height);
    return QSize(pattern.width, line.top + line.length);
}

void paintTestPrint(QPainter& painter, const CalibrationPattern& pattern, const ColumnLine& line) {
    paintCalibrationPattern(painter, pattern, 1.0);
    if (line.length <= 0)
        return;
    painter.fillRect(QRect(kColumnLineX, line.top, 2, line.length), QColor(0, 160, 0));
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
