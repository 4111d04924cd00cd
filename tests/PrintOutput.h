#pragma once

// Reading printed output back: PDF files through poppler's tools, PostScript through
// Ghostscript, pictures as bounding boxes of their dark pixels.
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
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/mman.h>

// Runs a tool to its end and gives its standard output; an empty array when it is missing or
// fails (the tool's error output goes to the test log).
inline QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs = 240000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not run to its end", qPrintable(program));
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

inline bool haveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty() ||
           !QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty();
}

// The header of a binary PGM (P5) or PPM (P6) picture of 8 bits per sample, as pdftoppm and
// Ghostscript write them.
struct NetpbmHeader {
    enum class Parse { Done, NeedMore, NotNetpbm } parse = Parse::NeedMore;
    bool colour = false;
    int width = 0;
    int height = 0;
    qsizetype size = 0; // bytes before the first sample

    static NetpbmHeader of(const QByteArray& bytes) {
        NetpbmHeader header;
        if (bytes.size() < 2)
            return header;
        if (bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
            return header.notNetpbm();
        header.colour = bytes[1] == '6';
        qsizetype at = 2;
        // Its numbers, between white space and comments ("#" to the end of the line).
        const auto number = [&]() -> qint64 {
            for (;;) {
                while (at < bytes.size() && std::isspace(uchar(bytes[at])))
                    ++at;
                if (at >= bytes.size() || bytes[at] != '#')
                    break;
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            }
            const qsizetype start = at;
            qint64 value = 0;
            while (at < bytes.size() && std::isdigit(uchar(bytes[at])) && value < (1 << 20))
                value = value * 10 + (bytes[at++] - '0');
            return at > start && at < bytes.size() ? value : -1;
        };
        const qint64 width = number();
        const qint64 height = number();
        const qint64 maximum = number();
        if (width < 0 || height < 0 || maximum < 0)
            return bytes.size() < 4096 ? header : header.notNetpbm();
        // One white space character, then the samples.
        if (width == 0 || height == 0 || maximum != 255 || !std::isspace(uchar(bytes[at])))
            return header.notNetpbm();
        header.width = int(width);
        header.height = int(height);
        header.size = at + 1;
        header.parse = Parse::Done;
        return header;
    }

private:
    NetpbmHeader notNetpbm() {
        parse = Parse::NotNetpbm;
        return *this;
    }
};

// Asks the system to back the picture's memory with huge pages where it gives them on request:
// a page at 1200 dpi is half a gigabyte, written once row by row, and each first touch of a
// small page of memory costs a fault. The memory allocator of the sanitizer builds does not
// ask by itself.
inline void adviseHugePages(QImage& picture) {
    constexpr quintptr huge = quintptr(2) << 20;
    const auto begin = reinterpret_cast<quintptr>(picture.bits());
    const quintptr first = (begin + huge - 1) & ~(huge - 1);
    const quintptr end = (begin + quintptr(picture.sizeInBytes())) & ~(huge - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// Runs a tool that writes one page as a binary PGM or PPM picture to its standard output, and
// gives the page, grey as Format_Grayscale8 or colour as Format_RGB32; a null picture when the
// tool fails. The rows go into the picture as they come: a page at 1200 dpi is hundreds of
// megabytes, written and read back uncompressed in a fraction of the time a PNG file of it takes,
// and never held twice.
inline QImage pageFromTool(const QString& program, const QStringList& arguments, int timeoutMs = 240000) {
    QProcess process;
    process.setReadChannel(QProcess::StandardOutput);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        qWarning("%s did not start", qPrintable(program));
        return {};
    }
    QByteArray pending;
    NetpbmHeader header;
    QImage page;
    qsizetype line = 0;
    int row = 0;
    const auto take = [&] {
        pending += process.readAllStandardOutput();
        if (header.parse == NetpbmHeader::Parse::NeedMore) {
            header = NetpbmHeader::of(pending);
            if (header.parse != NetpbmHeader::Parse::Done)
                return;
            page = QImage(header.width, header.height,
                          header.colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
            if (!page.isNull())
                adviseHugePages(page);
            line = qsizetype(header.width) * (header.colour ? 3 : 1);
            pending.remove(0, header.size);
        }
        if (header.parse != NetpbmHeader::Parse::Done || page.isNull())
            return;
        const int rows = int(std::min<qsizetype>(pending.size() / line, header.height - row));
        if (rows <= 0)
            return;
        const auto* samples = reinterpret_cast<const uchar*>(pending.constData());
        if (header.colour) {
            const QImage strip = QImage(samples, header.width, rows, line, QImage::Format_RGB888)
                                     .convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < rows; ++y)
                std::memcpy(page.scanLine(row + y), strip.constScanLine(y), size_t(header.width) * 4);
        } else {
            for (int y = 0; y < rows; ++y)
                std::memcpy(page.scanLine(row + y), samples + y * line, size_t(line));
        }
        row += rows;
        pending.remove(0, rows * line);
    };
    const QDeadlineTimer deadline(timeoutMs);
    while (process.state() == QProcess::Running && !deadline.hasExpired()) {
        process.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        take();
    }
    if (process.state() != QProcess::NotRunning &&
        !process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
        process.kill();
        process.waitForFinished();
        qWarning("%s did not run to its end", qPrintable(program));
        return {};
    }
    take();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    if (header.parse != NetpbmHeader::Parse::Done || page.isNull() || row < header.height) {
        qWarning("%s wrote no whole page (%d of %d rows)", qPrintable(program), row, header.height);
        return {};
    }
    return page;
}

// One page of a PDF file as a grey picture at `dpi`, or the part of it inside `area` (in pixels
// of the rendering).
inline QImage renderPdfPage(const QString& pdf, int dpi, int page = 1, const QRect& area = QRect()) {
    QStringList arguments{QStringLiteral("-r"),  QString::number(dpi),         QStringLiteral("-gray"),
                          QStringLiteral("-f"),  QString::number(page),        QStringLiteral("-l"),
                          QString::number(page), QStringLiteral("-singlefile")};
    if (area.isValid())
        arguments << QStringLiteral("-x") << QString::number(area.x()) << QStringLiteral("-y")
                  << QString::number(area.y()) << QStringLiteral("-W") << QString::number(area.width())
                  << QStringLiteral("-H") << QString::number(area.height());
    // Without an output name, pdftoppm writes the page to its standard output.
    return pageFromTool(QStringLiteral("pdftoppm"), arguments << pdf);
}

// The first page of a PostScript file as a picture at `dpi` from Ghostscript's `device` (pgmraw
// or ppmraw), written to its standard output; what the file itself prints goes to the error
// output instead.
inline QImage renderPostScriptWith(const QString& device, const QString& ps, int dpi) {
    return pageFromTool(QStringLiteral("gs"),
                        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                         QStringLiteral("-dNOPAUSE"), QStringLiteral("-sstdout=%stderr"),
                         QStringLiteral("-sDEVICE=") + device, QStringLiteral("-r%1").arg(dpi),
                         QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"),
                         QStringLiteral("-sOutputFile=-"), ps});
}

// The first page of a PostScript file as a grey picture at `dpi`.
inline QImage renderPostScript(const QString& ps, int dpi) {
    return renderPostScriptWith(QStringLiteral("pgmraw"), ps, dpi);
}

// The text of a PostScript or PDF file as Ghostscript extracts it.
inline QString postScriptText(const QString& file) {
    return QString::fromUtf8(runTool(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=txtwrite"),
                               QStringLiteral("-sOutputFile=-"), file}));
}

// Number of pages of a PDF file (0 when it can't be read).
inline int pdfPageCount(const QString& pdf) {
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Text of a PDF file (or of pages first to last), laid out as printed.
inline QString pdfText(const QString& pdf, int first = 0, int last = 0) {
    QStringList arguments{QStringLiteral("-layout")};
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
                  << QString::number(last);
    arguments << pdf << QStringLiteral("-");
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), arguments));
}

// A word of a PDF file with its box in points from the top-left corner of its page.
struct PdfWord {
    int page = 0; // from 1
    QRectF box;
    QString text;
};

// The words of a PDF file in reading order, as pdftotext -bbox gives them.
inline QList<PdfWord> pdfWords(const QString& pdf) {
    const QString html = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression pattern(
        QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                       "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString text = m.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
        words.append({page, QRectF(topLeft, bottomRight), text});
    }
    return words;
}

// Bounding box of the pixels darker than mid-grey (an empty rectangle when none).
inline QRect darkBox(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int left = grey.width(), top = grey.height(), right = -1, bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The dark bounding box of the printed strip alone: from the first row with ink down to the
// last one before a blank row, leaving out what the page prints under the strip (its caption
// and check scale, a gap apart). Every row of a strip has something on it: its "0 clic" line
// runs across it, however light.
inline QRect stripDarkBox(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int first = -1, last = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        bool ink = false;
        for (int x = 0; x < grey.width() && !ink; ++x)
            ink = line[x] < 240;
        if (ink && first < 0)
            first = y;
        if (ink)
            last = y;
        else if (first >= 0)
            break;
    }
    if (first < 0)
        return QRect();
    return darkBox(image.copy(QRect(0, 0, image.width(), last + 1)));
}


// One page of a PDF file as a colour picture at `dpi`.
inline QImage renderPdfColour(const QString& pdf, int dpi) {
    return pageFromTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"), pdf});
}

// The first page of a PostScript file as a colour picture at `dpi`.
inline QImage renderPostScriptColour(const QString& ps, int dpi) {
    return renderPostScriptWith(QStringLiteral("ppmraw"), ps, dpi);
}

// White with a one-pixel black frame: the dark bounding box of the print is the whole picture.
inline QImage framedPicture(int w = 977, int h = 207) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, w - 1, h - 1);
    return picture;
}

// Bounding box of the blue pixels of a colour rendering.
inline QRect blueBox(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qBlue(line[x]) > 160 && qRed(line[x]) < 100 && qGreen(line[x]) < 100) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Bounding box of the green pixels of a colour rendering (the calibration's second line).
inline QRect greenBox(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qGreen(line[x]) > 110 && qRed(line[x]) < 80 && qBlue(line[x]) < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The runs of coloured (not near-white) pixels along one row, as [first, last] pairs.
inline QList<QPair<int, int>> inkRuns(const QImage& page, int y) {
    QList<QPair<int, int>> runs;
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    int start = -1;
    for (int x = 0; x <= rgb.width(); ++x) {
        const bool ink = x < rgb.width() && std::min({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) < 160;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.append({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

// The first to last tick of a printed survey frame along the rows of `page`, in device pixels of
// the rendering, across the ticks at 40 % of the frame's height; -1 when fewer than `ticks` are
// found.
inline int frameTickRun(const QImage& page, int ticks) {
    const QRect frame = stripDarkBox(page);
    if (!frame.isValid())
        return -1;
    const auto runs = inkRuns(page, frame.top() + int(frame.height() * 0.4));
    if (runs.size() < ticks)
        return -1;
    return runs.last().first - runs.first().first;
}
