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
    scene.clickNumbering = doc.clickNumbering();
    const int n = std::max(0, std::min(g.clicksPerTurn, doc.columnCount() - 1));
    const int total = doc.totalClicks();
    // The table lays out every turn's clicks in the document's direction; the strip's column c
    // is a drum position in the scene's. Until the table takes its counts its columns stand as
    // they are.
    const bool laidOut = doc.tableClicks() == total && total > 0;
    const bool leftward = direction == MarkingDirection::Leftward;
    const auto cellAt = [&](int c, int turn, int r) {
        if (!laidOut)
            return turn == 1 ? doc.cell(c, r) : QString();
        const int click = (leftward ? n - c : c - 1) + (turn - 1) * g.clicksPerTurn;
        return doc.cell(doc.columnOfClick(click, total), r);
    };
    const int turns = laidOut ? std::max(1, g.turns) : 1;
    scene.turns = std::max(1, g.turns);
    scene.laterTurns.resize(size_t(turns - 1));
    for (int t = 1; t <= turns; ++t) {
        auto& rows = t == 1 ? scene.rows : scene.laterTurns[size_t(t - 2)];
        for (int r = 1; r <= 3; ++r) {
            QStringList row;
            row.reserve(n);
            for (int c = 1; c <= n; ++c)
                row << cellAt(c, t, r);
            rows[size_t(r - 1)] = row;
        }
    }
    return scene;
}
