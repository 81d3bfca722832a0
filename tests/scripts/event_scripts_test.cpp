#include "platform/text_bytes.h"
#include "scripts/event_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using std::string;

struct EventCase
{
    const char* name;
    string eventText;
    std::vector<string> requests;
};

std::ostream& operator<<(std::ostream& os, const EventCase& c)
{
    return os << c.name;
}

const EventCase kEventCases[] = {
    {"TwoScriptsWithFourNumberHeaders",
     "scrp 2 15 1000 9 outv endm scrp 2 15 1000 10 wait endm ",
     {"scrp 2 15 1000 9\n outv ", "scrp 2 15 1000 10\n wait "}},
    {"TabsBetweenHeaderNumbers", "scrp\t2 \t15 1000\t9 x endm", {"scrp\t2 \t15 1000\t9\n x "}},
    {"LastNumberTakesAllItsDigits", "scrp 12 345 6789 10000x endm", {"scrp 12 345 6789 10000\nx "}},
    {"NegativeNumberGetsNoBreakAfterHeader",
     "scrp 2 -15 1000 9 outv endm",
     {"scrp 2 -15 1000 9 outv "}},
    {"ThreeNumbersAreNoHeader", "scrp 2 15 1000 outv endm", {"scrp 2 15 1000 outv "}},
    {"ScriptWithoutEndmMergesIntoNextPiece",
     "scrp 1 2 3 4 a scrp 1 2 3 5 b endm",
     {"scrp 1 2 3 5 b "}},
    {"ScriptAfterLastEndmIsNotSent", "scrp 1 2 3 4 a endm scrp 1 2 3 5 b", {"scrp 1 2 3 4\n a "}},
    {"EndmInsideAStringEndsThePiece",
     "scrp 1 2 3 4 outs \"endm\" endm",
     {"scrp 1 2 3 4\n outs \"", "\" "}},
    {"ScrpInsideABodyLosesTheOwnHeader", "scrp 1 2 3 4 outs \"scrp\" endm", {"scrp\" "}},
    {"LaterValidHeaderGetsTheBreak", "scrp 1 2 3 x y scrp 4 5 6 7 z endm", {"scrp 4 5 6 7\n z "}},
    {"PrefixReachesAcrossLineBreaksAndHighBytes",
     "junk\r\n\xE9 scrp 1 2 3 4 \"a\r\nb\" \x85 endm",
     {"scrp 1 2 3 4\n \"a\r\nb\" \x85 "}},
    {"LastScrpAfterLineBreakInString", "scrp 1 2 3 4 outs \"x\nscrp y\" endm", {"scrp y\" "}},
    {"PieceWithoutScrpStaysAsItIs", "  wait 1 endm", {"  wait 1 "}},
    {"EveryEndmGivesARequest", "endmendm", {"", ""}},
    {"NoEndm", "scrp 1 2 3 4 wait", {}},
    {"Empty", "", {}},
    {"EndmInCapitalsDoesNotCut", "scrp 1 2 3 4 a ENDM b endm", {"scrp 1 2 3 4\n a ENDM b "}},
};

class SplitEventScriptsTest : public testing::TestWithParam<EventCase>
{
};

TEST_P(SplitEventScriptsTest, CutsOneRequestPerEndm)
{
    const wxArrayString got = zv::SplitEventScripts(zv::FromBytes(GetParam().eventText));
    std::vector<string> requests;
    for (const wxString& r : got)
        requests.push_back(zv::ToBytes(r));
    EXPECT_EQ(requests, GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitEventScriptsTest, testing::ValuesIn(kEventCases),
                         [](const testing::TestParamInfo<EventCase>& info)
                         { return string(info.param.name); });

} // namespace

// A script that runs on for millions of characters (more than a backtracking
// regex engine will take on) is cut like a short one.
TEST(SplitEventScriptsLong, ScriptLongerThanTheRegexEngineWillBacktrack)
{
    const string body(12 * 1000 * 1000, 'x');
    const wxArrayString got =
        zv::SplitEventScripts(zv::FromBytes("junk scrp 1 2 3 4 " + body + " endm"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].length(), string("scrp 1 2 3 4\n ").length() + body.length() + 1);
    EXPECT_TRUE(got[0].StartsWith("scrp 1 2 3 4\n xxx"));
}
