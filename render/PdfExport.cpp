#include "render/PdfExport.h"

#include "base/Failure.h"
#include "base/FileBytes.h"
#include "base/NumberRules.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <numbers>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

using PdfExport::kRulerMm;

constexpr int kResolution = 1200; // device pixels per inch of the PDF page
constexpr double kDevicePerMm = kResolution / 25.4;

constexpr double kA4ShortMm = 210.0;
constexpr double kA4LongMm = 297.0;

// Room under the strip: gap, ruler with its numbers, gap, caption line.
constexpr double kGapMm = 6.0;
constexpr double kRulerHeightMm = 9.0;
constexpr double kCaptionHeightMm = 5.0;
constexpr double kBelowStripMm = kGapMm + kRulerHeightMm + kGapMm + kCaptionHeightMm;

// Millimetres to a tenth, in the number text the windows show.
QString millimetres(double value) {
    return NumberRules::formatRounded(value, 1);
}

QString numberText(double value) {
    return NumberRules::formatNumber(value);
}

// A rectangle given in millimetres from the usable area's top-left corner, in device pixels.
QRectF mmRect(double x, double y, double width, double height) {
    return QRectF(x * kDevicePerMm, y * kDevicePerMm, width * kDevicePerMm, height * kDevicePerMm);
}

QFont captionFont(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, int(std::lround(points / 72.0 * kResolution))));
    font.setKerning(false);
    return font;
}

// A ruler of kRulerMm millimetres with its left end at x, its marks hanging from y: a mark
// every millimetre, longer ones every 5 and 10 mm, the centimetres numbered under them.
void drawRuler(QPainter& painter, double x, double y) {
    const double line = 0.12; // stroke width, mm
    const QColor ink(Qt::black);
    painter.fillRect(mmRect(x - line / 2, y, kRulerMm + line, line), ink);
    painter.setFont(captionFont(6));
    painter.setPen(ink);
    const QFontMetricsF metrics(painter.font(), painter.device());
    for (int mm = 0; mm <= int(kRulerMm); ++mm) {
        const double length = mm % 10 == 0 ? 4.0 : mm % 5 == 0 ? 3.0 : 2.0;
        painter.fillRect(mmRect(x + mm - line / 2, y, line, length), ink);
        if (mm % 10 == 0) {
            const QString number = QString::number(mm / 10);
            const double width = metrics.horizontalAdvance(number);
            painter.drawText(
                QPointF((x + mm) * kDevicePerMm - width / 2, (y + 4.5) * kDevicePerMm + metrics.ascent()),
                number);
        }
    }
    const QString unit = QStringLiteral("cm");
    painter.drawText(
        QPointF((x + kRulerMm + 2.0) * kDevicePerMm, (y + 4.5) * kDevicePerMm + metrics.ascent()), unit);
}

// Asks PDF viewers to print the page at its own size, without fitting it to the paper.
QByteArray withoutPrintScaling(const QByteArray& pdf) {
    try {
        QPDF document;
        document.processMemoryFile("bande.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFObjectHandle root = document.getRoot();
        QPDFObjectHandle preferences = root.getKey("/ViewerPreferences");
        if (!preferences.isDictionary()) {
            preferences = QPDFObjectHandle::newDictionary();
            root.replaceKey("/ViewerPreferences", preferences);
        }
        preferences.replaceKey("/PrintScaling", QPDFObjectHandle::newName("/None"));
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& error) {
        throw Failure(QStringLiteral("Impossible de préparer le document PDF : %1")
                          .arg(QString::fromUtf8(error.what())));
    }
}

} // namespace

QString stripCaptionText(const PdfCaption& caption, const QDate& date) {
    const QString direction = caption.direction == MarkingDirection::Leftward
                                  ? QStringLiteral("vers la gauche")
                                  : QStringLiteral("vers la droite");
    const QString file = caption.fileName.isEmpty() ? QStringLiteral("sans nom") : caption.fileName;
    const QString turns = caption.turns > 1 ? QStringLiteral(" sur %1 tours").arg(caption.turns) : QString();
    const QString diameter =
        caption.thicknessMm > 0.0
            ? QStringLiteral("%1 mm (support %2 mm)").arg(numberText(caption.diameterMm), numberText(caption.thicknessMm))
            : QStringLiteral("%1 mm").arg(numberText(caption.diameterMm));
    return QStringLiteral("%1 – diamètre %2 – largeur %3 mm – %4 clics par tour%5 – marquage %6 – %7")
        .arg(file, diameter, numberText(caption.stripWidthMm))
        .arg(caption.clicksPerTurn)
        .arg(turns, direction, date.toString(QStringLiteral("dd/MM/yyyy")));
}

namespace PdfExport {

double millimetresPerPixel(const StripScene& scene, const PdfCaption& caption) {
    return (caption.diameterMm + caption.thicknessMm) * std::numbers::pi / double(scene.width - 40);
}

QByteArray stripPdf(const StripScene& scene, bool surveyFrame, const PdfCaption& caption) {
    if (scene.width <= 40 || scene.height < 1)
        throw Failure(QStringLiteral("Il n'y a pas de bande à exporter"));
    const double mmPerPixel = millimetresPerPixel(scene, caption);
    if (!std::isfinite(mmPerPixel) || mmPerPixel <= 0.0)
        throw Failure(QStringLiteral("Le diamètre du barillet (%1 mm) ne permet pas d'exporter la bande")
                          .arg(numberText(caption.diameterMm)));
    const double stripWidthMm = scene.width * mmPerPixel;
    const double stripHeightMm = scene.height * mmPerPixel;
    const double neededWidthMm = std::max(stripWidthMm, kRulerMm + 10.0);
    const double neededHeightMm = stripHeightMm + kBelowStripMm;

    const double portraitWidth = kA4ShortMm - 2 * kMarginMm;
    const double landscapeWidth = kA4LongMm - 2 * kMarginMm;
    const bool landscape = neededWidthMm > portraitWidth;
    const double usableWidth = landscape ? landscapeWidth : portraitWidth;
    const double usableHeight = (landscape ? kA4ShortMm : kA4LongMm) - 2 * kMarginMm;
    if (neededWidthMm > landscapeWidth)
        throw Failure(
            QStringLiteral("La bande mesure %1 mm de long : elle dépasse la largeur utile d'une page A4 "
                           "à l'italienne (%2 mm), le PDF n'est pas créé")
                .arg(millimetres(stripWidthMm), millimetres(landscapeWidth)));
    if (neededHeightMm > usableHeight)
        throw Failure(
            QStringLiteral("La bande mesure %1 mm de large : elle dépasse la hauteur utile d'une page A4 "
                           "(%2 mm), le PDF n'est pas créé")
                .arg(millimetres(stripHeightMm), millimetres(usableHeight - kBelowStripMm)));

    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Korvane"));
        writer.setTitle(caption.fileName.isEmpty() ? QStringLiteral("Bande de tourelle") : caption.fileName);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                        QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Failure(QStringLiteral("Impossible de préparer le document PDF"));
        const double factor = mmPerPixel * kDevicePerMm;
        if (surveyFrame)
            paintSurveyFrame(painter, scene, factor);
        else
            paintStrip(painter, scene, factor);

        const double rulerTop = stripHeightMm + kGapMm;
        drawRuler(painter, 0.0, rulerTop);

        painter.setFont(captionFont(8));
        painter.setPen(Qt::black);
        const QFontMetricsF metrics(painter.font(), painter.device());
        // A long file name is shortened in the middle to keep the line on the page.
        const QString line = metrics.elidedText(stripCaptionText(caption, QDate::currentDate()),
                                                Qt::ElideMiddle, usableWidth * kDevicePerMm);
        painter.drawText(QPointF(0.0, (rulerTop + kRulerHeightMm + kGapMm) * kDevicePerMm + metrics.ascent()),
                         line);
        painter.end();
    }
    return withoutPrintScaling(pdf);
}

QString pdfFilePath(const QString& chosen) {
    return exportFilePath(chosen, QStringLiteral(".pdf"));
}

QString exportFilePath(const QString& chosen, const QString& extension) {
    const QFileInfo info(chosen);
    QString name = info.fileName();
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.back().isSpace()))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("bande");
    if (!name.endsWith(extension, Qt::CaseInsensitive))
        name += extension;
    return QDir(info.absolutePath()).filePath(name);
}

} // namespace PdfExport

void exportStripPdf(const QString& path, const StripScene& scene, bool surveyFrame,
                    const PdfCaption& caption) {
    FileBytes::writeSafely(path, PdfExport::stripPdf(scene, surveyFrame, caption));
}
