#include "app/main_frame.h"

#include "app/drone_list_ctrl.h"
#include "app/ids.h"
#include "app/picture_status_bar.h"
#include "app/wx_prompts.h"
#include "game/caos_texts.h"
#include "game/drone_report.h"
#include "game/drone_table.h"
#include "game/game_link.h"
#include "game/poll_decision.h"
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
wxEND_EVENT_TABLE()
// clang-format on

namespace
{

// The sample has the shape of a creature moniker: the Name column fits one.
const char kMonikerSample[] = "9999-love-aaaaa-bbbbb-ccccc-ddddd";

} // namespace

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
    m_toolBar->AddTool(wxID_CLOSE, wxEmptyString, exitPicture, wxNullBitmap, wxITEM_NORMAL, "Exit");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ID_START_GAME, wxEmptyString, startPicture, wxNullBitmap, wxITEM_NORMAL,
                       "Start Docking Station");
    m_toolBar->AddTool(ID_CONNECT, wxEmptyString, connectPicture, wxNullBitmap, wxITEM_NORMAL,
                       "Connect");
    m_toolBar->AddTool(ID_DISCONNECT, wxEmptyString, disconnectPicture, wxNullBitmap, wxITEM_NORMAL,
                       "Disconnect");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ID_ASSIMILATE, wxEmptyString, assimilatePicture, wxNullBitmap, wxITEM_NORMAL,
                       "Assimilate the current ship");
    m_toolBar->AddTool(ID_CLEAN, wxEmptyString, cleanPicture, wxNullBitmap, wxITEM_NORMAL,
                       "Clean the current ship from the Zorvani");
    m_toolBar->AddTool(ID_UPDATE, wxEmptyString, updatePicture, wxNullBitmap, wxITEM_NORMAL,
                       "Update the scripts in the current ship");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ID_CHECK_DRONE, wxEmptyString, dronePicture, wxNullBitmap, wxITEM_NORMAL,
                       "No (valid) drone selected");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(wxID_ABOUT, wxEmptyString, aboutPicture, wxNullBitmap, wxITEM_NORMAL,
                       "About");
    m_toolBar->Realize();
    SetToolBar(m_toolBar);
    // The window starts in the connected state; the first poll decides the rest.
    for (int id : {ID_CONNECT, ID_ASSIMILATE, ID_CLEAN, ID_UPDATE, ID_CHECK_DRONE})
        m_toolBar->EnableTool(id, false);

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
    m_previousLog = wxLog::SetActiveTarget(new wxLogTextCtrl(m_logPane));

    m_splitter->SetMinimumPaneSize(50);
    m_splitter->SplitHorizontally(m_droneList, m_logPane, 300);

    m_gameLink = new GameLink(AppPrompts());
    m_installer = new FileInstaller(AppPrompts());

    LocateGame();

    m_installer->m_firstInstall = false;
    m_droneRefreshCount = 4;
    m_pollInterval = 2500;

    m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}

MainFrame::~MainFrame()
{
    delete wxLog::SetActiveTarget(m_previousLog);
    delete m_installer;
    m_installer = nullptr;
    // The list reads the table as it draws: it lets go before the table goes.
    m_droneList->Clear();
    m_droneTable.Clear();
    delete m_gameLink;
    m_gameLink = nullptr;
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

void MainFrame::OnSize(wxSizeEvent& event)
{
    LayoutColumns();
    event.Skip();
}

void MainFrame::OnPollTimer(wxTimerEvent&)
{
    // The first poll after a start with 1 ms sets the normal pace.
    if (m_pollTimer.GetInterval() == 1)
        m_pollTimer.Start(m_pollInterval, wxTIMER_CONTINUOUS);

    const PollFacts facts = AskGame();
    const PollDecision decision = DecidePoll(facts, m_droneRefreshCount);
    ApplyToolChanges(decision.tools);
    if (decision.clearList)
        m_droneList->Clear();
    m_droneRefreshCount = decision.refreshCount;
    if (decision.worldStatus)
    {
        m_statusBar->SetStatusText(*decision.worldStatus, 0);
        m_statusBar->SetStatusText("unknown", 1);
        m_statusBar->SetStatusText("unknown", 2);
    }
    if (decision.refreshDrones)
        UpdateDroneList();

    wxString reply;
    const bool answered =
        m_gameLink->GetConnection()->Execute(zv::FromBytes(zv::caos::kPollProbe), reply);
    m_toolBar->EnableTool(ID_START_GAME, OfferEngineStart(answered));
}

PollFacts MainFrame::AskGame()
{
    PollFacts facts;
    facts.worldLoaded = m_gameLink->GetConnection()->IsWorldLoaded(facts.worldName);
    facts.filesChanged = m_installer->m_filesChanged;
    if (AsksMark(facts))
    {
        facts.assimilated = m_gameLink->IsAssimilated();
        if (facts.assimilated)
            facts.newScripts = m_installer->HasNewScripts(facts.worldName);
    }
    return facts;
}

void MainFrame::ApplyToolChanges(const ToolChanges& changes)
{
    if (changes.assimilate)
        m_toolBar->EnableTool(ID_ASSIMILATE, *changes.assimilate);
    if (changes.clean)
        m_toolBar->EnableTool(ID_CLEAN, *changes.clean);
    if (changes.update)
        m_toolBar->EnableTool(ID_UPDATE, *changes.update);
    if (changes.checkDroneTip)
        m_toolBar->SetToolShortHelp(ID_CHECK_DRONE, *changes.checkDroneTip);
    if (changes.checkDrone)
        m_toolBar->EnableTool(ID_CHECK_DRONE, *changes.checkDrone);
}

void MainFrame::ReleaseSelectedDrone()
{
    m_selectedMoniker.clear();
    m_toolBar->SetToolShortHelp(ID_CHECK_DRONE, kNoDroneTip);
    m_toolBar->EnableTool(ID_CHECK_DRONE, false);
}

void MainFrame::UpdateDroneList()
{
    bool atStartup = false;
    DroneReport report = ParseDroneReport(m_gameLink->GetDroneReport(atStartup));
    if (!report.valid)
    {
        // The start-up world passes; the list keeps what it showed.
        if (!atStartup)
            m_droneList->Clear();
        return;
    }
    m_statusBar->SetStatusText(report.otherCount, 2);
    m_statusBar->SetStatusText(report.droneCount, 1);
    m_statusBar->SetStatusText(report.worldName, 0);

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
    m_toolBar->EnableTool(ID_CONNECT, false);
    m_toolBar->EnableTool(ID_DISCONNECT, true);
    ApplyToolChanges(DecideConnect(AskGame(), m_droneList->GetItemCount() > 0, m_selectedMoniker,
                                   m_selectedName));
    wxLogMessage("Connected to Docking Station");
    // A poll at once; it sets the normal pace.
    m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}

void MainFrame::OnDisconnect(wxCommandEvent&)
{
    if (!m_pollTimer.IsRunning())
        return;
    m_pollTimer.Stop();
    m_toolBar->EnableTool(ID_CONNECT, true);
    for (int id : {ID_DISCONNECT, ID_ASSIMILATE, ID_CLEAN, ID_UPDATE, ID_CHECK_DRONE})
        m_toolBar->EnableTool(id, false);
    m_toolBar->SetToolShortHelp(ID_CHECK_DRONE, kNoDroneTip);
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
    const bool polling = m_pollTimer.IsRunning();
    m_pollTimer.Stop();

    // The box shows the command line a user would type; the process itself is
    // started from an argument vector, so blanks, quotes or a ";" in the game
    // folder's path reach no shell and split nothing.
    const wxString program = JoinPath(g_gameDir, "engine.exe");
    const wxString command = "\"" + program + "\" " + kGameName;
    const wxString gameName(kGameName);
    const wchar_t* const argv[] = {program.wc_str(), gameName.wc_str(), nullptr};
    // Where the library cannot tell that a started program failed to run
    // (it reports only the fork), a missing or non-executable engine.exe
    // would pass for started: look first.
    const bool started =
        wxFileName::IsFileExecutable(program) && wxExecute(argv, wxEXEC_ASYNC) != 0;
    if (!started)
        AppPrompts().Message(this, "Failed", "Could not start DockingStation. Tried:\n" + command,
                             wxOK | wxICON_INFORMATION | wxCENTRE);

    // The poll that follows at once turns this tool off once the engine answers.
    if (polling)
        m_pollTimer.Start(1, wxTIMER_CONTINUOUS);
}

void MainFrame::OnDroneSelected(wxListEvent& event)
{
    if (m_droneTable.IsEmpty())
        return;
    const DroneChoice choice = ChooseDrone(m_droneTable, event.GetIndex(), m_pollTimer.IsRunning());
    m_selectedMoniker = choice.moniker;
    m_selectedName = choice.name;
    m_toolBar->EnableTool(ID_CHECK_DRONE, choice.enableCheck);
    m_toolBar->SetToolShortHelp(ID_CHECK_DRONE, choice.checkTip);
}

// Commands whose work arrives with later changes: bound now so the toolbar and
// the event table keep their final shape.
void MainFrame::OnAbout(wxCommandEvent&) {}
void MainFrame::OnCheckDrone(wxCommandEvent&) {}
