// The world as the client sees it: the drone query, the virus test and kill,
// the marks, script installation, an add-on's install and remove texts.
#include "enginesim_support.h"

#include <chrono>
#include <thread>

using enginesim::Engine;
using enginesim::Reply;
using enginesim::Request;

namespace
{

// One creature of every kind the drone list tells apart. The clock is stopped,
// so ages are what the scenario says.
const char kShip[] = R"({
  "world": "Test Ship",
  "clock": {"running": false},
  "creatures": [
    {"moniker": "drone-a", "name": "Seven", "age": 72000, "chemicals": {"185": 1.0},
     "events": [{"type": 3}, {"type": 332, "text": "36000"}, {"type": 4}]},
    {"moniker": "drone-b", "name": "Zoë", "age": 1200, "chemicals": {"185": 0.25, "215": 0.5}},
    {"moniker": "drone-dead", "name": "", "lifeState": 5, "age": 50000, "chemicals": {"185": 1.0},
     "events": [{"type": 3}, {"type": 332, "text": "20000"}, {"type": 7}]},
    {"moniker": "exported", "name": "Exporter", "lifeState": 4, "body": false, "events": [{"type": 3}, {"type": 5}]},
    {"moniker": "warp€", "name": "Ærin", "lifeState": 4, "body": false, "events": [{"type": 3}, {"type": 16}]},
    {"moniker": "nobody", "name": "Ghost", "lifeState": 6, "body": false, "events": [{"type": 3}, {"type": 7}]},
    {"moniker": "ordinary", "name": "Norn", "age": 600, "chemicals": {"185": 0.0}},
    {"moniker": "ordinary-dead", "name": "Gone", "lifeState": 5, "age": 600}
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
    // Worked out from the scenario: drones with a body give name, age and
    // assimilation age; creatures without one give -1 twice; every record ends
    // with "state:last event type;" and the moniker. The ordinary creatures give
    // nothing. Living drones: drone-a and drone-b; other living creatures: ordinary.
    const std::string expected = std::string("Seven;72000;36000;3:4;drone-a;") +
                                 "Zo\xEB;1200;-1;3:3;drone-b;" +
                                 ";50000;20000;5:7;drone-dead;" +
                                 "Exporter;-1;-1;4:5;exported;" +
                                 "\xC6rin;-1;-1;4:16;warp\x80;" +
                                 "Ghost;-1;-1;6:7;nobody;" +
                                 "Test Ship;2;1;";
    EXPECT_EQ(Run(estest::kDroneQuery), expected);
}

TEST_F(ShipTest, DroneQueryFollowsChangesToTheRunningWorld)
{
    Run("zvsim tick 1200");
    Run("targ mtoc \"drone-a\" dead");
    Run("zvsim crea \"new\" \"Neu\" 0 zvsim chem \"new\" 185 0.5 zvsim evnt \"new\" 332 \"0\"");
    Run("zvsim chem \"drone-b\" 185 0");
    const std::string expected = std::string("Seven;73200;36000;5:7;drone-a;") +
                                 ";50000;20000;5:7;drone-dead;" +
                                 "Exporter;-1;-1;4:5;exported;" +
                                 "\xC6rin;-1;-1;4:16;warp\x80;" +
                                 "Ghost;-1;-1;6:7;nobody;" +
                                 "Neu;0;0;3:332;new;" +
                                 "Test Ship;1;2;";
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
    EXPECT_NE(r.text.find("\"hist type\""), std::string::npos) << r.text;
    EXPECT_EQ(r.text.find(';'), std::string::npos);
}

TEST(DroneQuery, OnlyCreaturesWithoutDronesGiveTheTrailerAlone)
{
    Engine engine;
    estest::Load(engine, R"({"world": "Plain", "creatures": [{"moniker": "n1", "age": 5}, {"moniker": "n2"}]})");
    EXPECT_EQ(engine.Execute(estest::kDroneQuery).text, "Plain;0;2;");
}

TEST_F(ShipTest, VirusTestTellsInfectedFromHealthy)
{
    EXPECT_EQ(Run(zv::caos::VirusTest("drone-b")), "1");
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
        EXPECT_NE(r.text.find("Invalid target"), std::string::npos) << r.text;
    }
}

TEST_F(ShipTest, KillLeavesADeadBodyAndAnswersTwoWithoutOne)
{
    EXPECT_EQ(Run("outv ooww \"drone-b\""), "3");
    EXPECT_EQ(Run(zv::caos::Kill("drone-b")), "1");
    EXPECT_EQ(Run("outv ooww \"drone-b\""), "5");
    // Dead, the age stops; the body stays in the world.
    Run("zvsim tick 5000");
    EXPECT_EQ(Run("targ mtoc \"drone-b\" outv tage"), "1200");
    EXPECT_EQ(Run(zv::caos::Kill("nobody")), "2");
    EXPECT_EQ(Run(zv::caos::Kill("unknown")), "2");
    Run("zvsim nobd \"drone-b\"");
    EXPECT_EQ(Run(zv::caos::Kill("drone-b")), "2");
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
    EXPECT_EQ(Run("outv hist coun \"drone-a\" outv hist find \"drone-a\" 332 -1 outv hist find \"drone-a\" 332 1 "
                  "outv hist finr \"drone-a\" 3 -1 outs hist utxt \"drone-a\" 1 outv hist type \"drone-a\" 2"),
              "31-1036000" "4");
    EXPECT_EQ(Run("outs hist next \"ordinary-dead\" outs \"|\" outs hist prev \"drone-b\" outs hist prev \"\""),
              "|drone-aordinary-dead");
    Run("hist evnt \"ordinary\" 332 \"\" \"\" hist utxt \"ordinary\" 1 \"42\"");
    EXPECT_EQ(Run("outs hist utxt \"ordinary\" 1"), "42");
    EXPECT_TRUE(engine.Execute(std::string("outv hist type \"ordinary\" 2")).error);
    EXPECT_TRUE(engine.Execute(std::string("outs hist utxt \"missing\" 0")).error);
    EXPECT_EQ(Run("outs hist name \"missing\" outv hist coun \"missing\" outv ooww \"missing\""), "00");
}

TEST_F(ShipTest, AgesAdvanceWithTheClock)
{
    Run("zvsim tick 600");
    EXPECT_EQ(Run("targ mtoc \"ordinary\" outv tage"), "1200");
    Run("zvsim cloc 1");
    const int before = std::stoi(Run("outv zvsim time"));
    // 20 ticks a second: a quarter of a second is about five.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const int after = std::stoi(Run("outv zvsim time"));
    EXPECT_GE(after - before, 4);
    EXPECT_LE(after - before, 40);
}

TEST(Marks, AssimilatedMarkProbesAndWorldName)
{
    Engine engine;
    EXPECT_EQ(engine.Execute(std::string("outs wnam")).text, "Startup");
    estest::Load(engine, R"({"world": "Enterprise"})");
    EXPECT_EQ(engine.Execute(std::string("outs wnam")).text, "Enterprise");
    EXPECT_EQ(engine.Execute(std::string("outv game \"zorvani_assimilated\"")).text, "0");
    Reply set = engine.Execute(std::string(" setv game \"zorvani_assimilated\" 1 "));
    EXPECT_FALSE(set.error);
    EXPECT_EQ(set.text, "");
    EXPECT_EQ(engine.Execute(std::string("outv game \"zorvani_assimilated\"")).text, "1");
    engine.Execute(std::string(" setv game \"zorvani_assimilated\" 0 "));
    EXPECT_EQ(engine.Execute(std::string("outv game \"zorvani_assimilated\"")).text, "0");

    EXPECT_EQ(engine.Execute(std::string("outv 1")).text, "1");
    // The probe only needs an answer; a real engine refuses a string to outv too.
    Reply probe = engine.Execute(std::string("outv \"test\""));
    EXPECT_TRUE(probe.error);
    EXPECT_FALSE(probe.text.empty());

    engine.Execute(std::string("zvsim strt"));
    EXPECT_EQ(engine.Execute(std::string("outs wnam")).text, "Startup");
    EXPECT_EQ(engine.Execute(std::string("outv game \"zorvani_assimilated\"")).text, "0");
}

Reply Install(Engine& engine, const std::string& text)
{
    Request r;
    r.scriptForm = true;
    r.text = text;
    r.length = static_cast<std::uint32_t>(text.size() + 1);
    return engine.Execute(r);
}

TEST(Scripts, InstalledListedAndRemoved)
{
    Engine engine;
    Reply a = Install(engine, "scrp 2 15 1000 9\n setv ov00 1 outv 1 ");
    Reply b = Install(engine, "scrp 2 15 1000 10\n doif ov00 eq 1 kill ownr endi endm");
    EXPECT_FALSE(a.error);
    EXPECT_EQ(a.text, "OK");
    // "ownr" is not in the stand-in's subset: that body does not parse.
    EXPECT_TRUE(b.error);
    b = Install(engine, "scrp 2 15 1000 10\n doif ov00 eq 1 kill targ endi endm");
    EXPECT_EQ(b.text, "OK");
    EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "2 15 1000 9\n2 15 1000 10\n");
    EXPECT_EQ(engine.Execute(std::string("outs sorc 2 15 1000 9")).text, " setv ov00 1 outv 1 ");
    EXPECT_EQ(engine.Execute(std::string("outs sorc 2 15 1000 10")).text, " doif ov00 eq 1 kill targ endi ");

    Reply x = engine.Execute(std::string("scrx 2 15 1000 9"));
    EXPECT_FALSE(x.error);
    EXPECT_EQ(x.text, "");
    EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "2 15 1000 10\n");
    EXPECT_EQ(engine.Execute(std::string("outv sorq 2 15 1000 9 outv sorq 2 15 1000 10")).text, "01");
    // Installing again under the same classifier and event replaces the script.
    Install(engine, "scrp 2 15 1000 10\nouts \"new\"");
    EXPECT_EQ(engine.Execute(std::string("outs sorc 2 15 1000 10")).text, "outs \"new\"");
}

TEST(Scripts, MalformedRequestsAreRefusedAndInstallNothing)
{
    const char* bad[] = {
        "scrp 1 2 3 4\n doif 1 eq 1 outv 1",  // unterminated block
        "scrp 1 2 3 4\n frob",                // unknown command
        "scrp 1 2 3 4\n outv \"x\"",          // wrong argument type
        "scrp 1 -2 3 4\n outv 1",             // negative header number
        "scrp 1 2 3\n",                       // header too short
        "scrp 1 2 x 4 outv 1",                // header not numeric
        "outv 1",                             // no "execute\n" and no "scrp"
    };
    Engine engine;
    for (const char* text : bad)
    {
        Reply r = Install(engine, text);
        EXPECT_TRUE(r.error) << text;
        EXPECT_NE(r.text, "OK");
    }
    EXPECT_EQ(engine.Execute(std::string("zvsim scrl")).text, "");
}

// The shape of an add-on's install and remove parts: agents, game variables, inst.
TEST(AddOn, InstallAndRemoveTextsRunWithEmptyReplies)
{
    Engine engine;
    estest::Load(engine, R"({"world": "Ship"})");
    const std::string install =
        " inst new: simp 2 15 1000 \"zorvani_hub\" 1 0 5000 setv ov00 1 setv game \"zorvani_ships\" 3 "
        " new: simp 2 15 1001 \"zorvani_beacon\" 2 0 5000 sets game \"zorvani_owner\" \"Collective\" slow ";
    const std::string remove =
        " enum 2 15 0 kill targ next setv game \"zorvani_ships\" 0  setv game \"zorvani_assimilated\" 0 ";
    Reply r = engine.Execute(install);
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(engine.Execute(std::string("outv totl 2 15 0 outv game \"zorvani_ships\" outs game \"zorvani_owner\"")).text,
              "23Collective");
    r = engine.Execute(remove);
    EXPECT_FALSE(r.error) << r.text;
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(engine.Execute(std::string("outv totl 2 15 0 outv game \"zorvani_ships\"")).text, "00");

    Reply unknown = engine.Execute(std::string(" inst new: simp 2 15 1000 \"x\" 1 0 0 bogus 1 "));
    EXPECT_TRUE(unknown.error);
    EXPECT_NE(unknown.text.find("Unknown command \"bogus\""), std::string::npos);
    // The text did not parse: nothing of it ran.
    EXPECT_EQ(engine.Execute(std::string("outv totl 2 15 0")).text, "0");
}

} // namespace
