// How long the window keeps its player waiting while it polls the game: a probe
// posted to the GUI thread every 10 ms from another thread, and the delay
// until the GUI thread handles it, over a run of the real window's own event
// loop beside the engine stand-in in a second process. The stand-in answers
// every request after 0, 100 or 1,000 ms, as the game does while it is busy;
// the world is assimilated, so every fourth poll refreshes the drone list.
// Run under the X server (xvfb-run).
//
//   gui_latency_bench [DELAY_MS...]   the stand-in's reply delays (default 0 100 1000)
//   ZORVANI_LATENCY_SECONDS=N          the length of each run (default 60)
//
// Each delay's probe delays (median, smallest to largest) and 99th percentile,
// and last, one line per delay, the worst against its target.
#include "app/main_frame.h"
#include "bench_support.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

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

// Every probe's delay in ms over one run of the window beside a stand-in that
// answers after delayMs; false when the stand-in did not start.
bool ProbeWhilePolling(int delayMs, std::vector<double>& delays)
{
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
        std::fprintf(stderr, "gui_latency_bench: the engine stand-in did not start\n");
        return false;
    }

    MainFrame* frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(700, 500));
    frame->Show();
    std::mutex lock;
    delays.clear();
    std::atomic<bool> probing{true};
    // Probes still waiting when the loop ends wait for the prober to be joined
    // (up to its 10 ms sleep), not for the window: they are not counted.
    bool looping = true;
    {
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
                            if (!looping)
                                return;
                            const double ms =
                                std::chrono::duration<double, std::milli>(Clock::now() - posted)
                                    .count();
                            std::lock_guard<std::mutex> guard(lock);
                            delays.push_back(ms);
                        });
                }
            });
        loop.Run();
        looping = false;
        probing = false;
        prober.join();
        wxTheApp->ProcessPendingEvents();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    engine.Terminate();
    engine.Wait();
    return true;
}

int Run(const std::vector<int>& replyDelays)
{
    std::vector<std::vector<double>> delays(replyDelays.size());
    for (std::size_t i = 0; i < replyDelays.size(); ++i)
        if (!ProbeWhilePolling(replyDelays[i], delays[i]))
            return 1;

    std::printf("gui_latency_bench: a probe every 10 ms for %d s while the window polls, "
                "delays in ms (smallest to largest)\n",
                RunSeconds());
    std::vector<double> worst(replyDelays.size());
    for (std::size_t i = 0; i < replyDelays.size(); ++i)
    {
        std::vector<double>& d = delays[i];
        if (d.empty())
        {
            std::fprintf(stderr, "gui_latency_bench: no probe was handled\n");
            return 1;
        }
        std::sort(d.begin(), d.end());
        worst[i] = d.back();
        std::printf("stand-in answering after %d ms, %zu probes\n", replyDelays[i], d.size());
        zvbench::PrintFigure("probe delay", zvbench::SpreadOf(d), "ms");
        std::printf("  %-44s %9.3f ms\n", "99th percentile", d[d.size() * 99 / 100]);
    }
    for (std::size_t i = 0; i < replyDelays.size(); ++i)
    {
        const std::string name = "worst, " + std::to_string(replyDelays[i]) + " ms replies";
        zvbench::PrintTarget(name.c_str(), worst[i], "ms", "<= 50", worst[i] <= 50);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("ZORVANI_IPC_NAMESPACE", ("zvlatency" + std::to_string(getpid()) + "-").c_str(), 1);
    std::vector<int> replyDelays;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.empty() || arg.find_first_not_of("0123456789") != std::string::npos)
        {
            std::fprintf(stderr, "usage: gui_latency_bench [DELAY_MS...]\n");
            return 2;
        }
        replyDelays.push_back(std::atoi(arg.c_str()));
    }
    if (replyDelays.empty())
        replyDelays = {0, 100, 1000};
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv))
    {
        std::fprintf(stderr, "gui_latency_bench needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int status = Run(replyDelays);
    wxEntryCleanup();
    return status;
}
