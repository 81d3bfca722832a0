// Runs the parsed form against the world, in place.
#include "caos.h"

namespace enginesim
{

void Context::Fail(const std::string& message) const
{
    FailPlain(message + " in \"" + command + "\" at word " + std::to_string(word));
}

void Context::FailPlain(const std::string& message) const
{
    std::size_t offset = std::string::npos;
    if (wordStarts && word > 0 && static_cast<std::size_t>(word) <= wordStarts->size())
        offset = (*wordStarts)[static_cast<std::size_t>(word) - 1];
    throw CaosError(message, word, offset);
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

Creature& Context::HistoryOf(const std::string& moniker)
{
    Creature* c = world.HistoryOf(moniker);
    if (!c)
        Fail("The empty moniker has no history");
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
        if (ctx.va.empty())
            ctx.va.resize(100);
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
            ctx.Fail("Wrong argument type: expected a string, got " +
                     WithArticle(KindName(name.kind)));
        }
        return ctx.world.GameVariableRef(name.s);
    }
    default:
        ctx.word = e.word;
        ctx.FailPlain("Not a variable at word " + std::to_string(e.word));
    }
}

// Checks a value against what the command wants; numbers convert between kinds.
void Coerce(Value& v, ArgType want, Context& ctx)
{
    bool fits = true;
    switch (want)
    {
    case ArgType::Integer:
        fits = v.IsNumber();
        if (v.kind == Value::Kind::Float)
            v = Value::Int(v.AsInt());
        break;
    case ArgType::Float:
        fits = v.IsNumber();
        if (v.kind == Value::Kind::Integer)
            v = Value::Flt(v.AsFloat());
        break;
    case ArgType::Number:
        fits = v.IsNumber();
        break;
    case ArgType::String:
        fits = v.kind == Value::Kind::String;
        break;
    case ArgType::Agent:
        fits = v.kind == Value::Kind::Agent;
        break;
    case ArgType::Anything:
    case ArgType::Variable:
        break;
    }
    if (!fits)
        ctx.Fail("Wrong argument type: expected " + WithArticle(ArgTypeName(want)) + ", got " +
                 WithArticle(KindName(v.kind)));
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
        return ctx.va.empty() ? Value() : ctx.va[e.index];
    case Expr::Kind::Ov:
    case Expr::Kind::Game:
        return Reference(e, ctx);
    case Expr::Kind::Call:
        return Call(*e.def, e.args, e.word, ctx);
    }
    return Value();
}

template <typename T> bool Order(const T& a, CompareOp op, const T& b)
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
    // The engine compares every pair of numbers as floats, integers too: above
    // 2^24 neighbouring integers compare equal.
    if (a.IsNumber() && b.IsNumber())
        return Order(a.AsFloat(), c.op, b.AsFloat());
    if (a.kind == Value::Kind::String && b.kind == Value::Kind::String)
        return Order(a.s, c.op, b.s);
    ctx.command = CompareOpName(c.op);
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
    ctx.Fail("Cannot compare " + WithArticle(KindName(a.kind)) + " with " +
             WithArticle(KindName(b.kind)));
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

// How often a text without a budget looks whether it is to stop.
constexpr std::uint64_t kAbortCheckEvery = 4096;

void Count(Context& ctx, int word)
{
    const std::uint64_t budget = ctx.world.CommandBudget();
    ++ctx.executed;
    if (budget != 0 && ctx.executed > budget)
    {
        ctx.word = word;
        ctx.FailPlain("Stopped after " + std::to_string(budget) +
                      " commands: endless loop? (word " + std::to_string(word) + ")");
    }
    if (ctx.abort && ctx.executed % kAbortCheckEvery == 0 && ctx.abort->load())
    {
        ctx.word = word;
        ctx.FailPlain("Stopped: the engine is shutting down (word " + std::to_string(word) + ")");
    }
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
        // As in the engine: the matches are taken before the loop runs and walked
        // newest first; one killed meanwhile is still visited (it reads as null
        // here); afterwards the target is the owner, null for an injected text.
        const std::vector<AgentId> ids = ctx.world.Matching(cls[0], cls[1], cls[2]);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        {
            Count(ctx, s.word);
            ctx.targ = *it;
            RunBlock(s.body, ctx);
            if (ctx.stopped)
                return;
        }
        ctx.targ = ctx.owner;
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
