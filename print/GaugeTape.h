#pragma once

#include <QSize>
#include <QString>

class QPainter;

// The circumference gauge: a tape graduated in millimetres, printed at the calibrated scale by
// the printer that prints the strips, on the same stock. Wrapped round the drum and read where
// its start mark meets the graduations, it gives the circumference itself, the printer's error
// along that axis and the label's thickness included.
struct GaugeTape {
    double millimetre = 0.0; // picture pixels per millimetre on paper at the print's scale
    int lengthMm = 0;        // the graduated length
};

// The longest whole length in millimetres, at most kMaxGaugeMm, whose gauge fits `widthMm` of
// paper; 0 when not even 20 mm fit.
constexpr int kMaxGaugeMm = 400;
int gaugeLengthFor(double widthMm);

// The picture the gauge covers: its graduated length and its margins across, its ticks, numbers
// and instruction down.
QSize gaugePictureSize(const GaugeTape& gauge);

// The gauge on a painter in picture coordinates: a start mark « 0 » at the left, a base line, a
// tick every millimetre (longer every 5 and 10), the millimetres written every 10, and one line
// of instruction under it.
void paintGaugeTape(QPainter& painter, const GaugeTape& gauge);

// The instruction printed with the gauge.
QString gaugeInstruction();
