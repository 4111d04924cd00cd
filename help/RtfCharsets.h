#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The character sets of rich text: which Windows code page a font's character set number
// stands for, and the decoding of a run of bytes written in a code page.
namespace Rtf {

// Code page 42 is no character set: the bytes of a symbol font are glyph numbers.
constexpr int kSymbolCodepage = 42;

// The Windows code page of an RTF character set number (\fcharsetN); a number without one of
// its own (1, the default character set) takes the document's code page.
int codepageOfCharset(int charset, int documentCodepage);

// The name the text codecs know a Windows code page by.
QByteArray codecName(int codepage);

// The character a symbol font (Symbol, Wingdings) draws for a byte, as word processors use
// them for bullets; other bytes above 0x7F read as a bullet.
QChar symbolGlyph(unsigned char b);

// The text of bytes written in a code page; Windows-1252 when the code page is not known.
QString decodeBytes(const QByteArray& bytes, int codepage);

} // namespace Rtf
