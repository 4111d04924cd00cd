#pragma once

#include <QByteArray>
#include <limits>

// The tokens of rich text (RTF): group braces, control words with their parameter, control
// symbols and runs of text bytes. The tokenizer knows nothing of what the words mean.
namespace Rtf {

// The parameter of a control word written without one.
constexpr int kNoParam = std::numeric_limits<int>::min();

struct Token {
    enum Kind {
        End,           // the input is used up
        GroupOpen,     // "{"
        GroupClose,    // "}"
        ControlWord,   // "\word" or "\wordN": `word`, `param`, `hasParam`
        ControlSymbol, // "\" and one character that is not a letter: `symbol`
        Text,          // bytes of text, or the one byte of a "\'hh" escape: `text`, `length`
        Skipped,       // binary data (\binN) or a word too long to be one: nothing to read
    };
    Kind kind = End;
    QByteArray word;
    int param = kNoParam;
    bool hasParam = false;
    char symbol = 0;
    // Valid until the next token is read.
    const char* text = nullptr;
    qsizetype length = 0;
};

class Tokenizer {
public:
    // Reads `bytes`, which must outlive the tokenizer. White space before the first brace is
    // passed over.
    explicit Tokenizer(const QByteArray& bytes);

    // The bytes start with the "{\rtf" signature (after white space).
    bool signature() const { return m_signature; }

    // Reads the next token into `token`; false once the input is used up.
    bool next(Token& token);

    // Something was not well formed: a backslash or an escape cut short, an escape that is not
    // hexadecimal, a zero byte, a word too long, a binary count past the end.
    bool malformed() const { return m_malformed; }

private:
    bool controlWord(Token& token);

    const char* m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
    bool m_signature = false;
    bool m_malformed = false;
    char m_escaped = 0;
};

} // namespace Rtf
