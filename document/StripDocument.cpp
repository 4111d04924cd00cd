#include "document/StripDocument.h"

#include "base/Failure.h"
#include "base/NumberRules.h"

#include <algorithm>
#include <optional>
#include <vector>
#include <numbers>

using NumberRules::trimBlanks;

namespace {

// The texts the rule reads and the defaults it puts in place of blank ones, for a document
// or for texts alone.
struct RuleTexts {
    std::function<QString(StripParameter)> get;
    std::function<void(StripParameter, const QString&)> fill;
};

// The parameter rule, step by step; see StripDocument::applyParameters. `clicksRead` numbers the
// click row once ClicksPerTurn is known; `heightReady` takes the rounded height.
void runParameterRule(StripGeometry& g, const RuleTexts& texts, const std::function<void()>& clicksRead) {
    const auto trimmed = [&texts](StripParameter p) { return trimBlanks(texts.get(p)); };

    if (trimmed(StripParameter::Clicks).isEmpty())
        texts.fill(StripParameter::Clicks, QStringLiteral("2"));
    const int32_t clicks = NumberRules::parseInteger(trimmed(StripParameter::Clicks));
    checkClicksPerTurn(clicks);
    g.clicksPerTurn = clicks;
    clicksRead();

    if (trimmed(StripParameter::Diameter).isEmpty())
        texts.fill(StripParameter::Diameter, QStringLiteral("30"));
    g.turretCircumference =
        NumberRules::parseDecimal(NumberRules::NormaliseDecimal(trimmed(StripParameter::Diameter))) * std::numbers::pi;

    if (trimmed(StripParameter::Width).isEmpty())
        texts.fill(StripParameter::Width, QStringLiteral("20"));
    double w = NumberRules::parseDecimal(NumberRules::NormaliseDecimal(trimmed(StripParameter::Width)));
    if (w == 0.0)
        w = 1.0;
    g.stripAspect = g.turretCircumference / w;

    // "0" clicks become 1 for the next pass; this pass keeps ClicksPerTurn and its numbering at 0.
    if (trimmed(StripParameter::Clicks) == QLatin1String("0"))
        texts.fill(StripParameter::Clicks, QStringLiteral("1"));

    const double clicksValue = NumberRules::parseDecimal(trimmed(StripParameter::Clicks));
    if (clicksValue == 0.0)
        throw Failure::divisionByZero();
    g.pixelsPerClick = kTickRunPixels / clicksValue;

    if (g.stripAspect == 0.0)
        throw Failure::divisionByZero();
    // At the scale where the tick run is the circumference, the cut lines lie the typed width
    // apart.
    g.height = kTickRunPixels / g.stripAspect + kCutLinesBesideWidth;
    checkStripImageHeight(g.height);
    g.pictureHeight = int(NumberRules::roundHalfEven(g.height));
}

// The click columns the rule gives the table for a clicks text: a blank text becomes "2" and
// "0" becomes "1"; nothing for a text the rule refuses (it then fails at its own step).
std::optional<int> columnsForClicksText(const QString& text) {
    const QString t = trimBlanks(text);
    if (t.isEmpty())
        return 2;
    if (t == QLatin1String("0"))
        return 1;
    try {
        const int32_t clicks = NumberRules::parseInteger(t);
        checkClicksPerTurn(clicks);
        return clicks;
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// "60", "30 et 60", "10, 30 et 60"; the first twelve, then "…".
QString clickList(const QList<int>& clicks) {
    constexpr qsizetype kShown = 12;
    QStringList numbers;
    for (qsizetype i = 0; i < clicks.size() && i < kShown; ++i)
        numbers << QString::number(clicks.at(i));
    if (clicks.size() > kShown)
        return numbers.join(QStringLiteral(", ")) + QStringLiteral("…");
    if (numbers.size() == 1)
        return numbers.first();
    const QString last = numbers.takeLast();
    return numbers.join(QStringLiteral(", ")) + QStringLiteral(" et ") + last;
}

} // namespace

void StripDocument::setText(StripParameter parameter, const QString& text) {
    if (m_texts[int(parameter)] == text)
        return;
    m_texts[int(parameter)] = text;
    markModified();
}

void StripDocument::setDirection(MarkingDirection direction) {
    if (m_direction == direction)
        return;
    m_direction = direction;
    markModified();
}

void StripDocument::setModified(bool modified) {
    if (m_modified == modified)
        return;
    m_modified = modified;
    if (m_view)
        m_view->modifiedChanged(modified);
}

void StripDocument::setColumnCount(int count) {
    const int columns = std::max(0, count - 1);
    if (columns == int(m_rows[0].size()))
        return;
    for (QStringList& row : m_rows)
        row.resize(columns);
    if (m_view)
        m_view->columnCountChanged(columns + 1);
}

QString StripDocument::cell(int column, int row) const {
    if (row < 0 || row > 3 || column < 1 || column > int(m_rows[row].size()))
        return QString();
    return m_rows[row].at(column - 1);
}

void StripDocument::setCellShown(int column, int row, const QString& text) {
    if (row < 0 || row > 3 || column < 1 || column > int(m_rows[row].size()))
        return;
    if (m_rows[row].at(column - 1) == text)
        return;
    m_rows[row][column - 1] = text;
    if (row > 0) // row 0 holds the click numbers, which the parameters give
        markModified();
}

void StripDocument::setCell(int column, int row, const QString& text) {
    if (row < 0 || row > 3 || column < 1 || column > int(m_rows[row].size()))
        return;
    if (m_rows[row].at(column - 1) == text)
        return;
    m_rows[row][column - 1] = text;
    if (row > 0)
        markModified();
    if (m_view)
        m_view->cellChanged(column, row, text);
}

void StripDocument::numberClickRow(int columns) {
    const bool leftward = m_direction == MarkingDirection::Leftward;
    const int last = std::min(columns, columnCount() - 1);
    for (int k = 1; k <= last; ++k)
        setCell(k, 0, QString::number(leftward ? clicksPerTurn() - k : k - 1));
}

int StripDocument::clickOfColumn(int column, int clicks) const {
    return m_direction == MarkingDirection::Leftward ? clicks - column : column - 1;
}

void StripDocument::relayoutColumns(int clicks) {
    clicks = std::max(0, clicks);
    const int old = m_tableClicks;
    if (old > 0 && old != clicks) {
        // Each distance by its click under the old count, then back in the column of that click
        // under the new one.
        const int laidOut = std::min(old, columnCount() - 1);
        std::vector<std::array<QString, 3>> byClick(static_cast<size_t>(clicks));
        for (int k = 1; k <= laidOut; ++k) {
            const int click = clickOfColumn(k, old);
            if (click >= 0 && click < clicks)
                for (int r = 1; r <= 3; ++r)
                    byClick[size_t(click)][size_t(r - 1)] = m_rows[r].at(k - 1);
        }
        setColumnCount(clicks + 1);
        for (int k = 1; k <= clicks; ++k) {
            const auto& cells = byClick[size_t(clickOfColumn(k, clicks))];
            for (int r = 1; r <= 3; ++r)
                setCell(k, r, cells[size_t(r - 1)]);
        }
    } else {
        setColumnCount(clicks + 1);
    }
    m_tableClicks = clicks;
}

QString StripDocument::droppedDistancesQuestion(int clicks) const {
    const int old = m_tableClicks;
    if (old <= 0 || clicks >= old)
        return QString();
    QList<int> dropped;
    int distances = 0;
    const int laidOut = std::min(old, columnCount() - 1);
    for (int k = 1; k <= laidOut; ++k) {
        const int click = clickOfColumn(k, old);
        if (click < clicks)
            continue;
        int here = 0;
        for (int r = 1; r <= 3; ++r)
            if (!trimBlanks(m_rows[r].at(k - 1)).isEmpty())
                ++here;
        if (here > 0) {
            dropped << click;
            distances += here;
        }
    }
    if (dropped.isEmpty())
        return QString();
    std::sort(dropped.begin(), dropped.end());
    const QString which = distances == 1 ? QStringLiteral("1 distance, celle du clic %1").arg(clickList(dropped))
                          : dropped.size() == 1
                              ? QStringLiteral("%1 distances, celles du clic %2").arg(distances).arg(clickList(dropped))
                              : QStringLiteral("%1 distances, celles des clics %2").arg(distances).arg(clickList(dropped));
    const QString removed = distances == 1 ? QStringLiteral("elle sera retirée") : QStringLiteral("elles seront retirées");
    return QStringLiteral("Avec %1 clics par tour, le tableau n'a plus de colonne pour %2 : %3 du tableau.\n\n"
                          "Retirer %4, ou annuler et garder %5 clics par tour ?")
        .arg(clicks)
        .arg(which, removed, distances == 1 ? QStringLiteral("cette distance") : QStringLiteral("ces distances"))
        .arg(old);
}

void StripDocument::confirmClicksChange() {
    const std::optional<int> clicks = columnsForClicksText(text(StripParameter::Clicks));
    if (!clicks)
        return;
    const QString question = droppedDistancesQuestion(*clicks);
    if (question.isEmpty() || !m_view || m_view->confirmDroppedDistances(question))
        return;
    fill(StripParameter::Clicks, QString::number(m_tableClicks));
}

void StripDocument::mirrorDistanceRows() {
    const int n = std::max(0, std::min(clicksPerTurn(), columnCount() - 1));
    std::array<QStringList, 3> saved;
    for (int r = 1; r <= 3; ++r)
        saved[r - 1] = m_rows[r].mid(0, n);
    for (int i = 1; i <= n; ++i) {
        for (int r = 1; r <= 3; ++r)
            setCell(i, r, saved[r - 1].at(n - i));
    }
}

void StripDocument::emptyDistanceRows() {
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= clicksPerTurn(); ++c)
            setCell(c, r, QString());
    }
}

void StripDocument::setSwatch(ColourSlot slot, ColourValue colour) {
    if (m_swatches[slot] != colour)
        markModified();
    m_swatches[slot] = colour;
    if (m_view)
        m_view->swatchChanged(slot, colour);
}

void StripDocument::fill(StripParameter parameter, const QString& text) {
    if (m_view)
        m_view->parameterFilled(parameter, text); // the field's reaction sets the text
    else
        setText(parameter, text);
}

void StripDocument::applyParameters(const StripColours& coloursInForce) {
    confirmClicksChange();
    runParameterRule(m_geometry,
                     {[this](StripParameter p) { return text(p); },
                      [this](StripParameter p, const QString& t) { fill(p, t); }},
                     [this] { numberClickRow(clicksPerTurn()); });

    for (ColourSlot slot : {Background, TopRow, MiddleRow, BottomRow, HorizontalLine})
        setSwatch(slot, coloursInForce[slot]);

    const int32_t columns = NumberRules::parseInteger(text(StripParameter::Clicks));
    checkClicksPerTurn(columns);
    // The table takes its columns last, each distance in the column of its click.
    relayoutColumns(columns);
    // Columns the table has just gained get their click numbers too.
    numberClickRow(clicksPerTurn());
}

StripGeometry StripDocument::geometryFor(const QString& diameter, const QString& width, const QString& clicks) {
    // The fields trim their texts as they are set.
    std::array<QString, 3> texts{trimBlanks(diameter), trimBlanks(width), trimBlanks(clicks)};
    StripGeometry g;
    runParameterRule(g,
                     {[&texts](StripParameter p) { return texts[int(p)]; },
                      [&texts](StripParameter p, const QString& t) { texts[int(p)] = t; }},
                     [] {});
    checkClicksPerTurn(NumberRules::parseInteger(texts[int(StripParameter::Clicks)]));
    return g;
}

StripScene StripDocument::scene(MarkingDirection direction, const StripAppearance& a) const {
    StripScene scene;
    scene.width = kStripImageWidth;
    scene.height = m_geometry.pictureHeight;
    scene.clicks = m_geometry.clicksPerTurn;
    scene.pixelsPerClick = m_geometry.pixelsPerClick;
    scene.direction = direction;
    scene.colours[Background] = a.coloursInForce[Background];
    for (ColourSlot slot : {TopRow, MiddleRow, BottomRow, HorizontalLine})
        scene.colours[slot] = m_swatches[slot];
    scene.colours[VerticalLine] = a.coloursInForce[VerticalLine];
    scene.labelFont = labelFontFor(a.labelFontName, a.labelFontSize, a.labelFontBold, a.labelFontItalic);
    scene.horizontalLineWidth = a.horizontalLineWidth;
    scene.verticalLineWidth = a.verticalLineWidth;
    scene.separatorLinesShown = a.separatorLinesShown;
    scene.separatorLineCount = a.separatorLineCount;
    const int n = std::max(0, std::min(m_geometry.clicksPerTurn, columnCount() - 1));
    for (int r = 1; r <= 3; ++r)
        scene.rows[r - 1] = m_rows[r].mid(0, n);
    return scene;
}

TurretFileContent StripDocument::content(const StripAppearance& a) const {
    TurretFileContent content;
    content.direction = m_direction;
    content.diameter = text(StripParameter::Diameter);
    content.width = text(StripParameter::Width);
    content.clicks = text(StripParameter::Clicks);
    content.clicksPerTurn = NumberRules::parseInteger(content.clicks);
    checkClicksPerTurn(content.clicksPerTurn);
    content.fontName = a.labelFontName;
    content.fontSize = a.labelFontSize;
    content.fontSizeText = QString::number(a.labelFontSize);
    content.bold = a.labelFontBold;
    content.italic = a.labelFontItalic;
    content.colours = m_swatches;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= content.clicksPerTurn; ++c)
            content.rows[r - 1].append(cell(c, r));
    }
    return content;
}

void StripDocument::checkDrawable(const TurretFileContent& content) {
    geometryFor(content.diameter, content.width, content.clicks);
}
