#include "platform/text_bytes.h"
#include "scripts/cos_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using std::string;

struct SplitCase
{
    const char* name;
    string file;
    string install;
    string event;
    string remove;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c)
{
    return os << c.name;
}

// Strings with embedded NULs need their length spelled out.
string Bytes(const char* data, size_t size)
{
    return string(data, size);
}

const SplitCase kSplitCases[] = {
    // Comment removal.
    {"LastLineWithoutBreakSurvivesCommentRemoval", "* header\r\nscrp 1 2 3 4\r\n  wait 1\r\nendm",
     "", "scrp 1 2 3 4    wait 1  endm", ""},
    {"CommentLinesVanishAndStarLaterInLineStays",
     "inst\r\n   * indented comment\r\n*top comment\r\n  outs \"a*b\"\r\n\tsetv va00 1\r\n",
     "inst  outs \"a*b\" \tsetv va00 1", "", ""},
    {"LineWithStarLosesItsCarriageReturnsEvenInsideAString", "outs \"a*\r\nb\"\r\n",
     "outs \"a*\nb\"", "", ""},
    {"FileWithoutStarKeepsCarriageReturnsInsideStrings", "outs \"a\r\nb\"\r\n", "outs \"a\r\nb\"",
     "", ""},
    {"CommentsOnly", "* one\r\n   * two\n\t*", "", "", ""},
    {"CommentAfterNulIsNotSeen", Bytes("outs \"a\r\nb\"\0* x", 15), "outs \"a\r\nb\"", "", ""},

    // Leading junk.
    {"ByteOrderMarkDigitsAndBlanksBeforeFirstLetter", "\xEF\xBB\xBF  123 ;;\r\n\xC0 new: simp",
     "new: simp", "", ""},
    {"EmptyFile", "", "", "", ""},
    {"NoLetterAtAll", "123 !? \r\n\xE9\xFF", "", "", ""},
    {"TextEndsAtFirstNul", Bytes("inst\0scrp 1 2 3 4 endm", 22), "inst", "", ""},

    // The split and the framing.
    {"FullLayoutWithAllFramingWords",
     "iscr\n  new: simp 2 15 1000 \"a\" 1 0 0\nendm\n"
     "scrp 2 15 1000 9\n  outv 1\nendm\nscrp 2 15 1000 10 outv 2 endm\n"
     "rscr\n  enum 2 15 1000 kill targ next\nendm\n",
     "   new: simp 2 15 1000 \"a\" 1 0 0 ",
     "scrp 2 15 1000 9   outv 1 endm scrp 2 15 1000 10 outv 2 endm",
     "   enum 2 15 1000 kill targ next "},
    {"IscrWithoutEndmLosesLastFourCharactersAnyway", "iscr new: simp 1 2 3\nscrp 1 2 3 4 endm",
     " new: simp 1", "scrp 1 2 3 4 endm", ""},
    {"IscrFollowedByFewerThanFourCharactersKeepsThem", "iscrab scrp", "ab", "scrp", ""},
    {"IscrFollowedByExactlyFourCharacters", "iscrendm", "", "", ""},
    {"RscrWithoutEndmLosesOnlyRscr", "inst\nscrp 1 2 3 4 endm\nrscr kill targ", "inst",
     "scrp 1 2 3 4 endm", " kill targ"},
    {"RemoveTrailerInCapitals", "x scrp 1 2 3 4 endm rscr kill targ ENDM", "x", "scrp 1 2 3 4 endm",
     " kill targ "},
    {"RemoveTrailerInMixedCase", "x scrp 1 2 3 4 endm rscr kill targ EnDm", "x",
     "scrp 1 2 3 4 endm", " kill targ "},
    {"RemovePartOnlyRscrAndEndm", "x scrp 1 2 3 4 endm rscrENDM", "x", "scrp 1 2 3 4 endm", ""},
    {"KeywordsInCapitalsAreNotRecognised", "ISCR inst ENDM SCRP 1 2 3 4 endm RSCR kill targ",
     "ISCR inst ENDM SCRP 1 2 3 4 endm RSCR kill targ", "", ""},
    {"RscrInCapitalsStaysInEventPart", "iscr inst endm scrp 1 2 3 4 endm RSCR kill targ endm",
     " inst ", "scrp 1 2 3 4 endm RSCR kill targ endm", ""},
    {"RscrWithoutScrpStaysInInstallPart", "inst\nrscr kill targ endm\n", "inst rscr kill targ endm",
     "", ""},
    {"RscrBeforeScrpBelongsToInstallPart", "a rscr b scrp 1 2 3 4 endm rscr c", "a rscr b",
     "scrp 1 2 3 4 endm", " c"},
    {"SecondRscrBelongsToRemovePart", "scrp x rscr a rscr b endm", "", "scrp x", " a rscr b "},
    {"ScrpInsideAStringEndsTheInstallPart", "new: simp \"scrp\" 1\nscrp 1 2 3 4 endm",
     "new: simp \"", "scrp\" 1 scrp 1 2 3 4 endm", ""},
    {"KeywordsInsideWordsCount", "descrpt rscrx", "de", "scrpt", "x"},

    // Line joining through the parts.
    {"MultiLineStringKeepsItsBreaks", "outs \"one\ntwo\r\nthree\"\nwait 1",
     "outs \"one\ntwo\r\nthree\" wait 1", "", ""},
    {"EscapedQuoteDoesNotEndAString", "outs \"a \\\"b\r\nc\"\r\nd", "outs \"a \\\"b\r\nc\"  d", "",
     ""},
    {"EscapedQuoteDirectlyBeforeClosingQuote", "outs \"x\\\"\"\r\nouts \"p\r\nq\"",
     "outs \"x\\\"\"  outs \"p\r\nq\"", "", ""},
    {"UnterminatedStringLosesItsBreaks", "outs \"abc\r\ndef\r\n", "outs \"abc  def", "", ""},
    {"UnterminatedStringAfterAClosedOne", "a \"x\ny\" b \"c\nd", "a \"x\ny\" b \"c d", "", ""},
    {"TabsAndRunsOfBlanksStay", "inst\t\t a  b\v\f", "inst\t\t a  b", "", ""},

    // Bytes above 127 are neither letters nor blanks.
    {"HighBytesAreNotBlanks", "inst\xA0\x85 outs \"\xE9\xFF\"\xA0",
     "inst\xA0\x85 outs \"\xE9\xFF\"\xA0", "", ""},
};

class SplitCosTextTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitCosTextTest, GivesThreeParts)
{
    const SplitCase& c = GetParam();
    // Stale outputs show whether they are emptied before use.
    wxString install = "stale";
    wxString event = "stale";
    wxString remove = "stale";
    zv::SplitCosText(zv::FromBytes(c.file), install, event, remove);
    EXPECT_EQ(zv::ToBytes(install), c.install);
    EXPECT_EQ(zv::ToBytes(event), c.event);
    EXPECT_EQ(zv::ToBytes(remove), c.remove);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitCosTextTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info)
                         { return string(info.param.name); });

// Each character of a part is the file's byte at its origin, or a blank where
// the file had a line break outside a string; and the parts are the same texts
// the untraced cut gives.
TEST_P(SplitCosTextTest, TracedPartsPointAtTheirBytes)
{
    const SplitCase& c = GetParam();
    const zv::CosParts parts = zv::SplitCosText(zv::TracedText(zv::FromBytes(c.file), 7));
    const std::pair<const zv::TracedText*, string> expected[] = {
        {&parts.install, c.install}, {&parts.event, c.event}, {&parts.remove, c.remove}};
    for (const auto& [part, text] : expected)
    {
        EXPECT_EQ(zv::ToBytes(part->Text()), text);
        for (size_t i = 0; i < part->Length(); ++i)
        {
            const zv::Origin origin = part->At(i);
            ASSERT_EQ(origin.file, 7u) << i;
            ASSERT_LT(origin.offset, c.file.size()) << i;
            const char byte = c.file[origin.offset];
            const char got = static_cast<char>(part->Text()[i].GetValue());
            EXPECT_TRUE(got == byte || (got == ' ' && (byte == '\n' || byte == '\r')))
                << "character " << i << " of \"" << text << "\" from offset " << origin.offset;
        }
    }
}

TEST(SplitCosTextTest, OutputAliasingTheInputIsSafe)
{
    wxString text = "inst scrp 1 2 3 4 endm rscr kill";
    wxString event;
    wxString remove;
    zv::SplitCosText(text, text, event, remove);
    EXPECT_EQ(text, "inst");
    EXPECT_EQ(event, "scrp 1 2 3 4 endm");
    EXPECT_EQ(remove, " kill");
}

struct JoinCase
{
    const char* name;
    string text;
    string joined;
};

std::ostream& operator<<(std::ostream& os, const JoinCase& c)
{
    return os << c.name;
}

const JoinCase kJoinCases[] = {
    {"EachBreakBecomesOneBlank", "a\r\nb\n\tc\r", "a  b \tc "},
    {"NothingIsTrimmed", "\n a \n", "  a  "},
    {"BreaksInsideStringStay", "\"x\ny\"\n", "\"x\ny\" "},
    {"LoneQuoteAtEnd", "\n\"", " \""},
    {"EscapedQuoteBeforeBreak", "\"a\\\"\n\"\n", "\"a\\\"\n\" "},
    // A backslash pair still escapes the quote after it: the quote counts as
    // escaped whenever a backslash stands before it.
    {"BackslashPairBeforeQuote", "\"a\\\\\"\r\n\"b\"\n", "\"a\\\\\"\r\n\"b\" "},
    {"Empty", "", ""},
};

class JoinScriptLinesTest : public testing::TestWithParam<JoinCase>
{
};

TEST_P(JoinScriptLinesTest, JoinsOutsideStrings)
{
    wxString text = zv::FromBytes(GetParam().text);
    zv::JoinScriptLines(text);
    EXPECT_EQ(zv::ToBytes(text), GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinScriptLinesTest, testing::ValuesIn(kJoinCases),
                         [](const testing::TestParamInfo<JoinCase>& info)
                         { return string(info.param.name); });

} // namespace
