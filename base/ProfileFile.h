#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// An INI file read and written by section and key, with the semantics the settings file has
// always had on Windows: section and key names matched without regard to case, a value is the
// text after the first "=" trimmed of blanks (at most 2047 characters), a missing key reads
// empty, and writing a key changes its value in place, or adds it at the end of its section, or
// adds the section at the end of the file, leaving every other byte untouched. Windows-1252, CR LF.
//
// Values Windows-1252 can't hold (a file name with "Ł", say) are written as UTF-8 instead, so
// that they read back. A value is read as UTF-8 only when its bytes are valid UTF-8 and decode
// to at least one character Windows-1252 lacks: such bytes can't come from a Windows-1252 value
// written by this program, whose text would have been written in Windows-1252 itself, and every
// other value reads in Windows-1252 exactly as before.
//
// Every function makes one pass over the file, whatever its size and the number of keys: a
// section line is looked up among the sections wanted by its folded name, in constant time.
namespace ProfileFile {

// The longest value a key holds; longer values are cut on reading.
constexpr qsizetype kMaxValueLength = 2047;

struct Entry {
    QString section;
    QString key;
    QString value;
};

QString readValue(const QByteArray& fileBytes, const QString& section, const QString& key);
// The values of several (section, key) pairs, in their order.
QStringList readValues(const QByteArray& fileBytes, const QList<std::pair<QString, QString>>& sectionKeys);

// A section of the file and the values of some of its keys.
struct SectionValues {
    QString name;
    QStringList values;
};

// The sections whose names start with `prefix` (without regard to case), that hold the first of
// `keys` and that `keep` accepts, in file order, each with the values of `keys` as readValues would read them. As everywhere, only
// the first section of a name counts: a section that repeats the name of an earlier one is never
// given, even when the earlier one is not kept. Two passes over the file, whatever the number of
// sections; only the sections kept are held in memory.
QList<SectionValues> sectionsStartingWith(const QByteArray& fileBytes, const QString& prefix,
                                          const QStringList& keys,
                                          const std::function<bool(const SectionValues&)>& keep);

// The names of the file's sections in file order, each once (the first spelling of a name that
// appears again in another case).
QStringList sectionNames(const QByteArray& fileBytes);

QByteArray writeValue(const QByteArray& fileBytes, const QString& section, const QString& key,
                      const QString& value);
// The file after writing these entries one after the other, each as writeValue would.
QByteArray writeValues(const QByteArray& fileBytes, const QList<Entry>& entries);

// The largest profile file read: far beyond any settings file, small enough for memory.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// File-level helpers. readString gives "" for a missing file or one that can't be read.
// writeString creates the file when missing and replaces it safely (temporary file renamed over
// it); it returns false on failure. Files of more than kMaxFileBytes bytes are not read.
QString readString(const QString& path, const QString& section, const QString& key);
bool writeString(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace ProfileFile
