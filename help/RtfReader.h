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
};

// The deepest group nesting kept; deeper groups share the formatting of the last one kept.
constexpr int kRtfMaxDepth = 256;

// Replaces the document's contents with the RTF document in `bytes`: paragraphs with their
// alignment, indents and spacing, character formatting (bold, italic, underline, strike-out,
// font, size, colours), bulleted and numbered lists as QTextList, tables as QTextTable.
// Text is decoded from the fonts' character sets (Windows-1252 by default) and from \uN.
// Malformed input never throws: the document holds what could be read and `complete` is false.
// Time and memory grow linearly with the input.
RtfReadResult readRtf(const QByteArray& bytes, QTextDocument& document);

// Reads the RTF file at `path` into the document. A file that cannot be opened throws a Failure
// "Impossible d'ouvrir le fichier "<path>". <reason>" and leaves the document empty.
RtfReadResult readRtfFile(const QString& path, QTextDocument& document);
