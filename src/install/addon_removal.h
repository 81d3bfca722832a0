// Taking the add-on out of the game: the data files it installed go, the originals
// it replaced come back from backup/, and the client forgets what it installed.
#pragma once

#include "prompts/prompts.h"

#include <functional>

enum class RemovalOutcome
{
    NothingToRemove,
    // Refused: a world list still holds a world, whose scripts need the files.
    WorldsHoldIt,
    // Refused: the game answered the probe.
    GameRunning,
    // The player answered No.
    Declined,
    Removed,
    // Something could not be done; what was done stays, and a second run finishes.
    Unfinished,
};

// Runs the whole removal with its boxes (no parent window) and log lines; gameRuns
// is the install's probe of the running game. Crash-safe: a run killed at any
// moment leaves what the next run finishes.
RemovalOutcome RemoveAddon(Prompts& prompts, const std::function<bool()>& gameRuns);
