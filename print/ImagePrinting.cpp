#include "print/ImagePrinting.h"

#include "base/Failure.h"
#include "base/NumberRules.h"
#include "print/CalibrationPattern.h"
#include "print/DeviceJob.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <climits>
#include <cmath>

namespace {

// Nearest integer to an extended-precision value, halves to the even neighbour, done in long
// double so that a product that is exactly a half is not first rounded to a double.
long double roundHalfEvenExtended(long double value) {
    const long double below = std::floor(value);
    const long double fraction = value - below;
    if (fraction > 0.5L)
        return below + 1.0L;
    if (fraction < 0.5L)
        return below;
    return std::fmod(below, 2.0L) == 0.0L ? below : below + 1.0L;
}

int scaledSide(int side, double factor) {
    const long double product = static_cast<long double>(side) * static_cast<long double>(factor);
    const long double rounded = roundHalfEvenExtended(product);
    if (!(rounded <= INT_MAX / 2 && rounded >= INT_MIN / 2))
        throw Failure(QStringLiteral("Le coefficient d'impression %1 donne une image trop grande pour "
                                     "être imprimée. Vérifiez la calibration de l'imprimante "
                                     "(menu « Fichier > Calibrer l'impression... »).")
                          .arg(NumberRules::formatNumber(factor)));
    return static_cast<int>(rounded);
}

QString millimetres(double devicePixels, int dotsPerInch) {
    const double mm = dotsPerInch > 0 ? devicePixels * 25.4 / dotsPerInch : 0.0;
    return NumberRules::formatRounded(mm, 1);
}

} // namespace

QRect scaledTargetRect(QSize picture, double factor) {
    return QRect(0, 0, scaledSide(picture.width(), factor), scaledSide(picture.height(), factor));
}

void checkPrintable(QSize picture, double factor) {
    if (!std::isfinite(factor) || factor <= 0.0)
        throw Failure(QStringLiteral("L'imprimante n'est pas calibrée : le coefficient d'impression "
                                     "vaut %1. Calibrez-la d'abord avec le menu « Fichier > Calibrer "
                                     "l'impression... ».")
                          .arg(std::isfinite(factor) ? NumberRules::formatNumber(factor)
                                                     : QStringLiteral("une valeur incorrecte")));
    checkSomethingToPrint(picture);
}

void checkSomethingToPrint(QSize picture) {
    if (picture.width() < 1 || picture.height() < 1)
        throw Failure(QStringLiteral("Il n'y a rien à imprimer : le graphique a été effacé par une "
                                     "modification. Appuyez sur « Mise à jour du graphique », puis "
                                     "imprimez à nouveau."));
}

bool fitsPrintableArea(QRect target, QPagedPaintDevice& device) {
    return target.left() >= 0 && target.top() >= 0 && target.right() < device.width() &&
           target.bottom() < device.height();
}

QString oversizeQuestion(QRect target, QPagedPaintDevice& device) {
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    return QStringLiteral("La bande imprimée mesure %1 × %2 mm, mais la zone imprimable de la page "
                          "ne mesure que %3 × %4 mm : ce qui dépasse de la page sera perdu.\n\n"
                          "Imprimer quand même ?")
        .arg(millimetres(target.width(), dpiX), millimetres(target.height(), dpiY),
             millimetres(device.width(), dpiX), millimetres(device.height(), dpiY));
}

bool fitsLandscapeInstead(QRect target, QPagedPaintDevice& device) {
    QPageLayout layout = device.pageLayout();
    if (layout.orientation() != QPageLayout::Portrait || fitsPrintableArea(target, device))
        return false;
    layout.setOrientation(QPageLayout::Landscape);
    const QRect area = layout.paintRectPixels(device.logicalDpiX());
    return target.left() >= 0 && target.top() >= 0 && target.width() <= area.width() &&
           target.height() <= area.height();
}

double PaperScale::difference() const {
    if (!std::isfinite(across) || !std::isfinite(along) || across <= 0.0 || along <= 0.0)
        return 0.0;
    return along / across - 1.0;
}

bool pageIsLandscape(const QPaintDevice* device) {
    const auto* paged = dynamic_cast<const QPagedPaintDevice*>(device);
    return paged && paged->pageLayout().orientation() == QPageLayout::Landscape;
}

namespace {

// What the landscape question adds for a printer whose two axes differ: which axis the strip
// then runs along, and by how much its scale differs from the portrait one.
QString axisNote(const PaperScale& scale) {
    const double share = scale.difference();
    if (std::abs(share) <= kAxesDifferBeyond)
        return QString();
    return QStringLiteral(" Votre imprimante n'imprime pas à la même échelle dans les deux sens du "
                          "papier : en paysage, la bande suit le sens d'avance du papier et sera "
                          "imprimée avec le coefficient mesuré dans ce sens, %1, soit %2 % de %3 "
                          "que dans le sens travers (%4).")
        .arg(NumberRules::formatRounded(scale.along, 4), NumberRules::formatRounded(std::abs(share) * 100.0, 2),
             share > 0 ? QStringLiteral("plus") : QStringLiteral("moins"),
             NumberRules::formatRounded(scale.across, 4));
}

} // namespace

QString landscapeQuestion(QRect target, QPagedPaintDevice& device, const PaperScale& scale) {
    const int dpiX = device.logicalDpiX();
    const int dpiY = device.logicalDpiY();
    return QStringLiteral("La bande imprimée mesure %1 × %2 mm, mais la zone imprimable de la page en "
                          "portrait ne mesure que %3 × %4 mm. Elle tient sur la même feuille en "
                          "paysage, à sa taille réelle.%5\n\n"
                          "Imprimer en paysage, imprimer quand même en portrait (ce qui dépasse de la "
                          "page sera perdu), ou ne pas imprimer ?")
        .arg(millimetres(target.width(), dpiX), millimetres(target.height(), dpiY),
             millimetres(device.width(), dpiX), millimetres(device.height(), dpiY), axisNote(scale));
}

QStringList landscapeAnswers() {
    return {QStringLiteral("Imprimer en paysage"), QStringLiteral("Imprimer quand même"),
            QStringLiteral("Non")};
}

void printImageOnDevice(QPagedPaintDevice& device, const QImage& picture, double factor) {
    checkPrintable(picture.size(), factor);
    const QRect target = scaledTargetRect(picture.size(), factor);
    paintDeviceJob(device, [&](QPainter& painter) {
        // Nearest pixel: each picture pixel becomes a sharp block of device pixels. Print engines
        // that write PDF (files and CUPS queues) would otherwise store the picture as JPEG, whose
        // artefacts grey the edges of thin ticks.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawImage(target, picture);
    });
}

void printSceneOnDevice(QPagedPaintDevice& device, QSize picture, double factor,
                        const std::function<void(QPainter&, double factor)>& draw) {
    checkPrintable(picture, factor);
    const QRect target = scaledTargetRect(picture, factor);
    paintDeviceJob(device, [&](QPainter& painter) {
        painter.setClipRect(target);
        painter.scale(double(target.width()) / picture.width(), double(target.height()) / picture.height());
        draw(painter, factor);
    });
}

namespace {

constexpr double kLabelGapMm = 4.0;      // between the picture, the scale and the caption
constexpr double kCaptionHeightMm = 3.0; // the caption's letters
constexpr double kCaptionLineMm = 4.5;   // its line

} // namespace

PrintedLabels printLabelledSceneOnDevice(QPagedPaintDevice& device, QSize picture, double factor,
                                         const std::function<void(QPainter&, double factor)>& draw,
                                         const PageLabels& labels) {
    checkPrintable(picture, factor);
    const QRect target = scaledTargetRect(picture, factor);
    const double sx = double(target.width()) / picture.width();
    const double sy = double(target.height()) / picture.height();
    // The room below the picture, in picture pixels: the printable area's bottom and right edges
    // brought back to the picture's scale.
    const double bottom = device.height() / sy;
    const double right = device.width() / sx;
    // Millimetres on paper for the labels: the calibrated scale when there is one, the device's
    // own otherwise (a caption alone).
    const double mm = labels.millimetre > 0.0 && std::isfinite(labels.millimetre)
                          ? labels.millimetre
                          : device.logicalDpiX() / 25.4 / sx;
    PrintedLabels printed;
    double y = picture.height() + kLabelGapMm * mm;
    VerificationScale scale;
    if (labels.millimetre > 0.0 && std::isfinite(labels.millimetre) &&
        y + kMillimetreScaleHeightMm * mm <= bottom && 4 + kMillimetreScaleWidthMm * mm <= right) {
        scale.millimetre = labels.millimetre;
        scale.left = 4;
        scale.top = int(std::ceil(y));
        printed.scale = true;
        y = scale.top + (kMillimetreScaleHeightMm + kLabelGapMm) * mm;
    }
    const bool caption = !labels.caption.isEmpty() && y + kCaptionLineMm * mm <= bottom;
    printed.caption = caption;

    paintDeviceJob(device, [&](QPainter& painter) {
        painter.scale(sx, sy);
        painter.save();
        painter.setClipRect(QRectF(0, 0, picture.width(), picture.height()));
        draw(painter, factor);
        painter.restore();
        if (printed.scale)
            paintMillimetreScale(painter, scale);
        if (caption) {
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(std::max(1, int(std::lround(kCaptionHeightMm * mm))));
            font.setKerning(false);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QFontMetricsF metrics(font, painter.device());
            // A long line is shortened in the middle to stay on the page.
            const double width = right - 4;
            const QString line = metrics.elidedText(labels.caption, Qt::ElideMiddle, width);
            painter.drawText(QRectF(4, y, width, kCaptionLineMm * mm), Qt::AlignLeft | Qt::AlignTop, line);
        }
    });
    return printed;
}
