// Cutting the drone query's reply into records and the trailer.
#include "game/drone_report.h"
#include "platform/text_bytes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

struct ParseCase
{
    const char* name;
    const char* report;
    bool valid;
    std::size_t records;
    const char* world; // trailer, when valid
    const char* drones;
    const char* others;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseReport : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseReport, FindsRecordsAndTrailer)
{
    const ParseCase& c = GetParam();
    const DroneReport r = ParseDroneReport(c.report);
    EXPECT_EQ(r.valid, c.valid);
    EXPECT_EQ(r.records.size(), c.records);
    if (!c.valid)
        return;
    EXPECT_EQ(r.worldName, c.world);
    EXPECT_EQ(r.droneCount, c.drones);
    EXPECT_EQ(r.otherCount, c.others);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseReport,
    ::testing::Values(
        ParseCase{"Empty", "", false, 0, "", "", ""},
        ParseCase{"NoSeparator", "Ship", false, 0, "", "", ""},
        // The query never gives one or two fields; such a reply is no report.
        ParseCase{"OneField", "Ship;", false, 0, "", "", ""},
        ParseCase{"TwoFields", "Ship;3;", false, 0, "", "", ""},
        ParseCase{"TrailerOnly", "Ship;0;4;", true, 0, "Ship", "0", "4"},
        ParseCase{"TextAfterLastSeparatorIgnored", "Ship;0;4;tail", true, 0, "Ship", "0", "4"},
        ParseCase{"LastFieldWithoutSeparatorIsLost", "Ship;0;4", false, 0, "", "", ""},
        ParseCase{"OneRecord", "Hugh;96000;60000;3:4;002-m;Ship;1;0;", true, 1, "Ship", "1", "0"},
        ParseCase{"LeftoverFieldsBeforeTrailerIgnored", "Hugh;96000;60000;3:4;002-m;x;y;Ship;1;0;",
                  true, 1, "Ship", "1", "0"},
        ParseCase{"EmptyFieldsCount", ";;;;;;;;", true, 1, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseReport, RecordFieldsInOrderEmptyNameAndBytesKept)
{
    // A name holds any byte of the game's code page and may be empty.
    const wxString report = zv::FromBytes(std::string("Zo\xEB;30000;-1;3:3;003-a;") +
                                          ";1200;1200;5:7;004-b;" + "W;1;0;");
    const DroneReport r = ParseDroneReport(report);
    ASSERT_TRUE(r.valid);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(zv::ToBytes(r.records[0].name), "Zo\xEB");
    EXPECT_EQ(r.records[0].age, "30000");
    EXPECT_EQ(r.records[0].assimilatedAge, "-1");
    EXPECT_EQ(r.records[0].state, "3:3");
    EXPECT_EQ(r.records[0].moniker, "003-a");
    EXPECT_EQ(r.records[1].name, "");
    EXPECT_EQ(r.records[1].state, "5:7");
    EXPECT_EQ(r.records[1].moniker, "004-b");
}

// A ";" inside a name ends the field there: the record boundaries slip, and
// the fields are read as they come, without guessing.
TEST(ParseReport, SemicolonInANameShiftsTheFields)
{
    const DroneReport r = ParseDroneReport("A;B;1200;-1;3:3;m1;W;1;0;");
    ASSERT_TRUE(r.valid);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].name, "A");
    EXPECT_EQ(r.records[0].age, "B");
    EXPECT_EQ(r.records[0].moniker, "3:3");
    EXPECT_EQ(r.worldName, "W");
}

} // namespace
