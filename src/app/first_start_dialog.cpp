#include "app/first_start_dialog.h"
#include "install/game_paths.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

enum
{
    ID_CHOOSE_CLIENT = wxID_HIGHEST + 1,
    ID_CHOOSE_GAME,
};

const char kIntro[] =
    "The Zorvani Client needs two folders. Docking Station was not found: neither the\n"
    "registry file nor a Wine prefix ($WINEPREFIX, ~/.wine) names its folder.";
const char kClientLabel[] = "The Zorvani folder (the add-on's files are in its \"files\" folder, "
                            "its file list beside them):";
const char kGameLabel[] = "The Docking Station folder (the one that holds machine.cfg):";

wxString Trimmed(const wxString& text)
{
    wxString out(text);
    return out.Trim(true).Trim(false);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(FirstStartDialog, wxDialog)
    EVT_BUTTON(ID_CHOOSE_CLIENT, FirstStartDialog::OnChooseClient)
    EVT_BUTTON(ID_CHOOSE_GAME, FirstStartDialog::OnChooseGame)
    EVT_TEXT(wxID_ANY, FirstStartDialog::OnFolderTyped)
wxEND_EVENT_TABLE()
// clang-format on

FirstStartDialog::FirstStartDialog(wxWindow* parent, const wxString& clientDir,
                                   const wxString& gameDir)
    : wxDialog(parent, wxID_ANY, "Zorvani Client: first start")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, kIntro), 0, wxALL, 10);

    auto folderRow = [this, top](const char* label, const wxString& value, int chooseId)
    {
        top->Add(new wxStaticText(this, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 10);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, value);
        field->SetMinSize(wxSize(FromDIP(420), -1));
        row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        row->Add(new wxButton(this, chooseId, "Choose..."), 0, wxALIGN_CENTER_VERTICAL);
        top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
        return field;
    };
    m_clientField = folderRow(kClientLabel, clientDir, ID_CHOOSE_CLIENT);
    m_gameField = folderRow(kGameLabel, gameDir, ID_CHOOSE_GAME);
    m_gameNote = new wxStaticText(this, wxID_ANY, "");
    top->Add(m_gameNote, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    m_ok = static_cast<wxButton*>(FindWindow(wxID_OK));
    SetSizerAndFit(top);
    CentreOnParent();
    UpdateState();
    // The game's folder is what the search did not find: the player starts there.
    m_gameField->SetFocus();
}

wxString FirstStartDialog::ClientDir() const
{
    return Trimmed(m_clientField->GetValue());
}

wxString FirstStartDialog::GameDir() const
{
    return Trimmed(m_gameField->GetValue());
}

void FirstStartDialog::UpdateState()
{
    // Before the fields exist the first text event of the constructor comes here.
    if (!m_gameNote || !m_ok)
        return;
    const wxString game = GameDir();
    const bool holdsGame = !game.empty() && wxFileExists(JoinPath(game, "machine.cfg"));
    if (game.empty())
        m_gameNote->SetLabel("Choose the folder that holds machine.cfg.");
    else if (holdsGame)
        m_gameNote->SetLabel("machine.cfg is there.");
    else
        m_gameNote->SetLabel("There is no machine.cfg in this folder.");
    m_ok->Enable(holdsGame && !ClientDir().empty());
}

void FirstStartDialog::Choose(wxTextCtrl* field, const wxString& message)
{
    wxDirDialog chooser(this, message, field->GetValue());
    if (chooser.ShowModal() == wxID_OK)
        field->SetValue(chooser.GetPath()); // its text event updates the state
}

void FirstStartDialog::OnChooseClient(wxCommandEvent&)
{
    Choose(m_clientField, "Choose the Zorvani folder");
}

void FirstStartDialog::OnChooseGame(wxCommandEvent&)
{
    Choose(m_gameField, "Choose the Docking Station folder");
}

void FirstStartDialog::OnFolderTyped(wxCommandEvent&)
{
    UpdateState();
}

bool AskFirstStartFolders(wxWindow* parent, wxString& clientDir, wxString& gameDir)
{
    FirstStartDialog dialog(parent, clientDir, gameDir);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    clientDir = dialog.ClientDir();
    gameDir = dialog.GameDir();
    return true;
}
