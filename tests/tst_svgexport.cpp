#include "base/Failure.h"
#include "render/SvgExport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <numbers>

// The true-size SVG export, read back by a real SVG renderer and as XML.
namespace {

constexpr int kW = 977;
constexpr int kDpi = 600;
constexpr double kPixelsPerMm = kDpi / 25.4;

StripScene scene(double diameter, double width, int clicks) {
    StripScene s;
    s.width = kW;
    const double aspect = diameter * std::numbers::pi / width;
    s.height = int(std::nearbyint((kW - 40) / aspect)) + 3;
    s.clicks = clicks;
    s.pixelsPerClick = double(kW - 40) / clicks;
    s.direction = MarkingDirection::Leftward;
    s.colours[Background] = 0x00FFFFFF;
    s.labelFont = labelFontFor(QStringLiteral("Arial"), 12, false, false);
    for (int c = 1; c <= clicks; ++c) {
        s.rows[0].append(QString::number(300 + c));
        s.rows[2].append(c % 2 ? QString::number(100 + c) : QString());
    }
    return s;
}

PdfCaption caption(double diameter, double width, int clicks) {
    return {diameter, width, clicks, MarkingDirection::Leftward, QStringLiteral("essai.clc")};
}

// The ids of the groups, and whether a text element is there.
struct Structure {
    QStringList groups;
    bool hasText = false;
    QString width, height, viewBox;
};

Structure structureOf(const QByteArray& svg) {
    Structure s;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("svg") && s.width.isEmpty()) {
            s.width = xml.attributes().value(QStringLiteral("width")).toString();
            s.height = xml.attributes().value(QStringLiteral("height")).toString();
            s.viewBox = xml.attributes().value(QStringLiteral("viewBox")).toString();
        } else if (xml.name() == QStringLiteral("g") && xml.attributes().hasAttribute(QStringLiteral("id"))) {
            s.groups << xml.attributes().value(QStringLiteral("id")).toString();
        } else if (xml.name() == QStringLiteral("text")) {
            s.hasText = true;
        }
    }
    if (xml.hasError())
        s.groups = QStringList{QStringLiteral("XML error: ") + xml.errorString()};
    return s;
}

// The SVG rendered at kDpi by rsvg-convert; a null image when the tool is missing or fails.
QImage render(const QTemporaryDir& dir, const QByteArray& svg) {
    const QString in = dir.filePath(QStringLiteral("bande.svg"));
    const QString out = dir.filePath(QStringLiteral("bande.png"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
        return {};
    file.close();
    const int code = QProcess::execute(QStringLiteral("rsvg-convert"),
                                       {QStringLiteral("-d"), QString::number(kDpi), QStringLiteral("-p"),
                                        QString::number(kDpi), QStringLiteral("-b"), QStringLiteral("white"),
                                        QStringLiteral("-o"), out, in});
    return code == 0 ? QImage(out).convertToFormat(QImage::Format_RGB32) : QImage();
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// The bounding box of the outline's red pixels.
QRect redBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (isRed(row[x]))
                box = box.united(QRect(x, y, 1, 1));
    }
    return box;
}

} // namespace

class TestSvgExport : public QObject {
    Q_OBJECT

private slots:
    // Every part is a group of its own, named, in drawing order, the outline to cut last; the
    // document is in millimetres with a user unit of one millimetre; texts are text elements,
    // or outlines only when asked.
    void structure_data() {
        QTest::addColumn<bool>("surveyFrame");
        QTest::addColumn<bool>("outlines");
        QTest::addColumn<QStringList>("groups");
        const QStringList strip{QStringLiteral("fond"),           QStringLiteral("ligne-0-clic"),
                                QStringLiteral("reperes"),        QStringLiteral("numeros-clics"),
                                QStringLiteral("distances-haut"), QStringLiteral("distances-milieu"),
                                QStringLiteral("distances-bas"),  QStringLiteral("lignes-separation"),
                                QStringLiteral("contour")};
        const QStringList frame{QStringLiteral("trame"), QStringLiteral("contour")};
        QTest::newRow("strip, texts") << false << false << strip;
        QTest::newRow("strip, outlines") << false << true << strip;
        QTest::newRow("survey frame, texts") << true << false << frame;
        QTest::newRow("survey frame, outlines") << true << true << frame;
    }
    void structure() {
        QFETCH(bool, surveyFrame);
        QFETCH(bool, outlines);
        QFETCH(QStringList, groups);
        const StripScene s = scene(30.0, 20.0, 40);
        const Structure got =
            structureOf(SvgExport::stripSvg(s, surveyFrame, caption(30.0, 20.0, 40), outlines));
        QCOMPARE(got.groups, groups);
        QCOMPARE(got.hasText, !outlines);
        const double widthMm = 30.0 * std::numbers::pi * kW / (kW - 40);
        QVERIFY2(got.width.endsWith(QStringLiteral("mm")) &&
                     std::abs(got.width.chopped(2).toDouble() - widthMm) < 1e-6,
                 qPrintable(got.width));
        QVERIFY(got.height.endsWith(QStringLiteral("mm")));
        const QStringList box = got.viewBox.split(QLatin1Char(' '));
        QCOMPARE(box.size(), 4);
        QCOMPARE(box[2] + QStringLiteral("mm"), got.width);
        QCOMPARE(box[3] + QStringLiteral("mm"), got.height);
    }

    // Read by a real renderer, the outline spans the whole strip, pi x D x W / (W - 40) in all
    // (the tick run being the circumference), and its two long sides are the typed width
    // apart, each within one pixel; the distances are drawn, in text and in outlines alike.
    void trueSizeWhenRendered_data() {
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("outlines");
        QTest::newRow("30 mm, 20 mm, 40 clicks") << 30.0 << 20.0 << 40 << false;
        QTest::newRow("52,7 mm, 25 mm, 100 clicks, outlines") << 52.7 << 25.0 << 100 << true;
        QTest::newRow("10 mm, 12,5 mm, 20 clicks") << 10.0 << 12.5 << 20 << false;
    }
    void trueSizeWhenRendered() {
        if (QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
            QSKIP("rsvg-convert is not installed");
        QFETCH(double, diameter);
        QFETCH(double, width);
        QFETCH(int, clicks);
        QFETCH(bool, outlines);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const StripScene s = scene(diameter, width, clicks);
        const QImage image =
            render(dir, SvgExport::stripSvg(s, false, caption(diameter, width, clicks), outlines));
        QVERIFY(!image.isNull());
        const QRect box = redBox(image);
        QVERIFY(!box.isEmpty());
        const double lengthMm = diameter * std::numbers::pi * kW / (kW - 40);
        QVERIFY2(std::abs(box.width() - lengthMm * kPixelsPerMm) <= 1.0 + 1e-9,
                 qPrintable(QStringLiteral("%1 px for %2").arg(box.width()).arg(lengthMm * kPixelsPerMm)));
        // The long sides' centres: the box less one stroke width (0.1 mm).
        const double sidesApart = box.height() - 0.1 * kPixelsPerMm;
        const double typed = (s.height - 3) * diameter * std::numbers::pi / (kW - 40);
        QVERIFY2(std::abs(sidesApart - typed * kPixelsPerMm) <= 1.0,
                 qPrintable(QStringLiteral("%1 px for %2").arg(sidesApart).arg(typed * kPixelsPerMm)));
        QVERIFY(std::abs(typed - width) < 0.1);
        // Dark ink (click numbers, ticks, distances) inside the strip.
        int dark = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        QVERIFY(dark > 1000);
    }

    // The file name takes ".svg" as the PDF export takes ".pdf"; a write goes to that file, and a
    // folder that cannot be written leaves a French message.
    void fileNamesAndWriting() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(SvgExport::svgFilePath(dir.filePath(QStringLiteral("bande"))),
                 dir.filePath(QStringLiteral("bande.svg")));
        QCOMPARE(SvgExport::svgFilePath(dir.filePath(QStringLiteral("bande.SVG. "))),
                 dir.filePath(QStringLiteral("bande.SVG")));
        const StripScene s = scene(30.0, 20.0, 40);
        const QString path = dir.filePath(QStringLiteral("bande.svg"));
        exportStripSvg(path, s, false, caption(30.0, 20.0, 40), false);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("<?xml"));
        try {
            exportStripSvg(dir.filePath(QStringLiteral("absent/bande.svg")), s, false,
                           caption(30.0, 20.0, 40), false);
            QFAIL("no failure for a missing folder");
        } catch (const Failure& failure) {
            QVERIFY(!failure.message().isEmpty());
        }
    }

    void refusals() {
        StripScene empty;
        empty.height = 0;
        QVERIFY_THROWS_EXCEPTION(Failure, SvgExport::stripSvg(empty, false, caption(30.0, 20.0, 40), false));
        const StripScene s = scene(30.0, 20.0, 40);
        QVERIFY_THROWS_EXCEPTION(Failure, SvgExport::stripSvg(s, false, caption(0.0, 20.0, 40), false));
    }
};

QTEST_MAIN(TestSvgExport)
#include "tst_svgexport.moc"
