#include "help/RtfReader.h"

#include "base/Cp1252.h"
#include "base/Failure.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QVector>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Limits that keep hostile input from using unbounded memory per item.
constexpr int kMaxWordLength = 32;     // letters kept of a control word
constexpr int kMaxParamDigits = 10;    // digits kept of a parameter
constexpr int kMaxTableEntries = 4096; // fonts, colours, lists
constexpr int kMaxNameLength = 256;    // font name
constexpr int kMaxMarkerLength = 32;   // bullet or number text of a list item
constexpr int kMaxColumns = 63;        // table columns; further cells share the last one
constexpr int kMaxRows = 100;          // rows of one table; further rows start a new table
constexpr int kMaxListItems = 256;     // items of one list; further items start a new list
constexpr int kMaxUnicodeSkip = 16;    // \ucN
constexpr int kMaxListLevel = 8;
constexpr int kMaxTwips = 31680; // 22 inches
constexpr int kNoParam = std::numeric_limits<int>::min();

// Where the text of a group goes.
enum class Dest : quint8 {
    Body,              // the document's text
    FontTable,         // font names
    ColorTable,        // colour entries
    ListTable,         // list definitions: numbering styles by level
    ListOverrideTable, // list numbers (\ls) to list definitions
    Marker,            // the bullet or number of a list item, as written for older readers
    Pn,                // paragraph numbering of older writers
    Skip,              // skipped whole
};

struct CharProps {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    qint8 vertical = 0; // 1 superscript, -1 subscript
    int font = -1;
    int halfPoints = 24;
    int fg = 0; // colour table index, 0 = automatic
    int bg = 0;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0; // twips
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int line = 0;
    bool lineMultiple = false;
    bool inTable = false;
    int ls = 0;
    int level = 0;
    int pnStyle = 0; // QTextListFormat::Style of \pn numbering, 0 = none
    bool pnNoMarker = false;
};

struct State {
    Dest dest = Dest::Body;
    CharProps ch;
    ParaProps pa;
    int uc = 1;
};

struct FontEntry {
    QString name;
    int codepage = 1252;
    bool symbol = false;
};

// Windows code page of an RTF character set number.
int codepageOfCharset(int charset, int documentCodepage) {
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return 42; // symbol fonts: bytes are glyph numbers
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return documentCodepage;
    }
}

QByteArray codecName(int codepage) {
    switch (codepage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "EUC-KR";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(codepage);
    }
}

// Glyphs of the symbol fonts that word processors use for bullets.
QChar symbolGlyph(unsigned char b) {
    switch (b) {
    case 0xB7:
        return QChar(0x2022); // Symbol: bullet
    case 0xA7:
        return QChar(0x25AA); // Wingdings: small square
    case 0xA8:
        return QChar(0x25A1);
    case 0xD8:
        return QChar(0x27A2); // Wingdings: arrowhead
    case 0xFC:
        return QChar(0x2713); // Wingdings: check mark
    case 0x76:
        return QChar(0x2756);
    case 0x6E:
        return QChar(0x25A0);
    case 0x6C:
        return QChar(0x25CF);
    default:
        return b < 0x80 ? QChar(b) : QChar(0x2022);
    }
}

QTextListFormat::Style styleOfLevelNumbering(int nfc) {
    switch (nfc) {
    case 0:
        return QTextListFormat::ListDecimal;
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 23:
        return QTextListFormat::ListDisc;
    case 255:
        return QTextListFormat::ListStyleUndefined;
    default:
        return QTextListFormat::ListDecimal;
    }
}

// The list style a written marker shows: "1." or "2)" numbers, "a." letters, anything else a bullet.
QTextListFormat::Style styleOfMarker(const QString& marker) {
    const QString m = marker.trimmed();
    if (m.isEmpty())
        return QTextListFormat::ListDisc;
    const QChar c = m.at(0);
    const bool numbered = m.size() > 1 && (m.endsWith(u'.') || m.endsWith(u')'));
    if (c.isDigit())
        return QTextListFormat::ListDecimal;
    if (numbered && m.size() == 2 && c >= u'a' && c <= u'z')
        return QTextListFormat::ListLowerAlpha;
    if (numbered && m.size() == 2 && c >= u'A' && c <= u'Z')
        return QTextListFormat::ListUpperAlpha;
    return QTextListFormat::ListDisc;
}

double twipsToPixels(int twips) {
    return twips / 15.0; // 1440 twips an inch, 96 pixels an inch
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Control words the reader acts on.
enum Word : int {
    W_Unknown,
    // destinations
    W_Rtf,
    W_FontTbl,
    W_ColorTbl,
    W_ListTable,
    W_ListOverrideTable,
    W_PnText,
    W_ListText,
    W_Pn,
    W_Field,
    W_FldRslt,
    W_SkipData,
    W_SkipText,
    // document
    W_Ansi,
    W_Mac,
    W_Pc,
    W_Pca,
    W_AnsiCpg,
    W_Deff,
    W_Uc,
    W_U,
    W_Bin,
    // characters
    W_Par,
    W_Line,
    W_Tab,
    W_Page,
    W_Sect,
    W_EmDash,
    W_EnDash,
    W_EmSpace,
    W_EnSpace,
    W_QmSpace,
    W_Bullet,
    W_LQuote,
    W_RQuote,
    W_LDblQuote,
    W_RDblQuote,
    W_Zwj,
    W_Zwnj,
    W_LtrMark,
    W_RtlMark,
    // character formatting
    W_Plain,
    W_B,
    W_I,
    W_Ul,
    W_UlNone,
    W_Strike,
    W_V,
    W_Fs,
    W_F,
    W_Cf,
    W_Cb,
    W_Highlight,
    W_Super,
    W_Sub,
    W_NoSuperSub,
    // paragraph formatting
    W_Pard,
    W_Ql,
    W_Qc,
    W_Qr,
    W_Qj,
    W_Li,
    W_Ri,
    W_Fi,
    W_Sb,
    W_Sa,
    W_Sl,
    W_SlMult,
    W_InTbl,
    W_Itap,
    W_Ls,
    W_Ilvl,
    // tables
    W_Trowd,
    W_ClCbPat,
    W_Cellx,
    W_Cell,
    W_Row,
    W_NestCell,
    W_NestRow,
    // tables of the header
    W_FCharset,
    W_Cpg,
    W_Red,
    W_Green,
    W_Blue,
    W_List,
    W_ListLevel,
    W_LevelNfc,
    W_ListId,
    W_ListOverride,
    // older paragraph numbering
    W_PnLvlBlt,
    W_PnLvlBody,
    W_PnLvlCont,
    W_PnDec,
    W_PnLcLtr,
    W_PnUcLtr,
    W_PnLcRm,
    W_PnUcRm,
};

const QHash<QByteArray, int>& wordTable() {
    static const QHash<QByteArray, int> table = [] {
        QHash<QByteArray, int> t;
        const std::pair<const char*, int> entries[] = {
            {"rtf", W_Rtf},
            {"fonttbl", W_FontTbl},
            {"colortbl", W_ColorTbl},
            {"listtable", W_ListTable},
            {"listoverridetable", W_ListOverrideTable},
            {"pntext", W_PnText},
            {"listtext", W_ListText},
            {"pn", W_Pn},
            {"field", W_Field},
            {"fldrslt", W_FldRslt},
            // groups of data or bookkeeping, no readable text
            {"pict", W_SkipData},
            {"objdata", W_SkipData},
            {"objclass", W_SkipData},
            {"themedata", W_SkipData},
            {"colorschememapping", W_SkipData},
            {"datastore", W_SkipData},
            {"latentstyles", W_SkipData},
            {"xmlnstbl", W_SkipData},
            {"rsidtbl", W_SkipData},
            {"generator", W_SkipData},
            {"info", W_SkipData},
            {"stylesheet", W_SkipData},
            {"fldinst", W_SkipData},
            {"bkmkstart", W_SkipData},
            {"bkmkend", W_SkipData},
            {"panose", W_SkipData},
            {"falt", W_SkipData},
            {"fname", W_SkipData},
            {"pgdsctbl", W_SkipData},
            {"mmathPr", W_SkipData},
            {"userprops", W_SkipData},
            {"docvar", W_SkipData},
            {"template", W_SkipData},
            {"revtbl", W_SkipData},
            {"filetbl", W_SkipData},
            {"wgrffmtfilter", W_SkipData},
            {"pnseclvl", W_SkipData},
            {"fontemb", W_SkipData},
            {"fontfile", W_SkipData},
            {"xe", W_SkipData},
            {"tc", W_SkipData},
            {"sp", W_SkipData},
            {"sn", W_SkipData},
            {"sv", W_SkipData},
            {"protusertbl", W_SkipData},
            {"passwordhash", W_SkipData},
            {"ftnsep", W_SkipData},
            {"ftnsepc", W_SkipData},
            {"aftnsep", W_SkipData},
            {"aftnsepc", W_SkipData},
            {"shppict", W_SkipData},
            {"nonshppict", W_SkipData},
            {"listpicture", W_SkipData},
            {"blipuid", W_SkipData},
            {"defchp", W_SkipData},
            {"defpap", W_SkipData},
            {"ud", W_SkipData},
            {"upr", W_SkipData},
            {"themelang", W_SkipData},
            {"ffdeftext", W_SkipData},
            {"formfield", W_SkipData},
            // groups of text the reader does not show
            {"header", W_SkipText},
            {"headerl", W_SkipText},
            {"headerr", W_SkipText},
            {"headerf", W_SkipText},
            {"footer", W_SkipText},
            {"footerl", W_SkipText},
            {"footerr", W_SkipText},
            {"footerf", W_SkipText},
            {"footnote", W_SkipText},
            {"annotation", W_SkipText},
            {"object", W_SkipText},
            {"shp", W_SkipText},
            {"shpinst", W_SkipText},
            {"do", W_SkipText},
            {"comment", W_SkipText},
            // document
            {"ansi", W_Ansi},
            {"mac", W_Mac},
            {"pc", W_Pc},
            {"pca", W_Pca},
            {"ansicpg", W_AnsiCpg},
            {"deff", W_Deff},
            {"uc", W_Uc},
            {"u", W_U},
            {"bin", W_Bin},
            // characters
            {"par", W_Par},
            {"line", W_Line},
            {"tab", W_Tab},
            {"page", W_Page},
            {"sect", W_Sect},
            {"emdash", W_EmDash},
            {"endash", W_EnDash},
            {"emspace", W_EmSpace},
            {"enspace", W_EnSpace},
            {"qmspace", W_QmSpace},
            {"bullet", W_Bullet},
            {"lquote", W_LQuote},
            {"rquote", W_RQuote},
            {"ldblquote", W_LDblQuote},
            {"rdblquote", W_RDblQuote},
            {"zwj", W_Zwj},
            {"zwnj", W_Zwnj},
            {"ltrmark", W_LtrMark},
            {"rtlmark", W_RtlMark},
            // character formatting
            {"plain", W_Plain},
            {"b", W_B},
            {"i", W_I},
            {"ul", W_Ul},
            {"uld", W_Ul},
            {"uldb", W_Ul},
            {"uldash", W_Ul},
            {"uldashd", W_Ul},
            {"uldashdd", W_Ul},
            {"ulw", W_Ul},
            {"ulwave", W_Ul},
            {"ulth", W_Ul},
            {"ulthd", W_Ul},
            {"ulthdash", W_Ul},
            {"ulhwave", W_Ul},
            {"ululdbwave", W_Ul},
            {"ulldash", W_Ul},
            {"ulnone", W_UlNone},
            {"strike", W_Strike},
            {"striked", W_Strike},
            {"v", W_V},
            {"fs", W_Fs},
            {"f", W_F},
            {"cf", W_Cf},
            {"cb", W_Cb},
            {"chcbpat", W_Cb},
            {"highlight", W_Highlight},
            {"super", W_Super},
            {"sub", W_Sub},
            {"nosupersub", W_NoSuperSub},
            // paragraph formatting
            {"pard", W_Pard},
            {"ql", W_Ql},
            {"qc", W_Qc},
            {"qr", W_Qr},
            {"qj", W_Qj},
            {"li", W_Li},
            {"lin", W_Li},
            {"ri", W_Ri},
            {"rin", W_Ri},
            {"fi", W_Fi},
            {"sb", W_Sb},
            {"sa", W_Sa},
            {"sl", W_Sl},
            {"slmult", W_SlMult},
            {"intbl", W_InTbl},
            {"itap", W_Itap},
            {"ls", W_Ls},
            {"ilvl", W_Ilvl},
            // tables
            {"trowd", W_Trowd},
            {"clcbpat", W_ClCbPat},
            {"cellx", W_Cellx},
            {"cell", W_Cell},
            {"row", W_Row},
            {"nestcell", W_NestCell},
            {"nestrow", W_NestRow},
            // header tables
            {"fcharset", W_FCharset},
            {"cpg", W_Cpg},
            {"red", W_Red},
            {"green", W_Green},
            {"blue", W_Blue},
            {"list", W_List},
            {"listlevel", W_ListLevel},
            {"levelnfc", W_LevelNfc},
            {"levelnfcn", W_LevelNfc},
            {"listid", W_ListId},
            {"listoverride", W_ListOverride},
            // older paragraph numbering
            {"pnlvlblt", W_PnLvlBlt},
            {"pnlvlbody", W_PnLvlBody},
            {"pnlvlcont", W_PnLvlCont},
            {"pndec", W_PnDec},
            {"pnlcltr", W_PnLcLtr},
            {"pnucltr", W_PnUcLtr},
            {"pnlcrm", W_PnLcRm},
            {"pnucrm", W_PnUcRm},
        };
        for (const auto& [name, id] : entries)
            t.insert(QByteArray(name), id);
        return t;
    }();
    return table;
}

class Reader {
public:
    Reader(const QByteArray& bytes, QTextDocument& document)
        : m_in(bytes), m_doc(document), m_cursor(&document) {}

    RtfReadResult run();

private:
    State& st() { return m_stack.last(); }

    // Tokens
    void openGroup();
    void closeGroup();
    void controlWord(const QByteArray& word, int param, bool hasParam);
    void controlSymbol(char c);
    void byteText(const char* data, qsizetype length);
    void flushBytes();
    void text(const QString& s);
    void commitFont();

    // Destinations
    bool enterDestination(int id, const QByteArray& word);
    // A group may become a destination, unless it is the document's own group.
    bool destinationAllowed() const { return m_stack.size() > 2 || (m_stack.size() == 2 && !m_result.rtf); }
    void startSkip(const QByteArray& word, bool holdsText);

    // Body
    void bodyText(const QString& s);
    void flushText();
    void prepareBlock();
    void endParagraph();
    void enterCell();
    void shadeCell(QTextTableCell cell, int column);
    void endCell();
    void endRow();
    void applyBlockFormat();
    void leaveTable();
    QTextCharFormat charFormat() const;
    QColor colour(int index) const;
    int codepage() const;

    const QByteArray& m_in;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    RtfReadResult m_result;

    QVector<State> m_stack;
    int m_overflow = 0;
    bool m_groupStart = false;
    bool m_ignorable = false;
    int m_unicodeSkip = 0;
    bool m_badInput = false;

    int m_skipFrom = -1;
    bool m_skipHoldsText = false;
    bool m_skipHadText = false;
    QByteArray m_skipName;

    int m_documentCodepage = 1252;
    int m_defaultFont = -1;

    QByteArray m_bytes;
    QString m_pending;
    QTextCharFormat m_pendingFormat;
    bool m_formatDirty = true;
    CharProps m_pendingProps;
    char16_t m_highSurrogate = 0;

    QHash<int, FontEntry> m_fonts;
    int m_fontNumber = -1;
    int m_fontCharset = -1;
    int m_fontCodepage = -1;
    QString m_fontName;

    QVector<QColor> m_colours;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourSet = false;

    QHash<int, QVector<int>> m_listLevels; // list id -> numbering of each level
    QVector<int> m_pendingLevels;
    QHash<int, int> m_listOfLs; // \ls -> list id
    int m_overrideListId = -1;
    int m_overrideLs = -1;

    QString m_marker;
    bool m_hasMarker = false;
    bool m_paraHasContent = false;

    struct ListSlot {
        qint64 key = 0;
        // The document deletes a list when its last paragraph leaves it.
        QPointer<QTextList> list;
        int items = 0;
    };
    // Lists of paragraphs numbered by \pn or by their marker alone, by level; a paragraph of
    // another kind ends them.
    ListSlot m_lists[kMaxListLevel + 1];
    // Lists of each \ls number, by level: they go on across other paragraphs.
    QHash<int, std::array<ListSlot, kMaxListLevel + 1>> m_lsLists;
    // The cursor's block is the one that follows a table.
    bool m_afterTable = false;

    QVector<int> m_cellx;      // right edges of the cells of the row defined last, in twips
    QVector<int> m_cellShades; // their background colours, colour table indexes
    int m_shade = 0;
    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_col = 0;
    bool m_cellPending = false;
    bool m_rowPending = false;
};

RtfReadResult Reader::run() {
    m_doc.clear();
    // One edit for the whole reading: the document updates its frames and layout once, at the end,
    // and keeps no undo steps.
    const bool undo = m_doc.isUndoRedoEnabled();
    m_doc.setUndoRedoEnabled(false);
    QTextCursor edit(&m_doc);
    edit.beginEditBlock();
    m_cursor = QTextCursor(&m_doc);
    m_stack.reserve(64);
    m_stack.append(State());

    const char* p = m_in.constData();
    const qsizetype n = m_in.size();
    qsizetype i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\r' || p[i] == '\n' || p[i] == '\t'))
        ++i;
    m_result.rtf = n - i >= 5 && std::memcmp(p + i, "{\\rtf", 5) == 0;

    while (i < n) {
        const char c = p[i];
        if (c == '{') {
            flushBytes();
            openGroup();
            ++i;
        } else if (c == '}') {
            flushBytes();
            closeGroup();
            ++i;
        } else if (c == '\\') {
            ++i;
            if (i >= n) {
                m_badInput = true;
                break;
            }
            const char d = p[i];
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                const qsizetype start = i;
                while (i < n && ((p[i] >= 'a' && p[i] <= 'z') || (p[i] >= 'A' && p[i] <= 'Z')))
                    ++i;
                const qsizetype length = i - start;
                bool negative = false;
                if (i < n && p[i] == '-' && i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '9') {
                    negative = true;
                    ++i;
                }
                bool hasParam = false;
                qint64 value = 0;
                int digits = 0;
                while (i < n && p[i] >= '0' && p[i] <= '9') {
                    if (digits < kMaxParamDigits)
                        value = value * 10 + (p[i] - '0');
                    ++digits;
                    hasParam = true;
                    ++i;
                }
                if (i < n && p[i] == ' ')
                    ++i;
                if (negative)
                    value = -value;
                const int param = hasParam
                                      ? int(std::clamp<qint64>(value, std::numeric_limits<int>::min() + 1,
                                                               std::numeric_limits<int>::max()))
                                      : kNoParam;
                if (length > kMaxWordLength) {
                    // No control word is that long: read as an unknown one.
                    m_badInput = true;
                    flushBytes();
                    m_ignorable = false;
                    m_groupStart = false;
                    continue;
                }
                const QByteArray word(p + start, length);
                if (word == "bin" && hasParam) {
                    // Binary data: the parameter counts the raw bytes that follow.
                    flushBytes();
                    if (value < 0 || value > n - i)
                        m_badInput = true;
                    const qsizetype skip = qBound<qint64>(0, value, n - i);
                    i += skip;
                    m_groupStart = false;
                    m_ignorable = false;
                    continue;
                }
                flushBytes();
                controlWord(word, param, hasParam);
            } else if (d == '\'') {
                const auto hex = [](char h) {
                    if (h >= '0' && h <= '9')
                        return h - '0';
                    if (h >= 'a' && h <= 'f')
                        return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F')
                        return h - 'A' + 10;
                    return -1;
                };
                if (i + 2 >= n) {
                    m_badInput = true;
                    i = n;
                    break;
                }
                const int hi = hex(p[i + 1]);
                const int lo = hex(p[i + 2]);
                if (hi < 0 || lo < 0) {
                    // Not an escape: read the characters as they are.
                    m_badInput = true;

                    continue;
                }
                const char b = char(hi * 16 + lo);
                byteText(&b, 1);
                i += 3;
            } else {
                flushBytes();
                controlSymbol(d);
                ++i;
            }
        } else if (c == '\r' || c == '\n') {
            ++i;
        } else if (c == '\0') {
            m_badInput = true; // no zero byte belongs in rich text
            ++i;
        } else {
            const qsizetype start = i;
            while (i < n && p[i] != '{' && p[i] != '}' && p[i] != '\\' && p[i] != '\r' && p[i] != '\n' &&
                   p[i] != '\0')
                ++i;
            byteText(p + start, i - start);
        }
    }
    flushBytes();

    if (m_stack.size() > 1 || m_overflow > 0)
        m_badInput = true;
    // Close what the input left open, so that a skipped group is accounted for.
    while (m_stack.size() > 1 || m_overflow > 0)
        closeGroup();

    flushText();
    if (m_paraHasContent) {
        applyBlockFormat();
    } else if (!m_table && m_cursor.block() == m_doc.lastBlock() && m_cursor.block().length() == 1) {
        // The paragraph mark that ends the document leaves an empty block behind it: drop it.
        if (m_cursor.block().previous().isValid() && !m_afterTable)
            m_cursor.deletePreviousChar();
    }
    edit.endEditBlock();
    m_doc.setUndoRedoEnabled(undo);
    m_result.complete = m_result.rtf && !m_badInput && !m_result.depthLimited;
    return m_result;
}

void Reader::openGroup() {
    m_unicodeSkip = 0;
    m_ignorable = false;
    m_groupStart = true;
    if (m_stack.size() > kRtfMaxDepth) {
        ++m_overflow;
        m_result.depthLimited = true;
        return;
    }
    m_stack.append(m_stack.last());
}

void Reader::closeGroup() {
    m_unicodeSkip = 0;
    m_ignorable = false;
    m_groupStart = false;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.size() <= 1) {
        m_badInput = true; // a brace closes a group that was never opened
        return;
    }
    if (m_stack.size() == 2 && st().dest == Dest::Body) {
        // The document's group ends: its last paragraph keeps the properties in force here.
        flushText();
        if (m_paraHasContent) {
            applyBlockFormat();
            m_paraHasContent = false;
        }
    }
    const State closing = m_stack.takeLast();
    switch (closing.dest) {
    case Dest::FontTable:
        // An entry may end with its group instead of ";".
        if (!m_fontName.trimmed().isEmpty())
            commitFont();
        break;
    case Dest::Pn:
        // Numbering of older writers is given in a group of its own, for the paragraph around it.
        if (st().dest == Dest::Body || st().dest == Dest::Marker) {
            st().pa.pnStyle = closing.pa.pnStyle;
            st().pa.pnNoMarker = closing.pa.pnNoMarker;
        }
        break;
    default:
        break;
    }
    if (m_skipFrom >= 0 && m_stack.size() < m_skipFrom) {
        if (m_skipHoldsText && m_skipHadText)
            m_result.skippedText.append(QString::fromLatin1(m_skipName));
        m_skipFrom = -1;
    }
    if (!(closing.ch == st().ch))
        m_formatDirty = true;
}

void Reader::startSkip(const QByteArray& word, bool holdsText) {
    ++m_result.skippedDestinations;
    st().dest = Dest::Skip;
    m_skipFrom = m_stack.size();
    // Groups met inside tables and lists of the header are bookkeeping, not text.
    m_skipHoldsText = holdsText && m_stack.size() >= 2 && m_stack.at(m_stack.size() - 2).dest == Dest::Body;
    m_skipHadText = false;
    m_skipName = word;
}

bool Reader::enterDestination(int id, const QByteArray& word) {
    State& s = st();
    switch (id) {
    case W_FontTbl:
        s.dest = Dest::FontTable;
        m_fontNumber = -1;
        m_fontName.clear();
        return true;
    case W_ColorTbl:
        s.dest = Dest::ColorTable;
        m_colourSet = false;
        return true;
    case W_ListTable:
        s.dest = Dest::ListTable;
        return true;
    case W_ListOverrideTable:
        s.dest = Dest::ListOverrideTable;
        return true;
    case W_PnText:
    case W_ListText:
        s.dest = Dest::Marker;
        m_marker.clear();
        m_hasMarker = true;
        return true;
    case W_Pn:
        s.dest = Dest::Pn;
        s.pa.pnStyle = QTextListFormat::ListDecimal;
        s.pa.pnNoMarker = false;
        return true;
    case W_SkipData:
        startSkip(word, false);
        return true;
    case W_SkipText:
        startSkip(word, true);
        return true;
    default:
        return false;
    }
}

void Reader::controlWord(const QByteArray& word, int param, bool hasParam) {
    const bool groupStart = m_groupStart;
    const bool ignorable = m_ignorable;
    m_groupStart = false;
    m_ignorable = false;

    if (st().dest == Dest::Skip)
        return;
    if (m_unicodeSkip > 0 && word != "u") {
        --m_unicodeSkip; // a control word standing in for the last \u character
        return;
    }

    const int id = wordTable().value(word, W_Unknown);
    const int value = hasParam ? param : 1;
    const bool on = !hasParam || param != 0;
    State& s = st();

    if (id == W_Unknown) {
        if (ignorable && groupStart && destinationAllowed())
            startSkip(word, true);
        return;
    }
    if (id >= W_Rtf && id <= W_SkipText) {
        if (id == W_Rtf || id == W_Field || id == W_FldRslt)
            return;
        // A destination is only one at the start of its group, never of the whole document.
        if (groupStart && destinationAllowed())
            enterDestination(id, word);
        return;
    }

    switch (s.dest) {
    case Dest::FontTable:
        switch (id) {
        case W_F:
            m_fontNumber = param == kNoParam ? 0 : param;
            m_fontName.clear();
            m_fontCharset = -1;
            m_fontCodepage = -1;
            break;
        case W_FCharset:
            m_fontCharset = value;
            break;
        case W_Cpg:
            m_fontCodepage = value;
            break;
        default:
            break;
        }
        return;
    case Dest::ColorTable:
        switch (id) {
        case W_Red:
            m_red = clampInt(value, 0, 255);
            m_colourSet = true;
            break;
        case W_Green:
            m_green = clampInt(value, 0, 255);
            m_colourSet = true;
            break;
        case W_Blue:
            m_blue = clampInt(value, 0, 255);
            m_colourSet = true;
            break;
        default:
            break;
        }
        return;
    case Dest::ListTable:
        switch (id) {
        case W_List:
            m_pendingLevels.clear();
            break;
        case W_ListLevel:
            if (m_pendingLevels.size() <= kMaxListLevel)
                m_pendingLevels.append(0);
            break;
        case W_LevelNfc:
            if (!m_pendingLevels.isEmpty())
                m_pendingLevels.last() = value;
            break;
        case W_ListId:
            if (m_listLevels.size() < kMaxTableEntries)
                m_listLevels.insert(value, m_pendingLevels);
            break;
        default:
            break;
        }
        return;
    case Dest::ListOverrideTable:
        switch (id) {
        case W_ListOverride:
            m_overrideListId = -1;
            m_overrideLs = -1;
            break;
        case W_ListId:
            m_overrideListId = value;
            break;
        case W_Ls:
            m_overrideLs = value;
            break;
        default:
            break;
        }
        if (m_overrideListId >= 0 && m_overrideLs >= 0 && m_listOfLs.size() < kMaxTableEntries) {
            m_listOfLs.insert(m_overrideLs, m_overrideListId);
            m_overrideLs = -1;
        }
        return;
    case Dest::Pn:
        switch (id) {
        case W_PnLvlBlt:
            s.pa.pnStyle = QTextListFormat::ListDisc;
            break;
        case W_PnLvlCont:
            s.pa.pnNoMarker = true;
            break;
        case W_PnDec:
            s.pa.pnStyle = QTextListFormat::ListDecimal;
            break;
        case W_PnLcLtr:
            s.pa.pnStyle = QTextListFormat::ListLowerAlpha;
            break;
        case W_PnUcLtr:
            s.pa.pnStyle = QTextListFormat::ListUpperAlpha;
            break;
        case W_PnLcRm:
            s.pa.pnStyle = QTextListFormat::ListLowerRoman;
            break;
        case W_PnUcRm:
            s.pa.pnStyle = QTextListFormat::ListUpperRoman;
            break;
        default:
            break;
        }
        return;
    default:
        break;
    }

    switch (id) {
    // document
    case W_Ansi:
        m_documentCodepage = 1252;
        break;
    case W_Mac:
        m_documentCodepage = 10000;
        break;
    case W_Pc:
        m_documentCodepage = 437;
        break;
    case W_Pca:
        m_documentCodepage = 850;
        break;
    case W_AnsiCpg:
        if (hasParam && param > 0)
            m_documentCodepage = param;
        break;
    case W_Deff:
        if (hasParam) {
            m_defaultFont = param;
            if (m_stack.size() <= 2)
                for (State& state : m_stack)
                    state.ch.font = param;
            m_formatDirty = true;
        }
        break;
    case W_Uc:
        s.uc = clampInt(value, 0, kMaxUnicodeSkip);
        break;
    case W_U: {
        if (!hasParam)
            break;
        flushBytes();
        int code = param < 0 ? param + 65536 : param;
        if (code < 0 || code > 0xFFFF)
            code = 0xFFFD;
        text(QString(QChar(char16_t(code))));
        m_unicodeSkip = s.uc;
        break;
    }
    // characters
    case W_Par:
    case W_Sect:
    case W_Page:
    case W_NestRow:
        if (s.dest == Dest::Body)
            endParagraph();
        break;
    case W_Line:
        text(QString(QChar::LineSeparator));
        break;
    case W_Tab:
    case W_NestCell:
        text(u"\t"_s);
        break;
    case W_EmDash:
        text(QString(QChar(0x2014)));
        break;
    case W_EnDash:
        text(QString(QChar(0x2013)));
        break;
    case W_EmSpace:
        text(QString(QChar(0x2003)));
        break;
    case W_EnSpace:
        text(QString(QChar(0x2002)));
        break;
    case W_QmSpace:
        text(QString(QChar(0x2005)));
        break;
    case W_Bullet:
        text(QString(QChar(0x2022)));
        break;
    case W_LQuote:
        text(QString(QChar(0x2018)));
        break;
    case W_RQuote:
        text(QString(QChar(0x2019)));
        break;
    case W_LDblQuote:
        text(QString(QChar(0x201C)));
        break;
    case W_RDblQuote:
        text(QString(QChar(0x201D)));
        break;
    case W_Zwj:
        text(QString(QChar(0x200D)));
        break;
    case W_Zwnj:
        text(QString(QChar(0x200C)));
        break;
    case W_LtrMark:
        text(QString(QChar(0x200E)));
        break;
    case W_RtlMark:
        text(QString(QChar(0x200F)));
        break;
    // character formatting
    case W_Plain:
        s.ch = CharProps();
        s.ch.font = m_defaultFont;
        m_formatDirty = true;
        break;
    case W_B:
        s.ch.bold = on;
        m_formatDirty = true;
        break;
    case W_I:
        s.ch.italic = on;
        m_formatDirty = true;
        break;
    case W_Ul:
        s.ch.underline = on;
        m_formatDirty = true;
        break;
    case W_UlNone:
        s.ch.underline = false;
        m_formatDirty = true;
        break;
    case W_Strike:
        s.ch.strike = on;
        m_formatDirty = true;
        break;
    case W_V:
        s.ch.hidden = on;
        m_formatDirty = true;
        break;
    case W_Fs:
        s.ch.halfPoints = hasParam ? clampInt(param, 2, 1000) : 24;
        m_formatDirty = true;
        break;
    case W_F:
        s.ch.font = hasParam ? param : m_defaultFont;
        m_formatDirty = true;
        break;
    case W_Cf:
        s.ch.fg = hasParam ? clampInt(param, 0, kMaxTableEntries) : 0;
        m_formatDirty = true;
        break;
    case W_Cb:
    case W_Highlight:
        s.ch.bg = hasParam ? clampInt(param, 0, kMaxTableEntries) : 0;
        m_formatDirty = true;
        break;
    case W_Super:
        s.ch.vertical = on ? 1 : 0;
        m_formatDirty = true;
        break;
    case W_Sub:
        s.ch.vertical = on ? -1 : 0;
        m_formatDirty = true;
        break;
    case W_NoSuperSub:
        s.ch.vertical = 0;
        m_formatDirty = true;
        break;
    // paragraph formatting
    case W_Pard:
        s.pa = ParaProps();
        break;
    case W_Ql:
        s.pa.align = Qt::AlignLeft;
        break;
    case W_Qc:
        s.pa.align = Qt::AlignHCenter;
        break;
    case W_Qr:
        s.pa.align = Qt::AlignRight;
        break;
    case W_Qj:
        s.pa.align = Qt::AlignJustify;
        break;
    case W_Li:
        s.pa.left = clampInt(value, -kMaxTwips, kMaxTwips);
        break;
    case W_Ri:
        s.pa.right = clampInt(value, -kMaxTwips, kMaxTwips);
        break;
    case W_Fi:
        s.pa.first = clampInt(value, -kMaxTwips, kMaxTwips);
        break;
    case W_Sb:
        s.pa.before = clampInt(value, 0, kMaxTwips);
        break;
    case W_Sa:
        s.pa.after = clampInt(value, 0, kMaxTwips);
        break;
    case W_Sl:
        s.pa.line = hasParam ? clampInt(param, -kMaxTwips, kMaxTwips) : 0;
        break;
    case W_SlMult:
        s.pa.lineMultiple = on;
        break;
    case W_InTbl:
        s.pa.inTable = true;
        break;
    case W_Itap:
        s.pa.inTable = hasParam && param > 0;
        break;
    case W_Ls:
        s.pa.ls = value;
        break;
    case W_Ilvl:
        s.pa.level = clampInt(value, 0, kMaxListLevel);
        break;
    // tables
    case W_Trowd:
        // A row definition starts a table row, also for writers that leave out \intbl.
        m_cellx.clear();
        m_cellShades.clear();
        m_shade = 0;
        s.pa.inTable = true;
        break;
    case W_ClCbPat:
        m_shade = clampInt(value, 0, kMaxTableEntries);
        break;
    case W_Cellx:
        if (m_cellx.size() < kMaxColumns) {
            m_cellx.append(clampInt(value, 0, kMaxTwips));
            m_cellShades.append(m_shade);
        }
        m_shade = 0;
        break;
    case W_Cell:
        if (s.dest == Dest::Body)
            endCell();
        break;
    case W_Row:
        if (s.dest == Dest::Body)
            endRow();
        s.pa.inTable = false;
        break;
    default:
        break;
    }
}

void Reader::controlSymbol(char c) {
    m_groupStart = false;
    if (c == '*') {
        m_ignorable = true;
        m_groupStart = true; // "{\*\word": the word still opens the group
        return;
    }
    m_ignorable = false;
    if (st().dest == Dest::Skip)
        return;
    if (m_unicodeSkip > 0) {
        --m_unicodeSkip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        text(QString(QLatin1Char(c)));
        break;
    case '~':
        text(QString(QChar(0x00A0)));
        break;
    case '-':
        text(QString(QChar(0x00AD)));
        break;
    case '_':
        text(QString(QChar(0x2011)));
        break;
    case '\r':
    case '\n':
        if (st().dest == Dest::Body)
            endParagraph();
        break;
    case '\t':
        text(u"\t"_s);
        break;
    default:
        break; // \: \| and other symbols of indexes and formulas
    }
}

void Reader::byteText(const char* data, qsizetype length) {
    m_groupStart = false;
    m_ignorable = false;
    if (st().dest == Dest::Skip) {
        if (!m_skipHadText)
            for (qsizetype k = 0; k < length; ++k)
                if (static_cast<unsigned char>(data[k]) > ' ' && data[k] != ';') {
                    m_skipHadText = true;
                    break;
                }
        return;
    }
    while (m_unicodeSkip > 0 && length > 0) {
        --m_unicodeSkip;
        ++data;
        --length;
    }
    if (length > 0)
        m_bytes.append(data, length);
}

int Reader::codepage() const {
    const int font = m_stack.last().ch.font;
    const auto it = m_fonts.constFind(font);
    return it == m_fonts.cend() ? m_documentCodepage : it->codepage;
}

void Reader::flushBytes() {
    if (m_bytes.isEmpty())
        return;
    const int cp = codepage();
    QString decoded;
    if (cp == 1252) {
        decoded = Cp1252::decode(m_bytes);
    } else if (cp == 42) {
        decoded.reserve(m_bytes.size());
        for (const char b : std::as_const(m_bytes))
            decoded.append(symbolGlyph(static_cast<unsigned char>(b)));
    } else {
        QStringDecoder decoder(codecName(cp).constData());
        if (decoder.isValid()) {
            decoded = decoder.decode(m_bytes);
        } else {
            decoded = Cp1252::decode(m_bytes);
        }
    }
    m_bytes.clear();
    text(decoded);
}

void Reader::commitFont() {
    if (m_fontNumber >= 0 && (m_fonts.size() < kMaxTableEntries || m_fonts.contains(m_fontNumber))) {
        FontEntry entry;
        entry.name = m_fontName.trimmed();
        const int charset = m_fontCharset < 0 ? 1 : m_fontCharset;
        entry.codepage = m_fontCodepage > 0 ? m_fontCodepage : codepageOfCharset(charset, m_documentCodepage);
        entry.symbol = entry.codepage == 42;
        m_fonts.insert(m_fontNumber, entry);
    }
    m_fontName.clear();
}

void Reader::text(const QString& s) {
    switch (st().dest) {
    case Dest::Body:
        bodyText(s);
        break;
    case Dest::FontTable:
        for (const QChar c : s) {
            if (c == u';') {
                commitFont();
            } else if (m_fontName.size() < kMaxNameLength) {
                m_fontName.append(c);
            }
        }
        break;
    case Dest::ColorTable:
        for (const QChar c : s) {
            if (c == u';' && m_colours.size() < kMaxTableEntries) {
                m_colours.append(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colourSet = false;
            }
        }
        break;
    case Dest::Marker:
        if (m_marker.size() < kMaxMarkerLength)
            m_marker.append(s.left(kMaxMarkerLength - m_marker.size()));
        break;
    case Dest::Skip:
        if (!s.trimmed().isEmpty())
            m_skipHadText = true;
        break;
    default:
        break;
    }
}

QColor Reader::colour(int index) const {
    if (index <= 0 || index >= m_colours.size())
        return QColor();
    return m_colours.at(index);
}

QTextCharFormat Reader::charFormat() const {
    const CharProps& ch = m_stack.last().ch;
    QTextCharFormat f;
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.underline)
        f.setFontUnderline(true);
    if (ch.strike)
        f.setFontStrikeOut(true);
    if (ch.vertical != 0)
        f.setVerticalAlignment(ch.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                               : QTextCharFormat::AlignSubScript);
    f.setFontPointSize(ch.halfPoints / 2.0);
    const auto font = m_fonts.constFind(ch.font);
    if (font != m_fonts.cend() && !font->symbol && !font->name.isEmpty())
        f.setFontFamilies(QStringList{font->name});
    const QColor fg = colour(ch.fg);
    if (fg.isValid())
        f.setForeground(fg);
    const QColor bg = colour(ch.bg);
    if (bg.isValid())
        f.setBackground(bg);
    return f;
}

void Reader::bodyText(const QString& s) {
    if (st().ch.hidden)
        return;
    QString clean;
    clean.reserve(s.size() + 1);
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (m_highSurrogate) {
            if (QChar::isLowSurrogate(u)) {
                clean.append(QChar(m_highSurrogate));
                clean.append(c);
                m_highSurrogate = 0;
                continue;
            }
            clean.append(QChar(QChar::ReplacementCharacter));
            m_highSurrogate = 0;
        }
        if (QChar::isHighSurrogate(u)) {
            m_highSurrogate = u;
        } else if (QChar::isLowSurrogate(u)) {
            clean.append(QChar(QChar::ReplacementCharacter));
        } else if (u >= 0x20 || u == '\t') {
            if (u != 0x2029 && u != 0xFFFC)
                clean.append(c);
        }
    }
    if (clean.isEmpty())
        return;
    prepareBlock();
    if (m_formatDirty) {
        const CharProps& ch = st().ch;
        if (!(ch == m_pendingProps) || m_pendingFormat.isEmpty()) {
            const QTextCharFormat f = charFormat();
            if (f != m_pendingFormat) {
                flushText();
                m_pendingFormat = f;
            }
            m_pendingProps = ch;
        }
        m_formatDirty = false;
    }
    m_pending.append(clean);
    m_paraHasContent = true;
}

void Reader::flushText() {
    if (m_highSurrogate) {
        m_pending.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
    if (m_pending.isEmpty())
        return;
    m_cursor.insertText(m_pending, m_pendingFormat);
    m_pending.clear();
}

void Reader::leaveTable() {
    if (!m_table)
        return;
    flushText();
    m_cursor.setPosition(m_table->lastPosition() + 1);
    m_table = nullptr;
    m_afterTable = true;
    m_cellPending = false;
    m_rowPending = false;
    m_paraHasContent = false;
}

// Moves the cursor where the next text or paragraph goes: into a table, to its next cell or row,
// or out of it.
void Reader::prepareBlock() {
    const bool inTable = st().pa.inTable;
    if (!inTable) {
        if (m_table)
            leaveTable();
        return;
    }
    if (m_table && m_rowPending && m_row + 1 >= kMaxRows) {
        leaveTable();
    }
    if (!m_table) {
        flushText();
        if (m_paraHasContent || m_cursor.block().length() > 1) {
            applyBlockFormat();
            m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            m_afterTable = false;
        }
        // The table takes the place of the empty paragraph under the cursor.
        if (m_cursor.block().previous().isValid() && !m_afterTable && !m_cursor.currentList())
            m_cursor.deletePreviousChar();
        m_afterTable = false;
        const int columns = qMax(1, int(m_cellx.size()));
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setAlignment(Qt::AlignLeft);
        QVector<QTextLength> widths;
        int previous = 0;
        for (const int x : std::as_const(m_cellx)) {
            widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(qMax(x - previous, 0))));
            previous = x;
        }
        if (!widths.isEmpty())
            format.setColumnWidthConstraints(widths);
        m_table = m_cursor.insertTable(1, columns, format);
        shadeCell(m_table->cellAt(0, 0), 0);
        ++m_result.tables;
        m_row = 0;
        m_col = 0;
        m_cellPending = false;
        m_rowPending = false;
        m_paraHasContent = false;
        m_formatDirty = true;
        m_pendingFormat = QTextCharFormat();
    }
    if (m_rowPending) {
        m_table->appendRows(1);
        ++m_row;
        m_col = 0;
        enterCell();
        m_rowPending = false;
        m_cellPending = false;
        m_paraHasContent = false;
    } else if (m_cellPending) {
        m_cellPending = false;
        if (m_col + 1 >= m_table->columns()) {
            if (m_table->columns() >= kMaxColumns) {
                // Too many cells: the rest of the row shares the last one.
                m_badInput = true;
                m_pending.append(u'\t');
                return;
            }
            m_table->appendColumns(1);
        }
        ++m_col;
        enterCell();
        m_paraHasContent = false;
    }
}

// Moves the cursor into the cell at m_row, m_col and gives the cell its background.
void Reader::enterCell() {
    const QTextTableCell cell = m_table->cellAt(m_row, m_col);
    m_cursor = cell.firstCursorPosition();
    shadeCell(cell, m_col);
}

void Reader::shadeCell(QTextTableCell cell, int column) {
    const QColor shade = column < m_cellShades.size() ? colour(m_cellShades.at(column)) : QColor();
    if (!shade.isValid())
        return;
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    format.setBackground(shade);
    cell.setFormat(format);
}

void Reader::endParagraph() {
    prepareBlock();
    flushText();
    applyBlockFormat();
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_afterTable = false;
    ++m_result.paragraphs;
    m_paraHasContent = false;
}

void Reader::endCell() {
    st().pa.inTable = true;
    prepareBlock();
    flushText();
    applyBlockFormat();
    m_cellPending = true;
    m_paraHasContent = false;
    ++m_result.paragraphs;
}

void Reader::endRow() {
    if (!m_table)
        return;
    flushText();
    m_rowPending = true;
    m_cellPending = false;
    m_paraHasContent = false;
}

// Gives the paragraph under the cursor the paragraph properties in force, and its place in a list.
void Reader::applyBlockFormat() {
    const ParaProps& pa = st().pa;
    const QString marker = m_marker;
    const bool hasMarker = m_hasMarker;
    m_marker.clear();
    m_hasMarker = false;

    QTextBlockFormat f;
    f.setAlignment(pa.align);
    f.setLeftMargin(twipsToPixels(pa.left));
    f.setRightMargin(twipsToPixels(pa.right));
    f.setTextIndent(twipsToPixels(pa.first));
    f.setTopMargin(twipsToPixels(pa.before));
    f.setBottomMargin(twipsToPixels(pa.after));
    if (pa.line != 0) {
        if (pa.lineMultiple && pa.line > 0)
            f.setLineHeight(qBound(50.0, pa.line * 100.0 / 240.0, 500.0),
                            QTextBlockFormat::ProportionalHeight);
        else if (pa.line > 0)
            f.setLineHeight(twipsToPixels(pa.line), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(twipsToPixels(-pa.line), QTextBlockFormat::FixedHeight);
    }

    // The list the paragraph belongs to, if any.
    int style = QTextListFormat::ListStyleUndefined;
    qint64 key = 0;
    const int level = pa.level;
    bool numberedByLs = false;
    if (pa.ls > 0) {
        const auto list = m_listOfLs.constFind(pa.ls);
        if (list != m_listOfLs.cend()) {
            const QVector<int> levels = m_listLevels.value(*list);
            if (level < levels.size())
                style = styleOfLevelNumbering(levels.at(level));
        }
        if (style == QTextListFormat::ListStyleUndefined && hasMarker)
            style = styleOfMarker(marker);
        if (list == m_listOfLs.cend() && !hasMarker)
            style = QTextListFormat::ListDisc;
        key = (qint64(pa.ls) << 8) | level;
        numberedByLs = true;
    } else if (pa.pnStyle != 0 && !pa.pnNoMarker) {
        style = pa.pnStyle;
        key = (qint64(1) << 40) | (qint64(style) << 8) | level;
    } else if (hasMarker && !marker.trimmed().isEmpty()) {
        style = styleOfMarker(marker);
        key = (qint64(2) << 40) | (qint64(-style) << 8) | level;
    }

    // The paragraph's own character format sizes its list marker and, when empty, its height.
    const QTextBlock::iterator first = m_cursor.block().begin();
    QTextCharFormat blockChar = first.atEnd() ? charFormat() : first.fragment().charFormat();
    if (m_table) {
        // In a cell the first paragraph's mark also holds the cell's format: keep its background.
        blockChar.clearBackground();
        m_cursor.mergeBlockCharFormat(blockChar);
    } else {
        m_cursor.setBlockCharFormat(blockChar);
    }

    if (style == QTextListFormat::ListStyleUndefined) {
        m_cursor.setBlockFormat(f);
        for (ListSlot& slot : m_lists)
            slot = ListSlot();
        return;
    }

    // List items take their indent from the list.
    f.setLeftMargin(0);
    f.setTextIndent(0);
    f.setIndent(0);
    m_cursor.setBlockFormat(f);
    ListSlot* levelSlots = m_lists;
    if (numberedByLs) {
        // Paragraphs of the same list number continue its numbering, also across other paragraphs.
        if (!m_lsLists.contains(pa.ls) && m_lsLists.size() >= kMaxTableEntries)
            m_lsLists.clear();
        levelSlots = m_lsLists[pa.ls].data();
    }
    // A new item at a level restarts the levels below it.
    for (int l = level + 1; l <= kMaxListLevel; ++l)
        levelSlots[l] = ListSlot();
    ListSlot& entry = levelSlots[level];
    if (entry.list && entry.key == key && entry.items < kMaxListItems) {
        entry.list->add(m_cursor.block());
        ++entry.items;
        return;
    }
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::Style(style));
    lf.setIndent(level + 1);
    if (style != QTextListFormat::ListDisc && marker.trimmed().endsWith(u')'))
        lf.setNumberSuffix(u")"_s);
    entry = ListSlot{key, m_cursor.createList(lf), 1};
}

} // namespace

RtfReadResult readRtf(const QByteArray& bytes, QTextDocument& document) {
    Reader reader(bytes, document);
    return reader.run();
}

RtfReadResult readRtfFile(const QString& path, QTextDocument& document) {
    document.clear();
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        QString reason;
        if (!info.exists())
            reason = u"Le fichier spécifié est introuvable"_s;
        else if (info.isDir())
            reason = u"Le chemin désigne un dossier"_s;
        else if (!info.isReadable())
            reason = u"Accès refusé"_s;
        else
            reason = file.errorString();
        throw Failure(u"Impossible d'ouvrir le fichier \""_s + path + u"\". "_s + reason);
    }
    const QByteArray bytes = file.readAll();
    return readRtf(bytes, document);
}
