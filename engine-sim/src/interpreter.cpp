// Runs the parsed form against the world, in place.
#include "caos.h"

namespace enginesim
{

void Context::Fail(const std::string& message) const
{
    throw CaosError(message + " in \"" + command + "\" at word " + std::to_string(word));
}

Agent& Context::Targ()
{
    Agent* a = world.FindAgent(targ);
    if (!a)
        Fail("Invalid target: no target agent");
    return *a;
}

CreatureBody& Context::TargCreature()
{
    Agent& a = Targ();
    if (!a.creature)
        Fail("Invalid target: the target is not a creature");
    return *a.creature;
}

Creature& Context::KnownCreature(const std::string& moniker)
{
    Creature* c = world.FindCreature(moniker);
    if (!c)
        Fail("Unknown moniker \"" + moniker + "\"");
    return *c;
}

namespace
{

Value Evaluate(const Expr& e, Context& ctx);

Value& Reference(const Expr& e, Context& ctx)
{
    switch (e.kind)
    {
    case Expr::Kind::Va:
        return ctx.va[e.index];
    case Expr::Kind::Ov:
    {
        ctx.word = e.word;
        Agent& a = ctx.Targ();
        if (a.ov.empty())
            a.ov.resize(100);
        return a.ov[e.index];
    }
    case Expr::Kind::Game:
    {
        Value name = Evaluate(e.args[0], ctx);
        if (name.kind != Value::Kind::String)
        {
            ctx.word = e.word;
            ctx.command = "game";
            ctx.Fail("Wrong argument type: expected a string, got " + std::string(KindName(name.kind)));
        }
        return ctx.world.GameVariableRef(name.s);
    }
    default:
        throw CaosError("Not a variable at word " + std::to_string(e.word));
    }
}

// Checks a value against what the command wants; numbers convert between kinds.
void Coerce(Value& v, ArgType want, Context& ctx)
{
    switch (want)
    {
    case ArgType::Integer:
        if (v.kind == Value::Kind::Float)
            v = Value::Int(v.AsInt());
        else if (v.kind != Value::Kind::Integer)
            ctx.Fail("Wrong argument type: expected an integer, got " + std::string(KindName(v.kind)));
        return;
    case ArgType::Float:
        if (v.kind == Value::Kind::Integer)
            v = Value::Flt(v.AsFloat());
        else if (v.kind != Value::Kind::Float)
            ctx.Fail("Wrong argument type: expected a float, got " + std::string(KindName(v.kind)));
        return;
    case ArgType::Number:
        if (!v.IsNumber())
            ctx.Fail("Wrong argument type: expected a number, got " + std::string(KindName(v.kind)));
        return;
    case ArgType::String:
        if (v.kind != Value::Kind::String)
            ctx.Fail("Wrong argument type: expected a string, got " + std::string(KindName(v.kind)));
        return;
    case ArgType::Agent:
        if (v.kind != Value::Kind::Agent)
            ctx.Fail("Wrong argument type: expected an agent, got " + std::string(KindName(v.kind)));
        return;
    default:
        return;
    }
}

Value Call(const CommandDef& def, const std::vector<Expr>& argExprs, int word, Context& ctx)
{
    std::array<Value, kMaxArgs> args;
    Value* var = nullptr;
    const std::size_t n = argExprs.size();
    for (std::size_t k = 0; k < n; ++k)
    {
        if (def.args[k] == ArgType::Variable)
        {
            var = &Reference(argExprs[k], ctx);
            continue;
        }
        args[k] = Evaluate(argExprs[k], ctx);
        ctx.command = def.name.c_str();
        ctx.word = argExprs[k].word;
        Coerce(args[k], def.args[k], ctx);
    }
    ctx.command = def.name.c_str();
    ctx.word = word;
    return def.fn(ctx, var, args.data());
}

Value Evaluate(const Expr& e, Context& ctx)
{
    switch (e.kind)
    {
    case Expr::Kind::Literal:
        return e.literal;
    case Expr::Kind::Va:
        return ctx.va[e.index];
    case Expr::Kind::Ov:
    case Expr::Kind::Game:
        return Reference(e, ctx);
    case Expr::Kind::Call:
        return Call(*e.def, e.args, e.word, ctx);
    }
    return Value();
}

const char* OpName(CompareOp op)
{
    static const char* names[] = {"eq", "ne", "gt", "lt", "ge", "le"};
    return names[static_cast<int>(op)];
}

template <typename T>
bool Order(const T& a, CompareOp op, const T& b)
{
    switch (op)
    {
    case CompareOp::Eq:
        return a == b;
    case CompareOp::Ne:
        return !(a == b);
    case CompareOp::Gt:
        return b < a;
    case CompareOp::Lt:
        return a < b;
    case CompareOp::Ge:
        return !(a < b);
    case CompareOp::Le:
        return !(b < a);
    }
    return false;
}

bool Compare(const Comparison& c, Context& ctx)
{
    Value a = Evaluate(c.lhs, ctx);
    Value b = Evaluate(c.rhs, ctx);
    if (a.IsNumber() && b.IsNumber())
    {
        if (a.kind == Value::Kind::Integer && b.kind == Value::Kind::Integer)
            return Order(a.i, c.op, b.i);
        return Order(a.AsFloat(), c.op, b.AsFloat());
    }
    if (a.kind == Value::Kind::String && b.kind == Value::Kind::String)
        return Order(a.s, c.op, b.s);
    ctx.command = OpName(c.op);
    ctx.word = c.word;
    if (a.kind == Value::Kind::Agent && b.kind == Value::Kind::Agent)
    {
        if (c.op != CompareOp::Eq && c.op != CompareOp::Ne)
            ctx.Fail("Agents can only be compared with eq or ne");
        // A reference to an agent that is gone reads as null.
        const Agent* pa = ctx.world.FindAgent(a.agent);
        const Agent* pb = ctx.world.FindAgent(b.agent);
        return (pa == pb) == (c.op == CompareOp::Eq);
    }
    ctx.Fail(std::string("Cannot compare ") + KindName(a.kind) + " with " + KindName(b.kind));
}

bool Test(const Condition& cond, Context& ctx)
{
    bool result = Compare(cond.parts[0], ctx);
    for (std::size_t k = 1; k < cond.parts.size(); ++k)
    {
        bool next = Compare(cond.parts[k], ctx);
        result = cond.andJoins[k - 1] ? (result && next) : (result || next);
    }
    return result;
}

void Count(Context& ctx, int word)
{
    if (++ctx.executed > kCommandBudget)
        throw CaosError("Stopped after " + std::to_string(kCommandBudget) +
                        " commands: endless loop? (word " + std::to_string(word) + ")");
}

void RunBlock(const Block& block, Context& ctx);

void RunStmt(const Stmt& s, Context& ctx)
{
    Count(ctx, s.word);
    switch (s.kind)
    {
    case Stmt::Kind::Call:
        Call(*s.def, s.args, s.word, ctx);
        return;
    case Stmt::Kind::Doif:
        for (const auto& [cond, block] : s.branches)
        {
            if (Test(cond, ctx))
            {
                RunBlock(block, ctx);
                return;
            }
        }
        RunBlock(s.elseBlock, ctx);
        return;
    case Stmt::Kind::Loop:
        for (;;)
        {
            RunBlock(s.body, ctx);
            if (ctx.stopped)
                return;
            Count(ctx, s.word);
            if (!s.ever && Test(s.until, ctx))
                return;
        }
    case Stmt::Kind::Reps:
    {
        Value n = Evaluate(s.args[0], ctx);
        ctx.command = "reps";
        ctx.word = s.word;
        Coerce(n, ArgType::Integer, ctx);
        for (std::int32_t k = 0; k < n.i && !ctx.stopped; ++k)
        {
            Count(ctx, s.word);
            RunBlock(s.body, ctx);
        }
        return;
    }
    case Stmt::Kind::Enum:
    {
        std::array<int, 3> cls{};
        for (int k = 0; k < 3; ++k)
        {
            Value v = Evaluate(s.args[k], ctx);
            ctx.command = "enum";
            ctx.word = s.word;
            Coerce(v, ArgType::Integer, ctx);
            cls[k] = v.i;
        }
        // The matches are taken first, so killing agents inside the loop is safe.
        const AgentId saved = ctx.targ;
        for (AgentId id : ctx.world.Matching(cls[0], cls[1], cls[2]))
        {
            if (!ctx.world.FindAgent(id))
                continue;
            Count(ctx, s.word);
            ctx.targ = id;
            RunBlock(s.body, ctx);
            if (ctx.stopped)
                return;
        }
        ctx.targ = saved;
        return;
    }
    }
}

void RunBlock(const Block& block, Context& ctx)
{
    for (const Stmt& s : block.stmts)
    {
        if (ctx.stopped)
            return;
        RunStmt(s, ctx);
    }
}

} // namespace

void Run(const Block& block, Context& ctx)
{
    RunBlock(block, ctx);
}

} // namespace enginesim
