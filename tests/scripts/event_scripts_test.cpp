#include "platform/text_bytes.h"
#include "scripts/event_scripts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <wx/regex.h>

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

namespace
{

// The cut as the two regular expressions give it: the first match of the
// header pattern gets a "\n" after it, then the first match of ".*scrp"
// becomes "scrp".
std::vector<string> CutByRegex(const string& eventText)
{
    wxRegEx header("scrp[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9]+[ \t]+[0-9]+", wxRE_EXTENDED);
    wxRegEx prefix(".*scrp", wxRE_EXTENDED);
    std::vector<string> requests;
    wxString rest = zv::FromBytes(eventText);
    for (size_t endm = rest.find("endm"); endm != wxString::npos; endm = rest.find("endm"))
    {
        wxString piece = rest.substr(0, endm);
        rest = rest.substr(endm + 4);
        size_t start = 0, length = 0;
        if (header.Matches(piece) && header.GetMatch(&start, &length))
            piece.insert(start + length, "\n");
        if (prefix.Matches(piece) && prefix.GetMatch(&start, &length))
            piece.replace(start, length, "scrp");
        requests.push_back(zv::ToBytes(piece));
    }
    return requests;
}

} // namespace

// Event texts put together from the words and bytes that decide the cut: every
// one is cut as the regular expressions cut it.
TEST(SplitEventScriptsAgainstRegex, CutsAsTheRegularExpressionsDo)
{
    const char* const words[] = {"scrp", "endm", " ", "\t", "1", "42", "-7", "x", "\n", "\r", "\"",
                                 "sc", "rp", "en", "dm", "\xE9", "0", "  ", "s", "m", "scr", "pe",
                                 "\xA0",
                                 // Headers, whole and nearly so.
                                 "scrp 1 2 3 4", "scrp 2\t15 1000", " 9", "\t3"};
    std::mt19937 random(2024);
    for (int trial = 0; trial < 5000; ++trial)
    {
        string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            text += words[random() % (sizeof words / sizeof words[0])];
        const wxArrayString got = zv::SplitEventScripts(zv::FromBytes(text));
        std::vector<string> requests;
        for (const wxString& r : got)
            requests.push_back(zv::ToBytes(r));
        ASSERT_EQ(requests, CutByRegex(text)) << "event text: " << text;
    }
}
