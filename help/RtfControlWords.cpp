#include "help/RtfControlWords.h"

#include <QHash>
#include <utility>

namespace Rtf {

namespace {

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

} // namespace

Word wordNamed(const QByteArray& name) {
    return Word(wordTable().value(name, W_Unknown));
}

Family familyOf(Word word) {
    if (word == W_Unknown)
        return Family::Unknown;
    if (word <= W_SkipText)
        return Family::Destination;
    if (word <= W_Bin)
        return Family::Document;
    if (word <= W_RtlMark)
        return Family::Character;
    if (word <= W_NoSuperSub)
        return Family::CharacterFormatting;
    if (word <= W_Ilvl)
        return Family::ParagraphFormatting;
    if (word <= W_NestRow)
        return Family::Table;
    if (word <= W_ListOverride)
        return Family::HeaderTable;
    return Family::OlderNumbering;
}

} // namespace Rtf
