// The window while the game keeps the link waiting: it goes on working, the
// tools that need the engine are held back, a tick of the poll is skipped, and
// the player is told once the wait is long. Run on the window's own event loop,
// with an engine that answers only when the test lets it.
#include "window_fixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <wx/app.h>

namespace
{

using namespace std::chrono_literals;

const char kWaitingText[] = "Waiting for Docking Station\u2026";

class LinkWatch : public guitest::WindowFixture
{
  protected:
    // Runs the event loop (timers included) until the condition holds; the guard
    // only stops a broken test.
    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto guard = std::chrono::steady_clock::now() + 2min;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            wxTheApp->Yield(true);
            m_frame->WaitLinkIdle(5ms);
        }
        return true;
    }
    // Field 0 as shown; the waiting text is not ASCII.
    wxString World() { return m_frame->m_statusBar->m_worldLabel->GetLabel(); }
    void Tick()
    {
        wxTimerEvent tick(m_frame->m_pollTimer);
        m_frame->ProcessWindowEvent(tick);
    }
};

TEST_F(LinkWatch, WhileTheGameKeepsTheLinkWaitingTheWindowHoldsItsToolsAndSaysWhy)
{
    StartEngine(guitest::kPlainWorld);
    // The test gives the ticks; the timer stays out of it.
    m_frame->m_pollTimer.Stop();
    Poll();
    ASSERT_TRUE(On(ID_ASSIMILATE));
    ASSERT_EQ(Status()[0], "Plain Ship");
    const std::size_t probes = RequestsOf("outv 1");

    HoldReplies();
    Tick();
    ASSERT_TRUE(m_frame->LinkBusy());
    // A second tick while the link waits is skipped, not queued behind it.
    Tick();
    ASSERT_TRUE(RunUntil([&] { return World() == wxString::FromUTF8(kWaitingText); }))
        << "no waiting text; the status shows " << World().utf8_str();
    EXPECT_FALSE(On(ID_ASSIMILATE)) << "a tool that needs the engine is lit while the link waits";
    EXPECT_TRUE(On(wxID_ABOUT));
    EXPECT_TRUE(On(wxID_CLOSE));
    EXPECT_EQ(Count(Log(), "Docking Station has not answered for two seconds: waiting for it"), 1u);
    // A command of a held tool does nothing: no box, nothing queued.
    guitest::ExpectNoBox(
        [&]
        {
            wxCommandEvent key(wxEVT_MENU, ID_KEY_ASSIMILATE);
            m_frame->ProcessWindowEvent(key);
        });

    ReleaseReplies();
    ASSERT_TRUE(RunUntil([&] { return !m_frame->LinkBusy() && !wxTheApp->HasPendingEvents(); }));
    EXPECT_TRUE(On(ID_ASSIMILATE)) << "the tool did not come back";
    EXPECT_EQ(Status()[0], "Plain Ship");
    EXPECT_EQ(Count(Log(), "Docking Station answered after "), 1u) << Log();
    EXPECT_EQ(RequestsOf("outv 1"), probes + 1) << "the skipped tick ran a poll after all";
    EXPECT_EQ(RequestsOf(" setv game \"zorvani_assimilated\" 1 "), 0u);
}

// A poll that was under way when the player disconnected changes nothing.
TEST_F(LinkWatch, PollUnderWayAtDisconnectShowsNothing)
{
    StartEngine(guitest::kPlainWorld);
    m_frame->m_pollTimer.Stop();
    m_frame->m_pollTimer.Start(2500);
    HoldReplies();
    Tick();
    wxCommandEvent disconnect(wxEVT_MENU, ID_DISCONNECT);
    m_frame->ProcessWindowEvent(disconnect);
    ReleaseReplies();
    guitest::Settle(*m_frame);
    EXPECT_FALSE(On(ID_ASSIMILATE)) << "the poll's answer lit a tool after Disconnect";
    EXPECT_TRUE(On(ID_CONNECT));
    EXPECT_EQ(Status()[0], "None loaded");
}

} // namespace
