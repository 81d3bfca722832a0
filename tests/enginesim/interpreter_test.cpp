// The CAOS interpreter: values, variables, blocks, output and error replies.
#include "enginesim_support.h"

#include <thread>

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

// Each text is a script of its own: its variables start at zero.
TEST(Variables, DoNotCarryOverToTheNextText)
{
    Engine engine;
    ASSERT_FALSE(engine.Execute(std::string("setv va07 3 outv va07")).error);
    EXPECT_EQ(engine.Execute(std::string("outv va07")).text, "0");
}

INSTANTIATE_TEST_SUITE_P(
    Interpreter, Replies,
    ::testing::Values(
        Case{"integer", "outv 1", "1"}, Case{"negative", "outv -7", "-7"},
        Case{"float", "outv 1.5", "1.500000"}, Case{"negative_float", "outv -0.25", "-0.250000"},
        Case{"unset_variable", "outv va99", "0"},
        Case{"unset_beside_set_variable", "setv va00 5 outv va99 outv va00", "05"},
        Case{"keywords_ignore_case", "OUTV 2 Outs \"x\"", "2x"},
        Case{"divv_toward_zero", "setv va00 7 divv va00 2 outv va00", "3"},
        Case{"divv_negative_toward_zero", "setv va00 -7 divv va00 2 outv va00", "-3"},
        Case{"divv_by_float", "setv va00 7 divv va00 2.0 outv va00", "3.500000"},
        Case{"modv", "setv va00 7 modv va00 4 outv va00", "3"},
        Case{"float_spreads", "setv va00 3 mulv va00 4 subv va00 2 addv va00 0.5 outv va00",
             "10.500000"},
        Case{"integers_wrap", "setv va00 2147483647 addv va00 1 outv va00", "-2147483648"},
        Case{"negv", "setv va00 5 negv va00 outv va00", "-5"},
        Case{"adds", "sets va00 \"ab\" adds va00 \"cd\" outs va00", "abcd"},
        Case{"vtos", "outs vtos 5 outs vtos 0.5", "50.500000"},
        Case{"reps", "setv va01 0 reps 5 addv va01 2 repe outv va01", "10"},
        Case{"reps_zero", "reps 0 outv 1 repe outs \"-\"", "-"},
        Case{"loop_untl", "setv va00 0 loop addv va00 1 untl va00 ge 4 outv va00", "4"},
        Case{"stop_ends_loop_ever",
             "setv va00 0 loop addv va00 1 doif va00 eq 3 outv va00 stop endi ever outv 9", "3"},
        Case{"elif_first_match",
             "setv va00 2 doif va00 eq 1 outv 1 elif va00 eq 2 outv 2 elif va00 eq 2 outv 3 else "
             "outv 4 endi",
             "2"},
        Case{"else", "doif 1 eq 2 outv 1 elif 1 eq 3 outv 2 else outv 3 endi", "3"},
        Case{"nested_doif", "doif 1 eq 1 doif 2 eq 3 outv 1 else outv 2 endi outv 3 endi", "23"},
        Case{"and", "doif 1 eq 1 and 2 eq 3 outv 1 else outv 0 endi", "0"},
        Case{"or", "doif 1 eq 2 or 2 eq 2 outv 1 endi", "1"},
        // and/or bind left to right, without precedence: (T or F) and F
        Case{"and_or_left_to_right", "doif 1 eq 1 or 1 eq 2 and 1 eq 2 outv 1 else outv 0 endi",
             "0"},
        Case{"symbol_operators",
             "doif 1 = 1 and 1 <> 2 and 2 > 1 and 1 < 2 and 2 >= 2 and 2 <= 2 outv 1 endi", "1"},
        Case{"word_operators",
             "doif 1 ne 1 or 1 gt 2 or 2 lt 1 or 1 ge 2 or 2 le 1 outv 1 else outv 0 endi", "0"},
        Case{"integer_with_float", "doif 1 eq 1.0 and 0.5 lt 1 outv 1 endi", "1"},
        // Numbers compare as floats, integers too: 2^24 + 1 cannot be told from 2^24.
        Case{"numbers_compare_as_floats", "doif 16777217 eq 16777216 outv 1 else outv 0 endi", "1"},
        Case{"large_integers_not_ordered", "doif 16777217 gt 16777216 outv 1 else outv 0 endi",
             "0"},
        Case{"variables_compare_as_floats",
             "setv va00 2147483647 setv va01 2147483646 doif va00 eq va01 outv 1 endi outv va00",
             "12147483647"},
        Case{"strings_bytewise",
             "doif \"abc\" eq \"abc\" and \"abc\" lt \"abd\" and \"\" ne \"x\" outv 1 endi", "1"},
        Case{"null_agent", "seta va00 null doif va00 eq null outv 1 endi", "1"},
        Case{"game_variables_case_sensitive",
             "sets game \"s\" \"x\" outs game \"s\" setv game \"S\" 2 outv game \"S\" outs game "
             "\"s\"",
             "x2x"},
        Case{"unset_game_variable", "outv game \"never set\"", "0"},
        Case{"ov_variables",
             "new: simp 1 2 3 \"spr\" 1 0 500 setv ov05 9 outv ov05 outv fmly outv gnus outv spcs",
             "9123"},
        Case{"targ_round_trip",
             "new: simp 1 2 3 \"spr\" 1 0 500 seta va00 targ targ null targ va00 outv spcs", "3"},
        Case{"totl",
             "new: simp 1 2 3 \"s\" 1 0 0 new: simp 1 2 4 \"s\" 1 0 0 new: simp 1 5 3 \"s\" 1 0 0 "
             "outv totl 1 2 0 outv totl 0 0 3 outv totl 0 0 0",
             "223"},
        Case{"enum_sums",
             "new: simp 1 2 3 \"s\" 1 0 0 setv ov00 1 new: simp 1 2 4 \"s\" 1 0 0 setv ov00 2 "
             "setv va00 0 enum 1 2 0 addv va00 ov00 next outv va00",
             "3"},
        // The engine walks newest first and leaves the target at the owner: null for an injected
        // text.
        Case{"enum_newest_first",
             "new: simp 1 2 1 \"s\" 1 0 0 new: simp 1 2 2 \"s\" 1 0 0 new: simp 1 2 3 \"s\" 1 0 0 "
             "enum 1 2 0 outv spcs next",
             "321"},
        Case{"enum_target_after_is_null",
             "new: simp 1 2 1 \"s\" 1 0 0 enum 1 2 0 next doif targ eq null outv 1 endi", "1"},
        // An agent killed during the walk is still visited (it reads as null here).
        Case{"enum_visits_killed",
             "new: simp 1 2 1 \"s\" 1 0 0 seta va01 targ new: simp 1 2 2 \"s\" 1 0 0 "
             "new: simp 1 2 3 \"s\" 1 0 0 setv va00 0 enum 1 2 0 addv va00 1 "
             "doif va00 eq 1 kill va01 endi next outv va00 outv totl 1 2 0",
             "32"},
        Case{"rtar",
             "new: simp 1 2 3 \"s\" 1 0 0 targ null rtar 1 2 3 outv spcs rtar 9 9 9 doif targ eq "
             "null outv 0 endi",
             "30"},
        Case{"inst_slow", "inst slow outv 1", "1"}, Case{"rand_one_value", "outv rand 4 4", "4"},
        // Strings and words as the engine's lexer cuts them.
        Case{"string_ends_at_quote", "outs \"a\"outs \"b\"", "ab"},
        Case{"drone_query_join", "outs \";\"doif 1 eq 1 outs \"x\" endi", ";x"},
        Case{"escapes", "outs \"q\\\"x\\\\y\\'z\\n\\r\\t.\"", "q\"x\\y'z\n\r\t."},
        Case{"empty_string", "outs \"\"", ""},
        Case{"comments", "* a comment\noutv 1 * another\n", "1"},
        Case{"blanks_between_words", "outv\t1\r\nouts\n\"x\"", "1x"},
        // The questions community tools ask first.
        Case{"gnam", "outs gnam", "Docking Station"}, Case{"vmjr", "outv vmjr", "2"},
        Case{"vmnr", "outv vmnr", "0"},
        Case{
            "modu", "outs modu",
            "engine-sim 2.0 (Zorvani engine stand-in; CAOS subset, no display, sound or network)"}),
    estest::ByName());

class Errors : public ::testing::TestWithParam<Case>
{
};

// caos, and a part of the error text's first line that names the fault.
TEST_P(Errors, TextGivesErrorReply)
{
    Engine engine;
    Reply r = engine.Execute(std::string(GetParam().caos));
    EXPECT_TRUE(r.error) << r.text;
    EXPECT_NE(r.text.substr(0, r.text.find('\n')).find(GetParam().reply), std::string::npos)
        << r.text;
}

INSTANTIATE_TEST_SUITE_P(
    Interpreter, Errors,
    ::testing::Values(
        Case{"unknown_command", "frob 1", "Unknown command \"frob\" at word 1"},
        Case{"unknown_second_word", "outv 1 hist nope \"x\"", "Unknown command \"hist nope\""},
        Case{"string_for_number", "outv wnam",
             "Wrong argument type for \"outv\" at word 2: expected a number, got a string"},
        Case{"string_literal_for_number", "outv \"test\"", "expected a number, got a string"},
        Case{"number_for_string", "outs 3", "expected a string"},
        Case{"not_a_variable", "setv 3 4", "expected a variable"},
        Case{"variable_holds_string", "sets va00 \"x\" outv va00",
             "expected a number, got a string"},
        Case{"variable_holds_agent", "seta va00 null addv va00 1", "not a number"},
        Case{"no_target", "targ null outv chem 215", "Invalid target"},
        Case{"target_not_a_creature", "new: simp 1 2 3 \"s\" 1 0 0 outv tage",
             "the target is not a creature"},
        Case{"ov_without_target", "targ null setv ov00 1", "Invalid target"},
        Case{"kill_null", "kill null", "Invalid agent"},
        Case{"doif_without_endi", "doif 1 eq 1 outv 1",
             "Unterminated block: \"doif\" at word 1 has no \"endi\""},
        Case{"loop_without_untl", "loop outv 1", "\"loop\" at word 1 has no \"untl\""},
        Case{"reps_without_repe", "reps 2 outv 1", "\"reps\" at word 1 has no \"repe\""},
        Case{"enum_without_next", "enum 0 0 0 outv 1", "\"enum\" at word 1 has no \"next\""},
        Case{"stray_endi", "outv 1 endi", "closes no open block"},
        Case{"division_by_zero", "setv va00 1 divv va00 0", "Division by zero"},
        Case{"number_with_string", "doif 1 eq \"a\" outv 1 endi",
             "Cannot compare an integer with a string"},
        Case{"bad_operator", "doif 1 xx 1 outv 1 endi", "Expected a comparison"},
        Case{"missing_argument", "outv", "Unexpected end of text"},
        Case{"value_as_command", "wnam", "is a value, not a command"},
        Case{"command_as_value", "outs dead", "is a command, not a value"},
        Case{"chem_without_target", "outv chem 1", "Invalid target"},
        Case{"endless_loop", "loop ever", "Stopped after 20000000 commands"},
        Case{"fault_without_transport", "zvsim fault \"delay\" 5", "no transport"},
        // Strings and words as the engine's lexer cuts them.
        Case{"unterminated_string", "outs \"abc", "Unterminated string literal"},
        Case{"raw_line_feed_in_string", "outs \"a\nb\"",
             "Raw line feed in the string literal at word 2"},
        Case{"raw_tab_in_string", "outs \"a\tb\"", "Raw tab in the string literal"},
        Case{"raw_carriage_return_in_string", "outs \"a\rb\"",
             "Raw carriage return in the string literal"},
        Case{"unknown_escape", "outs \"\\q\"", "Unknown escape \"\\q\""},
        Case{"word_runs_to_a_blank", "outs\"x\"", "Unknown command \"outs\"x\"\""},
        Case{"script_text_in_command_form", "scrp 1 2 3 4 outv 1", "Unknown command \"scrp\""}),
    estest::ByName());

// Error replies take the engine's shape: the message, then the line of the
// text around the fault with "{@}" where it is.
class ErrorShape : public ::testing::TestWithParam<Case>
{
};

TEST_P(ErrorShape, MessageThenExcerptWithMarker)
{
    Engine engine;
    Reply r = engine.Execute(std::string(GetParam().caos));
    ASSERT_TRUE(r.error);
    const std::size_t lineBreak = r.text.find('\n');
    ASSERT_NE(lineBreak, std::string::npos) << r.text;
    EXPECT_EQ(r.text.substr(lineBreak + 1), GetParam().reply) << r.text;
}

INSTANTIATE_TEST_SUITE_P(
    Interpreter, ErrorShape,
    ::testing::Values(
        Case{"parse_error_at_its_word", "outv 1 frob 2", "outv 1 {@}frob 2"},
        Case{"run_time_error_at_its_word", "setv va00 1 outv va00 targ null outv chem 215",
             "setv va00 1 outv va00 targ null outv {@}chem 215"},
        Case{"missing_closer_at_the_opener", "outv 1 doif 1 eq 1 outv 2",
             "outv 1 {@}doif 1 eq 1 outv 2"},
        Case{"missing_argument_at_the_end", "outv 1 outv", "outv 1 outv{@}"},
        Case{"raw_line_feed_at_its_byte", "outs \"a\nb\"", "outs \"a{@}"},
        Case{"only_the_line_of_the_fault", "outv 1\nouts 3\noutv 2", "outs {@}3"},
        Case{"long_lines_cut_to_a_window",
             "outs \"0123456789012345678901234567890123456789012345678901234567890123456789\" frob "
             "outs \"0123456789012345678901234567890123456789012345678901234567890123456789\"",
             "...23456789012345678901234567890123456789\" {@}frob outs "
             "\"01234567890123456789012345678..."}),
    estest::ByName());

TEST(InterpreterErrors, WorldKeepsWhatRanBeforeARunTimeError)
{
    Engine engine;
    Reply r = engine.Execute(
        std::string("setv game \"a\" 1 outv 5 targ null setv ov00 1 setv game \"a\" 2"));
    ASSERT_TRUE(r.error);
    // The output before the error is not part of the reply: the reply is the error.
    EXPECT_EQ(r.text.rfind("Invalid target", 0), 0u) << r.text;
    EXPECT_EQ(engine.Execute(std::string("outv game \"a\"")).text, "1");
}

TEST(InterpreterErrors, TextThatDoesNotParseRunsNothing)
{
    Engine engine;
    ASSERT_TRUE(engine.Execute(std::string("setv game \"b\" 1 frob")).error);
    ASSERT_TRUE(engine.Execute(std::string("setv game \"b\" 1 outs \"a\nb\"")).error);
    EXPECT_EQ(engine.Execute(std::string("outv game \"b\"")).text, "0");
}

// Each level of nesting is a call deeper in the parser and the interpreter, so
// a text nested beyond any script's need is refused instead of ending the
// engine on a full stack.
TEST(InterpreterErrors, NestingTooDeepIsAnErrorNotACrash)
{
    auto repeat = [](const std::string& part, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    struct
    {
        std::string caos;
        bool error;
        const char* reply;
    } cases[] = {
        {repeat("reps 1 ", 100) + "outv 7 " + repeat("repe ", 100), false, "7"},
        {repeat("doif 1 eq 1 ", 100) + "outv 8 " + repeat("endi ", 100), false, "8"},
        {repeat("reps 1 ", 100000) + "outv 1 " + repeat("repe ", 100000), true,
         "Nested too deep at word"},
        {repeat("loop ", 100000), true, "Nested too deep at word"},
        {"outv " + repeat("game ", 100000) + "\"x\"", true, "Nested too deep at word"},
    };
    Engine engine;
    for (const auto& c : cases)
    {
        Reply r = engine.Execute(c.caos);
        EXPECT_EQ(r.error, c.error) << c.caos.substr(0, 40);
        EXPECT_EQ(r.text.rfind(c.reply, 0), 0u) << r.text.substr(0, 200);
    }
    enginesim::Request script;
    script.scriptForm = true;
    script.text = "scrp 1 2 3 4\n" + repeat("enum 0 0 0 ", 100000);
    Reply r = engine.Execute(script);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.text.rfind("Nested too deep at word", 0), 0u) << r.text.substr(0, 200);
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
        if (b != '"' && b != '\\' && b != '\n' && b != '\r' && b != '\t')
            all += static_cast<char>(b);
    Reply r = engine.Execute("sets game \"" + all + "\" \"" + all + "\" outs game \"" + all + "\"");
    ASSERT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, all);
}

TEST(InterpreterBytes, EscapedNulIsAByteOfTheString)
{
    Engine engine;
    Reply r = engine.Execute(std::string("outs \"a\\0b\""));
    ASSERT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, std::string("a\0b", 3));
}

TEST(InterpreterBytes, KeywordsIgnoreCaseButStringsAndGameVariablesDoNot)
{
    Engine engine;
    EXPECT_EQ(
        engine.Execute(std::string("SETV GAME \"Mark\" 1 OUTV game \"Mark\" OUTV GAME \"mark\""))
            .text,
        "10");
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

// Each engine draws from its own generator, seeded by its scenario.
TEST(InterpreterRandom, SameSeedSameDrawsAndEnginesDoNotShare)
{
    const std::string draws = "reps 8 outv rand 0 1000000 outs \" \" repe";
    Engine a, b;
    estest::Load(a, R"({"randomSeed": 99})");
    estest::Load(b, R"({"randomSeed": 99})");
    const std::string first = a.Execute(draws).text;
    // Drawing from another engine in between changes nothing here.
    Engine other;
    other.Execute(draws);
    EXPECT_EQ(b.Execute(draws).text, first);
    Engine c;
    estest::Load(c, R"({"randomSeed": 100})");
    EXPECT_NE(c.Execute(draws).text, first);
}

// The budget only keeps the stand-in safe; a scenario sets it, 0 lifts it as in the game.
TEST(InterpreterBudget, ScenarioSetsTheCommandBudget)
{
    Engine engine;
    estest::Load(engine, R"({"commandBudget": 100})");
    Reply r = engine.Execute(std::string("setv va00 0 reps 200 addv va00 1 repe"));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.text.rfind("Stopped after 100 commands", 0), 0u) << r.text;
    EXPECT_FALSE(engine.Execute(std::string("setv va00 0 reps 40 addv va00 1 repe")).error);

    std::string error;
    EXPECT_FALSE(engine.LoadScenarioText(R"({"commandBudget": -1})", error));
}

TEST(InterpreterBudget, WithoutBudgetARunawayTextRunsUntilTheEngineIsAborted)
{
    Engine engine;
    estest::Load(engine, R"({"commandBudget": 0})");
    Reply r;
    std::thread runaway([&] { r = engine.Execute(std::string("loop ever")); });
    engine.Abort();
    runaway.join();
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.text.rfind("Stopped: the engine is shutting down", 0), 0u) << r.text;
}

} // namespace
