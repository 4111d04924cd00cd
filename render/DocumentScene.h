#pragma once

#include "document/StripDocument.h"
#include "render/StripRenderer.h"

// What the strip looks like apart from the document: the line settings, which the program's
// settings and the appearance commands own.
struct StripAppearance {
    int32_t horizontalLineWidth = 8;
    int32_t verticalLineWidth = 8;
    bool separatorLinesShown = true;
    int separatorLineCount = 1;
};

// The scene for the renderer: the document's geometry, table, swatches and label font with the
// appearance. The background and the "0 clic" line come from the colours in force, the label
// rows and the separator lines from the swatches; the rows hold the first ClicksPerTurn columns.
StripScene sceneOf(const StripDocument& document, MarkingDirection direction, const StripAppearance& appearance);
