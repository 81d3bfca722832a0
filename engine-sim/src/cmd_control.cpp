// The stand-in's own control commands, "zvsim ...": they change the running
// world and the transport from a client, through the same interface as CAOS.
// A real engine answers them with an error, like any unknown command.
#include "caos.h"

namespace enginesim
{

namespace
{

using A = ArgType;

Control& Ctl(Context& ctx)
{
    if (!ctx.control)
        ctx.Fail("No control available");
    return *ctx.control;
}

} // namespace

void RegisterControlCommands(CommandTable& t)
{
    t.Add({"zvsim load",
           false,
           {A::String},
           Type::None,
           "replaces the world with a scenario file (a regular file of at most 16 MiB)",
           [](Context& ctx, Value*, const Value* a)
           {
               // One text whatever the reason: a client could otherwise learn
               // which paths exist on the stand-in's machine.
               std::string error;
               if (!Ctl(ctx).LoadScenarioFile(a[0].s, error))
                   ctx.Fail("Scenario not loaded: \"" + a[0].s +
                            "\" is not a scenario file the stand-in can load");
               ctx.targ = 0;
               return Value();
           }});
    t.Add({"zvsim json",
           false,
           {A::String},
           Type::None,
           "replaces the world with a scenario given as JSON text",
           [](Context& ctx, Value*, const Value* a)
           {
               std::string error;
               if (!Ctl(ctx).LoadScenarioText(a[0].s, error))
                   ctx.Fail("Scenario not loaded: " + error);
               ctx.targ = 0;
               return Value();
           }});
    t.Add({"zvsim wrld",
           false,
           {A::String},
           Type::None,
           "replaces the world with an empty one of that name (\"Startup\": the start-up world)",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.Reset(a[0].s);
               ctx.targ = 0;
               return Value();
           }});
    t.Add({"zvsim strt",
           false,
           {},
           Type::None,
           "shows the start-up world (empty, named \"Startup\")",
           [](Context& ctx, Value*, const Value*)
           {
               ctx.world.Reset("Startup");
               ctx.targ = 0;
               return Value();
           }});
    t.Add({"zvsim crea",
           false,
           {A::String, A::String, A::Integer},
           Type::None,
           "adds a born creature with a body: moniker name age-in-ticks",
           [](Context& ctx, Value*, const Value* a)
           {
               if (!ctx.world.AddCreature(a[0].s, a[1].s, true, a[2].i))
                   ctx.Fail("Moniker \"" + a[0].s + "\" is empty or exists");
               return Value();
           }});
    t.Add({"zvsim expo",
           false,
           {A::String},
           Type::None,
           "exports a creature: an \"exported\" event (5), its body leaves the world",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.Leave(ctx.KnownCreature(a[0].s), kEventExported);
               return Value();
           }});
    t.Add({"zvsim warp",
           false,
           {A::String},
           Type::None,
           "warps a creature out: a \"warped out\" event (16), its body leaves the world",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.Leave(ctx.KnownCreature(a[0].s), kEventWarpedOut);
               return Value();
           }});
    t.Add({"zvsim nobd",
           false,
           {A::String},
           Type::None,
           "takes a creature's body out of the world, writing no event",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.RemoveBody(ctx.KnownCreature(a[0].s));
               return Value();
           }});
    t.Add({"zvsim chem",
           false,
           {A::String, A::Integer, A::Float},
           Type::None,
           "sets a chemical of a creature's body: moniker chemical concentration",
           [](Context& ctx, Value*, const Value* a)
           {
               Creature& c = ctx.KnownCreature(a[0].s);
               Agent* body = ctx.world.FindAgent(c.body);
               if (!body || !body->creature)
                   ctx.Fail("Creature \"" + a[0].s + "\" has no body");
               if (a[1].i < 0 || a[1].i > 255)
                   ctx.Fail("Chemical out of range 0 to 255");
               body->creature->chemicals[static_cast<std::size_t>(a[1].i)] = a[2].f;
               return Value();
           }});
    t.Add({"zvsim evnt",
           false,
           {A::String, A::Integer, A::String},
           Type::None,
           "records a history event: moniker type user-text (no body moves)",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.AddEvent(ctx.KnownCreature(a[0].s), {a[1].i, a[2].s});
               return Value();
           }});
    t.Add({"zvsim tick",
           false,
           {A::Integer},
           Type::None,
           "advances the world's time by ticks",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.AdvanceTicks(a[0].i);
               return Value();
           }});
    t.Add({"zvsim cloc",
           false,
           {A::Integer},
           Type::None,
           "1 runs the clock in real time (20 ticks a second), 0 stops it",
           [](Context& ctx, Value*, const Value* a)
           {
               ctx.world.SetClockRunning(a[0].i != 0);
               return Value();
           }});
    t.Add({"zvsim time",
           true,
           {},
           Type::Integer,
           "the world's time in ticks",
           [](Context& ctx, Value*, const Value*)
           { return Value::Int(static_cast<std::int32_t>(ctx.world.Ticks())); }});
    t.Add({"zvsim scrl",
           false,
           {},
           Type::None,
           "writes one line \"family genus species event\" per installed script",
           [](Context& ctx, Value*, const Value*)
           {
               for (const auto& [key, script] : ctx.world.Scripts())
               {
                   (void)script;
                   ctx.out += std::to_string(std::get<0>(key)) + " " +
                              std::to_string(std::get<1>(key)) + " " +
                              std::to_string(std::get<2>(key)) + " " +
                              std::to_string(std::get<3>(key)) + "\n";
               }
               return Value();
           }});
    t.Add({"zvsim quit",
           false,
           {},
           Type::None,
           "stops the program after this reply, as SIGTERM does (a portable stop: Windows has no "
           "SIGTERM)",
           [](Context& ctx, Value*, const Value*)
           {
               if (!Ctl(ctx).Quit())
                   ctx.Fail("No program to stop");
               return Value();
           }});
    t.Add({"zvsim body",
           true,
           {A::Integer, A::Integer, A::Integer, A::Integer},
           Type::String,
           "the stored body of an installed script, byte for byte as received; an error when there "
           "is none",
           [](Context& ctx, Value*, const Value* a)
           {
               auto& scripts = ctx.world.Scripts();
               auto it = scripts.find(ScriptKey{a[0].i, a[1].i, a[2].i, a[3].i});
               if (it == scripts.end())
                   ctx.Fail("No script installed");
               return Value::Str(it->second.source);
           }});
    t.Add({"zvsim fault",
           false,
           {A::String, A::Integer},
           Type::None,
           "sets a transport fault: delay ms, hold ms (mutex after this reply), magic 0/1, "
           "capacity n, nonul 0/1, exit 0/1; over CPX: cpxheader 0/1 (close after the header), "
           "cpxhalf 0/1 (close half-way), cpxmute 0/1 (never answer), cpxlength n (claimed reply "
           "length)",
           [](Context& ctx, Value*, const Value* a)
           {
               std::string error;
               if (!Ctl(ctx).SetFault(a[0].s, a[1].i, error))
                   ctx.Fail(error);
               return Value();
           }});
}

} // namespace enginesim
