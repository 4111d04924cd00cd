#include "base/ProfileFile.h"

#include "base/Cp1252.h"
#include "base/Failure.h"
#include "base/FileBytes.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace ProfileFile {

namespace {

// The file is worked on as bytes. Windows-1252 has one character per byte and keeps the blanks,
// "[", "]", "=", ";" and "#" of ASCII, so the structure of a line shows in its bytes; only the
// names and values that are compared or returned are decoded.

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Removes leading and trailing blanks (every character up to the space).
QByteArrayView trimmed(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

enum class LineKind { Blank, Comment, Section, Entry, Other };

// One line of the file: its text runs from `start` to `end`, its line end (CR LF, LF or a lone
// CR; none on an unterminated last line) from `end` to `next`. For an entry, `equals` is the
// position of its first "=".
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    qsizetype equals = -1;
    LineKind kind = LineKind::Blank;
};

// Calls `visit` for every line of the file but the blank ones, which matter to neither reading
// nor writing, in order, without keeping them.
template <typename Visit> void forEachLine(QByteArrayView bytes, Visit&& visit) {
    const char* d = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    while (start < n) {
        // A run of line ends is a run of empty lines: passed over at once, as files padded
        // with millions of them exist.
        while (start < n && (d[start] == '\r' || d[start] == '\n'))
            ++start;
        if (start == n)
            break;
        qsizetype end = start;
        while (end < n && d[end] != '\r' && d[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < n && d[next] == '\r')
            ++next;
        if (next < n && d[next] == '\n')
            ++next;
        Line line{start, end, next, -1, LineKind::Blank};
        const QByteArrayView t = trimmed(bytes.sliced(start, end - start));
        if (t.isEmpty()) {
            start = next;
            continue;
        } else if (t.front() == ';' || t.front() == '#') {
            line.kind = LineKind::Comment;
        } else if (t.front() == '[') {
            line.kind = LineKind::Section;
        } else {
            const qsizetype eq = bytes.sliced(start, end - start).indexOf('=');
            line.kind = eq < 0 ? LineKind::Other : LineKind::Entry;
            line.equals = eq < 0 ? -1 : start + eq;
        }
        visit(line);
        start = next;
    }
}

// The name of a section line: what stands between "[" and "]" (or the end of the line).
QByteArrayView sectionName(QByteArrayView bytes, const Line& line) {
    const QByteArrayView t = trimmed(bytes.sliced(line.start, line.end - line.start));
    qsizetype close = t.indexOf(']');
    if (close < 0)
        close = t.size();
    return trimmed(t.sliced(1, close - 1));
}

QByteArrayView keyName(QByteArrayView bytes, const Line& line) {
    return trimmed(bytes.sliced(line.start, line.equals - line.start));
}

// Names are compared without regard to case, as QString compares them: character by character
// after case folding. The folded form of each Windows-1252 byte is worked out once, so that a
// name of the file is folded without decoding it first.
const std::array<char16_t, 256>& foldedBytes() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[size_t(b)] = Cp1252::decode(QByteArray(1, char(b))).at(0).toCaseFolded().unicode();
        return t;
    }();
    return table;
}

QString folded(QByteArrayView name) {
    const std::array<char16_t, 256>& table = foldedBytes();
    QString out(name.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < name.size(); ++i)
        d[i] = QChar(table[static_cast<unsigned char>(name[i])]);
    return out;
}

// Folding keeps the length of a text, so names of different lengths are told apart at once.
bool sameName(QByteArrayView name, const QString& wanted) {
    return name.size() == wanted.size() && folded(name) == wanted.toCaseFolded();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString decodeValue(QByteArrayView bytes) {
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0; });
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError() && !Cp1252::canEncode(text))
            return text;
    }
    return Cp1252::decode(bytes.toByteArray());
}

// A value that holds a line break would become two lines; it is written with blanks instead.
QString oneLine(QString value) {
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

QByteArray encodeValue(const QString& value) {
    const QString line = oneLine(value);
    return Cp1252::canEncode(line) ? Cp1252::encode(line) : line.toUtf8();
}

QString valueOf(QByteArrayView bytes, const Line& line) {
    return decodeValue(trimmed(bytes.sliced(line.equals + 1, line.end - line.equals - 1)))
        .left(kMaxValueLength);
}

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// The distinct sections of a list of (section, key) names, matched without regard to case, and
// an index from a section line to its wanted section: each section line is looked up once, in
// constant time, whatever the number of sections wanted. Only the first section of a name
// counts; `enter` follows the one being read, if any.
class WantedSections {
public:
    template <typename NameOf> WantedSections(qsizetype count, NameOf nameOf) {
        sectionOf.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            const QString& name = nameOf(i);
            const QString key = name.toCaseFolded();
            auto found = m_index.constFind(key);
            if (found == m_index.cend()) {
                found = m_index.insert(key, size_t(names.size()));
                names.append(name);
                entriesOf.emplace_back();
            }
            sectionOf[size_t(i)] = *found;
            entriesOf[*found].push_back(size_t(i));
            m_lengths.insert(name.size());
        }
        m_entered.assign(size_t(names.size()), false);
    }

    // At a section line: the wanted section that starts here, when it is the first of its name.
    std::optional<size_t> enter(QByteArrayView name) {
        m_current.reset();
        // Most section lines of a large file have none of the lengths wanted: told apart at once.
        if (!m_lengths.contains(name.size()))
            return m_current;
        const auto found = m_index.constFind(folded(name));
        if (found != m_index.cend() && !m_entered[*found]) {
            m_entered[*found] = true;
            m_current = *found;
        }
        return m_current;
    }
    std::optional<size_t> current() const { return m_current; }

    QStringList names;                         // each section once, first spelling
    std::vector<size_t> sectionOf;             // the section of each name given
    std::vector<std::vector<size_t>> entriesOf; // the names given for each section

private:
    QHash<QString, size_t> m_index; // folded name to section
    QSet<qsizetype> m_lengths;
    std::vector<bool> m_entered;
    std::optional<size_t> m_current;
};

} // namespace

QStringList sectionNames(const QByteArray& fileBytes) {
    const QByteArrayView bytes(fileBytes);
    QStringList names;
    QSet<QString> seen; // case-folded, so that a file of many sections is read in one pass
    forEachLine(bytes, [&](const Line& line) {
        if (line.kind != LineKind::Section)
            return;
        const QString name = Cp1252::decode(sectionName(bytes, line).toByteArray());
        if (!seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            names.append(name);
        }
    });
    return names;
}

QString readValue(const QByteArray& fileBytes, const QString& section, const QString& key) {
    return readValues(fileBytes, {{section, key}}).first();
}

QStringList readValues(const QByteArray& fileBytes, const QList<std::pair<QString, QString>>& sectionKeys) {
    WantedSections wanted(sectionKeys.size(),
                          [&](qsizetype i) -> const QString& { return sectionKeys.at(i).first; });
    std::vector<bool> found(size_t(sectionKeys.size()), false);
    QStringList values(sectionKeys.size());

    const QByteArrayView bytes(fileBytes);
    forEachLine(bytes, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            wanted.enter(sectionName(bytes, line));
        } else if (line.kind == LineKind::Entry && wanted.current()) {
            const QByteArrayView key = keyName(bytes, line);
            for (const size_t i : wanted.entriesOf[*wanted.current()]) {
                if (!found[i] && sameName(key, sectionKeys.at(qsizetype(i)).second)) {
                    found[i] = true;
                    values[qsizetype(i)] = valueOf(bytes, line);
                }
            }
        }
    });
    return values;
}

QList<SectionValues> sectionsStartingWith(const QByteArray& fileBytes, const QString& prefix,
                                          const QStringList& keys,
                                          const std::function<bool(const SectionValues&)>& keep) {
    const QByteArrayView bytes(fileBytes);
    const QString foldedPrefix = prefix.toCaseFolded();
    struct Kept {
        SectionValues section;
        QString foldedName;
        qsizetype at; // where its section line starts
        QByteArrayView name = {};
    };
    std::vector<Kept> kept;
    std::optional<Kept> reading;
    std::vector<bool> found;
    // A section is decoded and offered to `keep` only when it holds the first key.
    const auto finish = [&] {
        if (reading && !keys.isEmpty() && found[0]) {
            reading->section.name = Cp1252::decode(reading->name.toByteArray());
            if (keep(reading->section)) {
                reading->foldedName = folded(reading->name);
                kept.push_back(std::move(*reading));
            }
        }
        reading.reset();
    };

    // The sections of the prefix, each occurrence read on its own, kept or not by `keep`.
    const std::array<char16_t, 256>& table = foldedBytes();
    const auto hasPrefix = [&](QByteArrayView name) {
        if (name.size() < foldedPrefix.size())
            return false;
        for (qsizetype i = 0; i < foldedPrefix.size(); ++i) {
            if (table[static_cast<unsigned char>(name[i])] != foldedPrefix.at(i).unicode())
                return false;
        }
        return true;
    };
    forEachLine(bytes, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            finish();
            const QByteArrayView name = sectionName(bytes, line);
            if (!hasPrefix(name))
                return;
            reading = Kept{{QString(), QStringList(keys.size())}, QString(), line.start};
            reading->name = name;
            found.assign(size_t(keys.size()), false);
        } else if (line.kind == LineKind::Entry && reading) {
            const QByteArrayView key = keyName(bytes, line);
            for (qsizetype k = 0; k < keys.size(); ++k) {
                if (!found[size_t(k)] && sameName(key, keys.at(k))) {
                    found[size_t(k)] = true;
                    reading->section.values[k] = valueOf(bytes, line);
                }
            }
        }
    });
    finish();
    if (kept.empty())
        return {};

    // Only the first section of a name counts, as for every other reading: a kept section that
    // repeats the name of an earlier one, kept or not, is left out. One more pass over the
    // section lines looks for the names kept, and nothing else is remembered.
    QHash<QString, qsizetype> firstOf;
    QSet<qsizetype> lengths;
    for (const Kept& k : kept) {
        firstOf.insert(k.foldedName, -1);
        lengths.insert(k.foldedName.size());
    }
    forEachLine(bytes, [&](const Line& line) {
        if (line.kind != LineKind::Section)
            return;
        const QByteArrayView name = sectionName(bytes, line);
        if (!lengths.contains(name.size()) || !hasPrefix(name))
            return;
        const auto at = firstOf.find(folded(name));
        if (at != firstOf.end() && *at < 0)
            *at = line.start;
    });
    QList<SectionValues> out;
    for (Kept& k : kept) {
        if (firstOf.value(k.foldedName) == k.at)
            out.append(std::move(k.section));
    }
    return out;
}

QByteArray writeValue(const QByteArray& fileBytes, const QString& section, const QString& key,
                      const QString& value) {
    return writeValues(fileBytes, {{section, key, value}});
}

QByteArray writeValues(const QByteArray& fileBytes, const QList<Entry>& entries) {
    const QByteArrayView bytes(fileBytes);
    WantedSections wanted(entries.size(), [&](qsizetype i) -> const QString& { return entries.at(i).section; });
    const QStringList& sections = wanted.names;
    const std::vector<size_t>& sectionOf = wanted.sectionOf;

    // Where each section stands in the file: its first occurrence, the place after its last line
    // that holds something other than a comment (where new keys go, so that blank lines and
    // comments that lead to the next section stay before that section), and the line of each
    // of its keys that is written.
    struct SectionPlace {
        bool found = false;
        qsizetype insertAt = 0;
        bool lastLineUnended = false; // the place is the end of a last line without line end
    };
    std::vector<SectionPlace> places(size_t(sections.size()));
    struct KeyPlace {
        qsizetype keyEnd = -1; // after the key's name, before the blanks and "="
        qsizetype lineEnd = -1;
    };
    std::vector<KeyPlace> keyPlaces(size_t(entries.size()));

    forEachLine(bytes, [&](const Line& line) {
        if (line.kind == LineKind::Section) {
            if (const std::optional<size_t> s = wanted.enter(sectionName(bytes, line)))
                places[*s] = {true, line.next, line.next == line.end};
            return;
        }
        const std::optional<size_t> s = wanted.current();
        if (!s || line.kind == LineKind::Blank || line.kind == LineKind::Comment)
            return;
        places[*s] = {true, line.next, line.next == line.end};
        if (line.kind != LineKind::Entry)
            return;
        const QByteArrayView key = keyName(bytes, line);
        for (const size_t i : wanted.entriesOf[*s]) {
            if (keyPlaces[i].keyEnd < 0 && sameName(key, entries.at(qsizetype(i)).key)) {
                qsizetype keyEnd = line.equals;
                while (keyEnd > line.start && isBlank(bytes[keyEnd - 1]))
                    --keyEnd;
                keyPlaces[i] = {keyEnd, line.end};
            }
        }
    });

    // The writes, one after the other: a key of the file takes the last value written to it
    // (and keeps its spelling); a new key goes at the end of its section's new keys, unless an
    // earlier write added it already; a new section goes at the end of the file.
    struct NewKey {
        QString key;
        QString value;
    };
    std::vector<std::vector<NewKey>> newKeys(size_t(sections.size()));
    std::vector<size_t> newSections; // in the order they were added
    std::vector<std::optional<QString>> replaced(entries.size());
    QHash<qsizetype, size_t> lastWriteOfLine; // the latest write to each line of the file
    for (size_t i = 0; i < size_t(entries.size()); ++i) {
        const Entry& entry = entries.at(qsizetype(i));
        if (keyPlaces[i].keyEnd >= 0) {
            replaced[i] = entry.value;
            // An earlier write to this line, its key spelt the same way or not, gives way to this one.
            const auto earlier = lastWriteOfLine.constFind(keyPlaces[i].keyEnd);
            if (earlier != lastWriteOfLine.cend())
                replaced[*earlier].reset();
            lastWriteOfLine.insert(keyPlaces[i].keyEnd, i);
            continue;
        }
        const size_t s = sectionOf[i];
        std::vector<NewKey>& keys = newKeys[s];
        const auto added = std::find_if(keys.begin(), keys.end(),
                                        [&](const NewKey& k) { return sameName(k.key, entry.key); });
        if (added != keys.end()) {
            added->value = entry.value;
            continue;
        }
        if (!places[s].found && keys.empty())
            newSections.push_back(s);
        keys.push_back({entry.key, entry.value});
    }

    // The edits in file order: values replaced in their lines, keys added to their sections.
    struct Edit {
        qsizetype from;
        qsizetype to;
        QByteArray bytes;
    };
    std::vector<Edit> edits;
    for (size_t i = 0; i < replaced.size(); ++i) {
        if (replaced[i])
            edits.push_back({keyPlaces[i].keyEnd, keyPlaces[i].lineEnd, '=' + encodeValue(*replaced[i])});
    }
    const auto entryLines = [](const std::vector<NewKey>& keys) {
        QByteArray out;
        for (const NewKey& k : keys)
            out += Cp1252::encode(k.key) + '=' + encodeValue(k.value) + kLineEnd;
        return out;
    };
    for (size_t s = 0; s < places.size(); ++s) {
        if (places[s].found && !newKeys[s].empty()) {
            const QByteArray lines = entryLines(newKeys[s]);
            edits.push_back({places[s].insertAt, places[s].insertAt,
                             places[s].lastLineUnended ? kLineEnd + lines : lines});
        }
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });

    QByteArray out;
    qsizetype grown = 0;
    for (const Edit& e : edits)
        grown += e.bytes.size();
    out.reserve(fileBytes.size() + grown + 256);
    qsizetype at = 0;
    for (const Edit& e : edits) {
        out.append(bytes.sliced(at, e.from - at));
        out.append(e.bytes);
        at = e.to;
    }
    out.append(bytes.sliced(at));

    for (size_t s : newSections) {
        // A new section goes at the end of the file, on a line of its own.
        if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
            out += kLineEnd;
        out += '[' + Cp1252::encode(sections.at(qsizetype(s))) + ']' + kLineEnd;
        out += entryLines(newKeys[s]);
    }
    return out;
}

QString readString(const QString& path, const QString& section, const QString& key) {
    if (!QFileInfo::exists(path))
        return QString();
    try {
        return readValue(FileBytes::read(path, kMaxFileBytes), section, key);
    } catch (const Failure&) {
        // A file that cannot be read answers like a missing one.
        return QString();
    }
}

bool writeString(const QString& path, const QString& section, const QString& key, const QString& value) {
    try {
        const QByteArray old = QFileInfo::exists(path) ? FileBytes::read(path, kMaxFileBytes) : QByteArray();
        FileBytes::writeSafely(path, writeValue(old, section, key, value));
        return true;
    } catch (const Failure&) {
        return false;
    }
}

} // namespace ProfileFile
