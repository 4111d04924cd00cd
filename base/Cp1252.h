#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the 8-bit character set of the turret and settings files. Bytes 0x80-0x9F map
// through a table; the rest is Latin-1. Characters outside the set are written as "?".
namespace Cp1252 {
QString decode(const QByteArray& bytes);
QByteArray encode(const QString& text);
// True when every character of the text has a Windows-1252 byte.
bool canEncode(const QString& text);
} // namespace Cp1252
