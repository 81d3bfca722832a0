// Installed scripts: installation from a "scrp" request, scrx sorq sorc.
#include "caos.h"
#include "lexer.h"

namespace enginesim
{

void InstallScript(const std::string& text, World& world)
{
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(text, tokens, error))
        throw CaosError(error);
    if (tokens.empty() || tokens[0].kind != Token::Kind::Word || tokens[0].lower != "scrp")
        throw CaosError("Script installation must begin with \"scrp\"");
    int cls[4];
    for (int k = 0; k < 4; ++k)
    {
        const std::size_t n = static_cast<std::size_t>(k) + 1;
        if (n >= tokens.size() || tokens[n].kind != Token::Kind::Integer || tokens[n].i < 0)
            throw CaosError("Bad script header: \"scrp\" needs family, genus, species and event as whole numbers "
                            "of 0 or more");
        cls[k] = tokens[n].i;
    }
    std::size_t bodyStart = tokens[4].end;
    // The line feed that ends the header is a separator, not part of the body.
    if (bodyStart < text.size() && text[bodyStart] == '\n')
        ++bodyStart;
    std::size_t bodyEnd = text.size();
    // The body runs to the end; a closing "endm" is allowed and not part of it.
    const Token& last = tokens.back();
    if (tokens.size() > 5 && last.kind == Token::Kind::Word && last.lower == "endm")
        bodyEnd = last.end - last.text.size();
    Script s;
    s.source = text.substr(bodyStart, bodyEnd - bodyStart);
    s.code = std::make_shared<const Block>(Parse(s.source));
    world.Scripts()[ScriptKey{cls[0], cls[1], cls[2], cls[3]}] = std::move(s);
}

void RegisterScriptCommands(CommandTable& t)
{
    using A = ArgType;
    t.Add({"scrx", false, {A::Integer, A::Integer, A::Integer, A::Integer}, Type::None,
           "removes the installed script family genus species event (none there: nothing)",
           [](Context& ctx, Value*, const Value* a) {
               ctx.world.Scripts().erase(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i});
               return Value();
           }});
    t.Add({"sorq", true, {A::Integer, A::Integer, A::Integer, A::Integer}, Type::Integer,
           "1 when the script family genus species event is installed, else 0",
           [](Context& ctx, Value*, const Value* a) {
               return Value::Int(ctx.world.Scripts().count(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i}) ? 1 : 0);
           }});
    t.Add({"sorc", true, {A::Integer, A::Integer, A::Integer, A::Integer}, Type::String,
           "the source of an installed script as received, \"\" when there is none",
           [](Context& ctx, Value*, const Value* a) {
               auto& scripts = ctx.world.Scripts();
               auto it = scripts.find(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i});
               return Value::Str(it == scripts.end() ? std::string() : it->second.source);
           }});
}

} // namespace enginesim
