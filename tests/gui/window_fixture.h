// The main window built over a client folder and a game folder the registry
// file points to, beside an engine stand-in running in this process. Handlers
// are driven directly; everything is read back from the real widgets.
#pragma once

#include "app/drone_list_ctrl.h"
#include "app/ids.h"
#include "app/main_frame.h"
#include "app/picture_status_bar.h"
#include "app/tool_keys.h"
#include "dialog_expectations.h"
#include "engine_beside.h"
#include "game/caos_texts.h"
#include "game/game_link.h"
#include "platform/registry.h"
#include "support/ipc_namespace.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace guitest
{

// Runs code under a hook that fails the test for any box it shows.
template <typename F> void ExpectNoBox(F&& code)
{
    zvtest::GtestModalHook hook;
    code();
    hook.CheckUnmetExpectations();
}

// Runs code and checks that it shows exactly this box, answered as the expectation says.
template <typename F> void ExpectOneBox(const zvtest::ExpectedBox& expected, F&& code)
{
    zvtest::GtestModalHook hook;
    zvtest::ExpectBox box(expected);
    hook.AddExpectation(box);
    code();
    hook.CheckUnmetExpectations();
}

// Runs the window's side until the link thread has no job and everything it
// handed to the window has run: the boxes it asked for among them, answered by
// the test's expectations. The guard only stops a broken test.
inline void Settle(MainFrame& frame)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (;;)
    {
        wxTheApp->ProcessPendingEvents();
        if (!frame.LinkBusy() && !wxTheApp->HasPendingEvents())
            return;
        if (std::chrono::steady_clock::now() > guard)
        {
            ADD_FAILURE() << "the link thread never came back";
            return;
        }
        frame.WaitLinkIdle(std::chrono::milliseconds(2));
    }
}

// A tool's tooltip without the key that every non-empty tooltip of a tool
// with a key ends with; a missing key fails the test.
inline std::string ToolTip(MainFrame& frame, int id)
{
    const wxString shown = frame.m_toolBar->GetToolShortHelp(id);
    const wxString key = TipWithKey(id, "x").Mid(1);
    wxString text = shown;
    if (!shown.empty() && !key.empty())
    {
        EXPECT_TRUE(shown.EndsWith(key, &text)) << "no key in the tooltip: " << shown;
    }
    return text.ToStdString();
}

// The registry file's text: the client's key naming the client folder, with
// any further values of that key, and the game's key naming the game folder.
inline std::string RegistryText(const std::string& client, const std::string& game,
                                const std::string& moreClientValues = "")
{
    return std::string("[") + zv::kClientKey + "]\nDirectory=" + client + "\n" + moreClientValues +
           "[" + zv::kGameKey + "]\nDirectory=" + game + "\n";
}

// The text as the registry file in dir, which the client reads from now on.
inline void UseRegistryFile(zvtest::TempDir& dir, const std::string& text)
{
    setenv("ZORVANI_REGISTRY_FILE", dir.Write("registry.ini", text).c_str(), 1);
}

using ListRow = std::array<std::string, 4>;

// The window as the tests drive and read it, beside the engine in this
// process: handlers driven directly, everything read back from the widgets.
class WindowDriver : public EngineBeside
{
  protected:
    // The client's window, built as the client builds it.
    void OpenWindow()
    {
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
    }
    // A link thread that waits on the engine is let go first.
    void CloseWindow()
    {
        ReleaseReplies();
        delete m_frame;
        m_frame = nullptr;
    }

    // An engine in this process cannot die, and the client waits for an engine
    // that lives: the window's link is closed as a dead engine would leave it.
    // Called with the link idle, or from under a box, while the link thread
    // waits for the answer and holds no exchange.
    void StopEngine() override
    {
        if (m_frame)
            m_frame->m_gameLink->GetConnection()->Disconnect();
        EngineBeside::StopEngine();
    }

    // One tick of the poll timer, as the event loop would deliver it.
    void Poll()
    {
        wxTimerEvent tick(m_frame->m_pollTimer);
        m_frame->ProcessWindowEvent(tick);
        Settle(*m_frame);
    }
    void Command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(command);
        Settle(*m_frame);
    }
    void Select(long row)
    {
        wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, ID_DRONE_LIST);
        selected.SetIndex(row);
        m_frame->ProcessWindowEvent(selected);
    }

    bool On(int id) { return m_frame->m_toolBar->GetToolEnabled(id); }
    std::string Tip(int id) { return ToolTip(*m_frame, id); }
    std::array<std::string, 3> Status()
    {
        PictureStatusBar* bar = m_frame->m_statusBar;
        return {bar->m_worldLabel->GetLabel().ToStdString(),
                bar->m_droneLabel->GetLabel().ToStdString(),
                bar->m_otherLabel->GetLabel().ToStdString()};
    }
    std::vector<ListRow> Rows()
    {
        std::vector<ListRow> rows;
        wxListCtrl* list = m_frame->m_droneList;
        for (long i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(
                {list->GetItemText(i, 0).ToStdString(), list->GetItemText(i, 1).ToStdString(),
                 list->GetItemText(i, 2).ToStdString(), list->GetItemText(i, 3).ToStdString()});
        return rows;
    }
    std::string Log()
    {
        wxLog::FlushActive();
        return m_frame->m_logPane->GetValue().ToStdString();
    }
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++n;
        return n;
    }

    MainFrame* m_frame = nullptr;
};

// The window over a client folder with nothing to install and an empty game folder.
class WindowFixture : public ::testing::Test, public WindowDriver
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dirs.Write("client/files/.keep", "");
        m_dirs.Write("game/machine.cfg", "");
        SetGameDirectory(m_dirs.str() + "/game");
        m_logBefore = wxLog::GetActiveTarget();
        OpenWindow();
    }
    void TearDown() override
    {
        CloseWindow();
        StopEngine();
        unsetenv("ZORVANI_REGISTRY_FILE");
    }

    // The registry file names the client folder and this game folder.
    void SetGameDirectory(const std::string& game)
    {
        UseRegistryFile(m_dirs, RegistryText(m_dirs.str() + "/client", game));
    }

    zvtest::TempDir m_dirs;
    wxLog* m_logBefore = nullptr;
};

// An assimilated world: three drones (one dead, one without a name), another
// creature, and a drone gone from the world.
inline const char kAssimilatedWorld[] = R"({
  "world": "Cube Ship",
  "clock": {"running": false},
  "gameVariables": {"zorvani_assimilated": 1},
  "creatures": [
    {"moniker": "001-aaa", "name": "Seven", "age": 144000, "chemicals": {"185": 1.0},
     "events": [{"type": 3}, {"type": 332, "text": "72000"}, {"type": 4}]},
    {"moniker": "002-bbb", "name": "", "age": 1200, "chemicals": {"185": 0.5},
     "events": [{"type": 3}]},
    {"moniker": "003-ccc", "name": "Locutus", "age": 2400, "chemicals": {"185": 1.0},
     "events": [{"type": 3}, {"type": 332, "text": "1200"}, {"type": 7}]},
    {"moniker": "004-ddd", "name": "Alice", "age": 48000, "events": [{"type": 3}]},
    {"moniker": "005-eee", "name": "Wanderer", "body": false,
     "events": [{"type": 3}, {"type": 5}]}
  ]
})";

inline const char kPlainWorld[] =
    R"({"world": "Plain Ship", "gameVariables": {"zorvani_assimilated": 0}})";

} // namespace guitest
