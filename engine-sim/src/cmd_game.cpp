// The game and the engine: wnam gnam vmjr vmnr modu. Community tools ask the
// last four first, to learn what they talk to.
#include "caos.h"

namespace enginesim
{

void RegisterGameCommands(CommandTable& t)
{
    t.Add({"wnam",
           true,
           {},
           Type::String,
           "the world's name (\"Startup\" at the start-up world)",
           [](Context& ctx, Value*, const Value*) { return Value::Str(ctx.world.Name()); }});
    t.Add({"gnam",
           true,
           {},
           Type::String,
           "the game's name, which also names the shared objects",
           [](Context& ctx, Value*, const Value*) { return Value::Str(ctx.gameName); }});
    t.Add({"vmjr",
           true,
           {},
           Type::Integer,
           "the engine's major version: " + std::to_string(kEngineMajorVersion),
           [](Context&, Value*, const Value*) { return Value::Int(kEngineMajorVersion); }});
    t.Add({"vmnr",
           true,
           {},
           Type::Integer,
           "the engine's minor version: " + std::to_string(kEngineMinorVersion),
           [](Context&, Value*, const Value*) { return Value::Int(kEngineMinorVersion); }});
    t.Add({"modu",
           true,
           {},
           Type::String,
           "the engine's build and modules: \"" + std::string(kEngineModules) + "\"",
           [](Context&, Value*, const Value*) { return Value::Str(kEngineModules); }});
}

} // namespace enginesim
