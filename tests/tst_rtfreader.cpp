// The rich-text reader: decoding of text, skipped groups, character and paragraph formats, lists
// and tables as word processors write them, malformed input, and the shipped user guide.

#include "TestFiles.h"
#include "base/Failure.h"
#include "help/RtfReader.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextFrame>
#include <sys/stat.h>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

using namespace Qt::StringLiterals;

namespace {

struct Read {
    QTextDocument document;
    RtfReadResult result;
    explicit Read(const QByteArray& rtf) { result = readRtf(rtf, document); }
    // The text with paragraphs ended by "\n", other characters as read.
    QString text() const { return document.toRawText().replace(QChar::ParagraphSeparator, u'\n'); }
    QTextBlock block(int n) const { return document.findBlockByNumber(n); }
    // The character format of the first occurrence of `c`.
    QTextCharFormat formatOf(QChar c) const {
        const int at = text().indexOf(c);
        if (at < 0)
            qFatal("character %c not in the document", char(c.unicode()));
        QTextCursor cursor(const_cast<QTextDocument*>(&document));
        cursor.setPosition(at + 1);
        return cursor.charFormat();
    }
};

QString unicode(std::initializer_list<char32_t> codes) {
    QString s;
    for (const char32_t c : codes)
        s += QString::fromUcs4(&c, 1);
    return s;
}

QString aideText(const QString& path) {
    QTextDocument document;
    readRtfFile(path, document);
    return document.toPlainText();
}

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void skippedGroups_data();
    void skippedGroups();
    void characterFormats_data();
    void characterFormats();
    void paragraphFormats_data();
    void paragraphFormats();
    void lists_data();
    void lists();
    void tables_data();
    void tables();
    void malformed_data();
    void malformed();
    void longTablesAndListsKeepEverything();
    void readsAgainIntoAFilledDocument();
    void fileThatCannotBeOpened_data();
    void fileThatCannotBeOpened();
    void fileRefusedBeforeReading_data();
    void fileRefusedBeforeReading();
    void layoutLimits_data();
    void layoutLimits();
    void userGuideReadsCompletely();
};

void TestRtfReader::text_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Windows-1252 escapes")
        << QByteArray(R"({\rtf1\ansi caf\'e9 \'80 \'93ok\'94 \'C0})") << u"café € “ok” À"_s;
    QTest::newRow("literal 8-bit bytes in the document's code page")
        << QByteArray("{\\rtf1\\ansi d\xe9j\xe0}") << u"déjà"_s;
    QTest::newRow("document code page 1250") << QByteArray(R"({\rtf1\ansi\ansicpg1250 \'b9\'9a})") << u"ąš"_s;
    QTest::newRow("character set of the font")
        << QByteArray(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}\f1 \'c0\f0 \'c0})")
        << u"АÀ"_s;
    QTest::newRow("double-byte character set")
        << QByteArray(R"({\rtf1{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0})") << u"あ"_s;
    QTest::newRow("symbol font bullet")
        << QByteArray(R"({\rtf1{\fonttbl{\f1\fcharset2 Symbol;}}{\f1\'b7} x})") << u"• x"_s;
    QTest::newRow("unicode with one fallback character")
        << QByteArray(R"({\rtf1 \u233?t\u233?})") << u"été"_s;
    QTest::newRow("unicode without fallback") << QByteArray(R"({\rtf1\uc0 \u233 t\u233 })") << u"été"_s;
    QTest::newRow("two fallback characters") << QByteArray(R"({\rtf1\uc2\u8364 EUy})") << u"€y"_s;
    QTest::newRow("fallback given as an escape") << QByteArray(R"({\rtf1 l\u8217\'92eau})") << u"l’eau"_s;
    QTest::newRow("fallback count belongs to its group")
        << QByteArray(R"({\rtf1{\uc0 \u233}\u233?x})") << u"ééx"_s;
    QTest::newRow("fallback stops at a group end") << QByteArray(R"({\rtf1\uc3{\u233}xyz})") << u"éxyz"_s;
    QTest::newRow("negative values and a surrogate pair")
        << QByteArray(R"({\rtf1 \u-3913?\u-10179?\u-8704?})") << unicode({0xF0B7, 0x1F600});
    QTest::newRow("lone surrogate") << QByteArray(R"({\rtf1 a\u-10179?b})") << u"a\uFFFDb"_s;
    QTest::newRow("control symbols") << QByteArray(R"({\rtf1 a\~b\-c\_d\{\}\\})")
                                     << u"a\u00A0b\u00ADc\u2011d{}\\"_s;
    QTest::newRow("named characters")
        << QByteArray(R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\emspace\enspace})")
        << u"—–•‘’“”\u2003\u2002"_s;
    QTest::newRow("tab, line break, paragraphs")
        << QByteArray("{\\rtf1 a\\tab b\\line c\\par d\\\r\ne\\par}") << u"a\tb\u2028c\nd\ne"_s;
    QTest::newRow("line ends of the file are not text") << QByteArray("{\\rtf1 ab\r\ncd\nef}") << u"abcdef"_s;
    QTest::newRow("one space ends a control word")
        << QByteArray(R"({\rtf1\b  two\b0  spaces})") << u" two spaces"_s;
    QTest::newRow("unknown word keeps its group's text")
        << QByteArray(R"({\rtf1 a{\madeup b}c})") << u"abc"_s;
    QTest::newRow("skipped groups leave the text around them")
        << QByteArray(
               R"({\rtf1 a{\*\unknown hidden}b{\pict\wmetafile8 0123abcd}c{\header head\par}d)"
               R"({\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt lien}}e{\stylesheet{\s1 Titre;}}f})")
        << u"abcdlienef"_s;
    QTest::newRow("binary data may hold braces") << QByteArray("{\\rtf1 a{\\pict\\bin4 }{}}}b}") << u"ab"_s;
    QTest::newRow("hidden text") << QByteArray(R"({\rtf1 a{\v cach\'e9}b})") << u"ab"_s;
    QTest::newRow("list markers are not text")
        << QByteArray(R"({\rtf1{\pntext 1.\tab}un\par{\listtext\pard\plain \'b7\tab}deux})") << u"un\ndeux"_s;
}

void TestRtfReader::text() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    const Read read(rtf);
    QCOMPARE(read.text(), expected);
    QVERIFY(read.result.rtf);
    QVERIFY(read.result.complete);
}

void TestRtfReader::skippedGroups_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QStringList>("withText");

    QTest::newRow("unknown starred group with text")
        << QByteArray(R"({\rtf1 a{\*\unknown words}})") << 1 << QStringList{u"unknown"_s};
    QTest::newRow("unknown starred group without text")
        << QByteArray(R"({\rtf1 a{\*\unknown\x1\y2;}})") << 1 << QStringList();
    QTest::newRow("picture") << QByteArray(R"({\rtf1 a{\pict\pngblip 89504e47}})") << 1 << QStringList();
    QTest::newRow("header and footer") << QByteArray(R"({\rtf1{\header Haut\par}{\footer Bas\par}a})") << 2
                                       << QStringList{u"header"_s, u"footer"_s};
    QTest::newRow("groups inside a skipped group count once")
        << QByteArray(R"({\rtf1 a{\footnote{\*\unknown x}{\b note}}})") << 1 << QStringList{u"footnote"_s};
    QTest::newRow("field instruction, document information, style sheet")
        << QByteArray(
               R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title Aide}}a{\field{\*\fldinst PAGE}{\fldrslt 1}}})")
        << 3 << QStringList();
    QTest::newRow("groups of the font table are not text")
        << QByteArray(R"({\rtf1{\fonttbl{\f0{\*\panose 020b0604}{\*\falt Helvetica}Arial;}}a})") << 2
        << QStringList();
    QTest::newRow("list tables are read, not skipped")
        << QByteArray(
               R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc23{\leveltext\'01\u-3913 ?;}}\listid1}})"
               R"({\*\listoverridetable{\listoverride\listid1\ls1}}a})")
        << 0 << QStringList();
}

void TestRtfReader::skippedGroups() {
    QFETCH(QByteArray, rtf);
    QFETCH(int, skipped);
    QFETCH(QStringList, withText);
    const Read read(rtf);
    QCOMPARE(read.result.skippedDestinations, skipped);
    QCOMPARE(read.result.skippedText, withText);
    QVERIFY(read.result.complete);
}

void TestRtfReader::characterFormats_data() {
    QTest::addColumn<QChar>("character");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");

    const QColor none;
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QString arial = u"Arial"_s;
    const QString courier = u"Courier New"_s;
    // One document, described in sharedDocument() below; each row names one of its letters.
    QTest::newRow("plain at the start")
        << QChar(u'A') << false << false << false << false << 10.0 << arial << none << none;
    QTest::newRow("bold") << QChar(u'B') << true << false << false << false << 10.0 << arial << none << none;
    QTest::newRow("bold and italic nested")
        << QChar(u'C') << true << true << false << false << 10.0 << arial << none << none;
    QTest::newRow("bold off inside") << QChar(u'D') << false << true << false << false << 10.0 << arial
                                     << none << none;
    QTest::newRow("inner group closed")
        << QChar(u'E') << true << false << false << false << 10.0 << arial << none << none;
    QTest::newRow("outer group closed")
        << QChar(u'F') << false << false << false << false << 10.0 << arial << none << none;
    QTest::newRow("underline") << QChar(u'G') << false << false << true << false << 10.0 << arial << none
                               << none;
    QTest::newRow("ulnone") << QChar(u'H') << false << false << false << false << 10.0 << arial << none
                            << none;
    QTest::newRow("ul0") << QChar(u'J') << false << false << false << false << 10.0 << arial << none << none;
    QTest::newRow("font size") << QChar(u'K') << false << false << false << false << 18.0 << arial << none
                               << none;
    QTest::newRow("font of the table")
        << QChar(u'L') << false << false << false << false << 10.0 << courier << none << none;
    QTest::newRow("colour") << QChar(u'M') << false << false << false << false << 10.0 << arial << red
                            << none;
    QTest::newRow("nested colour") << QChar(u'N') << false << false << false << false << 10.0 << arial << blue
                                   << none;
    QTest::newRow("colour restored") << QChar(u'O') << false << false << false << false << 10.0 << arial
                                     << red << none;
    QTest::newRow("highlight") << QChar(u'P') << false << false << false << false << 10.0 << arial << none
                               << blue;
    QTest::newRow("background") << QChar(u'Q') << false << false << false << false << 10.0 << arial << none
                                << red;
    QTest::newRow("automatic colour")
        << QChar(u'V') << false << false << false << false << 10.0 << arial << none << none;
    QTest::newRow("everything at once")
        << QChar(u'R') << true << true << true << false << 10.0 << arial << none << none;
    QTest::newRow("plain resets, size to 12")
        << QChar(u'S') << false << false << false << false << 12.0 << arial << none << none;
    QTest::newRow("strike-out") << QChar(u'T') << false << false << false << true << 10.0 << arial << none
                                << none;
    QTest::newRow("after all groups")
        << QChar(u'U') << false << false << false << false << 10.0 << arial << none << none;
}

void TestRtfReader::characterFormats() {
    QFETCH(QChar, character);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(bool, strike);
    QFETCH(double, points);
    QFETCH(QString, family);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);

    static const Read read(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\pard\fs20 A{\b B{\i C\b0 D}E}F{\ul G\ulnone H}{\ul I\ul0 J}{\fs36 K}{\f1 L}{\cf1 M{\cf2 N}O})"
        R"({\highlight2 P}{\cb1 Q}{\cf1\cf0 V}{\b\i\ul R\plain S}{\strike T}U\par})");
    QCOMPARE(read.text(), u"ABCDEFGHIJKLMNOPQVRSTU"_s);
    const QTextCharFormat f = read.formatOf(character);
    QCOMPARE(f.fontWeight() == QFont::Bold, bold);
    QCOMPARE(f.fontItalic(), italic);
    QCOMPARE(f.fontUnderline(), underline);
    QCOMPARE(f.fontStrikeOut(), strike);
    QCOMPARE(f.fontPointSize(), points);
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{family});
    QCOMPARE(f.hasProperty(QTextFormat::ForegroundBrush), foreground.isValid());
    if (foreground.isValid())
        QCOMPARE(f.foreground().color(), foreground);
    QCOMPARE(f.hasProperty(QTextFormat::BackgroundBrush), background.isValid());
    if (background.isValid())
        QCOMPARE(f.background().color(), background);
}

void TestRtfReader::paragraphFormats_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("firstLine");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<int>("lineHeightType");
    QTest::addColumn<double>("lineHeight");

    const int left = Qt::AlignLeft;
    const int single = QTextBlockFormat::SingleHeight;
    // Indents and spacing in twips, 15 to the pixel.
    QTest::newRow("centred") << 0 << u"centre"_s << int(Qt::AlignHCenter) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                             << single << 0.0;
    QTest::newRow("right") << 1 << u"droite"_s << int(Qt::AlignRight) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                           << single << 0.0;
    QTest::newRow("justified") << 2 << u"justifie"_s << int(Qt::AlignJustify) << 0.0 << 0.0 << 0.0 << 0.0
                               << 0.0 << single << 0.0;
    QTest::newRow("indents and spacing")
        << 3 << u"retrait"_s << left << 96.0 << 48.0 << -24.0 << 16.0 << 8.0 << single << 0.0;
    QTest::newRow("kept without pard")
        << 4 << u"suite"_s << left << 96.0 << 48.0 << -24.0 << 16.0 << 8.0 << single << 0.0;
    QTest::newRow("pard resets") << 5 << u"normal"_s << left << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << single
                                 << 0.0;
    QTest::newRow("line spacing, multiple") << 6 << u"interligne"_s << left << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                                            << int(QTextBlockFormat::ProportionalHeight) << 150.0;
    QTest::newRow("line spacing, exact") << 7 << u"exact"_s << left << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                                         << int(QTextBlockFormat::FixedHeight) << 20.0;
    QTest::newRow("group properties end with the group")
        << 9 << u"apres"_s << int(Qt::AlignRight) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << single << 0.0;
    QTest::newRow("last paragraph without a mark")
        << 10 << u"fin"_s << int(Qt::AlignHCenter) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << single << 0.0;
}

void TestRtfReader::paragraphFormats() {
    QFETCH(int, block);
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, firstLine);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(int, lineHeightType);
    QFETCH(double, lineHeight);

    static const Read read(R"({\rtf1\pard\qc centre\par\pard\qr droite\par\pard\qj justifie\par)"
                           R"(\pard\li1440\ri720\fi-360\sb240\sa120 retrait\par suite\par\pard normal\par)"
                           R"(\pard\sl360\slmult1 interligne\par\pard\sl-300\slmult0 exact\par)"
                           R"(\pard\qr{\pard\qc dedans\par}apres\par\pard\qc fin})");
    QCOMPARE(read.document.blockCount(), 11);
    const QTextBlockFormat f = read.block(block).blockFormat();
    QCOMPARE(read.block(block).text(), text);
    QCOMPARE(int(f.alignment() & Qt::AlignHorizontal_Mask), alignment);
    QCOMPARE(f.leftMargin(), left);
    QCOMPARE(f.rightMargin(), right);
    QCOMPARE(f.textIndent(), firstLine);
    QCOMPARE(f.topMargin(), before);
    QCOMPARE(f.bottomMargin(), after);
    QCOMPARE(f.lineHeightType(), lineHeightType);
    if (lineHeightType != QTextBlockFormat::SingleHeight)
        QCOMPARE(f.lineHeight(), lineHeight);
}

// Paragraph texts with the list each belongs to: "-" no list, "*" bullet, "1" decimal, "a" lower
// letters, followed by the item's number within its list; "=" marks an item of the same list as the
// previous item at its level.
void TestRtfReader::lists_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("bullets with pntext and pn")
        << QByteArray(
               R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}\pard avant\par)"
               R"(\pard{\pntext\f1\'b7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'b7}}\fi-360\li720 un\par)"
               R"({\pntext\f1\'b7\tab}deux\par\pard apres\par})")
        << QStringList{u"avant"_s, u"un"_s, u"deux"_s, u"apres"_s}
        << QStringList{u"-"_s, u"*1"_s, u"*2="_s, u"-"_s};
    QTest::newRow("numbers with pntext and pn")
        << QByteArray(
               R"({\rtf1\pard{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}\fi-360\li720 un\par)"
               R"({\pntext 2.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}deux\par)"
               R"({\pntext 3.\tab}{\*\pn\pnlvlbody\pndec\pnstart1{\pntxta .}}trois\par})")
        << QStringList{u"un"_s, u"deux"_s, u"trois"_s} << QStringList{u"11"_s, u"12="_s, u"13="_s};
    QTest::newRow("marker only, letters")
        << QByteArray(R"({\rtf1\pard{\pntext a)\tab}un\par{\pntext b)\tab}deux\par})")
        << QStringList{u"un"_s, u"deux"_s} << QStringList{u"a1"_s, u"a2="_s};
    QTest::newRow("list table, bullets and numbers by level")
        << QByteArray(
               R"({\rtf1{\*\listtable{\list\listtemplateid7{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}})"
               R"({\listlevel\levelnfc4{\leveltext\'02\'01.;}}\listid7})"
               R"({\list{\listlevel\levelnfc0{\leveltext\'02\'00.;}}\listid8}})"
               R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1})"
               R"({\listoverride\listid8\listoverridecount0\ls2}})"
               R"({\listtext\pard\plain \u8226\'95\tab}\pard\ls1\ilvl0 puce\par)"
               R"({\listtext\pard\plain a.\tab}\pard\ls1\ilvl1 sous\par)"
               R"({\listtext\pard\plain b.\tab}\pard\ls1\ilvl1 sous2\par)"
               R"({\listtext\pard\plain 1.\tab}\pard\ls2 premier\par)"
               R"(\pard note\par)"
               R"({\listtext\pard\plain 2.\tab}\pard\ls2 second\par})")
        << QStringList{u"puce"_s, u"sous"_s, u"sous2"_s, u"premier"_s, u"note"_s, u"second"_s}
        << QStringList{u"*1"_s, u"a1"_s, u"a2="_s, u"11"_s, u"-"_s, u"12="_s};
    QTest::newRow("list number without tables")
        << QByteArray(R"({\rtf1\pard\ls5 un\par\pard\ls5 deux\par})") << QStringList{u"un"_s, u"deux"_s}
        << QStringList{u"*1"_s, u"*2="_s};
    QTest::newRow("written by LibreOffice")
        << fixture(u"rtf/libreoffice.rtf"_s)
        << QStringList{u"Réglage de la tourelle"_s,
                       u"Gras italique souligné rouge — 5 €"_s,
                       u"Premier point"_s,
                       u"Second point"_s,
                       u"Mesurer"_s,
                       u"Calculer"_s,
                       u"Vérifier"_s}
        << QStringList{u"-"_s, u"-"_s, u"*1"_s, u"*2="_s, u"11"_s, u"12="_s, u"13="_s};
}

void TestRtfReader::lists() {
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, items);
    const Read read(rtf);
    QVERIFY(read.result.complete);
    QTextList* previous[10] = {};
    for (int n = 0; n < texts.size(); ++n) {
        const QTextBlock block = read.block(n);
        QCOMPARE(block.text(), texts.at(n));
        QTextList* list = block.textList();
        const QString item = items.at(n);
        if (item == u"-") {
            QVERIFY2(!list, qPrintable(texts.at(n)));
            continue;
        }
        QVERIFY2(list, qPrintable(texts.at(n)));
        const QTextListFormat::Style style = list->format().style();
        const QChar kind = item.at(0);
        const QTextListFormat::Style expected = kind == u'*'   ? QTextListFormat::ListDisc
                                                : kind == u'1' ? QTextListFormat::ListDecimal
                                                               : QTextListFormat::ListLowerAlpha;
        QCOMPARE(style, expected);
        QCOMPARE(list->itemNumber(block) + 1, item.mid(1, 1).toInt());
        const int level = list->format().indent();
        QCOMPARE(list == previous[level], item.endsWith(u'='));
        previous[level] = list;
    }
}

void TestRtfReader::tables_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QList<QStringList>>("cells");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("rows as word processors write them")
        << QByteArray(
               R"({\rtf1\pard avant\par)"
               R"(\trowd\trgaph70\cellx2400\cellx9600\pard\intbl{\b Touche}\cell\pard\intbl{\b Action}\cell\row)"
               R"(\trowd\trgaph70\cellx2400\cellx9600\pard\intbl Ctrl+N\cell\pard\intbl Nouveau...\cell)"
               R"(\trowd\trgaph70\cellx2400\cellx9600\row\pard apres\par})")
        << QList<QStringList>{{u"Touche"_s, u"Action"_s}, {u"Ctrl+N"_s, u"Nouveau..."_s}} << u"avant"_s
        << u"apres"_s;
    QTest::newRow("cells without intbl, an empty cell")
        << QByteArray(R"({\rtf1 avant\par\trowd\cellx1000\cellx2000\cellx3000 a\cell\cell c\cell\row)"
                      R"(\trowd\cellx1000\cellx2000\cellx3000 d\cell e\cell f\cell\row\pard apres})")
        << QList<QStringList>{{u"a"_s, QString(), u"c"_s}, {u"d"_s, u"e"_s, u"f"_s}} << u"avant"_s
        << u"apres"_s;
    QTest::newRow("a row with more cells than the first")
        << QByteArray(
               R"({\rtf1\trowd\cellx1000\intbl a\cell\row\trowd\cellx1000\cellx2000\intbl b\cell c\cell\row})")
        << QList<QStringList>{{u"a"_s, QString()}, {u"b"_s, u"c"_s}} << QString() << QString();
    QTest::newRow("two paragraphs in a cell")
        << QByteArray(
               R"({\rtf1\trowd\cellx1000\cellx2000\pard\intbl un\par deux\cell trois\cell\row\pard fin\par})")
        << QList<QStringList>{{u"un\ndeux"_s, u"trois"_s}} << QString() << u"fin"_s;
    QTest::newRow("written by LibreOffice")
        << fixture(u"rtf/libreoffice.rtf"_s)
        << QList<QStringList>{{u"Ctrl+N"_s, u"Nouveau"_s}, {u"F1"_s, u"Aide"_s}} << u"Vérifier"_s
        << u"Fin du texte."_s;
}

void TestRtfReader::tables() {
    QFETCH(QByteArray, rtf);
    QFETCH(QList<QStringList>, cells);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const Read read(rtf);
    QVERIFY(read.result.complete);
    QCOMPARE(read.result.tables, 1);

    QTextTable* table = nullptr;
    QTextBlock block = read.document.begin();
    for (; block.isValid() && !table; block = block.next())
        table = QTextCursor(block).currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), cells.size());
    QCOMPARE(table->columns(), cells.first().size());
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QCOMPARE(cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'), cells.at(r).at(c));
        }
    }
    // The paragraphs on either side stay outside the table.
    const QTextBlock first = table->firstCursorPosition().block().previous();
    const QTextBlock next = table->lastCursorPosition().block().next();
    QCOMPARE(first.isValid() ? first.text() : QString(), before);
    QCOMPARE(next.isValid() ? next.text() : QString(), after);
    QVERIFY(!QTextCursor(next).currentTable());
}

void TestRtfReader::malformed_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("rtfSignature");

    QTest::newRow("unclosed groups") << QByteArray(R"({\rtf1 abc{\b def)") << u"abcdef"_s << true;
    QTest::newRow("unclosed skipped group") << QByteArray(R"({\rtf1 abc{\*\unknown def)") << u"abc"_s << true;
    QTest::newRow("extra closing braces") << QByteArray(R"({\rtf1 abc}}def})") << u"abcdef"_s << true;
    QTest::newRow("cut inside an escape") << QByteArray(R"({\rtf1 abc\'e)") << u"abc"_s << true;
    QTest::newRow("cut after a backslash") << QByteArray("{\\rtf1 abc\\") << u"abc"_s << true;
    QTest::newRow("escape that is not hexadecimal") << QByteArray(R"({\rtf1 a\'zzb})") << u"a'zzb"_s << true;
    QTest::newRow("not rich text") << QByteArray("plain text") << u"plain text"_s << false;
    QTest::newRow("empty") << QByteArray() << QString() << false;
    QTest::newRow("zero bytes") << QByteArray("{\\rtf1 a\0b}", 11) << u"ab"_s << true;
    QTest::newRow("binary count past the end")
        << QByteArray(R"({\rtf1 a\bin999999999 xyz})") << u"a"_s << true;

    QByteArray deep = "{\\rtf1 a";
    deep += QByteArray(200000, '{') + "b" + QByteArray(200000, '}') + "c}";
    QTest::newRow("very deep nesting") << deep << u"abc"_s << true;
    QByteArray deepOpen = "{\\rtf1 a" + QByteArray(300000, '{') + "b";
    QTest::newRow("very deep nesting never closed") << deepOpen << u"ab"_s << true;
    QByteArray longWord = "{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}";
    QTest::newRow("very long control word") << longWord << u"ab"_s << true;
    QByteArray manyCells = "{\\rtf1\\trowd\\cellx100\\intbl ";
    for (int i = 0; i < 1000; ++i)
        manyCells += "x\\cell ";
    manyCells += "\\row}";
    QTest::newRow("a thousand cells in a row") << manyCells << QString() << true;
    // Paragraphs past the column limit share one cell: one that was a list item and no longer is
    // leaves its list empty, and the document deletes it.
    QByteArray sharedCell = "{\\rtf1\\trowd\\cellx100\\pard\\intbl ";
    for (int i = 0; i < 63; ++i)
        sharedCell += "x\\cell ";
    sharedCell += "{\\listtext 1.\\tab}\\ls1 y\\cell \\pard\\intbl z\\cell "
                  "{\\listtext 2.\\tab}\\pard\\intbl\\ls1 w\\cell\\row}";
    QTest::newRow("list items sharing the last cell") << sharedCell << QString() << true;
}

void TestRtfReader::malformed() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QFETCH(bool, rtfSignature);
    const Read read(rtf);
    QCOMPARE(read.result.rtf, rtfSignature);
    QVERIFY(!read.result.complete);
    if (!expected.isEmpty() || rtf.isEmpty())
        QCOMPARE(read.text(), expected);
    if (QByteArray(QTest::currentDataTag()).startsWith("very deep"))
        QVERIFY(read.result.depthLimited);
    if (QByteArray(QTest::currentDataTag()) == "a thousand cells in a row") {
        // The cells past the column limit share the last column.
        QTextTable* table = QTextCursor(read.document.begin().next()).currentTable();
        if (!table)
            table = QTextCursor(read.document.begin()).currentTable();
        QVERIFY(table);
        QVERIFY(table->columns() < 100);
        QCOMPARE(read.text().count(u'x'), 1000);
    }
}

void TestRtfReader::longTablesAndListsKeepEverything() {
    // Long tables are laid out as several tables, long lists as several lists: nothing is lost.
    QByteArray rtf = "{\\rtf1 ";
    for (int r = 0; r < 250; ++r)
        rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl r" + QByteArray::number(r) + "\\cell x\\cell\\row";
    rtf += "\\pard ";
    for (int i = 0; i < 300; ++i)
        rtf += "{\\listtext " + QByteArray::number(i + 1) + ".\\tab}\\pard\\ls1 item" +
               QByteArray::number(i) + "\\par";
    rtf += "}";
    const Read read(rtf);
    QVERIFY(read.result.complete);
    QCOMPARE(read.result.tables, 3);
    const QString text = read.text();
    for (int r = 0; r < 250; ++r)
        QVERIFY(text.contains(u"r%1"_s.arg(r)));
    int items = 0;
    for (QTextBlock block = read.document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().startsWith(u"item"_s))
            continue;
        ++items;
        QVERIFY(block.textList());
        QCOMPARE(block.textList()->format().style(), QTextListFormat::ListDecimal);
    }
    QCOMPARE(items, 300);
}

void TestRtfReader::readsAgainIntoAFilledDocument() {
    QTextDocument document;
    document.setPlainText(u"ancien contenu"_s);
    readRtf(R"({\rtf1\trowd\cellx100\intbl a\cell\row})", document);
    const RtfReadResult result = readRtf(R"({\rtf1 nouveau\par})", document);
    QVERIFY(result.complete);
    QCOMPARE(document.toPlainText(), u"nouveau"_s);
}

void TestRtfReader::fileThatCannotBeOpened_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << u"absent.rtf"_s << u"Le fichier spécifié est introuvable"_s;
    QTest::newRow("folder") << u"dossier"_s << u"Le chemin désigne un dossier"_s;
}

void TestRtfReader::fileThatCannotBeOpened() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"dossier"_s));
    const QString path = dir.filePath(name);
    QTextDocument document;
    document.setPlainText(u"ancien contenu"_s);
    try {
        readRtfFile(path, document);
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.message(), u"Impossible d'ouvrir le fichier \""_s + path + u"\". "_s + reason);
    }
    QVERIFY(document.isEmpty());
}

void TestRtfReader::fileRefusedBeforeReading_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link to an endless device") << u"device"_s;
    QTest::newRow("pipe with no writer") << u"fifo"_s;
    QTest::newRow("one byte over the size limit") << u"oversized"_s;
}

void TestRtfReader::fileRefusedBeforeReading() {
    // Refused as the program's other files are, at once: a device is never read, a pipe never
    // waited on, a large file never loaded.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Aide.rtf"_s);
    QString expected;
    if (kind == u"device"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
        expected = Failure::notRegularFile(path).message();
    } else if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        expected = Failure::notRegularFile(path).message();
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kMaxRtfFileBytes + 1));
        expected = Failure::tooLarge(path, kMaxRtfFileBytes + 1, kMaxRtfFileBytes).message();
    }
    QTextDocument document;
    document.setPlainText(u"ancien contenu"_s);
    try {
        readRtfFile(path, document);
        QFAIL("no failure");
    } catch (const Failure& failure) {
        QCOMPARE(failure.message(), expected);
    }
    QVERIFY(document.isEmpty());
}

namespace {

// Documents of the largest size the help accepts, shaped as the text layout likes least.
QByteArray worstDocument(const QByteArray& shape) {
    const qsizetype size = kMaxRtfFileBytes - 16;
    QByteArray rtf = "{\\rtf1\\ansi ";
    QByteArray unit;
    if (shape == "paragraphs")
        unit = "\\par ";
    else if (shape == "line breaks")
        unit = "ab\\line ";
    else if (shape == "one word")
        unit = "x";
    else if (shape == "one paragraph of words")
        unit = "mot ";
    else if (shape == "huge characters") {
        rtf += "\\fs1000 ";
        unit = "ab cd ";
    }
    else if (shape == "changes of format")
        unit = "{\\b x} {\\i y} ";
    else if (shape == "table cells")
        unit = "\\trowd\\cellx500\\cellx1000\\intbl a\\cell b\\cell\\row ";
    QByteArray body = unit.repeated((size - rtf.size()) / unit.size());
    return rtf + body + "}";
}

// The longest run of characters between two spaces.
qsizetype longestWord(const QString& text) {
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = qMax(longest, run);
    }
    return longest;
}

} // namespace

void TestRtfReader::layoutLimits_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("cutAtEnd");
    QTest::addColumn<bool>("wordsCut");
    for (const char* shape : {"paragraphs", "line breaks", "one paragraph of words", "huge characters",
                              "changes of format", "table cells"})
        QTest::newRow(shape) << worstDocument(shape) << true << false;
    QTest::newRow("one word") << worstDocument("one word") << false << true;
    const RtfLayoutLimits limits;
    QTest::newRow("words at the limit, each kept whole")
        << "{\\rtf1 " + (QByteArray(limits.wordLength, 'w') + ' ').repeated(3) + "}" << false << false;
    QTest::newRow("a long word among others")
        << "{\\rtf1 avant " + QByteArray(limits.wordLength + 1, 'w') + " apres}" << false << true;
    QTest::newRow("exactly as many paragraphs as allowed")
        << "{\\rtf1 " + QByteArray("p\\par ").repeated(limits.paragraphs) + "}" << false << false;
    QTest::newRow("one paragraph more")
        << "{\\rtf1 " + QByteArray("p\\par ").repeated(limits.paragraphs + 1) + "}" << true << false;
}

void TestRtfReader::layoutLimits() {
    QFETCH(QByteArray, rtf);
    QFETCH(bool, cutAtEnd);
    QFETCH(bool, wordsCut);
    const RtfLayoutLimits limits;
    const Read read(rtf);
    QCOMPARE(read.result.cutAtEnd, cutAtEnd);
    QCOMPARE(read.result.wordsCut, wordsCut);
    QCOMPARE(read.result.complete, !cutAtEnd && !wordsCut);

    // What the layout gets stays within the limits, whatever the shape.
    QTextDocument& document = const_cast<QTextDocument&>(read.document);
    QVERIFY(document.blockCount() <= limits.paragraphs + 2);
    QVERIFY(document.toPlainText().count(QChar::LineSeparator) <= limits.paragraphs);
    QVERIFY(document.characterCount() <= limits.characters + 200);
    QVERIFY(longestWord(document.toPlainText()) <= limits.wordLength);
    int cells = 0;
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            cells += table->rows() * table->columns();
    int runs = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
            ++runs;
    QVERIFY(runs <= limits.formatRuns + document.blockCount());
    // A cell counts as four paragraphs; the row the cut falls in may have begun (two cells).
    QVERIFY(cells <= limits.paragraphs / 4 + 2);

    // What was cut is said at the end, in a paragraph of its own outside any list or table.
    const QTextBlock last = document.lastBlock();
    QCOMPARE(last.text().contains(u"n'est pas affichée"_s), cutAtEnd);
    QCOMPARE(last.text().contains(u"caractères y sont coupés"_s), wordsCut);
    if (cutAtEnd || wordsCut) {
        QVERIFY(!last.textList());
        QVERIFY(!QTextCursor(last).currentTable());
        QVERIFY(last.previous().isValid());
    }
    if (QByteArray(QTest::currentDataTag()) == "a long word among others")
        QVERIFY(document.toPlainText().startsWith(u"avant "_s + QString(limits.wordLength, u'w') + u" apres"_s));
}

void TestRtfReader::userGuideReadsCompletely() {
    QTextDocument document;
    const RtfReadResult result = readRtfFile(QStringLiteral(KORVANE_AIDE_RTF), document);
    QVERIFY(result.rtf);
    QVERIFY(result.complete);
    QCOMPARE(result.skippedText, QStringList());
    QCOMPARE(result.tables, 1);

    const QString text = document.toPlainText();
    for (const QString& caption :
         {u"Imprimer la bande étalonnée..."_s, u"Trame de relevé manuel des distances"_s,
          u"Calibrer l'impression..."_s, u"Imprimer les données du tableau..."_s, u"Vers la gauche"_s,
          u"Vers la droite"_s, u"Korvane.ini"_s, u"Exporter la bande en PDF..."_s, u".clc"_s,
          u"Ajuster à la page"_s})
        QVERIFY2(text.contains(caption), qPrintable(caption));
    QVERIFY(!text.contains(u'\\'));
    QVERIFY(!text.contains(u'{'));

    // Headings are bold and larger than the body; lists of both kinds are there.
    int bullets = 0, numbers = 0, headings = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList())
            (list->format().style() == QTextListFormat::ListDisc ? bullets : numbers)++;
        const QTextCharFormat f = QTextCursor(block).charFormat();
        if (block.text().startsWith(u"6. Calibrer"_s)) {
            ++headings;
            QCOMPARE(f.fontWeight(), int(QFont::Bold));
            QVERIFY(f.fontPointSize() > 12);
        }
    }
    QCOMPARE(headings, 1);
    QVERIFY(bullets > 0);
    QVERIFY(numbers > 0);

    // The shortcut table's heading row is shaded, its other rows are not.
    QTextTable* table = nullptr;
    for (QTextBlock block = document.begin(); block.isValid() && !table; block = block.next())
        table = QTextCursor(block).currentTable();
    QVERIFY(table);
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), u"Touche"_s);
    QCOMPARE(table->cellAt(0, 1).format().background().color(), QColor(220, 230, 241));
    QCOMPARE(table->cellAt(1, 1).format().background().style(), Qt::NoBrush);
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
