#include "help/RtfDocumentBuilder.h"

#include "help/RtfCharsets.h"
#include "help/RtfTokenizer.h"

#include <QTextDocument>
#include <QTextListFormat>

using namespace Qt::StringLiterals;

namespace Rtf {

namespace {

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

RtfReadResult DocumentBuilder::read(const QByteArray& bytes) {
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

    Tokenizer tokens(bytes);
    m_result.rtf = tokens.signature();
    Token token;
    // Once the document is cut, the rest of the input is not read.
    while (!m_cutAtEnd && tokens.next(token)) {
        switch (token.kind) {
        case Token::GroupOpen:
            flushBytes();
            openGroup();
            break;
        case Token::GroupClose:
            flushBytes();
            closeGroup();
            break;
        case Token::ControlWord:
            flushBytes();
            controlWord(token);
            break;
        case Token::ControlSymbol:
            flushBytes();
            controlSymbol(token.symbol);
            break;
        case Token::Text:
            // Bytes of one run and of escapes around it decode together.
            byteText(token.text, token.length);
            break;
        case Token::Skipped:
            flushBytes();
            m_ignorable = false;
            m_groupStart = false;
            break;
        case Token::End:
            break;
        }
    }
    flushBytes();
    if (tokens.malformed())
        m_badInput = true;

    if (m_stack.size() > 1 || m_overflow > 0)
        m_badInput = true;
    // Close what the input left open, so that a skipped group is accounted for.
    while (m_stack.size() > 1 || m_overflow > 0)
        closeGroup();

    finishBody();
    edit.endEditBlock();
    m_doc.setUndoRedoEnabled(undo);
    m_result.complete = m_result.rtf && !m_badInput && !m_result.depthLimited && !m_result.cutAtEnd &&
                        !m_result.wordsCut;
    return m_result;
}

void DocumentBuilder::openGroup() {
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

void DocumentBuilder::closeGroup() {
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

void DocumentBuilder::startSkip(const QByteArray& word, bool holdsText) {
    ++m_result.skippedDestinations;
    st().dest = Dest::Skip;
    m_skipFrom = m_stack.size();
    // Groups met inside tables and lists of the header are bookkeeping, not text.
    m_skipHoldsText = holdsText && m_stack.size() >= 2 && m_stack.at(m_stack.size() - 2).dest == Dest::Body;
    m_skipHadText = false;
    m_skipName = word;
}

bool DocumentBuilder::enterDestination(Word id, const QByteArray& word) {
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

void DocumentBuilder::controlWord(const Token& token) {
    const bool groupStart = m_groupStart;
    const bool ignorable = m_ignorable;
    m_groupStart = false;
    m_ignorable = false;

    if (st().dest == Dest::Skip)
        return;
    if (m_unicodeSkip > 0 && token.word != "u") {
        --m_unicodeSkip; // a control word standing in for the last \u character
        return;
    }

    const Word id = wordNamed(token.word);
    switch (familyOf(id)) {
    case Family::Unknown:
        if (ignorable && groupStart && destinationAllowed())
            startSkip(token.word, true);
        return;
    case Family::Destination:
        if (id == W_Rtf || id == W_Field || id == W_FldRslt)
            return;
        // A destination is only one at the start of its group, never of the whole document.
        if (groupStart && destinationAllowed())
            enterDestination(id, token.word);
        return;
    default:
        break;
    }
    // Inside the header's tables and numbering groups, words fill their entries.
    if (headerTableWord(id, token.param, token.hasParam))
        return;
    switch (familyOf(id)) {
    case Family::Document:
        documentWord(id, token.param, token.hasParam);
        break;
    case Family::Character:
        characterWord(id);
        break;
    case Family::CharacterFormatting:
        characterFormatting(id, token.param, token.hasParam);
        break;
    case Family::ParagraphFormatting:
        paragraphFormatting(id, token.param, token.hasParam);
        break;
    case Family::Table:
        tableWord(id, token.param, token.hasParam);
        break;
    default:
        break; // entries of the header's tables met outside them
    }
}

// Words inside the font, colour and list tables and the numbering groups of older writers.
// Returns false outside those groups.
bool DocumentBuilder::headerTableWord(Word id, int param, bool hasParam) {
    const int value = hasParam ? param : 1;
    State& s = st();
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
        return true;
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
        return true;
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
        return true;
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
        return true;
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
        return true;
    default:
        return false;
    }
}

// The document's code page, its default font and Unicode characters.
void DocumentBuilder::documentWord(Word id, int param, bool hasParam) {
    State& s = st();
    switch (id) {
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
        s.uc = clampInt(hasParam ? param : 1, 0, kMaxUnicodeSkip);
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
    default:
        break;
    }
}

// Paragraph and section breaks, and the characters that have a word of their own.
void DocumentBuilder::characterWord(Word id) {
    char16_t c = 0;
    switch (id) {
    case W_Par:
    case W_Sect:
    case W_Page:
        if (st().dest == Dest::Body)
            endParagraph();
        return;
    case W_Line:
        c = QChar::LineSeparator;
        break;
    case W_Tab:
        c = u'\t';
        break;
    case W_EmDash:
        c = 0x2014;
        break;
    case W_EnDash:
        c = 0x2013;
        break;
    case W_EmSpace:
        c = 0x2003;
        break;
    case W_EnSpace:
        c = 0x2002;
        break;
    case W_QmSpace:
        c = 0x2005;
        break;
    case W_Bullet:
        c = 0x2022;
        break;
    case W_LQuote:
        c = 0x2018;
        break;
    case W_RQuote:
        c = 0x2019;
        break;
    case W_LDblQuote:
        c = 0x201C;
        break;
    case W_RDblQuote:
        c = 0x201D;
        break;
    case W_Zwj:
        c = 0x200D;
        break;
    case W_Zwnj:
        c = 0x200C;
        break;
    case W_LtrMark:
        c = 0x200E;
        break;
    case W_RtlMark:
        c = 0x200F;
        break;
    default:
        return;
    }
    text(QString(QChar(c)));
}

void DocumentBuilder::characterFormatting(Word id, int param, bool hasParam) {
    const bool on = !hasParam || param != 0;
    CharProps& ch = st().ch;
    switch (id) {
    case W_Plain:
        ch = CharProps();
        ch.font = m_defaultFont;
        break;
    case W_B:
        ch.bold = on;
        break;
    case W_I:
        ch.italic = on;
        break;
    case W_Ul:
        ch.underline = on;
        break;
    case W_UlNone:
        ch.underline = false;
        break;
    case W_Strike:
        ch.strike = on;
        break;
    case W_V:
        ch.hidden = on;
        break;
    case W_Fs:
        ch.halfPoints = hasParam ? clampInt(param, 2, 1000) : 24;
        break;
    case W_F:
        ch.font = hasParam ? param : m_defaultFont;
        break;
    case W_Cf:
        ch.fg = hasParam ? clampInt(param, 0, kMaxTableEntries) : 0;
        break;
    case W_Cb:
    case W_Highlight:
        ch.bg = hasParam ? clampInt(param, 0, kMaxTableEntries) : 0;
        break;
    case W_Super:
        ch.vertical = on ? 1 : 0;
        break;
    case W_Sub:
        ch.vertical = on ? -1 : 0;
        break;
    case W_NoSuperSub:
        ch.vertical = 0;
        break;
    default:
        return;
    }
    m_formatDirty = true;
}

void DocumentBuilder::paragraphFormatting(Word id, int param, bool hasParam) {
    const int value = hasParam ? param : 1;
    const bool on = !hasParam || param != 0;
    ParaProps& pa = st().pa;
    switch (id) {
    case W_Pard:
        pa = ParaProps();
        break;
    case W_Ql:
        pa.align = Qt::AlignLeft;
        break;
    case W_Qc:
        pa.align = Qt::AlignHCenter;
        break;
    case W_Qr:
        pa.align = Qt::AlignRight;
        break;
    case W_Qj:
        pa.align = Qt::AlignJustify;
        break;
    case W_Li:
        pa.left = clampInt(value, -kMaxTwips, kMaxTwips);
        break;
    case W_Ri:
        pa.right = clampInt(value, -kMaxTwips, kMaxTwips);
        break;
    case W_Fi:
        pa.first = clampInt(value, -kMaxTwips, kMaxTwips);
        break;
    case W_Sb:
        pa.before = clampInt(value, 0, kMaxTwips);
        break;
    case W_Sa:
        pa.after = clampInt(value, 0, kMaxTwips);
        break;
    case W_Sl:
        pa.line = hasParam ? clampInt(param, -kMaxTwips, kMaxTwips) : 0;
        break;
    case W_SlMult:
        pa.lineMultiple = on;
        break;
    case W_InTbl:
        pa.inTable = true;
        break;
    case W_Itap:
        pa.inTable = hasParam && param > 0;
        break;
    case W_Ls:
        pa.ls = value;
        break;
    case W_Ilvl:
        pa.level = clampInt(value, 0, kMaxListLevel);
        break;
    default:
        break;
    }
}

void DocumentBuilder::tableWord(Word id, int param, bool hasParam) {
    const int value = hasParam ? param : 1;
    State& s = st();
    switch (id) {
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
    // Cells and rows of nested tables are read as tabs and paragraphs of the outer cell.
    case W_NestCell:
        text(u"\t"_s);
        break;
    case W_NestRow:
        if (s.dest == Dest::Body)
            endParagraph();
        break;
    default:
        break;
    }
}

void DocumentBuilder::controlSymbol(char c) {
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

void DocumentBuilder::byteText(const char* data, qsizetype length) {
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

int DocumentBuilder::codepage() const {
    const int font = m_stack.last().ch.font;
    const auto it = m_fonts.constFind(font);
    return it == m_fonts.cend() ? m_documentCodepage : it->codepage;
}

void DocumentBuilder::flushBytes() {
    if (m_bytes.isEmpty())
        return;
    const QString decoded = decodeBytes(m_bytes, codepage());
    m_bytes.clear();
    text(decoded);
}

void DocumentBuilder::commitFont() {
    if (m_fontNumber >= 0 && (m_fonts.size() < kMaxTableEntries || m_fonts.contains(m_fontNumber))) {
        FontEntry entry;
        entry.name = m_fontName.trimmed();
        const int charset = m_fontCharset < 0 ? 1 : m_fontCharset;
        entry.codepage = m_fontCodepage > 0 ? m_fontCodepage : codepageOfCharset(charset, m_documentCodepage);
        entry.symbol = entry.codepage == kSymbolCodepage;
        m_fonts.insert(m_fontNumber, entry);
    }
    m_fontName.clear();
}

void DocumentBuilder::text(const QString& s) {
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

} // namespace Rtf
