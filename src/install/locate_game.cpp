#include "install/locate_game.h"

#include <wx/defs.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace
{

using zv::kClientKey;
const char kWindowsKey[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion";

bool HoldsGame(const wxString& candidate)
{
    return !candidate.empty() && wxFileExists(JoinPath(candidate, "machine.cfg"));
}

} // namespace

bool LocateGame(zv::RegistrySource& registry, Prompts& prompts, wxWindow* parent)
{
    // Failed registry reads complain through the log; the user must not see them.
    // wxLogNull gives back the state it found, enabled or not, on every return.
    wxLogNull loggingOff;

    if (!registry.KeyExists(kClientKey))
    {
        wxString text = "The Zorvani are not installed properly, please start the installation "
                        "of the Zorvani Client again.";
        // Without a registry there is no installer to run again: say where the keys go.
        wxString help = registry.MissingKeyHelp();
        if (!help.empty())
            text += "\n\n" + help;
        prompts.Message(parent, "Registry error", text, wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }

    g_programDir.clear();
    registry.QueryString(kClientKey, "Directory", g_programDir);

    wxString candidate;
    if (registry.KeyExists(kGameKey))
    {
        registry.QueryString(kGameKey, "Directory", candidate);
        // Exactly one separator must stand before "machine.cfg".
        if (!candidate.empty() && candidate.Last() == wxFILE_SEP_PATH)
            candidate.RemoveLast();
    }
    else if (registry.KeyExists(kWindowsKey))
    {
        registry.QueryString(kWindowsKey, "ProgramFilesDir", candidate);
    }

    for (;;)
    {
        if (HoldsGame(candidate))
        {
            g_gameDir = candidate;
            return true;
        }
        // The last candidate stays set whatever the user does next.
        g_gameDir = candidate;
        wxString text = wxString("Could not find ") +
                        "a valid Docking Station installationdir.\nTried: " + candidate +
                        "\nSelect the correct dir in the next dialog\n" +
                        "or install the game first, please." +
                        "\nWithout the correct dir the Zorvani\ncannot be installed or updated!";
        if (prompts.Message(parent, "Update error", text, wxOK | wxCENTRE) == wxID_CANCEL)
            return true;
        // The chooser opens where the player can see what was tried, or at home;
        // an empty start would leave them in whatever the toolkit last used.
        wxString chosen = wxDirExists(candidate) ? candidate : wxGetHomeDir();
        if (!prompts.ChooseFolder(parent, "Choose the correct directory", chosen))
            return true;
        candidate = chosen;
    }
}
