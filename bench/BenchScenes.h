#pragma once

// The strip the benchmarks measure: the heaviest real one, 150 clicks on a 30 mm drum with a
// 20 mm strip, all three label rows filled, some labels raised or lowered.
#include "render/StripRenderer.h"

namespace BenchScenes {

constexpr int kHeight = 207; // drum 30 mm, strip 20 mm
constexpr int kClicks = 150;

// A label of at least `length` characters: the distance, then a remark that fills it out.
inline QString longLabel(int distance, int length) {
    QString text = QString::number(distance);
    if (length <= text.size())
        return text;
    const QString remark = QStringLiteral(" m, vent 3 m/s de gauche, 12 degres, tir couche sur sac");
    while (text.size() < length)
        text += remark;
    return text.left(length);
}

// Labels of 3 and 4 characters (labelLength 0) or of labelLength characters.
inline StripScene worstCase(int labelLength = 0) {
    StripScene scene;
    scene.width = kStripImageWidth;
    scene.height = kHeight;
    scene.clicks = kClicks;
    scene.pixelsPerClick = double(kStripImageWidth - 40) / kClicks;
    scene.direction = MarkingDirection::Leftward;
    scene.labelFont = labelFontFor(QStringLiteral("Arial"), 22, true, false);
    scene.separatorLinesShown = true;
    scene.separatorLineCount = 2;
    scene.horizontalLineWidth = 2;
    scene.verticalLineWidth = 3;
    for (int c = 1; c <= kClicks; ++c) {
        const QString suffix = c % 7 == 0    ? QStringLiteral("h")
                               : c % 11 == 0 ? QStringLiteral("b")
                                             : QString();
        scene.rows[0].append(longLabel(900 + 13 * c, labelLength) + suffix);
        scene.rows[1].append(longLabel(400 + 7 * c, labelLength) + suffix);
        scene.rows[2].append(longLabel(100 + 3 * c, labelLength) + suffix);
    }
    return scene;
}

} // namespace BenchScenes
