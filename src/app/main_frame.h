// The client's one window: toolbar, drone list above the log pane, status bar.
// It owns the game link, the file installer and the poll timer.
#pragma once

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxListEvent;
class wxLog;
class wxSplitterWindow;
class wxTextCtrl;
class wxToolBar;
class DroneListCtrl;
class FileInstaller;
class GameLink;
class PaneLog;
class PictureStatusBar;
struct PollFacts;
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
    // Offers to install or update the add-on's files after the window is shown.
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

    // Members are public to the client's own code and tests, as the other
    // parts of the client read and switch them directly.
    PictureStatusBar* m_statusBar = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    DroneListCtrl* m_droneList = nullptr;
    wxTimer m_pollTimer;
    wxLog* m_previousLog = nullptr;
    wxTextCtrl* m_logPane = nullptr;
    wxToolBar* m_toolBar = nullptr;
    GameLink* m_gameLink = nullptr;
    wxString m_selectedMoniker;
    wxString m_selectedName;
    wxArrayString m_droneTable;
    FileInstaller* m_installer = nullptr;
    int m_pollInterval = 2500;
    int m_droneRefreshCount = 4;

  private:
    // The log pane's target, which also keeps the lines in the client's folder.
    PaneLog* m_paneLog = nullptr;
    // Sets a tool's tooltip; the tool's key follows the text.
    void SetTip(int tool, const wxString& tip);
    // One round of questions to the game: the world, whether files wait, the
    // mark and whether scripts wait for this world.
    PollFacts AskGame();
    void ApplyToolChanges(const ToolChanges& changes);
    // The chosen drone no longer lives in the world: it cannot be checked.
    void ReleaseSelectedDrone();

    wxDECLARE_EVENT_TABLE();
};
