// Output to the reply: outs outv.
#include "caos.h"

#include <cstdio>

namespace enginesim
{

std::string FormatNumber(const Value& v)
{
    if (v.kind == Value::Kind::Integer)
        return std::to_string(v.i);
    // Floats in one fixed form: six decimals, like C's "%f".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v.f));
    return buf;
}

void RegisterOutputCommands(CommandTable& t)
{
    using A = ArgType;
    t.Add({"outs",
           false,
           {A::String},
           Type::None,
           "writes a string to the reply",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.out += a[0].s;
               return Value();
           }});
    t.Add({"outv",
           false,
           {A::Number},
           Type::None,
           "writes a number to the reply: integers as decimals, floats as %f",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.out += FormatNumber(a[0]);
               return Value();
           }});
}

} // namespace enginesim
