// Cuts arbitrary bytes into CAOS tokens and parses them, as the stand-in does
// with every request, and installs them as a script body. The tokens must
// cover the text exactly (only blanks and comments between them), a word must
// be its bytes, and every error must point inside the text.
#include "caos.h"
#include "fuzz_check.h"
#include "lexer.h"

#include <cstdint>
#include <string>

namespace
{

using namespace enginesim;

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes from..to hold only blanks and comments ("*" to the line's end).
bool OnlyBlanksAndComments(const std::string& text, std::size_t from, std::size_t to)
{
    for (std::size_t p = from; p < to; ++p)
    {
        if (Blank(text[p]))
            continue;
        if (text[p] != '*')
            return false;
        while (p < to && text[p] != '\n')
            ++p;
        if (p == to && to != text.size())
            return false;
    }
    return true;
}

void CheckTokens(const std::string& text, const std::vector<Token>& tokens)
{
    std::size_t previousEnd = 0;
    for (std::size_t k = 0; k < tokens.size(); ++k)
    {
        const Token& t = tokens[k];
        FUZZ_CHECK(t.index == static_cast<int>(k) + 1);
        FUZZ_CHECK(previousEnd <= t.start && t.start < t.end && t.end <= text.size());
        FUZZ_CHECK(OnlyBlanksAndComments(text, previousEnd, t.start));
        // A word or number runs to a blank; a string may be followed at once.
        FUZZ_CHECK(k == 0 || tokens[k - 1].kind == Token::Kind::String || t.start > previousEnd);
        if (t.kind == Token::Kind::String)
        {
            FUZZ_CHECK(text[t.start] == '"' && text[t.end - 1] == '"' && t.end - t.start >= 2);
            FUZZ_CHECK(t.text.size() <= t.end - t.start - 2);
        }
        else
        {
            FUZZ_CHECK(text.compare(t.start, t.end - t.start, t.text) == 0);
            FUZZ_CHECK(text[t.start] != '"' && text[t.start] != '*');
            FUZZ_CHECK(t.end == text.size() || Blank(text[t.end]));
            for (std::size_t i = 0; i < t.text.size(); ++i)
            {
                FUZZ_CHECK(!Blank(t.text[i]));
                const char c = t.text[i];
                FUZZ_CHECK(t.kind != Token::Kind::Word ||
                           t.lower[i] == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
            }
            if (t.kind == Token::Kind::Integer)
                FUZZ_CHECK(t.text.find_first_not_of("+-0123456789") == std::string::npos);
            if (t.kind == Token::Kind::Float)
                FUZZ_CHECK(t.text.find_first_not_of("+-0123456789.") == std::string::npos);
        }
        previousEnd = t.end;
    }
    FUZZ_CHECK(OnlyBlanksAndComments(text, previousEnd, text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Token> tokens;
    std::string lexError;
    try
    {
        tokens = Tokenize(text);
        CheckTokens(text, tokens);
    }
    catch (const CaosError& e)
    {
        FUZZ_CHECK(e.offset < size && e.word >= 1);
        lexError = e.message;
    }

    try
    {
        const Program program = Parse(text);
        FUZZ_CHECK(lexError.empty());
        FUZZ_CHECK(program.wordStarts.size() == tokens.size());
        for (std::size_t k = 0; k < tokens.size(); ++k)
            FUZZ_CHECK(program.wordStarts[k] == tokens[k].start);
    }
    catch (const CaosError& e)
    {
        // A lexer error is the same from the parser; a parser error names a word of the text.
        FUZZ_CHECK(lexError.empty() || e.message == lexError);
        FUZZ_CHECK(e.offset <= size && e.word >= 0);
        FUZZ_CHECK(!lexError.empty() || static_cast<std::size_t>(e.word) <= tokens.size());
    }

    // The same text as the body of a script request.
    const std::string header = "scrp 1 2 3 4\n";
    World world;
    try
    {
        InstallScript(header + text, world);
        FUZZ_CHECK(world.Scripts().size() == 1 && world.Scripts().begin()->second.source == text);
    }
    catch (const CaosError& e)
    {
        FUZZ_CHECK(e.offset == std::string::npos ||
                   (e.offset >= header.size() && e.offset <= header.size() + size));
        FUZZ_CHECK(world.Scripts().empty());
    }
    return 0;
}
