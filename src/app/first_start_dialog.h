// The first start's question where no setup program wrote the folders and none
// was found: the client's folder and the game's, each with a chooser.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

class FirstStartDialog : public wxDialog
{
  public:
    FirstStartDialog(wxWindow* parent, const wxString& clientDir, const wxString& gameDir);

    wxString ClientDir() const;
    wxString GameDir() const;

    void OnChooseClient(wxCommandEvent& event);
    void OnChooseGame(wxCommandEvent& event);
    void OnFolderTyped(wxCommandEvent& event);

    // Public to tests, as the main window's are.
    wxTextCtrl* m_clientField = nullptr;
    wxTextCtrl* m_gameField = nullptr;
    // Says whether the game's folder holds machine.cfg.
    wxStaticText* m_gameNote = nullptr;
    wxButton* m_ok = nullptr;

  private:
    // OK only with a client folder and a game folder that holds machine.cfg.
    void UpdateState();
    void Choose(wxTextCtrl* field, const wxString& message);

    wxDECLARE_EVENT_TABLE();
};

// Shows the dialog with the suggested folders; false when cancelled, else the
// folders hold the player's answer.
bool AskFirstStartFolders(wxWindow* parent, wxString& clientDir, wxString& gameDir);
