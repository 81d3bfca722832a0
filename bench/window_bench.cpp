// The window's own cost on the real frame (run under the X server):
// - the drone list update (report parsed, merged into the table, shown in the
//   list control) for 1,000 and 2,000 drones against a table of the same
//   drones, the report coming from an engine that answers at once;
// - one poll of an assimilated world (three exchanges) against the engine
//   stand-in in a second process, taking turns with three bare exchanges of
//   the same texts over a connection of its own.
#include "app/drone_list_ctrl.h"
#include "app/main_frame.h"
#include "enginesim/server.h"
#include "game/caos_connection.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "platform/text_bytes.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

namespace
{

const char kGame[] = "Docking Station";

// A client folder and a game folder the window finds without asking.
class Folders
{
  public:
    Folders()
    {
        m_dirs.Write("client/files/.keep", "");
        m_dirs.Write("game/machine.cfg", "");
        const std::string registry =
            "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\nDirectory=" + m_dirs.str() +
            "/client\n[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking "
            "Station\\InstallBlast]\n"
            "Directory=" +
            m_dirs.str() + "/game\n";
        setenv("ZORVANI_REGISTRY_FILE", m_dirs.Write("registry.ini", registry).c_str(), 1);
    }
    const zvtest::TempDir& dirs() const { return m_dirs; }

  private:
    zvtest::TempDir m_dirs;
};

// The window's work is done once the link thread is idle again and everything
// it handed to the window has run.
void Settle(MainFrame& frame)
{
    for (;;)
    {
        wxTheApp->ProcessPendingEvents();
        if (!frame.LinkBusy() && !wxTheApp->HasPendingEvents())
            return;
        frame.WaitLinkIdle(std::chrono::milliseconds(1));
    }
}

std::string DroneReport(int drones)
{
    std::string report;
    char record[160];
    for (int i = 0; i < drones; ++i)
    {
        std::snprintf(record, sizeof record,
                      "Drone %04d;%d;%d;3:4;%04d-bnch-aaaaa-bbbbb-ccccc-ddddd;", i,
                      72000 + i * 1200, 36000, i);
        report += record;
    }
    return report + "Bench Ship;" + std::to_string(drones) + ";0;";
}

void BM_UpdateDroneList(benchmark::State& state)
{
    const int drones = static_cast<int>(state.range(0));
    const std::string report = DroneReport(drones);
    const std::string query(zv::caos::kDroneQuery);
    enginesim::Server engine(kGame, 1u << 20);
    if (!engine.Open())
    {
        state.SkipWithError("no engine objects");
        return;
    }
    engine.Start(
        [&](const enginesim::Request& r)
        {
            if (r.text == zv::caos::kWorldName)
                return enginesim::Reply{"Bench Ship"};
            return enginesim::Reply{r.text == query ? report : std::string()};
        });

    Folders folders;
    MainFrame* frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(700, 500));
    frame->m_pollTimer.Stop();
    frame->Show();
    // The table already holds the same drones, as after an earlier update.
    frame->UpdateDroneList();
    Settle(*frame);
    if (frame->m_droneList->GetItemCount() != drones)
        state.SkipWithError("the list does not show the report");
    for (auto _ : state)
    {
        frame->UpdateDroneList();
        Settle(*frame);
    }
    state.counters["rows"] = frame->m_droneList->GetItemCount();
    frame->m_gameLink->GetConnection()->Disconnect();
    delete frame;
    engine.Close();
}

// An assimilated world whose one script file is recorded for it.
const char kWorld[] = R"({"world": "Bench Ship", "gameVariables": {"zorvani_assimilated": 1},
  "creatures": [{"moniker": "001-bnch", "name": "One", "age": 1200, "chemicals": {"185": 1.0}}]})";

struct StandIn
{
    Folders folders;
    zvtest::ChildProcess process;

    bool Start()
    {
        const std::string scenario = folders.dirs().Write("world.json", kWorld).string();
        zvtest::ChildOptions options;
        options.args = {ENGINE_SIM_PATH, "--game", kGame,       "--scenario",
                        scenario,        "--log",  "/dev/null", "--fixed-clock"};
        return process.Start(options) && process.WaitForLine("ready");
    }
};

double Median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

// One poll and three bare exchanges of the same texts take turns, so a busy
// machine slows both alike; the counters give the median of each and their
// ratio. The bare exchanges use a connection of their own to the same engine.
void BM_PollAgainstBareExchanges(benchmark::State& state)
{
    StandIn standIn;
    if (!standIn.Start())
    {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }
    MainFrame* frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(700, 500));
    frame->m_pollTimer.Stop();
    frame->m_installer->m_scriptFiles.Add("zorvani.cos");
    frame->m_installer->m_worldLists.emplace_back();
    frame->m_installer->m_worldLists[0].Add("Bench Ship");
    wxTimerEvent tick(frame->m_pollTimer);
    frame->ProcessWindowEvent(tick);
    Settle(*frame);
    if (frame->m_droneList->GetItemCount() != 1)
        state.SkipWithError("the poll did not see the assimilated world");

    CaosConnection connection(kGame);
    const wxString texts[] = {zv::FromBytes(zv::caos::kWorldName),
                              zv::FromBytes(zv::caos::kMarkQuery),
                              zv::FromBytes(zv::caos::kPollProbe)};
    wxString reply;
    if (!connection.Execute(texts[0], reply) || reply != "Bench Ship")
        state.SkipWithError("the engine stand-in did not answer");

    using Clock = std::chrono::steady_clock;
    std::vector<double> polls, bares;
    for (auto _ : state)
    {
        // Never the fourth poll: the drone list is timed on its own.
        frame->m_droneRefreshCount = 1;
        const auto t0 = Clock::now();
        frame->ProcessWindowEvent(tick);
        Settle(*frame);
        const auto t1 = Clock::now();
        for (const wxString& text : texts)
            connection.Execute(text, reply);
        const auto t2 = Clock::now();
        polls.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        bares.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double poll = Median(polls), bare = Median(bares);
    state.counters["poll_us"] = poll;
    state.counters["bare_us"] = bare;
    state.counters["ratio"] = bare > 0 ? poll / bare : 0;
    delete frame;
}

BENCHMARK(BM_UpdateDroneList)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_PollAgainstBareExchanges)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    setenv("ZORVANI_IPC_NAMESPACE", ("zvbench" + std::to_string(getpid()) + "-").c_str(), 1);
    // Repetitions of the two list sizes take turns by default, so a machine
    // that is busy for a while slows both alike and their ratio stays true.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(),
                     [](const char* a) {
                         return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) ==
                                0;
                     }))
        args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "window_bench needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
