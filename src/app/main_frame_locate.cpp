#include "app/main_frame.h"
#include "app/wx_prompts.h"
#include "game/engine_route.h"
#include "game/game_link.h"
#include "install/locate_game.h"
#include "platform/registry.h"

#include <wx/log.h>

void MainFrame::LocateGame()
{
    std::unique_ptr<zv::RegistrySource> registry = zv::OpenSystemRegistry();
    // Without the client's own key nothing can work: the user has been told, and the
    // window goes (forced, so no handler can refuse).
    if (!::LocateGame(*registry, AppPrompts(), this))
    {
        Close(true);
        return;
    }
    // The same key says how the engine is reached: its shared memory, or a CPX
    // server for a game under Wine or in a virtual machine.
    wxString problem;
    m_gameLink->GetConnection()->UseRoute(ReadEngineRoute(*registry, problem));
    if (!problem.empty())
        wxLogMessage("%s", problem);
}
