#pragma once

#include "document/DocumentTypes.h"
#include "document/TurretFile.h"
#include "render/StripRenderer.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>

// The three strip parameters, as their fields show them.
enum class StripParameter { Diameter, Width, Clicks };

// What a view of the document is told when the document changes something itself, so that it
// shows the new state: a parameter text the rule put in place of a blank one (the view shows it
// and runs that field's reaction, as for any change of the field), a cell, the number of
// columns, a swatch colour.
class StripDocumentView {
public:
    virtual ~StripDocumentView() = default;
    virtual void parameterFilled(StripParameter parameter, const QString& text) = 0;
    virtual void cellChanged(int column, int row, const QString& text) = 0;
    virtual void columnCountChanged(int count) = 0;
    virtual void swatchChanged(ColourSlot slot, ColourValue colour) = 0;
    // The document now differs from the last load or save, or no longer does.
    virtual void modifiedChanged(bool modified) { (void)modified; }
    // A smaller clicks count would take distances out of the table: `question` says which.
    // True goes on with the new count; false keeps the previous one.
    virtual bool confirmDroppedDistances(const QString& question) {
        (void)question;
        return true;
    }
};

// The geometry the parameters give. The parameter rule writes each value as it gets to it, so a
// rule that fails part way keeps what it had set before the failing step.
struct StripGeometry {
    int32_t clicksPerTurn = 0;
    double turretCircumference = 0.0; // mm
    double stripAspect = 0.0;
    double pixelsPerClick = 0.0;
    double height = 0.0;  // the picture's height before rounding
    int pictureHeight = 0; // rounded, halves to even
};

// What the strip looks like apart from the document: the colours in force, the label font, the
// line settings. The program's settings and the appearance commands own these.
struct StripAppearance {
    StripColours coloursInForce = kDefaultStripColours;
    QString labelFontName;
    int32_t labelFontSize = 0;
    bool labelFontBold = false;
    bool labelFontItalic = false;
    int32_t horizontalLineWidth = 8;
    int32_t verticalLineWidth = 8;
    bool separatorLinesShown = true;
    int separatorLineCount = 1;
};

// The turret document: the three parameter texts (the values of record), the marking direction,
// the click table (row 0 the click numbers, rows 1 to 3 the top, middle and bottom distances,
// one column per click; column 0 is the heading column and holds nothing here), the swatch
// colours, the geometry derived from the parameters, and the current file. Plain data and the
// rules over it: no widget. The main window is a view of it.
class StripDocument {
public:
    StripDocument() = default;
    void setView(StripDocumentView* view) { m_view = view; }

    // ---- Parameters and direction ----
    const QString& text(StripParameter parameter) const { return m_texts[int(parameter)]; }
    // A text as the field now shows it (the view's own changes).
    void setText(StripParameter parameter, const QString& text);
    MarkingDirection direction() const { return m_direction; }
    void setDirection(MarkingDirection direction);

    // ---- The click table ----
    // Number of columns, the heading column included (at least that one).
    int columnCount() const { return int(m_rows[0].size()) + 1; }
    void setColumnCount(int count);
    // A cell's text; empty outside the table.
    QString cell(int column, int row) const;
    // Sets a cell and tells the view; setCellShown takes a change the view already shows.
    void setCell(int column, int row, const QString& text);
    void setCellShown(int column, int row, const QString& text);
    // Row 0 of columns 1 to min(columns, last column): Leftward, column k is click N - k;
    // Rightward, column k is click k - 1.
    void numberClickRow(int columns);
    // Mirrors the distances of the first ClicksPerTurn columns so that each keeps its click count
    // under the other numbering.
    void mirrorDistanceRows();
    // The click a column stands for when the table has `clicks` click columns, in the marking
    // direction: Leftward, column k is click clicks - k; Rightward, click k - 1.
    int clickOfColumn(int column, int clicks) const;
    // The click columns the distances are laid out for (0 before the first count is known).
    int tableClicks() const { return m_tableClicks; }
    // Empties the distance cells of the first ClicksPerTurn columns.
    void emptyDistanceRows();

    // ---- Swatches: the colours the label rows and the lines are drawn in ----
    ColourValue swatch(ColourSlot slot) const { return m_swatches[slot]; }
    void setSwatch(ColourSlot slot, ColourValue colour);

    // ---- Geometry ----
    const StripGeometry& geometry() const { return m_geometry; }
    int32_t clicksPerTurn() const { return m_geometry.clicksPerTurn; }
    // The turret file reader and New set the count before the rule runs: the distance columns
    // then hold that many clicks.
    void setClicksPerTurn(int32_t clicks) {
        m_geometry.clicksPerTurn = clicks;
        m_tableClicks = std::max(0, clicks);
    }

    // The one parameter rule (ApplyStripParameters), in this order: a blank clicks text becomes
    // "2"; ClicksPerTurn is its integer value (within the limit) and numbers the click row; a
    // blank diameter becomes "30" and gives the circumference (π × diameter); a blank width
    // becomes "20", a width of 0 counts as 1, and gives the aspect; a clicks text "0" becomes
    // "1" for the next pass; the clicks text's decimal value gives the pixels per click (0
    // divides by zero); the aspect gives the picture height (within the limit); the swatches take
    // the colours in force (all but the "0 clic" line's); the table gets the clicks count's
    // columns, numbered. A failure ends the rule at its step: what was set stays set.
    //
    // Every distance stays with its click when the count changes: when the table takes its new
    // columns, each distance moves to the column of its click. A smaller count that would leave
    // distances without a column asks the view first, before the rule runs
    // (confirmDroppedDistances); declined, the clicks text goes back to the previous count and
    // the table stays as it was.
    void applyParameters(const StripColours& coloursInForce);

    // The question asked before a smaller count takes distances out of the table, or an empty
    // text when it takes none: the new and the previous count, how many distances and at which
    // clicks.
    QString droppedDistancesQuestion(int clicks) const;

    // The same rule over texts alone, for a document that is not there yet: the geometry these
    // texts would give, or the failure the rule would throw. The texts are trimmed as the fields
    // trim them.
    static StripGeometry geometryFor(const QString& diameter, const QString& width, const QString& clicks);

    // ---- The current file ----
    const QString& currentFilePath() const { return m_currentFilePath; }
    void setCurrentFilePath(const QString& path) { m_currentFilePath = path; }
    // Whether the status shows the current file (false after New, which keeps the path).
    bool fileShown() const { return m_fileShown; }
    void setFileShown(bool shown) { m_fileShown = shown; }
    // Whether the last read met the older layout without the direction line.
    bool legacyFormatLoaded() const { return m_legacyFormatLoaded; }
    void setLegacyFormatLoaded(bool legacy) { m_legacyFormatLoaded = legacy; }

    // ---- Modified: whether the document differs from the last load or save ----
    // Every change of what a turret file holds sets it: a parameter text, the direction, a cell,
    // a swatch colour, and the label font (which the appearance holds: markModified). A load, a
    // save and New clear it once they are done (markUnmodified).
    bool modified() const { return m_modified; }
    void markModified() { setModified(true); }
    void markUnmodified() { setModified(false); }

    // ---- What is drawn and what is saved ----
    // The scene for the renderer: the document's geometry, table and swatches with the
    // appearance. The background and the "0 clic" line come from the colours in force, the
    // label rows and the separator lines from the swatches.
    StripScene scene(MarkingDirection direction, const StripAppearance& appearance) const;

    // The turret file content of the document with the label font of the appearance. The rows
    // are as long as the clicks text says, so that the file always reads back to the same
    // document; a clicks text that is no integer can't make a readable file and throws.
    TurretFileContent content(const StripAppearance& appearance) const;

    // Refuses, before a file replaces the document, a file whose strip could not be drawn: the
    // failure the parameter rule would throw on its texts.
    static void checkDrawable(const TurretFileContent& content);

private:
    void fill(StripParameter parameter, const QString& text);
    void setModified(bool modified);
    // Gives the table `clicks` click columns, each distance at the column of its click.
    void relayoutColumns(int clicks);
    // Asks before a smaller count drops distances; declined, puts the previous count back.
    void confirmClicksChange();

    StripDocumentView* m_view = nullptr;
    std::array<QString, 3> m_texts;
    MarkingDirection m_direction = MarkingDirection::Rightward;
    std::array<QStringList, 4> m_rows; // entry c - 1 is column c
    int m_tableClicks = 0;             // the click columns the distances are laid out for
    StripColours m_swatches{};
    StripGeometry m_geometry;
    QString m_currentFilePath;
    bool m_fileShown = false;
    bool m_legacyFormatLoaded = false;
    bool m_modified = false;
};
