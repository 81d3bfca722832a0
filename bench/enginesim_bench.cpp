// The drone query against a large history: 10,000 monikers, 1,000 of them drones;
// and the smallest request, the stand-in's share of one engine round trip.
#include "enginesim/engine.h"
#include "game/caos_texts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

const std::string kDroneQuery{zv::caos::kDroneQuery};

void BuildHistory(enginesim::World& w)
{
    using namespace enginesim;
    w.Reset("Benchmark Ship");
    w.SetClockRunning(false);
    char moniker[64];
    for (int k = 0; k < 10000; ++k)
    {
        std::snprintf(moniker, sizeof moniker, "%03d-bnch-%05d-a1b2c-d3e4f-a5b6c", k % 1000, k);
        // Every tenth moniker is a drone; of the rest, a third have left the world.
        const bool drone = k % 10 == 0;
        const bool gone = !drone && k % 3 == 0;
        std::vector<HistoryEvent> events = {{kEventBorn, ""}, {4, ""}};
        if (drone)
            events.push_back({332, std::to_string(1200 * (k % 50))});
        if (gone)
            events.push_back({kEventExported, ""});
        w.AddCreature(moniker, "Creature " + std::to_string(k), !gone, 1200 * (k % 97), events);
        if (drone)
            w.FindAgent(w.FindCreature(moniker)->body)->creature->chemicals[185] = 1.0f;
    }
}

void BM_DroneQuery(benchmark::State& state)
{
    enginesim::Engine engine;
    engine.WithWorld([](enginesim::World& w) { BuildHistory(w); });
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        enginesim::Reply r = engine.Execute(kDroneQuery);
        if (r.error)
        {
            state.SkipWithError(r.text.c_str());
            break;
        }
        bytes = r.text.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DroneQuery)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace

void BM_SmallRequest(benchmark::State& state)
{
    enginesim::Engine engine;
    engine.WithWorld([](enginesim::World& w) { w.Reset("Benchmark Ship"); });
    for (auto _ : state)
    {
        enginesim::Reply r = engine.Execute("outv 1");
        if (r.error || r.text != "1")
        {
            state.SkipWithError("outv 1 did not answer 1");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SmallRequest)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
