#include "render/SvgExport.h"

#include "base/Failure.h"
#include "base/FileBytes.h"
#include "base/NumberRules.h"
#include "render/SurveyFrame.h"

#include <QBuffer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <functional>

namespace {

// Numbers of the file's own geometry: a dot for the decimal mark whatever the locale, enough
// digits for a thousandth of a millimetre.
QByteArray number(double value) {
    return QByteArray::number(value, 'g', 10);
}

// A paint device that hands every drawing to another painter, texts turned into their glyphs'
// outlines: the SVG generator writes texts as text elements, which a cutter or an engraver
// without the font cannot follow.
class OutlineEngine : public QPaintEngine {
public:
    explicit OutlineEngine(QPainter& target) : QPaintEngine(AllFeatures), m_target(target) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            m_target.setPen(state.pen());
        if (dirty & DirtyBrush)
            m_target.setBrush(state.brush());
        if (dirty & DirtyBrushOrigin)
            m_target.setBrushOrigin(state.brushOrigin());
        if (dirty & DirtyTransform)
            m_target.setTransform(state.transform());
        if (dirty & DirtyFont)
            m_target.setFont(state.font());
        if (dirty & DirtyHints)
            m_target.setRenderHints(state.renderHints());
        if (dirty & DirtyOpacity)
            m_target.setOpacity(state.opacity());
    }

    void drawRects(const QRectF* rects, int count) override { m_target.drawRects(rects, count); }
    void drawLines(const QLineF* lines, int count) override { m_target.drawLines(lines, count); }
    void drawPath(const QPainterPath& path) override { m_target.drawPath(path); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (mode == PolylineMode)
            m_target.drawPolyline(points, count);
        else
            m_target.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawPoints(const QPointF* points, int count) override { m_target.drawPoints(points, count); }
    void drawEllipse(const QRectF& rect) override { m_target.drawEllipse(rect); }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override {
        m_target.drawPixmap(r, pixmap, source);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        m_target.drawImage(r, image, source, flags);
    }
    // Texts go through the base engine, which fills each glyph's outline as a path.

private:
    QPainter& m_target;
};

class OutlineDevice : public QPaintDevice {
public:
    explicit OutlineDevice(QPainter& target) : m_target(target), m_engine(target) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        const QPaintDevice* device = m_target.device();
        switch (metric) {
        case PdmWidth:
            return device->width();
        case PdmHeight:
            return device->height();
        case PdmWidthMM:
            return device->widthMM();
        case PdmHeightMM:
            return device->heightMM();
        case PdmNumColors:
            return device->colorCount();
        case PdmDepth:
            return device->depth();
        case PdmDpiX:
            return device->logicalDpiX();
        case PdmDpiY:
            return device->logicalDpiY();
        case PdmPhysicalDpiX:
            return device->physicalDpiX();
        case PdmPhysicalDpiY:
            return device->physicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QPainter& m_target;
    mutable OutlineEngine m_engine;
};

// Resolution the generator is told: it only sizes the fonts given in points.
constexpr int kResolution = 1200;

// The elements the SVG generator writes for one drawing, without its document around them.
QByteArray svgBody(const QRectF& viewBox, bool textAsOutlines, const std::function<void(QPainter&)>& draw) {
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setResolution(kResolution);
    generator.setSize(QSize(std::max(1, int(std::ceil(viewBox.width() * kResolution / 25.4))),
                            std::max(1, int(std::ceil(viewBox.height() * kResolution / 25.4)))));
    generator.setViewBox(viewBox);
    QPainter painter;
    if (!painter.begin(&generator))
        throw Failure(QStringLiteral("Impossible de préparer le document SVG"));
    if (textAsOutlines) {
        OutlineDevice outlines(painter);
        QPainter outlinePainter(&outlines);
        draw(outlinePainter);
        outlinePainter.end();
    } else {
        draw(painter);
    }
    painter.end();
    const qsizetype start = svg.indexOf("</defs>");
    const qsizetype stop = svg.lastIndexOf("</svg>");
    if (start < 0 || stop < start)
        throw Failure(QStringLiteral("Impossible de préparer le document SVG"));
    return svg.mid(start + 7, stop - start - 7).trimmed();
}

QByteArray group(const char* id, const QByteArray& body) {
    return QByteArray("<g id=\"") + id + "\">\n" + body + "\n</g>\n";
}

} // namespace

namespace SvgExport {

QByteArray stripSvg(const StripScene& scene, bool surveyFrame, const PdfCaption& caption,
                    bool textAsOutlines) {
    if (scene.width <= 40 || scene.height < 1)
        throw Failure(QStringLiteral("Il n'y a pas de bande à exporter"));
    const double mmPerPixel = PdfExport::millimetresPerPixel(scene, caption);
    if (!std::isfinite(mmPerPixel) || mmPerPixel <= 0.0)
        throw Failure(QStringLiteral("Le diamètre du barillet (%1 mm) ne permet pas d'exporter la bande")
                          .arg(NumberRules::formatNumber(caption.diameterMm)));
    const double widthMm = scene.width * mmPerPixel;
    const double heightMm = scene.height * mmPerPixel;
    const QRectF viewBox(0.0, 0.0, widthMm, heightMm);

    QByteArray groups;
    if (surveyFrame) {
        groups += group("trame", svgBody(viewBox, textAsOutlines, [&](QPainter& painter) {
                            paintSurveyFrame(painter, scene, mmPerPixel);
                        }));
    } else {
        struct Part {
            const char* id;
            unsigned parts;
        };
        const Part parts[] = {{"fond", StripBackground},         {"ligne-0-clic", StripZeroLine},
                              {"reperes", StripCarets},          {"numeros-clics", StripClickNumbers},
                              {"distances-haut", StripTopRow},   {"distances-milieu", StripMiddleRow},
                              {"distances-bas", StripBottomRow}, {"lignes-separation", StripSeparatorLines}};
        for (const Part& part : parts)
            groups += group(part.id, svgBody(viewBox, textAsOutlines, [&](QPainter& painter) {
                                paintStripParts(painter, scene, mmPerPixel, part.parts);
                            }));
    }
    // The cut lines are the picture's rows 1 and H - 2; the outline runs through their centres.
    const double top = 1.5 * mmPerPixel;
    const double bottom = (scene.height - 1.5) * mmPerPixel;
    groups += group("contour", "<rect x=\"0\" y=\"" + number(top) + "\" width=\"" + number(widthMm) +
                                   "\" height=\"" + number(bottom - top) +
                                   "\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"0.1\"/>");

    const QString title = caption.fileName.isEmpty() ? QStringLiteral("Bande de tourelle") : caption.fileName;
    QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                     number(widthMm) + "mm\" height=\"" + number(heightMm) + "mm\" viewBox=\"0 0 " +
                     number(widthMm) + " " + number(heightMm) + "\">\n";
    svg += "<title>" + title.toHtmlEscaped().toUtf8() + "</title>\n";
    // Nothing is drawn beyond the strip's ends, as on paper.
    svg += "<defs><clipPath id=\"bande\"><rect x=\"0\" y=\"0\" width=\"" + number(widthMm) + "\" height=\"" +
           number(heightMm) + "\"/></clipPath></defs>\n";
    svg += "<g clip-path=\"url(#bande)\">\n" + groups + "</g>\n</svg>\n";
    return svg;
}

QString svgFilePath(const QString& chosen) {
    return PdfExport::exportFilePath(chosen, QStringLiteral(".svg"));
}

} // namespace SvgExport

void exportStripSvg(const QString& path, const StripScene& scene, bool surveyFrame, const PdfCaption& caption,
                    bool textAsOutlines) {
    FileBytes::writeSafely(path, SvgExport::stripSvg(scene, surveyFrame, caption, textAsOutlines));
}
