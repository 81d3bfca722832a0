#include "app/addon_removal_run.h"
#include "app/wx_prompts.h"
#include "game/engine_route.h"
#include "game/game_link.h"
#include "install/addon_removal.h"
#include "install/locate_game.h"
#include "platform/registry.h"

#include <memory>
#include <wx/log.h>

int RunAddonRemoval()
{
    // No window, so no log pane: the steps go where a terminal or the desktop's
    // session log shows them, rather than into a box of their own at the end.
    wxLogStderr* log = new wxLogStderr;
    delete wxLog::SetActiveTarget(log);

    std::unique_ptr<zv::RegistrySource> registry = zv::OpenSystemRegistry();
    if (!LocateGame(*registry, AppPrompts(), nullptr))
        return 1;
    GameLink link;
    wxString problem;
    link.GetConnection()->UseRoute(ReadEngineRoute(*registry, problem));
    if (!problem.empty())
        wxLogMessage("%s", problem);
    RemovalOutcome outcome = RemoveAddon(AppPrompts(), [&link] { return link.IsGameRunning(); });
    return outcome == RemovalOutcome::Removed || outcome == RemovalOutcome::NothingToRemove ? 0 : 1;
}
