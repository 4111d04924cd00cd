#pragma once

// Reading printed output back: PDF files through poppler's tools, PostScript through
// Ghostscript, pictures as bounding boxes of their dark pixels. Compiled once, optimised in every
// build (PrintOutput.cpp, the library korvane_test_print that every test links): its loops go
// over pages of a hundred million pixels.
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs a tool to its end and gives its standard output; an empty array when it is missing or
// fails (the tool's error output goes to the test log).
QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs = 240000);

bool haveTool(const QString& program);

// Runs a tool that writes one page as a binary PGM or PPM picture to its standard output, and
// gives the page, grey as Format_Grayscale8 or colour as Format_RGB32; a null picture when the
// tool fails. The rows go into the picture as they come: a page at 1200 dpi is hundreds of
// megabytes, written and read back uncompressed in a fraction of the time a PNG file of it takes,
// and never held twice. The memory of a page no longer in use is taken again for the next one of
// the same size.
QImage pageFromTool(const QString& program, const QStringList& arguments, int timeoutMs = 240000);

// One page of a PDF file as a grey picture at `dpi`, or the part of it inside `area` (in pixels
// of the rendering).
QImage renderPdfPage(const QString& pdf, int dpi, int page = 1, const QRect& area = QRect());

// The first page of a PostScript file as a picture at `dpi` from Ghostscript's `device` (pgmraw
// or ppmraw), written to its standard output; what the file itself prints goes to the error
// output instead.
QImage renderPostScriptWith(const QString& device, const QString& ps, int dpi);

// The first page of a PostScript file as a grey picture at `dpi`.
QImage renderPostScript(const QString& ps, int dpi);

// The text of a PostScript or PDF file as Ghostscript extracts it.
QString postScriptText(const QString& file);

// Number of pages of a PDF file (0 when it can't be read).
int pdfPageCount(const QString& pdf);

// Text of a PDF file (or of pages first to last), laid out as printed.
QString pdfText(const QString& pdf, int first = 0, int last = 0);

// A word of a PDF file with its box in points from the top-left corner of its page.
struct PdfWord {
    int page = 0; // from 1
    QRectF box;
    QString text;
};

// The words of a PDF file in reading order, as pdftotext -bbox gives them.
QList<PdfWord> pdfWords(const QString& pdf);

// Bounding box of the pixels darker than mid-grey (an empty rectangle when none).
QRect darkBox(const QImage& image);

// One page of a PDF file as a colour picture at `dpi`.
QImage renderPdfColour(const QString& pdf, int dpi);

// The first page of a PostScript file as a colour picture at `dpi`.
QImage renderPostScriptColour(const QString& ps, int dpi);

// White with a one-pixel black frame: the dark bounding box of the print is the whole picture.
QImage framedPicture(int w = 977, int h = 207);

// Bounding box of the blue pixels of a colour rendering.
QRect blueBox(const QImage& image);

// The runs of coloured (not near-white) pixels along one row, as [first, last] pairs.
QList<QPair<int, int>> inkRuns(const QImage& page, int y);
