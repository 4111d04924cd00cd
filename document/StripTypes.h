#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

// Types and limits shared by the turret document, its file format and the renderer.

enum class MarkingDirection { Leftward, Rightward };

// The six strip colours, always in this order.
enum ColourSlot {
    Background = 0,
    TopRow,
    MiddleRow,
    BottomRow,
    HorizontalLine,
    VerticalLine,
    ColourSlotCount
};

// A colour as the files hold it: a 32-bit value $00BBGGRR, the low byte red.
using ColourValue = int32_t;
using StripColours = std::array<ColourValue, ColourSlotCount>;

constexpr StripColours kDefaultStripColours = {0x00DFFFFF, 0x00006C00, 0x00404080,
                                               0x00930000, 0x00DD0000, 0x005BEE96};

// The label font: its face, its size in points, bold and italic. Arial 22 until one is chosen or
// a turret file names another.
struct LabelFont {
    QString name = QStringLiteral("Arial");
    int32_t size = 22;
    bool bold = false;
    bool italic = false;
    bool operator==(const LabelFont&) const = default;
};

inline QColor toQColor(ColourValue value) {
    const auto v = static_cast<uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

inline ColourValue fromQColor(const QColor& c) {
    return ColourValue(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

// Width of the strip image in pixels; the height follows the strip's proportions.
constexpr int kStripImageWidth = 977;
// The run of ticks, the image width less its margins: it prints at the drum's circumference.
constexpr int kTickRunPixels = kStripImageWidth - 40;
// The strip's width lies between the centres of its two cut lines, the one-pixel border lines
// at y = 1 and y = H - 2: the picture is 3 pixels taller than that width.
constexpr int kCutLinesBesideWidth = 3;

// Limits that keep absurd values from building huge grids or images.
//
// One click per pixel of the 937-pixel run of ticks (the image width less its margins) is the
// finest strip that can still be read; real turrets stay far below it.
constexpr int32_t kMaxClicksPerTurn = 937;
// The tallest image the raster paint engine draws (its coordinates are 16-bit).
constexpr int32_t kMaxStripImageHeight = 32767;
// Label font sizes in points; 0 means "no font chosen yet".
constexpr int32_t kMaxLabelFontSize = 400;
// Pen widths of the separator lines and of the "0 clic" line.
constexpr int32_t kMinLineWidth = 1;
constexpr int32_t kMaxLineWidth = 30;

// A turret that turns more than once: the table holds the clicks of every turn.
constexpr int32_t kMinTurns = 1;
constexpr int32_t kMaxTurns = 10;
// The click columns of the table, clicks per turn times turns. Every file the program writes
// stays within the reader's size limit: 2,000 clicks of three cells of the longest text are
// about 6 MB.
constexpr int32_t kMaxTableClicks = 2000;

// Which click numbers a strip writes: every one, or only those whose value is a multiple of a
// step (0 included); Automatic writes every one while they fit side by side without touching,
// and otherwise the first of 2, 5 and 10 that fits.
enum class ClickNumbering { Automatic = 0, Every = 1, Every2 = 2, Every5 = 5, Every10 = 10 };

// The numbering of a step value (0 Automatic, 1, 2, 5 or 10); false for any other value.
bool clickNumberingOf(int value, ClickNumbering& numbering);

// Throw a Failure with a French message when a value is beyond these limits.
void checkClicksPerTurn(int32_t clicks);
void checkTurns(int32_t turns);
// The label's thickness in millimetres: 0 (none taken into account) up to kMaxLabelThickness.
constexpr double kMaxLabelThickness = 5.0;
void checkLabelThickness(double thickness);
// Clicks per turn times turns within kMaxTableClicks.
void checkTableClicks(int32_t clicks, int32_t turns);
void checkStripImageHeight(double height);
// For the font chooser: a turret file keeps any size it holds.
void checkLabelFontSize(int32_t size);
void checkLineWidth(int32_t width);

// The turret-file tokens of the marking directions.
inline const QString kLeftwardToken = QStringLiteral("droite => gauche");
inline const QString kRightwardToken = QStringLiteral("gauche => droite");
