// The drone list as a player sees it: the client's own window on its own event
// loop (run under the X server), the engine stand-in in another process with a
// world of n drones, and every figure timed from the start of the work until
// the list has painted its rows (the paint event after the update handled).
//
// - The update: UpdateDroneList, its two exchanges on the link thread, the
//   merge and the display, to the paint.
// - The refresh poll (every fourth poll of an assimilated world): its five
//   exchanges and the update, to the paint; against its floor, the same five
//   texts sent as bare exchanges plus the update's own work (the update less
//   its own two bare exchanges).
//
// The sizes take turns in every round, and so do the client's figures and
// their bare exchanges, so a machine busy for a while slows all alike.
//
//   window_bench [SIZE...]     default 500 1000 2000 4000
//   ZORVANI_BENCH_ROUNDS=N     rounds (default 15)
#include "app/drone_list_ctrl.h"
#include "app/main_frame.h"
#include "bench_support.h"
#include "game/caos_connection.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "platform/text_bytes.h"
#include "support/child_process.h"
#include "support/ipc_namespace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// An assimilated world of n living drones, each with its assimilation event.
std::string Scenario(int drones)
{
    std::string json = R"({"world": "Bench Ship", "clock": {"running": false, "ticks": 0},
  "gameVariables": {"zorvani_assimilated": 1}, "creatures": [)";
    char creature[320];
    for (int i = 0; i < drones; ++i)
    {
        std::snprintf(creature, sizeof creature,
                      R"(%s{"moniker": "%03d-bnch-%05d-bbbbb-ccccc-ddddd", "name": "Drone %04d",
    "age": %d, "chemicals": {"185": 1.0}, "events": [{"type": 3}, {"type": 332, "text": "36000"}]})",
                      i ? ",\n" : "", i % 1000, i, i, 72000 + i * 1200);
        json += creature;
    }
    return json + "]}";
}

// Watches the list's drawing window: the moment a paint event has been
// handled while the list holds the rows waited for ends the loop.
class PaintWatch : public wxEvtHandler
{
  public:
    explicit PaintWatch(wxListCtrl& list) : m_list(list) {}

    void Arm(wxEventLoopBase* loop, int rows)
    {
        m_loop = loop;
        m_rows = rows;
        m_painted.reset();
    }
    const std::optional<Clock::time_point>& Painted() const { return m_painted; }

    bool ProcessEvent(wxEvent& event) override
    {
        // The window's own handlers run in here, behind this one.
        const bool handled = wxEvtHandler::ProcessEvent(event);
        if (event.GetEventType() == wxEVT_PAINT && m_loop && !m_painted &&
            m_list.GetItemCount() == m_rows)
        {
            m_painted = Clock::now();
            m_loop->ScheduleExit();
        }
        return handled;
    }

  private:
    wxListCtrl& m_list;
    wxEventLoopBase* m_loop = nullptr;
    int m_rows = 0;
    std::optional<Clock::time_point> m_painted;
};

// Ends a loop that waits too long: a broken run fails, it does not hang.
class Guard : public wxTimer
{
  public:
    explicit Guard(wxEventLoopBase& loop) : m_loop(loop) {}
    void Notify() override { m_loop.ScheduleExit(); }

  private:
    wxEventLoopBase& m_loop;
};

// The list's report view draws in a child window of its own, below the header.
wxWindow* DrawingWindow(wxListCtrl& list)
{
    wxWindow* largest = &list;
    int area = -1;
    for (wxWindow* child : list.GetChildren())
    {
        const wxSize size = child->GetSize();
        if (size.GetWidth() * size.GetHeight() > area)
        {
            area = size.GetWidth() * size.GetHeight();
            largest = child;
        }
    }
    return largest;
}

class Window
{
  public:
    Window()
    {
        // Built as the client's start builds it.
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
        m_frame->SetSizeHints(500, 400);
        m_frame->WidenForStatusColumn();
        m_frame->LayoutColumns();
        // The poll is started by hand; its normal pace is set, so a poll leaves
        // the timer stopped.
        m_frame->m_pollTimer.Start(m_frame->m_pollInterval);
        m_frame->m_pollTimer.Stop();
        m_frame->Show();
        m_drawing = DrawingWindow(*m_frame->m_droneList);
        m_watch = new PaintWatch(*m_frame->m_droneList);
        m_drawing->PushEventHandler(m_watch);
    }
    ~Window()
    {
        m_drawing->PopEventHandler(true);
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    MainFrame& frame() { return *m_frame; }

    // Milliseconds from start() until the list has painted holding rows rows,
    // and the link is idle again; negative when that took more than 20 s.
    double UntilPainted(const std::function<void()>& start, int rows)
    {
        wxEventLoop loop;
        Guard guard(loop);
        guard.StartOnce(20000);
        m_watch->Arm(&loop, rows);
        const auto t0 = Clock::now();
        start();
        loop.Run();
        const std::optional<Clock::time_point> painted = m_watch->Painted();
        m_watch->Arm(nullptr, 0);
        guard.Stop();
        Settle();
        return painted ? Ms(*painted - t0) : -1;
    }

    // The list emptied and painted empty, so the next paint with rows is the
    // update's. Then the window rests as between two polls: the toolkit paints
    // at most once a frame (about 17 ms), so a paint just before would hold
    // the next one back, which a player's list, painted 2.5 s earlier, never sees.
    bool ClearList()
    {
        if (UntilPainted([this] { m_frame->m_droneList->Clear(); }, 0) < 0)
            return false;
        wxEventLoop loop;
        Guard rest(loop);
        rest.StartOnce(50);
        loop.Run();
        return true;
    }

    double Update(int rows)
    {
        return UntilPainted([this] { m_frame->UpdateDroneList(); }, rows);
    }

    double RefreshPoll(int rows)
    {
        m_frame->m_droneRefreshCount = 4; // the fourth poll refreshes the list
        wxTimerEvent tick(m_frame->m_pollTimer);
        return UntilPainted([&] { m_frame->ProcessWindowEvent(tick); }, rows);
    }

  private:
    // What the link thread handed back has run (the link's job is over).
    void Settle()
    {
        while (m_frame->LinkBusy() || wxTheApp->HasPendingEvents())
        {
            m_frame->WaitLinkIdle(std::chrono::milliseconds(1));
            wxTheApp->ProcessPendingEvents();
        }
    }

    MainFrame* m_frame = nullptr;
    wxWindow* m_drawing = nullptr;
    PaintWatch* m_watch = nullptr;
};

struct SizeFigures
{
    std::vector<double> update, bareUpdate, poll, barePoll, pollRatio;
};

double BareExchanges(CaosConnection& connection, const std::vector<wxString>& texts)
{
    wxString reply;
    const auto t0 = Clock::now();
    for (const wxString& text : texts)
        connection.Execute(text, reply);
    return Ms(Clock::now() - t0);
}

int Run(const std::vector<int>& sizes)
{
    zvbench::ClientFolders folders;
    folders.Use();
    std::map<int, std::string> worlds;
    for (int size : sizes)
        worlds[size] =
            folders.dirs().Write("world" + std::to_string(size) + ".json", Scenario(size)).string();

    zvtest::ChildProcess engine;
    zvtest::ChildOptions options;
    options.args = {ENGINE_SIM_PATH, "--no-log", "--fixed-clock"};
    if (!engine.Start(options) || !engine.WaitForLine("ready"))
    {
        std::fprintf(stderr, "window_bench: the engine stand-in did not start\n");
        return 1;
    }
    CaosConnection bare(kGameName);
    const wxString world = zv::FromBytes(zv::caos::kWorldName);
    const wxString mark = zv::FromBytes(zv::caos::kMarkQuery);
    const wxString query = zv::FromBytes(zv::caos::kDroneQuery);
    const wxString probe = zv::FromBytes(zv::caos::kPollProbe);
    // The exchanges in the client's order: the update's two, the poll's five.
    const std::vector<wxString> updateTexts = {world, query};
    const std::vector<wxString> pollTexts = {world, mark, world, query, probe};

    Window window;
    std::map<int, SizeFigures> figures;
    const int rounds = zvbench::Rounds(15);
    std::vector<int> order = sizes;
    std::mt19937 shuffle(7);
    for (int round = 0; round < rounds; ++round)
    {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (int size : order)
        {
            wxString reply;
            if (!bare.Execute("zvsim load \"" + wxString(worlds[size]) + "\"", reply) ||
                !reply.empty())
            {
                std::fprintf(stderr, "window_bench: the stand-in did not load the world: %s\n",
                             static_cast<const char*>(reply.utf8_str()));
                return 1;
            }
            // Untimed: the table holds this world's drones, as after an earlier update.
            if (window.Update(size) < 0 || !window.ClearList())
            {
                std::fprintf(stderr, "window_bench: the list did not show %d drones\n", size);
                return 1;
            }
            SizeFigures& f = figures[size];
            const double update = window.Update(size);
            const double bareUpdate = BareExchanges(bare, updateTexts);
            window.ClearList();
            const double poll = window.RefreshPoll(size);
            const double barePoll = BareExchanges(bare, pollTexts);
            window.ClearList();
            if (update < 0 || poll < 0)
            {
                std::fprintf(stderr, "window_bench: the list did not paint\n");
                return 1;
            }
            f.update.push_back(update);
            f.bareUpdate.push_back(bareUpdate);
            f.poll.push_back(poll);
            f.barePoll.push_back(barePoll);
            f.pollRatio.push_back(poll / (barePoll + std::max(0.0, update - bareUpdate)));
        }
    }
    wxString ignored;
    bare.Execute("zvsim quit", ignored);
    engine.Wait();

    std::printf("window_bench: %d rounds, medians in ms (smallest to largest)\n", rounds);
    for (int size : sizes)
    {
        const SizeFigures& f = figures[size];
        std::printf("%d drones\n", size);
        zvbench::PrintFigure("update until painted", zvbench::SpreadOf(f.update), "ms");
        zvbench::PrintFigure("  its two bare exchanges", zvbench::SpreadOf(f.bareUpdate), "ms");
        zvbench::PrintFigure("refresh poll until painted", zvbench::SpreadOf(f.poll), "ms");
        zvbench::PrintFigure("  its five bare exchanges", zvbench::SpreadOf(f.barePoll), "ms");
        zvbench::PrintFigure("  poll / (bare five + update's own work)",
                             zvbench::SpreadOf(f.pollRatio), "x");
    }
    const auto has = [&](int size) { return figures.count(size) > 0; };
    if (has(1000))
    {
        const double update = zvbench::Median(figures[1000].update);
        zvbench::PrintTarget("update until painted, 1,000 drones", update, "ms", "< 30",
                             update < 30);
    }
    if (has(1000) && has(4000))
    {
        const double growth =
            zvbench::Median(figures[4000].update) / zvbench::Median(figures[1000].update);
        zvbench::PrintRatio("update, 4,000 against 1,000 drones", growth, "<= 4.4", growth <= 4.4);
    }
    const int pollSize = has(1000) ? 1000 : sizes.front();
    const double ratio = zvbench::Median(figures[pollSize].pollRatio);
    const std::string name = "refresh poll against floor, " + std::to_string(pollSize) + " drones";
    zvbench::PrintRatio(name.c_str(), ratio, "<= 1.1", ratio <= 1.1);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    zvtest::UseOwnIpcNamespace();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {500, 1000, 2000, 4000};
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv))
    {
        std::fprintf(stderr, "window_bench needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int status = Run(sizes);
    wxEntryCleanup();
    return status;
}
