#include "app/first_start_dialog.h"
#include "app/log_file.h"
#include "app/main_frame.h"
#include "app/wx_prompts.h"
#include "game/engine_route.h"
#include "game/game_link.h"
#include "install/first_start.h"
#include "install/locate_game.h"
#include "platform/registry.h"

#include <wx/filefn.h>
#include <wx/log.h>

void MainFrame::LocateGame()
{
    // Where no setup program wrote the folders, what is missing is looked for
    // (the game under Wine) or asked for before the usual search.
    std::vector<wxString> notes;
    std::unique_ptr<zv::RegistrySource> registry =
        OpenRegistryForLocating([this](wxString& client, wxString& game)
                                { return AskFirstStartFolders(this, client, game); },
                                notes);
    // Without the client's own key nothing can work: the user has been told, and the
    // window goes (forced, so no handler can refuse).
    if (!::LocateGame(*registry, AppPrompts(), this))
    {
        Close(true);
        return;
    }
    // Once the client's folder is known, every line of the pane also goes to a
    // file there, for the player to attach to a report.
    if (!g_programDir.empty() && wxDirExists(g_programDir))
        m_paneLog->KeepIn(JoinPath(g_programDir, "zorvani.log"));
    for (const wxString& note : notes)
        wxLogMessage("%s", note);
    // The same key says how the engine is reached: its shared memory, or a CPX
    // server for a game under Wine or in a virtual machine.
    wxString problem;
    m_gameLink->GetConnection()->UseRoute(ReadEngineRoute(*registry, problem));
    if (!problem.empty())
        wxLogMessage("%s", problem);
}
