#pragma once

#include "help/RtfControlWords.h"
#include "help/RtfReader.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTable>
#include <QVector>
#include <array>

class QTextList;

// Builds a QTextDocument from the tokens of rich text: the groups and the formatting state they
// carry, the header tables (fonts, colours, lists), then paragraphs, lists and tables of the body.
namespace Rtf {

struct Token;

// Limits that keep hostile input from using unbounded memory per item.
constexpr int kMaxTableEntries = 4096; // fonts, colours, lists
constexpr int kMaxNameLength = 256;    // font name
constexpr int kMaxMarkerLength = 32;   // bullet or number text of a list item
constexpr int kMaxColumns = 63;        // table columns; further cells share the last one
constexpr int kMaxRows = 100;          // rows of one table; further rows start a new table
constexpr int kMaxListItems = 256;     // items of one list; further items start a new list
constexpr int kMaxUnicodeSkip = 16;    // \ucN
constexpr int kMaxListLevel = 8;
constexpr int kMaxTwips = 31680; // 22 inches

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

class DocumentBuilder {
public:
    DocumentBuilder(QTextDocument& document, const RtfLayoutLimits& limits)
        : m_doc(document), m_cursor(&document), m_limits(limits) {}

    // Replaces the document's contents with the rich text in `bytes`.
    RtfReadResult read(const QByteArray& bytes);

private:
    State& st() { return m_stack.last(); }

    // ---- Reading (RtfDocumentBuilder.cpp) ----
    void openGroup();
    void closeGroup();
    void controlWord(const Token& token);
    void controlSymbol(char c);
    void byteText(const char* data, qsizetype length);
    void flushBytes();
    void text(const QString& s);
    void commitFont();
    int codepage() const;

    // Destinations
    bool enterDestination(Word id, const QByteArray& word);
    // A group may become a destination, unless it is the document's own group.
    bool destinationAllowed() const { return m_stack.size() > 2 || (m_stack.size() == 2 && !m_result.rtf); }
    void startSkip(const QByteArray& word, bool holdsText);

    // Control words by family. Each returns once the word is dealt with.
    bool headerTableWord(Word id, int param, bool hasParam);
    void documentWord(Word id, int param, bool hasParam);
    void characterWord(Word id);
    void characterFormatting(Word id, int param, bool hasParam);
    void paragraphFormatting(Word id, int param, bool hasParam);
    void tableWord(Word id, int param, bool hasParam);

    // ---- The body (RtfDocumentBuilderBlocks.cpp) ----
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
    bool countBreak(int weight = 1);
    void limitText(QString& text);
    void cutHere();
    void finishBody();
    void appendCutNote();
    QTextCharFormat charFormat() const;
    QColor colour(int index) const;

    QTextDocument& m_doc;
    QTextCursor m_cursor;
    const RtfLayoutLimits m_limits;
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

    // What the layout is handed so far, against m_limits.
    int m_shownBreaks = 0;       // paragraph ends, cells and line breaks
    qint64 m_shownWeight = 0;    // characters, weighted by their size
    int m_wordLength = 0;        // characters of the word being written
    int m_formatRuns = 0;        // changes of character format
    bool m_cutAtEnd = false;     // a limit was reached: the rest of the body is dropped
};

} // namespace Rtf
