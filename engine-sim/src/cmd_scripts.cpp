// Installed scripts: installation from a "scrp" request, scrx sorq sorc.
#include "caos.h"
#include "lexer.h"

#include "platform/shared_block.h"

#include <algorithm>
#include <cstdint>

namespace enginesim
{

namespace
{

bool IsHeaderBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

[[noreturn]] void BadHeader(std::size_t at)
{
    throw CaosError("Bad script header: \"scrp\" needs family, genus, species and event as "
                    "whole numbers of 0 or more on the first line",
                    0, at);
}

// Reads "scrp F G S E" from the first line; the rest of that line is not read.
ScriptKey ReadHeader(const std::string& text, std::size_t lineEnd)
{
    std::size_t p = zv::block::kScriptMarker.size();
    int numbers[4] = {};
    for (int& n : numbers)
    {
        const std::size_t blanks = p;
        while (p < lineEnd && IsHeaderBlank(text[p]))
            ++p;
        const std::size_t digits = p;
        std::int64_t value = 0;
        while (p < lineEnd && text[p] >= '0' && text[p] <= '9' && value <= INT32_MAX)
            value = value * 10 + (text[p++] - '0');
        if (digits == blanks || p == digits || value > INT32_MAX ||
            (p < lineEnd && !IsHeaderBlank(text[p])))
            BadHeader(digits);
        n = static_cast<int>(value);
    }
    return ScriptKey{numbers[0], numbers[1], numbers[2], numbers[3]};
}

} // namespace

void InstallScript(const std::string& text, World& world)
{
    // Only these four bytes, lower case, make a script request.
    if (!zv::block::IsScriptForm(text))
        throw CaosError(
            "Not a request: it has neither the \"execute\" line nor \"scrp\" at its start", 0, 0);
    // The header is the first line; the body is everything after the first line
    // break, so a request without one installs an empty script.
    const std::size_t lineEnd = std::min(text.find('\n'), text.size());
    const ScriptKey key = ReadHeader(text, lineEnd);
    const std::size_t bodyStart = std::min(lineEnd + 1, text.size());
    Script s;
    s.source = text.substr(bodyStart);
    // A closing "endm" may end the body; it is kept in the stored body.
    std::size_t codeEnd = s.source.size();
    try
    {
        const std::vector<Token> tokens = Tokenize(s.source);
        if (!tokens.empty() && tokens.back().kind == Token::Kind::Word &&
            tokens.back().lower == "endm")
            codeEnd = tokens.back().start;
        s.code = std::make_shared<const Block>(Parse(s.source.substr(0, codeEnd)).code);
    }
    catch (CaosError& e)
    {
        if (e.offset != std::string::npos)
            e.offset += bodyStart;
        throw;
    }
    world.Scripts()[key] = std::move(s);
}

void RegisterScriptCommands(CommandTable& t)
{
    using A = ArgType;
    t.Add({"scrx",
           false,
           {A::Integer, A::Integer, A::Integer, A::Integer},
           Type::None,
           "removes the installed script family genus species event (none there: nothing)",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.Scripts().erase(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i});
               return Value();
           }});
    t.Add({"sorq",
           true,
           {A::Integer, A::Integer, A::Integer, A::Integer},
           Type::Integer,
           "1 when the script family genus species event is installed, else 0",
           [](Context& ctx, Value*, const Value* a)
           {
               return Value::Int(
                   ctx.world.Scripts().count(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i}) ? 1 : 0);
           }});
    t.Add({"sorc",
           true,
           {A::Integer, A::Integer, A::Integer, A::Integer},
           Type::String,
           "the source of an installed script as received, \"\" when there is none",
           [](Context& ctx, Value*, const Value* a)
           {
               auto& scripts = ctx.world.Scripts();
               auto it = scripts.find(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i});
               return Value::Str(it == scripts.end() ? std::string() : it->second.source);
           }});
}

} // namespace enginesim
