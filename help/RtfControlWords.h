#pragma once

#include <QByteArray>

// The control words the rich-text reader acts on, by family, and the table that names them.
namespace Rtf {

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

// The families of control words, in the order of the enumeration above.
enum class Family {
    Unknown,
    Destination,         // a group of its own: a header table, list markers, skipped groups
    Document,            // the document's code page, default font, Unicode characters
    Character,           // breaks and named characters
    CharacterFormatting, // bold, italic, font, size, colours...
    ParagraphFormatting, // alignment, indents, spacing, lists
    Table,               // rows and cells
    HeaderTable,         // entries of the font, colour and list tables
    OlderNumbering,      // paragraph numbering of older writers (\pn groups)
};

// The word named `name` (letters only, as written after the backslash), W_Unknown for a word
// the reader does not act on.
Word wordNamed(const QByteArray& name);

Family familyOf(Word word);

} // namespace Rtf
