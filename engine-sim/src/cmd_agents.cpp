// Agents and flow: targ null new: simp kill rtar totl fmly gnus spcs, inst slow stop.
#include "caos.h"

#include <random>

namespace enginesim
{

void RegisterAgentCommands(CommandTable& t)
{
    using A = ArgType;
    t.Add({"targ",
           false,
           {A::Agent},
           Type::None,
           "makes an agent (or null) the target",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.targ = a[0].agent;
               return Value();
           }});
    t.Add(
        {"targ", true, {}, Type::Agent, "the target agent", [](Context& ctx, Value*, const Value*) {
             return Value::Agt(ctx.targ);
         }});
    t.Add({"null", true, {}, Type::Agent, "the null agent", [](Context&, Value*, const Value*) {
               return Value::Agt(0);
           }});
    t.Add({"new: simp",
           false,
           {A::Integer, A::Integer, A::Integer, A::String, A::Integer, A::Integer, A::Integer},
           Type::None,
           "creates a simple agent (family genus species sprite images first plane) and targets it",
           [](Context& ctx, Value*, const Value* a)
           {
               if (a[0].i < 0 || a[1].i < 0 || a[2].i < 0)
                   ctx.Fail("Invalid classifier");
               ctx.targ = ctx.world.NewAgent(a[0].i, a[1].i, a[2].i);
               return Value();
           }});
    t.Add({"kill",
           false,
           {A::Agent},
           Type::None,
           "removes an agent from the world",
           [](Context& ctx, Value*, const Value* a)
           {
               if (!ctx.world.KillAgent(a[0].agent))
                   ctx.Fail("Invalid agent: null or already gone");
               return Value();
           }});
    t.Add({"rtar",
           false,
           {A::Integer, A::Integer, A::Integer},
           Type::None,
           "targets a random agent of the classifier (0 matches all), or null",
           [](Context& ctx, Value*, const Value* a)
           {
               auto ids = ctx.world.Matching(a[0].i, a[1].i, a[2].i);
               ctx.targ = ids.empty() ? 0
                                      : ids[std::uniform_int_distribution<std::size_t>(
                                            0, ids.size() - 1)(ctx.world.Random())];
               return Value();
           }});
    t.Add({"totl",
           true,
           {A::Integer, A::Integer, A::Integer},
           Type::Integer,
           "the number of agents of the classifier (0 matches all)",
           [](Context& ctx, Value*, const Value* a)
           {
               return Value::Int(
                   static_cast<std::int32_t>(ctx.world.Matching(a[0].i, a[1].i, a[2].i).size()));
           }});
    t.Add({"fmly",
           true,
           {},
           Type::Integer,
           "family of the target",
           [](Context& ctx, Value*, const Value*) { return Value::Int(ctx.Targ().family); }});
    t.Add({"gnus",
           true,
           {},
           Type::Integer,
           "genus of the target",
           [](Context& ctx, Value*, const Value*) { return Value::Int(ctx.Targ().genus); }});
    t.Add({"spcs",
           true,
           {},
           Type::Integer,
           "species of the target",
           [](Context& ctx, Value*, const Value*) { return Value::Int(ctx.Targ().species); }});
    // A request runs to its end at once in the stand-in, so inst and slow change nothing.
    t.Add({"inst",
           false,
           {},
           Type::None,
           "runs the rest at once (always so here)",
           [](Context&, Value*, const Value*) { return Value(); }});
    t.Add({"slow",
           false,
           {},
           Type::None,
           "ends inst (no effect here)",
           [](Context&, Value*, const Value*) { return Value(); }});
    t.Add({"stop",
           false,
           {},
           Type::None,
           "ends the request; output so far is the reply",
           [](Context& ctx, Value*, const Value*)
           {
               ctx.stopped = true;
               return Value();
           }});
}

} // namespace enginesim
