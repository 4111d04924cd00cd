#include "help/RtfCharsets.h"

#include "base/Cp1252.h"

#include <QStringDecoder>

namespace Rtf {

int codepageOfCharset(int charset, int documentCodepage) {
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return 42; // symbol fonts: bytes are glyph numbers
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return documentCodepage;
    }
}

QByteArray codecName(int codepage) {
    switch (codepage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "EUC-KR";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return "windows-" + QByteArray::number(codepage);
    }
}

// Glyphs of the symbol fonts that word processors use for bullets.
QChar symbolGlyph(unsigned char b) {
    switch (b) {
    case 0xB7:
        return QChar(0x2022); // Symbol: bullet
    case 0xA7:
        return QChar(0x25AA); // Wingdings: small square
    case 0xA8:
        return QChar(0x25A1);
    case 0xD8:
        return QChar(0x27A2); // Wingdings: arrowhead
    case 0xFC:
        return QChar(0x2713); // Wingdings: check mark
    case 0x76:
        return QChar(0x2756);
    case 0x6E:
        return QChar(0x25A0);
    case 0x6C:
        return QChar(0x25CF);
    default:
        return b < 0x80 ? QChar(b) : QChar(0x2022);
    }
}

QString decodeBytes(const QByteArray& bytes, int codepage) {
    if (codepage == 1252)
        return Cp1252::decode(bytes);
    if (codepage == kSymbolCodepage) {
        QString decoded;
        decoded.reserve(bytes.size());
        for (const char b : bytes)
            decoded.append(symbolGlyph(static_cast<unsigned char>(b)));
        return decoded;
    }
    QStringDecoder decoder(codecName(codepage).constData());
    if (decoder.isValid())
        return decoder.decode(bytes);
    return Cp1252::decode(bytes);
}

} // namespace Rtf
