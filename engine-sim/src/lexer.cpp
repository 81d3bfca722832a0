#include "lexer.h"

#include <cerrno>
#include <cstdlib>

namespace enginesim
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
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

} // namespace

bool Tokenize(const std::string& text, std::vector<Token>& tokens, std::string& error)
{
    tokens.clear();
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
        if (text[p] == '"')
        {
            const int start = index;
            ++p;
            t.kind = Token::Kind::String;
            bool closed = false;
            while (p < n)
            {
                char c = text[p++];
                if (c == '"')
                {
                    closed = true;
                    break;
                }
                if (c == '\\' && p < n)
                {
                    char e = text[p++];
                    t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    continue;
                }
                t.text += c;
            }
            if (!closed)
            {
                error = "Unterminated string literal at word " + std::to_string(start);
                return false;
            }
            // The literal ends at its quote even when a word follows without a blank.
            t.end = p;
            tokens.push_back(std::move(t));
            continue;
        }
        std::size_t start = p;
        while (p < n && !IsBlank(text[p]) && text[p] != '"')
            ++p;
        t.text = text.substr(start, p - start);
        t.lower = AsciiLower(t.text);
        ClassifyNumber(t);
        t.end = p;
        tokens.push_back(std::move(t));
    }
    return true;
}

} // namespace enginesim
