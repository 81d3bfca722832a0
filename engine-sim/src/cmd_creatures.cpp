// Creatures and their history: ooww mtoc chem tage dead, hist name next prev find finr utxt coun
// type evnt.
#include "caos.h"

#include <algorithm>

namespace enginesim
{

namespace
{

using A = ArgType;

int Chemical(Context& ctx, std::int32_t n)
{
    if (n < 0 || n > 255)
        ctx.Fail("Chemical " + std::to_string(n) + " out of range 0 to 255");
    return n;
}

HistoryEvent& Event(Context& ctx, Creature& c, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= c.events.size())
        ctx.Fail("Event " + std::to_string(index) + " out of range: \"" + c.moniker + "\" has " +
                 std::to_string(c.events.size()) + " events");
    return c.events[static_cast<std::size_t>(index)];
}

} // namespace

void RegisterCreatureCommands(CommandTable& t)
{
    t.Add({"ooww",
           true,
           {A::String},
           Type::Integer,
           "life state of a moniker, from its history and body (0 when unknown)",
           [](Context& ctx, Value*, const Value* a)
           {
               const Creature* c = ctx.world.FindCreature(a[0].s);
               return Value::Int(c ? ctx.world.LifeStateOf(*c) : kNeverExisted);
           }});
    t.Add({"mtoc",
           true,
           {A::String},
           Type::Agent,
           "the creature's body in the world, or null",
           [](Context& ctx, Value*, const Value* a)
           {
               const Creature* c = ctx.world.FindCreature(a[0].s);
               return Value::Agt(c && ctx.world.HasBody(*c) ? c->body : 0);
           }});
    t.Add({"chem",
           true,
           {A::Integer},
           Type::Float,
           "concentration (0 to 1) of a chemical in the target creature",
           [](Context& ctx, Value*, const Value* a)
           {
               CreatureBody& b = ctx.TargCreature();
               return Value::Flt(b.chemicals[Chemical(ctx, a[0].i)]);
           }});
    t.Add({"chem",
           false,
           {A::Integer, A::Float},
           Type::None,
           "adds to a chemical of the target creature (kept in 0 to 1)",
           [](Context& ctx, Value*, const Value* a)
           {
               CreatureBody& b = ctx.TargCreature();
               float& c = b.chemicals[Chemical(ctx, a[0].i)];
               c = std::min(1.0f, std::max(0.0f, c + a[1].f));
               return Value();
           }});
    t.Add({"tage",
           true,
           {},
           Type::Integer,
           "age of the target creature in ticks (1200 a minute)",
           [](Context& ctx, Value*, const Value*)
           {
               CreatureBody& b = ctx.TargCreature();
               return Value::Int(static_cast<std::int32_t>(ctx.world.AgeOf(b)));
           }});
    t.Add({"dead",
           false,
           {},
           Type::None,
           "kills the target creature, born or not: a \"died\" event (7); its body stays",
           [](Context& ctx, Value*, const Value*)
           {
               CreatureBody& b = ctx.TargCreature();
               ctx.world.Die(ctx.KnownCreature(b.moniker));
               return Value();
           }});
    t.Add({"hist name",
           true,
           {A::String},
           Type::String,
           "the creature's name (an unknown moniker gets an empty history)",
           [](Context& ctx, Value*, const Value* a)
           {
               const Creature* c = ctx.world.HistoryOf(a[0].s);
               return Value::Str(c ? c->name : std::string());
           }});
    t.Add({"hist next",
           true,
           {A::String},
           Type::String,
           "the next moniker in byte order (\"\" and an unknown one give the first, the last gives "
           "\"\")",
           [](Context& ctx, Value*, const Value* a)
           { return Value::Str(ctx.world.NextMoniker(a[0].s)); }});
    t.Add({"hist prev",
           true,
           {A::String},
           Type::String,
           "the previous moniker in byte order (\"\" and an unknown one give the last, the first "
           "gives \"\")",
           [](Context& ctx, Value*, const Value* a)
           { return Value::Str(ctx.world.PreviousMoniker(a[0].s)); }});
    t.Add({"hist find",
           true,
           {A::String, A::Integer, A::Integer},
           Type::Integer,
           "index of the first event of a type after the given index (-1: from the start), or -1; "
           "an unknown moniker gets an empty history",
           [](Context& ctx, Value*, const Value* a)
           {
               const Creature& c = ctx.HistoryOf(a[0].s);
               for (std::size_t k = static_cast<std::size_t>(std::max(a[2].i + 1, 0));
                    k < c.events.size(); ++k)
                   if (c.events[k].type == a[1].i)
                       return Value::Int(static_cast<std::int32_t>(k));
               return Value::Int(-1);
           }});
    t.Add({"hist finr",
           true,
           {A::String, A::Integer, A::Integer},
           Type::Integer,
           "index of the last event of a type before the given index (-1: from the end), or -1",
           [](Context& ctx, Value*, const Value* a)
           {
               const Creature& c = ctx.KnownCreature(a[0].s);
               std::int64_t k = a[2].i < 0 ? static_cast<std::int64_t>(c.events.size()) - 1
                                           : std::int64_t(a[2].i) - 1;
               k = std::min<std::int64_t>(k, static_cast<std::int64_t>(c.events.size()) - 1);
               for (; k >= 0; --k)
                   if (c.events[static_cast<std::size_t>(k)].type == a[1].i)
                       return Value::Int(static_cast<std::int32_t>(k));
               return Value::Int(-1);
           }});
    t.Add({"hist utxt",
           true,
           {A::String, A::Integer},
           Type::String,
           "user text of an event (an unknown moniker gets an empty history)",
           [](Context& ctx, Value*, const Value* a)
           { return Value::Str(Event(ctx, ctx.HistoryOf(a[0].s), a[1].i).userText); }});
    t.Add({"hist utxt",
           false,
           {A::String, A::Integer, A::String},
           Type::None,
           "sets the user text of an event (an unknown moniker gets an empty history)",
           [](Context& ctx, Value*, const Value* a)
           {
               Event(ctx, ctx.HistoryOf(a[0].s), a[1].i).userText = a[2].s;
               return Value();
           }});
    t.Add({"hist coun",
           true,
           {A::String},
           Type::Integer,
           "number of history events (0 for an unknown moniker)",
           [](Context& ctx, Value*, const Value* a)
           {
               const Creature* c = ctx.world.FindCreature(a[0].s);
               return Value::Int(c ? static_cast<std::int32_t>(c->events.size()) : 0);
           }});
    t.Add({"hist type",
           true,
           {A::String, A::Integer},
           Type::Integer,
           "type of an event",
           [](Context& ctx, Value*, const Value* a)
           { return Value::Int(Event(ctx, ctx.KnownCreature(a[0].s), a[1].i).type); }});
    t.Add({"hist evnt",
           false,
           {A::String, A::Integer, A::String, A::String},
           Type::None,
           "records an event (moniker type related1 related2; the related monikers are not kept); "
           "an unknown moniker gets a history",
           [](Context& ctx, Value*, const Value* a)
           {
               // Only recorded: a history event moves no body, as in the engine.
               ctx.world.AddEvent(ctx.HistoryOf(a[0].s), {a[1].i, ""});
               return Value();
           }});
}

} // namespace enginesim
