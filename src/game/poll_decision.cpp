#include "game/poll_decision.h"

#include "game/drone_table.h"

namespace
{

const int kRefreshEvery = 4;

} // namespace

PollDecision DecidePoll(const PollFacts& facts, int refreshCount)
{
    PollDecision d;
    d.refreshCount = refreshCount;
    ToolChanges& t = d.tools;
    if (!AsksMark(facts))
    {
        t.assimilate = false;
        t.clean = false;
        t.update = facts.filesChanged;
        t.checkDroneTip = wxString();
        t.checkDrone = false;
        d.clearList = true;
        d.worldStatus = wxString("None loaded");
        return d;
    }
    if (facts.assimilated)
    {
        t.clean = true;
        t.assimilate = false;
        t.update = facts.newScripts;
        if (refreshCount == kRefreshEvery)
        {
            d.refreshDrones = true;
            d.refreshCount = 1;
        }
        else
            d.refreshCount = refreshCount + 1;
        return d;
    }
    t.assimilate = true;
    t.clean = false;
    t.update = false;
    t.checkDroneTip = wxString(kNoDroneTip);
    t.checkDrone = false;
    d.clearList = true;
    d.worldStatus = facts.worldName;
    return d;
}

ToolChanges DecideConnect(const PollFacts& facts, bool listHasRows, const wxString& selectedMoniker,
                          const wxString& selectedName)
{
    ToolChanges t;
    if (!AsksMark(facts))
        return t;
    if (facts.assimilated)
    {
        t.assimilate = false;
        t.clean = true;
        t.update = facts.newScripts;
        t.checkDrone = listHasRows && !selectedMoniker.empty();
        // Unlike a choice in the list, the name is used even when it is empty.
        t.checkDroneTip =
            selectedMoniker.empty() ? wxString(kNoDroneTip) : CheckDroneTip(selectedName);
        return t;
    }
    t.assimilate = true;
    t.clean = false;
    t.update = false;
    t.checkDrone = false;
    t.checkDroneTip = wxString(kNoDroneTip);
    return t;
}
