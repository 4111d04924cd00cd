#include "print/TablePrintout.h"

#include "print/DeviceJob.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cmath>

namespace {

const QString kSeparator = QStringLiteral(" -  ");
constexpr double kLeftMargin = 250;
constexpr double kSideMargins = 500;

// Arial 10 points; measured and drawn with the metrics of the device that prints it.
QFont tableFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    return font;
}

// Where the tab at position x (from the left edge of the printable area) takes the text: the
// first of 3 × Wc and 6 × Wc beyond x, then the next multiple of 6 × Wc.
double nextTabStop(double x, double wc) {
    const double first = 3 * wc;
    const double second = 6 * wc;
    if (x < first)
        return first;
    if (x < second)
        return second;
    const double spacing = second;
    return (std::floor(x / spacing) + 1) * spacing;
}

struct Segment {
    double x;
    QString text;
};

// Lays out a text that begins at x0, its tabs expanded; returns the text runs and where the
// text ends.
double layoutTabbed(const QString& text, double x0, double wc, const QFontMetricsF& metrics,
                    std::vector<Segment>* segments) {
    double x = x0;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\t'))
            continue;
        const QString run = text.mid(runStart, i - runStart);
        if (!run.isEmpty()) {
            if (segments)
                segments->push_back({x, run});
            x += metrics.horizontalAdvance(run);
        }
        if (i < text.size())
            x = wc > 0 ? nextTabStop(x, wc) : x;
        runStart = i + 1;
    }
    return x;
}

// Width of a text with its tabs expanded, measured as if it began at the left edge.
double tabbedWidth(const QString& text, double wc, const QFontMetricsF& metrics) {
    return layoutTabbed(text, 0, wc, metrics, nullptr);
}

// Length of the longest start of `rest` that fits `maxWidth`, at least one character (two when
// that character is the first half of a surrogate pair). The width grows with the length, so a
// binary search finds what dropping the last character one at a time would.
qsizetype fittingLength(const QString& rest, double maxWidth, double wc, const QFontMetricsF& metrics) {
    if (tabbedWidth(rest, wc, metrics) <= maxWidth)
        return rest.size();
    qsizetype low = 1;                // always kept
    qsizetype high = rest.size() - 1; // known to fit or not yet tried
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (tabbedWidth(rest.left(middle), wc, metrics) <= maxWidth)
            low = middle;
        else
            high = middle - 1;
    }
    if (rest.at(low - 1).isHighSurrogate() && low < rest.size())
        low = low > 1 ? low - 1 : low + 1;
    return low;
}

} // namespace

QStringList composeTableLines(const std::vector<std::array<QString, 4>>& columns) {
    QStringList lines;
    lines.reserve(qsizetype(columns.size()) + 2);
    lines << QStringLiteral("Nb de clics - Distance ligne du haut - Distance ligne du milieu - "
                            "Distance ligne du bas")
          << QString(111, QLatin1Char('-'));
    const QString tab(QLatin1Char('\t'));
    for (const auto& cells : columns)
        lines << cells[0] + kSeparator + cells[1] + tab + kSeparator + cells[2] + tab + kSeparator + cells[3];
    return lines;
}

TableLayout tableLayoutFor(QPagedPaintDevice& device) {
    const QFontMetricsF metrics(tableFont(), &device);
    TableLayout layout;
    layout.lineHeight = metrics.size(Qt::TextSingleLine, QStringLiteral("q/[]")).height();
    layout.widestChar = metrics.horizontalAdvance(QLatin1Char('W'));
    const int rows = layout.lineHeight > 0 ? int(device.height() / layout.lineHeight) - 2 : 1;
    layout.rowsPerPage = std::max(1, rows);
    layout.maxWidth = device.width() - kSideMargins;
    layout.leftMargin = kLeftMargin;
    return layout;
}

void PrintTableData(QPagedPaintDevice& device, const QStringList& lines) {
    const QFont font = tableFont();
    const TableLayout layout = tableLayoutFor(device);
    const QFontMetricsF metrics(font, &device);

    paintDeviceJob(device, [&](QPainter& painter) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        int row = 0;
        for (const QString& line : lines) {
            QString rest = line;
            while (!rest.isEmpty()) {
                const qsizetype keep = fittingLength(rest, layout.maxWidth, layout.widestChar, metrics);
                const QString piece = rest.left(keep);
                rest = rest.mid(keep);
                if (row == layout.rowsPerPage) {
                    startNextPage(device);
                    row = 0;
                }
                std::vector<Segment> segments;
                layoutTabbed(piece, layout.leftMargin, layout.widestChar, metrics, &segments);
                const double baseline = row * layout.lineHeight + metrics.ascent();
                for (const Segment& segment : segments)
                    painter.drawText(QPointF(segment.x, baseline), segment.text);
                ++row;
            }
        }
    });
}
