// Variables and arithmetic: setv sets seta addv subv mulv divv modv negv adds, vtos rand.
#include "caos.h"

#include <algorithm>
#include <random>

namespace enginesim
{

namespace
{

using A = ArgType;

void NeedNumber(Context& ctx, const Value& v)
{
    if (!v.IsNumber())
        ctx.Fail("Wrong argument type: the variable holds " + WithArticle(KindName(v.kind)) +
                 ", not a number");
}

// Integer arithmetic stays integer; a float on either side makes the result a float.
template <typename IntOp, typename FloatOp>
void Arith(Context& ctx, Value& var, const Value& arg, IntOp iop, FloatOp fop)
{
    NeedNumber(ctx, var);
    if (var.kind == Value::Kind::Integer && arg.kind == Value::Kind::Integer)
        var = Value::Int(iop(var.i, arg.i));
    else
        var = Value::Flt(fop(var.AsFloat(), arg.AsFloat()));
}

std::int32_t Wrap(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

} // namespace

void RegisterVariableCommands(CommandTable& t)
{
    t.Add({"setv",
           false,
           {A::Variable, A::Number},
           Type::None,
           "sets a variable to a number",
           [](Context&, Value* var, const Value* a)
           {
               *var = a[1];
               return Value();
           }});
    t.Add({"sets",
           false,
           {A::Variable, A::String},
           Type::None,
           "sets a variable to a string",
           [](Context&, Value* var, const Value* a)
           {
               *var = a[1];
               return Value();
           }});
    t.Add({"seta",
           false,
           {A::Variable, A::Agent},
           Type::None,
           "sets a variable to an agent (or null)",
           [](Context&, Value* var, const Value* a)
           {
               *var = a[1];
               return Value();
           }});
    t.Add({"adds",
           false,
           {A::Variable, A::String},
           Type::None,
           "appends a string to a string variable",
           [](Context& ctx, Value* var, const Value* a)
           {
               if (var->kind != Value::Kind::String)
                   ctx.Fail("Wrong argument type: the variable holds " +
                            WithArticle(KindName(var->kind)) + ", not a string");
               var->s += a[1].s;
               return Value();
           }});
    t.Add({"addv",
           false,
           {A::Variable, A::Number},
           Type::None,
           "adds a number to a variable",
           [](Context& ctx, Value* var, const Value* a)
           {
               Arith(
                   ctx, *var, a[1],
                   [](std::int32_t x, std::int32_t y) { return Wrap(std::int64_t(x) + y); },
                   [](float x, float y) { return x + y; });
               return Value();
           }});
    t.Add({"subv",
           false,
           {A::Variable, A::Number},
           Type::None,
           "subtracts a number from a variable",
           [](Context& ctx, Value* var, const Value* a)
           {
               Arith(
                   ctx, *var, a[1],
                   [](std::int32_t x, std::int32_t y) { return Wrap(std::int64_t(x) - y); },
                   [](float x, float y) { return x - y; });
               return Value();
           }});
    t.Add({"mulv",
           false,
           {A::Variable, A::Number},
           Type::None,
           "multiplies a variable by a number",
           [](Context& ctx, Value* var, const Value* a)
           {
               Arith(
                   ctx, *var, a[1],
                   [](std::int32_t x, std::int32_t y) { return Wrap(std::int64_t(x) * y); },
                   [](float x, float y) { return x * y; });
               return Value();
           }});
    t.Add({"divv",
           false,
           {A::Variable, A::Number},
           Type::None,
           "divides a variable (integers: toward zero)",
           [](Context& ctx, Value* var, const Value* a)
           {
               NeedNumber(ctx, *var);
               if (var->kind == Value::Kind::Integer && a[1].kind == Value::Kind::Integer)
               {
                   if (a[1].i == 0)
                       ctx.Fail("Division by zero");
                   *var = Value::Int(Wrap(std::int64_t(var->i) / a[1].i));
               }
               else
                   *var = Value::Flt(var->AsFloat() / a[1].AsFloat());
               return Value();
           }});
    t.Add({"modv",
           false,
           {A::Variable, A::Integer},
           Type::None,
           "remainder of an integer variable",
           [](Context& ctx, Value* var, const Value* a)
           {
               if (var->kind != Value::Kind::Integer)
                   ctx.Fail("Wrong argument type: the variable holds " +
                            WithArticle(KindName(var->kind)) + ", not an integer");
               if (a[1].i == 0)
                   ctx.Fail("Division by zero");
               *var = Value::Int(Wrap(std::int64_t(var->i) % a[1].i));
               return Value();
           }});
    t.Add({"negv",
           false,
           {A::Variable},
           Type::None,
           "negates a numeric variable",
           [](Context& ctx, Value* var, const Value*)
           {
               NeedNumber(ctx, *var);
               *var = var->kind == Value::Kind::Integer ? Value::Int(Wrap(-std::int64_t(var->i)))
                                                        : Value::Flt(-var->f);
               return Value();
           }});
    t.Add({"vtos",
           true,
           {A::Number},
           Type::String,
           "a number as text, as outv writes it",
           [](Context&, Value*, const Value* a) { return Value::Str(FormatNumber(a[0])); }});
    t.Add({"rand",
           true,
           {A::Integer, A::Integer},
           Type::Integer,
           "a random integer between both bounds",
           [](Context& ctx, Value*, const Value* a)
           {
               std::int32_t lo = std::min(a[0].i, a[1].i), hi = std::max(a[0].i, a[1].i);
               return Value::Int(
                   std::uniform_int_distribution<std::int32_t>(lo, hi)(ctx.world.Random()));
           }});
}

} // namespace enginesim
