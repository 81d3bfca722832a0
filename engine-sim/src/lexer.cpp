#include "lexer.h"

#include "caos.h"

#include <cstdlib>

namespace enginesim
{

namespace
{

// The engine's blanks. Other control bytes belong to the word they stand in.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string AsciiLower(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// A word that is a whole integer or float literal becomes a number token.
void ClassifyNumber(Token& t)
{
    const std::string& w = t.text;
    std::size_t p = (w[0] == '-' || w[0] == '+') ? 1 : 0;
    std::size_t digits = 0, dots = 0;
    for (std::size_t k = p; k < w.size(); ++k)
    {
        if (w[k] >= '0' && w[k] <= '9')
            ++digits;
        else if (w[k] == '.')
            ++dots;
        else
            return;
    }
    if (digits == 0 || dots > 1)
        return;
    if (dots == 0)
    {
        // Integers wrap to 32 bits, as the engine's do.
        long long v = std::strtoll(w.c_str(), nullptr, 10);
        t.kind = Token::Kind::Integer;
        t.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    else
    {
        t.kind = Token::Kind::Float;
        t.f = std::strtof(w.c_str(), nullptr);
    }
}

// The escapes the engine knows; every other one is an error.
bool Unescape(char e, char& out)
{
    switch (e)
    {
    case 'n':
        out = '\n';
        return true;
    case 'r':
        out = '\r';
        return true;
    case 't':
        out = '\t';
        return true;
    case '0':
        out = '\0';
        return true;
    case '"':
    case '\'':
    case '\\':
        out = e;
        return true;
    default:
        return false;
    }
}

const char* RawByteName(char c)
{
    return c == '\n' ? "line feed" : c == '\r' ? "carriage return" : "tab";
}

void LexString(const std::string& text, std::size_t& p, Token& t)
{
    const std::size_t n = text.size();
    ++p; // the opening quote
    t.kind = Token::Kind::String;
    while (p < n)
    {
        const char c = text[p];
        if (c == '"')
        {
            ++p;
            return;
        }
        if (c == '\n' || c == '\r' || c == '\t')
            throw CaosError(std::string("Raw ") + RawByteName(c) +
                                " in the string literal at word " + std::to_string(t.index) +
                                " (write it as an escape)",
                            t.index, p);
        if (c == '\\')
        {
            if (p + 1 >= n)
                break;
            char value = 0;
            if (!Unescape(text[p + 1], value))
                throw CaosError(std::string("Unknown escape \"\\") + text[p + 1] +
                                    "\" in the string literal at word " + std::to_string(t.index),
                                t.index, p);
            t.text += value;
            p += 2;
            continue;
        }
        t.text += c;
        ++p;
    }
    throw CaosError("Unterminated string literal at word " + std::to_string(t.index), t.index,
                    t.start);
}

} // namespace

std::vector<Token> Tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    std::size_t p = 0;
    const std::size_t n = text.size();
    int index = 0;
    while (p < n)
    {
        if (IsBlank(text[p]))
        {
            ++p;
            continue;
        }
        // A comment runs from "*" at the start of a word to the end of the line.
        if (text[p] == '*')
        {
            while (p < n && text[p] != '\n')
                ++p;
            continue;
        }
        Token t;
        t.index = ++index;
        t.start = p;
        if (text[p] == '"')
        {
            // The literal ends at its quote even when a word follows without a blank.
            LexString(text, p, t);
        }
        else
        {
            while (p < n && !IsBlank(text[p]))
                ++p;
            t.text = text.substr(t.start, p - t.start);
            t.lower = AsciiLower(t.text);
            ClassifyNumber(t);
        }
        t.end = p;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

} // namespace enginesim
