#pragma once

// The worked example of the strip tests: W 977, H 202 (drum 30 mm, strip 20 mm), N 40,
// P = 937 / 40, drawn in colours far apart, so that every element is told by its colour alone.
#include "render/StripRenderer.h"

namespace WorkedStrip {

constexpr int kW = 977;
constexpr int kH = 202;
constexpr int kN = 40;

constexpr StripColours kColours = {
    0x00FFFFFF, // background: white
    0x00FF0000, // top row: blue
    0x0000A000, // middle row: green
    0x000000FF, // bottom row: red
    0x00FF00FF, // separator lines: magenta
    0x00FFFF00, // "0 clic" line: cyan
};

inline QRgb rgbOf(int slot) {
    return toQColor(kColours[size_t(slot)]).rgb();
}

// The geometry and colours of the example; the font, lines and labels are the caller's.
inline StripScene scene(MarkingDirection direction) {
    StripScene s;
    s.width = kW;
    s.height = kH;
    s.clicks = kN;
    s.pixelsPerClick = double(kW - 40) / kN;
    s.direction = direction;
    s.colours = kColours;
    return s;
}

} // namespace WorkedStrip
