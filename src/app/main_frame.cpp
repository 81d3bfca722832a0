#include "app/main_frame.h"

#include "app/ids.h"
#include "app/picture_status_bar.h"
#include "app/wx_prompts.h"
#include "game/game_link.h"
#include "install/file_installer.h"

#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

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
    : wxFrame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE), m_pollTimer(this, wxID_ANY)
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
    m_toolBar->AddTool(ID_DISCONNECT, wxEmptyString, disconnectPicture, wxNullBitmap,
                       wxITEM_NORMAL, "Disconnect");
    m_toolBar->AddSeparator();
    m_toolBar->AddTool(ID_ASSIMILATE, wxEmptyString, assimilatePicture, wxNullBitmap,
                       wxITEM_NORMAL, "Assimilate the current ship");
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

    m_droneList = new wxListCtrl(m_splitter, ID_DRONE_LIST, wxDefaultPosition, wxDefaultSize,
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

// The first poll after a start with 1 ms sets the normal pace. The poll's
// queries come with the polling change.
void MainFrame::OnPollTimer(wxTimerEvent&)
{
    if (m_pollTimer.GetInterval() == 1)
        m_pollTimer.Start(m_pollInterval, wxTIMER_CONTINUOUS);
}

// Commands whose work arrives with later changes: bound now so the toolbar and
// the event table keep their final shape.
void MainFrame::OnExit(wxCommandEvent&) {}
void MainFrame::OnAbout(wxCommandEvent&) {}
void MainFrame::OnConnect(wxCommandEvent&) {}
void MainFrame::OnDisconnect(wxCommandEvent&) {}
void MainFrame::OnStartDockingStation(wxCommandEvent&) {}
void MainFrame::OnCheckDrone(wxCommandEvent&) {}
void MainFrame::OnDroneSelected(wxListEvent&) {}
