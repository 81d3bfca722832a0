// Finding the client's folder and the game's folder at start-up.
#pragma once

#include "install/game_paths.h"
#include "platform/registry.h"
#include "prompts/prompts.h"

class wxWindow;

using zv::kGameKey;

// Sets g_programDir and g_gameDir from the registry, asking the user for the
// game's folder until one holding machine.cfg is chosen or the chooser is
// cancelled. Logging is off while it runs. False when the client's own key is
// missing: the error has been shown and the caller must close its window.
bool LocateGame(zv::RegistrySource& registry, Prompts& prompts, wxWindow* parent);
