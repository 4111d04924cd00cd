#include "help/RtfDocumentBuilder.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

using namespace Qt::StringLiterals;

// The body of the document: text with its character formats, paragraphs with their formats and
// their places in lists, tables; and the limits on what is handed to the layout.
namespace Rtf {

namespace {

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

// A place where the layout may break a line: white space, a hyphen or dash, or between the
// characters of scripts written without spaces. Characters between two such places make one
// word, which the layout measures as a whole.
bool isBreakOpportunity(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || u == u'\t' || u == u'-';
    switch (u) {
    case 0x00AD: // soft hyphen
    case 0x200B: // zero-width space
    case 0x2010:
    case 0x2013:
    case 0x2014:
    case QChar::LineSeparator:
        return true;
    case 0x00A0: // the no-break spaces join words
    case 0x2007:
    case 0x202F:
        return false;
    default:
        return c.category() == QChar::Separator_Space || (u >= 0x2E80 && u <= 0x9FFF) ||
               (u >= 0xF900 && u <= 0xFAFF);
    }
}

// What a table cell counts for against the limit of paragraphs.
constexpr int kCellWeight = 4;

} // namespace

// ---- Limits of what the layout is handed ----

void DocumentBuilder::cutHere() {
    m_cutAtEnd = true;
    m_result.cutAtEnd = true;
}

// Counts a paragraph end, a cell or a line break against the limit, or cuts there. A table cell
// counts as kCellWeight paragraphs: the layout of tables costs several times more.
bool DocumentBuilder::countBreak(int weight) {
    if (m_cutAtEnd)
        return false;
    if (m_shownBreaks >= m_limits.paragraphs) {
        cutHere();
        return false;
    }
    m_shownBreaks += weight;
    m_wordLength = 0;
    return true;
}

// Drops from text about to be shown the characters of a word past the longest word kept, and
// everything once the document has reached the size the layout is given. A character counts
// by its size: one of 12 points or less once, a larger one as many times as it holds 12 points.
void DocumentBuilder::limitText(QString& text) {
    const int weight = qMax(1, (st().ch.halfPoints + 23) / 24);
    const qsizetype size = text.size();
    // Most runs of text are far from every limit: only the word going on at their end counts.
    if (m_wordLength + size <= m_limits.wordLength && m_shownWeight + qint64(size) * weight <= m_limits.characters &&
        !text.contains(QChar::LineSeparator)) {
        m_shownWeight += qint64(size) * weight;
        qsizetype wordStart = size;
        while (wordStart > 0 && !isBreakOpportunity(text.at(wordStart - 1)))
            --wordStart;
        m_wordLength = wordStart == 0 ? m_wordLength + int(size) : int(size - wordStart);
        return;
    }
    qsizetype kept = 0;
    bool dropped = false; // the character before was dropped: so is its low surrogate
    const auto keep = [&text, &kept](qsizetype k, QChar c) {
        if (kept != k)
            text[kept] = c;
        ++kept;
    };
    for (qsizetype k = 0; k < size; ++k) {
        const QChar c = text.at(k);
        if (c.isLowSurrogate()) {
            if (!dropped)
                keep(k, c);
            continue;
        }
        if (isBreakOpportunity(c)) {
            m_wordLength = 0;
            if (c == QChar::LineSeparator && !countBreak())
                break;
        } else if (++m_wordLength > m_limits.wordLength) {
            m_result.wordsCut = true;
            dropped = true;
            continue;
        }
        m_shownWeight += weight;
        if (m_shownWeight > m_limits.characters) {
            cutHere();
            break;
        }
        dropped = false;
        keep(k, c);
    }
    if (kept < size)
        text.truncate(kept);
}

// Ends the body: the last paragraph, and the sentence that tells what was cut.
void DocumentBuilder::finishBody() {
    flushText();
    if (m_paraHasContent) {
        applyBlockFormat();
    } else if (!m_table && m_cursor.block() == m_doc.lastBlock() && m_cursor.block().length() == 1) {
        // The paragraph mark that ends the document leaves an empty block behind it: drop it.
        if (m_cursor.block().previous().isValid() && !m_afterTable)
            m_cursor.deletePreviousChar();
    }
    if (m_result.cutAtEnd || m_result.wordsCut)
        appendCutNote();
}

void DocumentBuilder::appendCutNote() {
    QStringList sentences;
    if (m_result.cutAtEnd)
        sentences << u"La suite de ce document n'est pas affichée : il est trop long pour être montré en entier."_s;
    if (m_result.wordsCut)
        sentences << u"Les mots de plus de %1 caractères y sont coupés."_s.arg(m_limits.wordLength);
    leaveTable();
    m_cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setTopMargin(twipsToPixels(240));
    if (m_cursor.block().length() > 1) {
        m_cursor.insertBlock(block, QTextCharFormat());
    } else {
        if (QTextList* list = m_cursor.currentList())
            list->remove(m_cursor.block());
        m_cursor.setBlockFormat(block);
    }
    QTextCharFormat note;
    note.setFontItalic(true);
    note.setFontPointSize(12);
    m_cursor.setBlockCharFormat(note);
    m_cursor.insertText(sentences.join(u' '), note);
}

// ---- Text and character formats ----

QColor DocumentBuilder::colour(int index) const {
    if (index <= 0 || index >= m_colours.size())
        return QColor();
    return m_colours.at(index);
}

QTextCharFormat DocumentBuilder::charFormat() const {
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

void DocumentBuilder::bodyText(const QString& s) {
    if (st().ch.hidden || m_cutAtEnd)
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
    limitText(clean);
    if (clean.isEmpty())
        return;
    prepareBlock();
    if (m_formatDirty) {
        const CharProps& ch = st().ch;
        if (!(ch == m_pendingProps) || m_pendingFormat.isEmpty()) {
            const QTextCharFormat f = charFormat();
            if (f != m_pendingFormat) {
                // Each change of format starts a run of text that the layout handles apart.
                if (++m_formatRuns > m_limits.formatRuns) {
                    cutHere();
                    return;
                }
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

void DocumentBuilder::flushText() {
    if (m_highSurrogate) {
        m_pending.append(QChar(QChar::ReplacementCharacter));
        m_highSurrogate = 0;
    }
    if (m_pending.isEmpty())
        return;
    m_cursor.insertText(m_pending, m_pendingFormat);
    m_pending.clear();
}

void DocumentBuilder::leaveTable() {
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
void DocumentBuilder::prepareBlock() {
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
void DocumentBuilder::enterCell() {
    const QTextTableCell cell = m_table->cellAt(m_row, m_col);
    m_cursor = cell.firstCursorPosition();
    shadeCell(cell, m_col);
}

void DocumentBuilder::shadeCell(QTextTableCell cell, int column) {
    const QColor shade = column < m_cellShades.size() ? colour(m_cellShades.at(column)) : QColor();
    if (!shade.isValid())
        return;
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    format.setBackground(shade);
    cell.setFormat(format);
}

void DocumentBuilder::endParagraph() {
    if (!countBreak())
        return;
    prepareBlock();
    flushText();
    applyBlockFormat();
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_afterTable = false;
    ++m_result.paragraphs;
    m_paraHasContent = false;
}

void DocumentBuilder::endCell() {
    if (!countBreak(kCellWeight))
        return;
    st().pa.inTable = true;
    prepareBlock();
    flushText();
    applyBlockFormat();
    m_cellPending = true;
    m_paraHasContent = false;
    ++m_result.paragraphs;
}

void DocumentBuilder::endRow() {
    if (!m_table || m_cutAtEnd)
        return;
    flushText();
    m_rowPending = true;
    m_cellPending = false;
    m_paraHasContent = false;
}

// Gives the paragraph under the cursor the paragraph properties in force, and its place in a list.
void DocumentBuilder::applyBlockFormat() {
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

} // namespace Rtf
