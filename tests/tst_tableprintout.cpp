#include "PrintOutput.h"
#include "print/TablePrintout.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTest>
#include <cmath>

// The table printout printed to PDF at 300 dots per inch on A4 without margins and read back
// with poppler's tools: page count, text, and the position of every word.
namespace {

constexpr int kDpi = 300;
const QString kHeading =
    QStringLiteral("Nb de clics - Distance ligne du haut - Distance ligne du milieu - Distance ligne du bas");
const QString kRule(111, QLatin1Char('-'));

void setUpA4(QPdfWriter& writer) {
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

double toPoints(double devicePixels) {
    return devicePixels * 72.0 / kDpi;
}

// Lines of `count` click columns with distances of different lengths and suffixes.
QStringList tableWithColumns(int count) {
    std::vector<std::array<QString, 4>> columns;
    for (int c = 1; c <= count; ++c)
        columns.push_back({QString::number(c), QString::number(900 + 13 * c) + (c % 7 ? "" : "h"),
                           QString::number(400 + c), c % 3 ? QString::number(100 + c) : QString()});
    return composeTableLines(columns);
}

// A printout read back: its pages and words, each word with the row it stands on.
struct Printout {
    int pages = 0;
    QList<PdfWord> words;
    QList<int> rows;
    bool rowsOnGrid = true; // every word's top at r × L from the first row's

    QStringList rowTexts(int page, int row) const {
        QStringList texts;
        for (qsizetype i = 0; i < words.size(); ++i)
            if (words[i].page == page && rows[i] == row)
                texts << words[i].text;
        return texts;
    }
    int lastRow(int page) const {
        int last = -1;
        for (qsizetype i = 0; i < words.size(); ++i)
            if (words[i].page == page)
                last = std::max(last, rows[i]);
        return last;
    }
};

} // namespace

class TestTablePrintout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void composeTableLines_data();
    void composeTableLines();

    void pagination_data();
    void pagination();
    void longLineIsCutAtACharacter();
    void tabsLineUpColumns();

private:
    Printout print(const QStringList& lines);

    QTemporaryDir m_dir;
    TableLayout m_layout;
    int m_printed = 0;
};

void TestTablePrintout::initTestCase() {
    if (!haveTool(QStringLiteral("pdftotext")) || !haveTool(QStringLiteral("pdfinfo")))
        QSKIP("poppler-utils (pdftotext, pdfinfo) is not installed");
    QVERIFY(m_dir.isValid());
    QPdfWriter writer(m_dir.filePath(QStringLiteral("layout.pdf")));
    setUpA4(writer);
    m_layout = tableLayoutFor(writer);
    // Arial 10 points at 300 dpi: rows about 11.5 points high, "W" about 9.4 points wide.
    QVERIFY2(m_layout.lineHeight > 40 && m_layout.lineHeight < 55,
             qPrintable(QString::number(m_layout.lineHeight)));
    QVERIFY(m_layout.widestChar > 30 && m_layout.widestChar < 45);
    QCOMPARE(m_layout.rowsPerPage, int(writer.height() / m_layout.lineHeight) - 2);
    QCOMPARE(m_layout.maxWidth, double(writer.width() - 500));
}

Printout TestTablePrintout::print(const QStringList& lines) {
    const QString pdf = m_dir.filePath(QStringLiteral("table%1.pdf").arg(++m_printed));
    {
        QPdfWriter writer(pdf);
        setUpA4(writer);
        PrintTableData(writer, lines);
    }
    Printout out;
    out.pages = pdfPageCount(pdf);
    out.words = pdfWords(pdf);
    if (out.words.isEmpty())
        return out;
    const double rowHeight = toPoints(m_layout.lineHeight);
    const double firstTop = out.words.first().box.top();
    for (const PdfWord& word : out.words) {
        const double row = (word.box.top() - firstTop) / rowHeight;
        out.rows << int(std::lround(row));
        if (std::abs(row - std::lround(row)) * m_layout.lineHeight > 1.0)
            out.rowsOnGrid = false;
    }
    return out;
}

void TestTablePrintout::composeTableLines_data() {
    using Columns = std::vector<std::array<QString, 4>>;
    QTest::addColumn<Columns>("columns");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no click column") << Columns{} << QStringList{kHeading, kRule};
    QTest::newRow("all cells") << Columns{{"1", "250", "180", "120"}}
                               << QStringList{kHeading, kRule, "1 -  250\t -  180\t -  120"};
    QTest::newRow("empty middle and bottom")
        << Columns{{"2", "300", "", ""}} << QStringList{kHeading, kRule, "2 -  300\t -  \t -  "};
    QTest::newRow("nothing typed") << Columns{{"3", "", "", ""}}
                                   << QStringList{kHeading, kRule, "3 -  \t -  \t -  "};
    QTest::newRow("blanks and suffixes kept")
        << Columns{{"4", " 350h ", "200b", "  "}, {"5", "1000", "", "90h"}}
        << QStringList{kHeading, kRule, "4 -   350h \t -  200b\t -    ", "5 -  1000\t -  \t -  90h"};
}

void TestTablePrintout::composeTableLines() {
    using Columns = std::vector<std::array<QString, 4>>;
    QFETCH(Columns, columns);
    QFETCH(QStringList, expected);
    QCOMPARE(::composeTableLines(columns), expected);
}

void TestTablePrintout::pagination_data() {
    QTest::addColumn<int>("columnsBeyondOnePage"); // click columns minus (R - 2)
    QTest::addColumn<int>("blankLines");           // empty lines slipped in after the rule
    QTest::addColumn<int>("pages");

    QTest::newRow("exactly one full page") << 0 << 0 << 1;
    QTest::newRow("one column more") << 1 << 0 << 2;
    QTest::newRow("one column less") << -1 << 0 << 1;
    QTest::newRow("empty lines use no row") << 0 << 3 << 1;
    QTest::newRow("two full pages") << m_layout.rowsPerPage << 0 << 2;
    QTest::newRow("two pages and one row") << m_layout.rowsPerPage + 1 << 0 << 3;
}

void TestTablePrintout::pagination() {
    QFETCH(int, columnsBeyondOnePage);
    QFETCH(int, blankLines);
    QFETCH(int, pages);

    const int R = m_layout.rowsPerPage;
    const int columns = R - 2 + columnsBeyondOnePage;
    QStringList lines = tableWithColumns(columns);
    for (int i = 0; i < blankLines; ++i)
        lines.insert(2 + 2 * i, QString());

    const Printout out = print(lines);
    QCOMPARE(out.pages, pages);
    QVERIFY(out.rowsOnGrid);
    // The heading and the rule open page one, and only page one.
    QCOMPARE(out.rowTexts(1, 0).join(' '), kHeading);
    QCOMPARE(out.rowTexts(1, 1).join(' '), kRule);
    for (int page = 2; page <= out.pages; ++page)
        QVERIFY(!out.rowTexts(page, 0).contains(QStringLiteral("Distance")));
    // Full pages hold R rows; the last page holds the rest, from its top.
    for (int page = 1; page < out.pages; ++page)
        QCOMPARE(out.lastRow(page), R - 1);
    const int rowsInAll = columns + 2;
    QCOMPARE(out.lastRow(out.pages), (rowsInAll - 1) % R);
    // Every click column printed once, in order: page p row r holds line p × R + r.
    const int lastColumn = columns;
    QCOMPARE(out.rowTexts(out.pages, out.lastRow(out.pages)).first(), QString::number(lastColumn));
}

void TestTablePrintout::longLineIsCutAtACharacter() {
    // No spaces: cut where it no longer fits, not at a word boundary.
    const QString line = QStringLiteral("12 -  ") + QString(200, QLatin1Char('X')) + QStringLiteral("yz");
    const Printout out = print({kHeading, kRule, line, QStringLiteral("13 -  end")});
    QCOMPARE(out.pages, 1);
    QVERIFY(out.rowsOnGrid);

    // The pieces, on the rows after the rule, put back together give the line.
    QString joined;
    int row = 2;
    for (; row <= out.lastRow(1); ++row) {
        const QStringList texts = out.rowTexts(1, row);
        if (texts.startsWith(QStringLiteral("13")))
            break;
        joined += texts.join(QString());
    }
    QVERIFY2(row >= 5, "a line of 200 capitals at 10 points spans more than two rows");
    QCOMPARE(joined.remove(' ').remove('-'), QString(line).remove(' ').remove('-'));
    QCOMPARE(out.rowTexts(1, row), (QStringList{"13", "-", "end"}));

    // Each row of the cut line starts at the margin and fills the width: one more capital would
    // not fit.
    const double margin = toPoints(m_layout.leftMargin);
    const double limit = toPoints(m_layout.leftMargin + m_layout.maxWidth);
    QPdfWriter writer(m_dir.filePath(QStringLiteral("metrics.pdf")));
    setUpA4(writer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    const double capital = toPoints(QFontMetricsF(font, &writer).horizontalAdvance(QLatin1Char('X')));
    for (qsizetype i = 0; i < out.words.size(); ++i) {
        const PdfWord& word = out.words[i];
        if (out.rows[i] < 3 || out.rows[i] >= row - 1)
            continue; // the first piece starts with the click number; the last is the rest
        QVERIFY2(std::abs(word.box.left() - margin) < 0.5, qPrintable(QString::number(word.box.left())));
        QVERIFY2(word.box.right() <= limit + 0.5, qPrintable(QString::number(word.box.right())));
        QVERIFY2(word.box.right() + capital > limit, qPrintable(QString::number(word.box.right())));
    }
}

void TestTablePrintout::tabsLineUpColumns() {
    // Past the two tab stops, tabs go to multiples of 6 × Wc from the page's left edge, so the
    // distances of lines whose first cells differ in length still line up.
    const Printout out = print({kHeading, kRule, QStringLiteral("1 -  250\t -  180\t -  120"),
                                QStringLiteral("12 -  2500\t -  1800\t -  1200"),
                                QStringLiteral("150 -  25\t -  18h\t -  12")});
    QVERIFY(out.rowsOnGrid);

    QPdfWriter writer(m_dir.filePath(QStringLiteral("metrics.pdf")));
    setUpA4(writer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    const double space = toPoints(QFontMetricsF(font, &writer).horizontalAdvance(QLatin1Char(' ')));
    const double spacing = toPoints(6 * m_layout.widestChar);
    const double tolerance = toPoints(1);

    QList<QList<double>> stops; // per row, where the text after each tab begins
    for (int row = 2; row <= 4; ++row) {
        QList<double> hyphens;
        double first = -1;
        for (qsizetype i = 0; i < out.words.size(); ++i) {
            if (out.rows[i] != row)
                continue;
            if (first < 0)
                first = out.words[i].box.left();
            if (out.words[i].text == QLatin1String("-"))
                hyphens << out.words[i].box.left();
        }
        QVERIFY(std::abs(first - toPoints(m_layout.leftMargin)) < tolerance);
        QCOMPARE(hyphens.size(), 3);
        // The text after a tab is " -  ...": its hyphen stands one space after the stop.
        stops << QList<double>{hyphens[1] - space, hyphens[2] - space};
        for (double stop : stops.last()) {
            const double multiples = stop / spacing;
            QVERIFY2(std::abs(multiples - std::round(multiples)) * spacing < tolerance,
                     qPrintable(QStringLiteral("stop at %1 pt, spacing %2 pt").arg(stop).arg(spacing)));
        }
    }
    for (int k = 0; k < 2; ++k) {
        QVERIFY(std::abs(stops[0][k] - stops[1][k]) < tolerance);
        QVERIFY(std::abs(stops[0][k] - stops[2][k]) < tolerance);
    }
}

QTEST_MAIN(TestTablePrintout)
#include "tst_tableprintout.moc"
