// The log line that names a request the engine refused: the script file and the
// line its text starts on, as an editor counts lines, and its first 60 bytes.
#include "platform/text_bytes.h"
#include "scripts/cos_parser.h"
#include "scripts/event_scripts.h"
#include "scripts/script_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using std::string;

struct FailedCase
{
    const char* name;
    string file;
    int request; // the event script request; -1 for the install part, -2 the remove part
    string line;
};

std::ostream& operator<<(std::ostream& os, const FailedCase& c)
{
    return os << c.name;
}

const FailedCase kFailedCases[] = {
    // Comment lines lose their carriage returns before the cut and vanish; the line
    // is still the one the author sees. Windows-1252 letters are bytes.
    {"CrLfAndCommentLinesBeforeTheScript",
     "* drones\r\n\r\n  * more\r\ninst\r\nscrp 2 13 9000 1\r\n  outs \"\xE9t\xE9\"\r\nendm\r\n", 0,
     "Failed request from d.cos:5 (33 bytes): scrp 2 13 9000 1\\n    outs \"\xE9t\xE9\"  "},
    {"SecondScriptOnItsOwnLine", "scrp 1 2 3 4 stop endm\n\n\nscrp 1 2 3 5\n stop\nendm\n", 1,
     "Failed request from d.cos:4 (20 bytes): scrp 1 2 3 5\\n  stop "},
    // A string keeps its line breaks and tabs; they are spelled out, as are other
    // control bytes.
    {"ControlBytesAreSpelledOut", "outs \"a\tb\x01\r\nc\"\n", -1,
     "Failed request from d.cos:1 (14 bytes): outs \"a\\tb\\x01\\r\\nc\""},
    {"OnlyTheFirstSixtyBytes",
     "\n\n  setv va00 1 setv va01 2 setv va02 3 setv va03 4 setv va04 5 setv va05 6\n", -1,
     "Failed request from d.cos:3 (71 bytes): setv va00 1 setv va01 2 setv va02 3 setv va03 4 "
     "setv va04 5 "},
    {"RemovePartStartsAfterRscr", "scrp 1 2 3 4 stop endm\r\nrscr\r\n  kill targ\r\n", -2,
     "Failed request from d.cos:3 (13 bytes):     kill targ"},
};

class FailedRequest : public testing::TestWithParam<FailedCase>
{
};

TEST_P(FailedRequest, NamesFileLineAndFirstBytes)
{
    const FailedCase& c = GetParam();
    zv::SourceFiles files;
    files.Add("other.cos", "x");
    const wxString text = zv::FromBytes(c.file);
    const zv::CosParts parts = zv::SplitCosText(zv::TracedText(text, files.Add("d.cos", text)));
    zv::TracedText request;
    if (c.request == -1)
        request = parts.install;
    else if (c.request == -2)
        request = parts.remove;
    else
    {
        const std::vector<zv::TracedText> requests = zv::SplitEventScripts(parts.event);
        ASSERT_LT(static_cast<size_t>(c.request), requests.size());
        request = requests[c.request];
    }
    EXPECT_EQ(zv::ToBytes(zv::DescribeFailedRequest(request, files)), c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRequest, testing::ValuesIn(kFailedCases),
                         [](const testing::TestParamInfo<FailedCase>& info)
                         { return string(info.param.name); });

// The removal text of add-ons without remove parts is the client's own mark.
TEST(FailedRequest, TextOfTheClientsOwnIsSaidSo)
{
    zv::TracedText removal = zv::TracedText::Added("  ");
    removal.Append(zv::TracedText::Added(" setv game \"zorvani_assimilated\" 0 "));
    EXPECT_EQ(
        zv::ToBytes(zv::DescribeFailedRequest(removal, zv::SourceFiles())),
        "Failed request of the client's own (37 bytes):    setv game \"zorvani_assimilated\" 0 ");
}

} // namespace
