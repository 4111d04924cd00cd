#include "base/ProfileFile.h"

#include "base/Cp1252.h"
#include "base/Failure.h"
#include "base/FileBytes.h"

#include <QFileInfo>
#include <optional>
#include <vector>

namespace ProfileFile {

namespace {

constexpr qsizetype kMaxValueLength = 2047;

// Removes leading and trailing blanks (every character up to the space) from a view.
QStringView trimmed(QStringView text) {
    const char16_t* d = text.utf16();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && d[begin] <= u' ')
        ++begin;
    while (end > begin && d[end - 1] <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

enum class LineKind { Blank, Comment, Section, Entry, Other };

// One line of the file: its text runs from `start` to `end`, its line end (CR LF, LF or a lone
// CR; none on an unterminated last line) from `end` to `next`.
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    LineKind kind = LineKind::Blank;
};

// The file's text, decoded byte for byte (Windows-1252 has one character per byte, so an index
// in the text is the same index in the bytes), and its lines.
struct Profile {
    QString text;
    std::vector<Line> lines;

    explicit Profile(const QByteArray& bytes) : text(Cp1252::decode(bytes)) {
        const char16_t* d = QStringView(text).utf16();
        const qsizetype n = text.size();
        qsizetype start = 0;
        while (start < n) {
            qsizetype end = start;
            while (end < n && d[end] != u'\r' && d[end] != u'\n')
                ++end;
            qsizetype next = end;
            if (next < n && d[next] == u'\r')
                ++next;
            if (next < n && d[next] == u'\n')
                ++next;
            Line line{start, end, next, LineKind::Blank};
            line.kind = classify(content(line));
            lines.push_back(line);
            start = next;
        }
    }

    static LineKind classify(QStringView line) {
        const QStringView t = trimmed(line);
        if (t.isEmpty())
            return LineKind::Blank;
        if (t.front() == QLatin1Char(';') || t.front() == QLatin1Char('#'))
            return LineKind::Comment;
        if (t.front() == QLatin1Char('['))
            return LineKind::Section;
        if (t.contains(QLatin1Char('=')))
            return LineKind::Entry;
        return LineKind::Other;
    }

    QStringView content(const Line& line) const {
        return QStringView(text).mid(line.start, line.end - line.start);
    }

    // The name of a section line: what stands between "[" and "]" (or the end of the line).
    QStringView sectionName(const Line& line) const {
        const QStringView t = trimmed(content(line));
        qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0)
            close = t.size();
        return trimmed(t.mid(1, close - 1));
    }

    // Position of the first "=" of an entry line, in the whole text.
    qsizetype equalsSign(const Line& line) const {
        return line.start + content(line).indexOf(QLatin1Char('='));
    }

    QStringView keyName(const Line& line) const {
        return trimmed(QStringView(text).mid(line.start, equalsSign(line) - line.start));
    }

    // Index of the first section line with this name.
    std::optional<size_t> findSection(const QString& section) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == LineKind::Section &&
                sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0)
                return i;
        }
        return std::nullopt;
    }

    // Index of the line after the last line of the section that starts at `header`.
    size_t sectionEnd(size_t header) const {
        size_t i = header + 1;
        while (i < lines.size() && lines[i].kind != LineKind::Section)
            ++i;
        return i;
    }

    std::optional<size_t> findKey(size_t header, const QString& key) const {
        const size_t end = sectionEnd(header);
        for (size_t i = header + 1; i < end; ++i) {
            if (lines[i].kind == LineKind::Entry && keyName(lines[i]).compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return std::nullopt;
    }
};

// A value that holds a line break would become two lines; it is written with blanks instead.
QString oneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

} // namespace

namespace {

QString valueIn(const Profile& profile, const QString& section, const QString& key) {
    const auto header = profile.findSection(section);
    if (!header)
        return QString();
    const auto entry = profile.findKey(*header, key);
    if (!entry)
        return QString();
    const Line& line = profile.lines[*entry];
    const qsizetype valueStart = profile.equalsSign(line) + 1;
    return trimmed(QStringView(profile.text).mid(valueStart, line.end - valueStart))
        .left(kMaxValueLength)
        .toString();
}

} // namespace

QString readValue(const QByteArray& fileBytes, const QString& section, const QString& key) {
    return valueIn(Profile(fileBytes), section, key);
}

QStringList readValues(const QByteArray& fileBytes, const QList<std::pair<QString, QString>>& sectionKeys) {
    const Profile profile(fileBytes);
    QStringList values;
    values.reserve(sectionKeys.size());
    for (const auto& [section, key] : sectionKeys)
        values.append(valueIn(profile, section, key));
    return values;
}

QByteArray writeValue(const QByteArray& fileBytes, const QString& section, const QString& key,
                      const QString& value) {
    const Profile profile(fileBytes);
    const QByteArray entry = Cp1252::encode(key + QLatin1Char('=') + oneLine(value));
    QByteArray out = fileBytes;

    const auto header = profile.findSection(section);
    if (!header) {
        // A new section goes at the end of the file, on a line of its own.
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += kLineEnd;
        out += Cp1252::encode(QLatin1Char('[') + section + QLatin1Char(']'));
        out += kLineEnd + entry + kLineEnd;
        return out;
    }

    if (const auto found = profile.findKey(*header, key)) {
        // The line keeps its indentation, its key as spelt in the file and its line end; the
        // rest of it becomes "=" and the new value.
        const Line& line = profile.lines[*found];
        qsizetype keyEnd = profile.equalsSign(line);
        while (keyEnd > line.start && QStringView(profile.text).utf16()[keyEnd - 1] <= u' ')
            --keyEnd;
        out.replace(keyEnd, line.end - keyEnd, Cp1252::encode(QLatin1Char('=') + oneLine(value)));
        return out;
    }

    // A new key goes after the section's last line that holds something other than a comment:
    // blank lines and comments that lead to the next section stay before that section.
    size_t last = *header;
    const size_t end = profile.sectionEnd(*header);
    for (size_t i = *header + 1; i < end; ++i) {
        const LineKind kind = profile.lines[i].kind;
        if (kind != LineKind::Blank && kind != LineKind::Comment)
            last = i;
    }
    const Line& after = profile.lines[last];
    QByteArray inserted = entry + kLineEnd;
    if (after.next == after.end) // the last line of the file, without a line end
        inserted.prepend(kLineEnd);
    out.insert(after.next, inserted);
    return out;
}

QString readString(const QString& path, const QString& section, const QString& key) {
    if (!QFileInfo::exists(path))
        return QString();
    try {
        return readValue(FileBytes::read(path), section, key);
    } catch (const Failure&) {
        // A file that cannot be read answers like a missing one.
        return QString();
    }
}

bool writeString(const QString& path, const QString& section, const QString& key, const QString& value) {
    try {
        const QByteArray old = QFileInfo::exists(path) ? FileBytes::read(path) : QByteArray();
        FileBytes::writeSafely(path, writeValue(old, section, key, value));
        return true;
    } catch (const Failure&) {
        return false;
    }
}

} // namespace ProfileFile
