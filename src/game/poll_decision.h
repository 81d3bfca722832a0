// What the poll and the Connect command make of the game's answers: which
// engine tools are on, the Check drone tooltip, the list and the status
// fields. Plain logic; the window only applies it.
#pragma once

#include <optional>
#include <wx/string.h>

// What one round of questions found out.
struct PollFacts
{
    bool worldLoaded = false;
    wxString worldName;
    bool filesChanged = false; // data files wait to be installed
    bool assimilated = false;  // asked only when AsksMark()
    bool newScripts = false;   // asked only when assimilated
};

// The mark is asked for only when there is a world to work on: one is loaded
// and no data files wait.
inline bool AsksMark(const PollFacts& facts)
{
    return facts.worldLoaded && !facts.filesChanged;
}

// Changes to the engine tools; an empty optional leaves a tool as it is.
struct ToolChanges
{
    std::optional<bool> assimilate;
    std::optional<bool> clean;
    std::optional<bool> update;
    std::optional<bool> checkDrone;
    std::optional<wxString> checkDroneTip;
    std::optional<wxString> updateTip;
};

struct PollDecision
{
    ToolChanges tools;
    bool clearList = false;     // empty the list control (the table stays)
    bool refreshDrones = false; // run the drone list update
    int refreshCount = 0;       // the count of polls towards the next refresh
    // Field 0's text; fields 1 and 2 become "unknown" whenever it is set.
    // Unset for an assimilated world, whose fields the drone update writes.
    std::optional<wxString> worldStatus;
};

// The drone list of an assimilated world is refreshed when the count has
// reached 4, which starts it again at 1. The count is not reset when the world
// changes state.
PollDecision DecidePoll(const PollFacts& facts, int refreshCount);

// Connect sets the tools from one round of questions; with no world or with
// files waiting it changes none of them.
ToolChanges DecideConnect(const PollFacts& facts, bool listHasRows, const wxString& selectedMoniker,
                          const wxString& selectedName);

// Start Docking Station is offered exactly when the probe got no answer.
inline bool OfferEngineStart(bool probeAnswered)
{
    return !probeAnswered;
}
