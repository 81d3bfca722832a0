// The main window over a client folder with the add-on's files and a game folder,
// both named by the registry file, beside an engine stand-in in this process.
// Handlers are driven directly; boxes are answered and checked through wxTEST_DIALOG.
#pragma once

#include "app/ids.h"
#include "app/main_frame.h"
#include "dialog_expectations.h"
#include "enginesim/engine.h"
#include "enginesim/server.h"
#include "game/game_link.h"
#include "install/file_installer.h"
#include "install/install_support.h"
#include "support/ipc_namespace.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace guitest
{

// Runs code and checks that it shows exactly these boxes, in this order.
template <typename F>
void ExpectBoxes(const std::vector<zvtest::ExpectedBox>& expectedBoxes, F&& code)
{
    zvtest::GtestModalHook hook;
    std::vector<std::unique_ptr<zvtest::ExpectBox>> boxes;
    for (const zvtest::ExpectedBox& expected : expectedBoxes)
    {
        boxes.push_back(std::make_unique<zvtest::ExpectBox>(expected));
        hook.AddExpectation(*boxes.back());
    }
    code();
    hook.CheckUnmetExpectations();
}

class ScriptsWindowTest : public ::testing::Test, public zvtest::InstallFixture
{
  protected:
    void SetUp() override
    {
        zvtest::UseOwnIpcNamespace();
        m_dir.Write("game/machine.cfg", "\"Catalogue Directory\" \"Catalogue\"\n"
                                        "\"Images Directory\" \"Images\"\n"
                                        "\"Sounds Directory\" \"Sounds\"\n");
        WriteRegistry("Directory=" + Client("").parent_path().string() + "\n");
        m_frame = new MainFrame("Zorvani Client", wxDefaultPosition, wxSize(500, 500));
    }
    void TearDown() override
    {
        delete m_frame;
        m_frame = nullptr;
        StopEngine();
        unsetenv("ZORVANI_REGISTRY_FILE");
    }

    // The client's key with the given entries, and the game's key.
    void WriteRegistry(const std::string& clientEntries)
    {
        const std::string registry =
            "[HKEY_CURRENT_USER\\Software\\Fennwick\\Zorvani]\n" + clientEntries +
            "[HKEY_LOCAL_MACHINE\\Software\\Creature Labs\\Docking Station\\InstallBlast]\n"
            "Directory=" +
            Game("").parent_path().string() + "\n";
        setenv("ZORVANI_REGISTRY_FILE", m_dir.Write("registry.ini", registry).c_str(), 1);
    }

    // An engine under the game's own name with a world of this name. Every request
    // is recorded.
    void StartEngine(const std::string& world)
    {
        Caos("zvsim wrld \"" + world + "\"");
        m_server = std::make_unique<enginesim::Server>("Docking Station", 1u << 20);
        m_server->faults().replyDelayMs = TestReplyDelayMs();
        ASSERT_TRUE(m_server->Open());
        m_server->Start(
            [this](const enginesim::Request& r)
            {
                {
                    std::lock_guard<std::mutex> lock(m_requestsLock);
                    m_requests.push_back(r.text);
                }
                return m_engine.Execute(r);
            });
    }
    // An engine in this process never dies, and the client waits for one that
    // lives: the window's link is closed as a dead engine would leave it.
    void StopEngine()
    {
        // Called with the link idle, or from under a box, while the link thread
        // waits for the answer and holds no exchange.
        if (m_frame)
            m_frame->m_gameLink->GetConnection()->Disconnect();
        if (m_server)
            m_server->Close();
        m_server.reset();
    }
    // Runs CAOS (control commands included) on the engine, past the client.
    std::string Caos(const std::string& text) { return m_engine.Execute(text).text; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_requestsLock);
        return m_requests;
    }

    void Command(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(command);
        Settle(*m_frame);
    }
    bool On(int id) { return m_frame->m_toolBar->GetToolEnabled(id); }
    std::string Tip(int id) { return ToolTip(*m_frame, id); }
    std::string Log()
    {
        wxLog::FlushActive();
        return m_frame->m_logPane->GetValue().ToStdString();
    }
    FileInstaller& Installer() { return *m_frame->m_installer; }
    wxTimer& Timer() { return m_frame->m_pollTimer; }

    // A check for a box: the poll must not run while it is on the screen.
    std::function<void()> PollStopped()
    {
        return [this] { EXPECT_FALSE(Timer().IsRunning()) << "the poll runs under the box"; };
    }
    // The poll restarted for an immediate tick, which then sets the normal pace.
    void ExpectPollAtOnce()
    {
        EXPECT_TRUE(Timer().IsRunning());
        EXPECT_EQ(Timer().GetInterval(), 1);
        EXPECT_FALSE(Timer().IsOneShot());
    }

    MainFrame* m_frame = nullptr;
    enginesim::Engine m_engine;
    std::unique_ptr<enginesim::Server> m_server;
    std::mutex m_requestsLock;
    std::vector<std::string> m_requests;
};

} // namespace guitest
