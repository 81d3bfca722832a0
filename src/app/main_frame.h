// The client's one window: toolbar, drone list above the log pane, status bar.
// It owns the poll timer and, through the link thread's side, the game link and
// the file installer. Every exchange with the game runs on the link thread; the
// window only starts the work and maps the results onto its widgets.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxListEvent;
class wxLog;
class wxSplitterWindow;
class wxTextCtrl;
class wxToolBar;
class CopyProgress;
class DroneListCtrl;
class FileInstaller;
class GameLink;
class LinkThread;
class PaneLog;
class PictureStatusBar;
class Prompts;
class WindowQueue;
struct PollDecision;
struct ToolChanges;

class MainFrame : public wxFrame
{
  public:
    MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~MainFrame() override;

    // Gives the Status column whatever width the other three leave.
    void LayoutColumns();
    // Makes the window wide enough for the Status column to show its longest
    // text; a window already that wide stays as it is.
    void WidenForStatusColumn();

    // Finds the client's own folder and the game's folder (once, while the
    // window is built).
    void LocateGame();
    // Offers to install or update the add-on's files after the window is shown,
    // on the link thread: the window goes on painting whatever the game does.
    void StartupFileCheck();
    // Asks, makes sure the game is not running, installs the pending data files
    // and tells the user how it went; nothing when no file is pending.
    void InstallPendingFiles();

    // Asks the game for its drones, merges them into the drone table, refills
    // the list from it and shows the world and the counts in the status bar.
    void UpdateDroneList();

    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id,
                                   const wxString& name) override;

    // Handlers (bound in the event table).
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnConnect(wxCommandEvent& event);
    void OnDisconnect(wxCommandEvent& event);
    void OnStartDockingStation(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnAssimilate(wxCommandEvent& event);
    void OnCleanSweep(wxCommandEvent& event);
    void OnCheckDrone(wxCommandEvent& event);
    void OnPollTimer(wxTimerEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnDroneSelected(wxListEvent& event);
    // A key of the frame's accelerator table: its tool's command, when the tool is lit.
    void OnToolKey(wxCommandEvent& event);

    // The link thread runs a job (an exchange, or a box it waits on).
    bool LinkBusy() const;
    // Waits until the link thread has no job; false when timeout passed first.
    // What the job posted to the window may still be waiting to run.
    bool WaitLinkIdle(std::chrono::milliseconds timeout) const;

    // Members are public to the client's own code and tests, as the other
    // parts of the client read and switch them directly. The game link and the
    // installer are used by the link thread's jobs: the window reads them only
    // while the link is idle.
    PictureStatusBar* m_statusBar = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    DroneListCtrl* m_droneList = nullptr;
    wxTimer m_pollTimer;
    wxLog* m_previousLog = nullptr;
    wxTextCtrl* m_logPane = nullptr;
    wxToolBar* m_toolBar = nullptr;
    std::unique_ptr<GameLink> m_gameLink;
    wxString m_selectedMoniker;
    wxString m_selectedName;
    wxArrayString m_droneTable;
    std::unique_ptr<FileInstaller> m_installer;
    int m_pollInterval = 2500;
    int m_droneRefreshCount = 4;

  private:
    struct LinkSide;
    class InstallShown;

    // Starts the poll so that a poll follows at once and shows the new state;
    // that poll sets the normal pace again.
    void PollAtOnce();
    // The poll is stopped while a command talks to the engine and while the
    // player reads its outcome: a poll between the requests would talk to the
    // engine in the middle of an operation, and one under a box would switch
    // the tools under the player's eyes. Afterwards a poll follows at once
    // when the poll was running, or, for the commands that change the
    // world, always.
    enum class PollRestart
    {
        IfRunning,
        Always
    };
    struct PollPause
    {
        bool restart = false;
    };
    PollPause PausePoll(PollRestart restart);
    void ResumePoll(PollPause pause);
    // Runs job on the link thread with the poll paused until the job is over
    // and every box it asked for is closed.
    void RunWithPollPaused(PollRestart restart, std::function<void()> job);

    // Runs job on the link thread; done runs on the GUI thread once the job is
    // over and everything it posted has run. False, and nothing runs, while the
    // link is busy.
    bool RunOnLink(std::function<void()> job, std::function<void()> done = nullptr);
    void OnLinkWatch(wxTimerEvent& event);
    // The link has no job any more: the tools it held back come back.
    void LinkDone();
    void HoldEngineTools(bool hold);
    void ShowWaiting(bool waiting);

    // A tool's state as the game's answers want it; the toolbar shows it unless
    // the link is busy and the tool needs the engine.
    void SetTool(int tool, bool on);
    // Sets a tool's tooltip; the tool's key follows the text.
    void SetTip(int tool, const wxString& tip);
    // Status field 0; while the link waits the text is kept for later.
    void SetWorldStatus(const wxString& text);
    void ApplyToolChanges(const ToolChanges& changes);
    // The chosen drone no longer lives in the world: it cannot be checked.
    void ReleaseSelectedDrone();
    // The results of one poll, and of one drone report, mapped onto the window.
    void ShowPoll(const PollDecision& decision, bool refreshed, const wxString& report,
                  bool atStartup, bool probeAnswered);
    void ShowDroneReport(const wxString& report, bool atStartup);

    // The log pane's target, which also keeps the lines in the client's folder.
    std::unique_ptr<PaneLog> m_paneLog;
    // Set by PollAtOnce: the next tick sets the normal pace.
    bool m_pollAtOnce = false;
    std::shared_ptr<LinkSide> m_side;
    // The link side's prompts: boxes asked for on the link thread show here.
    Prompts* m_linkPrompts = nullptr;
    std::shared_ptr<WindowQueue> m_queue;
    std::unique_ptr<LinkThread> m_link;
    wxTimer m_linkWatch;
    std::chrono::steady_clock::time_point m_linkSince;
    bool m_linkJob = false; // from RunOnLink until LinkDone
    bool m_holdingTools = false;
    std::map<int, bool> m_wantedTools;
    bool m_waitingShown = false;
    std::chrono::steady_clock::time_point m_waitStarted;
    wxString m_worldWhileWaiting;
    // A poll under way when the player disconnects shows nothing.
    unsigned m_pollGeneration = 0;
    std::unique_ptr<CopyProgress> m_copyProgress;

    wxDECLARE_EVENT_TABLE();
};
