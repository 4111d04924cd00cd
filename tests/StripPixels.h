#pragma once

// Reading the strip picture back: dark pixels, their bounding box in an area, the bands of the
// click numbers and carets, the numbers' font as the screen sets it.
#include "WorkedStrip.h"

#include <QFont>
#include <QImage>
#include <QRect>

inline bool isDark(QRgb pixel) {
    return qGray(pixel) < 110;
}

// Bounding box of the pixels accepted by a predicate inside an area (an empty rectangle when none).
template <typename Accept> QRect inkBox(const QImage& image, const QRect& area, Accept accept) {
    QRect box;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (accept(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Bands of the click-number and caret rows, clear of the border lines.
inline QRect numberBand(int fromX, int toX) {
    return QRect(QPoint(fromX, 3), QPoint(toX, 16));
}
inline QRect caretBand(int fromX, int toX) {
    return QRect(QPoint(fromX, WorkedStrip::kH - 13), QPoint(toX, WorkedStrip::kH - 3));
}

// The same font as a 96-dpi screen sets it: 7 points are 9 pixels, 14 points 19 pixels.
inline QFont arialBoldPixels(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    font.setKerning(false);
    return font;
}

