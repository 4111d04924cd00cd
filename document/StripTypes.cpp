#include "document/StripTypes.h"

#include "base/Failure.h"
#include "base/NumberRules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void checkClicksPerTurn(int32_t clicks) {
    if (clicks > kMaxClicksPerTurn)
        throw Failure(QStringLiteral("Le nombre de clics par tour de tourelle (%1) dépasse le maximum "
                                     "de %2 clics")
                          .arg(clicks)
                          .arg(kMaxClicksPerTurn));
}

void checkLabelThickness(double thickness) {
    if (!(thickness >= 0.0 && thickness <= kMaxLabelThickness))
        throw Failure(QStringLiteral("L'épaisseur du support (%1 mm) n'est pas comprise entre 0 et %2 mm")
                          .arg(NumberRules::formatNumber(thickness), NumberRules::formatNumber(kMaxLabelThickness)));
}

void checkTurns(int32_t turns) {
    if (turns < kMinTurns || turns > kMaxTurns)
        throw Failure(QStringLiteral("Le nombre de tours de tourelle (%1) n'est pas compris entre %2 et %3")
                          .arg(turns)
                          .arg(kMinTurns)
                          .arg(kMaxTurns));
}

void checkTableClicks(int32_t clicks, int32_t turns) {
    const qint64 total = qint64(std::max(clicks, 0)) * std::max(turns, 1);
    if (total > kMaxTableClicks)
        throw Failure(QStringLiteral("%1 clics par tour sur %2 tours font %3 clics, au-delà du maximum de %4 "
                                     "clics que le tableau peut tenir")
                          .arg(clicks)
                          .arg(turns)
                          .arg(total)
                          .arg(kMaxTableClicks));
}

bool clickNumberingOf(int value, ClickNumbering& numbering) {
    switch (value) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 10:
        numbering = ClickNumbering(value);
        return true;
    default:
        return false;
    }
}

void checkStripImageHeight(double height) {
    if (height > kMaxStripImageHeight)
        throw Failure(QStringLiteral("La bande demandée serait haute de plus de %1 pixels : la largeur "
                                     "de la bande est trop grande pour ce diamètre de barillet")
                          .arg(kMaxStripImageHeight));
}

void checkLabelFontSize(int32_t size) {
    if (size < 0 || size > kMaxLabelFontSize)
        throw Failure(QStringLiteral("La taille de police %1 n'est pas comprise entre 0 et %2")
                          .arg(size)
                          .arg(kMaxLabelFontSize));
}

void checkLineWidth(int32_t width) {
    if (width < kMinLineWidth || width > kMaxLineWidth)
        throw Failure(QStringLiteral("L'épaisseur de ligne %1 n'est pas comprise entre %2 et %3")
                          .arg(width)
                          .arg(kMinLineWidth)
                          .arg(kMaxLineWidth));
}
