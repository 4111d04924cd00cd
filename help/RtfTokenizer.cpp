#include "help/RtfTokenizer.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace Rtf {

namespace {

constexpr int kMaxWordLength = 32;  // letters of the longest control word
constexpr int kMaxParamDigits = 10; // digits kept of a parameter

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char h) {
    if (h >= '0' && h <= '9')
        return h - '0';
    if (h >= 'a' && h <= 'f')
        return h - 'a' + 10;
    if (h >= 'A' && h <= 'F')
        return h - 'A' + 10;
    return -1;
}

} // namespace

Tokenizer::Tokenizer(const QByteArray& bytes) : m_p(bytes.constData()), m_n(bytes.size()) {
    while (m_i < m_n && (m_p[m_i] == ' ' || m_p[m_i] == '\r' || m_p[m_i] == '\n' || m_p[m_i] == '\t'))
        ++m_i;
    m_signature = m_n - m_i >= 5 && std::memcmp(m_p + m_i, "{\\rtf", 5) == 0;
}

bool Tokenizer::next(Token& token) {
    const char* p = m_p;
    const qsizetype n = m_n;
    qsizetype& i = m_i;
    while (i < n) {
        const char c = p[i];
        if (c == '{' || c == '}') {
            token.kind = c == '{' ? Token::GroupOpen : Token::GroupClose;
            ++i;
            return true;
        }
        if (c == '\\') {
            ++i;
            if (i >= n) {
                m_malformed = true;
                break;
            }
            const char d = p[i];
            if (isLetter(d))
                return controlWord(token);
            if (d == '\'') {
                if (i + 2 >= n) {
                    m_malformed = true;
                    i = n;
                    break;
                }
                const int hi = hexDigit(p[i + 1]);
                const int lo = hexDigit(p[i + 2]);
                if (hi < 0 || lo < 0) {
                    // Not an escape: the characters read as they are.
                    m_malformed = true;
                    continue;
                }
                m_escaped = char(hi * 16 + lo);
                i += 3;
                token.kind = Token::Text;
                token.text = &m_escaped;
                token.length = 1;
                return true;
            }
            token.kind = Token::ControlSymbol;
            token.symbol = d;
            ++i;
            return true;
        }
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '\0') {
            m_malformed = true; // no zero byte belongs in rich text
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && p[i] != '{' && p[i] != '}' && p[i] != '\\' && p[i] != '\r' && p[i] != '\n' &&
               p[i] != '\0')
            ++i;
        token.kind = Token::Text;
        token.text = p + start;
        token.length = i - start;
        return true;
    }
    token.kind = Token::End;
    return false;
}

// Reads "\word", its optional signed parameter and the one space that may end it; `m_i` is on
// the word's first letter.
bool Tokenizer::controlWord(Token& token) {
    const char* p = m_p;
    const qsizetype n = m_n;
    qsizetype& i = m_i;
    const qsizetype start = i;
    while (i < n && isLetter(p[i]))
        ++i;
    const qsizetype length = i - start;
    bool negative = false;
    if (i < n && p[i] == '-' && i + 1 < n && isDigit(p[i + 1])) {
        negative = true;
        ++i;
    }
    bool hasParam = false;
    qint64 value = 0;
    int digits = 0;
    while (i < n && isDigit(p[i])) {
        if (digits < kMaxParamDigits)
            value = value * 10 + (p[i] - '0');
        ++digits;
        hasParam = true;
        ++i;
    }
    if (i < n && p[i] == ' ')
        ++i;
    if (negative)
        value = -value;
    if (length > kMaxWordLength) {
        // No control word is that long: read as an unknown one.
        m_malformed = true;
        token.kind = Token::Skipped;
        return true;
    }
    if (hasParam && length == 3 && std::memcmp(p + start, "bin", 3) == 0) {
        // Binary data: the parameter counts the raw bytes that follow.
        if (value < 0 || value > n - i)
            m_malformed = true;
        i += qBound<qint64>(0, value, n - i);
        token.kind = Token::Skipped;
        return true;
    }
    token.kind = Token::ControlWord;
    token.word = QByteArray(p + start, length);
    token.hasParam = hasParam;
    token.param = hasParam ? int(std::clamp<qint64>(value, std::numeric_limits<int>::min() + 1,
                                                    std::numeric_limits<int>::max()))
                           : kNoParam;
    return true;
}

} // namespace Rtf
