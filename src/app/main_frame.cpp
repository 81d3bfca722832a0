#include "app/main_frame.h"

#include "app/copy_progress.h"
#include "app/drone_list_ctrl.h"
#include "app/ids.h"
#include "app/log_file.h"
#include "app/picture_status_bar.h"
#include "app/tool_keys.h"
#include "app/window_queue.h"
#include "app/wx_prompts.h"
#include "game/caos_texts.h"
#include "game/drone_report.h"
#include "game/drone_table.h"
#include "game/game_link.h"
#include "game/link_thread.h"
#include "game/poll_decision.h"
#include "game/virus_check.h"
#include "install/file_installer.h"
#include "install/game_paths.h"
#include "platform/text_bytes.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <memory>

#include "resources/tool_about.xpm"
#include "resources/tool_assimilate.xpm"
#include "resources/tool_clean.xpm"
#include "resources/tool_connect.xpm"
#include "resources/tool_disconnect.xpm"
#include "resources/tool_drone.xpm"
#include "resources/tool_exit.xpm"
#include "resources/tool_start.xpm"
#include "resources/tool_update.xpm"

// clang-format off
wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_MENU(wxID_CLOSE, MainFrame::OnExit)
    EVT_MENU(wxID_ABOUT, MainFrame::OnAbout)
    EVT_MENU(ID_CONNECT, MainFrame::OnConnect)
    EVT_MENU(ID_DISCONNECT, MainFrame::OnDisconnect)
    EVT_MENU(ID_START_GAME, MainFrame::OnStartDockingStation)
    EVT_MENU(ID_UPDATE, MainFrame::OnUpdate)
    EVT_MENU(ID_ASSIMILATE, MainFrame::OnAssimilate)
    EVT_MENU(ID_CLEAN, MainFrame::OnCleanSweep)
    EVT_MENU(ID_CHECK_DRONE, MainFrame::OnCheckDrone)
    EVT_TIMER(wxID_ANY, MainFrame::OnPollTimer)
    EVT_SIZE(MainFrame::OnSize)
    EVT_LIST_ITEM_SELECTED(ID_DRONE_LIST, MainFrame::OnDroneSelected)
    EVT_MENU_RANGE(ID_KEY_EXIT, ID_KEY_LAST, MainFrame::OnToolKey)
wxEND_EVENT_TABLE()
// clang-format on

namespace
{

// The sample has the shape of a creature moniker: the Name column fits one.
const char kMonikerSample[] = "9999-love-aaaaa-bbbbb-ccccc-ddddd";
// The widest text the Status column shows.
const char kLongestStatus[] = " exported";

} // namespace

// What the link thread's jobs use besides the window's link and installer:
// the prompts and the log that hand boxes and lines to the window. Shared
// with the thread; a thread left behind at exit is also handed the link and
// the installer, and keeps all of it to the end of the process.
struct MainFrame::LinkSide
{
    explicit LinkSide(const std::shared_ptr<WindowQueue>& queue)
        : prompts(queue, AppPrompts()), log(queue)
    {
    }
    ThreadedPrompts prompts;
    QueuedLog log;
    std::unique_ptr<GameLink> leftLink;
    std::unique_ptr<FileInstaller> leftInstaller;
};

MainFrame::MainFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE),
      m_pollTimer(this, wxID_ANY)
{
    const wxBitmap exitPicture(tool_exit_xpm);
    const wxBitmap startPicture(tool_start_xpm);
    const wxBitmap connectPicture(tool_connect_xpm);
    const wxBitmap disconnectPicture(tool_disconnect_xpm);
    const wxBitmap assimilatePicture(tool_assimilate_xpm);
    const wxBitmap cleanPicture(tool_clean_xpm);
    const wxBitmap updatePicture(tool_update_xpm);
    const wxBitmap dronePicture(tool_drone_xpm);
    const wxBitmap aboutPicture(tool_about_xpm);

    m_toolBar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxNO_BORDER);
    m_toolBar->SetToolBitmapSize(wxSize(dronePicture.GetWidth(), exitPicture.GetHeight()));
    // Plain buttons with no disabled picture; the tooltip names the tool's key.
    const auto addTool = [this](int id, const wxBitmap& picture, const char* tip)
    {
        m_toolBar->AddTool(id, wxEmptyString, picture, wxNullBitmap, wxITEM_NORMAL,
                           TipWithKey(id, tip));
    };
    addTool(wxID_CLOSE, exitPicture, "Exit");
    m_toolBar->AddSeparator();
    addTool(ID_START_GAME, startPicture, "Start Docking Station");
    addTool(ID_CONNECT, connectPicture, "Connect");
    addTool(ID_DISCONNECT, disconnectPicture, "Disconnect");
    m_toolBar->AddSeparator();
    addTool(ID_ASSIMILATE, assimilatePicture, "Assimilate the current ship");
    addTool(ID_CLEAN, cleanPicture, "Clean the current ship from the Zorvani");
    addTool(ID_UPDATE, updatePicture, "Update the scripts in the current ship");
    m_toolBar->AddSeparator();
    addTool(ID_CHECK_DRONE, dronePicture, kNoDroneTip);
    m_toolBar->AddSeparator();
    addTool(wxID_ABOUT, aboutPicture, "About");
    m_toolBar->Realize();
    SetToolBar(m_toolBar);
    // The window starts in the connected state; the first poll decides the rest.
    for (int id : {int(wxID_CLOSE), int(ID_START_GAME), int(ID_DISCONNECT), int(wxID_ABOUT)})
        m_wantedTools[id] = true;
    for (int id : {ID_CONNECT, ID_ASSIMILATE, ID_CLEAN, ID_UPDATE, ID_CHECK_DRONE})
        SetTool(id, false);
    // No menu bar: the keys of the tools are the frame's own.
    SetAcceleratorTable(ToolAcceleratorTable());

    CreateStatusBar(3, wxST_SIZEGRIP, 0);
    m_statusBar = static_cast<PictureStatusBar*>(GetStatusBar());

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);

    m_droneList = new DroneListCtrl(m_splitter, ID_DRONE_LIST,
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    m_droneList->InsertColumn(0, "Name");
    m_droneList->InsertColumn(1, "Age");
    m_droneList->InsertColumn(2, "Assimilated at age");
    m_droneList->InsertColumn(3, "Status");
    const wxFont systemFont = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    int sampleWidth = 0;
    int sampleHeight = 0;
    GetTextExtent(kMonikerSample, &sampleWidth, &sampleHeight, nullptr, nullptr, &systemFont);
    m_droneList->SetColumnWidth(0, sampleWidth);
    m_droneList->SetColumnWidth(2, wxLIST_AUTOSIZE_USEHEADER);
    m_droneList->SetBackgroundColour(wxColour(0, 100, 0));
    m_droneList->SetForegroundColour(wxColour(0, 230, 0));
    m_droneList->SetTextColour(wxColour(0, 230, 0));

    m_logPane = new wxTextCtrl(m_splitter, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY);
    m_logPane->SetBackgroundColour(wxColour(0, 124, 0));
    m_logPane->SetForegroundColour(wxColour(0, 255, 0));
    m_paneLog = std::make_unique<PaneLog>(m_logPane);
    m_previousLog = wxLog::SetActiveTarget(m_paneLog.get());

    m_splitter->SetMinimumPaneSize(50);
    m_splitter->SplitHorizontally(m_droneList, m_logPane, 300);

    m_queue = std::make_shared<WindowQueue>(this);
    m_side = std::make_shared<LinkSide>(m_queue);
    m_gameLink = std::make_unique<GameLink>(m_side->prompts);
    m_installer = std::make_unique<FileInstaller>(m_side->prompts);
    m_linkPrompts = &m_side->prompts;

    LocateGame();

    m_installer->m_firstInstall = false;
    m_droneRefreshCount = 4;
    m_pollInterval = 2500;

    // From here on only the link thread talks to the game; its log lines come to
    // the window in their turn among its results and boxes.
    m_link = std::make_unique<LinkThread>(m_side, [side = m_side.get()]
                                          { wxLog::SetThreadActiveTarget(&side->log); });
    m_linkWatch.SetOwner(this, ID_LINK_WATCH);
    Bind(wxEVT_TIMER, &MainFrame::OnLinkWatch, this, ID_LINK_WATCH);

    PollAtOnce();
}

MainFrame::~MainFrame()
{
    m_linkWatch.Stop();
    // Nothing the link thread sends from now on reaches this window; a box it
    // still asks for gets its mildest answer.
    m_queue->Close();
    if (!m_link->Stop())
    {
        // Left waiting on the engine, which keeps its mutex until the engine
        // answers or ends: what the thread does afterwards reaches neither the
        // engine nor the files. A file-list rewrite under way is finished first,
        // and none starts after it.
        m_gameLink->GetConnection()->Retire();
        m_installer->m_fileWork.lock();
        m_side->leftLink = std::move(m_gameLink);
        m_side->leftInstaller = std::move(m_installer);
    }
    wxLog::SetActiveTarget(m_previousLog);
    m_paneLog.reset();
    // The list reads the table as it draws: it lets go before the table goes.
    m_droneList->Clear();
    m_droneTable.Clear();
    // With the thread ended, the installer and the link (closing the
    // connection) go here, before the prompts they were given.
    m_installer.reset();
    m_gameLink.reset();
    m_side.reset();
}

wxStatusBar* MainFrame::OnCreateStatusBar(int, long, wxWindowID, const wxString&)
{
    return new PictureStatusBar(this);
}

void MainFrame::LayoutColumns()
{
    // Size events arrive while the frame is still being built.
    if (!m_droneList)
        return;
    const int used = 7 + m_droneList->GetColumnWidth(0) + m_droneList->GetColumnWidth(1) +
                     m_droneList->GetColumnWidth(2);
    // A window narrower than the other three columns leaves the Status column
    // at zero width rather than handing the list a negative one.
    m_droneList->SetColumnWidth(3, std::max(0, GetClientSize().GetWidth() - used));
}

void MainFrame::WidenForStatusColumn()
{
    // The cell's own margins on both sides of the text, generously: a status
    // cut to "." tells the player nothing.
    const int cellMargins = 24;
    int text = 0;
    int height = 0;
    m_droneList->GetTextExtent(kLongestStatus, &text, &height);
    const int wanted = 7 + m_droneList->GetColumnWidth(0) + m_droneList->GetColumnWidth(1) +
                       m_droneList->GetColumnWidth(2) + text + cellMargins;
    const int missing = wanted - GetClientSize().GetWidth();
    if (missing > 0)
        SetSize(GetSize().GetWidth() + missing, GetSize().GetHeight());
}

void MainFrame::OnSize(wxSizeEvent& event)
{
    LayoutColumns();
    event.Skip();
}

void MainFrame::OnPollTimer(wxTimerEvent&)
{
    if (m_pollAtOnce)
    {
        m_pollAtOnce = false;
        m_pollTimer.Start(m_pollInterval, wxTIMER_CONTINUOUS);
    }
    // A tick that finds the link busy is skipped, not queued: behind an exchange
    // that never ends it would never run either.
    if (LinkBusy())
        return;

    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    std::shared_ptr<WindowQueue> queue = m_queue;
    const int refreshCount = m_droneRefreshCount;
    const unsigned generation = m_pollGeneration;
    RunOnLink(
        [this, link, installer, queue, refreshCount, generation]
        {
            const PollDecision decision = DecidePoll(link->AskGame(*installer), refreshCount);
            bool atStartup = false;
            wxString report;
            if (decision.refreshDrones)
                report = link->GetDroneReport(atStartup);
            const bool answered = link->ProbeEngine();
            queue->Post(
                [=]
                {
                    // A poll that was under way when the player disconnected shows nothing.
                    if (generation == m_pollGeneration)
                        ShowPoll(decision, decision.refreshDrones, report, atStartup, answered);
                });
        });
}

void MainFrame::ShowPoll(const PollDecision& decision, bool refreshed, const wxString& report,
                         bool atStartup, bool probeAnswered)
{
    ApplyToolChanges(decision.tools);
    if (decision.clearList)
        m_droneList->Clear();
    m_droneRefreshCount = decision.refreshCount;
    if (decision.worldStatus)
    {
        SetWorldStatus(*decision.worldStatus);
        m_statusBar->SetStatusText("unknown", 1);
        m_statusBar->SetStatusText("unknown", 2);
    }
    if (refreshed)
        ShowDroneReport(report, atStartup);
    SetTool(ID_START_GAME, OfferEngineStart(probeAnswered));
}

void MainFrame::ApplyToolChanges(const ToolChanges& changes)
{
    if (changes.assimilate)
        SetTool(ID_ASSIMILATE, *changes.assimilate);
    if (changes.clean)
        SetTool(ID_CLEAN, *changes.clean);
    if (changes.update)
        SetTool(ID_UPDATE, *changes.update);
    if (changes.updateTip)
        SetTip(ID_UPDATE, *changes.updateTip);
    if (changes.checkDroneTip)
        SetTip(ID_CHECK_DRONE, *changes.checkDroneTip);
    if (changes.checkDrone)
        SetTool(ID_CHECK_DRONE, *changes.checkDrone);
}

void MainFrame::ReleaseSelectedDrone()
{
    m_selectedMoniker.clear();
    SetTip(ID_CHECK_DRONE, kNoDroneTip);
    SetTool(ID_CHECK_DRONE, false);
}

void MainFrame::UpdateDroneList()
{
    GameLink* link = m_gameLink.get();
    std::shared_ptr<WindowQueue> queue = m_queue;
    RunOnLink(
        [this, link, queue]
        {
            bool atStartup = false;
            const wxString report = link->GetDroneReport(atStartup);
            queue->Post([=] { ShowDroneReport(report, atStartup); });
        });
}

void MainFrame::ShowDroneReport(const wxString& text, bool atStartup)
{
    DroneReport report = ParseDroneReport(text);
    if (!report.valid)
    {
        // The start-up world passes; the list keeps what it showed.
        if (!atStartup)
            m_droneList->Clear();
        return;
    }
    m_statusBar->SetStatusText(report.otherCount, 2);
    m_statusBar->SetStatusText(report.droneCount, 1);
    SetWorldStatus(report.worldName);

    if (MergeDroneRecords(m_droneTable, report.records, m_selectedMoniker))
        ReleaseSelectedDrone();
    if (!m_droneList->DeleteAllItems())
        return;
    if (DisplayDroneTable(m_droneTable, m_pollInterval, m_selectedMoniker))
        ReleaseSelectedDrone();
    m_droneList->ShowTable(m_droneTable);
}

void MainFrame::OnConnect(wxCommandEvent&)
{
    if (m_pollTimer.IsRunning())
        return;
    GameLink* link = m_gameLink.get();
    FileInstaller* installer = m_installer.get();
    std::shared_ptr<WindowQueue> queue = m_queue;
    const bool listHasRows = m_droneList->GetItemCount() > 0;
    const wxString moniker = m_selectedMoniker;
    const wxString name = m_selectedName;
    const bool started = RunOnLink(
        [=]
        {
            const PollFacts facts = link->AskGame(*installer);
            queue->Post(
                [=]
                {
                    ApplyToolChanges(DecideConnect(facts, listHasRows, moniker, name));
                    wxLogMessage("Connected to Docking Station");
                    PollAtOnce();
                });
        });
    if (!started)
        return;
    SetTool(ID_CONNECT, false);
    SetTool(ID_DISCONNECT, true);
}

void MainFrame::OnDisconnect(wxCommandEvent&)
{
    if (!m_pollTimer.IsRunning())
        return;
    m_pollTimer.Stop();
    ++m_pollGeneration;
    SetTool(ID_CONNECT, true);
    for (int id : {ID_DISCONNECT, ID_ASSIMILATE, ID_CLEAN, ID_UPDATE, ID_CHECK_DRONE})
        SetTool(id, false);
    SetTip(ID_CHECK_DRONE, kNoDroneTip);
    wxLogMessage("Disconnected from Docking Station");
}

void MainFrame::OnExit(wxCommandEvent&)
{
    if (m_pollTimer.IsRunning())
        m_pollTimer.Stop();
    Disable();
    // After an atomic replacement there is usually no temporary list left.
    const wxString tempList = TempListPath();
    if (wxFileExists(tempList))
        wxRemoveFile(tempList);
    Close(true);
}

void MainFrame::OnStartDockingStation(wxCommandEvent&)
{
    const PollPause pause = PausePoll(PollRestart::IfRunning);

    const EngineCommand engine = EngineCommandIn(g_gameDir);
    const wxString& program = engine.program;
    const wxString& command = engine.commandLine;
    const wchar_t* const argv[] = {program.wc_str(), engine.argument.wc_str(), nullptr};
    // Where the library cannot tell that a started program failed to run
    // (it reports only the fork), a missing or non-executable engine.exe
    // would pass for started: look first, and log the line the library logs
    // where it can tell.
    bool started = false;
    if (!wxFileName::IsFileExecutable(program))
        wxLogMessage("Execution of command '%s' failed: %s", command,
                     wxFileExists(program) ? "the file is not a program that can run"
                                           : "no such file");
    else
        started = wxExecute(argv, wxEXEC_ASYNC) != 0;
    if (!started)
        AppPrompts().Message(this, "Failed", "Could not start DockingStation. Tried:\n" + command,
                             wxOK | wxICON_INFORMATION | wxCENTRE);

    // The poll that follows at once turns this tool off once the engine answers.
    ResumePoll(pause);
}

void MainFrame::OnDroneSelected(wxListEvent& event)
{
    if (m_droneTable.IsEmpty())
        return;
    const DroneChoice choice = ChooseDrone(m_droneTable, event.GetIndex(), m_pollTimer.IsRunning());
    m_selectedMoniker = choice.moniker;
    m_selectedName = choice.name;
    SetTool(ID_CHECK_DRONE, choice.enableCheck);
    SetTip(ID_CHECK_DRONE, choice.checkTip);
}

void MainFrame::OnCheckDrone(wxCommandEvent&)
{
    // The command works only while connected.
    if (!m_pollTimer.IsRunning())
        return;
    // No poll may change the list or the chosen drone while the boxes are open.
    if (m_droneList->GetItemCount() == 0 || m_selectedMoniker.empty())
    {
        const PollPause pause = PausePoll(PollRestart::Always);
        AppPrompts().Message(this, kNotValidDroneCaption, kNotValidDroneText,
                             wxOK | wxICON_INFORMATION | wxCENTRE);
        ResumePoll(pause);
        return;
    }
    GameLink* link = m_gameLink.get();
    const wxString moniker = m_selectedMoniker;
    const wxString name = m_selectedName;
    RunWithPollPaused(PollRestart::Always, [=] { link->CheckDroneForVirus(this, moniker, name); });
}

void MainFrame::SetTip(int tool, const wxString& tip)
{
    m_toolBar->SetToolShortHelp(tool, TipWithKey(tool, tip));
}

void MainFrame::OnToolKey(wxCommandEvent& event)
{
    const int tool = ToolOfKeyCommand(event.GetId());
    // A key does what its tool does, and only while the tool can be used; an
    // unused key goes on to the control that has the focus.
    if (!tool || !m_toolBar->GetToolEnabled(tool))
    {
        event.Skip();
        return;
    }
    wxCommandEvent command(wxEVT_MENU, tool);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}
