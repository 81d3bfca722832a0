// The check cos-preview runs for add-on authors: one small add-on per finding,
// with the exact lines an editor reads, positions counted in the file's bytes
// (CR LF line ends, Windows-1252 letters, comment lines the cut drops).
#include "platform/text_bytes.h"
#include "scripts/cos_check.h"
#include "scripts/cos_file.h"
#include "scripts/cos_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using std::string;

struct CheckCase
{
    const char* name;
    std::vector<std::pair<string, string>> files; // name and bytes, in the add-on's order
    std::vector<string> lines;
};

std::ostream& operator<<(std::ostream& os, const CheckCase& c)
{
    return os << c.name;
}

std::vector<string> Check(const std::vector<std::pair<string, string>>& files)
{
    std::vector<zv::CosSource> sources;
    for (const auto& [name, bytes] : files)
        sources.push_back({zv::FromBytes(name), zv::FromBytes(bytes)});
    std::vector<string> lines;
    for (const zv::CosFinding& finding : zv::CheckCosFiles(sources))
        lines.push_back(zv::FormatFindingText(finding));
    return lines;
}

// A script of more than the stand-in's 1048576 bytes: a header line and 70000
// lines of 16 bytes. The request holds the client's line break after the header,
// so byte 1048567 of it, the first that does not fit beside the framing's nine,
// is byte 1048566 of the file: line 2 + (1048566 - 13) / 16, column 10.
string LongScript()
{
    string text = "scrp 1 2 3 4\n";
    for (int i = 0; i < 70000; ++i)
        text += "outv 1234567890\n";
    return text + "endm\n";
}

const string kTooLong = LongScript();

const CheckCase kCheckCases[] = {
    {"HeaderWithALetter",
     {{"x.cos", "scrp 1 2 x 4 stop endm\r\n"}},
     {"x.cos:1:1: warning: event script header \"scrp 1 2 x 4\" is not \"scrp\" and four whole "
      "numbers from 0 to 2147483647 [bad-header]\n"}},
    // The client cuts after "4" and sends "x" as the body: not refused, but not
    // what was written either.
    {"HeaderNumberRunningIntoAWord",
     {{"x.cos", "\r\n  scrp 1 2 3 4x stop endm\r\n"}},
     {"x.cos:2:3: warning: event script header \"scrp 1 2 3 4x\" is not \"scrp\" and four whole "
      "numbers from 0 to 2147483647 [bad-header]\n"}},
    {"IscrWithoutEndmLosesItsLastFourCharacters",
     {{"x.cos", "iscr\r\n  inst\r\n  setv va00 1\r\nscrp 1 2 3 4\r\n  stop\r\nendm\r\n"}},
     {"x.cos:3:10: warning: install script starts with \"iscr\" but does not end in \"endm\": the "
      "client cuts off its last four characters \"00 1\" instead [no-endm]\n"}},
    {"ScriptWithoutEndmBeforeTheNext",
     {{"x.cos", "scrp 1 2 3 4 setv va00 1\r\nscrp 1 2 3 5 stop endm\r\n"}},
     {"x.cos:1:1: warning: event script never reaches \"endm\" before the next \"scrp\" (line 2): "
      "the client drops it, and the next script loses the line break after its header, so the "
      "game installs that one empty [no-endm]\n"}},
    {"LastScriptWithoutEndm",
     {{"x.cos", "scrp 1 2 3 4 stop endm\r\nscrp 1 2 3 5 stop\r\n"}},
     {"x.cos:2:1: warning: event script never reaches \"endm\": the client does not send it "
      "[no-endm]\n"}},
    // The comment line's bytes and the carriage returns count; "\xE9" is one byte.
    {"EndmInAStringAfterCrLfAndWindows1252",
     {{"x.cos",
       "* Dr\xF4ne scripts\r\n\r\nscrp 2 13 9000 1\r\n  outs \"\xE9t\xE9 endm\" \r\nendm\r\n"}},
     {"x.cos:4:13: warning: \"endm\" inside a string: the client still sees it and ends the event "
      "script here [hidden-keyword]\n"}},
    // A line with "*" in it loses its carriage return before the cut: the lines
    // after it are still counted in the file.
    {"EndmInAStringAfterALineThatLostItsCarriageReturn",
     {{"x.cos", "inst\r\nouts \"a*b\"\r\nscrp 1 2 3 4 outs \"x endm\" endm\r\n"}},
     {"x.cos:3:22: warning: \"endm\" inside a string: the client still sees it and ends the event "
      "script here [hidden-keyword]\n"}},
    {"ScrpInAStringEndsTheInstallPart",
     {{"x.cos", "new: simp \"scrp\" 1\r\nscrp 1 2 3 4 stop endm\r\n"}},
     {"x.cos:1:12: warning: \"scrp\" inside a string: the client still sees it, ends the install "
      "part here and cuts the rest as event scripts [hidden-keyword]\n"}},
    {"ScrpInAStringStartsAScript",
     {{"x.cos", "scrp 1 2 3 4 outs \"scrp\" endm\r\n"}},
     {"x.cos:1:20: warning: \"scrp\" inside a string: the client still sees it and starts an "
      "event script here [hidden-keyword]\n"}},
    {"RscrInAStringStartsTheRemovePart",
     {{"x.cos", "scrp 1 2 3 4 outs \"rscr\" endm\r\n"}},
     {"x.cos:1:1: warning: event script never reaches \"endm\": the client does not send it "
      "[no-endm]\n",
      "x.cos:1:20: warning: \"rscr\" inside a string: the client still sees it and sends "
      "everything from here on as the remove part [hidden-keyword]\n"}},
    {"EndmInACommentAfterCode",
     {{"x.cos", "scrp 1 2 3 4 stop * the endm\r\nendm\r\n"}},
     {"x.cos:1:25: warning: \"endm\" inside a comment: the client still sees it and ends the "
      "event script here [hidden-keyword]\n"}},
    {"EndmInsideAWord",
     {{"x.cos", "scrp 1 2 3 4 setv va00 addendm endm\r\n"}},
     {"x.cos:1:27: warning: \"endm\" inside a longer word: the client still sees it and ends the "
      "event script here [hidden-keyword]\n"}},
    {"ScriptAfterTheRemovePart",
     {{"x.cos", "scrp 1 2 3 4 stop endm\nrscr\nkill targ\nscrp 1 2 3 9\n stop\nendm\n"}},
     {"x.cos:4:1: warning: event script after the remove part (\"rscr\" at line 2): the client "
      "runs it as part of the removal instead of installing it [after-remove]\n"}},
    // Without an "scrp" before it, "rscr" starts no remove part: the remove
    // script goes out with the install text.
    {"RemoveScriptInAFileWithoutEventScripts",
     {{"x.cos", "inst\r\nnew: simp 2 13 9000 \"z\" 1 0 0\r\nrscr\r\n  enum 2 13 9000 kill targ "
                "next\r\n"}},
     {"x.cos:3:1: warning: remove script before any event script: the client cuts a remove part "
      "only after a \"scrp\", so it sends this one with the install text, and Clean sweep never "
      "runs it [remove-in-install]\n"}},
    {"RemoveScriptBeforeTheEventScripts",
     {{"x.cos", "inst\nrscr kill targ\nscrp 1 2 3 4 stop endm\n"}},
     {"x.cos:2:1: warning: remove script before any event script: the client cuts a remove part "
      "only after a \"scrp\", so it sends this one with the install text, and Clean sweep never "
      "runs it [remove-in-install]\n"}},
    // The game reads "SCRP" as "scrp"; the cut does not. Inside a string, and as
    // the remove part's closing "ENDM" (taken in any case), capitals are harmless.
    {"KeywordsInCapitals",
     {{"x.cos", "inst outs \"SCRP\"\nSCRP 1 2 3 4 stop endm\nscrp 1 2 3 5 stop ENDM\nRscr "
                "kill targ endm\nscrp 1 2 3 6 stop endm\nrscr kill targ ENDM\n"}},
     {"x.cos:2:1: warning: \"SCRP\" is not \"scrp\" to the client, which looks for it in small "
      "letters only: it starts no event script here, though the game reads it as \"scrp\" "
      "[keyword-case]\n",
      "x.cos:3:19: warning: \"ENDM\" is not \"endm\" to the client, which looks for it in small "
      "letters only: it ends no event script here, though the game reads it as \"endm\" "
      "[keyword-case]\n",
      "x.cos:4:1: warning: \"Rscr\" is not \"rscr\" to the client, which looks for it in small "
      "letters only: it starts no remove part here, though the game reads it as \"rscr\" "
      "[keyword-case]\n"}},
    // Numbers are compared as the game reads them: "01" is 1.
    {"SameScriptInTwoFiles",
     {{"a.cos", "scrp 1 2 3 4 stop endm\r\nscrp 1 2 3 5 stop\r\nendm\r\n"},
      {"b.cos", "scrp 01 2 3 5 outv 2 endm\r\n"}},
     {"b.cos:1:1: warning: event script 1 2 3 5 again (first at a.cos:2:1): the game keeps only "
      "the one installed last [duplicate-script]\n"}},
    {"BlocksOfTheInstallText",
     {{"x.cos", "loop\n doif 1 eq 1\n  outv 1\n ever\nsubr aaaa\n  esee 1 2 3 next\nretn\nendi\n"
                "else\nscrp 1 2 3 4 stop endm\n"}},
     {"x.cos:2:2: warning: \"doif\" is not closed by \"endi\" within the install text "
      "[open-block]\n",
      "x.cos:8:1: warning: \"endi\" closes no \"doif\" within the install text [open-block]\n",
      "x.cos:9:1: warning: \"else\" stands outside any \"doif\" within the install text "
      "[open-block]\n"}},
    // Counted per request: a block an event script leaves open is not closed by
    // the next script, and "ENDI" is "endi" to the game.
    {"BlocksOfEventScripts",
     {{"x.cos", "scrp 1 2 3 6\n doif 1 eq 1\n  reps 3 outv 1\n ENDI\nendm\n"
                "scrp 1 2 3 7\n enum 0 0 0\nendm\nscrp 1 2 3 8 next endm\n"}},
     {"x.cos:3:3: warning: \"reps\" is not closed by \"repe\" within the event script "
      "[open-block]\n",
      "x.cos:7:2: warning: \"enum\" is not closed by \"next\" within the event script "
      "[open-block]\n",
      "x.cos:9:14: warning: \"next\" closes no \"enum\", \"esee\", \"etch\", \"epas\" or \"econ\" "
      "within the event script [open-block]\n"}},
    {"RequestLongerThanTheEngineTakes",
     {{"x.cos", kTooLong}},
     {"x.cos:65536:10: warning: the event script is one request of 1120014 bytes, more than the "
      "1048567 the engine takes (the stand-in's default block): the text from here on does not "
      "fit [too-long]\n"}},
    {"CommentAfterCodeSwallowsTheNextLine",
     {{"x.cos", "inst\nsetv va00 1 * set it\nsetv va01 2\nscrp 1 2 3 7 stop endm\n"}},
     {"x.cos:2:13: warning: comment after code: the client joins the lines, so the game also "
      "reads line 3 as comment [comment-swallows]\n"}},
    {"TextOutsideEventScripts",
     {{"x.cos", "scrp 1 2 3 4 stop endm junk\r\nscrp 1 2 3 5 stop endm\r\nouts \"x\" endm\r\n "
                "trailing"}},
     {"x.cos:1:24: warning: text between event scripts is not sent [dropped-text]\n",
      "x.cos:3:1: warning: text before this \"endm\" is no event script: the client sends it to "
      "the game as a command, and the installation fails on the answer [no-scrp]\n",
      "x.cos:4:2: warning: text after the last \"endm\" is not sent [dropped-text]\n"}},
};

class CosCheck : public testing::TestWithParam<CheckCase>
{
};

TEST_P(CosCheck, FindsWhatBreaksTheAddOn)
{
    EXPECT_EQ(Check(GetParam().files), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, CosCheck, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& info)
                         { return string(info.param.name); });

TEST(CosCheckDemo, TheDemoAddOnIsClean)
{
    std::vector<std::pair<string, string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(DEMO_ADDON_PATH))
    {
        if (entry.path().extension() != ".cos")
            continue;
        wxString text;
        ASSERT_TRUE(zv::ReadCosFile(entry.path().string(), text));
        files.push_back({entry.path().filename().string(), zv::ToBytes(text)});
    }
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Check(files), std::vector<string>{});
}

} // namespace
