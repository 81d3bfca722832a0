// The window's side of the link thread: starting its jobs, holding back the
// engine's tools while it is busy, and telling the player when the game keeps
// it waiting.
#include "app/ids.h"
#include "app/main_frame.h"
#include "app/picture_status_bar.h"
#include "app/window_queue.h"
#include "game/game_link.h"
#include "game/link_thread.h"

#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace
{

using namespace std::chrono_literals;

// How often the window looks at a busy link.
constexpr auto kWatchEvery = 100ms;
// A job this short does not flicker the tools: most exchanges take a millisecond.
constexpr auto kHoldToolsAfter = 250ms;
// An exchange that has waited this long is told to the player.
constexpr auto kTellWaitingAfter = 2s;

// The tools whose commands talk to the engine; they cannot be used while the link is busy.
bool NeedsEngine(int tool)
{
    return tool == ID_CONNECT || tool == ID_UPDATE || tool == ID_ASSIMILATE || tool == ID_CLEAN ||
           tool == ID_CHECK_DRONE;
}

const char kWaitingText[] = "Waiting for Docking Station\u2026";

} // namespace

bool MainFrame::LinkBusy() const
{
    return m_linkJob;
}

bool MainFrame::WaitLinkIdle(std::chrono::milliseconds timeout) const
{
    return m_link->WaitIdle(timeout);
}

bool MainFrame::RunOnLink(std::function<void()> job, std::function<void()> done)
{
    if (m_linkJob)
        return false;
    std::shared_ptr<WindowQueue> queue = m_queue;
    // Posted once the thread is idle again, after everything the job posted.
    auto finished = [this, queue, done = std::move(done)]
    {
        queue->Post(
            [this, done]
            {
                LinkDone();
                if (done)
                    done();
            });
    };
    if (!m_link->TryRun(std::move(job), std::move(finished)))
        return false;
    m_linkJob = true;
    m_linkSince = std::chrono::steady_clock::now();
    m_linkWatch.Start(static_cast<int>(kWatchEvery.count()), wxTIMER_CONTINUOUS);
    return true;
}

void MainFrame::OnLinkWatch(wxTimerEvent&)
{
    if (!m_linkJob)
    {
        m_linkWatch.Stop();
        return;
    }
    if (std::chrono::steady_clock::now() - m_linkSince >= kHoldToolsAfter)
        HoldEngineTools(true);
    ShowWaiting(m_gameLink->GetConnection()->Waiting() >= kTellWaitingAfter);
}

void MainFrame::LinkDone()
{
    m_linkJob = false;
    m_linkWatch.Stop();
    ShowWaiting(false);
    HoldEngineTools(false);
}

void MainFrame::HoldEngineTools(bool hold)
{
    if (hold == m_holdingTools)
        return;
    m_holdingTools = hold;
    for (const auto& [tool, wanted] : m_wantedTools)
        if (NeedsEngine(tool))
            m_toolBar->EnableTool(tool, wanted && !hold);
}

void MainFrame::SetTool(int tool, bool on)
{
    m_wantedTools[tool] = on;
    m_toolBar->EnableTool(tool, on && !(m_holdingTools && NeedsEngine(tool)));
}

void MainFrame::SetWorldStatus(const wxString& text)
{
    // The status bar keeps its text for an empty one.
    if (text.empty())
        return;
    if (m_waitingShown)
        m_worldWhileWaiting = text;
    else
        m_statusBar->SetStatusText(text, 0);
}

void MainFrame::ShowWaiting(bool waiting)
{
    if (waiting == m_waitingShown)
        return;
    if (waiting)
    {
        m_worldWhileWaiting = m_statusBar->m_worldLabel->GetLabel();
        m_waitStarted = std::chrono::steady_clock::now() - m_gameLink->GetConnection()->Waiting();
        m_statusBar->SetStatusText(wxString::FromUTF8(kWaitingText), 0);
        m_waitingShown = true;
        wxLogMessage("Docking Station has not answered for two seconds: waiting for it");
        return;
    }
    m_waitingShown = false;
    m_statusBar->SetStatusText(m_worldWhileWaiting, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_waitStarted).count();
    if (m_gameLink->GetConnection()->LastAnswered())
        wxLogMessage("Docking Station answered after %.1f seconds", seconds);
    else
        wxLogMessage("Docking Station went away after %.1f seconds of waiting", seconds);
}

void MainFrame::PollAtOnce()
{
    m_pollAtOnce = true;
    m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}

MainFrame::PollPause MainFrame::PausePoll(PollRestart restart)
{
    PollPause pause;
    pause.restart = restart == PollRestart::Always || m_pollTimer.IsRunning();
    m_pollTimer.Stop();
    return pause;
}

void MainFrame::ResumePoll(PollPause pause)
{
    if (pause.restart)
        PollAtOnce();
}

void MainFrame::RunWithPollPaused(PollRestart restart, std::function<void()> job)
{
    const PollPause pause = PausePoll(restart);
    if (!RunOnLink(std::move(job), [this, pause] { ResumePoll(pause); }))
        ResumePoll(pause);
}
