// What the poll and the Connect command make of the game's answers.
#include "game/poll_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace
{

// -1: the tool is left alone; 0 off; 1 on.
int State(const std::optional<bool>& tool)
{
    return tool ? (*tool ? 1 : 0) : -1;
}

const char* const kKeep = "(unchanged)";

std::string Tip(const std::optional<wxString>& tip)
{
    return tip ? tip->ToStdString() : kKeep;
}

PollFacts Facts(bool loaded, bool filesChanged, bool assimilated = false, bool newScripts = false)
{
    PollFacts f;
    f.worldLoaded = loaded;
    f.worldName = loaded ? "Ship" : "";
    f.filesChanged = filesChanged;
    f.assimilated = assimilated;
    f.newScripts = newScripts;
    return f;
}

struct PollCase
{
    const char* name;
    PollFacts facts;
    int assimilate, clean, update, check;
    const char* tip;
    bool clearList;
    const char* world; // field 0, or kKeep when the drone update writes it
};

void PrintTo(const PollCase& c, std::ostream* os)
{
    *os << c.name;
}

class Poll : public ::testing::TestWithParam<PollCase>
{
};

TEST_P(Poll, SwitchesToolsListAndStatus)
{
    const PollCase& c = GetParam();
    const PollDecision d = DecidePoll(c.facts, 2);
    EXPECT_EQ(State(d.tools.assimilate), c.assimilate);
    EXPECT_EQ(State(d.tools.clean), c.clean);
    EXPECT_EQ(State(d.tools.update), c.update);
    EXPECT_EQ(State(d.tools.checkDrone), c.check);
    EXPECT_EQ(Tip(d.tools.checkDroneTip), c.tip);
    EXPECT_EQ(d.clearList, c.clearList);
    EXPECT_EQ(d.worldStatus ? d.worldStatus->ToStdString() : kKeep, c.world);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Poll,
    ::testing::Values(PollCase{"NoWorld", Facts(false, false), 0, 0, 0, 0, "", true, "None loaded"},
                      PollCase{"NoWorldFilesWaiting", Facts(false, true), 0, 0, 1, 0, "", true,
                               "None loaded"},
                      // Files waiting hide the world: only Update is offered.
                      PollCase{"WorldFilesWaiting", Facts(true, true, true, true), 0, 0, 1, 0, "",
                               true, "None loaded"},
                      PollCase{"NotAssimilated", Facts(true, false), 1, 0, 0, 0,
                               "No (valid) drone selected", true, "Ship"},
                      PollCase{"AssimilatedUpToDate", Facts(true, false, true, false), 0, 1, 0, -1,
                               kKeep, false, kKeep},
                      PollCase{"AssimilatedNewScripts", Facts(true, false, true, true), 0, 1, 1, -1,
                               kKeep, false, kKeep}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Poll, AssimilatedWorldRefreshesAtTheFirstPollThenEveryFourth)
{
    const PollFacts assimilated = Facts(true, false, true);
    int count = 4; // the window starts with 4
    std::vector<int> refreshedAt;
    for (int poll = 1; poll <= 9; ++poll)
    {
        const PollDecision d = DecidePoll(assimilated, count);
        if (d.refreshDrones)
            refreshedAt.push_back(poll);
        count = d.refreshCount;
    }
    EXPECT_EQ(refreshedAt, (std::vector<int>{1, 5, 9}));
}

TEST(Poll, CountIsKeptWhileTheWorldIsNotAssimilated)
{
    for (const PollFacts& f : {Facts(false, false), Facts(true, false), Facts(true, true, true)})
    {
        const PollDecision d = DecidePoll(f, 3);
        EXPECT_FALSE(d.refreshDrones);
        EXPECT_EQ(d.refreshCount, 3);
    }
}

struct ConnectCase
{
    const char* name;
    PollFacts facts;
    bool listHasRows;
    const char* moniker;
    const char* droneName;
    int assimilate, clean, update, check;
    const char* tip;
};

void PrintTo(const ConnectCase& c, std::ostream* os)
{
    *os << c.name;
}

class Connect : public ::testing::TestWithParam<ConnectCase>
{
};

TEST_P(Connect, SetsToolsFromOneRoundOfQuestions)
{
    const ConnectCase& c = GetParam();
    const ToolChanges t = DecideConnect(c.facts, c.listHasRows, c.moniker, c.droneName);
    EXPECT_EQ(State(t.assimilate), c.assimilate);
    EXPECT_EQ(State(t.clean), c.clean);
    EXPECT_EQ(State(t.update), c.update);
    EXPECT_EQ(State(t.checkDrone), c.check);
    EXPECT_EQ(Tip(t.checkDroneTip), c.tip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Connect,
    ::testing::Values(ConnectCase{"NoWorldChangesNothing", Facts(false, false), true, "m", "Hugh",
                                  -1, -1, -1, -1, kKeep},
                      ConnectCase{"FilesWaitingChangesNothing", Facts(true, true, true), true, "m",
                                  "Hugh", -1, -1, -1, -1, kKeep},
                      ConnectCase{"NotAssimilated", Facts(true, false), true, "m", "Hugh", 1, 0, 0,
                                  0, "No (valid) drone selected"},
                      ConnectCase{"AssimilatedWithChoice", Facts(true, false, true, true), true,
                                  "m", "Hugh", 0, 1, 1, 1, "Check 'Hugh' for the virus"},
                      // Unlike a choice in the list, Connect does not fall back to the moniker.
                      ConnectCase{"AssimilatedChoiceWithoutName", Facts(true, false, true), true,
                                  "m", "", 0, 1, 0, 1, "Check '' for the virus"},
                      ConnectCase{"AssimilatedEmptyList", Facts(true, false, true), false, "m",
                                  "Hugh", 0, 1, 0, 0, "Check 'Hugh' for the virus"},
                      ConnectCase{"AssimilatedNoChoice", Facts(true, false, true), true, "", "Hugh",
                                  0, 1, 0, 0, "No (valid) drone selected"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
