#include "PrintOutput.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sys/mman.h>

namespace {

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
void adviseHugePages(QImage& picture) {
    constexpr quintptr huge = quintptr(2) << 20;
    const auto begin = reinterpret_cast<quintptr>(picture.bits());
    const quintptr first = (begin + huge - 1) & ~(huge - 1);
    const quintptr end = (begin + quintptr(picture.sizeInBytes())) & ~(huge - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// A picture to write a page into. A test reads many pages of one size, and each fresh picture
// of hundreds of megabytes costs a fault per page of memory, and under the sanitizers an
// unmapping when it goes: the two last pictures are kept, and one whose pages nobody holds any
// more is written over for the next page of its size. The page handed out is a shared copy, so
// a test that changes it gets a picture of its own.
QImage& pagePicture(int width, int height, QImage::Format format) {
    static QList<QImage> kept;
    static QImage spare;
    for (QImage& picture : kept)
        if (picture.isDetached() && picture.width() == width && picture.height() == height &&
            picture.format() == format)
            return picture;
    QImage fresh(width, height, format);
    if (!fresh.isNull())
        adviseHugePages(fresh);
    if (kept.size() < 2) {
        kept.append(fresh);
        return kept.last();
    }
    for (QImage& picture : kept)
        if (picture.isDetached()) {
            picture = fresh;
            return picture;
        }
    spare = fresh; // both kept pictures still in use
    return spare;
}

} // namespace

QByteArray runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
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

bool haveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty() ||
           !QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty();
}

QImage pageFromTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setReadChannel(QProcess::StandardOutput);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        qWarning("%s did not start", qPrintable(program));
        return {};
    }
    // The bytes read and not used yet, in a buffer of a fixed size: no row is ever moved more than
    // once, and no memory is taken or given back while a page comes.
    QByteArray pending(4 << 20, Qt::Uninitialized);
    qsizetype held = 0;
    NetpbmHeader header;
    QImage* page = nullptr;
    qsizetype line = 0;
    int row = 0;
    // Uses what the bytes held give: the header, then every whole row.
    const auto use = [&]() -> qsizetype {
        qsizetype used = 0;
        if (header.parse == NetpbmHeader::Parse::NeedMore) {
            header = NetpbmHeader::of(QByteArray::fromRawData(pending.constData(), held));
            if (header.parse != NetpbmHeader::Parse::Done)
                return 0;
            page = &pagePicture(header.width, header.height,
                                header.colour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
            line = qsizetype(header.width) * (header.colour ? 3 : 1);
            used = header.size;
            if (pending.size() < used + 2 * line)
                pending.resize(used + 2 * line);
        }
        if (header.parse != NetpbmHeader::Parse::Done || !page || page->isNull())
            return used;
        const int rows = int(std::min<qsizetype>((held - used) / line, header.height - row));
        if (rows <= 0)
            return used;
        const auto* samples = reinterpret_cast<const uchar*>(pending.constData() + used);
        if (header.colour) {
            for (int y = 0; y < rows; ++y) {
                const uchar* rgb = samples + y * line;
                auto* out = reinterpret_cast<QRgb*>(page->scanLine(row + y));
                for (int x = 0; x < header.width; ++x, rgb += 3)
                    out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
            }
        } else {
            for (int y = 0; y < rows; ++y)
                std::memcpy(page->scanLine(row + y), samples + y * line, size_t(line));
        }
        row += rows;
        return used + rows * line;
    };
    const auto take = [&] {
        for (;;) {
            const qint64 got = process.read(pending.data() + held, pending.size() - held);
            if (got <= 0)
                return;
            held += got;
            const qsizetype used = use();
            std::memmove(pending.data(), pending.constData() + used, size_t(held - used));
            held -= used;
            // Bytes that are no picture, or come after the page, fill the buffer: dropped.
            if (held == pending.size())
                held = 0;
        }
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
    if (header.parse != NetpbmHeader::Parse::Done || !page || page->isNull() || row < header.height) {
        qWarning("%s wrote no whole page (%d of %d rows)", qPrintable(program), row, header.height);
        return {};
    }
    return *page;
}

QImage renderPdfPage(const QString& pdf, int dpi, int page, const QRect& area) {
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

QImage renderPostScriptWith(const QString& device, const QString& ps, int dpi) {
    return pageFromTool(
        QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
         QStringLiteral("-sstdout=%stderr"), QStringLiteral("-sDEVICE=") + device, QStringLiteral("-r%1").arg(dpi),
         QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"), QStringLiteral("-sOutputFile=-"), ps});
}

QImage renderPostScript(const QString& ps, int dpi) {
    return renderPostScriptWith(QStringLiteral("pgmraw"), ps, dpi);
}

QString postScriptText(const QString& file) {
    return QString::fromUtf8(runTool(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=txtwrite"),
                               QStringLiteral("-sOutputFile=-"), file}));
}

int pdfPageCount(const QString& pdf) {
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString pdfText(const QString& pdf, int first, int last) {
    QStringList arguments{QStringLiteral("-layout")};
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
                  << QString::number(last);
    arguments << pdf << QStringLiteral("-");
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), arguments));
}

QList<PdfWord> pdfWords(const QString& pdf) {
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

QRect darkBox(const QImage& image) {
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

QImage renderPdfColour(const QString& pdf, int dpi) {
    return pageFromTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"), pdf});
}

QImage renderPostScriptColour(const QString& ps, int dpi) {
    return renderPostScriptWith(QStringLiteral("ppmraw"), ps, dpi);
}

QImage framedPicture(int w, int h) {
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, w - 1, h - 1);
    return picture;
}

QRect blueBox(const QImage& image) {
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

QList<QPair<int, int>> inkRuns(const QImage& page, int y) {
    QList<QPair<int, int>> runs;
    if (y < 0 || y >= page.height())
        return runs;
    // The one row, in 32-bit colour.
    const QImage rgb = page.copy(0, y, page.width(), 1).convertToFormat(QImage::Format_RGB32);
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(0));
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
