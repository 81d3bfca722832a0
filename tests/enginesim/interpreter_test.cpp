// The CAOS interpreter: values, variables, blocks, output and error replies.
#include "enginesim_support.h"

using enginesim::Engine;
using enginesim::Reply;
using estest::Case;

namespace
{

class Replies : public ::testing::TestWithParam<Case>
{
};

TEST_P(Replies, TextGivesReply)
{
    Engine engine;
    Reply r = engine.Execute(std::string(GetParam().caos));
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Interpreter, Replies,
    ::testing::Values(
        Case{"outv 1", "1"}, Case{"outv -7", "-7"}, Case{"outv 1.5", "1.500000"}, Case{"outv -0.25", "-0.250000"},
        Case{"outv va99", "0"}, Case{"OUTV 2 Outs \"x\"", "2x"},
        Case{"setv va00 7 divv va00 2 outv va00", "3"}, Case{"setv va00 -7 divv va00 2 outv va00", "-3"},
        Case{"setv va00 7 divv va00 2.0 outv va00", "3.500000"}, Case{"setv va00 7 modv va00 4 outv va00", "3"},
        Case{"setv va00 3 mulv va00 4 subv va00 2 addv va00 0.5 outv va00", "10.500000"},
        Case{"setv va00 2147483647 addv va00 1 outv va00", "-2147483648"},
        Case{"setv va00 5 negv va00 outv va00", "-5"},
        Case{"sets va00 \"ab\" adds va00 \"cd\" outs va00", "abcd"},
        Case{"outs \"a\"outs \"b\"", "ab"}, Case{"outs \"q\\\"x\\\\y\"", "q\"x\\y"},
        Case{"outs \"\"", ""}, Case{"* a comment\noutv 1 * another\n", "1"},
        Case{"outs vtos 5 outs vtos 0.5", "50.500000"},
        Case{"setv va01 0 reps 5 addv va01 2 repe outv va01", "10"},
        Case{"reps 0 outv 1 repe outs \"-\"", "-"},
        Case{"setv va00 0 loop addv va00 1 untl va00 ge 4 outv va00", "4"},
        Case{"setv va00 0 loop addv va00 1 doif va00 eq 3 outv va00 stop endi ever outv 9", "3"},
        Case{"setv va00 2 doif va00 eq 1 outv 1 elif va00 eq 2 outv 2 elif va00 eq 2 outv 3 else outv 4 endi", "2"},
        Case{"doif 1 eq 2 outv 1 elif 1 eq 3 outv 2 else outv 3 endi", "3"},
        Case{"doif 1 eq 1 doif 2 eq 3 outv 1 else outv 2 endi outv 3 endi", "23"},
        Case{"doif 1 eq 1 and 2 eq 3 outv 1 else outv 0 endi", "0"},
        Case{"doif 1 eq 2 or 2 eq 2 outv 1 endi", "1"},
        // and/or bind left to right, without precedence: (T or F) and F
        Case{"doif 1 eq 1 or 1 eq 2 and 1 eq 2 outv 1 else outv 0 endi", "0"},
        Case{"doif 1 = 1 and 1 <> 2 and 2 > 1 and 1 < 2 and 2 >= 2 and 2 <= 2 outv 1 endi", "1"},
        Case{"doif 1 ne 1 or 1 gt 2 or 2 lt 1 or 1 ge 2 or 2 le 1 outv 1 else outv 0 endi", "0"},
        Case{"doif 1 eq 1.0 and 0.5 lt 1 outv 1 endi", "1"},
        Case{"doif \"abc\" eq \"abc\" and \"abc\" lt \"abd\" and \"\" ne \"x\" outv 1 endi", "1"},
        Case{"seta va00 null doif va00 eq null outv 1 endi", "1"},
        Case{"sets game \"s\" \"x\" outs game \"s\" setv game \"S\" 2 outv game \"S\" outs game \"s\"", "x2x"},
        Case{"outv game \"never set\"", "0"},
        Case{"new: simp 1 2 3 \"spr\" 1 0 500 setv ov05 9 outv ov05 outv fmly outv gnus outv spcs", "9123"},
        Case{"new: simp 1 2 3 \"spr\" 1 0 500 seta va00 targ targ null targ va00 outv spcs", "3"},
        Case{"new: simp 1 2 3 \"s\" 1 0 0 new: simp 1 2 4 \"s\" 1 0 0 new: simp 1 5 3 \"s\" 1 0 0 "
             "outv totl 1 2 0 outv totl 0 0 3 outv totl 0 0 0",
             "223"},
        Case{"new: simp 1 2 3 \"s\" 1 0 0 setv ov00 1 new: simp 1 2 4 \"s\" 1 0 0 setv ov00 2 "
             "setv va00 0 enum 1 2 0 addv va00 ov00 next outv va00",
             "3"},
        Case{"new: simp 1 2 3 \"s\" 1 0 0 targ null rtar 1 2 3 outv spcs rtar 9 9 9 doif targ eq null outv 0 endi",
             "30"},
        Case{"inst slow outv 1", "1"},
        Case{"outv rand 4 4", "4"}));

class Errors : public ::testing::TestWithParam<Case>
{
};

// caos, and a part of the error text that names the fault.
TEST_P(Errors, TextGivesErrorReply)
{
    Engine engine;
    Reply r = engine.Execute(std::string(GetParam().caos));
    EXPECT_TRUE(r.error) << r.text;
    EXPECT_NE(r.text.find(GetParam().reply), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find('\n'), std::string::npos) << "one line: " << r.text;
}

INSTANTIATE_TEST_SUITE_P(
    Interpreter, Errors,
    ::testing::Values(Case{"frob 1", "Unknown command \"frob\" at word 1"},
                      Case{"outv 1 hist nope \"x\"", "Unknown command \"hist nope\""},
                      Case{"outv wnam", "Wrong argument type for \"outv\" at word 2: expected a number, got a string"},
                      Case{"outv \"test\"", "expected a number, got a string"},
                      Case{"outs 3", "expected a string"},
                      Case{"setv 3 4", "expected a variable"},
                      Case{"sets va00 \"x\" outv va00", "expected a number, got a string"},
                      Case{"seta va00 null addv va00 1", "not a number"},
                      Case{"targ null outv chem 215", "Invalid target"},
                      Case{"new: simp 1 2 3 \"s\" 1 0 0 outv tage", "the target is not a creature"},
                      Case{"targ null setv ov00 1", "Invalid target"},
                      Case{"kill null", "Invalid agent"},
                      Case{"doif 1 eq 1 outv 1", "Unterminated block: \"doif\" at word 1 has no \"endi\""},
                      Case{"loop outv 1", "\"loop\" at word 1 has no \"untl\""},
                      Case{"reps 2 outv 1", "\"reps\" at word 1 has no \"repe\""},
                      Case{"enum 0 0 0 outv 1", "\"enum\" at word 1 has no \"next\""},
                      Case{"outv 1 endi", "closes no open block"},
                      Case{"outs \"abc", "Unterminated string literal"},
                      Case{"setv va00 1 divv va00 0", "Division by zero"},
                      Case{"doif 1 eq \"a\" outv 1 endi", "Cannot compare an integer with a string"},
                      Case{"doif 1 xx 1 outv 1 endi", "Expected a comparison"},
                      Case{"outv", "Unexpected end of text"},
                      Case{"wnam", "is a value, not a command"},
                      Case{"outs dead", "is a command, not a value"},
                      Case{"outv chem 1", "Invalid target"},
                      Case{"loop ever", "endless loop"},
                      Case{"zvsim fault \"delay\" 5", "no transport"}));

TEST(InterpreterErrors, WorldKeepsWhatRanBeforeARunTimeError)
{
    Engine engine;
    Reply r = engine.Execute(std::string("setv game \"a\" 1 outv 5 targ null setv ov00 1 setv game \"a\" 2"));
    ASSERT_TRUE(r.error);
    // The output before the error is not part of the reply: the reply is the error.
    EXPECT_EQ(r.text.find('5'), std::string::npos);
    EXPECT_EQ(engine.Execute(std::string("outv game \"a\"")).text, "1");
}

TEST(InterpreterErrors, TextThatDoesNotParseRunsNothing)
{
    Engine engine;
    ASSERT_TRUE(engine.Execute(std::string("setv game \"b\" 1 frob")).error);
    EXPECT_EQ(engine.Execute(std::string("outv game \"b\"")).text, "0");
}

TEST(InterpreterErrors, EnginePassesErrorsAsRepliesNotEscapes)
{
    Engine engine;
    EXPECT_TRUE(engine.Execute(std::string("\"")).error);
    EXPECT_FALSE(engine.Execute(std::string("")).error);
    EXPECT_EQ(engine.Execute(std::string("   ")).text, "");
}

TEST(InterpreterBytes, NonAsciiBytesPassUnchanged)
{
    Engine engine;
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '"' && b != '\\')
            all += static_cast<char>(b);
    Reply r = engine.Execute("sets game \"" + all + "\" \"" + all + "\" outs game \"" + all + "\"");
    ASSERT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, all);
}

TEST(InterpreterBytes, KeywordsIgnoreCaseButStringsAndGameVariablesDoNot)
{
    Engine engine;
    EXPECT_EQ(engine.Execute(std::string("SETV GAME \"Mark\" 1 OUTV game \"Mark\" OUTV GAME \"mark\"")).text, "10");
}

// A killed agent reads as null; enum survives killing what it walks over.
TEST(InterpreterAgents, KillInsideEnumAndStaleReferences)
{
    Engine engine;
    Reply r = engine.Execute(std::string(
        "reps 3 new: simp 2 15 1000 \"z\" 1 0 0 repe seta va00 targ enum 2 15 1000 kill targ next "
        "outv totl 2 15 1000 doif va00 eq null outv 1 endi"));
    ASSERT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, "01");
}

} // namespace
