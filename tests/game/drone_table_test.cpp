// The drone table between reports and the rows the list shows, without a window.
#include "game/drone_report.h"
#include "game/drone_table.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace
{

const int kInterval = 2500;

struct Rec
{
    std::string name, age, assimilated, state, moniker;
};

std::string Report(std::initializer_list<Rec> records, const std::string& trailer = "Ship;1;0;")
{
    std::string text;
    for (const Rec& r : records)
        text += r.name + ";" + r.age + ";" + r.assimilated + ";" + r.state + ";" + r.moniker + ";";
    return text + trailer;
}

// One update as the window runs it: parse, merge, display. The selected
// moniker is released the way the window does it.
struct Update
{
    wxArrayString table;
    wxString selected;
    bool releasedByMerge = false;
    bool releasedByDisplay = false;
    std::vector<DroneRow> rows;

    void Run(const std::string& report)
    {
        DroneReport r = ParseDroneReport(report);
        ASSERT_TRUE(r.valid);
        releasedByMerge = MergeDroneRecords(table, r.records, selected);
        if (releasedByMerge)
            selected.clear();
        releasedByDisplay = DisplayDroneTable(table, kInterval, selected);
        if (releasedByDisplay)
            selected.clear();
        rows.clear();
        for (std::size_t r = 0; r < DroneRowCount(table); ++r)
            rows.push_back(DisplayRow(table, r));
    }
    wxString Entry(std::size_t row, DroneEntry e) const { return table[row * kDroneEntries + e]; }
};

// --- one update from an empty table ------------------------------------------

struct RowCase
{
    const char* name;
    Rec record;
    bool listed;
    const char *label, *age, *assimilated, *status, *lifetime;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstUpdate : public ::testing::TestWithParam<RowCase>
{
};

TEST_P(FirstUpdate, ShowsTheRecordAsARow)
{
    const RowCase& c = GetParam();
    Update u;
    u.Run(Report({c.record}));
    if (!c.listed)
    {
        EXPECT_TRUE(u.table.empty());
        EXPECT_TRUE(u.rows.empty());
        return;
    }
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0].label, c.label);
    EXPECT_EQ(u.rows[0].age, c.age);
    EXPECT_EQ(u.rows[0].assimilatedAge, c.assimilated);
    EXPECT_EQ(u.rows[0].status, c.status);
    ASSERT_EQ(u.table.size(), 6u);
    EXPECT_EQ(u.Entry(0, kDroneName), c.record.name);
    EXPECT_EQ(u.Entry(0, kDroneAge), c.record.age);
    EXPECT_EQ(u.Entry(0, kDroneAssimilatedAge), c.record.assimilated);
    EXPECT_EQ(u.Entry(0, kDroneState), c.record.state);
    EXPECT_EQ(u.Entry(0, kDroneMoniker), c.record.moniker);
    EXPECT_EQ(u.Entry(0, kDroneLifetime), c.lifetime);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUpdate,
    ::testing::Values(
        //      name                       record                                   listed label      age        assimilated    status       lifetime
        RowCase{"LivingDrone",             {"Hugh", "72000", "1200", "3:4", "m"},    true, "Hugh",    " 1h 0m",   " 0h 1m",      " alive",    "60000"},
        RowCase{"NoBodyNeverEnters",       {"Gone", "-1", "-1", "4:5", "m"},         false, "",       "",         "",            "",          ""},
        RowCase{"EmptyNameShowsMoniker",   {"", "1200", "72000", "3:3", "001-abc"},  true, "001-abc", " 0h 1m",   " 1h 0m",      " alive",    "60000"},
        RowCase{"AssimilatedFromBirth",    {"Z", "1199", "-1", "3:3", "m"},          true, "Z",       " 0h 0m",   " from birth", " alive",    "60000"},
        RowCase{"AgeNotANumber",           {"Z", "12a", "", "3:3", "m"},             true, "Z",       " unknown", " unknown",    " alive",    "60000"},
        RowCase{"Dead",                    {"Z", "2400", "-1", "5:7", "m"},          true, "Z",       " 0h 2m",   " from birth", " dead",     "57500"},
        RowCase{"DeadWithoutBodyState6",   {"Z", "2400", "-1", "6:7", "m"},          true, "Z",       " 0h 2m",   " from birth", " dead",     "57500"},
        RowCase{"Exported",                {"Z", "2400", "-1", "4:5", "m"},          true, "Z",       " 0h 2m",   " from birth", " exported", "57500"},
        RowCase{"Warped",                  {"Z", "2400", "-1", "4:7", "m"},          true, "Z",       " 0h 2m",   " from birth", " warped",   "57500"},
        RowCase{"WarpedWhenEventStartsWith5", {"Z", "2400", "-1", "4:55", "m"},      true, "Z",       " 0h 2m",   " from birth", " warped",   "57500"},
        RowCase{"Unborn",                  {"Z", "0", "-1", "1:0", "m"},             true, "Z",       " 0h 0m",   " from birth", " unborn",   "60000"},
        // A row is added for any record with an age, even one the engine no longer lists.
        RowCase{"NoLongerListedWithAge",   {"Z", "1200", "-1", "7:9", "m"},          true, "Z",       " 0h 1m",   " from birth", " unborn",   "60000"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(FirstUpdate, TwoRecordsOneWithoutBody)
{
    Update u;
    u.Run(Report({{"Seven", "72000", "-1", "3:4", "m1"}, {"Ghost", "-1", "-1", "6:7", "m2"}}));
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0].label, "Seven");
    EXPECT_EQ(u.rows[0].age, " 1h 0m");
}

// --- FormatAge -----------------------------------------------------------------

struct AgeCase
{
    const char* ticks;
    const char* shown;
};

class AgeText : public ::testing::TestWithParam<AgeCase>
{
};

TEST_P(AgeText, IsHoursAndMinutesOrUnknown)
{
    EXPECT_EQ(FormatAge(GetParam().ticks), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgeText,
                         ::testing::Values(AgeCase{"0", " 0h 0m"}, AgeCase{"1199", " 0h 0m"},
                                           AgeCase{"1200", " 0h 1m"}, AgeCase{"71999", " 0h 59m"},
                                           AgeCase{"72000", " 1h 0m"},
                                           AgeCase{"1800000", " 25h 0m"},
                                           AgeCase{"0072000", " 1h 0m"}, AgeCase{"", " unknown"},
                                           AgeCase{"12a", " unknown"}, AgeCase{"-5", " unknown"},
                                           AgeCase{"-1", " unknown"}, AgeCase{"+5", " unknown"},
                                           AgeCase{" 5", " unknown"}, AgeCase{"5 ", " unknown"},
                                           AgeCase{"1.5", " unknown"},
                                           AgeCase{"99999999999999999999999", " unknown"}));

// --- lifetimes -------------------------------------------------------------------

TEST(Lifetime, DeadRowShownFor24UpdatesGoneAtThe25thAndComesBackIfStillReported)
{
    Update u;
    u.Run(Report({{"A", "1200", "-1", "3:4", "ma"}, {"B", "2400", "-1", "3:4", "mb"}}));
    const std::string dead =
        Report({{"A", "1200", "-1", "3:4", "ma"}, {"B", "3600", "-1", "5:7", "mb"}});
    for (int n = 1; n <= 24; ++n)
    {
        SCOPED_TRACE(n);
        u.Run(dead);
        ASSERT_EQ(u.rows.size(), 2u);
        EXPECT_EQ(u.rows[1].status, " dead");
        EXPECT_EQ(u.rows[1].age, " 0h 3m");
        EXPECT_EQ(u.Entry(1, kDroneLifetime), wxString::Format("%i", 60000 - n * kInterval));
    }
    u.Run(dead);
    ASSERT_EQ(u.rows.size(), 1u) << "gone at the 25th update";
    EXPECT_EQ(u.rows[0].label, "A");
    // A dead body that still carries the drone chemical is still reported: the
    // next update lists it as a new row with a fresh lifetime.
    u.Run(dead);
    ASSERT_EQ(u.rows.size(), 2u);
    EXPECT_EQ(u.rows[1].label, "B");
    EXPECT_EQ(u.Entry(1, kDroneLifetime), "57500");
}

TEST(Lifetime, LivingAgainRenewsTheLifetime)
{
    Update u;
    u.Run(Report({{"A", "1200", "-1", "4:7", "ma"}}));
    u.Run(Report({{"A", "1200", "-1", "4:7", "ma"}}));
    EXPECT_EQ(u.Entry(0, kDroneLifetime), "55000");
    u.Run(Report({{"A", "2400", "-1", "3:8", "ma"}}));
    EXPECT_EQ(u.Entry(0, kDroneLifetime), "60000");
    EXPECT_EQ(u.rows[0].status, " alive");
}

// --- merge -------------------------------------------------------------------------

TEST(Merge, BodyGoneKeepsLastAgeButNotTheAssimilationAge)
{
    Update u;
    u.Run(Report({{"A", "72000", "1200", "3:4", "ma"}}));
    u.Run(Report({{"A2", "-1", "-1", "4:5", "ma"}}));
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0].label, "A2");
    EXPECT_EQ(u.rows[0].age, " 1h 0m");
    EXPECT_EQ(u.rows[0].assimilatedAge, " from birth");
    EXPECT_EQ(u.rows[0].status, " exported");
    EXPECT_EQ(u.Entry(0, kDroneAge), "72000");
}

TEST(Merge, NoLongerListedOrMissingRowsGoAtOnceAndTheRestKeepTheirOrder)
{
    Update u;
    u.Run(Report({{"A", "1", "-1", "3:4", "ma"},
                  {"B", "2", "-1", "3:4", "mb"},
                  {"C", "3", "-1", "3:4", "mc"},
                  {"D", "4", "-1", "3:4", "md"},
                  {"E", "5", "-1", "3:4", "me"}}));
    // B no longer listed, D missing, a newcomer F; the order of records differs.
    u.Run(Report({{"F", "6", "-1", "3:4", "mf"},
                  {"E", "5", "-1", "3:4", "me"},
                  {"B", "-1", "-1", "0:3", "mb"},
                  {"C", "3", "-1", "7:3", "mc"},
                  {"A", "1", "-1", "3:4", "ma"}}));
    std::vector<std::string> labels;
    for (const DroneRow& r : u.rows)
        labels.push_back(r.label.ToStdString());
    // C comes back at once as a new row: it was reported with an age.
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "E", "F", "C"}));
    EXPECT_EQ(u.Entry(3, kDroneLifetime), "60000");
}

TEST(Merge, MonikersCompareExactly)
{
    Update u;
    u.Run(Report({{"A", "1200", "-1", "3:4", "ab-c"}}));
    u.Run(Report({{"A", "2400", "-1", "3:4", "AB-C"}}));
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.Entry(0, kDroneMoniker), "AB-C");
    EXPECT_EQ(u.Entry(0, kDroneAge), "2400");
}

TEST(Merge, TrailerOnlyReportDropsEveryRow)
{
    Update u;
    u.Run(Report({{"A", "1", "-1", "3:4", "ma"}, {"B", "2", "-1", "5:4", "mb"}}));
    u.selected = "ma";
    u.Run(Report({}, "Other ship;0;3;"));
    EXPECT_TRUE(u.table.empty());
    EXPECT_TRUE(u.rows.empty());
    EXPECT_TRUE(u.releasedByMerge);
    EXPECT_TRUE(u.selected.empty());
}

TEST(Merge, DuplicateMonikerInOneReportMakesOneRow)
{
    Update u;
    u.Run(Report({{"A", "1200", "-1", "3:4", "ma"}, {"A again", "2400", "-1", "3:4", "ma"}}));
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0].label, "A again");
}

// --- the selected drone ------------------------------------------------------------

struct ReleaseCase
{
    const char* name;
    Rec next;       // the selected drone's record in the second report
    bool reported;  // false: missing from the second report
    bool byMerge;   // released while merging
    bool byDisplay; // released while showing the rows
};

void PrintTo(const ReleaseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectedDrone : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(SelectedDrone, IsReleasedOnceItNoLongerLives)
{
    const ReleaseCase& c = GetParam();
    Update u;
    u.Run(Report({{"Hugh", "1200", "-1", "3:4", "002-ab"}, {"Other", "1200", "-1", "3:4", "009"}}));
    // The window keeps the moniker as the user's choice, in any letter case.
    u.selected = "002-AB";
    if (c.reported)
        u.Run(Report({c.next, {"Other", "1200", "-1", "3:4", "009"}}));
    else
        u.Run(Report({{"Other", "1200", "-1", "3:4", "009"}}));
    EXPECT_EQ(u.releasedByMerge, c.byMerge);
    EXPECT_EQ(u.releasedByDisplay, c.byDisplay);
    EXPECT_EQ(u.selected.empty(), c.byMerge || c.byDisplay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedDrone,
    ::testing::Values(
        ReleaseCase{"StillAlive", {"Hugh", "2400", "-1", "3:4", "002-ab"}, true, false, false},
        ReleaseCase{"Died", {"Hugh", "2400", "-1", "5:7", "002-ab"}, true, false, true},
        ReleaseCase{"Exported", {"Hugh", "-1", "-1", "4:5", "002-ab"}, true, false, true},
        ReleaseCase{"Unborn", {"Hugh", "0", "-1", "1:0", "002-ab"}, true, false, true},
        ReleaseCase{"NoLongerListed", {"Hugh", "-1", "-1", "0:7", "002-ab"}, true, true, false},
        ReleaseCase{"Missing", {}, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectedDrone, OtherDronesDyingLeaveTheChoice)
{
    Update u;
    u.Run(Report({{"Hugh", "1200", "-1", "3:4", "002"}, {"Other", "1200", "-1", "3:4", "009"}}));
    u.selected = "002";
    u.Run(Report({{"Hugh", "1200", "-1", "3:4", "002"}, {"Other", "1200", "-1", "5:4", "009"}}));
    u.Run(Report({{"Hugh", "1200", "-1", "3:4", "002"}}));
    EXPECT_FALSE(u.releasedByMerge);
    EXPECT_FALSE(u.releasedByDisplay);
    EXPECT_EQ(u.selected, "002");
}

// --- choosing a row ------------------------------------------------------------------

struct ChoiceCase
{
    const char* name;
    long index;
    bool polling;
    bool valid;
    const char* moniker;
    const char* chosenName;
    bool enable;
    const char* tip;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Choose : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(Choose, PicksOnlyALivingDrone)
{
    Update u;
    u.Run(Report({{"Hugh", "1200", "-1", "3:4", "002"},
                  {"", "1200", "-1", "3:4", "003-noname"},
                  {"Locutus", "1200", "-1", "5:7", "004"},
                  {"Zoe", "1200", "-1", "1:0", "005"}}));
    const ChoiceCase& c = GetParam();
    const DroneChoice choice = ChooseDrone(u.table, c.index, c.polling);
    EXPECT_EQ(choice.valid, c.valid);
    EXPECT_EQ(choice.moniker, c.moniker);
    EXPECT_EQ(choice.name, c.chosenName);
    EXPECT_EQ(choice.enableCheck, c.enable);
    EXPECT_EQ(choice.checkTip, c.tip);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Choose,
    ::testing::Values(
        ChoiceCase{"Living", 0, true, true, "002", "Hugh", true, "Check 'Hugh' for the virus"},
        ChoiceCase{"LivingWhileDisconnected", 0, false, true, "002", "Hugh", false,
                   "Check 'Hugh' for the virus"},
        ChoiceCase{"NamelessShowsMoniker", 1, true, true, "003-noname", "", true,
                   "Check '003-noname' for the virus"},
        ChoiceCase{"Dead", 2, true, false, "", "", false, "No (valid) drone selected"},
        ChoiceCase{"Unborn", 3, true, false, "", "", false, "No (valid) drone selected"},
        ChoiceCase{"PastTheEnd", 4, true, false, "", "", false, "No (valid) drone selected"},
        ChoiceCase{"Negative", -1, true, false, "", "", false, "No (valid) drone selected"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
