#include "render/DocumentScene.h"

#include <algorithm>

StripScene sceneOf(const StripDocument& doc, MarkingDirection direction, const StripAppearance& a) {
    const StripGeometry& g = doc.geometry();
    StripScene scene;
    scene.width = kStripImageWidth;
    scene.height = g.pictureHeight;
    scene.clicks = g.clicksPerTurn;
    scene.pixelsPerClick = g.pixelsPerClick;
    scene.direction = direction;
    scene.colours[Background] = doc.coloursInForce()[Background];
    for (ColourSlot slot : {TopRow, MiddleRow, BottomRow, HorizontalLine})
        scene.colours[slot] = doc.swatch(slot);
    scene.colours[VerticalLine] = doc.coloursInForce()[VerticalLine];
    const LabelFont& f = doc.labelFont();
    scene.labelFont = labelFontFor(f.name, f.size, f.bold, f.italic);
    scene.horizontalLineWidth = a.horizontalLineWidth;
    scene.verticalLineWidth = a.verticalLineWidth;
    scene.separatorLinesShown = a.separatorLinesShown;
    scene.separatorLineCount = a.separatorLineCount;
    const int n = std::max(0, std::min(g.clicksPerTurn, doc.columnCount() - 1));
    for (int r = 1; r <= 3; ++r) {
        QStringList row;
        row.reserve(n);
        for (int c = 1; c <= n; ++c)
            row << doc.cell(c, r);
        scene.rows[r - 1] = row;
    }
    return scene;
}
