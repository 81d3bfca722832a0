// Cuts a CAOS text into words, numbers and string literals, as the engine's
// lexer does: a word runs until a blank, a string literal ends at its quote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace enginesim
{

struct Token
{
    enum class Kind
    {
        Word, // a command, keyword or variable name; `lower` holds it in ASCII lower case
        Integer,
        Float,
        String // the bytes between the quotes, escapes resolved
    };
    Kind kind = Kind::Word;
    std::string text;  // as written (for a string: its value)
    std::string lower; // words only
    std::int32_t i = 0;
    float f = 0.0f;
    int index = 0;         // 1-based word number, for error texts
    std::size_t start = 0; // byte offset of the token's first byte
    std::size_t end = 0;   // byte offset just after the token
};

// Splits the text; throws CaosError at the offending byte of a bad string literal.
std::vector<Token> Tokenize(const std::string& text);

} // namespace enginesim
