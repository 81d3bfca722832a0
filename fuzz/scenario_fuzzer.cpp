// Loads arbitrary bytes as a scenario into a world that already holds one.
// A scenario that is refused must say why and leave the world and the
// transport settings as they were; one that is taken must give the same world
// every time it is loaded.
#include "enginesim/scenario.h"
#include "fuzz_check.h"

#include <cstdint>
#include <memory>
#include <string>

namespace
{

using namespace enginesim;

const char kBefore[] = R"({"world": "Before", "gameVariables": {"kept": 7},
  "agents": [{"family": 2, "genus": 3, "species": 4}],
  "creatures": [{"moniker": "001-aaa", "name": "Kept", "age": 1200}]})";

struct Snapshot
{
    std::string name;
    std::size_t agents = 0, creatures = 0, variables = 0;
    std::int64_t ticks = 0;
    bool operator==(const Snapshot& o) const
    {
        return name == o.name && agents == o.agents && creatures == o.creatures &&
               variables == o.variables && ticks == o.ticks;
    }
};

Snapshot Take(const World& world)
{
    return {world.Name(), world.AgentCount(), world.CreatureCount(), world.GameVariables().size(),
            world.Ticks()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string json(reinterpret_cast<const char*>(data), size);
    // A clock that never moves: the world's ticks are only what the scenario says.
    auto clock = std::make_shared<SteppedClock>();
    World world(clock);
    ScenarioSettings settings;
    std::string error;
    FUZZ_CHECK(LoadScenario(kBefore, world, settings, error));
    settings.capacity = 777;
    const Snapshot before = Take(world);

    error.clear();
    if (!LoadScenario(json, world, settings, error))
    {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(Take(world) == before && settings.capacity == 777);
        return 0;
    }
    World again(clock);
    ScenarioSettings againSettings;
    FUZZ_CHECK(LoadScenario(json, again, againSettings, error));
    FUZZ_CHECK(Take(again) == Take(world));
    FUZZ_CHECK(againSettings.capacity == settings.capacity &&
               againSettings.hasFaults == settings.hasFaults);
    return 0;
}
