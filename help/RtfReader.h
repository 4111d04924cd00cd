#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;

// What reading a rich-text (RTF) document found.
struct RtfReadResult {
    // The bytes start with the "{\rtf" signature.
    bool rtf = false;
    // Every group was closed, nothing was cut short and no limit was reached. When false, the
    // document still holds everything that could be read.
    bool complete = false;
    // Paragraph ends read (\par, \cell, \row and the like, the last unterminated paragraph not
    // included).
    int paragraphs = 0;
    // Tables laid out.
    int tables = 0;
    // Groups skipped whole: pictures, objects, headers, style sheet, unknown "\*" groups...
    int skippedDestinations = 0;
    // Names of the skipped groups that held readable text (a header, a footnote, an unknown
    // "\*" group with words in it); data and bookkeeping groups (pictures, field instructions,
    // style sheet, document information...) are not listed.
    QStringList skippedText;
    // Group nesting went past the depth limit; deeper groups were read with the formatting
    // in force at the limit.
    bool depthLimited = false;
    // The document reached a limit of RtfLayoutLimits: its rest is not in the document.
    bool cutAtEnd = false;
    // Words longer than RtfLayoutLimits::wordLength lost their end.
    bool wordsCut = false;
};

// The deepest group nesting kept; deeper groups share the formatting of the last one kept.
constexpr int kRtfMaxDepth = 256;

// The most a document hands to the text layout. Qt's layout takes a time that grows faster than
// the text for some shapes of document (tens of thousands of paragraphs or line breaks, a word
// of many thousand characters, text in huge sizes, tens of thousands of changes of format), up
// to minutes for a file of a few megabytes. Within these limits any document reads and lays out
// in well under a second; the user guide uses a few per cent of them. What goes past them is
// left out, and a sentence in italics at the end of the document says so; reading stops there.
struct RtfLayoutLimits {
    // Paragraph ends and line breaks; a table cell counts as four.
    int paragraphs = 5000;
    // Characters shown, each counted once per 12 points of its size (at least once).
    int characters = 250000;
    // Characters of one word, between two places where a line may break; the rest of a longer
    // word is left out.
    int wordLength = 1000;
    // Changes of character format in the text shown.
    int formatRuns = 10000;
};

// Replaces the document's contents with the RTF document in `bytes`: paragraphs with their
// alignment, indents and spacing, character formatting (bold, italic, underline, strike-out,
// font, size, colours), bulleted and numbered lists as QTextList, tables as QTextTable.
// Text is decoded from the fonts' character sets (Windows-1252 by default) and from \uN.
// Malformed input never throws: the document holds what could be read and `complete` is false.
// Time and memory grow linearly with the input; what the document holds stays within `limits`.
RtfReadResult readRtf(const QByteArray& bytes, QTextDocument& document,
                      const RtfLayoutLimits& limits = RtfLayoutLimits());

// The largest help document read: the user guide is about 32 KB.
constexpr qint64 kMaxRtfFileBytes = 4 * 1024 * 1024;

// Reads the RTF file at `path` into the document, within the default layout limits. A file that
// cannot be opened (missing, a folder, not readable) throws a Failure
// "Impossible d'ouvrir le fichier "<path>". <reason>"; a pipe, a device or a file larger than
// kMaxRtfFileBytes is refused with the messages of the program's other file readers, before
// anything is read. On a failure the document is left empty.
RtfReadResult readRtfFile(const QString& path, QTextDocument& document);
