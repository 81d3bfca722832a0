// How long the window keeps its player waiting while it polls the game: a probe
// posted to the GUI thread every 10 ms from another thread, and the delay
// until the GUI thread handles it, over a run of the real window's own event
// loop beside the engine stand-in in a second process. The stand-in answers
// every request after 0, 100 or 1,000 ms, as the game does while it is busy;
// the world is assimilated, so every fourth poll refreshes the drone list.
// Run under the X server (xvfb-run). ZORVANI_LATENCY_SECONDS sets the length
// of a run (default 60).
#include "app/main_frame.h"
#include "bench_support.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace
{

using Clock = std::chrono::steady_clock;

const char kWorld[] = R"({"world": "Bench Ship", "gameVariables": {"zorvani_assimilated": 1},
  "creatures": [{"moniker": "001-bnch", "name": "One", "age": 1200, "chemicals": {"185": 1.0}},
                {"moniker": "002-bnch", "name": "Two", "age": 2400, "chemicals": {"185": 1.0}}]})";

int RunSeconds()
{
    const char* seconds = std::getenv("ZORVANI_LATENCY_SECONDS");
    return seconds ? std::max(1, std::atoi(seconds)) : 60;
}

// Ends the event loop once the run is over.
class Stopper : public wxTimer
{
  public:
    explicit Stopper(wxEventLoopBase& loop) : m_loop(loop) {}
    void Notify() override { m_loop.Exit(); }

  private:
    wxEventLoopBase& m_loop;
};

void BM_GuiLatencyWhilePolling(benchmark::State& state)
{
    const int delayMs = static_cast<int>(state.range(0));
    zvbench::ClientFolders folders;
    folders.Use();
    const zvtest::TempDir& dirs = folders.dirs();
    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH,
                    "--scenario",
                    dirs.Write("world.json", kWorld).string(),
                    "--log",
                    "/dev/null",
                    "--fixed-clock",
                    "--reply-delay",
                    std::to_string(delayMs)};
    if (!engine.Start(options) || !engine.WaitForLine("ready"))
    {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }

    std::vector<double> delays;
    for (auto _ : state)
    {
        MainFrame* frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(700, 500));
        frame->Show();
        std::mutex lock;
        delays.clear();
        std::atomic<bool> probing{true};
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        Stopper stop(loop);
        stop.StartOnce(RunSeconds() * 1000);
        std::thread prober(
            [&]
            {
                for (auto next = Clock::now(); probing; next += std::chrono::milliseconds(10))
                {
                    std::this_thread::sleep_until(next);
                    const auto posted = Clock::now();
                    wxTheApp->CallAfter(
                        [&, posted]
                        {
                            const double ms =
                                std::chrono::duration<double, std::milli>(Clock::now() - posted)
                                    .count();
                            std::lock_guard<std::mutex> guard(lock);
                            delays.push_back(ms);
                        });
                }
            });
        loop.Run();
        probing = false;
        prober.join();
        wxTheApp->ProcessPendingEvents();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    std::sort(delays.begin(), delays.end());
    state.counters["probes"] = static_cast<double>(delays.size());
    if (!delays.empty())
    {
        state.counters["p99_ms"] = delays[delays.size() * 99 / 100];
        state.counters["worst_ms"] = delays.back();
        state.counters["median_ms"] = delays[delays.size() / 2];
    }
    engine.Terminate();
    engine.Wait();
}

BENCHMARK(BM_GuiLatencyWhilePolling)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("ZORVANI_IPC_NAMESPACE", ("zvlatency" + std::to_string(getpid()) + "-").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "gui_latency_bench needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
