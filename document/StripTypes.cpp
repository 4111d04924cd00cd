#include "document/StripTypes.h"

#include "base/Failure.h"
#include "base/NumberRules.h"

#include <cmath>
#include <numbers>

void checkClicksPerTurn(int32_t clicks) {
    if (clicks > kMaxClicksPerTurn)
        throw Failure(QStringLiteral("Le nombre de clics par tour de tourelle (%1) dépasse le maximum "
                                     "de %2 clics")
                          .arg(clicks)
                          .arg(kMaxClicksPerTurn));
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
