#include "app/main_frame.h"
#include "app/wx_prompts.h"
#include "install/locate_game.h"
#include "platform/registry.h"

void MainFrame::LocateGame()
{
    std::unique_ptr<zv::RegistrySource> registry = zv::OpenSystemRegistry();
    // Without the client's own key nothing can work: the user has been told, and the
    // window goes (forced, so no handler can refuse).
    if (!::LocateGame(*registry, AppPrompts(), this))
        Close(true);
}
