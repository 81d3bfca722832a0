// The world as the client sees it: the drone query, the virus test and kill,
// the marks, the creature history, script installation, an add-on's texts.
#include "enginesim_support.h"

#include <chrono>
#include <memory>

using enginesim::Engine;
using enginesim::Reply;
using enginesim::Request;
using namespace std::chrono_literals;

namespace
{

// One creature of every kind the drone list tells apart. Monikers are walked in
// byte order: "Drone-B" (upper case) first, "drone" before its longer
// "drone-a", "warp€" (a byte above 0x7F) last. The clock is stopped, so ages
// are what the scenario says.
const char kShip[] = R"({
  "world": "Test Ship",
  "clock": {"running": false},
  "creatures": [
    {"moniker": "drone-a", "name": "Idrel", "age": 72000, "chemicals": {"185": 1.0},
     "events": [{"type": 3}, {"type": 332, "text": "36000"}, {"type": 4}]},
    {"moniker": "Drone-B", "name": "Liëna", "age": 1200, "chemicals": {"185": 0.25, "215": 0.5}},
    {"moniker": "drone", "name": "", "age": 50000, "chemicals": {"185": 1.0},
     "events": [{"type": 3}, {"type": 332, "text": "20000"}, {"type": 7}]},
    {"moniker": "exported", "name": "Exporter", "events": [{"type": 3}, {"type": 5}]},
    {"moniker": "warp€", "name": "Ærin", "events": [{"type": 3}, {"type": 16}]},
    {"moniker": "nobody", "name": "Ghost", "body": false, "events": [{"type": 3}, {"type": 7}]},
    {"moniker": "ordinary", "name": "Norn", "age": 600, "chemicals": {"185": 0.0}},
    {"moniker": "ordinary-dead", "name": "Gone", "age": 600, "events": [{"type": 3}, {"type": 7}]}
  ]
})";

class ShipTest : public ::testing::Test
{
  protected:
    void SetUp() override { estest::Load(engine, kShip); }
    std::string Run(const std::string& caos)
    {
        Reply r = engine.Execute(caos);
        EXPECT_FALSE(r.error) << caos << " -> " << r.text;
        return r.text;
    }
    Engine engine;
};

TEST_F(ShipTest, DroneQueryReportsRecordsThenWorldAndCounts)
{
    // Worked out by hand from the scenario, in byte order of the monikers:
    // drones with a body give name, age and assimilation age; creatures without
    // one give -1 twice; every record ends with "state:last event type;" and the
    // moniker. The ordinary creatures give nothing. Living drones: Drone-B and
    // drone-a; other living creatures: ordinary.
    const std::string expected = std::string("Li\xEBna;1200;-1;3:3;Drone-B;") +
                                 ";50000;20000;5:7;drone;" + "Idrel;72000;36000;3:4;drone-a;" +
                                 "Exporter;-1;-1;4:5;exported;" + "Ghost;-1;-1;6:7;nobody;" +
                                 "\xC6rin;-1;-1;4:16;warp\x80;" + "Test Ship;2;1;";
    EXPECT_EQ(Run(estest::kDroneQuery), expected);
}

TEST_F(ShipTest, DroneQueryFollowsChangesToTheRunningWorld)
{
    Run("zvsim tick 1200");
    Run("targ mtoc \"drone-a\" dead");
    Run("zvsim crea \"new\" \"Neu\" 0 zvsim chem \"new\" 185 0.5 zvsim evnt \"new\" 332 \"0\"");
    Run("zvsim chem \"Drone-B\" 185 0");
    // "new" takes its place in byte order, not at the end.
    const std::string expected = std::string(";50000;20000;5:7;drone;") +
                                 "Idrel;73200;36000;5:7;drone-a;" + "Exporter;-1;-1;4:5;exported;" +
                                 "Neu;0;0;3:332;new;" + "Ghost;-1;-1;6:7;nobody;" +
                                 "\xC6rin;-1;-1;4:16;warp\x80;" + "Test Ship;1;2;";
    EXPECT_EQ(Run(estest::kDroneQuery), expected);
}

// The walk is a loop/untl, so its body runs once even for an empty history,
// with the moniker "": no such creature, and "hist type" of its event -1
// is an error, as in an engine. A world always has a history in the game.
TEST(DroneQuery, EmptyHistoryGivesAnErrorReply)
{
    Engine engine;
    estest::Load(engine, R"({"world": "Empty"})");
    enginesim::Reply r = engine.Execute(estest::kDroneQuery);
    EXPECT_TRUE(r.error);
    const std::string message = r.text.substr(0, r.text.find('\n'));
    EXPECT_NE(message.find("\"hist type\""), std::string::npos) << r.text;
    EXPECT_EQ(message.find(';'), std::string::npos);
}

TEST(DroneQuery, OnlyCreaturesWithoutDronesGiveTheTrailerAlone)
{
    Engine engine;
    estest::Load(
        engine,
        R"({"world": "Plain", "creatures": [{"moniker": "n1", "age": 5}, {"moniker": "n2"}]})");
    EXPECT_EQ(engine.Execute(estest::kDroneQuery).text, "Plain;0;2;");
}

TEST_F(ShipTest, VirusTestTellsInfectedFromHealthy)
{
    EXPECT_EQ(Run(zv::caos::VirusTest("Drone-B")), "1");
    EXPECT_EQ(Run(zv::caos::VirusTest("drone-a")), "0");
    Run("zvsim chem \"drone-a\" 215 0.01");
    EXPECT_EQ(Run(zv::caos::VirusTest("drone-a")), "1");
}

TEST_F(ShipTest, VirusTestOfACreatureWithoutBodyIsAnErrorReply)
{
    for (const char* m : {"exported", "nobody", "no such moniker"})
    {
        Reply r = engine.Execute(zv::caos::VirusTest(m));
        EXPECT_TRUE(r.error) << m;
        EXPECT_EQ(r.text.rfind("Invalid target", 0), 0u) << r.text;
    }
}

TEST_F(ShipTest, KillLeavesADeadBodyAndAnswersTwoWithoutOne)
{
    EXPECT_EQ(Run("outv ooww \"Drone-B\""), "3");
    EXPECT_EQ(Run(zv::caos::Kill("Drone-B")), "1");
    EXPECT_EQ(Run("outv ooww \"Drone-B\" outv hist type \"Drone-B\" 1"), "57");
    // Dead once: another "dead" writes no second event.
    EXPECT_EQ(Run("targ mtoc \"Drone-B\" dead outv hist coun \"Drone-B\""), "2");
    // Dead, the age stops; the body stays in the world.
    Run("zvsim tick 5000");
    EXPECT_EQ(Run("targ mtoc \"Drone-B\" outv tage"), "1200");
    EXPECT_EQ(Run(zv::caos::Kill("nobody")), "2");
    EXPECT_EQ(Run(zv::caos::Kill("unknown")), "2");
    Run("zvsim nobd \"Drone-B\"");
    EXPECT_EQ(Run(zv::caos::Kill("Drone-B")), "2");
    EXPECT_EQ(Run("outv ooww \"Drone-B\""), "6");
}

TEST_F(ShipTest, NonAsciiMonikerRoundTrips)
{
    std::string moniker = Run("sets va00 hist next \"\" loop doif hist name va00 eq \"\xC6rin\" "
                              "outs va00 endi sets va00 hist next va00 untl va00 eq \"\"");
    EXPECT_EQ(moniker, "warp\x80");
    EXPECT_EQ(Run("outs hist name \"" + moniker + "\""), "\xC6rin");
}

TEST_F(ShipTest, HistoryQueries)
{
    EXPECT_EQ(Run("outv hist coun \"drone-a\" outv hist find \"drone-a\" 332 -1 outv hist find "
                  "\"drone-a\" 332 1 "
                  "outv hist finr \"drone-a\" 3 -1 outs hist utxt \"drone-a\" 1 outv hist type "
                  "\"drone-a\" 2"),
              "31-1036000"
              "4");
    Run("hist evnt \"ordinary\" 332 \"\" \"\" hist utxt \"ordinary\" 1 \"42\"");
    EXPECT_EQ(Run("outs hist utxt \"ordinary\" 1"), "42");
    EXPECT_TRUE(engine.Execute(std::string("outv hist type \"ordinary\" 2")).error);
    EXPECT_EQ(Run("outv hist coun \"missing\" outv ooww \"missing\""), "00");
}

// hist next and prev walk the monikers in byte order, whatever order they came in.
class HistoryWalk : public ::testing::TestWithParam<estest::Case>
{
};

TEST_P(HistoryWalk, ByteOrder)
{
    Engine engine;
    estest::Load(engine,
                 R"({"creatures": [{"moniker": "b"}, {"moniker": "a-long"}, {"moniker": "B"},
                                           {"moniker": "a"}, {"moniker": "\u00e9t\u00e9"}, {"moniker": "A"}]})");
    Reply r = engine.Execute(std::string(GetParam().caos));
    ASSERT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    History, HistoryWalk,
    ::testing::Values(
        estest::Case{"whole_walk",
                     "sets va00 hist next \"\" loop outs va00 outs \",\" sets va00 hist next va00 "
                     "untl va00 eq \"\"",
                     "A,B,a,a-long,b,\xE9t\xE9,"},
        estest::Case{"whole_walk_backwards",
                     "sets va00 hist prev \"\" loop outs va00 outs \",\" sets va00 hist prev va00 "
                     "untl va00 eq \"\"",
                     "\xE9t\xE9,b,a-long,a,B,A,"},
        estest::Case{"prefix_before_longer", "outs hist next \"a\"", "a-long"},
        estest::Case{"unknown_gives_first", "outs hist next \"aa\"", "A"},
        estest::Case{"after_last_is_empty", "outs hist next \"\xE9t\xE9\" outs \"|\"", "|"},
        estest::Case{"unknown_backwards_gives_last", "outs hist prev \"aa\"", "\xE9t\xE9"},
        estest::Case{"before_first_is_empty", "outs hist prev \"A\" outs \"|\"", "|"},
        estest::Case{"new_creature_in_its_place", "zvsim crea \"Ab\" \"\" 0 outs hist next \"A\"",
                     "Ab"}),
    estest::ByName());

// ooww follows from the history and the body; each case is a creature of the
// scenario, then what happens to it, then what ooww and its last event say.
struct LifeCase
{
    const char* name;
    const char* creature; // the scenario entry's members after "moniker"
    const char* then;     // CAOS run afterwards
    int state;
    int lastEvent; // -1: no events
    bool body;     // mtoc finds a body
};

void PrintTo(const LifeCase& c, std::ostream* os)
{
    *os << c.creature << " then \"" << c.then << '"';
}

class LifeState : public ::testing::TestWithParam<LifeCase>
{
};

TEST_P(LifeState, DerivedFromHistoryAndBody)
{
    const LifeCase& c = GetParam();
    Engine engine;
    estest::Load(engine,
                 std::string(R"({"clock": {"running": false}, "creatures": [{"moniker": "m")") +
                     (*c.creature ? ", " : "") + c.creature + "}]}");
    Reply r = engine.Execute(std::string(c.then));
    ASSERT_FALSE(r.error) << r.text;
    r = engine.Execute(std::string("outv ooww \"m\" outs \" \" outv hist coun \"m\""));
    const int count = std::stoi(r.text.substr(r.text.find(' ') + 1));
    EXPECT_EQ(std::stoi(r.text), c.state) << r.text;
    EXPECT_EQ(
        count ? std::stoi(engine.Execute("outv hist type \"m\" " + std::to_string(count - 1)).text)
              : -1,
        c.lastEvent);
    EXPECT_EQ(engine.Execute(std::string("doif mtoc \"m\" ne null outv 1 else outv 0 endi")).text,
              c.body ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(
    History, LifeState,
    ::testing::Values(
        LifeCase{"born_with_body", "", "", 3, 3, true},
        LifeCase{"never_born_with_body", R"("events": [])", "", 2, -1, true},
        LifeCase{"dead_on_the_unborn_writes_died", R"("events": [])", "targ mtoc \"m\" dead", 5, 7,
                 true},
        LifeCase{"died_with_body", R"("events": [{"type": 3}, {"type": 7}])", "", 5, 7, true},
        LifeCase{"died_without_body", R"("events": [{"type": 3}, {"type": 7}], "body": false)", "",
                 6, 7, false},
        LifeCase{"exported", R"("events": [{"type": 3}, {"type": 5}])", "", 4, 5, false},
        LifeCase{"warped_out", R"("events": [{"type": 3}, {"type": 16}])", "", 4, 16, false},
        LifeCase{"exported_then_imported", R"("events": [{"type": 3}, {"type": 5}, {"type": 6}])",
                 "", 3, 6, true},
        LifeCase{"left_then_other_events", R"("events": [{"type": 3}, {"type": 5}, {"type": 332}])",
                 "", 4, 332, false},
        LifeCase{"died_wins_over_left", R"("events": [{"type": 3}, {"type": 7}, {"type": 5}])", "",
                 6, 5, false},
        LifeCase{"genome_never_hatched", R"("events": [{"type": 0}], "body": false)", "", 1, 0,
                 false},
        LifeCase{"born_body_gone_no_death", R"("body": false)", "", 7, 3, false},
        LifeCase{"dead_command", "", "targ mtoc \"m\" dead", 5, 7, true},
        LifeCase{"dead_then_body_removed", "", "targ mtoc \"m\" dead zvsim nobd \"m\"", 6, 7,
                 false},
        LifeCase{"killed_outright", "", "kill mtoc \"m\"", 6, 7, false},
        LifeCase{"body_removed_alive", "", "zvsim nobd \"m\"", 7, 3, false},
        LifeCase{"exported_on_command", "", "zvsim expo \"m\"", 4, 5, false},
        LifeCase{"warped_on_command", "", "zvsim warp \"m\"", 4, 16, false},
        LifeCase{"recorded_export_moves_no_body", "", "hist evnt \"m\" 5 \"\" \"\"", 4, 5, true}),
    estest::ByName());

TEST(LifeState, UnknownMonikerNeverExistedAndAnEmptyHistoryIsUnreferenced)
{
    Engine engine;
    EXPECT_EQ(
        engine.Execute(std::string("outv ooww \"x\" outs hist name \"x\" outv ooww \"x\"")).text,
        "07");
}

TEST(LifeState, AgeRunsOnlyWhileAlive)
{
    Engine engine;
    estest::Load(engine, R"({"clock": {"running": false}, "creatures": [
        {"moniker": "alive", "age": 100}, {"moniker": "unborn", "age": 100, "events": []},
        {"moniker": "dead", "age": 100, "events": [{"type": 3}, {"type": 7}]}]})");
    const std::string ages =
        "targ mtoc \"alive\" outv tage outs \" \" targ mtoc \"unborn\" outv tage outs \" \" "
        "targ mtoc \"dead\" outv tage";
    engine.Execute(std::string("zvsim tick 50"));
    EXPECT_EQ(engine.Execute(ages).text, "150 100 100");
    // A "born" event starts the age where it stood.
    engine.Execute(std::string("zvsim evnt \"unborn\" 3 \"\" zvsim tick 10"));
    EXPECT_EQ(engine.Execute(ages).text, "160 110 100");
}

// Looking up an unknown moniker by name, finding or writing its events gives it
// an empty history, which later walks meet; reading its count or state does not.
struct UnknownCase
{
    const char* name;
    const char* caos;
    bool error;
    bool createsHistory;
};

void PrintTo(const UnknownCase& c, std::ostream* os)
{
    *os << '"' << c.caos << '"';
}

class UnknownMoniker : public ::testing::TestWithParam<UnknownCase>
{
};

TEST_P(UnknownMoniker, CreatesAnEmptyHistoryOrNot)
{
    Engine engine;
    estest::Load(engine, R"({"creatures": [{"moniker": "known"}]})");
    Reply r = engine.Execute(std::string(GetParam().caos));
    EXPECT_EQ(r.error, GetParam().error) << r.text;
    const std::string walk =
        engine.Execute(std::string("outs hist next \"\" outs \",\" outs hist next \"ghost\"")).text;
    EXPECT_EQ(walk, GetParam().createsHistory ? "ghost,known" : "known,known");
}

INSTANTIATE_TEST_SUITE_P(
    History, UnknownMoniker,
    ::testing::Values(UnknownCase{"hist_name", "outs hist name \"ghost\"", false, true},
                      UnknownCase{"hist_find", "outv hist find \"ghost\" 332 -1", false, true},
                      UnknownCase{"hist_utxt_read", "outs hist utxt \"ghost\" 0", true, true},
                      UnknownCase{"hist_utxt_write", "hist utxt \"ghost\" 0 \"x\"", true, true},
                      UnknownCase{"hist_evnt", "hist evnt \"ghost\" 332 \"\" \"\"", false, true},
                      UnknownCase{"hist_coun", "outv hist coun \"ghost\"", false, false},
                      UnknownCase{"ooww", "outv ooww \"ghost\"", false, false},
                      UnknownCase{"mtoc", "seta va00 mtoc \"ghost\"", false, false},
                      UnknownCase{"hist_type", "outv hist type \"ghost\" 0", true, false},
                      UnknownCase{"hist_finr", "outv hist finr \"ghost\" 3 -1", true, false},
                      UnknownCase{"hist_next", "outs hist next \"ghost\"", false, false}),
    estest::ByName());

TEST(UnknownMoniker, TheEmptyMonikerNeverGetsAHistory)
{
    Engine engine;
    EXPECT_FALSE(engine.Execute(std::string("outs hist name \"\"")).error);
    EXPECT_TRUE(engine.Execute(std::string("hist evnt \"\" 3 \"\" \"\"")).error);
    EXPECT_EQ(engine.Execute(std::string("outs hist next \"\" outs \"|\"")).text, "|");
}

TEST(Clock, StepsWithItsTimeSource)
{
    Engine engine;
    auto clock = std::make_shared<enginesim::SteppedClock>();
    engine.WithWorld([&](enginesim::World& w) { w.UseTimeSource(clock); });
    // A scenario keeps the clock it is loaded under.
    estest::Load(engine, R"({"clock": {"running": true, "ticks": 1000},
                            "creatures": [{"moniker": "m", "age": 600}]})");
    EXPECT_EQ(engine.Execute(std::string("outv zvsim time")).text, "1000");
    clock->Advance(250ms); // 20 ticks a second
    EXPECT_EQ(
        engine.Execute(std::string("outv zvsim time targ mtoc \"m\" outs \" \" outv tage")).text,
        "1005 605");
    engine.Execute(std::string("zvsim cloc 0"));
    clock->Advance(10s);
    engine.Execute(std::string("zvsim tick 5"));
    EXPECT_EQ(engine.Execute(std::string("outv zvsim time")).text, "1010");
    engine.Execute(std::string("zvsim cloc 1"));
    clock->Advance(1s);
    EXPECT_EQ(
        engine.Execute(std::string("outv zvsim time targ mtoc \"m\" outs \" \" outv tage")).text,
        "1030 630");
}

TEST(Marks, AssimilatedMarkProbesAndWorldName)
{
    Engine engine;
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kWorldName)).text, "Startup");
    estest::Load(engine, R"({"world": "Pellucid Reach"})");
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kWorldName)).text, "Pellucid Reach");
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kMarkQuery)).text, "0");
    Reply set = engine.Execute(std::string(zv::caos::kAssimilatedMark));
    EXPECT_FALSE(set.error);
    EXPECT_EQ(set.text, "");
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kMarkQuery)).text, "1");
    engine.Execute(std::string(zv::caos::kClearedMark));
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kMarkQuery)).text, "0");

    EXPECT_EQ(engine.Execute(std::string(zv::caos::kPollProbe)).text, "1");
    // The probe only needs an answer; a real engine refuses a string to outv too.
    Reply probe = engine.Execute(std::string(zv::caos::kInstallProbe));
    EXPECT_TRUE(probe.error);
    EXPECT_FALSE(probe.text.empty());

    engine.Execute(std::string("zvsim strt"));
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kWorldName)).text, "Startup");
    EXPECT_EQ(engine.Execute(std::string(zv::caos::kMarkQuery)).text, "0");
}

Reply Install(Engine& engine, const std::string& text)
{
    Request r;
    r.scriptForm = true;
    r.text = text;
    r.length = static_cast<std::uint32_t>(text.size() + 1);
    return engine.Execute(r);
}

// Script-form requests: the header comes from the first line only, the body is
// everything after the first line break, stored byte for byte.
struct ScriptCase
{
    const char* name;
    const char* request;
    bool installed;
    const char* body; // the stored body, when installed
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << '"' << enginesim::EscapeForLog(c.request) << '"';
}

class ScriptRequest : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(ScriptRequest, InstallsTheBodyAfterTheFirstLineBreak)
{
    const ScriptCase& c = GetParam();
    Engine engine;
    Reply r = Install(engine, c.request);
    EXPECT_EQ(!r.error, c.installed) << r.text;
    if (c.installed)
    {
        EXPECT_EQ(r.text, "OK");
        EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "1 2 3 4\n");
        EXPECT_EQ(engine.Execute(std::string("outs zvsim body 1 2 3 4")).text, c.body);
    }
    else
    {
        EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "");
        EXPECT_TRUE(engine.Execute(std::string("outs zvsim body 1 2 3 4")).error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptRequest,
    ::testing::Values(
        ScriptCase{"header_line_then_body", "scrp 1 2 3 4\n setv ov00 1 outv 1 ", true,
                   " setv ov00 1 outv 1 "},
        // A client that lost the line break installs an empty script, and the engine says "OK".
        ScriptCase{"no_line_break_empty_body", "scrp 1 2 3 4 setv ov00 1", true, ""},
        ScriptCase{"rest_of_the_header_line_is_lost", "scrp 1 2 3 4 setv ov00 1\nouts \"kept\"",
                   true, "outs \"kept\""},
        ScriptCase{"blanks_in_the_header", "scrp\t1  2 3 4\r\nouts \"x\"", true, "outs \"x\""},
        ScriptCase{"closing_endm_kept", "scrp 1 2 3 4\nouts \"x\" endm", true, "outs \"x\" endm"},
        ScriptCase{"body_lines_kept", "scrp 1 2 3 4\nouts \"a\"\n\touts \"b\"\n", true,
                   "outs \"a\"\n\touts \"b\"\n"},
        ScriptCase{"upper_case_is_no_script_request", "SCRP 1 2 3 4\nouts \"x\"", false, ""},
        ScriptCase{"mixed_case_is_no_script_request", "Scrp 1 2 3 4\nouts \"x\"", false, ""},
        ScriptCase{"header_not_numbers", "scrp 1 2 x 4\nouts \"x\"", false, ""},
        ScriptCase{"header_split_over_lines", "scrp 1 2 3\n4 outs \"x\"", false, ""},
        ScriptCase{"header_negative_number", "scrp 1 -2 3 4\n", false, ""},
        ScriptCase{"header_glued_to_scrp", "scrp1 2 3 4\n", false, ""},
        ScriptCase{"body_does_not_parse", "scrp 1 2 3 4\n doif 1 eq 1 outv 1", false, ""},
        ScriptCase{"body_string_with_raw_line_feed", "scrp 1 2 3 4\n outs \"a\nb\"", false, ""}),
    estest::ByName());

TEST(Scripts, ListedReplacedAndRemoved)
{
    Engine engine;
    EXPECT_EQ(Install(engine, "scrp 2 15 1000 9\n setv ov00 1 outv 1 ").text, "OK");
    // "ownr" is not in the stand-in's subset: that body does not parse.
    Reply b = Install(engine, "scrp 2 15 1000 10\n doif ov00 eq 1 kill ownr endi endm");
    EXPECT_TRUE(b.error);
    EXPECT_EQ(b.text.substr(b.text.find('\n') + 1), " doif ov00 eq 1 kill {@}ownr endi endm")
        << b.text;
    EXPECT_EQ(Install(engine, "scrp 2 15 1000 10\n doif ov00 eq 1 kill targ endi endm").text, "OK");
    EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "2 15 1000 9\n2 15 1000 10\n");
    EXPECT_EQ(engine.Execute(std::string("outs sorc 2 15 1000 9")).text, " setv ov00 1 outv 1 ");

    Reply x = engine.Execute(std::string("scrx 2 15 1000 9"));
    EXPECT_FALSE(x.error);
    EXPECT_EQ(x.text, "");
    EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "2 15 1000 10\n");
    EXPECT_EQ(engine.Execute(std::string("outv sorq 2 15 1000 9 outv sorq 2 15 1000 10")).text,
              "01");
    // Installing again under the same classifier and event replaces the script.
    Install(engine, "scrp 2 15 1000 10\nouts \"new\"");
    EXPECT_EQ(engine.Execute(std::string("outs zvsim body 2 15 1000 10")).text, "outs \"new\"");
}

// The shape of an add-on's install and remove parts: agents, game variables, inst.
TEST(AddOn, InstallAndRemoveTextsRunWithEmptyReplies)
{
    Engine engine;
    estest::Load(engine, R"({"world": "Ship"})");
    const std::string install = " inst new: simp 2 15 1000 \"zorvani_hub\" 1 0 5000 setv ov00 1 "
                                "setv game \"zorvani_ships\" 3 "
                                " new: simp 2 15 1001 \"zorvani_beacon\" 2 0 5000 sets game "
                                "\"zorvani_owner\" \"Collective\" slow ";
    const std::string remove = " enum 2 15 0 kill targ next setv game \"zorvani_ships\" 0  setv "
                               "game \"zorvani_assimilated\" 0 ";
    Reply r = engine.Execute(install);
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(engine
                  .Execute(std::string(
                      "outv totl 2 15 0 outv game \"zorvani_ships\" outs game \"zorvani_owner\""))
                  .text,
              "23Collective");
    r = engine.Execute(remove);
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(engine.Execute(std::string("outv totl 2 15 0 outv game \"zorvani_ships\"")).text,
              "00");

    Reply unknown = engine.Execute(std::string(" inst new: simp 2 15 1000 \"x\" 1 0 0 bogus 1 "));
    EXPECT_TRUE(unknown.error);
    EXPECT_EQ(unknown.text.rfind("Unknown command \"bogus\"", 0), 0u);
    // The text did not parse: nothing of it ran.
    EXPECT_EQ(engine.Execute(std::string("outv totl 2 15 0")).text, "0");
}

} // namespace
