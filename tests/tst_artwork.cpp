// The program's pictures compiled into the window library: the About picture and the window
// icons at every size, drawn (not blank) and of the size the windows expect.

#include <QIcon>
#include <QImage>
#include <QTest>

class TestArtwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(korvane); }
    void pictures_data();
    void pictures();
};

void TestArtwork::pictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("About picture") << QStringLiteral(":/korvane/about.png") << QSize(150, 120);
    for (const int n : {16, 32, 48, 64, 128, 256})
        QTest::addRow("icon %d", n) << QStringLiteral(":/korvane/icons/korvane-%1.png").arg(n) << QSize(n, n);
}

void TestArtwork::pictures() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Mostly drawn, with a transparent surround: the drum covers a good part of the picture.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            opaque += qAlpha(argb.pixel(x, y)) > 128;
    const double share = double(opaque) / (argb.width() * argb.height());
    QVERIFY2(share > 0.3 && share < 0.95, qPrintable(QString::number(share)));
    QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
