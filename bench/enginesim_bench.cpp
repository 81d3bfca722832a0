// The drone query against a large history: 10,000 monikers, 1,000 of them drones.
#include "enginesim/engine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

const std::string kDroneQuery =
    "setv va10 0 setv va11 0 sets va30 hist next \"\" loop setv va40 0 setv va00 ooww va30 seta va31 mtoc va30 "
    "doif va31 ne null targ va31 doif chem 185 gt 0 outs hist name va30 outs \";\" outv tage outs \";\" "
    "setv va21 hist find va30 332 -1 doif va21 ne -1 outs hist utxt va30 va21 else outv -1 endi outs \";\""
    "doif va00 eq 3 addv va11 1 endi setv va40 1 elif va00 eq 3 addv va10 1 endi else outs hist name va30 "
    "outs \";\" outv -1 outs \";\" outv -1 outs \";\" setv va40 1 endi doif va40 eq 1 outv va00 outs \":\" "
    "setv va20 hist coun va30 subv va20 1 outv hist type va30 va20 outs \";\" outs va30 outs \";\" endi "
    "sets va30 hist next va30 untl va30 eq \"\" outs wnam outs \";\" outv va11 outs \";\" outv va10 outs \";\" ";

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
        w.AddCreature(moniker, "Creature " + std::to_string(k), gone ? kOutOfWorld : kAlive, !gone, 1200 * (k % 97),
                      events);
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
BENCHMARK(BM_DroneQuery)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
