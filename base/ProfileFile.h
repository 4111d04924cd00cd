#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

// An INI file read and written by section and key, with the semantics the settings file has
// always had on Windows: section and key names matched without regard to case, a value is the
// text after the first "=" trimmed of blanks (at most 2047 characters), a missing key reads
// empty, and writing a key changes its value in place, or adds it at the end of its section, or
// adds the section at the end of the file, leaving every other byte untouched. Windows-1252, CR LF.
namespace ProfileFile {

QString readValue(const QByteArray& fileBytes, const QString& section, const QString& key);
// The values of several (section, key) pairs, in their order, with one pass over the file.
QStringList readValues(const QByteArray& fileBytes, const QList<std::pair<QString, QString>>& sectionKeys);
QByteArray writeValue(const QByteArray& fileBytes, const QString& section, const QString& key,
                      const QString& value);

// File-level helpers. readString gives "" for a missing file. writeString creates the file when
// missing and replaces it safely (temporary file renamed over it); it returns false on failure.
QString readString(const QString& path, const QString& section, const QString& key);
bool writeString(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace ProfileFile
