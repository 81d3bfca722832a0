// The poll against the engine stand-in, read back from the window's widgets.
#include "window_fixture.h"

#include "install/file_installer.h"

#include <ostream>

namespace
{

using guitest::ListRow;

const char kNoTip[] = "No (valid) drone selected";

struct PollCase
{
    const char* name;
    const char* world; // scenario; nullptr: no engine at all
    bool filesWaiting;
    bool scriptsRecorded; // the one script file's world list names "Cube Ship"
    bool assimilate, clean, update, check;
    const char* tip;
    std::array<std::string, 3> status;
    std::size_t rows;
    bool start;
};

void PrintTo(const PollCase& c, std::ostream* os)
{
    *os << c.name;
}

class PollSituation : public guitest::WindowFixture, public ::testing::WithParamInterface<PollCase>
{
};

TEST_P(PollSituation, SetsToolsListAndStatus)
{
    const PollCase& c = GetParam();
    if (c.world)
        StartEngine(c.world);
    m_frame->m_installer->m_filesChanged = c.filesWaiting;
    m_frame->m_installer->m_scriptFiles.Add("zorvani.cos");
    m_frame->m_installer->m_worldLists.emplace_back();
    if (c.scriptsRecorded)
        m_frame->m_installer->m_worldLists[0].Add("CUBE SHIP");

    // Everything the poll may set starts out the other way round.
    const wxString stale[] = {"stale row", "1200", "-1", "3:4", "000-stale", "60000"};
    m_frame->m_droneTable = wxArrayString(6, stale);
    m_frame->m_droneList->ShowTable(m_frame->m_droneTable);
    for (int id : {ID_ASSIMILATE, ID_CLEAN, ID_UPDATE, ID_START_GAME})
        m_frame->m_toolBar->EnableTool(id, !On(id));
    m_frame->m_toolBar->EnableTool(ID_CHECK_DRONE, true);
    m_frame->m_toolBar->SetToolShortHelp(ID_CHECK_DRONE, "kept (Ctrl+I)");
    m_frame->m_statusBar->SetStatusText("stale", 0);
    m_frame->m_statusBar->SetStatusText("stale", 1);
    m_frame->m_statusBar->SetStatusText("stale", 2);

    Poll();

    EXPECT_EQ(On(ID_ASSIMILATE), c.assimilate);
    EXPECT_EQ(On(ID_CLEAN), c.clean);
    EXPECT_EQ(On(ID_UPDATE), c.update);
    EXPECT_EQ(On(ID_CHECK_DRONE), c.check);
    EXPECT_EQ(Tip(ID_CHECK_DRONE), c.tip);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(Rows().size(), c.rows);
    EXPECT_EQ(On(ID_START_GAME), c.start);
}

const std::array<std::string, 3> kNone = {"None loaded", "unknown", "unknown"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PollSituation,
    ::testing::Values(
        //       name                         world                        files  recorded assim  clean  update check  tip      status                                  rows start
        PollCase{"NoEngine",                  nullptr,                     false, false,   false, false, false, false, "",      kNone,                                  0,   true},
        PollCase{"StartupWorld",              R"({"world": "Startup"})",   false, false,   false, false, false, false, "",      kNone,                                  0,   false},
        PollCase{"StartupWorldInCapitals",    R"({"world": "STARTUP"})",   false, false,   false, false, false, false, "",      kNone,                                  0,   false},
        PollCase{"FilesWaitingWithAWorld",    guitest::kAssimilatedWorld,  true,  false,   false, false, true,  false, "",      kNone,                                  0,   false},
        PollCase{"NotAssimilated",            guitest::kPlainWorld,        false, false,   true,  false, false, false, kNoTip,  {"Plain Ship", "unknown", "unknown"},   0,   false},
        // The Check drone tool is left as it was; the list shows the drones.
        PollCase{"AssimilatedScriptsWaiting", guitest::kAssimilatedWorld,  false, false,   false, true,  true,  true,  "kept",  {"Cube Ship", "2", "1"},                3,   false},
        PollCase{"AssimilatedUpToDate",       guitest::kAssimilatedWorld,  false, true,    false, true,  false, true,  "kept",  {"Cube Ship", "2", "1"},                3,   false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

class PollTest : public guitest::WindowFixture
{
  protected:
    std::size_t DroneQueries() { return RequestsOf(zv::caos::kDroneQuery); }
};

TEST_F(PollTest, ListShowsTheDronesInFourColumns)
{
    StartEngine(guitest::kAssimilatedWorld);
    Poll();
    EXPECT_EQ(Rows(), (std::vector<ListRow>{{"Seven", " 2h 0m", " 1h 0m", " alive"},
                                            {"002-bbb", " 0h 1m", " from birth", " alive"},
                                            {"Locutus", " 0h 2m", " 0h 1m", " dead"}}));
    const wxArrayString& table = m_frame->m_droneTable;
    ASSERT_EQ(table.size(), 18u);
    EXPECT_EQ(table[0], "Seven");
    EXPECT_EQ(table[4], "001-aaa");
    EXPECT_EQ(table[5], "60000");
    EXPECT_EQ(table[6 + 0], "");
    EXPECT_EQ(table[12 + 3], "5:7");
    EXPECT_EQ(table[12 + 5], "57500");
}

TEST_F(PollTest, RefreshAtTheFirstAssimilatedPollThenEveryFourth)
{
    StartEngine(guitest::kAssimilatedWorld);
    ASSERT_EQ(m_frame->m_pollTimer.GetInterval(), 1);
    std::vector<int> refreshedAt;
    auto poll = [&](int n)
    {
        const std::size_t before = DroneQueries();
        Poll();
        if (DroneQueries() != before)
            refreshedAt.push_back(n);
    };
    poll(1);
    EXPECT_EQ(m_frame->m_pollTimer.GetInterval(), 2500);
    EXPECT_TRUE(m_frame->m_pollTimer.IsRunning());
    // A drone that arrives now shows at the next refresh, not before.
    Caos("zvsim crea \"010-new\" \"Newcomer\" 1200 zvsim chem \"010-new\" 185 1");
    for (int n = 2; n <= 4; ++n)
        poll(n);
    EXPECT_EQ(Rows().size(), 3u);
    poll(5);
    EXPECT_EQ(Rows().size(), 4u);
    for (int n = 6; n <= 9; ++n)
        poll(n);
    EXPECT_EQ(refreshedAt, (std::vector<int>{1, 5, 9}));

    // The count is not reset while the world is not assimilated: back in an
    // assimilated world, the next refresh comes when the count reaches 4.
    Caos("setv game \"zorvani_assimilated\" 0");
    poll(10);
    poll(11);
    EXPECT_TRUE(Rows().empty());
    Caos("setv game \"zorvani_assimilated\" 1");
    for (int n = 12; n <= 15; ++n)
        poll(n);
    EXPECT_EQ(refreshedAt, (std::vector<int>{1, 5, 9, 15}));
}

TEST_F(PollTest, ProbeOffersStartOnlyWhileTheEngineDoesNotAnswer)
{
    Poll();
    EXPECT_TRUE(On(ID_START_GAME));
    StartEngine(guitest::kPlainWorld);
    Poll();
    EXPECT_FALSE(On(ID_START_GAME));
    EXPECT_EQ(Status()[0], "Plain Ship");
    StopEngine();
    Poll();
    EXPECT_TRUE(On(ID_START_GAME));
    EXPECT_EQ(Status()[0], "None loaded");
}

TEST_F(PollTest, StartupWorldAtRefreshLeavesListTableAndStatus)
{
    StartEngine(guitest::kAssimilatedWorld);
    Poll();
    const std::vector<ListRow> rows = Rows();
    const wxArrayString table = m_frame->m_droneTable;
    const std::size_t queries = DroneQueries();
    Caos("zvsim strt");
    m_frame->UpdateDroneList();
    guitest::Settle(*m_frame);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(m_frame->m_droneTable, table);
    EXPECT_EQ(Status(), (std::array<std::string, 3>{"Cube Ship", "2", "1"}));
    EXPECT_EQ(DroneQueries(), queries) << "no drone query at the start-up world";
}

TEST_F(PollTest, FailedReportEmptiesTheListOnly)
{
    StartEngine(guitest::kAssimilatedWorld);
    Poll();
    const wxArrayString table = m_frame->m_droneTable;
    StopEngine();
    m_frame->UpdateDroneList();
    guitest::Settle(*m_frame);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_frame->m_droneTable, table);
    EXPECT_EQ(Status(), (std::array<std::string, 3>{"Cube Ship", "2", "1"}));
}

TEST_F(PollTest, SelectionPicksTheRowShownAfterAnUpdate)
{
    StartEngine(guitest::kAssimilatedWorld);
    Poll();
    // Seven's body goes without a word in its history: the engine no longer
    // lists it, its row goes at once and the rows below move up.
    Caos("zvsim nobd \"001-aaa\"");
    m_frame->UpdateDroneList();
    guitest::Settle(*m_frame);
    ASSERT_EQ(Rows().size(), 2u);
    ASSERT_EQ(Rows()[0][0], "002-bbb");

    wxListCtrl* list = m_frame->m_droneList;
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(m_frame->m_selectedMoniker, "002-bbb");
    EXPECT_EQ(m_frame->m_selectedName, "");
    EXPECT_TRUE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), "Check '002-bbb' for the virus");

    // A dead drone cannot be checked.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(m_frame->m_selectedMoniker, "");
    EXPECT_FALSE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), kNoTip);
}

TEST_F(PollTest, SelectedDroneThatDiesIsReleasedAtTheNextRefresh)
{
    StartEngine(guitest::kAssimilatedWorld);
    Poll();
    Select(0);
    ASSERT_EQ(m_frame->m_selectedMoniker, "001-aaa");
    ASSERT_TRUE(On(ID_CHECK_DRONE));
    ASSERT_EQ(Tip(ID_CHECK_DRONE), "Check 'Seven' for the virus");

    Caos("targ mtoc \"001-aaa\" dead");
    m_frame->UpdateDroneList();
    guitest::Settle(*m_frame);
    EXPECT_EQ(Rows()[0][3], " dead");
    EXPECT_FALSE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), kNoTip);
    EXPECT_EQ(m_frame->m_selectedMoniker, "");
    EXPECT_EQ(m_frame->m_selectedName, "Seven") << "the name stays";
}

TEST_F(PollTest, SelectionOutsideTheTableOrOnAnEmptyTable)
{
    // An empty table: nothing happens.
    m_frame->m_selectedMoniker = "kept";
    m_frame->m_toolBar->EnableTool(ID_CHECK_DRONE, true);
    Select(0);
    EXPECT_EQ(m_frame->m_selectedMoniker, "kept");
    EXPECT_TRUE(On(ID_CHECK_DRONE));

    // An index the table does not have counts as no valid drone.
    StartEngine(guitest::kAssimilatedWorld);
    Poll();
    Select(0);
    ASSERT_EQ(m_frame->m_selectedMoniker, "001-aaa");
    Select(3);
    EXPECT_EQ(m_frame->m_selectedMoniker, "");
    EXPECT_EQ(m_frame->m_selectedName, "");
    EXPECT_FALSE(On(ID_CHECK_DRONE));
    EXPECT_EQ(Tip(ID_CHECK_DRONE), kNoTip);
}

} // namespace
